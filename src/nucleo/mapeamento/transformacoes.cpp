/*
 * Turns one text value into another for text, number, date, document, yes/no and JSON steps. The
 * number and date steps share a path: a reader parses the text into an optional, the arithmetic
 * runs on the parsed value, and a formatter writes the result as text; an empty optional ends the
 * step early. Lengths and cuts count UTF-16 code units, with a byte-count shortcut for ASCII text.
 * Between calls nothing is kept but constant tables and compiled patterns, so steps can run in any
 * order. Padding and adding days throw on oversized requests, which the caller must expect.
 */
#include "nucleo/mapeamento/transformacoes.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <ctime>
#include <stdexcept>

#include "nucleo/comum/numero.h"
#include "nucleo/comum/relogio.h"
#include "nucleo/comum/texto.h"
#include "nucleo/mapeamento/json_js.h"
#include "nucleo/mapeamento/leitores_numero.h"
#include "nucleo/mapeamento/leitores_texto.h"
#include "nucleo/mapeamento/regex_usuario.h"

namespace quarvo::mapeamento {

namespace {

// When this holds, one byte is one UTF-16 unit, so callers may measure and cut by bytes. The cast
// matters because a signed char would make bytes from 0x80 up negative and pass the test.
bool ascii(std::string_view s) {
  for (const char c : s)
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  return true;
}

// Longest text a filling step may build (in UTF-16 code units): a step asked for more fails
// and leaves its input, as JavaScript does beyond its string size limit.
constexpr double kTamanhoMaximo = 16.0 * 1024 * 1024;

// Splits at each single space, so two spaces in a row give an empty word; callers collapse spaces
// first. The views point into `s`, which must outlive the result.
std::vector<std::string_view> palavras(std::string_view s) {
  std::vector<std::string_view> r;
  std::size_t i = 0;
  // The `<=` lets the last word be taken: empty text gives one empty word, so the result is never
  // empty and front() and back() are valid.
  while (i <= s.size()) {
    const auto p = s.find(' ', i);
    const auto fim = p == std::string_view::npos ? s.size() : p;
    r.push_back(s.substr(i, fim - i));
    i = fim + 1;
  }
  return r;
}

// First character upper-cased, the rest as is.
std::string primeiraMaiuscula(std::string_view s) {
  if (s.empty()) return {};
  std::size_t i = 0;
  // Moves `i` past the first character, so `i` becomes its length in bytes and an accented initial
  // is not cut in half.
  comum::proximoCaractere(s, i);
  return comum::maiusculas(s.substr(0, i)) + std::string(s.substr(i));
}

std::string repetir(std::string_view s, std::size_t vezes) {
  std::string r;
  r.reserve(s.size() * vezes);
  for (std::size_t k = 0; k < vezes; ++k) r.append(s);
  return r;
}

// Fill text of exactly n UTF-16 code units made of `enchimento` repeated.
std::string enchimento(std::string_view enchimento, std::size_t n) {
  // `enchimento` must not be empty, or `r` would never grow and the loop would not end; both
  // callers of preencher put a default in its place. The last copy is cut to fit: "ab" with n = 5
  // gives "ababa".
  if (ascii(enchimento)) {
    std::string r;
    r.reserve(n);
    while (r.size() < n) r.append(enchimento.substr(0, n - r.size()));
    return r;
  }
  // Outside ASCII the count has to be made on UTF-16 units, as bytes would reach n too soon.
  const std::u16string u = comum::paraUtf16(enchimento);
  std::u16string r;
  r.reserve(n);
  while (r.size() < n) r.append(u.substr(0, n - r.size()));
  return comum::paraUtf8(r);
}

// An empty result means there is nothing to pad, and both callers then return their input. Text
// already at or over the target is never shortened here.
std::optional<std::string> preencher(std::string_view s, double tamanho, std::string_view caractere,
                                     bool esquerda) {
  // Written as a negation so that NaN is turned away together with zero and negatives.
  if (!(tamanho > 0)) return std::nullopt;
  if (tamanho > kTamanhoMaximo) throw std::length_error("tamanho");
  // The two checks above keep this conversion in range; a fraction is dropped, so 5.9 pads to 5.
  const auto alvo = static_cast<std::size_t>(tamanho);
  const std::size_t n = ascii(s) ? s.size() : comum::comprimentoUtf16(s);
  if (n >= alvo) return std::nullopt;
  const std::string f = enchimento(caractere, alvo - n);
  return esquerda ? f + std::string(s) : std::string(s) + f;
}

std::string texto(double v) {
  return comum::textoDeNumero(v);
}

}  // namespace

// ----------------------------------------------------------------------------- Texto

std::string capitalizar(std::string_view entrada) {
  // Everything is lowered first, so the loop only has to raise the letters that open a word: "JOÃO
  // D'ÁVILA" gives "João D'Ávila".
  const std::string s = comum::minusculas(entrada);
  std::string r;
  r.reserve(s.size());
  bool inicioDePalavra = true;
  std::size_t i = 0;
  while (i < s.size()) {
    char32_t c = comum::proximoCaractere(s, i);
    // In both a–z and à–ú the capital lies 0x20 lower. 0xF7 is the division sign, which would
    // otherwise turn into the multiplication sign.
    if (inicioDePalavra && c >= 'a' && c <= 'z')
      c -= 32;
    else if (inicioDePalavra && c >= 0xE0 && c <= 0xFA && c != 0xF7)
      c -= 0x20;
    comum::anexarUtf8(r, c);
    // Decided after the character is written, so it applies to the next one; an apostrophe or
    // hyphen opens a word just as white space does.
    inicioDePalavra = comum::ehEspaco(c) || c == '\'' || c == '-';
  }
  return r;
}

// Compares byte for byte, so the word must already be in lower case; nomeParte lowers each word
// before asking.
bool ehParticulaDeNome(std::string_view p) {
  static constexpr std::string_view kParticulas[] = {"de", "da", "do",  "das", "dos", "e",
                                                     "di", "du", "del", "van", "von", "y"};
  for (const auto k : kParticulas)
    if (k == p) return true;
  return false;
}

// Sets each word by kind: listed abbreviations in capitals, particles in lower case, the rest with
// a capital initial. "MARIA DAS DORES LTDA." gives "Maria das Dores LTDA.".
std::string capitalizarNome(std::string_view entrada) {
  static constexpr std::string_view kSiglas[] = {"ltda", "me",   "epp", "sa", "s/a", "eireli",
                                                 "mei",  "cnpj", "cpf", "ii", "iii", "iv"};
  // `lista` holds views into this string, so it must stay alive and unmodified until the loop
  // ends.
  const std::string s = comum::minusculas(colapsarEspacos(entrada));
  std::string r;
  r.reserve(s.size());
  const auto lista = palavras(s);
  for (std::size_t k = 0; k < lista.size(); ++k) {
    const std::string_view palavra = lista[k];
    if (k > 0) r.push_back(' ');
    std::string w;
    // Dots and commas are dropped only for the comparison. "s.a." is looked up as "sa" but written
    // from `palavra`, giving "S.A.".
    for (const char c : palavra)
      if (c != '.' && c != ',') w.push_back(c);
    bool sigla = false;
    for (const auto x : kSiglas) sigla = sigla || x == w;
    if (sigla) {
      r += comum::maiusculas(palavra);
    } else if (k > 0 && ehParticulaDeNome(w)) {
      // Reached from the second word on; a particle that opens the name takes a capital, so "da
      // silva" gives "Da Silva".
      r += palavra;
    } else {
      std::size_t i = 0;
      // Each part between hyphens gets its own capital, as in "Ana-Maria". The part with no hyphen
      // after it is written before the loop is left.
      while (true) {
        const auto h = palavra.find('-', i);
        r += primeiraMaiuscula(
            palavra.substr(i, h == std::string_view::npos ? std::string_view::npos : h - i));
        if (h == std::string_view::npos) break;
        r.push_back('-');
        i = h + 1;
      }
    }
  }
  return r;
}

// Marks become spaces instead of vanishing, so "a,b" gives "a b" and not "ab". The set is pure
// ASCII, so no byte of a multi-byte UTF-8 character can match it.
std::string removerPontuacao(std::string_view s) {
  static constexpr std::string_view kPontuacao = ".,;:!?'()[]{}-_/\\|@#$%^&*+=~<>\"`";
  std::string r(s);
  for (auto& c : r)
    if (kPontuacao.find(c) != std::string_view::npos) c = ' ';
  return colapsarEspacos(r);
}

std::string somenteLetras(std::string_view s) {
  std::string r;
  r.reserve(s.size());
  std::size_t i = 0;
  while (i < s.size()) {
    // Remembers where the character starts, so that its original bytes are copied without encoding
    // it again.
    const std::size_t inicio = i;
    const char32_t c = comum::proximoCaractere(s, i);
    const bool letra = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= 0xC0 && c <= 0xFF);
    if (letra || comum::ehEspaco(c)) {
      r.append(s.substr(inicio, i - inicio));
    } else {
      // A space keeps the neighbours apart: "a1b" gives "a b".
      r.push_back(' ');
    }
  }
  return colapsarEspacos(r);
}

std::string substituirTexto(std::string_view s, std::string_view de, std::string_view para,
                            bool ignorarCaso) {
  // An empty `de` would be found at each position without moving `i` forward, and the loop below
  // would never end.
  if (de.empty()) return std::string(s);
  if (ignorarCaso) {
    // `de` is matched as plain text, not as a pattern; if no matcher can be built the input is
    // returned.
    const auto re = RegexUsuario::literalSemCaso(de);
    return re ? re->substituirTodosLiteral(s, para) : std::string(s);
  }
  std::string r;
  std::size_t i = 0;
  while (true) {
    const auto p = s.find(de, i);
    if (p == std::string_view::npos) break;
    r.append(s.substr(i, p - i));
    r.append(para);
    // The search goes on after the match in the input, so text brought in by `para` is not
    // searched again: "a" to "aa" turns "aba" into "aabaa".
    i = p + de.size();
  }
  r.append(s.substr(i));
  return r;
}

std::string substituirRegex(std::string_view s, const RegexUsuario* re, std::string_view para) {
  return re ? re->substituirTodos(s, para) : std::string(s);
}

// Without a pattern the input comes back, but a pattern that finds nothing gives an empty text.
std::string extrairRegex(std::string_view s, const RegexUsuario* re, double grupo) {
  if (!re) return std::string(s);
  const auto m = re->primeira(s);
  if (!m) return {};
  // `grupo` arrives as a double, so NaN, negative, fractional and too large numbers are ruled out
  // before it becomes an index. Group 0 is the whole match.
  if (!(grupo >= 0) || grupo != std::floor(grupo) || grupo >= static_cast<double>(m->size())) return {};
  const auto& g = (*m)[static_cast<std::size_t>(grupo)];
  // A group that took no part in the match, such as an optional one, is empty.
  return g ? *g : std::string();
}

// An empty value stays empty, so a blank field does not end up holding just the added text; sufixo
// does the same.
std::string prefixo(std::string_view s, std::string_view t) {
  return s.empty() ? std::string() : std::string(t) + std::string(s);
}

std::string sufixo(std::string_view s, std::string_view t) {
  return s.empty() ? std::string() : std::string(s) + std::string(t);
}

// A size of zero, below zero or NaN means no limit, not an empty result.
std::string cortar(std::string_view s, double tamanho) {
  if (!(tamanho > 0)) return std::string(s);
  const std::size_t n = ascii(s) ? s.size() : comum::comprimentoUtf16(s);
  // Compared before the fraction is dropped: five characters stay whole at 5.5 and are cut to four
  // at 4.5.
  if (!(static_cast<double>(n) > tamanho)) return std::string(s);
  const auto corte = static_cast<std::size_t>(tamanho);
  if (ascii(s)) return std::string(s.substr(0, corte));
  return comum::fatiaUtf16(s, 0, static_cast<long long>(corte));
}

// Pads with zeros by default, so "7" at size 3 gives "007"; preencherDireita pads with spaces by
// default.
std::string preencherEsquerda(std::string_view s, double tamanho, std::string_view caractere) {
  return preencher(s, tamanho, caractere.empty() ? "0" : caractere, true).value_or(std::string(s));
}

std::string preencherDireita(std::string_view s, double tamanho, std::string_view caractere) {
  return preencher(s, tamanho, caractere.empty() ? " " : caractere, false).value_or(std::string(s));
}

std::string padraoSeVazio(std::string_view s, std::string_view valor) {
  return comum::ehEmBranco(s) ? std::string(valor) : std::string(s);
}

// For "Maria da Silva", "primeiro" gives "Maria", "ultimo" gives "Silva", "sobrenome" gives "da
// Silva" and "iniciais" gives "MS". Any other `parte` returns the input with its own spacing.
std::string nomeParte(std::string_view s, std::string_view parte) {
  const std::string c = colapsarEspacos(s);
  if (c.empty()) return {};
  const auto lista = palavras(c);
  if (parte == "primeiro") return std::string(lista.front());
  if (parte == "ultimo") return std::string(lista.back());
  if (parte == "sobrenome") {
    const auto p = c.find(' ');
    // A single-word name has no surname and gives an empty text, although "ultimo" still returns
    // that word.
    return p == std::string::npos ? std::string() : c.substr(p + 1);
  }
  if (parte == "iniciais") {
    std::string r;
    for (const auto w : lista) {
      if (ehParticulaDeNome(comum::minusculas(w))) continue;
      std::size_t i = 0;
      comum::proximoCaractere(w, i);
      r += comum::maiusculas(w.substr(0, i));
    }
    return r;
  }
  return std::string(s);
}

// Leaves the last `manter` characters readable: "12345678901" with 4 gives "*******8901".
std::string mascarar(std::string_view s, double manter, std::string_view caractere) {
  const std::string_view m = caractere.empty() ? std::string_view("*") : caractere;
  const std::size_t n = ascii(s) ? s.size() : comum::comprimentoUtf16(s);
  // A text no longer than `manter` is masked whole; otherwise a short value would be shown in
  // full.
  if (!(manter > 0) || static_cast<double>(n) <= manter) return repetir(m, n);
  // As String.prototype.repeat and slice do, the counts drop their fractions.
  const auto mascarados = static_cast<std::size_t>(static_cast<double>(n) - manter);
  // The two counts are cut separately, so they may add up to less than n: six characters with 2.5
  // kept give three masks and two characters.
  const auto visiveis = static_cast<long long>(manter);
  std::string fim = ascii(s) ? std::string(s.substr(n - static_cast<std::size_t>(visiveis)))
                             : comum::fatiaUtf16(s, -visiveis);
  return repetir(m, mascarados) + fim;
}

// 0xFE0F is the invisible selector that may follow a symbol to ask for its emoji form; it is
// dropped as well, or it would stay behind alone.
std::string removerEmoji(std::string_view s) {
  std::string r;
  r.reserve(s.size());
  std::size_t i = 0;
  while (i < s.size()) {
    const std::size_t inicio = i;
    const char32_t c = comum::proximoCaractere(s, i);
    const bool emoji = (c >= 0x1F300 && c <= 0x1FAFF) || (c >= 0x2600 && c <= 0x27BF) ||
                       (c >= 0x1F000 && c <= 0x1F0FF) || c == 0xFE0F;
    if (!emoji) r.append(s.substr(inicio, i - inicio));
  }
  return colapsarEspacos(r);
}

std::string gerarSlug(std::string_view s) {
  // Accents go first so that "á" survives as "a"; its UTF-8 bytes would otherwise count as
  // separators.
  const std::string base = comum::minusculas(comum::removerAcentos(s));
  std::string r;
  r.reserve(base.size());
  bool hifen = false;
  for (const char c : base) {
    if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) {
      // A hyphen is written only once another letter or digit arrives, so a run of separators
      // gives one hyphen and none is left at either end: "Olá, Mundo!" gives "ola-mundo".
      if (hifen && !r.empty()) r.push_back('-');
      hifen = false;
      r.push_back(c);
    } else {
      hifen = true;
    }
  }
  return r;
}

// ----------------------------------------------------------------------------- Número

std::string multiplicar(std::string_view s, double fator) {
  const auto n = lerNumeroValor(s);
  return n ? texto(*n * fator) : std::string(s);
}

std::string dividir(std::string_view s, double divisor) {
  const auto n = lerNumeroValor(s);
  // Division by zero keeps the input, so no infinity is written into the field.
  if (!n || divisor == 0) return std::string(s);
  return texto(*n / divisor);
}

std::string arredondar(std::string_view s, double casas) {
  const auto n = lerNumeroValor(s);
  if (!n) return std::string(s);
  // The 2^-52 nudge makes "1.005" with two places give 1.01, as people expect.
  const double f = std::pow(10.0, casas);
  // Without the nudge, 1.005 * 100 comes to 100.49999999999999 and rounds down to 100. Negative
  // `casas` work too: with -1, `f` is 0.1 and 126 becomes 12.6, then 13, then 130.
  return texto(arredondarMeioParaCima((*n + std::ldexp(1.0, -52)) * f) / f);
}

std::string absoluto(std::string_view s) {
  const auto n = lerNumeroValor(s);
  return n ? texto(std::fabs(*n)) : std::string(s);
}

std::string parentesesNegativo(std::string_view s) {
  const std::string t = comum::aparar(s);
  // The size test guards front() and back() on an empty text and keeps the subtraction below from
  // wrapping. The number itself is not parsed: "(1.234,56)" gives "-1.234,56".
  if (t.size() >= 2 && t.front() == '(' && t.back() == ')')
    return "-" + comum::aparar(std::string_view(t).substr(1, t.size() - 2));
  return std::string(s);
}

std::string percentualParaDecimal(std::string_view s) {
  const auto n = lerNumeroValor(s);
  if (!n) return std::string(s);
  // Only the sign in the text triggers the division: a value of 25 gives 0.25 when written "25%"
  // and stays 25 when written "25".
  return texto(s.find('%') != std::string_view::npos ? *n / 100 : *n);
}

std::optional<double> fatorDeConversao(std::string_view c) {
  struct Fator {
    std::string_view chave;
    double fator;
  };
  static constexpr Fator kFatores[] = {{"g_kg", 0.001}, {"kg_g", 1000}, {"t_kg", 1000},  {"kg_t", 0.001},
                                       {"mm_cm", 0.1},  {"cm_mm", 10},  {"cm_m", 0.01},  {"m_cm", 100},
                                       {"ml_l", 0.001}, {"l_ml", 1000}, {"mm_m", 0.001}, {"m_mm", 1000}};
  for (const auto& f : kFatores)
    if (f.chave == c) return f.fator;
  return std::nullopt;
}

std::string converterUnidade(std::string_view s, std::optional<std::string_view> conversao) {
  const auto fator = conversao ? fatorDeConversao(*conversao) : std::nullopt;
  if (!fator) return std::string(s);
  const auto n = lerNumeroValor(s);
  if (!n) return std::string(s);
  // Rounding to six places removes binary residue: 3 mm to cm is 0.30000000000000004 before it and
  // 0.3 after.
  return texto(arredondarMeioParaCima(*n * *fator * 1e6) / 1e6);
}

// ----------------------------------------------------------------------------- Data

SaidaData saidaDataDe(std::string_view s) {
  if (s == "iso_completo") return SaidaData::IsoCompleto;
  if (s == "br") return SaidaData::Br;
  return SaidaData::Iso;
}

std::string dataFormato(std::string_view s, OrdemData ordem, SaidaData saida) {
  const auto d = lerData(s, ordem);
  if (!d) return std::string(s);
  switch (saida) {
    case SaidaData::IsoCompleto:
      return formatarDataIsoCompleta(*d);
    case SaidaData::Br:
      return formatarDataBr(*d);
    case SaidaData::Iso:
      // Leaves the switch for the common return below, so there is a result on every path.
      break;
  }
  return formatarDataIso(*d);
}

std::string dataSomarDias(std::string_view s, double dias) {
  const auto d = lerData(s);
  if (!d) return std::string(s);
  // Checked before the cast, as converting NaN or a double beyond the range of long long is
  // undefined. Unlike unreadable text, this case throws.
  if (!std::isfinite(dias) || std::fabs(dias) > 200000000.0) throw std::range_error("dias");
  // Adding to a count of days lets month and year ends carry by themselves. The fraction is cut
  // toward zero, so -1.9 moves back one day.
  const long long total = diasDesdeEpoca(d->ano, d->mes, d->dia) + static_cast<long long>(std::trunc(dias));
  return formatarDataIso(dataDeDias(total));
}

std::string dataPrimeiroDiaMes(std::string_view s) {
  auto d = lerData(s);
  if (!d) return std::string(s);
  Data r;
  r.ano = d->ano;
  r.mes = d->mes;
  r.dia = 1;
  return formatarDataIso(r);
}

// For December this asks for month 13, so it relies on diasDesdeEpoca carrying both months past 12
// and day 0.
std::string dataUltimoDiaMes(std::string_view s) {
  const auto d = lerData(s);
  if (!d) return std::string(s);
  // Day 0 of the next month is the last day of this one.
  return formatarDataIso(dataDeDias(diasDesdeEpoca(d->ano, static_cast<long long>(d->mes) + 1, 0)));
}

std::string dataSerialExcel(std::string_view s) {
  const auto n = comum::lerNumeroInicial(s);
  if (!n) return std::string(s);
  // The number may still have no date, and then the text is kept as it came.
  const auto d = serialParaData(*n);
  return d ? formatarDataIso(*d) : std::string(s);
}

std::string calcularIdade(std::string_view s) {
  const auto d = lerData(s);
  if (!d) return {};
  const std::time_t t = std::chrono::system_clock::to_time_t(comum::agora());
  std::tm hoje{};
  // The _r form fills the caller's own struct; plain localtime uses a shared one that another
  // thread could overwrite.
  localtime_r(&t, &hoje);
  long long idade = hoje.tm_year + 1900 - d->ano;
  const int mes = hoje.tm_mon + 1;
  // tm_mon counts from 0, hence the +1 above. Before this year's birthday one year is taken off:
  // 2020 less 1990 is 30, but 29 on the day before.
  if (mes < d->mes || (mes == d->mes && hoje.tm_mday < d->dia)) --idade;
  return idade >= 0 && idade <= 129 ? std::to_string(idade) : std::string();
}

// Gives year and month as yyyy-mm, trying the short forms by hand first and a full date last. Text
// that fits none of them comes back as it was.
std::string competencia(std::string_view s) {
  const std::string t = comum::aparar(s);
  auto digitos = [&](std::size_t p, std::size_t n) {
    // The length test makes it possible to ask about positions past the end, so the checks below
    // need none of their own.
    if (p + n > t.size()) return false;
    for (std::size_t k = 0; k < n; ++k)
      if (!ehDigitoAscii(t[p + k])) return false;
    return true;
  };
  auto sep = [&](std::size_t p) { return p < t.size() && (t[p] == '-' || t[p] == '/'); };
  auto mes2 = [](std::string_view m) { return m.size() == 1 ? "0" + std::string(m) : std::string(m); };
  // yyyy-m or yyyy/mm at the start.
  if (digitos(0, 4) && sep(4) && digitos(5, 1)) {
    // Takes a second month digit when there is one: "2024-3" gives "2024-03" and "2024/11" gives
    // "2024-11". Whatever follows is ignored.
    const std::size_t n = digitos(6, 1) ? 2 : 1;
    return t.substr(0, 4) + "-" + mes2(std::string_view(t).substr(5, n));
  }
  // m/yyyy or mm-yyyy as the whole text.
  for (std::size_t n : {1u, 2u}) {
    // The length must fit exactly, n month digits plus a separator and four year digits, so
    // "3/2024" matches with n = 1 and "03/2024" with n = 2.
    if (t.size() == n + 5 && digitos(0, n) && sep(n) && digitos(n + 1, 4))
      return t.substr(n + 1, 4) + "-" + mes2(std::string_view(t).substr(0, n));
  }
  if (const auto d = lerData(t)) {
    std::string m = std::to_string(d->mes);
    if (m.size() < 2) m.insert(0, "0");
    return std::to_string(d->ano) + "-" + m;
  }
  return std::string(s);
}

// ----------------------------------------------------------------------------- Documento

namespace {

// Puts back leading zeros, which are lost when a code is stored as a number: "1234567890" at 11
// gives "01234567890". No digits stays empty instead of turning into all zeros, and longer text is
// not cut.
std::string zerosAEsquerda(const std::string& d, std::size_t ate) {
  if (d.empty() || d.size() >= ate) return d;
  return std::string(ate - d.size(), '0') + d;
}

// Each '0' in the mask takes the next digit and other characters are copied. `k` is not checked,
// so `digitos` must hold at least as many digits as the mask has zeros; both callers test the
// exact size first.
std::string aplicarMascara(std::string_view mascara, std::string_view digitos) {
  std::string r;
  std::size_t k = 0;
  for (const char c : mascara) r.push_back(c == '0' ? digitos[k++] : c);
  return r;
}

}  // namespace

std::string cpfLimpar(std::string_view s) {
  return zerosAEsquerda(somenteDigitos(s), 11);
}

std::string cpfFormatar(std::string_view s) {
  const std::string d = cpfLimpar(s);
  // After padding, only an empty or overlong text misses 11 digits, and then the original is
  // returned, not the stripped one. "12345678901" gives "123.456.789-01".
  return d.size() == 11 ? aplicarMascara("000.000.000-00", d) : std::string(s);
}

std::string cnpjLimpar(std::string_view s) {
  return zerosAEsquerda(somenteDigitos(s), 14);
}

std::string cnpjFormatar(std::string_view s) {
  const std::string d = cnpjLimpar(s);
  return d.size() == 14 ? aplicarMascara("00.000.000/0000-00", d) : std::string(s);
}

std::string cepLimpar(std::string_view s) {
  return zerosAEsquerda(somenteDigitos(s), 8);
}

std::string telefoneE164(std::string_view s, std::string_view pais) {
  std::string codigo = somenteDigitos(pais);
  if (codigo.empty()) codigo = "55";
  std::string d = somenteDigitos(s);
  if (d.empty()) return {};
  // The length test keeps an area code that equals the country code: "55987654321" has 11 digits
  // and stays whole, while "5511987654321" has 13 and loses its first "55" before the code is put
  // back.
  if (d.starts_with(codigo) && d.size() > 11) d.erase(0, codigo.size());
  return "+" + codigo + d;
}

std::string telefoneNonoDigito(std::string_view s) {
  std::string d = somenteDigitos(s);
  // With ten digits, the first two are the area code and d[2] opens the subscriber number; 6 to 9
  // marks a mobile. "1187654321" gives "11987654321", while a landline starting with 2 to 5 is
  // left alone.
  if (d.size() == 10 && d[2] >= '6' && d[2] <= '9') d.insert(2, "9");
  return d;
}

std::string emailNormalizar(std::string_view s) {
  // ASCII (nearly every address) in one pass: the same lower case and white space as below.
  std::string r;
  r.reserve(s.size());
  for (const char ch : s) {
    const auto c = static_cast<unsigned char>(ch);
    // Drops what was built and starts again from the whole input, because lower case and white
    // space beyond ASCII need decoded characters.
    if (c >= 0x80) return removerEspacos(comum::minusculas(s));
    if (c == ' ' || (c >= 0x09 && c <= 0x0D)) continue;
    r.push_back(c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : ch);
  }
  return r;
}

const std::vector<std::pair<std::string_view, std::string_view>>& dominiosDigitadosErrado() {
  static const std::vector<std::pair<std::string_view, std::string_view>> kTabela = {
      {"gmail.con", "gmail.com"},     {"gmail.com.br", "gmail.com"}, {"gmai.com", "gmail.com"},
      {"gmial.com", "gmail.com"},     {"gamil.com", "gmail.com"},    {"gmail.co", "gmail.com"},
      {"hotmal.com", "hotmail.com"},  {"hotmai.com", "hotmail.com"}, {"hotmil.com", "hotmail.com"},
      {"hotmail.con", "hotmail.com"}, {"outlok.com", "outlook.com"}, {"outlook.con", "outlook.com"},
      {"yaho.com", "yahoo.com"},      {"yahoo.con", "yahoo.com"},    {"icloud.con", "icloud.com"},
      {"bol.com", "bol.com.br"},      {"uol.com", "uol.com.br"},     {"terra.com", "terra.com.br"},
  };
  return kTabela;
}

// The whole domain must match in lower case, which emailCorrigirDominio ensures by normalizing
// first.
std::optional<std::string_view> correcaoDeDominio(std::string_view dominio) {
  for (const auto& [errado, certo] : dominiosDigitadosErrado())
    if (errado == dominio) return certo;
  return std::nullopt;
}

std::string emailCorrigirDominio(std::string_view s) {
  std::string e = emailNormalizar(s);
  const auto arroba = e.rfind('@');
  if (arroba == std::string::npos) return e;
  if (const auto c = correcaoDeDominio(std::string_view(e).substr(arroba + 1))) {
    e.resize(arroba + 1);
    e += *c;
  }
  return e;
}

std::string extrairEmail(std::string_view s) {
  // Compiled on the first call and reused afterwards. Entry 0 of a match is the whole match, which
  // is present whenever there is a match.
  static const auto re = RegexUsuario::compilar(R"([a-zA-Z0-9._%+-]+@[a-zA-Z0-9.-]+\.[a-zA-Z]{2,})");
  const auto m = re->primeira(s);
  return m ? comum::minusculas(*(*m)[0]) : std::string();
}

std::string extrairTelefone(std::string_view s) {
  // The two-digit area code is required, while brackets, the extra 9 and separators are optional:
  // "(11) 98765-4321" gives "11987654321".
  static const auto re = RegexUsuario::compilar(R"(\(?\d{2}\)?\s?9?\d{4}[-\s.]?\d{4})");
  const auto m = re->primeira(s);
  return m ? somenteDigitos(*(*m)[0]) : std::string();
}

std::string placaNormalizar(std::string_view s) {
  std::string r;
  for (const char c : comum::maiusculas(s))
    if ((c >= 'A' && c <= 'Z') || ehDigitoAscii(c)) r.push_back(c);
  // Seven letters and digits count as a plate, so "abc-1d23" gives "ABC1D23". Anything else keeps
  // its punctuation and is only trimmed and upper-cased.
  return r.size() == 7 ? r : comum::maiusculas(comum::aparar(s));
}

// ----------------------------------------------------------------------------- Semântico

bool lerBooleano(std::string_view s) {
  // Accents are not removed before the comparison, so both spellings of "não" are listed.
  static constexpr std::string_view kFalsos[] = {"não", "nao",     "n",       "no",    "false", "f",
                                                 "0",   "inativo", "inativa", "falso", ""};
  const std::string t = comum::minusculas(comum::aparar(s));
  for (const auto f : kFalsos)
    if (f == t) return false;
  return true;  // the listed yes-words and any other text
}

std::string booleano(std::string_view s, std::string_view saida) {
  const bool v = lerBooleano(s);
  if (saida == "numero") return v ? "1" : "0";
  if (saida == "texto") return v ? "Sim" : "Não";
  return v ? "true" : "false";
}

const std::vector<std::pair<std::string_view, std::string_view>>& tabelaEstados() {
  static const std::vector<std::pair<std::string_view, std::string_view>> kEstados = {
      {"acre", "AC"},
      {"alagoas", "AL"},
      {"amapa", "AP"},
      {"amazonas", "AM"},
      {"bahia", "BA"},
      {"ceara", "CE"},
      {"distrito federal", "DF"},
      {"espirito santo", "ES"},
      {"goias", "GO"},
      {"maranhao", "MA"},
      {"mato grosso", "MT"},
      {"mato grosso do sul", "MS"},
      {"minas gerais", "MG"},
      {"para", "PA"},
      {"paraiba", "PB"},
      {"parana", "PR"},
      {"pernambuco", "PE"},
      {"piaui", "PI"},
      {"rio de janeiro", "RJ"},
      {"rio grande do norte", "RN"},
      {"rio grande do sul", "RS"},
      {"rondonia", "RO"},
      {"roraima", "RR"},
      {"santa catarina", "SC"},
      {"sao paulo", "SP"},
      {"sergipe", "SE"},
      {"tocantins", "TO"},
  };
  return kEstados;
}

std::optional<std::string_view> siglaDoEstado(std::string_view nome) {
  for (const auto& [k, uf] : tabelaEstados())
    if (k == nome) return uf;
  return std::nullopt;
}

std::string ufNormalizar(std::string_view s) {
  const std::string t = comum::aparar(s);
  // Two characters are taken as a code without looking them up in the table.
  if (comum::comprimentoUtf16(t) == 2) return comum::maiusculas(t);
  // Must produce the form of the table's keys: "São  Paulo" becomes "sao paulo" and finds "SP".
  // The whole name has to match, so "mato grosso" is not confused with "mato grosso do sul".
  const std::string chave = colapsarEspacos(comum::removerAcentos(comum::minusculas(t)));
  if (const auto uf = siglaDoEstado(chave)) return std::string(*uf);
  // An unknown name falls back to its first two characters: "Sampa" gives "SA".
  return comum::maiusculas(comum::fatiaUtf16(t, 0, 2));
}

// ----------------------------------------------------------------------------- Estrutura

std::string condicional(std::string_view s, std::string_view quando, std::string_view valor,
                        std::string_view entao) {
  const std::string n = comum::minusculas(comum::aparar(s));
  const std::string v = comum::minusculas(comum::aparar(valor));
  // Any `quando` other than "vazio" and "contem" means equality. With "contem", an empty `valor`
  // is found in every text and so holds for all input.
  bool vale;
  if (quando == "vazio")
    vale = n.empty();
  else if (quando == "contem")
    vale = n.find(v) != std::string::npos;
  else
    vale = n == v;
  return vale ? std::string(entao) : std::string(s);
}

// Follows a dotted path: with {"a":[{"b":5}]}, "a.0.b" gives "5". Text that is not JSON comes back
// unchanged, but a path that leads nowhere gives an empty text.
std::string jsonValor(std::string_view s, std::string_view caminho) {
  using J = nlohmann::ordered_json;
  if (caminho.empty()) return std::string(s);
  // The last argument turns off exceptions, so a syntax error shows up as a discarded value.
  const J raiz = J::parse(s, nullptr, false);
  if (raiz.is_discarded()) return std::string(s);
  const J* atual = &raiz;
  std::size_t i = 0;
  // Each pass goes one level down, with `atual` pointing into `raiz` and no copy made. As the path
  // is cut at every dot, a key that contains a dot cannot be reached.
  while (true) {
    const auto p = caminho.find('.', i);
    const std::string_view chave =
        caminho.substr(i, p == std::string_view::npos ? std::string_view::npos : p - i);
    if (atual->is_object()) {
      const auto it = atual->find(std::string(chave));
      if (it == atual->end()) return {};
      atual = &*it;
    } else if (atual->is_array()) {
      // Only canonical indices ("0", "12") address an element.
      const bool indice = !chave.empty() && chave.size() <= 15 &&
                          std::all_of(chave.begin(), chave.end(), ehDigitoAscii) &&
                          (chave.size() == 1 || chave[0] != '0');
      if (!indice) return {};
      // The limit of 15 digits above keeps stoull within range, so it cannot throw here.
      const auto k = std::stoull(std::string(chave));
      if (k >= atual->size()) return {};
      atual = &(*atual)[k];
    } else {
      return {};
    }
    if (p == std::string_view::npos) break;
    i = p + 1;
  }
  switch (atual->type()) {
    case J::value_t::object:
    case J::value_t::array:
      return jsonCompacto(*atual);
    case J::value_t::string:
      return atual->get<std::string>();
    case J::value_t::boolean:
      return atual->get<bool>() ? "true" : "false";
    case J::value_t::number_integer:
    case J::value_t::number_unsigned:
    case J::value_t::number_float:
      return texto(numeroJson(*atual));
    default:
      // A JSON null ends here and gives an empty text, the same as a missing key.
      return {};
  }
}

}  // namespace quarvo::mapeamento
