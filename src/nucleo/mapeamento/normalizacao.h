#pragma once
// What always happens to a field's value after its chain: normalisation by the field's type,
// the default chain proposed for a type, and the conversion of the final text into the JSON
// value sent to the platform. None of these fails: values that do not fit stay as text and
// the field validation reports them. Pure; any thread.
#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "nucleo/mapeamento/tipo_campo.h"
#include "nucleo/mapeamento/tratativa.h"

namespace quarvo::mapeamento {

std::string normalizarPorTipo(std::string_view valor, TipoCampo tipo);
// The same result; a value already in its final form may be handed back without a copy.
std::string normalizarPorTipo(std::string&& valor, TipoCampo tipo);
inline std::string normalizarPorTipo(std::string_view valor, std::string_view tipo) {
  return normalizarPorTipo(valor, tipoCampoDe(tipo));
}

// True when every result of the transformation `tratativa` is already what normalizarPorTipo
// makes of it for `tipo` (cpf_limpar for cpf, the e-mail steps for email...), so a chain ending
// with it needs no normalisation afterwards.
bool tratativaJaNormaliza(std::string_view tratativa, TipoCampo tipo);

// "8h30" -> "08:30:00", "1430" -> "14:30:00", "25:10" -> "23:10:00"; no match: unchanged.
std::string normalizarHora(std::string_view valor);

std::vector<Tratativa> tratativasPadrao(TipoCampo tipo);
inline std::vector<Tratativa> tratativasPadrao(std::string_view tipo) {
  return tratativasPadrao(tipoCampoDe(tipo));
}

// nullopt: the field is left out of the payload. tamanhoMax cuts plain text fields (in
// UTF-16 code units) when the field has one.
std::optional<nlohmann::ordered_json> converterParaPayload(
    std::string_view texto, TipoCampo tipo, std::optional<long long> tamanhoMax = std::nullopt);
inline std::optional<nlohmann::ordered_json> converterParaPayload(
    std::string_view texto, std::string_view tipo, std::optional<long long> tamanhoMax = std::nullopt) {
  return converterParaPayload(texto, tipoCampoDe(tipo), tamanhoMax);
}

}  // namespace quarvo::mapeamento
