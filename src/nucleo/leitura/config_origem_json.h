#pragma once
// ConfigOrigem and InfoOrigem as JSON records (the keys the settings and templates use), for
// the command line and for what stores the settings. Pure functions, any thread.
#include <nlohmann/json.hpp>

#include "nucleo/leitura/origem.h"

namespace quarvo::leitura {

// Present keys only, in table order; the in-memory content (`arquivo`) is left out.
nlohmann::ordered_json configOrigemParaJson(const ConfigOrigem& config);
// The reverse; keys absent or null stay absent. Throws ErroLeitura on a value of the wrong
// type, naming the key.
ConfigOrigem configOrigemDeJson(const nlohmann::ordered_json& json);

// A layout: an array of {nome, inicio, tamanho, trim?, decimaisImplicitas?}.
nlohmann::ordered_json layoutParaJson(const std::vector<ColunaPosicional>& layout);
std::vector<ColunaPosicional> layoutDeJson(const nlohmann::ordered_json& json);

nlohmann::ordered_json infoOrigemParaJson(const InfoOrigem& info);

}  // namespace quarvo::leitura
