#pragma once
// Reading the platform's answers to the engine's create, update and batch requests. Pure, any
// thread. (The sending itself is MotorImportacao's; see motor_importacao.h.)
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace quarvo::execucao {

// The record id of an answer: for an object, the first present and non-null of `id`, `Id`,
// `data.id`, `dados.id`, `insertId` and `registro_id`, as text; otherwise nullopt.
std::optional<std::string> extrairId(const nlohmann::ordered_json& dados);

// Which entry of a batch answer's `resultados` answers each row of a batch of `linhas` rows.
// An entry carrying `indice` belongs to that row whatever its position; an entry without one
// (or with a null one) belongs to the row at its position. An answer that names a row twice,
// or names one outside the batch (an `indice` out of range or not a whole number, an entry
// without `indice` past the last row), is ambiguous: every row without exactly one entry is
// then undetermined, since a misplaced entry may have been meant for it.
struct LeituraLote {
  std::vector<const nlohmann::ordered_json*> entradas;  // per row; nullptr: no entry (or undetermined)
  std::vector<char> indeterminadas;                     // per row
  bool ambigua = false;
};
// The pointers point into `resultados`, which must outlive the answer.
LeituraLote lerResultadosLote(const nlohmann::ordered_json& resultados, std::size_t linhas);

// True for the error texts that mean "the record already exists" ("duplicad", "já existe",
// "ja existe" in any letter case).
bool textoIndicaDuplicado(const std::string& erro);

}  // namespace quarvo::execucao
