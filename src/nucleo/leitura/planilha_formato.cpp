/*
 * Turns a cell's number into the text a spreadsheet would show under a format code, and converts
 * serial and ISO dates. The FormatoNumero constructor splits a code into sections and `lerSecao`
 * turns each into tokens; `formatar` then picks a section by condition or sign and passes it to
 * the date, time or digit formatter, with `textoGeral` as the fallback. Date sections ignore their
 * own pattern and come out in the fixed yyyy-mm-dd form. Rounding is done on decimal digits held
 * as text, not on the binary value.
 */
#include "nucleo/leitura/planilha_formato.h"

#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "nucleo/comum/numero.h"

namespace quarvo::leitura {

namespace {

using Tipo = FormatoNumero::Tipo;
using Token = FormatoNumero::Token;
using Secao = FormatoNumero::Secao;

// Folds ASCII only and ignores the locale, so the bytes of multi-byte characters pass unchanged.
char minuscula(char c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

// Needs `i` <= `s.size()`, since the subtraction is unsigned.
bool comecaSemCaixa(std::string_view s, std::size_t i, std::string_view prefixo) {
  if (s.size() - i < prefixo.size()) return false;
  for (std::size_t k = 0; k < prefixo.size(); ++k)
    if (minuscula(s[i + k]) != minuscula(prefixo[k])) return false;
  return true;
}

// Joins neighbouring literals into one token, so `Tipo::Literal` never appears twice in a row when
// literals are added through here.
void anexarLiteral(std::vector<Token>& t, std::string_view s) {
  if (s.empty()) return;
  if (!t.empty() && t.back().tipo == Tipo::Literal) {
    t.back().texto += s;
  } else {
    t.push_back({Tipo::Literal, std::string(s), 0});
  }
}

// Contents of a [...] block: colours and locale tags vanish, [$R$-416] gives its symbol,
// [h]/[mm]/[ss] are elapsed time, [>=100] is a condition.
void lerColchete(std::string_view d, Secao& secao) {
  if (d.empty()) return;
  const char c0 = minuscula(d[0]);
  if (c0 == 'h' || c0 == 'm' || c0 == 's') {
    bool todos = true;
    // Requiring one repeated letter separates [mm] from a colour such as [Magenta], which also
    // starts with m. The number of letters becomes the minimum width.
    for (char c : d) todos = todos && minuscula(c) == c0;
    if (todos) {
      const Tipo t = c0 == 'h'   ? Tipo::HorasDecorridas
                     : c0 == 'm' ? Tipo::MinutosDecorridos
                                 : Tipo::SegundosDecorridos;
      secao.tokens.push_back({t, {}, static_cast<int>(d.size())});
      return;
    }
  }
  if (d[0] == '$') {
    // For "$R$-416" the first hyphen is at index 3, so the symbol is the two characters after the
    // leading "$": "R$".
    const auto traco = d.find('-');
    const std::string_view simbolo =
        d.substr(1, traco == std::string_view::npos ? std::string_view::npos : traco - 1);
    anexarLiteral(secao.tokens, simbolo);
    // [$-F800] / [$-F400]: the system's long date and time formats.
    if (traco != std::string_view::npos) {
      std::string lcid(d.substr(traco + 1));
      for (auto& c : lcid) c = minuscula(c);
      // One day token is enough, because any section holding a date token is printed whole by
      // `textoDeData`.
      if (lcid == "f800") secao.tokens.push_back({Tipo::Dia, {}, 1});
      if (lcid == "f400") secao.tokens.push_back({Tipo::Hora, {}, 1});
    }
    return;
  }
  if (c0 == '<' || c0 == '>' || c0 == '=') {
    std::size_t i = 1;
    char op = d[0];
    if (d.size() > 1 && d[1] == '=') {
      // Two-character operators are folded into one letter for `condicaoAceita`: l is <=, g is >=,
      // n is <>. So ">=100" is stored as g with limit 100.
      op = d[0] == '<' ? 'l' : d[0] == '>' ? 'g' : '=';
      i = 2;
    } else if (d.size() > 1 && d[0] == '<' && d[1] == '>') {
      op = 'n';
      i = 2;
    }
    double lim = 0;
    const auto r = std::from_chars(d.data() + i, d.data() + d.size(), lim);
    // A limit that doesn't parse leaves the section without a condition instead of failing.
    if (r.ec == std::errc()) {
      secao.condicao = op;
      secao.limite = lim;
    }
  }
  // Colours ([Red], [Color10]) and anything else: nothing shown.
}

// Scans left to right, and the order of the tests matters: "E+" has to be tried before a lone e,
// which is a year letter, and "am/pm" before its m could be taken for a month. Months are told
// from minutes only in a second pass, once the neighbouring tokens are known.
Secao lerSecao(std::string_view s) {
  Secao secao;
  auto& t = secao.tokens;
  std::size_t i = 0;
  while (i < s.size()) {
    const char c = s[i];
    const char m = minuscula(c);
    if (c == '"') {
      const auto fim = s.find('"', i + 1);
      // An unclosed quote takes the rest of the section as literal text.
      anexarLiteral(t, s.substr(i + 1, fim == std::string_view::npos ? std::string_view::npos : fim - i - 1));
      i = fim == std::string_view::npos ? s.size() : fim + 1;
    } else if (c == '\\') {
      if (i + 1 < s.size()) {
        // Keep a whole UTF-8 character.
        std::size_t n = 1;
        while (i + 1 + n < s.size() && (static_cast<unsigned char>(s[i + 1 + n]) & 0xC0) == 0x80) ++n;
        anexarLiteral(t, s.substr(i + 1, n));
        i += 1 + n;
      } else {
        ++i;
      }
    } else if (c == '_') {
      // An underscore asks for a gap as wide as the next character; one space stands for it and
      // that character is skipped.
      anexarLiteral(t, " ");
      i += 2;
    } else if (c == '*') {
      i += 2;  // fill character: no width to fill here
    } else if (c == '[') {
      const auto fim = s.find(']', i);
      if (fim == std::string_view::npos) {
        anexarLiteral(t, s.substr(i));
        break;
      }
      lerColchete(s.substr(i + 1, fim - i - 1), secao);
      i = fim + 1;
    } else if (c == '0' || c == '#' || c == '?') {
      // Digits right after seconds are fractional seconds ("ss.00").
      if (c == '0' && !t.empty() && t.back().tipo == Tipo::FracaoSegundo) {
        ++t.back().n;
      } else {
        t.push_back({Tipo::Digito, std::string(1, c), 0});
      }
      ++i;
    } else if (c == '.') {
      // In "ss.00" the point follows seconds and precedes a 0, so it opens a FracaoSegundo with n
      // = 0, which the two zeros then raise to 2. Elsewhere it is the decimal point.
      const bool aposSegundo =
          !t.empty() && (t.back().tipo == Tipo::Segundo || t.back().tipo == Tipo::SegundosDecorridos);
      if (aposSegundo && i + 1 < s.size() && s[i + 1] == '0') {
        t.push_back({Tipo::FracaoSegundo, {}, 0});
      } else {
        t.push_back({Tipo::Ponto, {}, 0});
      }
      ++i;
    } else if (c == ',') {
      t.push_back({Tipo::Virgula, {}, 0});
      ++i;
    } else if (c == '%') {
      t.push_back({Tipo::Porcento, {}, 0});
      ++i;
    } else if (c == '/') {
      t.push_back({Tipo::Barra, {}, 0});
      ++i;
    } else if (c == '@') {
      t.push_back({Tipo::Arroba, {}, 0});
      ++i;
    } else if ((m == 'e') && i + 1 < s.size() && (s[i + 1] == '+' || s[i + 1] == '-')) {
      // n = 1 records "E+", which shows a plus on positive exponents; "E-" shows only a minus.
      t.push_back({Tipo::Expoente, {}, s[i + 1] == '+' ? 1 : 0});
      i += 2;
    } else if (comecaSemCaixa(s, i, "general")) {
      t.push_back({Tipo::Geral, {}, 0});
      i += 7;
    } else if (comecaSemCaixa(s, i, "am/pm")) {
      t.push_back({Tipo::AmPm, "AM/PM", 0});
      i += 5;
    } else if (comecaSemCaixa(s, i, "a/p")) {
      t.push_back({Tipo::AmPm, "A/P", 0});
      i += 3;
    } else if (m == 'y' || m == 'm' || m == 'd' || m == 'h' || m == 's' || m == 'e' || m == 'b') {
      // A run of one letter becomes a single token with its length in `n`, so "yyyy" is one year
      // token with n = 4.
      std::size_t j = i;
      while (j < s.size() && minuscula(s[j]) == m) ++j;
      const int n = static_cast<int>(j - i);
      Tipo tp = Tipo::Ano;
      switch (m) {
        case 'y':
        case 'e':
        case 'b':
          tp = Tipo::Ano;
          break;
        case 'm':
          tp = Tipo::Mes;
          break;
        case 'd':
          tp = Tipo::Dia;
          break;
        case 'h':
          tp = Tipo::Hora;
          break;
        default:
          tp = Tipo::Segundo;
          break;
      }
      t.push_back({tp, {}, n});
      i = j;
    } else {
      // Any other character (including multi-byte ones) stands for itself.
      std::size_t n = 1;
      while (i + n < s.size() && (static_cast<unsigned char>(s[i + n]) & 0xC0) == 0x80) ++n;
      anexarLiteral(t, s.substr(i, n));
      i += n;
    }
  }
  // "m" next to hours or seconds means minutes.
  for (std::size_t k = 0; k < t.size(); ++k) {
    // Three or more letters are always a month. Otherwise the nearest non-literal token on each
    // side decides: in "h:mm" the colon is skipped and the hour before makes it minutes, while in
    // "m/d/yy" the slash stops the search and it stays a month.
    if (t[k].tipo != Tipo::Mes || t[k].n > 2) continue;
    bool minuto = false;
    for (std::size_t a = k; a-- > 0;) {
      if (t[a].tipo == Tipo::Literal) continue;
      minuto = t[a].tipo == Tipo::Hora || t[a].tipo == Tipo::HorasDecorridas;
      break;
    }
    for (std::size_t p = k + 1; !minuto && p < t.size(); ++p) {
      if (t[p].tipo == Tipo::Literal) continue;
      minuto = t[p].tipo == Tipo::Segundo || t[p].tipo == Tipo::SegundosDecorridos;
      break;
    }
    if (minuto) t[k].tipo = Tipo::Minuto;
  }
  for (const auto& k : t) {
    // Both flags may be set, as in "m/d/yy h:mm"; `formatar` tests `data` first, so such a section
    // is shown as a date, with its time if not midnight.
    if (k.tipo == Tipo::Ano || k.tipo == Tipo::Mes || k.tipo == Tipo::Dia) secao.data = true;
    if (k.tipo == Tipo::Hora || k.tipo == Tipo::Minuto || k.tipo == Tipo::Segundo ||
        k.tipo == Tipo::HorasDecorridas || k.tipo == Tipo::MinutosDecorridos ||
        k.tipo == Tipo::SegundosDecorridos || k.tipo == Tipo::AmPm)
      secao.hora = true;
  }
  return secao;
}

// Splits at semicolons outside quotes and brackets. Empty pieces are kept because position carries
// meaning: "0;;" gives "0", "" and "", and an empty code gives one empty piece.
std::vector<std::string_view> dividirSecoes(std::string_view s) {
  std::vector<std::string_view> r;
  std::size_t inicio = 0;
  bool aspas = false, colchete = false;
  for (std::size_t i = 0; i < s.size(); ++i) {
    const char c = s[i];
    if (aspas) {
      if (c == '"') aspas = false;
    } else if (colchete) {
      if (c == ']') colchete = false;
    } else if (c == '"') {
      aspas = true;
    } else if (c == '[') {
      colchete = true;
    } else if (c == '\\' || c == '_' || c == '*') {
      // Skips the character that belongs to the mark, so an escaped semicolon doesn't split.
      ++i;
    } else if (c == ';') {
      r.push_back(s.substr(inicio, i - inicio));
      inicio = i + 1;
    }
  }
  r.push_back(s.substr(inicio));
  return r;
}

// Shortest round-trip decimal digits of |v| and the position of the decimal point:
// v = 0.d1d2d3... × 10^ponto.
void digitosDecimais(double v, std::string& digitos, int& ponto) {
  // 1234.5 prints as "1.2345e+03", giving digits "12345" and point 4; 0.05 gives "5" and -1.
  // Expects a finite value, which `formatar` has checked before it gets here.
  char buf[64];
  const auto r = std::to_chars(buf, buf + sizeof buf, std::fabs(v), std::chars_format::scientific);
  const std::string_view sci(buf, static_cast<std::size_t>(r.ptr - buf));
  const auto e = sci.find('e');
  digitos.clear();
  for (char c : sci.substr(0, e))
    if (c != '.') digitos.push_back(c);
  // The copy supplies the terminating null that atoi needs and the view lacks; the + 1 moves the
  // point from after the first digit to before it.
  ponto = std::atoi(std::string(sci.substr(e + 1)).c_str()) + 1;
  while (digitos.size() > 1 && digitos.back() == '0') digitos.pop_back();
  if (digitos == "0") ponto = 1;
}

// |v| rounded half away from zero to `casas` decimals on its decimal digits (so 2.675 with
// two decimals gives 2.68, as a spreadsheet shows). Returns integer and fraction digits.
void arredondar(double v, int casas, std::string& inteiro, std::string& fracao) {
  std::string d;
  int ponto = 0;
  digitosDecimais(v, d, ponto);
  // Digits kept: those before the point plus `casas` after it.
  const int manter = ponto + casas;
  // Even the first digit lies beyond the place after the last decimal, so the value rounds to
  // zero: 0.004 with one decimal.
  if (manter < 0) {
    d = "0";
    ponto = 1;
  } else if (static_cast<int>(d.size()) > manter) {
    const bool sobe = d[static_cast<std::size_t>(manter)] >= '5';
    d.resize(static_cast<std::size_t>(manter));
    if (sobe) {
      int k = manter - 1;
      while (k >= 0 && d[static_cast<std::size_t>(k)] == '9') {
        d[static_cast<std::size_t>(k)] = '0';
        --k;
      }
      // All kept digits were nines: 9.99 with one decimal goes from "99" to "00" to "100", and the
      // point moves right to give 10.0.
      if (k < 0) {
        d.insert(d.begin(), '1');
        ++ponto;
      } else {
        ++d[static_cast<std::size_t>(k)];
      }
    }
    // Nothing was kept and nothing carried, as for 0.04 with one decimal, so a plain zero takes
    // over.
    if (d.empty()) {
      d = "0";
      ponto = 1;
    }
  }
  // Leading zeros are made explicit so the text can be cut at the point: 0.05 with two decimals
  // turns "5" into "05".
  if (ponto <= 0) {
    d.insert(0, static_cast<std::size_t>(-ponto), '0');
    ponto = 0;
  }
  if (static_cast<int>(d.size()) < ponto + casas)
    d.append(static_cast<std::size_t>(ponto + casas) - d.size(), '0');
  inteiro = d.substr(0, static_cast<std::size_t>(ponto));
  fracao = d.substr(static_cast<std::size_t>(ponto), static_cast<std::size_t>(casas));
  // Strip leading zeros of the integer part ("007" -> "7", "0" -> "").
  const auto nz = inteiro.find_first_not_of('0');
  inteiro = nz == std::string::npos ? std::string() : inteiro.substr(nz);
}

std::string agrupar(const std::string& digitos) {
  std::string r;
  const std::size_t n = digitos.size();
  for (std::size_t i = 0; i < n; ++i) {
    // A comma goes in wherever the digits still to come are a multiple of three: "1234567" gets
    // one before the 2 and one before the 5.
    if (i > 0 && (n - i) % 3 == 0) r.push_back(',');
    r.push_back(digitos[i]);
  }
  return r;
}

std::string doisDigitos(long long v) {
  char b[24];
  std::snprintf(b, sizeof b, "%02lld", v);
  return b;
}

// Relies on `arredondar` returning an empty integer part for zero.
bool ehZero(const std::string& inteiro, const std::string& fracao) {
  return inteiro.empty() && fracao.find_first_not_of('0') == std::string::npos;
}

// A section of digits, literals, grouping, percent and exponent.
std::string formatarNumeroSecao(const Secao& secao, double v, bool comSinal) {
  const auto& t = secao.tokens;
  // Where the number sits: integer placeholders before the first point, fraction after it.
  std::size_t primeiroDigito = t.size(), ponto = t.size(), expoente = t.size();
  // An index equal to `t.size()` means "not found" for all three positions. Only a point before
  // the exponent counts as the decimal point.
  for (std::size_t k = 0; k < t.size(); ++k) {
    const Tipo tp = t[k].tipo;
    if (tp == Tipo::Digito) {
      if (primeiroDigito == t.size()) primeiroDigito = k;
    } else if (tp == Tipo::Ponto && ponto == t.size() && expoente == t.size()) {
      ponto = k;
    } else if (tp == Tipo::Expoente && expoente == t.size()) {
      expoente = k;
    } else if (tp == Tipo::Barra || tp == Tipo::Geral) {
      // Fractions and "General" inside a pattern: the General text among the literals.
      std::string r;
      for (const auto& k2 : t) {
        if (k2.tipo == Tipo::Literal)
          r += k2.texto;
        else if (k2.tipo == Tipo::Geral)
          r += textoGeral(std::fabs(v));
      }
      // Fraction patterns aren't worked out as fractions and lose their literals too: 0.5 under "#
      // ?/?" shows 0.5.
      if (tp == Tipo::Barra) r = textoGeral(std::fabs(v));
      return (comSinal && v < 0 ? "-" : "") + r;
    }
  }
  if (primeiroDigito == t.size() && ponto == t.size()) {
    // Only literals (and percent signs): the literal text, as a spreadsheet shows it.
    std::string r;
    for (const auto& k : t)
      if (k.tipo == Tipo::Literal)
        r += k.texto;
      else if (k.tipo == Tipo::Porcento)
        r += '%';
    // No sign and no digits here, so a quoted dash for zero shows just the dash and an empty
    // section shows nothing.
    return r;
  }
  const std::size_t fimInteiro = std::min(ponto, expoente);
  bool agrupa = false;
  int escala = 0, porcento = 0, casas = 0;
  for (std::size_t k = 0; k < t.size(); ++k) {
    if (t[k].tipo == Tipo::Porcento) ++porcento;
    // In "#,##0," the first comma has digits on both sides and groups, the last has none after it
    // and divides by 1000: 1234567 shows as 1,235.
    if (t[k].tipo == Tipo::Virgula && k < fimInteiro) {
      // A comma between digit placeholders groups thousands; after the last one it scales.
      bool digitoAntes = false, digitoDepois = false;
      for (std::size_t a = k; a-- > 0;) digitoAntes = digitoAntes || t[a].tipo == Tipo::Digito;
      for (std::size_t p = k + 1; p < fimInteiro; ++p)
        digitoDepois = digitoDepois || t[p].tipo == Tipo::Digito;
      if (digitoAntes && digitoDepois)
        agrupa = true;
      else if (digitoAntes)
        ++escala;
    }
    if (t[k].tipo == Tipo::Digito && k > ponto && ponto != t.size() && k < expoente) ++casas;
  }
  double x = std::fabs(v);
  // Scaling comes before rounding, so 0.256 under "0%" becomes 25.6 and then 26%.
  for (int k = 0; k < porcento; ++k) x *= 100;
  for (int k = 0; k < escala; ++k) x /= 1000;

  int exp10 = 0;
  // Zero is left out because its logarithm is not finite; it keeps exponent 0.
  if (expoente != t.size() && x != 0) {
    exp10 = static_cast<int>(std::floor(std::log10(x)));
    x /= std::pow(10.0, exp10);
    // Rounding can carry the mantissa to 10.
    std::string i0, f0;
    arredondar(x, casas, i0, f0);
    // 9999 under "0.00E+00" has mantissa 9.999, which rounds to 10.00; the exponent goes from 3 to
    // 4 and the mantissa to 0.9999, which then rounds to 1.00.
    if (i0.size() > 1) {
      ++exp10;
      x /= 10;
    }
  }
  std::string inteiro, fracao;
  arredondar(x, casas, inteiro, fracao);
  // The sign is settled after rounding, so -0.001 under "0.00" shows 0.00 and not -0.00.
  const bool negativo = comSinal && v < 0 && !ehZero(inteiro, fracao);

  // Integer placeholders, filled from the right; the excess digits go to the first one.
  std::vector<std::size_t> lugares;
  for (std::size_t k = 0; k < fimInteiro; ++k)
    if (t[k].tipo == Tipo::Digito) lugares.push_back(k);
  // Holds the text for each token by its index, so the final loop can emit digits and literals in
  // pattern order.
  std::vector<std::string> noLugar(t.size());
  if (agrupa) {
    std::size_t zeros = 0;
    for (auto k : lugares) zeros += t[k].texto == "0";
    std::string d = inteiro;
    if (d.size() < zeros) d.insert(0, zeros - d.size(), '0');
    // The grouped number goes whole into the first placeholder and the others stay empty. Zeros in
    // the pattern set a minimum width: 5 under "0,000" gives 0,005.
    if (!lugares.empty()) noLugar[lugares.front()] = agrupar(d);
  } else {
    std::size_t usados = 0;
    for (std::size_t q = lugares.size(); q-- > 0;) {
      const auto k = lugares[q];
      std::string s;
      // The first placeholder takes all digits left over: 12345 under "00-00" puts "12" there and
      // shows 123-45.
      if (q == 0 && usados < inteiro.size()) {
        s = inteiro.substr(0, inteiro.size() - usados);
        usados = inteiro.size();
      } else if (usados < inteiro.size()) {
        s = inteiro[inteiro.size() - 1 - usados];
        ++usados;
      } else {
        // With no digit left, 0 shows a zero, ? a space and # nothing.
        s = t[k].texto == "0" ? "0" : t[k].texto == "?" ? " " : "";
      }
      noLugar[k] = s;
    }
  }
  // Fraction placeholders, left to right; trailing "#" drop their zeros.
  std::size_t qf = 0;
  std::size_t ultimoNaoZero = 0;
  for (std::size_t q = 0; q < fracao.size(); ++q)
    if (fracao[q] != '0') ultimoNaoZero = q + 1;
  for (std::size_t k = ponto + 1; ponto != t.size() && k < std::min(expoente, t.size()); ++k) {
    if (t[k].tipo != Tipo::Digito) continue;
    const char ch = qf < fracao.size() ? fracao[qf] : '0';
    // Past the last non-zero decimal only a 0 placeholder still shows a digit: 1.5 under "0.0##"
    // stays 1.5. The point is emitted regardless, so 2 under "0.##" shows "2.".
    if (qf >= ultimoNaoZero && t[k].texto != "0") {
      noLugar[k] = t[k].texto == "?" ? " " : "";
    } else {
      noLugar[k] = std::string(1, ch);
    }
    // Advances only on placeholders, so a literal among the decimals uses up no digit.
    ++qf;
  }

  std::string r;
  if (negativo) r.push_back('-');
  for (std::size_t k = 0; k < t.size(); ++k) {
    const auto& tk = t[k];
    switch (tk.tipo) {
      case Tipo::Literal:
        r += tk.texto;
        break;
      case Tipo::Digito:
        if (k < expoente) {
          r += noLugar[k];
        }
        break;
      case Tipo::Ponto:
        r.push_back('.');
        break;
      case Tipo::Porcento:
        r.push_back('%');
        break;
      case Tipo::Expoente: {
        std::size_t minimo = 0;
        // The placeholders right after the exponent set its minimum width: exponent 4 under "E+00"
        // prints E+04.
        for (std::size_t p = k + 1; p < t.size() && t[p].tipo == Tipo::Digito; ++p) ++minimo;
        r.push_back('E');
        if (exp10 < 0)
          r.push_back('-');
        else if (tk.n == 1)
          r.push_back('+');
        std::string e = std::to_string(std::abs(exp10));
        if (e.size() < minimo) e.insert(0, minimo - e.size(), '0');
        r += e;
        // The exponent's own placeholders are consumed here.
        while (k + 1 < t.size() && t[k + 1].tipo == Tipo::Digito) ++k;
        break;
      }
      // Commas end here and print nothing, having already acted as grouping or scaling.
      default:
        break;
    }
  }
  return r;
}

// A time-only section ("h:mm", "[h]:mm:ss", "mm:ss.0", "h:mm AM/PM").
std::string formatarHoraSecao(const Secao& secao, double v) {
  int fracaoCasas = 0;
  bool ampm = false, decorrido = false;
  for (const auto& k : secao.tokens) {
    if (k.tipo == Tipo::FracaoSegundo) fracaoCasas = std::max(fracaoCasas, k.n);
    if (k.tipo == Tipo::AmPm) ampm = true;
    if (k.tipo == Tipo::HorasDecorridas || k.tipo == Tipo::MinutosDecorridos ||
        k.tipo == Tipo::SegundosDecorridos)
      decorrido = true;
  }
  const double escala = std::pow(10.0, fracaoCasas);
  double base = std::fabs(v);
  // A clock time drops whole days while elapsed time keeps them: 1.5 is 12:00 under "h:mm" and
  // 36:00 under "[h]:mm".
  if (!decorrido) base -= std::floor(base);
  // Rounds once, in the smallest unit shown, before splitting into fields so that carries reach
  // minutes and hours: 59.96 seconds under "mm:ss.0" is 600 tenths and shows 01:00.0, never
  // 00:60.0.
  const long long unidades = std::llround(base * 86400.0 * escala);
  long long segundosTotais = unidades / static_cast<long long>(escala);
  const long long fracao = unidades % static_cast<long long>(escala);
  // Rounding can reach a full 86400 seconds, which wraps to midnight.
  if (!decorrido) segundosTotais %= 86400;
  const long long h = segundosTotais / 3600, mi = (segundosTotais / 60) % 60, s = segundosTotais % 60;
  std::string r;
  if (v < 0 && decorrido) r.push_back('-');
  for (const auto& k : secao.tokens) {
    switch (k.tipo) {
      case Tipo::Literal:
        r += k.texto;
        break;
      case Tipo::Hora: {
        long long hh = h;
        if (ampm) {
          // Hours 0 and 12 both show as 12 on the 12-hour clock.
          hh = h % 12;
          if (hh == 0) hh = 12;
        }
        r += k.n >= 2 ? doisDigitos(hh) : std::to_string(hh);
        break;
      }
      case Tipo::Minuto:
        r += k.n >= 2 ? doisDigitos(mi) : std::to_string(mi);
        break;
      case Tipo::Segundo:
        r += k.n >= 2 ? doisDigitos(s) : std::to_string(s);
        break;
      case Tipo::HorasDecorridas: {
        std::string x = std::to_string(h);
        if (static_cast<int>(x.size()) < k.n) x.insert(0, static_cast<std::size_t>(k.n) - x.size(), '0');
        r += x;
        break;
      }
      case Tipo::MinutosDecorridos: {
        // Elapsed minutes count from zero without wrapping at 60, so 90 minutes under "[mm]" shows
        // 90.
        std::string x = std::to_string(segundosTotais / 60);
        if (static_cast<int>(x.size()) < k.n) x.insert(0, static_cast<std::size_t>(k.n) - x.size(), '0');
        r += x;
        break;
      }
      case Tipo::SegundosDecorridos: {
        std::string x = std::to_string(segundosTotais);
        if (static_cast<int>(x.size()) < k.n) x.insert(0, static_cast<std::size_t>(k.n) - x.size(), '0');
        r += x;
        break;
      }
      case Tipo::FracaoSegundo: {
        std::string x = std::to_string(fracao);
        // The fraction is a count of units, so its leading zeros must be restored: 5 hundredths is
        // "05".
        if (static_cast<int>(x.size()) < k.n) x.insert(0, static_cast<std::size_t>(k.n) - x.size(), '0');
        r += '.';
        r += x;
        break;
      }
      case Tipo::AmPm:
        if (k.texto == "A/P")
          r += h < 12 ? "A" : "P";
        else
          r += h < 12 ? "AM" : "PM";
        break;
      case Tipo::Ponto:
        r.push_back('.');
        break;
      case Tipo::Virgula:
        r.push_back(',');
        break;
      case Tipo::Porcento:
        r.push_back('%');
        break;
      case Tipo::Digito:
        r += k.texto == "0" ? "0" : "";
        break;
      default:
        break;
    }
  }
  return r;
}

bool condicaoAceita(const Secao& s, double v) {
  switch (s.condicao) {
    case '<':
      return v < s.limite;
    case '>':
      return v > s.limite;
    case '=':
      return v == s.limite;
    case 'l':
      return v <= s.limite;
    case 'g':
      return v >= s.limite;
    case 'n':
      return v != s.limite;
    // A section without a condition takes any value, which lets the second section of
    // "[>=100]0;0.0" catch everything below 100.
    default:
      return true;
  }
}

}  // namespace

std::string textoDeData(const DataCelula& d) {
  char b[48];
  // A time of exactly midnight can't be told from no time, so only the date is shown.
  if (d.hora == 0 && d.minuto == 0 && d.segundo == 0) {
    std::snprintf(b, sizeof b, "%04d-%02d-%02d", d.ano, d.mes, d.dia);
  } else {
    std::snprintf(b, sizeof b, "%04d-%02d-%02d %02d:%02d:%02d", d.ano, d.mes, d.dia, d.hora, d.minuto,
                  d.segundo);
  }
  return b;
}

std::optional<DataCelula> dataDoSerial(double serial, bool data1904) {
  using namespace std::chrono;
  // 2958465 is 9999-12-31 in the 1900 system.
  if (!(serial >= 0) || serial >= 2958466.0) return std::nullopt;
  // Rounds to whole seconds before the day is split off, so 45000.9999999 carries into day 45001
  // at 00:00:00 rather than yielding an hour of 24.
  const long long segundos = std::llround(serial * 86400.0);
  long long dias = segundos / 86400;
  const long long resto = segundos % 86400;
  DataCelula d;
  d.hora = static_cast<int>(resto / 3600);
  d.minuto = static_cast<int>((resto / 60) % 60);
  d.segundo = static_cast<int>(resto % 60);
  sys_days base;
  if (data1904) {
    base = sys_days(year{1904} / January / 1);
  } else if (dias == 60) {
    // The 1900 system counts a 29 February 1900 that never was; show it as the file does.
    d.ano = 1900;
    d.mes = 2;
    d.dia = 29;
    return d;
  } else if (dias > 60) {
    // After the phantom day the base is one day earlier to absorb it: serial 61 is 1900-03-01, and
    // 59, from the later base, is 1900-02-28.
    base = sys_days(year{1899} / December / 30);
  } else {
    base = sys_days(year{1899} / December / 31);
  }
  const year_month_day ymd{base + days{dias}};
  d.ano = static_cast<int>(ymd.year());
  d.mes = static_cast<int>(static_cast<unsigned>(ymd.month()));
  d.dia = static_cast<int>(static_cast<unsigned>(ymd.day()));
  return d;
}

std::optional<DataCelula> lerDataIso(std::string_view s) {
  // Reads exactly `n` digits; past the end or on any other character it returns false and leaves
  // `out` untouched.
  auto num = [&](std::size_t pos, std::size_t n, int& out) {
    if (pos + n > s.size()) return false;
    int v = 0;
    for (std::size_t i = pos; i < pos + n; ++i) {
      if (s[i] < '0' || s[i] > '9') return false;
      v = v * 10 + (s[i] - '0');
    }
    out = v;
    return true;
  };
  DataCelula d;
  // The tests run in this order so that the length is known to be at least 10 before positions 4
  // and 7 are indexed.
  if (!num(0, 4, d.ano) || s.size() < 10 || s[4] != '-' || !num(5, 2, d.mes) || s[7] != '-' ||
      !num(8, 2, d.dia))
    return std::nullopt;
  if (d.mes < 1 || d.mes > 12 || d.dia < 1 || d.dia > 31) return std::nullopt;
  // A time needs at least hh:mm, seconds are optional, and what follows them is ignored:
  // "2024-03-05T10:20:30.5Z" reads as 10:20:30.
  if (s.size() > 10 && (s[10] == 'T' || s[10] == ' ')) {
    if (!num(11, 2, d.hora) || s.size() < 16 || s[13] != ':' || !num(14, 2, d.minuto)) return std::nullopt;
    if (s.size() >= 19 && s[16] == ':' && !num(17, 2, d.segundo)) return std::nullopt;
    if (d.hora > 23 || d.minuto > 59 || d.segundo > 59) return std::nullopt;
  }
  return d;
}

// Maps a built-in format id to its code. The views point at string literals, so they stay valid
// for the whole run; an id not listed here falls back to "General".
std::string_view codigoFormatoEmbutido(unsigned id) {
  switch (id) {
    case 0:
      return "General";
    case 1:
      return "0";
    case 2:
      return "0.00";
    case 3:
      return "#,##0";
    case 4:
      return "#,##0.00";
    case 5:
      return "\"$\"#,##0_);\\(\"$\"#,##0\\)";
    case 6:
      return "\"$\"#,##0_);[Red]\\(\"$\"#,##0\\)";
    case 7:
      return "\"$\"#,##0.00_);\\(\"$\"#,##0.00\\)";
    case 8:
      return "\"$\"#,##0.00_);[Red]\\(\"$\"#,##0.00\\)";
    case 9:
      return "0%";
    case 10:
      return "0.00%";
    case 11:
      return "0.00E+00";
    case 12:
      return "# ?/?";
    case 13:
      return "# ?\?/?\?";
    case 14:
      return "m/d/yy";
    case 15:
      return "d-mmm-yy";
    case 16:
      return "d-mmm";
    case 17:
      return "mmm-yy";
    case 18:
      return "h:mm AM/PM";
    case 19:
      return "h:mm:ss AM/PM";
    case 20:
      return "h:mm";
    case 21:
      return "h:mm:ss";
    case 22:
      return "m/d/yy h:mm";
    case 37:
      return "#,##0 ;(#,##0)";
    case 38:
      return "#,##0 ;[Red](#,##0)";
    case 39:
      return "#,##0.00;(#,##0.00)";
    case 40:
      return "#,##0.00;[Red](#,##0.00)";
    case 41:
      return "_(* #,##0_);_(* \\(#,##0\\);_(* \"-\"_);_(@_)";
    case 42:
      return "_(\"$\"* #,##0_);_(\"$\"* \\(#,##0\\);_(\"$\"* \"-\"_);_(@_)";
    case 43:
      return "_(* #,##0.00_);_(* \\(#,##0.00\\);_(* \"-\"?\?_);_(@_)";
    case 44:
      return "_(\"$\"* #,##0.00_);_(\"$\"* \\(#,##0.00\\);_(\"$\"* \"-\"?\?_);_(@_)";
    case 45:
      return "mm:ss";
    case 46:
      return "[h]:mm:ss";
    case 47:
      return "mmss.0";
    case 48:
      return "##0.0E+0";
    case 49:
      return "@";
    default:
      break;
  }
  // Locale-dependent date ids of East Asian files: dates all the same.
  if ((id >= 27 && id <= 31) || (id >= 50 && id <= 58)) return "yyyy-mm-dd";
  if (id >= 32 && id <= 35) return "h:mm:ss";
  if (id == 36) return "yyyy-mm-dd";
  return "General";
}

std::string textoGeral(double v) {
  if (!std::isfinite(v)) return comum::textoDeNumero(v);
  // Whole numbers skip the 15-digit cut below, so a long integer keeps the digits its double
  // gives.
  if (v == std::trunc(v) && std::fabs(v) < 1e21) return comum::textoDeNumero(v);
  // Spreadsheets keep 15 significant digits; noise past them (0.1+0.2) is not shown.
  char b[40];
  // 0.1 + 0.2 is stored as 0.30000000000000004; fifteen digits print 0.3, and reading that back
  // yields the double whose shortest text is 0.3.
  std::snprintf(b, sizeof b, "%.15g", v);
  double r = 0;
  std::from_chars(b, b + std::char_traits<char>::length(b), r);
  return comum::textoDeNumero(r);
}

FormatoNumero::FormatoNumero() = default;

FormatoNumero::FormatoNumero(std::string_view codigo) {
  std::string minus;
  for (char c : codigo) minus.push_back(minuscula(c));
  // Returning with no sections parsed keeps `formatar` on its `textoGeral` path.
  if (codigo.empty() || minus == "general") return;
  m_geral = false;
  for (auto s : dividirSecoes(codigo)) m_secoes.push_back(lerSecao(s));
  // The first section alone speaks for the whole format, whichever section a value later selects.
  m_data = !m_secoes.empty() && m_secoes[0].data;
}

std::string FormatoNumero::formatar(double v, bool data1904) const {
  if (m_geral || m_secoes.empty() || !std::isfinite(v)) return textoGeral(v);
  // Choose the section: explicit conditions first, else positive;negative;zero.
  const Secao* secao = &m_secoes[0];
  bool comSinal = true;
  // A condition in either of the first two sections replaces the sign rule: the first match wins,
  // and a third section takes what neither accepts.
  const bool temCondicao = m_secoes[0].condicao != 0 || (m_secoes.size() > 1 && m_secoes[1].condicao != 0);
  if (temCondicao) {
    if (condicaoAceita(m_secoes[0], v)) {
      secao = &m_secoes[0];
    } else if (m_secoes.size() > 1 && condicaoAceita(m_secoes[1], v)) {
      secao = &m_secoes[1];
    } else if (m_secoes.size() > 2) {
      secao = &m_secoes[2];
    }
    comSinal = secao != &m_secoes[1];
  } else if (v < 0 && m_secoes.size() >= 2 && !m_secoes[1].tokens.empty()) {
    secao = &m_secoes[1];
    // The negative section carries its own marks, so the value goes in without a sign: -5 under
    // "0;(0)" shows (5).
    comSinal = false;
  } else if (v == 0 && m_secoes.size() >= 3) {
    secao = &m_secoes[2];
  }
  if (secao->data) {
    // A serial outside the calendar's range, such as a negative one, is shown as a plain number.
    if (const auto d = dataDoSerial(v, data1904)) return textoDeData(*d);
    return textoGeral(v);
  }
  if (secao->hora) {
    if (v < 0 && !comSinal) return textoGeral(v);
    return formatarHoraSecao(*secao, v);
  }
  // A text-only section ("@") shows the number in General.
  bool soTexto = true;
  // At least one @ is required below, because a section of literals alone must still print those
  // literals.
  for (const auto& k : secao->tokens)
    soTexto = soTexto && (k.tipo == Tipo::Arroba || k.tipo == Tipo::Literal);
  bool temArroba = false;
  for (const auto& k : secao->tokens) temArroba = temArroba || k.tipo == Tipo::Arroba;
  if (soTexto && temArroba) return textoGeral(v);
  return formatarNumeroSecao(*secao, v, comSinal);
}

std::string textoDeErroCelula(std::uint8_t codigo) {
  switch (codigo) {
    case 0x00:
      return "#NULL!";
    case 0x07:
      return "#DIV/0!";
    case 0x0F:
      return "#VALUE!";
    case 0x17:
      return "#REF!";
    case 0x1D:
      return "#NAME?";
    case 0x24:
      return "#NUM!";
    case 0x2A:
      return "#N/A";
    case 0x2B:
      return "#GETTING_DATA";
    // Codes not in this table still give a visible error text instead of an empty cell.
    default:
      return "#ERR!";
  }
}

// The two low bits are flags: bit 1 marks a signed 30-bit integer, bit 0 a value stored times 100.
// For example 49383 is 12345 shifted left by two with both flags set, which decodes to 123.45.
double numeroRk(std::uint32_t rk) {
  double v;
  if (rk & 2) {
    v = static_cast<double>(static_cast<std::int32_t>(rk) >> 2);
  } else {
    // Without the integer flag, the remaining 30 bits are the top of a double whose lower bits are
    // zero; the flags must be masked off first or they would alter the value.
    const std::uint64_t bits = static_cast<std::uint64_t>(rk & 0xFFFFFFFC) << 32;
    std::memcpy(&v, &bits, 8);
  }
  return (rk & 1) ? v / 100 : v;
}

}  // namespace quarvo::leitura
