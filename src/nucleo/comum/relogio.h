#pragma once
// The one clock of the program: everything that asks for "now" asks here, so tests can fix
// it. Thread-safe.
#include <chrono>
#include <optional>
#include <string>

namespace quarvo::comum {

using Instante = std::chrono::system_clock::time_point;

Instante agora();
// Fixes "now" for tests (nullopt returns to the system clock).
void fixarAgora(std::optional<Instante> instante);

// ISO-8601 UTC with milliseconds and a final Z: "2026-12-15T05:27:55.123Z".
std::string formatarIso(Instante t);
std::string agoraIso();

}  // namespace quarvo::comum
