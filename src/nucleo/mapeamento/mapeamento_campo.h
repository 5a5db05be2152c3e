#pragma once
// One destination field's source description (Mapeamento), its source kinds and the row
// filters of a configuration, with the JSON forms configurations and templates store.
// Plain value types; copy freely, any thread.
#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "nucleo/mapeamento/tratativa.h"

namespace quarvo::mapeamento {

// A rule of a conditional source: when the cell at `indice` passes `operador`/`valor`,
// the source gives `entao`.
struct RegraCondicional {
  int indice = 0;
  std::string operador;
  std::string valor;
  std::string entao;
  bool operator==(const RegraCondicional&) const = default;
};

// The source description (`origem`). `tipo` is one of "coluna", "constante", "concat",
// "fatia", "expressao", "condicional", "vazio"; any other kind gives the empty text. Only the
// members of the kind are used (and written to JSON).
struct OrigemMapeamento {
  std::string tipo = "vazio";
  int indice = 0;                        // coluna, fatia
  std::string valor;                     // constante
  std::vector<int> indices;              // concat
  std::string separador;                 // concat, fatia
  int parte = 0;                         // fatia; negative counts from the end
  std::string expressao;                 // expressao
  std::vector<RegraCondicional> regras;  // condicional
  std::optional<std::string> senao;      // condicional

  static OrigemMapeamento coluna(int indice);
  static OrigemMapeamento constante(std::string valor);
  bool operator==(const OrigemMapeamento&) const = default;
};

struct Mapeamento {
  std::string campo;  // key of the destination field
  OrigemMapeamento origem;
  std::vector<Tratativa> transformacoes;
  bool ativo = true;
  std::optional<double> confianca;  // of an automatic suggestion, 0 to 1
  // Value table: source text -> replacement, in table order; absent when the config has none.
  std::optional<std::vector<std::pair<std::string, std::string>>> dePara;
};

// A row filter: `acao` "descartar" or "manter"; `operador` is a key of testarCondicao.
struct FiltroLinha {
  int indice = 0;
  std::string operador;
  std::string valor;
  std::string acao;
  bool operator==(const FiltroLinha&) const = default;
};

// JSON forms. Reading never throws: missing or mistyped members take their defaults
// (a number given as text is read as a number; `ativo` absent or not false means active).
nlohmann::ordered_json origemParaJson(const OrigemMapeamento& o);
OrigemMapeamento origemDeJson(const nlohmann::ordered_json& j);
nlohmann::ordered_json mapeamentoParaJson(const Mapeamento& m);
Mapeamento mapeamentoDeJson(const nlohmann::ordered_json& j);
nlohmann::ordered_json mapeamentosParaJson(const std::vector<Mapeamento>& lista);
std::vector<Mapeamento> mapeamentosDeJson(const nlohmann::ordered_json& lista);
nlohmann::ordered_json filtroParaJson(const FiltroLinha& f);
FiltroLinha filtroDeJson(const nlohmann::ordered_json& j);
nlohmann::ordered_json filtrosParaJson(const std::vector<FiltroLinha>& lista);
std::vector<FiltroLinha> filtrosDeJson(const nlohmann::ordered_json& lista);

}  // namespace quarvo::mapeamento
