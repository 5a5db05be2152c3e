// importador catalogo [--buscar TEXTO]: prints the built-in catalog as JSON, or the groups of
// the destinations that match TEXTO (the destination picker's search), for people who prepare
// files and for scripts. Signed in, the destinations the platform says it does not have carry
// "disponivel": false (every other one true); without a session nothing is asked and nothing
// marked.
#include <cstdio>
#include <exception>
#include <iostream>
#include <set>

#include "credenciais_cli.h"
#include "nucleo/api/catalogo_servidor.h"
#include "nucleo/catalogo/catalogo.h"
#include "verbos.h"

namespace quarvo::cli {

std::string usoCatalogo() {
  return "Uso: importador catalogo [--buscar TEXTO]\n";
}

int verboCatalogo(const std::vector<std::string>& argumentos) {
  std::optional<std::string> busca;
  for (std::size_t i = 0; i < argumentos.size(); ++i) {
    if (argumentos[i] == "--buscar" && i + 1 < argumentos.size()) {
      busca = argumentos[++i];
    } else {
      std::cerr << usoCatalogo();
      return 2;
    }
  }
  try {
    const auto& catalogo = catalogo::catalogoEmbutido();
    std::optional<std::set<std::string, std::less<>>> indisponiveis;
    if (const api::ClienteApi* cliente = clienteSeHouverSessao())
      indisponiveis = api::destinosIndisponiveis(api::consultarCatalogoServidor(*cliente));
    const auto marcar = [&](nlohmann::ordered_json& destino) {
      if (indisponiveis)
        destino["disponivel"] = !indisponiveis->contains(destino["chave"].get<std::string>());
    };
    if (!busca) {
      nlohmann::ordered_json tudo = catalogo::paraJson(catalogo);
      for (auto& d : tudo["destinos"]) marcar(d);
      std::cout << tudo.dump(2) << '\n';
      return 0;
    }
    const auto encontrados = catalogo::filtrarCatalogo(catalogo, *busca);
    nlohmann::ordered_json grupos = nlohmann::ordered_json::array();
    for (const auto& g : catalogo::agruparCatalogo(std::span<const catalogo::Destino* const>(encontrados))) {
      nlohmann::ordered_json destinos = nlohmann::ordered_json::array();
      for (const auto* d : g.destinos) {
        destinos.push_back(catalogo::paraJson(*d));
        marcar(destinos.back());
      }
      grupos.push_back({{"grupo", g.grupo}, {"destinos", std::move(destinos)}});
    }
    std::cout << grupos.dump(2) << '\n';
    return 0;
  } catch (const std::exception& e) {
    std::cerr << e.what() << '\n';
    return 1;
  }
}

}  // namespace quarvo::cli
