/*
 * Writes a byte count as short text in the largest fitting unit, up to TB.
 */
#include "nucleo/comum/tamanho.h"

#include <cmath>
#include <cstdio>
#include <iterator>

namespace quarvo::comum {

std::string formatarTamanho(std::optional<double> bytes) {
  // Negating the comparison also sends NaN to "-".
  if (!bytes || !(*bytes > 0)) return "-";
  static constexpr const char* kUnidades[] = {"B", "KB", "MB", "GB", "TB"};
  double v = *bytes;
  std::size_t u = 0;
  while (v >= 1024 && u + 1 < std::size(kUnidades)) {
    v /= 1024;
    ++u;
  }
  char texto[64];
  // The floor before printing makes 20.5 KB "21 KB"; printf alone would round that half to even.
  if (v >= 10 || u == 0)
    std::snprintf(texto, sizeof texto, "%.0f %s", std::floor(v + 0.5), kUnidades[u]);
  else
    std::snprintf(texto, sizeof texto, "%.1f %s", std::floor(v * 10 + 0.5) / 10, kUnidades[u]);
  return texto;
}

}  // namespace quarvo::comum
