#pragma once
// Row assembly: one source row turned into what the platform receives (LinhaProcessada) —
// filters, sources, value tables, transformation chains, normalisation by type, links to
// existing records, defaults, validation with safe corrections, payload and natural key.
//
// It lives with the validators because it validates every field; the source evaluation it
// builds on is in nucleo/mapeamento.
//
// Threads: a MontagemCompilada is prepared once per run and is immutable afterwards; montar()
// keeps no state between rows, so a block of rows may be spread over any number of threads.
// It points to the Destino of its context, which must outlive it.
#include <nlohmann/json.hpp>

#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "nucleo/catalogo/catalogo.h"
#include "nucleo/mapeamento/mapeamento_campo.h"
#include "nucleo/validacao/problema.h"

namespace quarvo::validacao {

struct ConfigMapeamento {
  std::vector<mapeamento::Mapeamento> mapeamentos;
  std::vector<mapeamento::FiltroLinha> filtros;
};

// Field key -> (chaveLookup of a sheet value -> id of the existing record, as text).
using TabelaLookups = std::map<std::string, std::unordered_map<std::string, std::string>, std::less<>>;

// Contexto de montagem: what stays the same for every row of a run.
struct ContextoMontagem {
  const catalogo::Destino* destino = nullptr;
  std::vector<std::string> cabecalhos;
  ConfigMapeamento config;
  TabelaLookups lookups;
  nlohmann::ordered_json escopo = nlohmann::ordered_json::object();  // field key -> value for every row
  bool aplicarCorrecoes = false;                                     // the rule "Correções automáticas"
};

struct LookupPendente {
  std::string campo;
  std::string valor;
  bool operator==(const LookupPendente&) const = default;
};

struct Correcao {
  std::string campo;
  std::string codigo;
  std::string de;
  std::string para;
  bool operator==(const Correcao&) const = default;
};

struct LinhaProcessada {
  long long numeroLinha = 0;  // as shown to users (data-row position + 2)
  long long indice = 0;       // data-row position from 0
  nlohmann::ordered_json payload = nlohmann::ordered_json::object();
  // Field key -> final text (after corrections), in catalog order, for every field that has one.
  std::vector<std::pair<std::string, std::string>> textos;
  std::vector<Problema> problemas;
  std::optional<std::string> chaveDedupe;
  bool ignorada = false;  // discarded by the row filters; nothing else is filled
  std::vector<LookupPendente> lookupsPendentes;
  std::vector<Correcao> correcoes;
  std::optional<std::string> estagioErro;  // "mapeamento", "lookup" or "validacao"

  // The field's final text, or nullptr when it has none.
  const std::string* texto(std::string_view campo) const;
};

// True when one of the row's problems has severidade "erro".
bool temErro(const LinhaProcessada& linha);

// A mapping configuration prepared once for a run: field lookups by key, chains, regexes,
// formulas, filters and value tables are built here so that montar() does only per-row work.
class MontagemCompilada {
 public:
  // `contexto.destino` must be set; it is not copied.
  explicit MontagemCompilada(const ContextoMontagem& contexto);
  ~MontagemCompilada();
  MontagemCompilada(MontagemCompilada&&) noexcept;
  MontagemCompilada& operator=(MontagemCompilada&&) noexcept;

  // comPayload false leaves `payload` an empty object (everything else is filled the same),
  // for callers that look only at problems, texts and keys.
  LinhaProcessada montar(std::span<const std::string> celulas, long long indice, long long numeroLinha,
                         bool comPayload = true) const;
  // Fills the payload of a row assembled without it, exactly as montar() would have; a row
  // discarded by the filters keeps its empty one.
  void completarPayload(LinhaProcessada& linha) const;

  struct Dados;

 private:
  std::unique_ptr<const Dados> m_dados;
};

// One-off form (prepares the configuration, then assembles the row).
LinhaProcessada montarLinha(std::span<const std::string> celulas, long long indice, long long numeroLinha,
                            const ContextoMontagem& contexto);

// The natural-key text of a row from its final texts (see mapeamento::calcularChaveDedupe).
std::optional<std::string> calcularChaveDedupe(const std::vector<std::pair<std::string, std::string>>& textos,
                                               const catalogo::Destino& destino,
                                               const nlohmann::ordered_json& escopo);

}  // namespace quarvo::validacao
