/*
 * Filters text character by character, copying the bytes of what is kept; espacoEm does the
 * decoding and moves the index past each character, so the loops never advance it themselves.
 */
#include "nucleo/mapeamento/leitores_texto.h"

#include "nucleo/comum/texto.h"

namespace quarvo::mapeamento {

namespace {

// Decodes the character at s[i] (ASCII without a call) and says whether it is whitespace.
inline bool espacoEm(std::string_view s, std::size_t& i) {
  const auto b = static_cast<unsigned char>(s[i]);
  if (b < 0x80) {
    ++i;
    return b == ' ' || (b >= 0x09 && b <= 0x0D);
  }
  return comum::ehEspaco(comum::proximoCaractere(s, i));
}

}  // namespace

std::string colapsarEspacos(std::string_view s) {
  std::string r;
  r.reserve(s.size());
  bool espacoPendente = false;
  std::size_t i = 0;
  while (i < s.size()) {
    const std::size_t inicio = i;
    if (espacoEm(s, i)) {
      espacoPendente = true;
      continue;
    }
    // The space is written only once a visible character follows and something precedes it, so the
    // ends come out trimmed: "  a \t b " gives "a b".
    if (espacoPendente && !r.empty()) r.push_back(' ');
    espacoPendente = false;
    r.append(s.substr(inicio, i - inicio));
  }
  return r;
}

std::string somenteDigitos(std::string_view s) {
  std::string r;
  r.reserve(s.size());
  // Working on bytes is enough, since no byte of a multi-byte UTF-8 character falls in the ASCII
  // range.
  for (const char c : s)
    if (ehDigitoAscii(c)) r.push_back(c);
  return r;
}

std::string removerEspacos(std::string_view s) {
  std::string r;
  r.reserve(s.size());
  std::size_t i = 0;
  while (i < s.size()) {
    const std::size_t inicio = i;
    if (!espacoEm(s, i)) r.append(s.substr(inicio, i - inicio));
  }
  return r;
}

}  // namespace quarvo::mapeamento
