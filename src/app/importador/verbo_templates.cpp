// importador templates [--destino CHAVE]: the saved import configurations of this computer (or
// of one destination), favourites first, then the most recently used, then by name, as one JSON
// array: id, nome, destino (key) and destino_nome (null when the destination left the catalog),
// favorito, usos, usado_em, descricao. Reads only the local store: no credentials needed.
// Errors go to standard error: exit 1 for a failure, 2 for a usage error.
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "nucleo/banco/templates.h"
#include "nucleo/catalogo/catalogo.h"
#include "verbos.h"

namespace quarvo::cli {

int verboTemplates(const std::vector<std::string>& argumentos) {
  std::optional<std::string> destino;
  for (std::size_t i = 0; i < argumentos.size(); ++i) {
    if (argumentos[i] == "--destino" && i + 1 < argumentos.size() && !destino) {
      destino = argumentos[++i];
    } else {
      std::cerr << "Uso: importador templates [--destino CHAVE]\n";
      return 2;
    }
  }
  return imprimirJson([&] {
    using Json = nlohmann::ordered_json;
    Json lista = Json::array();
    for (const banco::Template& t : banco::listarTemplates(banco::Banco::local(), destino)) {
      const catalogo::Destino* d = catalogo::destinoPorChave(catalogo::catalogoEmbutido(), t.destino);
      Json o = Json::object();
      o["id"] = t.id;
      o["nome"] = t.nome;
      o["destino"] = t.destino;
      o["destino_nome"] = d ? Json(d->nome) : Json(nullptr);
      o["favorito"] = t.favorito;
      o["usos"] = t.usos;
      o["usado_em"] = t.usadoEm ? Json(*t.usadoEm) : Json(nullptr);
      o["descricao"] = t.descricao ? Json(*t.descricao) : Json(nullptr);
      lista.push_back(std::move(o));
    }
    return lista;
  });
}

}  // namespace quarvo::cli
