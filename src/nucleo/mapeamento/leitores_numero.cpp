/*
 * Reads number text by removing units, currency signs and whitespace first and interpreting the
 * separators afterwards. The Brazilian and American readers apply one fixed meaning to comma and
 * dot, while the automatic ones ask decidir and then delegate. The text forms turn the number
 * found back into text and keep a fallback text when there is none. Delegation passes on text that
 * was already cleaned, so the delegate cleans it again and its fallback is that cleaned text.
 */
#include "nucleo/mapeamento/leitores_numero.h"

#include <cmath>

#include "nucleo/comum/numero.h"
#include "nucleo/comum/texto.h"
#include "nucleo/mapeamento/leitores_texto.h"

namespace quarvo::mapeamento {

namespace {

inline char minusculaAscii(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c;
}

// Length of the unit or currency token starting at s[i] (ignoring case), 0 for none. The
// order is the order of the alternatives: at one position the first that matches wins.
std::size_t tokenEm(std::string_view s, std::size_t i) {
  // Needs i < s.size(). Characters past the end read as '\0', which matches no alternative, so a
  // lone "R" at the end stays in the text.
  const std::size_t resta = s.size() - i;
  const char a = minusculaAscii(s[i]);
  const char b = resta > 1 ? minusculaAscii(s[i + 1]) : '\0';
  const char c = resta > 2 ? minusculaAscii(s[i + 2]) : '\0';
  switch (a) {
    case 'r':
      return b == '$' ? 2 : 0;
    case 'u':
      if (b == 's' && c == '$') return 3;
      // The dot goes with the token, otherwise "10 un." would leave "10." with a dot that counts
      // as a separator.
      if (b == 'n') return c == '.' ? 3 : 2;
      return 0;
    case '%':
      return 1;
    case 'k':
      return b == 'g' ? 2 : 0;
    case 'c':
      return b == 'm' ? 2 : 0;
    case 'm':
      if (b == 'm') return 2;
      if (b == '\xC2' && c == '\xB2') return 3;  // m²
      return 0;
    case '\xE2':
      return b == '\x82' && c == '\xAC' ? 3 : 0;  // €
    default:
      return 0;
  }
}

// Already clean: nothing a cleaning pass would touch.
bool jaLimpo(std::string_view s) {
  for (const char c : s)
    if (!(ehDigitoAscii(c) || c == '.' || c == ',' || c == '-' || c == '(' || c == ')')) return false;
  return true;
}

std::optional<double> brDeLimpo(std::string_view c) {
  // Needs a non-empty text, because front() and back() are read here; callers test for that.
  // Parentheses mean negative only as a pair around the whole text.
  const bool negativo = c.front() == '-' || (c.front() == '(' && c.back() == ')');
  std::string inteiro;
  std::string fracao;
  std::size_t virgulas = 0;
  for (const char ch : c) {
    if (ehDigitoAscii(ch)) {
      // "1.234,56" collects "1234" here (the dot is skipped), moves it to inteiro at the comma,
      // then collects "56", giving "1234.56".
      fracao.push_back(ch);
    } else if (ch == ',') {
      // Every comma but the last only separates thousands: move the pending digits over.
      inteiro += fracao;
      fracao.clear();
      ++virgulas;
    }
  }
  if (virgulas == 0) {
    // Without a comma all digits are still in fracao, though they are the whole part: "1.234"
    // gives 1234.
    inteiro.swap(fracao);
  } else if (inteiro.empty() && fracao.empty()) {
    return std::nullopt;
  }
  if (inteiro.empty() && fracao.empty()) return std::nullopt;
  std::string texto = std::move(inteiro);
  if (!fracao.empty()) {
    texto.push_back('.');
    texto += fracao;
  }
  const auto n = comum::lerNumeroInicial(texto);
  if (!n) return std::nullopt;
  return negativo ? -std::fabs(*n) : *n;
}

std::optional<double> usDeLimpo(std::string_view c) {
  // Parentheses get no meaning as a sign here, unlike in brDeLimpo.
  if (c.find(',') == std::string_view::npos) return comum::lerNumeroInicial(c);
  std::string s;
  s.reserve(c.size());
  for (const char ch : c)
    if (ch != ',') s.push_back(ch);
  return comum::lerNumeroInicial(s);
}

// Counting digits instead of length lets a closing parenthesis pass: the tail of "(1,234)" is
// "234)", still three digits.
std::size_t digitosEm(std::string_view s) {
  std::size_t n = 0;
  for (const char c : s) n += ehDigitoAscii(c);
  return n;
}

// How the automatic reading treats a cleaned, non-empty text.
enum class Leitura { Br, Us, SemPontos, Inicial };

// With both separators present the later one is the decimal: "1.234,56" is Br, "1,234.56" is Us.
// With only one kind, just the tail after its last occurrence counts, so "1.234.567" is SemPontos.
Leitura decidir(std::string_view c) {
  const auto virgula = c.rfind(',');
  const auto ponto = c.rfind('.');
  const bool temVirgula = virgula != std::string_view::npos;
  const bool temPonto = ponto != std::string_view::npos;
  if (temVirgula && temPonto) return virgula > ponto ? Leitura::Br : Leitura::Us;
  if (temVirgula) return digitosEm(c.substr(virgula + 1)) == 3 ? Leitura::Us : Leitura::Br;
  if (temPonto) return digitosEm(c.substr(ponto + 1)) == 3 ? Leitura::SemPontos : Leitura::Us;
  return Leitura::Inicial;
}

std::string semCaractere(std::string_view s, char fora) {
  std::string r;
  r.reserve(s.size());
  for (const char ch : s)
    if (ch != fora) r.push_back(ch);
  return r;
}

}  // namespace

std::string limparNumero(std::string_view s) {
  if (jaLimpo(s)) return std::string(s);
  std::string r;
  r.reserve(s.size());
  std::size_t i = 0;
  while (i < s.size()) {
    // Removal is a single pass, so a token that only forms once a space is gone survives: "k g"
    // becomes "kg".
    if (const std::size_t n = tokenEm(s, i)) {
      i += n;
      continue;
    }
    const auto b = static_cast<unsigned char>(s[i]);
    if (b < 0x80) {
      if (!(b == ' ' || (b >= 0x09 && b <= 0x0D))) r.push_back(s[i]);
      ++i;
      continue;
    }
    const std::size_t inicio = i;
    if (!comum::ehEspaco(comum::proximoCaractere(s, i))) r.append(s.substr(inicio, i - inicio));
  }
  return r;
}

std::optional<double> lerNumeroBrValor(std::string_view s) {
  const std::string c = limparNumero(s);
  if (c.empty()) return std::nullopt;
  return brDeLimpo(c);
}

std::string lerNumeroBr(std::string_view s) {
  const std::string c = limparNumero(s);
  if (c.empty()) return {};
  const auto n = brDeLimpo(c);
  // The fallback is the untouched input, not the cleaned text.
  return n ? comum::textoDeNumero(*n) : std::string(s);
}

std::optional<double> lerNumeroUsValor(std::string_view s) {
  return usDeLimpo(limparNumero(s));
}

std::string lerNumeroUs(std::string_view s) {
  const auto n = lerNumeroUsValor(s);
  return n ? comum::textoDeNumero(*n) : std::string(s);
}

std::optional<double> lerNumeroValor(std::string_view s) {
  const std::string c = limparNumero(s);
  if (c.empty()) return std::nullopt;
  switch (decidir(c)) {
    case Leitura::Br:
      return lerNumeroBrValor(c);
    case Leitura::Us:
      return lerNumeroUsValor(c);
    case Leitura::SemPontos:
      // A text that is no number once the thousands dots go ("(1.500)", "x.123") is no
      // number, rather than 0.
      return comum::lerNumeroInicial(semCaractere(c, '.'));
    case Leitura::Inicial:
      return comum::lerNumeroInicial(c);
  }
  return std::nullopt;
}

std::string lerNumero(std::string_view s) {
  const std::string c = limparNumero(s);
  if (c.empty()) return {};
  switch (decidir(c)) {
    case Leitura::Br:
      return lerNumeroBr(c);
    case Leitura::Us:
      // Only commas are present here, and decidir found them to separate thousands. They go before
      // the call, so a text without a number comes back without them: "x,123" gives "x123".
      if (c.rfind('.') == std::string::npos) return lerNumeroUs(semCaractere(c, ','));
      return lerNumeroUs(c);
    case Leitura::SemPontos:
    case Leitura::Inicial: {
      // Starting again from s repeats the same cleaning and decision, so it ends in the same case.
      const auto n = lerNumeroValor(s);
      return n ? comum::textoDeNumero(*n) : std::string(s);
    }
  }
  return std::string(s);
}

double arredondarMeioParaCima(double v) {
  if (!std::isfinite(v)) return v;
  const double piso = std::floor(v);
  // Halves go up on both sides of zero: -2.5 has floor -3 and difference 0.5, giving -2. Comparing
  // the difference avoids floor(v + 0.5), where the addition itself can round up for a value just
  // below one half.
  return v - piso >= 0.5 ? piso + 1 : piso;
}

}  // namespace quarvo::mapeamento
