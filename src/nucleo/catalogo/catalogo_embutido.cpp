// The built-in catalog: the JSON of dados/catalogo.json, compiled into the program.
#include <stdexcept>

#include "nucleo/catalogo/catalogo.h"

extern "C" {
extern const unsigned char dados_catalogo[];
extern const unsigned long dados_catalogo_tamanho;
}

namespace quarvo::catalogo {

const Catalogo& catalogoEmbutido() {
  // A function-local static: C++ guarantees one initialisation even when several threads
  // arrive at once; afterwards the catalog is only read.
  static const Catalogo catalogo = [] {
    const auto* inicio = reinterpret_cast<const char*>(dados_catalogo);
    nlohmann::ordered_json j;
    try {
      j = nlohmann::ordered_json::parse(inicio, inicio + dados_catalogo_tamanho);
    } catch (const nlohmann::json::exception& e) {
      throw std::runtime_error(std::string("Catálogo embutido ilegível: ") + e.what());
    }
    return catalogoDeJson(j);
  }();
  return catalogo;
}

}  // namespace quarvo::catalogo
