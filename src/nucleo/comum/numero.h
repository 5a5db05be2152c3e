#pragma once
// Number text rules shared by every subsystem. Pure functions, any thread.
#include <optional>
#include <string>
#include <string_view>

namespace quarvo::comum {

// Shortest decimal text that reads back to the same double, formatted exactly as
// JavaScript's String(number): exponent form only from 1e21 up and below 1e-6
// ("1e+21", "1e-7"), "-0" written "0", "NaN", "Infinity", "-Infinity".
std::string textoDeNumero(double v);

// Leading-number reading: skip leading white space, then the longest prefix of an optional
// sign, digits [ "." digits ] or "." digits, and an optional exponent. No digits: nullopt.
std::optional<double> lerNumeroInicial(std::string_view s);

}  // namespace quarvo::comum
