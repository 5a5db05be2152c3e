#pragma once
// Shared text rules: every length, position and cut counts UTF-16 code units; trimming uses
// the full white-space set; accent-insensitive comparison is NFD minus U+0300–U+036F, then
// lower case. One implementation, used by every subsystem. All functions are pure and may be
// called from any thread. Invalid UTF-8 input is read as U+FFFD per bad byte.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace quarvo::comum {

// Number of UTF-16 code units of the UTF-8 text (a character above U+FFFF counts 2).
std::size_t comprimentoUtf16(std::string_view s);

// Slice in UTF-16 code units with the rules of JavaScript's String.prototype.slice: negative
// positions count from the end, positions are clamped, an empty result when fim <= inicio.
// A cut through a surrogate pair leaves U+FFFD in its place.
std::string fatiaUtf16(std::string_view s, long long inicio, std::optional<long long> fim = std::nullopt);

std::u16string paraUtf16(std::string_view s);
std::string paraUtf8(std::u16string_view s);
void anexarUtf8(std::string& destino, char32_t c);

// Decodes one UTF-8 character at s[i], advancing i; invalid bytes give U+FFFD and advance 1.
char32_t proximoCaractere(std::string_view s, std::size_t& i);
// Index of the first byte from `i` on that is not ASCII (>= 0x80), or s.size(). Inline and
// eight bytes at a time: the decoders run it over every line of a file.
inline std::size_t fimAscii(std::string_view s, std::size_t i) {
  const std::size_t n = s.size();
  while (i + 8 <= n) {
    std::uint64_t v;
    std::memcpy(&v, s.data() + i, 8);
    if (v & 0x8080808080808080ULL) break;
    i += 8;
  }
  while (i < n && static_cast<unsigned char>(s[i]) < 0x80) ++i;
  return i;
}

// Byte index of the first ill-formed sequence, or s.size() when all of s is well-formed UTF-8
// (shortest forms, no surrogates, nothing past U+10FFFF). *corteFinal, when given, is set when
// that sequence is a valid beginning cut by the end of s (a sample cut mid-character).
std::size_t primeiroErroUtf8(std::string_view s, bool* corteFinal = nullptr);
// At primeiroErroUtf8's index: the length of the maximal ill-formed subpart that starts s (the
// lead byte and the continuation bytes that were in range), which a decoder replaces by one
// U+FFFD; 0 when s is empty or starts with a well-formed sequence.
std::size_t subparteMalFormadaUtf8(std::string_view s);
bool utf8Valido(std::string_view s);

// Unicode White_Space plus U+FEFF (so U+00A0, U+2007, U+202F count as blanks).
bool ehEspaco(char32_t c);
std::string aparar(std::string_view s);
std::string apararInicio(std::string_view s);
std::string apararFim(std::string_view s);
bool ehEmBranco(std::string_view s);  // empty or only white space
// Byte range [first, second) of the text without its surrounding white space (first ==
// second when it is all blank). Scans only the white space at both ends, so it suits hot loops.
std::pair<std::size_t, std::size_t> limitesSemEspaco(std::string_view s);

// Canonical decomposition, then every combining mark U+0300–U+036F dropped; other
// characters stay decomposed.
std::string removerAcentos(std::string_view s);
// Unicode default (locale-independent) case mappings.
std::string minusculas(std::string_view s);
std::string maiusculas(std::string_view s);
// Accent- and case-insensitive comparison key: removerAcentos, then lower case.
std::string chaveSemAcentos(std::string_view s);

// pt-BR collation (<0, 0, >0), as a sort by name in Portuguese expects.
int compararPtBr(std::string_view a, std::string_view b);

// Brazilian digit grouping: 1234567 -> "1.234.567".
std::string agruparMilhares(long long n);

}  // namespace quarvo::comum
