/*
 * Asks the platform, block by block, which natural keys already have a record and which values
 * known records hold. Both lookups hand their list to porBlocos, which cuts it and calls back with
 * one JSON array at a time; the callback posts that array through tentarApi and merges a usable
 * answer into the result map. An answer of another shape adds nothing, so a missing entry can mean
 * either not found or not answered.
 */
#include "nucleo/execucao/busca_existentes.h"

#include <algorithm>

namespace quarvo::execucao {

using Json = nlohmann::ordered_json;

// Booleans become text too: 42 gives "42" and true gives "true". Null, lists and objects give
// nullopt, and buscarExistentes then leaves that key out of its map.
std::optional<std::string> textoDeId(const Json& valor) {
  if (valor.is_string()) return valor.get<std::string>();
  if (valor.is_number() || valor.is_boolean()) return valor.dump();
  return std::nullopt;
}

namespace {

// Calls `enviar` with each block of `itens`; answers the blocks' `dados.{membro}` objects.
template <class F>
void porBlocos(const std::vector<std::string>& itens, const OpcoesBusca& opcoes, F&& enviar) {
  // A block of zero would never advance i, so it becomes 500. With 1200 items the blocks are
  // 0–499, 500–999 and 1000–1199.
  const std::size_t bloco = opcoes.bloco == 0 ? 500 : opcoes.bloco;
  for (std::size_t i = 0; i < itens.size(); i += bloco) {
    if (opcoes.sinal && opcoes.sinal->load()) return;
    const std::size_t fim = std::min(itens.size(), i + bloco);
    Json lista = Json::array();
    for (std::size_t k = i; k < fim; ++k) lista.push_back(itens[k]);
    enviar(std::move(lista));
  }
}

}  // namespace

MapaExistentes buscarExistentes(const api::ClienteApi& cliente, const catalogo::Destino& destino,
                                const std::vector<std::string>& chaves, const OpcoesBusca& opcoes) {
  MapaExistentes r;
  if (!destino.endpoints.buscar || chaves.empty()) return r;
  porBlocos(chaves, opcoes, [&](Json lista) {
    api::OpcoesRequisicao o;
    o.method = "POST";
    o.body = Json{{"chaves", std::move(lista)}};
    o.signal = opcoes.sinal;
    const auto resposta = cliente.tentarApi(*destino.endpoints.buscar, o);
    if (!resposta.ok || !resposta.dados.is_object()) return;
    const auto it = resposta.dados.find("existentes");
    if (it == resposta.dados.end() || !it->is_object()) return;
    // A key that comes back in a later block replaces the earlier id.
    for (const auto& [chave, id] : it->items())
      if (auto t = textoDeId(id)) r[chave] = std::move(*t);
  });
  return r;
}

MapaValores buscarValores(const api::ClienteApi& cliente, const catalogo::Destino& destino,
                          const std::vector<std::string>& ids, const std::vector<std::string>& campos,
                          const OpcoesBusca& opcoes) {
  MapaValores r;
  if (!destino.endpoints.valores || ids.empty()) return r;
  Json listaCampos = Json::array();
  for (const auto& c : campos) listaCampos.push_back(c);
  porBlocos(ids, opcoes, [&](Json lista) {
    api::OpcoesRequisicao o;
    o.method = "POST";
    // The ids are moved because each block has its own list; listaCampos is copied because every
    // block sends it again.
    o.body = Json{{"ids", std::move(lista)}, {"campos", listaCampos}};
    o.signal = opcoes.sinal;
    const auto resposta = cliente.tentarApi(*destino.endpoints.valores, o);
    if (!resposta.ok || !resposta.dados.is_object()) return;
    const auto it = resposta.dados.find("valores");
    if (it == resposta.dados.end() || !it->is_object()) return;
    for (const auto& [id, valores] : it->items())
      if (valores.is_object()) r[id] = valores;
  });
  return r;
}

}  // namespace quarvo::execucao
