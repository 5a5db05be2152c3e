/*
 * Links sheet values to record ids by comparing names. For each lookup field with an active
 * mapping, the sample rows are reduced to distinct values, each value is scored against the loaded
 * labels, and the best record is kept when its score is high enough. vinculosDeEntrada does this
 * on plain arguments; vincularCamposSemEntrada feeds it from the wizard state and stores the
 * answer, and vincularPelaPlataforma loads the records first. Two normal forms are in play and
 * must not be mixed: links are stored under chaveLookup, while scores compare normalizarColuna
 * texts.
 */
#include "nucleo/shell/vinculos.h"

#include <algorithm>
#include <unordered_map>

#include "nucleo/comum/numero.h"
#include "nucleo/comum/texto.h"
#include "nucleo/mapeamento/avaliacao_origem.h"
#include "nucleo/mapeamento/cadeia_tratativas.h"
#include "nucleo/mapeamento/chaves.h"
#include "nucleo/mapeamento/normalizacao.h"
#include "nucleo/mapeamento/similaridade.h"

namespace quarvo::shell {

using Json = nlohmann::ordered_json;

namespace {

// Answers a pointer into the caller's mappings, valid as long as they are, or null when the field
// has no active one.
const mapeamento::Mapeamento* mapeamentoAtivo(std::span<const mapeamento::Mapeamento> mapeamentos,
                                              std::string_view campo) {
  // The last active mapping of a field is the one the row assembly uses.
  const mapeamento::Mapeamento* achado = nullptr;
  for (const auto& m : mapeamentos)
    if (m.campo == campo && m.ativo) achado = &m;
  return achado;
}

}  // namespace

std::vector<const catalogo::Campo*> camposVinculo(const catalogo::Destino& destino,
                                                  std::span<const mapeamento::Mapeamento> mapeamentos) {
  std::vector<const catalogo::Campo*> r;
  for (const auto& c : destino.campos)
    if (c.lookup && mapeamentoAtivo(mapeamentos, c.campo)) r.push_back(&c);
  return r;
}

std::vector<ValorAmostra> valoresDistintos(const mapeamento::Mapeamento& m, const catalogo::Campo& campo,
                                           std::span<const leitura::Linha> amostra,
                                           std::span<const std::string> cabecalhos) {
  const mapeamento::CadeiaTratativas cadeia(m.transformacoes);
  std::vector<ValorAmostra> valores;
  std::unordered_map<std::string, std::size_t> posicao;
  for (const auto& linha : amostra) {
    std::string valor;
    try {
      valor = mapeamento::avaliarOrigem(m.origem, linha, mapeamento::ContextoLinha{cabecalhos, linha});
    } catch (const std::exception&) {
      continue;  // a broken formula: the simulation reports it per row
    }
    // The order matters: the chain sees the raw source value, the type normalisation sees the
    // chain's result, and the blank test comes last, so a value that the chain empties is dropped
    // too.
    valor = comum::aparar(mapeamento::normalizarPorTipo(cadeia.aplicar(valor), campo.tipo));
    if (valor.empty()) continue;
    std::string chave = mapeamento::chaveLookup(valor);
    // valores.size() is the index the new entry is about to get; for a known key try_emplace keeps
    // the old index. Indices stay valid while the vector grows, but not after the sort below, so
    // the map is not used from there on.
    auto [it, novo] = posicao.try_emplace(chave, valores.size());
    if (novo)
      valores.push_back(ValorAmostra{std::move(valor), std::move(chave), 1});
    else
      ++valores[it->second].linhas;
  }
  std::stable_sort(valores.begin(), valores.end(),
                   [](const ValorAmostra& a, const ValorAmostra& b) { return a.linhas > b.linhas; });
  return valores;
}

std::optional<std::string> idComoTexto(const Json& id) {
  if (id.is_string()) return id.get<std::string>();
  // Must come before is_number, which also accepts integers: through a double, an id above 2^53
  // such as 9007199254740993 would lose its last digit.
  if (id.is_number_integer()) return id.dump();
  if (id.is_number()) return comum::textoDeNumero(id.get<double>());
  return std::nullopt;
}

RegistrosVinculo prepararRegistros(std::vector<api::RegistroLookup> registros) {
  RegistrosVinculo r;
  r.rotulosNormalizados.reserve(registros.size());
  for (const auto& reg : registros) r.rotulosNormalizados.push_back(mapeamento::normalizarColuna(reg.rotulo));
  // Moved only after the labels have been read. Label i belongs to record i, and
  // vincularAutomaticamente relies on both lists having the same order and length.
  r.registros = std::move(registros);
  return r;
}

VinculosCampo vincularAutomaticamente(VinculosCampo atuais, std::span<const ValorAmostra> valores,
                                      const RegistrosVinculo& registros) {
  for (const auto& v : valores) {
    const std::string alvo = mapeamento::normalizarColuna(v.valor);
    // Starts below zero so that a first record scoring 0 is still taken as a candidate; `id` stays
    // unset only when no record has a usable id.
    double melhor = -1;
    std::optional<std::string> id;
    for (std::size_t i = 0; i < registros.registros.size(); ++i) {
      auto idTexto = idComoTexto(registros.registros[i].id);
      if (!idTexto) continue;
      const double s = mapeamento::similaridade(alvo, registros.rotulosNormalizados[i]);
      // Strictly greater keeps the first of equals: scores 0.90, 0.95 and 0.95 choose the second
      // record.
      if (s > melhor) {
        melhor = s;
        id = std::move(idTexto);
      }
    }
    if (id && melhor >= kLimiarVinculo) atuais[v.chave] = std::move(*id);
  }
  return atuais;
}

Lookups vinculosDeEntrada(const catalogo::Destino& destino,
                          std::span<const mapeamento::Mapeamento> mapeamentos,
                          std::span<const leitura::Linha> amostra, std::span<const std::string> cabecalhos,
                          Lookups lookups, const RegistrosPorCampo& registros) {
  for (const catalogo::Campo* c : camposVinculo(destino, mapeamentos)) {
    if (lookups.contains(c->campo)) continue;
    const auto it = registros.find(c->campo);
    // A field without records gets no entry, so a later call can still link it once records are
    // there.
    if (it == registros.end() || it->second.registros.empty()) continue;
    const auto valores = valoresDistintos(*mapeamentoAtivo(mapeamentos, c->campo), *c, amostra, cabecalhos);
    // The entry is made even when no value reached the limit, and that empty set stops later calls
    // from linking the field again. The mapping pointer cannot be null, since camposVinculo lists
    // only fields that have an active one.
    lookups[c->campo] = vincularAutomaticamente({}, valores, it->second);
  }
  return lookups;
}

void vincularCamposSemEntrada(ImportacaoProvider& estado, const RegistrosPorCampo& registros) {
  if (!estado.destino()) return;
  std::span<const std::string> cabecalhos;
  if (estado.origem()) cabecalhos = estado.origem()->cabecalhos();
  Lookups lookups = vinculosDeEntrada(*estado.destino(), estado.mapeamentos(), estado.amostra(), cabecalhos,
                                      estado.lookups(), registros);
  // The setter is skipped when nothing was added, so entering the step again does not touch the
  // state.
  if (lookups != estado.lookups()) estado.setLookups(std::move(lookups));
}

RegistrosPorCampo carregarRegistrosVinculo(const catalogo::Destino& destino,
                                           std::span<const mapeamento::Mapeamento> mapeamentos,
                                           const std::optional<std::int64_t>& turmaId,
                                           const api::ClienteApi& cliente) {
  RegistrosPorCampo r;
  for (const catalogo::Campo* c : camposVinculo(destino, mapeamentos)) {
    std::optional<Json> turma;
    // Without a chosen class, a field of escopo "turma" is asked for with no restriction.
    if (c->lookup->escopo == "turma" && turmaId) turma = Json(*turmaId);
    r[c->campo] = prepararRegistros(api::carregarRegistrosLookup(c->lookup->fonte, turma, cliente));
  }
  return r;
}

void vincularPelaPlataforma(ImportacaoProvider& estado, const api::ClienteApi& cliente) {
  if (!estado.destino() || camposVinculo(*estado.destino(), estado.mapeamentos()).empty()) return;
  // The records are loaded in full before the state is changed, so an exception while loading
  // leaves it as it was.
  vincularCamposSemEntrada(
      estado, carregarRegistrosVinculo(*estado.destino(), estado.mapeamentos(), estado.turmaId(), cliente));
}

}  // namespace quarvo::shell
