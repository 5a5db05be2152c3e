/*
 * Converts between doubles and decimal text without using the locale. Writing takes the shortest
 * digits from std::to_chars and places the decimal point itself; reading first finds the numeric
 * prefix by hand and then gives a normalised copy of it to std::from_chars. The functions share no
 * state. Blanks before a number are recognised with the same ehEspaco that trims text.
 */
#include "nucleo/comum/numero.h"

#include <charconv>
#include <cmath>
#include <cstdlib>

#include "nucleo/comum/texto.h"

namespace quarvo::comum {

std::string textoDeNumero(double v) {
  // NaN, the infinities and zero leave early because the digit layout below needs a finite,
  // nonzero value.
  if (std::isnan(v)) return "NaN";
  if (std::isinf(v)) return v > 0 ? "Infinity" : "-Infinity";
  if (v == 0) return "0";  // -0 too
  std::string r;
  if (v < 0) {
    r.push_back('-');
    v = -v;
  }
  // Shortest round-trip digits in scientific form, e.g. "1.2345e+05".
  char buf[64];
  const auto res = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific);
  const std::string_view sci(buf, static_cast<std::size_t>(res.ptr - buf));
  const auto e = sci.find('e');
  std::string digitos;
  for (char c : sci.substr(0, e))
    if (c != '.') digitos.push_back(c);
  const int k = static_cast<int>(digitos.size());
  // For 123450 the scientific form is 1.2345e+05: digits 12345, k = 5, n = 6. The point falls
  // after the n-th digit, so one zero is appended and the result is 123450.
  const int n = std::atoi(std::string(sci.substr(e + 1)).c_str()) + 1;  // decimal point position
  if (k <= n && n <= 21) {
    r += digitos;
    r.append(static_cast<std::size_t>(n - k), '0');
  } else if (0 < n && n <= 21) {
    // The point falls inside the digits: 1.5 has digits 15 and n = 1.
    r += digitos.substr(0, static_cast<std::size_t>(n));
    r.push_back('.');
    r += digitos.substr(static_cast<std::size_t>(n));
  } else if (-6 < n && n <= 0) {
    // 0.00015 has digits 15 and n = -3, so three zeros go between the point and the digits.
    r += "0.";
    r.append(static_cast<std::size_t>(-n), '0');
    r += digitos;
  } else {
    // Here n - 1 is the exponent again: 1e-7 has n = -6, which the branch above excludes, and
    // comes out as 1e-7.
    r.push_back(digitos[0]);
    if (k > 1) {
      r.push_back('.');
      r += digitos.substr(1);
    }
    r.push_back('e');
    r.push_back(n - 1 >= 0 ? '+' : '-');
    r += std::to_string(std::abs(n - 1));
  }
  return r;
}

std::optional<double> lerNumeroInicial(std::string_view s) {
  std::size_t i = 0;
  while (i < s.size()) {
    std::size_t j = i;
    // proximoCaractere moves j past the character; i follows only when it was a blank, so i ends
    // on the first character that is not.
    if (!ehEspaco(proximoCaractere(s, j))) break;
    i = j;
  }
  const std::size_t inicio = i;
  auto digito = [&](std::size_t p) { return p < s.size() && s[p] >= '0' && s[p] <= '9'; };
  bool negativo = false;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) {
    negativo = s[i] == '-';
    ++i;
  }
  const std::size_t corpo = i;
  std::size_t nInteiros = 0;
  while (digito(i)) {
    ++i;
    ++nInteiros;
  }
  std::size_t nFracao = 0;
  // "5." and ".5" are both taken, but a point with no digit on either side is not.
  if (i < s.size() && s[i] == '.' && (nInteiros > 0 || digito(i + 1))) {
    std::size_t j = i + 1;
    while (digito(j)) {
      ++j;
      ++nFracao;
    }
    i = j;
  }
  if (nInteiros == 0 && nFracao == 0) return std::nullopt;
  if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
    std::size_t j = i + 1;
    if (j < s.size() && (s[j] == '+' || s[j] == '-')) ++j;
    // The exponent counts only if a digit follows, so "3em" and "3e+" both read as 3.
    if (digito(j)) {
      while (digito(j)) ++j;
      i = j;
    }
  }
  (void)inicio;
  // from_chars takes no leading '+' and needs a digit before '.'; build a clean copy.
  std::string limpo;
  limpo.reserve(i - corpo + 1);
  // Indexing is in range because at least one digit was found after corpo.
  if (s[corpo] == '.') limpo.push_back('0');
  limpo.append(s.substr(corpo, i - corpo));
  double v = 0;
  const auto res = std::from_chars(limpo.data(), limpo.data() + limpo.size(), v);
  if (res.ec == std::errc::result_out_of_range) {
    // Overflow reads as infinity, underflow as zero, as JavaScript does.
    const auto ePos = limpo.find_first_of("eE");
    const bool expNegativo = ePos != std::string::npos && ePos + 1 < limpo.size() && limpo[ePos + 1] == '-';
    v = expNegativo ? 0.0 : HUGE_VAL;
  }
  // The sign is applied last, so "-0" gives negative zero.
  return negativo ? -v : v;
}

}  // namespace quarvo::comum
