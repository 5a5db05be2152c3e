/*
 * Pins down how a number and its format code become the text of a cell. FormatoNumero is built
 * from custom codes or from those that codigoFormatoEmbutido gives for built-in ids; dataDoSerial
 * and textoDeData cover the step from serial to date, and textoDaCelula the final text of typed
 * values. The boolean passed to formatar and dataDoSerial selects the 1904 date system.
 */
#include "nucleo/leitura/planilha_formato.h"

#include <gtest/gtest.h>

#include "nucleo/leitura/planilha.h"

namespace quarvo::leitura {
namespace {

struct Caso {
  const char* formato;
  double valor;
  const char* esperado;
};

TEST(PlanilhaFormato, TextoExibidoPorFormato) {
  // Some rows traced: "#,##0," divides 1234567 by a thousand, and 1234.567 rounds to 1,235. The
  // double nearest 2.675 lies slightly below it, so 2.68 needs rounding on the decimal digits. In
  // 46387.6041666667 the fraction times 24 is 14.5 hours, hence 14:30. A value that rounds to
  // zero, such as -0.001, loses its minus sign.
  const Caso casos[] = {
      // General: integers exactly, 15 significant digits otherwise.
      {"General", 42, "42"},
      {"General", 0.1 + 0.2, "0.3"},
      {"General", -1.5, "-1.5"},
      {"General", 12345678909, "12345678909"},
      {"General", 1e21, "1e+21"},
      {"General", 1.5e-7, "1.5e-7"},
      // Fixed decimals, rounding half away from zero on the decimal digits.
      {"0", 2.5, "3"},
      {"0.00", 2.675, "2.68"},
      {"0.00", -0.001, "0.00"},
      {"0.0", -1.25, "-1.3"},
      {"#.##", 0.5, ".5"},
      {"000", 7, "007"},
      // Grouping and scaling.
      {"#,##0", 1234567, "1,234,567"},
      {"#,##0.00", 1234567.891, "1,234,567.89"},
      {"#,##0.00", -1234.5, "-1,234.50"},
      {"#,##0,", 1234567, "1,235"},
      // Percentages.
      {"0%", 0.125, "13%"},
      {"0.00%", 0.125, "12.50%"},
      // Currency, literals, sections.
      {"\"R$\" #,##0.00", 1234.5, "R$ 1,234.50"},
      {"[$R$-416] #,##0.00", 99, "R$ 99.00"},
      {"\"$\"#,##0.00_);\\(\"$\"#,##0.00\\)", -5, "($5.00)"},
      {"#,##0.00;[Red]-#,##0.00", -5, "-5.00"},
      {"0.00;(0.00);\"zero\"", 0, "zero"},
      {"000\\.000\\.000\\-00", 12345678909, "123.456.789-09"},
      {"00000-000", 1310100, "01310-100"},
      // Scientific.
      {"0.00E+00", 12345, "1.23E+04"},
      {"0.00E+00", 0.00012, "1.20E-04"},
      // Text format shows the number in General.
      {"@", 3.5, "3.5"},
      // Dates become yyyy-mm-dd, with the time when there is one.
      {"dd/mm/yyyy", 46387, "2026-12-31"},
      {"m/d/yy", 46387.5, "2026-12-31 12:00:00"},
      {"dd/mm/yyyy hh:mm", 46387.6041666667, "2026-12-31 14:30:00"},
      {"[$-F800]dddd\\,\\ mmmm\\ dd\\,\\ yyyy", 46387, "2026-12-31"},
      {"mmm-yy", 45292, "2024-01-01"},
      // Times are rendered by their pattern.
      {"h:mm", 0.6041666667, "14:30"},
      {"hh:mm:ss", 0.5 + 1.0 / 86400, "12:00:01"},
      {"h:mm AM/PM", 0.6041666667, "2:30 PM"},
      {"[h]:mm", 1.5, "36:00"},
      {"mm:ss.0", 61.3 / 86400, "01:01.3"},
  };
  for (const auto& c : casos) {
    EXPECT_EQ(FormatoNumero(c.formato).formatar(c.valor, false), c.esperado) << c.formato << " / " << c.valor;
  }
}

TEST(PlanilhaFormato, FormatosEmbutidosReconhecemDatas) {
  for (unsigned id : {14u, 15u, 16u, 17u, 22u})
    EXPECT_TRUE(FormatoNumero(codigoFormatoEmbutido(id)).ehData()) << id;
  // Ids 20, 21, 45 and 46 are times or durations: ehData is true for calendar dates only.
  for (unsigned id : {0u, 1u, 2u, 9u, 10u, 20u, 21u, 45u, 46u, 49u})
    EXPECT_FALSE(FormatoNumero(codigoFormatoEmbutido(id)).ehData()) << id;
  EXPECT_EQ(FormatoNumero(codigoFormatoEmbutido(10)).formatar(0.5, false), "50.00%");
  EXPECT_EQ(FormatoNumero(codigoFormatoEmbutido(4)).formatar(1000, false), "1,000.00");
  // An id without a built-in code still has to give a usable format, here one that shows 2.5 as it
  // is.
  EXPECT_EQ(FormatoNumero(codigoFormatoEmbutido(999)).formatar(2.5, false), "2.5");
}

TEST(PlanilhaFormato, SistemasDeData) {
  // 1900: serial 1 is 1900-01-01, 60 is the phantom 29 February, 61 is 1 March.
  EXPECT_EQ(textoDeData(*dataDoSerial(1, false)), "1900-01-01");
  EXPECT_EQ(textoDeData(*dataDoSerial(60, false)), "1900-02-29");
  EXPECT_EQ(textoDeData(*dataDoSerial(61, false)), "1900-03-01");
  // 0.999999 of a day is 86399.9136 seconds, which rounds to a full day, so the date moves from 1
  // to 2 January and no time is shown.
  EXPECT_EQ(textoDeData(*dataDoSerial(45658.999999, false)), "2025-01-02");
  // 1904: serial 0 is 1904-01-01.
  EXPECT_EQ(textoDeData(*dataDoSerial(0, true)), "1904-01-01");
  // 1904 is a leap year, so serial 366 is the first day of 1905 and the half adds twelve hours.
  EXPECT_EQ(textoDeData(*dataDoSerial(366.5, true)), "1905-01-01 12:00:00");
  EXPECT_EQ(FormatoNumero("yyyy-mm-dd").formatar(0, true), "1904-01-01");
  EXPECT_FALSE(dataDoSerial(-1, false));
  // The last serial of year 9999 is 2958465, so 3e6 has no date.
  EXPECT_FALSE(dataDoSerial(3e6, false));
  // Out of the calendar: the number stays a number.
  EXPECT_EQ(FormatoNumero("dd/mm/yyyy").formatar(-3, false), "-3");
}

TEST(PlanilhaFormato, TextoDaCelula) {
  EXPECT_EQ(textoDaCelula(ValorCelula()), "");
  EXPECT_EQ(textoDaCelula(ValorCelula(true)), "Sim");
  EXPECT_EQ(textoDaCelula(ValorCelula(false)), "Não");
  EXPECT_EQ(textoDaCelula(ValorCelula(2.5)), "2.5");
  EXPECT_EQ(textoDaCelula(ValorCelula(std::string("\u00a0 Ana \t"))), "Ana");
  EXPECT_EQ(textoDaCelula(ValorCelula(DataCelula{2026, 2, 3, 0, 0, 0})), "2026-02-03");
  EXPECT_EQ(textoDaCelula(ValorCelula(DataCelula{2026, 2, 3, 4, 5, 6})), "2026-02-03 04:05:06");
  // One second is enough to bring the time back; only exact midnight leaves it out.
  EXPECT_EQ(textoDaCelula(ValorCelula(DataCelula{2026, 2, 3, 0, 0, 1})), "2026-02-03 00:00:01");
}

}  // namespace
}  // namespace quarvo::leitura
