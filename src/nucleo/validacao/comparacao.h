#pragma once
// Comparing what a sheet would write with what an existing record holds: value equality that
// tolerates the usual spellings of numbers, booleans and dates, the restriction of an update
// payload to the fields the user lets overwrite, per-record changes and their per-field
// summary. The import engine restricts its update payloads with the same rule.
//
// Threads: pure functions of their arguments; any thread.
#include <nlohmann/json.hpp>

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "nucleo/catalogo/catalogo.h"

namespace quarvo::validacao {

// The rules "camposAtualizaveis" and "naoSobrescreverComVazio" as an update applies them.
struct OpcoesAtualizacao {
  std::optional<std::vector<std::string>> camposPermitidos;  // nullopt: every field
  std::optional<bool> naoSobrescreverComVazio;               // absent counts as true
};

// Whether an existing value and a new one mean the same: both blank (null or a text that
// trims to empty), the same trimmed text, the same decimal number ("1" = "1.0" = "1,0"), the
// same boolean word ("true" = "Sim"), or the same date and minute ("2026-08-15" =
// "2026-08-15T00:00:00").
bool compararValores(const nlohmann::ordered_json& existente, const nlohmann::ordered_json& novo);

// The payload entries an update may write: fields in camposPermitidos (all when it is absent)
// whose value is not blank (unless naoSobrescreverComVazio is false). Order kept.
nlohmann::ordered_json filtrarPayloadAtualizacao(const nlohmann::ordered_json& payload,
                                                 const OpcoesAtualizacao& opcoes);

struct Mudanca {
  std::string campo;
  std::string rotulo;             // the field's label, or the key when the destination lacks it
  std::optional<std::string> de;  // current value as text; nullopt when blank
  std::string para;               // new value as text
  bool operator==(const Mudanca&) const = default;
};

// What an update would change in one existing record.
struct ComparacaoRegistro {
  long long linha = 0;
  std::string id;
  std::vector<Mudanca> mudancas;
  long long iguais = 0;  // fields already equal
  bool operator==(const ComparacaoRegistro&) const = default;
};

// `valoresAtuais`: the record's current values (field -> value); a payload field the record
// does not have at all is skipped.
ComparacaoRegistro calcularMudancas(long long linha, const std::string& id,
                                    const nlohmann::ordered_json& payload,
                                    const nlohmann::ordered_json& valoresAtuais,
                                    const catalogo::Destino& destino, const OpcoesAtualizacao& opcoes);

struct ExemploMudanca {
  std::optional<std::string> de;
  std::string para;
  bool operator==(const ExemploMudanca&) const = default;
};

// One field across the compared records.
struct ResumoMudanca {
  std::string campo;
  std::string rotulo;
  long long linhas = 0;  // records in which the field changes
  std::vector<ExemploMudanca> exemplos;
  bool operator==(const ResumoMudanca&) const = default;
};

// One entry per changing field, by `linhas` descending (ties in order of first appearance),
// each with its first `exemplos` changes.
std::vector<ResumoMudanca> resumirMudancas(std::span<const ComparacaoRegistro> registros,
                                           std::size_t exemplos = 3);

// The "Grava" check box of a field in the table of changes: starting from camposAtualizaveis
// (every field of the table when absent) the field is removed when present and added
// otherwise; a list holding exactly the table's fields becomes nullopt again (every field).
std::optional<std::vector<std::string>> alternarCampoAtualizavel(
    const std::optional<std::vector<std::string>>& camposAtualizaveis, const std::string& campo,
    const std::vector<std::string>& camposTabela);

// JSON forms: {"linha", "id", "mudancas": [{"campo", "rotulo", "de", "para"}], "iguais"} and
// {"campo", "rotulo", "linhas", "exemplos": [{"de", "para"}]}; a blank `de` is null.
nlohmann::ordered_json comparacaoParaJson(const ComparacaoRegistro& c);
nlohmann::ordered_json resumoMudancaParaJson(const ResumoMudanca& r);

}  // namespace quarvo::validacao
