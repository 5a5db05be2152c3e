/*
 * Reads dates written in several layouts, converts between dates and day counts, and formats dates
 * as text. lerData trims the input and offers it to five form readers in turn; the first that
 * returns a value wins, and each starts again from the beginning of the text. Only the
 * three-number form takes the requested OrdemData. diasDesdeEpoca and dataDeDias count in opposite
 * directions from 1970-01-01, and serialParaData combines them to turn a serial day number into a
 * date.
 */
#include "nucleo/mapeamento/leitores_data.h"

#include <cmath>
#include <cstdlib>

#include "nucleo/comum/numero.h"
#include "nucleo/comum/texto.h"
#include "nucleo/mapeamento/leitores_numero.h"
#include "nucleo/mapeamento/leitores_texto.h"

namespace quarvo::mapeamento {

namespace {

Data criarData(long long ano, long long mes, long long dia) {
  Data d;
  d.ano = ano;
  d.mes = static_cast<int>(mes);
  d.dia = static_cast<int>(dia);
  return d;
}

// A cursor over the text with the few pieces the date forms are made of. Digits are ASCII
// only; quantifiers are greedy, which for these forms finds the same match a backtracking
// matcher would.
struct Cursor {
  std::string_view s;
  std::size_t i = 0;

  bool fim() const { return i >= s.size(); }
  char atual() const { return i < s.size() ? s[i] : '\0'; }

  // Between min and max digits; their value (only the first 18 digits count: the date
  // parts read this way have at most four).
  std::optional<long long> digitos(std::size_t min, std::size_t max, std::size_t* lidos = nullptr) {
    std::size_t n = 0;
    long long v = 0;
    while (n < max && i + n < s.size() && ehDigitoAscii(s[i + n])) {
      if (n < 18) v = v * 10 + (s[i + n] - '0');
      ++n;
    }
    // With too few digits, neither the cursor nor *lidos changes.
    if (n < min) return std::nullopt;
    i += n;
    if (lidos) *lidos = n;
    return v;
  }
  bool um(std::string_view conjunto) {
    if (i < s.size() && conjunto.find(s[i]) != std::string_view::npos) {
      ++i;
      return true;
    }
    return false;
  }
  // Whitespace characters; how many were skipped.
  std::size_t espacos() {
    std::size_t n = 0;
    while (i < s.size()) {
      std::size_t j = i;
      if (!comum::ehEspaco(comum::proximoCaractere(s, j))) break;
      i = j;
      ++n;
    }
    return n;
  }
};

// Optional "T" or space, then h[h]:mm[:ss]. Leaves the cursor where it was when absent.
void lerHoraOpcional(Cursor& c, Data& d) {
  Cursor t = c;
  if (!t.um("T ")) return;
  const auto h = t.digitos(1, 2);
  if (!h || !t.um(":")) return;
  const auto m = t.digitos(2, 2);
  if (!m) return;
  d.hora = static_cast<int>(*h);
  d.minuto = static_cast<int>(*m);
  // Seconds are tried on a second copy, so for "10:20:5" the hour and minute are kept and the
  // cursor stops before ":5".
  Cursor seg = t;
  if (seg.um(":")) {
    if (const auto ss = seg.digitos(2, 2)) {
      d.segundo = static_cast<int>(*ss);
      t = seg;
    }
  }
  c = t;
}

std::optional<Data> formaSerial(std::string_view s) {
  Cursor c{s};
  if (!c.digitos(5, 5)) return std::nullopt;
  if (!c.fim()) {
    if (!c.um(".") || !c.digitos(1, s.size())) return std::nullopt;
    if (!c.fim()) return std::nullopt;
  }
  // The cursor only checked the layout; the value is read here, fraction included. Serials
  // strictly between 20000 and 80000 pass: "45292.5" gives 2024-01-01 at 12:00.
  const auto v = comum::lerNumeroInicial(s);
  if (!v || !(*v > 20000 && *v < 80000)) return std::nullopt;
  return serialParaData(*v);
}

std::optional<Data> formaAnoPrimeiro(std::string_view s) {
  Cursor c{s};
  const auto a = c.digitos(4, 4);
  if (!a || !c.um("-/")) return std::nullopt;
  const auto m = c.digitos(1, 2);
  if (!m || !c.um("-/")) return std::nullopt;
  const auto d = c.digitos(1, 2);
  if (!d) return std::nullopt;
  Data r = criarData(*a, *m, *d);
  // Text after the date or time is ignored: "2024-03-05T10:20:30.000Z" yields 10:20:30.
  lerHoraOpcional(c, r);
  return r;
}

std::optional<Data> formaOitoDigitos(std::string_view s) {
  if (s.size() != 8) return std::nullopt;
  for (const char ch : s)
    if (!ehDigitoAscii(ch)) return std::nullopt;
  auto num = [&](std::size_t p, std::size_t n) { return std::atoi(std::string(s.substr(p, n)).c_str()); };
  // Day, month and year without separators: "05032024" is 5 March 2024.
  return criarData(num(4, 4), num(2, 2), num(0, 2));
}

// A letter of the month word: a-z, à-ú in either case (as a case-insensitive [a-zà-ú]).
bool letraDeMes(char32_t c) {
  if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) return true;
  if (c >= 0xE0 && c <= 0xFA) return true;
  // 0xD7 is the multiplication sign, which sits among the accented capitals.
  return c >= 0xC0 && c <= 0xDA && c != 0xD7;
}

// Optional "de" (either case) followed by at least one whitespace character.
void deOpcional(Cursor& c) {
  // Works on a copy because "de" may begin the month itself: in "10 dezembro" no whitespace
  // follows "de", so the cursor stays at the "d".
  Cursor t = c;
  if (t.i + 2 <= t.s.size() && (t.s[t.i] | 0x20) == 'd' && (t.s[t.i + 1] | 0x20) == 'e') {
    t.i += 2;
    if (t.espacos() > 0) c = t;
  }
}

std::optional<int> mesPorNome(std::string_view palavra) {
  struct Mes {
    std::string_view nome;
    int mes;
  };
  static constexpr Mes kMeses[] = {
      {"jan", 1},     {"fev", 2},      {"mar", 3},       {"abr", 4},      {"mai", 5},       {"jun", 6},
      {"jul", 7},     {"ago", 8},      {"set", 9},       {"out", 10},     {"nov", 11},      {"dez", 12},
      {"january", 1}, {"february", 2}, {"march", 3},     {"april", 4},    {"may", 5},       {"june", 6},
      {"july", 7},    {"august", 8},   {"september", 9}, {"october", 10}, {"november", 11}, {"december", 12},
  };
  auto buscar = [](std::string_view k) -> std::optional<int> {
    for (const auto& m : kMeses)
      if (m.nome == k) return m.mes;
    return std::nullopt;
  };
  const std::string semAcento = comum::minusculas(comum::removerAcentos(palavra));
  // The first three letters decide when they are in the table, so "março" is found as "mar".
  // "february" gives "feb", which is not there, and is found by its full name below.
  if (auto m = buscar(comum::fatiaUtf16(semAcento, 0, 3))) return m;
  return buscar(comum::minusculas(palavra));
}

std::optional<Data> formaNomeDoMes(std::string_view s) {
  Cursor c{s};
  const auto dia = c.digitos(1, 2);
  if (!dia) return std::nullopt;
  c.espacos();
  deOpcional(c);
  const std::size_t inicioPalavra = c.i;
  std::size_t letras = 0;
  while (!c.fim()) {
    std::size_t j = c.i;
    if (!letraDeMes(comum::proximoCaractere(s, j))) break;
    c.i = j;
    ++letras;
  }
  // Counts characters, not bytes, so an accented letter counts once.
  if (letras < 3) return std::nullopt;
  const std::string_view palavra = s.substr(inicioPalavra, c.i - inicioPalavra);
  c.um(".");
  c.espacos();
  deOpcional(c);
  const auto ano = c.digitos(2, 4);
  if (!ano) return std::nullopt;
  const auto mes = mesPorNome(palavra);
  if (!mes) return std::nullopt;
  return criarData(anoQuatroDigitos(*ano), *mes, static_cast<int>(*dia));
}

std::optional<Data> formaTresNumeros(std::string_view s, OrdemData ordem) {
  Cursor c{s};
  std::size_t digitosA = 0;
  const auto a = c.digitos(1, 4, &digitosA);
  if (!a || !c.um("/.-")) return std::nullopt;
  const auto b = c.digitos(1, 2);
  if (!b || !c.um("/.-")) return std::nullopt;
  const auto cc = c.digitos(2, 4);
  if (!cc) return std::nullopt;
  Data r;
  // Four leading digits mean year first whatever the order asked for. Dotted dates such as
  // "2024.03.05" get here because formaAnoPrimeiro accepts only "-" and "/".
  if (ordem == OrdemData::Ymd || digitosA == 4) {
    r = criarData(*a, static_cast<int>(*b), static_cast<int>(*cc));
  } else {
    long long dia = *a;
    long long mes = *b;
    // Auto reads day first unless only the swap can work: "03/25/2024" becomes 25 March, while
    // "03/04/2024" stays 3 April.
    if (ordem == OrdemData::Mdy || (ordem == OrdemData::Auto && *b > 12 && *a <= 12)) {
      mes = *a;
      dia = *b;
    }
    r = criarData(anoQuatroDigitos(*cc), static_cast<int>(mes), static_cast<int>(dia));
  }
  // Checked after the swap, so one test serves every order; "13/25/2024" in Auto is not swapped
  // and fails here with month 25.
  if (r.mes < 1 || r.mes > 12 || r.dia < 1 || r.dia > 31) return std::nullopt;
  lerHoraOpcional(c, r);
  return r;
}

// Rounds down where C++ division truncates toward zero: divPiso(-1, 12) is -1, not 0. The date
// arithmetic needs this for months below 1 and for negative years or day counts.
long long divPiso(long long a, long long b) {
  return a / b - ((a % b != 0) && ((a < 0) != (b < 0)));
}

std::string doisDigitos(long long v) {
  std::string r = std::to_string(v);
  if (r.size() < 2) r.insert(0, 2 - r.size(), '0');
  return r;
}

}  // namespace

OrdemData ordemDataDe(std::string_view s) {
  if (s == "dmy") return OrdemData::Dmy;
  if (s == "mdy") return OrdemData::Mdy;
  if (s == "ymd") return OrdemData::Ymd;
  return OrdemData::Auto;
}

long long anoQuatroDigitos(long long ano) {
  // Short years pivot at 30: 30 becomes 2030 and 31 becomes 1931.
  if (ano >= 1000) return ano;
  if (ano <= 30) return 2000 + ano;
  return 1900 + ano;
}

std::optional<Data> lerData(std::string_view entrada, OrdemData ordem) {
  const std::string aparado = comum::aparar(entrada);
  const std::string_view s = aparado;
  if (s.empty()) return std::nullopt;
  if (auto d = formaSerial(s)) return d;
  if (auto d = formaAnoPrimeiro(s)) return d;
  if (auto d = formaOitoDigitos(s)) return d;
  if (auto d = formaNomeDoMes(s)) return d;
  return formaTresNumeros(s, ordem);
}

long long diasDesdeEpoca(long long ano, long long mes, long long dia) {
  // Month carried into the year first, then days from 1970-01-01 of the 1st (H. Hinnant's
  // days_from_civil), then the day offset.
  const long long y0 = ano + divPiso(mes - 1, 12);
  // Months outside 1 to 12 are allowed: month 14 of 2023 becomes February 2024, and month 0
  // becomes December of the year before.
  const long long m = mes - 1 - divPiso(mes - 1, 12) * 12 + 1;
  // Years are counted from March, so January and February belong to the previous one and the leap
  // day falls at its end.
  const long long y = m <= 2 ? y0 - 1 : y0;
  const long long era = divPiso(y, 400);
  const long long yoe = y - era * 400;
  const long long mp = (m + 9) % 12;
  // Days before the month, with March as mp 0: April has mp 1 and gives 155 / 5 = 31.
  const long long doy = (153 * mp + 2) / 5;
  const long long doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468 + (dia - 1);
}

// Takes days since 1970-01-01, negative ones included. For 0, the shifted count 719468 gives era
// 4, doe 135080, yoe 369 and doy 306, which is 1 January 1970.
Data dataDeDias(long long z) {
  z += 719468;
  const long long era = divPiso(z, 146097);
  const long long doe = z - era * 146097;
  // The correction terms take out the leap days, so dividing by 365 gives the year within the
  // 400-year era.
  const long long yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const long long doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const long long mp = (5 * doy + 2) / 153;
  const long long d = doy - (153 * mp + 2) / 5 + 1;
  const long long m = mp < 10 ? mp + 3 : mp - 9;
  const long long y = yoe + era * 400 + (m <= 2 ? 1 : 0);
  return criarData(y, static_cast<int>(m), static_cast<int>(d));
}

int diasNoMes(long long ano, int mes) {
  static constexpr int kDias[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // An invalid month yields 0 days instead of indexing outside the table.
  if (mes < 1 || mes > 12) return 0;
  const bool bissexto = (ano % 4 == 0 && ano % 100 != 0) || ano % 400 == 0;
  return mes == 2 && bissexto ? 29 : kDias[mes - 1];
}

std::optional<Data> serialParaData(double serial) {
  if (!std::isfinite(serial)) return std::nullopt;
  const double piso = std::floor(serial);
  // Bounds the value before the cast, since converting a double that does not fit in long long is
  // undefined.
  if (std::fabs(piso) > 100000000.0) return std::nullopt;
  long long dias = static_cast<long long>(piso);
  // As piso rounds down, the fraction is never negative: serial -0.25 is day -1 plus 0.75, or
  // 1899-12-29 at 18:00.
  long long segundos = static_cast<long long>(arredondarMeioParaCima((serial - piso) * 86400));
  if (segundos >= 86400) {
    // Rounded up to midnight: the next day, without time.
    ++dias;
    segundos = 0;
  }
  Data d = dataDeDias(diasDesdeEpoca(1899, 12, 30) + dias);
  // A whole serial leaves the time fields unset, which marks a date without time.
  if (segundos > 0) {
    d.hora = static_cast<int>(segundos / 3600);
    d.minuto = static_cast<int>(segundos / 60 % 60);
    d.segundo = static_cast<int>(segundos % 60);
  }
  return d;
}

std::string formatarDataIso(const Data& d) {
  return std::to_string(d.ano) + "-" + doisDigitos(d.mes) + "-" + doisDigitos(d.dia);
}

std::string formatarDataBr(const Data& d) {
  return doisDigitos(d.dia) + "/" + doisDigitos(d.mes) + "/" + std::to_string(d.ano);
}

std::string formatarDataIsoCompleta(const Data& d) {
  // Missing time parts are written as zeros, so a date without time ends in 00:00:00.
  return formatarDataIso(d) + " " + doisDigitos(d.hora.value_or(0)) + ":" +
         doisDigitos(d.minuto.value_or(0)) + ":" + doisDigitos(d.segundo.value_or(0));
}

}  // namespace quarvo::mapeamento
