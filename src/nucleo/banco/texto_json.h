#pragma once
// The JSON text the store keeps for a payload.
//
// Pure; any thread.
#include <string>

#include <nlohmann/json.hpp>

namespace quarvo::banco {

// The compact JSON text of `valor`, byte for byte what
// `valor.dump(-1, ' ', false, error_handler_t::replace)` writes (non-ASCII kept as UTF-8,
// invalid UTF-8 replaced by U+FFFD), appended to `destino`. Plain strings, whole numbers and
// literals, the bulk of a payload, are written directly; anything else goes through the
// library's own writer.
void escreverTextoJson(const nlohmann::ordered_json& valor, std::string& destino);

// The same, as a new string.
std::string textoJson(const nlohmann::ordered_json& valor);

}  // namespace quarvo::banco
