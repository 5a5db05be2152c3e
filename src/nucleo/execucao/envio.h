#pragma once
// Reading the platform's answers to the engine's create, update and batch requests. Pure, any
// thread. (The sending itself is MotorImportacao's; see motor_importacao.h.)
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

namespace quarvo::execucao {

// The record id of an answer: for an object, the first present and non-null of `id`, `Id`,
// `data.id`, `dados.id`, `insertId` and `registro_id`, as text; otherwise nullopt.
std::optional<std::string> extrairId(const nlohmann::ordered_json& dados);

// True for the error texts that mean "the record already exists" ("duplicad", "já existe",
// "ja existe" in any letter case).
bool textoIndicaDuplicado(const std::string& erro);

}  // namespace quarvo::execucao
