#pragma once
// Byte counts as the screens show them. Pure; any thread.
#include <optional>
#include <string>

namespace quarvo::comum {

// "-" for nothing, zero or less; otherwise divided by 1024 while at least 1024 over B, KB, MB,
// GB, TB, written without decimals from 10 on or in bytes, else with one ("." as the mark),
// then a blank and the unit: 1536 -> "1.5 KB", 20480 -> "20 KB", 512 -> "512 B". Halves
// round up.
std::string formatarTamanho(std::optional<double> bytes);

}  // namespace quarvo::comum
