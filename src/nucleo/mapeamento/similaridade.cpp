/*
 * Scores how alike two texts are, from 0 to 1. Pure ASCII pairs are compared byte by byte without
 * conversion; otherwise both sides become UTF-16 first, so that "ã" counts as one unit instead of
 * two bytes.
 */
#include "nucleo/mapeamento/similaridade.h"

#include <algorithm>
#include <vector>

#include "nucleo/catalogo/catalogo.h"
#include "nucleo/comum/texto.h"

namespace quarvo::mapeamento {

namespace {

template <typename Char>
double jaroWinkler(std::basic_string_view<Char> a, std::basic_string_view<Char> b) {
  if (a == b) return 1;
  if (a.empty() || b.empty()) return 0;
  const std::size_t la = a.size(), lb = b.size();
  const std::size_t meio = std::max(la, lb) / 2;
  // Farthest distance between positions that may still match: lengths 6 and 6 give 2. The test
  // keeps the unsigned subtraction from wrapping when both texts have one character.
  const std::size_t w = meio > 0 ? meio - 1 : 0;
  // Small texts (column names) use the stack.
  unsigned char pilhaA[64], pilhaB[64];
  std::vector<unsigned char> heapA, heapB;
  unsigned char* ma = pilhaA;
  unsigned char* mb = pilhaB;
  if (la > sizeof pilhaA) heapA.resize(la), ma = heapA.data();
  if (lb > sizeof pilhaB) heapB.resize(lb), mb = heapB.data();
  std::fill(ma, ma + la, 0);
  std::fill(mb, mb + lb, 0);
  std::size_t m = 0;
  for (std::size_t i = 0; i < la; ++i) {
    const std::size_t ini = i > w ? i - w : 0;
    const std::size_t fim = std::min(lb, i + w + 1);
    // Takes the first free equal character; the mark in mb stops a repeated letter from matching
    // the same position twice.
    for (std::size_t k = ini; k < fim; ++k)
      if (!mb[k] && b[k] == a[i]) {
        ma[i] = mb[k] = 1;
        ++m;
        break;
      }
  }
  if (m == 0) return 0;
  std::size_t diferentes = 0;
  // Pairs the matched characters in order. Both sides hold m marks, so k stops inside b.
  for (std::size_t i = 0, k = 0; i < la; ++i) {
    if (!ma[i]) continue;
    while (!mb[k]) ++k;
    if (a[i] != b[k]) ++diferentes;
    ++k;
  }
  // "MARTHA" and "MARHTA": m = 6, two differ, t = 1, j = 0.944; prefix 3 lifts it to 0.961.
  const double t = static_cast<double>(diferentes) / 2;
  const double md = static_cast<double>(m);
  const double j = (md / static_cast<double>(la) + md / static_cast<double>(lb) + (md - t) / md) / 3;
  std::size_t p = 0;
  while (p < 4 && p < la && p < lb && a[p] == b[p]) ++p;
  return j + static_cast<double>(p) * 0.1 * (1 - j);
}

bool ascii(std::string_view s) {
  for (unsigned char c : s)
    if (c >= 0x80) return false;
  return true;
}

}  // namespace

std::string normalizarColuna(std::string_view texto) {
  return catalogo::normalizarTextoAlias(texto);
}

double similaridade(std::string_view a, std::string_view b) {
  if (ascii(a) && ascii(b)) return jaroWinkler(a, b);
  const std::u16string ua = comum::paraUtf16(a), ub = comum::paraUtf16(b);
  return jaroWinkler(std::u16string_view(ua), std::u16string_view(ub));
}

}  // namespace quarvo::mapeamento
