#pragma once
// Keys of a row: the natural-key text that spots repeated records (chaveDedupe) and the key
// under which a sheet value is found among linked records (chaveLookup). Pure; any thread.
#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <string_view>

#include "nucleo/catalogo/catalogo.h"

namespace quarvo::mapeamento {

// removerAcentos, lower case, every white-space run made one space, trimmed.
std::string chaveLookup(std::string_view texto);

// The value of `escopo` under a field, written as text (numbers as texto de número, booleans
// "true"/"false"); nullopt when absent or null.
std::optional<std::string> textoDoEscopo(const nlohmann::ordered_json& escopo, std::string_view campo);

// "{campo1}+{campo2}:{valor1}|{valor2}" for the first natural key of the Destino whose parts
// are all filled (a field's text trimmed and lower-cased, else its escopo value likewise);
// nullopt when none is complete or the Destino has none. `texto` gives a field's text or
// nullptr.
template <typename Textos>
std::optional<std::string> calcularChaveDedupe(const Textos& texto, const catalogo::Destino& destino,
                                               const nlohmann::ordered_json& escopo);

// The part of one natural-key field ("" when not filled).
std::string parteChaveDedupe(const std::string* texto, const nlohmann::ordered_json& escopo,
                             std::string_view campo);

template <typename Textos>
std::optional<std::string> calcularChaveDedupe(const Textos& texto, const catalogo::Destino& destino,
                                               const nlohmann::ordered_json& escopo) {
  for (const auto& chave : destino.chavesNaturais) {
    if (chave.empty()) continue;
    std::string campos, partes;
    bool completa = true;
    for (const auto& campo : chave) {
      std::string p = parteChaveDedupe(texto(campo), escopo, campo);
      if (p.empty()) {
        completa = false;
        break;
      }
      if (!campos.empty()) {
        campos += '+';
        partes += '|';
      }
      campos += campo;
      partes += p;
    }
    if (completa) return campos + ":" + partes;
  }
  return std::nullopt;
}

}  // namespace quarvo::mapeamento
