/*
 * Finds which simulated rows already exist on the platform and works out what an update would
 * change in them. Two lookups feed each other: dedupe keys give record ids, then the ids give
 * current values. The full key list decides `existentes`, while only the sample rows are compared,
 * so the two counts can differ widely.
 */
#include "nucleo/execucao/conferencia.h"

#include <algorithm>
#include <unordered_set>

namespace quarvo::execucao {

long long ResultadoConferencia::mudariam() const {
  return std::count_if(comparacao.begin(), comparacao.end(),
                       [](const validacao::ComparacaoRegistro& c) { return !c.mudancas.empty(); });
}

long long ResultadoConferencia::iguais() const {
  return static_cast<long long>(comparacao.size()) - mudariam();
}

bool comparacaoDisponivel(const catalogo::Destino& destino, ModoEscrita modo, AoDuplicar aoDuplicar) {
  // Both endpoints are needed: one turns keys into ids, the other ids into values. In mode Criar
  // with duplicates ignored the answer is false, since existing records would not be updated.
  if (!destino.endpoints.buscar || !destino.endpoints.valores) return false;
  return modo != ModoEscrita::Criar || aoDuplicar == AoDuplicar::Atualizar;
}

ResultadoConferencia conferirExistentes(const api::ClienteApi& cliente, const catalogo::Destino& destino,
                                        const validacao::ResultadoSimulacao& simulacao,
                                        const validacao::OpcoesAtualizacao& regras,
                                        const OpcoesBusca& opcoes) {
  ResultadoConferencia r;
  const MapaExistentes existentes = buscarExistentes(cliente, destino, simulacao.chavesDedupe, opcoes);
  r.existentes = static_cast<long long>(existentes.size());

  // Borrows from `simulacao` and `existentes`; neither changes while the targets are in use, so
  // the pointers stay valid.
  struct Alvo {
    const validacao::EntradaComparacao* entrada;
    const std::string* id;
  };
  std::vector<Alvo> alvos;
  std::vector<std::string> ids;
  std::unordered_set<std::string> pedidos;
  for (const auto& e : simulacao.amostraComparacao) {
    const auto it = existentes.find(e.chaveDedupe);
    if (it == existentes.end()) continue;
    alvos.push_back({&e, &it->second});
    // A key repeated in the file points to the same record: its values are asked once.
    if (pedidos.insert(it->second).second) ids.push_back(it->second);
  }
  r.comparados = static_cast<long long>(alvos.size());
  // Without a match no values are requested, and the comparison and summary stay empty.
  if (alvos.empty()) return r;

  std::vector<std::string> campos;
  for (const auto& f : destino.campos)
    if (!f.auxiliar) campos.push_back(f.campo);
  const MapaValores valores = buscarValores(cliente, destino, ids, campos, opcoes);
  const nlohmann::ordered_json vazio = nlohmann::ordered_json::object();
  for (const auto& a : alvos) {
    // A record whose values did not come back is compared with an empty object, which keeps one
    // result per target: 10 targets with 2 unanswered still give 10 entries.
    const auto it = valores.find(*a.id);
    r.comparacao.push_back(validacao::calcularMudancas(a.entrada->numeroLinha, *a.id, a.entrada->payload,
                                                       it == valores.end() ? vazio : it->second, destino,
                                                       regras));
  }
  r.resumo = validacao::resumirMudancas(r.comparacao);
  return r;
}

}  // namespace quarvo::execucao
