/*
 * Handles UTF-8 text: validation, conversion to and from UTF-16, trimming, case, accents, pt-BR
 * ordering and digit grouping. Two decoders serve different needs: sequenciaUtf8 reports where and
 * how bytes are malformed, while proximoCaractere keeps going and yields U+FFFD for each bad byte.
 * Lengths and slices count UTF-16 units, whereas trimming works with byte offsets. Case and accent
 * functions handle ASCII directly and leave the rest to ICU. The only state kept between calls is
 * one collator per thread.
 */
#include "nucleo/comum/texto.h"

#include <unicode/coll.h>
#include <unicode/normalizer2.h>
#include <unicode/unistr.h>
#include <unicode/ustring.h>

#include <algorithm>
#include <memory>

namespace quarvo::comum {

namespace {

// Length of the well-formed UTF-8 sequence at p (1 to 4), or 0 when it is ill-formed (an
// overlong form, a surrogate, past U+10FFFF, a bad continuation byte). *corte is set when the
// sequence is a valid beginning cut by the end of the run. *aceitos, for an ill-formed one, is
// the length of its maximal ill-formed subpart: the lead byte and the continuation bytes that
// were in range.
inline std::size_t sequenciaUtf8(const unsigned char* p, std::size_t resta, bool* corte,
                                 std::size_t* aceitos = nullptr) {
  const unsigned char b = p[0];
  std::size_t n;
  unsigned char min = 0x80, max = 0xBF;
  if (b < 0x80) return 1;
  // 0xC0 and 0xC1 are left out because they could only start overlong forms.
  if (b >= 0xC2 && b <= 0xDF) {
    n = 2;
  } else if (b >= 0xE0 && b <= 0xEF) {
    n = 3;
    // The second byte carries the exceptions: after E0 a lower one would be overlong, after ED a
    // higher one would be a surrogate. F0 and F4 do the same below for overlong forms and for
    // values past U+10FFFF.
    if (b == 0xE0) min = 0xA0;
    if (b == 0xED) max = 0x9F;
  } else if (b >= 0xF0 && b <= 0xF4) {
    n = 4;
    if (b == 0xF0) min = 0x90;
    if (b == 0xF4) max = 0x8F;
  } else {
    if (aceitos) *aceitos = 1;
    return 0;
  }
  for (std::size_t k = 1; k < n; ++k) {
    // Tested before p[k] is read, so the function does not look past the run.
    if (k >= resta) {
      if (corte) *corte = true;
      if (aceitos) *aceitos = k;
      return 0;
    }
    const unsigned char c = p[k];
    if (c < min || c > max) {
      // For E2 82 41 the failure comes at k = 2, so the subpart is the two bytes E2 82 and 41 is
      // left to be read on its own.
      if (aceitos) *aceitos = k;
      return 0;
    }
    // The narrowed range applies to the second byte alone.
    min = 0x80;
    max = 0xBF;
  }
  return n;
}

// Decodes one character; ok is false when the bytes at i are not valid UTF-8 (then U+FFFD
// and one byte consumed).
char32_t decodificarUm(std::string_view s, std::size_t& i, bool& ok) {
  ok = true;
  const auto b0 = static_cast<unsigned char>(s[i]);
  if (b0 < 0x80) {
    ++i;
    return b0;
  }
  int n = 0;
  char32_t c = 0;
  // The smallest value that needs this length. C0 80 decodes to 0, below 0x80, and is refused as
  // overlong.
  char32_t minimo = 0;
  if ((b0 & 0xE0) == 0xC0) {
    n = 1;
    c = b0 & 0x1F;
    minimo = 0x80;
  } else if ((b0 & 0xF0) == 0xE0) {
    n = 2;
    c = b0 & 0x0F;
    minimo = 0x800;
  } else if ((b0 & 0xF8) == 0xF0) {
    n = 3;
    c = b0 & 0x07;
    minimo = 0x10000;
  } else {
    ok = false;
    ++i;
    return 0xFFFD;
  }
  // i + n is the index of the last byte the sequence needs.
  if (i + n >= s.size()) {
    ok = false;
    ++i;
    return 0xFFFD;
  }
  for (int k = 1; k <= n; ++k) {
    const auto b = static_cast<unsigned char>(s[i + k]);
    if ((b & 0xC0) != 0x80) {
      ok = false;
      // One byte is consumed, not the whole bad sequence, so a cut E2 82 gives two U+FFFD,
      // although subparteMalFormadaUtf8 measures it as one subpart of 2.
      ++i;
      return 0xFFFD;
    }
    // For C3 A9, c starts as 3 and becomes (3 << 6) | 0x29 = 0xE9.
    c = (c << 6) | (b & 0x3F);
  }
  if (c < minimo || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) {
    ok = false;
    ++i;
    return 0xFFFD;
  }
  i += n + 1;
  return c;
}

}  // namespace

// Needs i < s.size(). It moves i forward by at least one byte even on bad input, which is what
// ends the loops built on it.
char32_t proximoCaractere(std::string_view s, std::size_t& i) {
  bool ok;
  return decodificarUm(s, i, ok);
}

// Returns s.size() when the text is valid. *corteFinal is written only when an error is found, so
// the caller must set it beforehand. "a" followed by a lone C3 returns 1 with *corteFinal true:
// the sequence was good so far but ran out of bytes.
std::size_t primeiroErroUtf8(std::string_view s, bool* corteFinal) {
  const auto* p = reinterpret_cast<const unsigned char*>(s.data());
  const std::size_t n = s.size();
  std::size_t i = 0;
  while (i < n) {
    i = fimAscii(s, i);
    if (i >= n) break;
    bool corte = false;
    const std::size_t k = sequenciaUtf8(p + i, n - i, &corte);
    if (k == 0) {
      if (corteFinal) *corteFinal = corte;
      return i;
    }
    i += k;
  }
  return n;
}

// Looks only at the start of s. 0 means that s is empty or starts with a well-formed sequence, so
// callers should come here with s at a known error.
std::size_t subparteMalFormadaUtf8(std::string_view s) {
  if (s.empty()) return 0;
  std::size_t aceitos = 0;
  bool corte = false;
  if (sequenciaUtf8(reinterpret_cast<const unsigned char*>(s.data()), s.size(), &corte, &aceitos) != 0)
    return 0;
  return aceitos;
}

bool utf8Valido(std::string_view s) {
  return primeiroErroUtf8(s) == s.size();
}

// Does not check c: surrogates and values past U+10FFFF must be replaced before the call, as
// paraUtf8 does with lone surrogates. U+20AC comes out as E2 82 AC.
void anexarUtf8(std::string& d, char32_t c) {
  if (c < 0x80) {
    d.push_back(static_cast<char>(c));
  } else if (c < 0x800) {
    d.push_back(static_cast<char>(0xC0 | (c >> 6)));
    d.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else if (c < 0x10000) {
    d.push_back(static_cast<char>(0xE0 | (c >> 12)));
    d.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    d.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else {
    d.push_back(static_cast<char>(0xF0 | (c >> 18)));
    d.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
    d.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    d.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  }
}

std::u16string paraUtf16(std::string_view s) {
  std::u16string r;
  // Enough for any input, since no sequence gives more UTF-16 units than it has bytes.
  r.reserve(s.size());
  std::size_t i = 0;
  while (i < s.size()) {
    const char32_t c = proximoCaractere(s, i);
    if (c >= 0x10000) {
      // U+1F600 leaves 0xF600 after the subtraction: the top bits 0x3D give D83D and the low ten
      // bits 0x200 give DE00.
      r.push_back(static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10)));
      r.push_back(static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF)));
    } else {
      r.push_back(static_cast<char16_t>(c));
    }
  }
  return r;
}

std::string paraUtf8(std::u16string_view s) {
  std::string r;
  r.reserve(s.size());
  for (std::size_t i = 0; i < s.size(); ++i) {
    char32_t c = s[i];
    // A pair needs a high surrogate directly followed by a low one. In any other position a
    // surrogate has no UTF-8 form and becomes U+FFFD.
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < s.size() && s[i + 1] >= 0xDC00 && s[i + 1] <= 0xDFFF) {
      c = 0x10000 + ((c - 0xD800) << 10) + (s[i + 1] - 0xDC00);
      ++i;
    } else if (c >= 0xD800 && c <= 0xDFFF) {
      c = 0xFFFD;  // lone surrogate
    }
    anexarUtf8(r, c);
  }
  return r;
}

// Gives the size paraUtf16 would produce, without building the text; the two must treat bad bytes
// alike, which they do by sharing proximoCaractere.
std::size_t comprimentoUtf16(std::string_view s) {
  std::size_t n = 0;
  std::size_t i = 0;
  while (i < s.size()) {
    const auto b = static_cast<unsigned char>(s[i]);
    if (b < 0x80) {
      ++n;
      ++i;
      continue;
    }
    n += proximoCaractere(s, i) >= 0x10000 ? 2 : 1;
  }
  return n;
}

// Follows JavaScript's slice: negative positions count from the end and positions out of range are
// clamped. "ação" from -2 has length 4, starts at 2 and gives "ão". A cut through a surrogate pair
// leaves U+FFFD in the result.
std::string fatiaUtf16(std::string_view s, long long inicio, std::optional<long long> fim) {
  const auto u = paraUtf16(s);
  const auto len = static_cast<long long>(u.size());
  auto ajustar = [len](long long p) { return p < 0 ? std::max(0LL, len + p) : std::min(p, len); };
  const long long a = ajustar(inicio);
  const long long b = fim ? ajustar(*fim) : len;
  if (b <= a) return {};
  return paraUtf8(
      std::u16string_view(u).substr(static_cast<std::size_t>(a), static_cast<std::size_t>(b - a)));
}

// JavaScript's white space plus U+0085. U+FFFD is not in it, so a malformed byte stops trimming
// from either side.
bool ehEspaco(char32_t c) {
  switch (c) {
    case 0x09:
    case 0x0A:
    case 0x0B:
    case 0x0C:
    case 0x0D:
    case 0x20:
    case 0x85:
    case 0xA0:
    case 0x1680:
    case 0x2028:
    case 0x2029:
    case 0x202F:
    case 0x205F:
    case 0x3000:
    case 0xFEFF:
      return true;
    default:
      return c >= 0x2000 && c <= 0x200A;
  }
}

namespace {

// Byte offset where the leading white space ends.
std::size_t fimDoEspacoInicial(std::string_view s) {
  std::size_t i = 0;
  while (i < s.size()) {
    std::size_t j = i;
    if (!ehEspaco(proximoCaractere(s, j))) break;
    i = j;
  }
  return i;
}

// Byte offset where the trailing white space begins, not before `desde`. Backwards: a
// white-space character is always a valid sequence, so step back to the lead byte of the last
// character and check that it decodes, as a blank, exactly up to the end; only the trailing
// blanks are decoded.
std::size_t inicioDoEspacoFinal(std::string_view s, std::size_t desde = 0) {
  std::size_t b = s.size();
  while (b > desde) {
    std::size_t lead = b - 1;
    while (lead > desde && b - lead < 4 && (static_cast<unsigned char>(s[lead]) & 0xC0) == 0x80) --lead;
    std::size_t j = lead;
    if (!ehEspaco(proximoCaractere(s, j)) || j != b) break;
    b = lead;
  }
  return b;
}

// Fast check: the whole text is ASCII.
bool ascii(std::string_view s) {
  return fimAscii(s, 0) == s.size();
}

icu::UnicodeString icuDe(std::string_view s) {
  // ICU takes the length as int32_t, so the text must fit in that, and it replaces malformed bytes
  // with U+FFFD.
  return icu::UnicodeString::fromUTF8(icu::StringPiece(s.data(), static_cast<int32_t>(s.size())));
}

std::string utf8De(const icu::UnicodeString& u) {
  std::string r;
  u.toUTF8String(r);
  return r;
}

}  // namespace

std::string aparar(std::string_view s) {
  const auto [a, b] = limitesSemEspaco(s);
  return std::string(s.substr(a, b - a));
}

std::string apararInicio(std::string_view s) {
  return std::string(s.substr(fimDoEspacoInicial(s)));
}

std::string apararFim(std::string_view s) {
  return std::string(s.substr(0, inicioDoEspacoFinal(s)));
}

// An empty text counts as blank.
bool ehEmBranco(std::string_view s) {
  return fimDoEspacoInicial(s) == s.size();
}

// Returns the byte range [first, second). Passing a as the lower limit keeps the backward scan out
// of the leading blanks, so an all-blank text gives two equal offsets and aparar returns an empty
// text.
std::pair<std::size_t, std::size_t> limitesSemEspaco(std::string_view s) {
  const std::size_t a = fimDoEspacoInicial(s);
  return {a, inicioDoEspacoFinal(s, a)};
}

// Decomposes each letter and drops the marks: "ã" becomes a plus U+0303 and leaves "a". The result
// is not composed again, so characters whose parts lie outside the dropped range stay decomposed.
// If ICU fails, the text comes back unchanged.
std::string removerAcentos(std::string_view s) {
  if (ascii(s)) return std::string(s);
  UErrorCode erro = U_ZERO_ERROR;
  const icu::Normalizer2* nfd = icu::Normalizer2::getNFDInstance(erro);
  if (U_FAILURE(erro)) return std::string(s);
  const icu::UnicodeString decomposto = nfd->normalize(icuDe(s), erro);
  if (U_FAILURE(erro)) return std::string(s);
  icu::UnicodeString r;
  for (int32_t i = 0; i < decomposto.length(); ++i) {
    const char16_t c = decomposto.charAt(i);
    // Works on single UTF-16 units; surrogates lie outside this range, so pairs pass through
    // whole.
    if (c >= 0x0300 && c <= 0x036F) continue;
    r.append(c);
  }
  return utf8De(r);
}

std::string minusculas(std::string_view s) {
  if (ascii(s)) {
    std::string r(s);
    for (auto& c : r)
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
    return r;
  }
  icu::UnicodeString u = icuDe(s);
  // The root locale makes the result the same on every machine; under a Turkish locale "I" would
  // become a dotless i.
  u.toLower(icu::Locale::getRoot());
  return utf8De(u);
}

// The result may be longer than the input, since ICU's full mapping turns "ß" into "SS".
std::string maiusculas(std::string_view s) {
  if (ascii(s)) {
    std::string r(s);
    for (auto& c : r)
      if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
    return r;
  }
  icu::UnicodeString u = icuDe(s);
  u.toUpper(icu::Locale::getRoot());
  return utf8De(u);
}

// Gives a comparison key: "São João" and "SAO JOAO" both become "sao joao".
std::string chaveSemAcentos(std::string_view s) {
  return minusculas(removerAcentos(s));
}

int compararPtBr(std::string_view a, std::string_view b) {
  // A Collator is not safe to share between threads for compare; one per thread.
  thread_local std::unique_ptr<icu::Collator> colador = [] {
    UErrorCode erro = U_ZERO_ERROR;
    // When creation fails the thread keeps a null collator, and its comparisons use plain byte
    // order from then on.
    std::unique_ptr<icu::Collator> c(icu::Collator::createInstance(icu::Locale("pt", "BR"), erro));
    if (U_FAILURE(erro)) c.reset();
    return c;
  }();
  if (!colador) return a.compare(b) < 0 ? -1 : (a == b ? 0 : 1);
  UErrorCode erro = U_ZERO_ERROR;
  const auto r = colador->compareUTF8(icu::StringPiece(a.data(), static_cast<int32_t>(a.size())),
                                      icu::StringPiece(b.data(), static_cast<int32_t>(b.size())), erro);
  // 0 means equal for the collator, which does not promise identical bytes.
  return r == UCOL_LESS ? -1 : (r == UCOL_EQUAL ? 0 : 1);
}

std::string agruparMilhares(long long n) {
  const bool negativo = n < 0;
  // The negation is done in unsigned arithmetic because the smallest long long has no positive
  // counterpart.
  const unsigned long long v =
      negativo ? 0ULL - static_cast<unsigned long long>(n) : static_cast<unsigned long long>(n);
  const std::string d = std::to_string(v);
  std::string r;
  r.reserve(d.size() + d.size() / 3 + 1);
  if (negativo) r.push_back('-');
  for (std::size_t i = 0; i < d.size(); ++i) {
    // A point goes in wherever the digits left are a multiple of three: for 1234567 that is at i =
    // 1 and i = 4, giving 1.234.567. The test i > 0 avoids a leading point in 123456.
    if (i > 0 && (d.size() - i) % 3 == 0) r.push_back('.');
    r.push_back(d[i]);
  }
  return r;
}

}  // namespace quarvo::comum
