#pragma once
// Per-user folders. Any thread.
#include <filesystem>
#include <optional>

namespace quarvo::host {

// The application's per-user data folder (XDG data folder under the identifier on Linux, the
// roaming application-data folder on Windows), created when missing; nullopt when it cannot
// be determined. QUARVO_PASTA_DADOS overrides it (tests, portable runs).
std::optional<std::filesystem::path> pastaDadosUsuario();

// importador.db inside that folder.
std::optional<std::filesystem::path> caminhoBancoLocal();

}  // namespace quarvo::host
