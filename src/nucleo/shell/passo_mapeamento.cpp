/*
 * Implements the rules of the mapping step on top of the wizard state and the destination's
 * catalog fields. escolherColuna is the only function here that changes state, and it does so
 * through atualizarMapeamento and removerMapeamento, which also discard the simulation and notify.
 * The rest compute from their arguments: mapeamentoDoCampo and temOrigem answer whether a field
 * has a usable source, and the table rows and counts build on them. The field editor is served by
 * a fresh source per kind and by a preview that runs sample rows through source, chain and type
 * normalisation.
 */
#include "nucleo/shell/passo_mapeamento.h"

#include <algorithm>
#include <array>
#include <set>

#include "nucleo/comum/texto.h"
#include "nucleo/mapeamento/avaliacao_origem.h"
#include "nucleo/mapeamento/cadeia_tratativas.h"
#include "nucleo/mapeamento/normalizacao.h"
#include "nucleo/shell/templates_assistente.h"

namespace quarvo::shell {

using Json = nlohmann::ordered_json;

namespace {

// An empty tag marks the kinds for which the table shows none.
constexpr std::array<TipoOrigem, 7> kTiposOrigem{{
    {"coluna", "Uma coluna do arquivo", ""},
    {"constante", "Valor fixo para todas as linhas", "Valor fixo"},
    {"concat", "Juntar várias colunas", "Junção"},
    {"fatia", "Dividir uma coluna e pegar uma parte", "Divisão"},
    {"expressao", "Expressão de cálculo", "Expressão"},
    {"condicional", "Condicional (se… então…)", "Condicional"},
    {"vazio", "Não importar", ""},
}};

constexpr std::size_t kLinhasPrevia = 60;
constexpr std::size_t kValoresPrevia = 4;
constexpr std::size_t kLinhasAmostraColuna = 3;

// Empty when no source is open. The result is a view, so it must not be kept beyond the source's
// life.
std::span<const std::string> cabecalhosDe(const ImportacaoProvider& estado) {
  if (!estado.origem()) return {};
  return estado.origem()->cabecalhos();
}

}  // namespace

std::optional<std::string> escolherColuna(ImportacaoProvider& estado, const std::string& campo,
                                          std::optional<int> indice) {
  if (!indice) {
    estado.removerMapeamento(campo);
    return std::nullopt;
  }
  const auto cabecalhos = cabecalhosDe(estado);
  Json parcial = Json::object();
  parcial["origem"] = mapeamento::origemParaJson(mapeamento::OrigemMapeamento::coluna(*indice));
  // An explicit null is needed because the merge in atualizarMapeamento keeps keys that are
  // absent, which would leave the old confidence beside a column chosen by hand.
  parcial["confianca"] = nullptr;
  parcial["ativo"] = true;
  const mapeamento::Mapeamento* atual = mapeamentoDoCampo(estado.mapeamentos(), campo);
  // Steps already configured survive a change of column because "transformacoes" is then left out
  // of the partial. An absent or empty chain gets the type's default, or an empty one when the
  // destination or field is unknown.
  if (!atual || atual->transformacoes.empty()) {
    const catalogo::Campo* c = estado.destino() ? estado.destino()->campo(campo) : nullptr;
    parcial["transformacoes"] = mapeamento::tratativasParaJson(c ? mapeamento::tratativasPadrao(c->tipo)
                                                                 : std::vector<mapeamento::Tratativa>{});
  }
  // May replace the mapping or grow the list, so `atual` must not be used after this call.
  estado.atualizarMapeamento(campo, parcial);
  // The mapping has been stored by now; a position outside the headers only means there is no
  // alias to record. With 3 headers, position 3 returns nullopt.
  if (*indice < 0 || static_cast<std::size_t>(*indice) >= cabecalhos.size()) return std::nullopt;
  const std::string& cabecalho = cabecalhos[static_cast<std::size_t>(*indice)];
  // A blank header can't identify a column later. Otherwise the header is returned as written, not
  // trimmed.
  if (comum::aparar(cabecalho).empty()) return std::nullopt;
  return cabecalho;
}

// The pointer refers into the caller's sequence and is valid only while that isn't changed.
const mapeamento::Mapeamento* mapeamentoDoCampo(std::span<const mapeamento::Mapeamento> mapeamentos,
                                                std::string_view campo) {
  for (const auto& m : mapeamentos)
    if (m.campo == campo) return &m;
  return nullptr;
}

// Accepts nullptr, so the result of mapeamentoDoCampo can be passed straight in.
bool temOrigem(const mapeamento::Mapeamento* m) {
  return m && m->ativo && m->origem.tipo != "vazio";
}

std::vector<const catalogo::Campo*> camposListados(const catalogo::Destino& destino,
                                                   std::span<const mapeamento::Mapeamento> mapeamentos,
                                                   std::string_view filtro, bool soNaoMapeados) {
  const std::string busca = comum::minusculas(comum::aparar(filtro));
  // The sets hold views of the mappings' own text, which is fine because they don't outlive this
  // call.
  std::set<std::string_view> comMapeamento;
  std::set<std::string_view> comOrigem;
  for (const auto& m : mapeamentos) {
    comMapeamento.insert(m.campo);
    if (temOrigem(&m)) comOrigem.insert(m.campo);
  }
  std::vector<const catalogo::Campo*> r;
  for (const auto& c : destino.campos) {
    // A required auxiliary field stays listed, since the user has to supply it.
    if (c.auxiliar && !c.obrigatorio) continue;
    // The label is lower-cased before the search but the key is compared as it stands. A filter of
    // only spaces is trimmed to empty and lets every field through.
    if (!busca.empty() && comum::minusculas(c.rotulo).find(busca) == std::string::npos &&
        c.campo.find(busca) == std::string::npos)
      continue;
    // The first mapping of the field is the one the table shows and edits.
    if (soNaoMapeados && temOrigem(mapeamentoDoCampo(mapeamentos, c.campo))) continue;
    r.push_back(&c);
  }
  // Stability keeps catalog order among equals. Any mapping lifts a field here, even an inactive
  // or "vazio" one: optional fields A, B, C with only B mapped come out as B, A, C.
  std::stable_sort(r.begin(), r.end(), [&](const catalogo::Campo* a, const catalogo::Campo* b) {
    if (a->obrigatorio != b->obrigatorio) return a->obrigatorio;
    const bool ma = comMapeamento.contains(a->campo), mb = comMapeamento.contains(b->campo);
    return ma && !mb;
  });
  return r;
}

// mapeados counts mappings while total counts fields, so two active mappings of one field add 2.
// pendentes matches the number of labels collected, and a field with a default is never pending.
ContagemMapeamento contarMapeamento(const catalogo::Destino& destino,
                                    std::span<const mapeamento::Mapeamento> mapeamentos) {
  ContagemMapeamento r;
  r.total = static_cast<int>(destino.campos.size());
  for (const auto& m : mapeamentos)
    if (temOrigem(&m)) ++r.mapeados;
  for (const auto& c : destino.campos) {
    if (!c.obrigatorio || c.padrao) continue;
    const bool mapeado = std::any_of(mapeamentos.begin(), mapeamentos.end(),
                                     [&](const auto& m) { return m.campo == c.campo && temOrigem(&m); });
    if (mapeado) continue;
    ++r.pendentes;
    r.obrigatoriosSemOrigem.push_back(c.rotulo);
  }
  return r;
}

std::string amostraDaColuna(std::span<const leitura::Linha> amostra, int indice) {
  if (indice < 0) return {};
  for (std::size_t i = 0; i < amostra.size() && i < kLinhasAmostraColuna; ++i) {
    const auto& linha = amostra[i];
    // A row too short for the column is skipped but still uses up one of the three tries: index 2
    // needs a row of at least 3 cells.
    if (static_cast<std::size_t>(indice) >= linha.size()) continue;
    std::string v = comum::aparar(linha[static_cast<std::size_t>(indice)]);
    if (!v.empty()) return v;
  }
  return {};
}

// Kinds not named here keep the default values of OrigemMapeamento. "concat" starts with the first
// column and a space as separator, so the editor has one entry to show.
mapeamento::OrigemMapeamento origemNova(std::string_view tipo) {
  mapeamento::OrigemMapeamento o;
  o.tipo = std::string(tipo);
  if (tipo == "concat") {
    o.indices = {0};
    o.separador = " ";
  } else if (tipo == "fatia") {
    o.separador = " ";
  } else if (tipo == "condicional") {
    o.senao = std::string();
  } else if (tipo != "coluna" && tipo != "constante" && tipo != "expressao") {
    // An unknown kind falls back to "vazio", so the result always has one of the seven kinds.
    o.tipo = "vazio";
  }
  return o;
}

std::span<const TipoOrigem> tiposOrigem() {
  return kTiposOrigem;
}

// Rows that fail, come out empty or repeat a value still count toward the 60 scanned. Sources
// giving "A", "", "A", "B" yield two pairs, for "A" and "B".
std::vector<std::pair<std::string, std::string>> previaCampo(const mapeamento::Mapeamento& m,
                                                             const catalogo::Campo* campo,
                                                             std::span<const leitura::Linha> amostra,
                                                             std::span<const std::string> cabecalhos) {
  std::vector<std::pair<std::string, std::string>> r;
  std::set<std::string> vistos;
  // Built once from the mapping's steps and reused for each row.
  const mapeamento::CadeiaTratativas cadeia(m.transformacoes);
  for (std::size_t i = 0; i < amostra.size() && i < kLinhasPrevia && r.size() < kValoresPrevia; ++i) {
    std::string valor;
    try {
      valor =
          mapeamento::avaliarOrigem(m.origem, amostra[i], mapeamento::ContextoLinha{cabecalhos, amostra[i]});
    } catch (const std::exception&) {
      continue;
    }
    // Duplicates are judged on the source value, before the chain, so two pairs may show the same
    // result. The set keeps its own copy, which allows `valor` to be moved below.
    if (valor.empty() || !vistos.insert(valor).second) continue;
    std::string resultado = cadeia.aplicar(valor);
    if (campo) resultado = mapeamento::normalizarPorTipo(std::move(resultado), campo->tipo);
    r.emplace_back(std::move(valor), std::move(resultado));
  }
  return r;
}

}  // namespace quarvo::shell
