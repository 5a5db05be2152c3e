// The program's own store, apart from the class so that code using only injected stores does
// not pull in the per-user folder lookup.
#include "host/armazenamento_local.h"
#include "host/pastas.h"

namespace quarvo::host {

namespace fs = std::filesystem;

ArmazenamentoLocal& ArmazenamentoLocal::doUsuario() {
  static ArmazenamentoLocal armazenamento = [] {
    std::optional<fs::path> arquivo;
    if (auto pasta = pastaDadosUsuario()) arquivo = *pasta / "armazenamento.json";
    return ArmazenamentoLocal(arquivo, protetorDoSistema());
  }();
  return armazenamento;
}

}  // namespace quarvo::host
