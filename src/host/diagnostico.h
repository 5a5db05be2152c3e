#pragma once
// The two diagnostics commands as C++ calls: what this build is and where its local database
// lives, and how long an HTTP request to an address takes. Any thread; no state between calls.
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>

namespace quarvo::host {

// A failed latency measurement; what() is "Falha na requisição: {erro}".
class ErroRequisicao : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct Diagnostico {
  std::string appVersao;
  std::string sistema;                        // target the host was built for: "linux", "windows", "macos"
  std::string arquitetura;                    // "x86_64", "aarch64", "x86"
  std::string familia;                        // "unix" or "windows"
  std::optional<std::string> bancoLocal;      // importador.db in the per-user data folder
  std::optional<std::uint64_t> bancoTamanho;  // nullopt when the file is missing or unreadable
};

Diagnostico diagnosticoColetar();

// Milliseconds (fractions dropped) from the start of the call until the status line and
// headers of the answer arrive: one GET, no headers or body added, 10 s in all, any status
// counts, the body is not read. Redirects are followed as a browser-like client does. Blocks
// the calling thread; throws ErroRequisicao.
std::uint64_t diagnosticoLatencia(const std::string& url);

}  // namespace quarvo::host
