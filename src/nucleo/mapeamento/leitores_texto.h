#pragma once
// Text readers shared by the transformations, the field validators and row assembly.
// Pure functions; any thread. "Whitespace" is the full set of comum::ehEspaco.
#include <string>
#include <string_view>

namespace quarvo::mapeamento {

// Every run of whitespace (no-break spaces and tabs included) becomes one space; trimmed.
std::string colapsarEspacos(std::string_view s);
// Only the ASCII digits 0-9.
std::string somenteDigitos(std::string_view s);
// Every whitespace character removed.
std::string removerEspacos(std::string_view s);

inline bool ehDigitoAscii(char c) {
  return c >= '0' && c <= '9';
}

}  // namespace quarvo::mapeamento
