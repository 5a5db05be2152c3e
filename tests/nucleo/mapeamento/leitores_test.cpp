/*
 * Pins how loosely typed cell text is read as numbers, cleaned text and dates, mostly through
 * tables of input and expected output. The text-returning number readers hand back input they
 * cannot interpret, while the value and date readers return an empty optional instead. Date cases
 * go through two local helpers that parse and then format, so each one covers both directions at
 * once. The remaining checks cover rounding, serial dates and calendar arithmetic directly.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>

#include "nucleo/mapeamento/leitores_data.h"
#include "nucleo/mapeamento/leitores_numero.h"
#include "nucleo/mapeamento/leitores_texto.h"

using namespace quarvo::mapeamento;

TEST(LeitoresNumero, LeituraAutomatica) {
  // With a single kind of separator, exactly three digits after it mean thousands: "1,234" is 1234
  // and even "0,500" is 500, but "1,2345" is 1.2345. When both kinds appear, the last one is the
  // decimal mark. Parentheses negate, a percent sign is dropped without dividing, and trailing
  // text after a number is ignored.
  const std::pair<const char*, const char*> casos[] = {
      {"1.234", "1234"},
      {"1,234", "1234"},
      {"1,5", "1.5"},
      {"1.5", "1.5"},
      {"0,500", "500"},
      {"1.234.567,89", "1234567.89"},
      {"R$ 1.500,00", "1500"},
      {"(150,00)", "-150"},
      {"1,234.56", "1234.56"},
      {"-1.234,5", "-1234.5"},
      {"1.234.567", "1234567"},
      {"12.50%", "12.5"},
      {"1e3", "1000"},
      {"10 kg", "10"},
      {"US$ 2,000.00", "2000"},
      {"1 234,56", "1234.56"},
      {"€5", "5"},
      {"  12  ", "12"},
      {"", ""},
      {"R$", ""},
      {"abc", "abc"},
      {"1,2345", "1.2345"},
      {"1,23x", "1.23"},
      {"-0", "0"},
      // Dots followed by three digits are thousands; what is no number then stays as it was
      // (rather than reading 0).
      {"x.123", "x.123"},
      {"(1.500)", "(1.500)"},
  };
  for (const auto& [entrada, esperado] : casos) EXPECT_EQ(lerNumero(entrada), esperado) << entrada;
  EXPECT_EQ(lerNumeroValor("1.234"), 1234);
  EXPECT_EQ(lerNumeroValor("(150,00)"), -150);
  EXPECT_EQ(lerNumeroValor("abc"), std::nullopt);
  // The text reader turns a lone currency sign into an empty string; the value reader reports that
  // there is no number, not zero.
  EXPECT_EQ(lerNumeroValor("R$"), std::nullopt);
  EXPECT_EQ(lerNumeroValor("(1.500)"), std::nullopt);
}

TEST(LeitoresNumero, BrasileiroEAmericano) {
  // Here dots are always grouping and the last comma is the decimal mark, so "1,234.56" loses its
  // dot and becomes 1.23456, and "1,2,3" becomes 12.3.
  const std::pair<const char*, const char*> br[] = {
      {"1.234,56", "1234.56"}, {"1,234.56", "1.23456"}, {"12,", "12"}, {",", ","},        {"-5", "-5"},
      {"(5)", "-5"},           {"abc", "abc"},          {"", ""},      {"1,2,3", "12.3"}, {",5", "0.5"},
      {"- 1,5", "-1.5"},       {"(-3)", "-3"},
  };
  for (const auto& [entrada, esperado] : br) EXPECT_EQ(lerNumeroBr(entrada), esperado) << entrada;
  // The mirror image: commas are dropped and the dot is decimal, so "1.234,56" becomes 1.23456.
  const std::pair<const char*, const char*> us[] = {
      {"1,234.56", "1234.56"}, {"1.234,56", "1.23456"}, {"abc", "abc"}, {"R$", "R$"}, {"-1,000", "-1000"},
  };
  for (const auto& [entrada, esperado] : us) EXPECT_EQ(lerNumeroUs(entrada), esperado) << entrada;
}

TEST(LeitoresNumero, LimpezaDeMoedaEUnidades) {
  // Cleaning removes currency signs, units and inner spaces in any case but leaves separators
  // alone for the readers to judge. Units match inside words as well, which is how "Unidade" loses
  // its first two letters.
  const std::pair<const char*, const char*> casos[] = {
      {"R$ 1.500,00", "1.500,00"},
      {"10 KG", "10"},
      {"5 un.", "5"},
      {"3 UN", "3"},
      {"2m²", "2"},
      {"us$7", "7"},
      {"5%", "5"},
      {"12 cm", "12"},
      {"3mm", "3"},
      {"\xC2\xA0"
       "1\t2",
       "12"},
      // One pass, left to right: removing a token does not form a new one.
      {"kkgg", "kg"},
      {"ckgm", "cm"},
      {"Unidade", "idade"},
  };
  for (const auto& [entrada, esperado] : casos) EXPECT_EQ(limparNumero(entrada), esperado) << entrada;
}

// Ties go towards positive infinity, not away from zero, so 2.5 gives 3 and -2.5 gives -2.
TEST(LeitoresNumero, ArredondamentoComoMathRound) {
  EXPECT_EQ(arredondarMeioParaCima(2.5), 3);
  EXPECT_EQ(arredondarMeioParaCima(-2.5), -2);
  // Adding 0.5 and taking the floor would fail here, since the sum rounds up to exactly 1.
  EXPECT_EQ(arredondarMeioParaCima(0.49999999999999994), 0);
  EXPECT_EQ(arredondarMeioParaCima(-0.4), 0);
  // Above 2^52 a double has no fraction bits, so adding 0.5 would itself round and change this odd
  // integer.
  EXPECT_EQ(arredondarMeioParaCima(4503599627370497.0), 4503599627370497.0);
  EXPECT_TRUE(std::isinf(arredondarMeioParaCima(HUGE_VAL)));
}

TEST(LeitoresTexto, EspacosEDigitos) {
  // The no-break space and the narrow no-break space count as whitespace, and a mixed run shrinks
  // to one plain space.
  EXPECT_EQ(colapsarEspacos("  Ana \xC2\xA0\xE2\x80\xAF  Paula\t\n"), "Ana Paula");
  EXPECT_EQ(colapsarEspacos("\xEF\xBB\xBF"), "");
  // Only ASCII digits are kept; the Arabic-Indic three at the end is dropped.
  EXPECT_EQ(somenteDigitos("(11) 98765-4321 ٣"), "11987654321");
  EXPECT_EQ(removerEspacos(" a b\xC2\xA0"
                           "c "),
            "abc");
}

namespace {

// A failed parse becomes a word that no formatted date can equal, so rejections fit in the same
// table as dates.
std::string iso(std::string_view s, OrdemData ordem = OrdemData::Auto) {
  const auto d = lerData(s, ordem);
  return d ? formatarDataIso(*d) : "nada";
}

std::string completa(std::string_view s) {
  const auto d = lerData(s);
  return d ? formatarDataIsoCompleta(*d) : "nada";
}

}  // namespace

TEST(LeitoresData, SeteFormas) {
  // An ambiguous date such as 05/06/2026 is read day first, and the order flips only when the
  // second number cannot be a month. Bare digits depend on their count: eight are day, month and
  // year, while five are a serial day number accepted only within a range, so 46249 is a date but
  // 20000 and 80000 are not.
  const std::pair<const char*, const char*> casos[] = {
      {"15/08/2026", "2026-08-15"},
      {"2026-08-15", "2026-08-15"},
      {"15082026", "2026-08-15"},
      {"15 de agosto de 2026", "2026-08-15"},
      {"46249", "2026-08-15"},
      {"08/15/2026", "2026-08-15"},  // second number above 12: month first
      {"05/06/2026", "2026-06-05"},
      {"2026-13-45", "2026-13-45"},  // year first: taken as written
      {"31/02/2026", "2026-02-31"},  // day up to 31, no calendar test
      {"2026.08.15", "2026-08-15"},
      {"15.08.26", "2026-08-15"},
      {"2026/8/5", "2026-08-05"},
      {"15/08/2026abc", "2026-08-15"},
      {"  15-08-2026  ", "2026-08-15"},
      {"1 jan 26", "2026-01-01"},
      {"3 Março 2026", "2026-03-03"},
      {"15 December 2026", "2026-12-15"},
      {"10 MAY 2026", "2026-05-10"},
      {"03MAR2026", "2026-03-03"},
      {"15 DE AGO. DE 2026", "2026-08-15"},
      {"15 dec 2026", "nada"},  // neither "dec" nor the whole word is in the table
      {"13/13/2026", "nada"},
      {"32/01/2026", "nada"},
      {"20000", "nada"},
      {"80000", "nada"},
      {"12345", "nada"},
      {"123456", "nada"},
      {"", "nada"},
      {"abc", "nada"},
      {"1/2/3", "nada"},
  };
  for (const auto& [entrada, esperado] : casos) EXPECT_EQ(iso(entrada), esperado) << entrada;
}

TEST(LeitoresData, OrdemEAnoDeDoisDigitos) {
  // The century changes between 30 and 31: 30 becomes 2030 and 31 becomes 1931.
  EXPECT_EQ(iso("1/2/31"), "1931-02-01");
  EXPECT_EQ(iso("1/2/30"), "2030-02-01");
  EXPECT_EQ(iso("1/2/99"), "1999-02-01");
  EXPECT_EQ(iso("1/2/00"), "2000-02-01");
  EXPECT_EQ(iso("05/06/2026", OrdemData::Mdy), "2026-05-06");
  EXPECT_EQ(iso("05/06/2026", OrdemData::Dmy), "2026-06-05");
  // An explicit order disables the automatic swap, so a month of 15 is rejected here although Auto
  // accepts the same text.
  EXPECT_EQ(iso("08/15/2026", OrdemData::Dmy), "nada");
  EXPECT_EQ(iso("26/08/15", OrdemData::Ymd), "26-08-15");  // year first: no two-digit rule
  EXPECT_EQ(ordemDataDe("mdy"), OrdemData::Mdy);
  // An unknown order name falls back to Auto.
  EXPECT_EQ(ordemDataDe("xyz"), OrdemData::Auto);
  EXPECT_EQ(anoQuatroDigitos(1000), 1000);
  EXPECT_EQ(anoQuatroDigitos(999), 2899);  // neither rule: 1900 + year
}

TEST(LeitoresData, HorasESeriais) {
  EXPECT_EQ(completa("2026-08-15T10:30"), "2026-08-15 10:30:00");
  EXPECT_EQ(completa("2026-08-15 10:30:45"), "2026-08-15 10:30:45");
  EXPECT_EQ(completa("15/08/2026 8:05"), "2026-08-15 08:05:00");
  EXPECT_EQ(completa("15/08/2026"), "2026-08-15 00:00:00");
  // The fraction of a serial is the share of the day: .5 is noon and .75 is 18:00.
  EXPECT_EQ(completa("46249.5"), "2026-08-15 12:00:00");
  EXPECT_EQ(completa("46249.75"), "2026-08-15 18:00:00");
  // Direct conversion accepts small serials that lerData refuses as text. Day 0 is 1899-12-30,
  // which puts 61 on 1900-03-01.
  EXPECT_EQ(formatarDataIso(*serialParaData(1)), "1899-12-31");
  EXPECT_EQ(formatarDataIso(*serialParaData(61)), "1900-03-01");
  // A fraction that rounds to midnight moves to the next day, without time.
  const auto quaseMeiaNoite = serialParaData(46249.999999999);
  EXPECT_EQ(formatarDataIso(*quaseMeiaNoite), "2026-08-16");
  EXPECT_FALSE(quaseMeiaNoite->hora.has_value());
  // Values that are not finite or lie far outside the calendar must give no date.
  EXPECT_FALSE(serialParaData(NAN).has_value());
  EXPECT_FALSE(serialParaData(1e12).has_value());
}

TEST(LeitoresData, SaidasECalendario) {
  Data d;
  d.ano = 5;
  d.mes = 1;
  d.dia = 2;
  // Month and day are padded to two digits, but the year is written as it is.
  EXPECT_EQ(formatarDataIso(d), "5-01-02");
  EXPECT_EQ(formatarDataBr(d), "02/01/5");
  // With only the hour set, the missing minutes and seconds print as 00.
  d.hora = 7;
  EXPECT_EQ(formatarDataIsoCompleta(d), "5-01-02 07:00:00");
  EXPECT_EQ(diasNoMes(2024, 2), 29);
  EXPECT_EQ(diasNoMes(2026, 2), 28);
  // Century years are leap only when divisible by 400, hence 28 days in 1900 and 29 in 2000.
  EXPECT_EQ(diasNoMes(1900, 2), 28);
  EXPECT_EQ(diasNoMes(2000, 2), 29);
  EXPECT_EQ(diasDesdeEpoca(1970, 1, 1), 0);
  // Out-of-range parts carry over: month 13 is January 2027, and day 45 passes its 31 days to
  // reach 14 February. Day 0 likewise steps back to the end of the previous month.
  EXPECT_EQ(formatarDataIso(dataDeDias(diasDesdeEpoca(2026, 13, 45))), "2027-02-14");
  EXPECT_EQ(formatarDataIso(dataDeDias(diasDesdeEpoca(2026, 3, 0))), "2026-02-28");
  // Years before zero must survive the round trip through a day count.
  EXPECT_EQ(formatarDataIso(dataDeDias(diasDesdeEpoca(-1, 1, 1))), "-1-01-01");
}
