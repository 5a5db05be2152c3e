#pragma once
// Number readers of the transformations: Brazilian, American and automatic reading of
// numbers written by people ("R$ 1.234,56", "1,234.56", "(150,00)"). Pure; any thread.
// The text forms return texto de número (comum::textoDeNumero) or, when no number is found,
// the text the rule says; the ...Valor forms return the number or nullopt.
#include <optional>
#include <string>
#include <string_view>

namespace quarvo::mapeamento {

// Removes, ignoring case, every "R$", "US$", "€", "%", "kg", "cm", "mm", "m²", "un." and
// "un" (one left-to-right pass), then every whitespace character.
std::string limparNumero(std::string_view s);

// Dot is thousands, comma is decimal. Empty after cleaning: ""; no number: the input.
std::string lerNumeroBr(std::string_view s);
std::optional<double> lerNumeroBrValor(std::string_view s);
// Comma is thousands, dot is decimal. No number: the input.
std::string lerNumeroUs(std::string_view s);
std::optional<double> lerNumeroUsValor(std::string_view s);
// Automatic: decides from the separators; a single separator followed by exactly three
// digits is a thousands separator ("1.234" and "1,234" read 1234; "1,5" and "1.5" read 1.5).
// Empty after cleaning: ""; no number: the input (or the cleaned text, as the Brazilian or
// American reading it delegates to returns it).
std::string lerNumero(std::string_view s);
std::optional<double> lerNumeroValor(std::string_view s);

// JavaScript's Math.round: the nearest integer, halves towards positive infinity.
double arredondarMeioParaCima(double v);

}  // namespace quarvo::mapeamento
