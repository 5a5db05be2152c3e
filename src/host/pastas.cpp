#include "host/pastas.h"

#include <cstdlib>
#include <system_error>

#include "host/config.h"

#ifdef _WIN32
#include <shlobj.h>
#include <windows.h>
#else
#include <pwd.h>
#include <unistd.h>
#endif

namespace quarvo::host {

namespace fs = std::filesystem;

namespace {

std::optional<fs::path> variavel(const char* nome) {
#ifdef _WIN32
  // _wgetenv keeps non-ASCII user names intact.
  std::wstring largo(nome, nome + std::char_traits<char>::length(nome));
  const wchar_t* v = _wgetenv(largo.c_str());
  if (!v || !*v) return std::nullopt;
  return fs::path(v);
#else
  const char* v = std::getenv(nome);
  if (!v || !*v) return std::nullopt;
  return fs::path(v);
#endif
}

// The base folder for per-user application data, before the identifier is joined.
std::optional<fs::path> pastaBase() {
#ifdef _WIN32
  PWSTR caminho = nullptr;
  if (FAILED(SHGetKnownFolderPath(FOLDERID_RoamingAppData, KF_FLAG_DEFAULT, nullptr, &caminho))) {
    CoTaskMemFree(caminho);
    return std::nullopt;
  }
  fs::path p(caminho);
  CoTaskMemFree(caminho);
  return p;
#else
  // XDG: $XDG_DATA_HOME when it is an absolute path, else ~/.local/share.
  if (auto xdg = variavel("XDG_DATA_HOME"); xdg && xdg->is_absolute()) return *xdg;
  std::optional<fs::path> casa = variavel("HOME");
  if (!casa) {
    if (const passwd* pw = ::getpwuid(::getuid()); pw && pw->pw_dir && *pw->pw_dir)
      casa = fs::path(pw->pw_dir);
  }
  if (!casa || !casa->is_absolute()) return std::nullopt;
  return *casa / ".local" / "share";
#endif
}

}  // namespace

std::optional<fs::path> pastaDadosUsuario() {
  std::optional<fs::path> pasta = variavel("QUARVO_PASTA_DADOS");
  if (!pasta) {
    auto base = pastaBase();
    if (!base) return std::nullopt;
    pasta = *base / identidade().identificador;
  }
  // Creation may fail (read-only home); the path is still the answer, and whoever writes
  // there reports the failure with its own message.
  std::error_code ec;
  fs::create_directories(*pasta, ec);
  return pasta;
}

std::optional<fs::path> caminhoBancoLocal() {
  auto pasta = pastaDadosUsuario();
  if (!pasta) return std::nullopt;
  return *pasta / "importador.db";
}

}  // namespace quarvo::host
