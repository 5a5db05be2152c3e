// importador turmas --destino CHAVE: the signed-in tenant's classes as the class selector of
// a class-scoped destination lists them, one JSON array of {"id", "nome", "rotulo"} (`nome`
// cleaned for display, `rotulo` the selector's text). The platform's failures read as an empty
// list, as on the screen. Errors go to standard error: exit 1 for a failure (unknown destination,
// a destination without a class scope, no credentials), 2 for a usage error.
#include <iostream>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "credenciais_cli.h"
#include "nucleo/api/catalogo_servidor.h"
#include "nucleo/catalogo/catalogo.h"
#include "verbos.h"

namespace quarvo::cli {

int verboTurmas(const std::vector<std::string>& argumentos) {
  std::optional<std::string> destino;
  for (std::size_t i = 0; i < argumentos.size(); ++i) {
    if (argumentos[i] == "--destino" && i + 1 < argumentos.size() && !destino) {
      destino = argumentos[++i];
    } else {
      std::cerr << "Uso: importador turmas --destino CHAVE\n";
      return 2;
    }
  }
  if (!destino) {
    std::cerr << "Uso: importador turmas --destino CHAVE\n";
    return 2;
  }
  return imprimirJson([&] {
    const catalogo::Destino* d = catalogo::destinoPorChave(catalogo::catalogoEmbutido(), *destino);
    if (!d) throw std::runtime_error("Destino desconhecido: " + *destino);
    if (!d->escopo) throw std::runtime_error("O destino \"" + d->nome + "\" não é importado por turma.");
    api::ClienteApi& cliente = clienteAutenticado();
    nlohmann::ordered_json lista = nlohmann::ordered_json::array();
    for (const auto& t : api::listarTurmas(cliente)) {
      nlohmann::ordered_json e = nlohmann::ordered_json::object();
      e["id"] = t.id;
      e["nome"] = api::limparNomeTurma(t.nome);
      e["rotulo"] = api::rotuloTurma(t);
      lista.push_back(std::move(e));
    }
    return lista;
  });
}

}  // namespace quarvo::cli
