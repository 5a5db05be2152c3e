#pragma once
// JSON written compactly as JavaScript's JSON.stringify writes it: numbers as texto de
// número (non-finite as null), no spaces, non-ASCII characters as they are. Iterative, so
// arbitrarily deep documents are safe. Pure; any thread.
#include <nlohmann/json.hpp>

#include <string>

namespace quarvo::mapeamento {

std::string jsonCompacto(const nlohmann::ordered_json& j);
// A JSON number as JavaScript holds it (a double).
double numeroJson(const nlohmann::ordered_json& j);

}  // namespace quarvo::mapeamento
