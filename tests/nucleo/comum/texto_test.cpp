/*
 * Pins down the number and text helpers at their edges, mostly with tables of an input and its
 * exact expected result. The number tests cover JavaScript-style printing and the reading of a
 * leading number. The text tests move between UTF-8 bytes and UTF-16 units, so a length or offset
 * has to be read in the unit of the function under test. Malformed input is written as byte
 * escapes, because the helpers must give a defined result for it too.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "nucleo/comum/numero.h"
#include "nucleo/comum/tamanho.h"
#include "nucleo/comum/texto.h"

using namespace quarvo::comum;

TEST(Numero, TextoDeNumeroComoJavaScript) {
  // Plain notation holds from 0.000001 up to just below 1e21; outside that range an exponent
  // appears. Negative zero loses its sign. Where a literal has no exact double, the text shows the
  // nearest one: 9007199254740993 prints as 9007199254740992.
  const std::pair<double, const char*> casos[] = {
      {0.0, "0"},
      {-0.0, "0"},
      {1.0, "1"},
      {-1.5, "-1.5"},
      {0.1 + 0.2, "0.30000000000000004"},
      {1e21, "1e+21"},
      {1e20, "100000000000000000000"},
      {123456789012345680000.0, "123456789012345680000"},
      {1e-7, "1e-7"},
      {1.5e-7, "1.5e-7"},
      {0.000001, "0.000001"},
      {1234.5678, "1234.5678"},
      {2.5e25, "2.5e+25"},
      {100, "100"},
      {1.0 / 3, "0.3333333333333333"},
      // Awkward doubles, each against what JavaScript's String(x) prints.
      {123e-20, "1.23e-18"},
      {5e-324, "5e-324"},
      {1.5e-323, "1.5e-323"},
      {9007199254740993.0, "9007199254740992"},
      {1.7976931348623157e308, "1.7976931348623157e+308"},
      {9.999999999999999e20, "999999999999999900000"},
      {12345678901234567890.0, "12345678901234567000"},
      {0.000001234, "0.000001234"},
      {1.2e-6, "0.0000012"},
      {-1e-7, "-1e-7"},
      {4.35 * 100, "434.99999999999994"},
      {1.005 * 1000, "1004.9999999999999"},
      {NAN, "NaN"},
      {HUGE_VAL, "Infinity"},
      {-HUGE_VAL, "-Infinity"},
  };
  for (const auto& [v, esperado] : casos) EXPECT_EQ(textoDeNumero(v), esperado) << v;
}

TEST(Numero, LeituraDoNumeroInicial) {
  struct Caso {
    const char* texto;
    std::optional<double> valor;
  };
  // Leading spaces are skipped and the longest valid prefix is read: "-3.5e2x" gives -350, and
  // "1e+" falls back to 1 because its exponent has no digits. Overflow gives infinity, not an
  // empty result. The no-break space and "42" are separate literals because the hex escape would
  // otherwise swallow the digits.
  const Caso casos[] = {
      {"  12abc", 12},
      {"-3.5e2x", -350},
      {".5", 0.5},
      {"5.", 5},
      {"+7", 7},
      {"1e", 1},
      {"1e+", 1},
      {"\xC2\xA0"
       "42",
       42},
      {"abc", std::nullopt},
      {"", std::nullopt},
      {".", std::nullopt},
      {"-", std::nullopt},
      {"-.5", -0.5},
      {"1.2.3", 1.2},
      {"1e400", HUGE_VAL},
      {"1,5", 1},
  };
  for (const auto& c : casos) EXPECT_EQ(lerNumeroInicial(c.texto), c.valor) << c.texto;
}

TEST(Texto, ComprimentoECorteEmUnidadesUtf16) {
  // The same text takes 6 bytes in UTF-8, so a byte count would fail here.
  EXPECT_EQ(comprimentoUtf16("ação"), 4u);
  EXPECT_EQ(comprimentoUtf16("a😀b"), 4u);  // the emoji takes two units
  EXPECT_EQ(fatiaUtf16("ação", 1, 3), "çã");
  // A negative start counts back from the end, and the end defaults to the end of the text.
  EXPECT_EQ(fatiaUtf16("ação", -2), "ão");
  EXPECT_EQ(fatiaUtf16("abc", 2, 1), "");
  EXPECT_EQ(fatiaUtf16("a😀b", 0, 2), "a\xEF\xBF\xBD");  // cut through a surrogate pair
}

TEST(Texto, LimitesSemEspacoConcordamComAparar) {
  // Stray and truncated bytes are included because they are pieces of multi-byte spaces: a scan
  // that looks at single bytes could cut them off as if they were whole ones.
  const char* casos[] = {"",
                         " ",
                         "  x ",
                         "x",
                         "\xC2\xA0\xE2\x80\x87 x y\t\xE2\x80\xAF\xEF\xBB\xBF",
                         "Jos\xC3\xA9 ",
                         "\xA0 a \xA0",
                         "a\xE2\x80",
                         "\xE2\x80\xAF",
                         "\x80\xE2\x80\xAF",
                         "\xF0\x9F\x98\x80 \n",
                         "\xC2\xC2\xA0",
                         "b\xE3\x80\x80"};
  for (const char* c : casos) {
    const std::string_view s = c;
    // The bounds are byte offsets, with the end exclusive. When nothing but spaces is present they
    // must coincide, so that the slice is empty.
    const auto [a, b] = limitesSemEspaco(s);
    EXPECT_EQ(std::string(s.substr(a, b - a)), aparar(s)) << c;
  }
}

TEST(Texto, AparaComOConjuntoCompletoDeEspacos) {
  EXPECT_EQ(aparar("\xC2\xA0\xE2\x80\x87 x y\t\xE2\x80\xAF\xEF\xBB\xBF"), "x y");
  EXPECT_EQ(apararInicio("  x "), "x ");
  EXPECT_EQ(apararFim("  x "), "  x");
  EXPECT_TRUE(ehEmBranco("\xC2\xA0 \n"));
  EXPECT_FALSE(ehEmBranco(" a "));
}

TEST(Texto, AcentosCaixaEColacao) {
  EXPECT_EQ(removerAcentos("Ação Çedilha"), "Acao Cedilha");
  EXPECT_EQ(chaveSemAcentos("JOSÉ"), "jose");
  EXPECT_EQ(maiusculas("ação"), "AÇÃO");
  // One letter becomes two here, so upper-casing cannot assume that the length stays the same.
  EXPECT_EQ(maiusculas("straße"), "STRASSE");
  // Plain byte order would put the accented letter after every ASCII letter, and this comparison
  // would fail.
  EXPECT_LT(compararPtBr("árvore", "casa"), 0);
  EXPECT_LT(compararPtBr("Éder", "Fábio"), 0);
  EXPECT_EQ(agruparMilhares(1234567), "1.234.567");
  EXPECT_EQ(agruparMilhares(-1000), "-1.000");
  EXPECT_EQ(agruparMilhares(999), "999");
}

TEST(Texto, TamanhoDeArquivo) {
  // Below 10 of a unit one decimal is shown, from 10 on none. The choice precedes rounding: 10239
  // / 1024 is just under 10 and prints "10.0 KB", while 10752 / 1024 = 10.5 prints "11 KB". TB is
  // the largest unit, so 2^51 bytes stay "2048 TB". Absent, zero and negative sizes give a dash.
  const std::pair<std::optional<double>, const char*> casos[] = {
      {std::nullopt, "-"},
      {0, "-"},
      {-5, "-"},
      {512, "512 B"},
      {1023, "1023 B"},
      {1536, "1.5 KB"},
      {20480, "20 KB"},
      {10239, "10.0 KB"},
      {10752, "11 KB"},
      {1048576, "1.0 MB"},
      {1073741824.0 * 1024 * 2048, "2048 TB"},
  };
  for (const auto& [bytes, esperado] : casos)
    EXPECT_EQ(formatarTamanho(bytes), esperado) << bytes.value_or(-1);
}

TEST(Texto, Utf8Invalido) {
  EXPECT_TRUE(utf8Valido("ação"));
  EXPECT_FALSE(utf8Valido("a\xE7\xE3o"));
  EXPECT_FALSE(utf8Valido("\xC3"));
  // The broken byte becomes one replacement character and the z after it survives, although the
  // lead byte announced a longer sequence.
  EXPECT_EQ(paraUtf8(paraUtf16("a\xE7z")), "a\xEF\xBF\xBDz");

  // The end of an ASCII run, across the eight-byte steps and from any start.
  const std::pair<std::pair<std::string, std::size_t>, std::size_t> ascii8[] = {
      {{"", 0}, 0},
      {{"abc", 0}, 3},
      {{"01234567é", 0}, 8},
      {{"0123456789abcdefé", 0}, 16},
      {{"é0123456789abcdef", 2}, 18},
      {{"ab\x80", 3}, 3},
  };
  for (const auto& [entrada, fim] : ascii8)
    EXPECT_EQ(fimAscii(entrada.first, entrada.second), fim) << entrada.first;

  // Where the first fault is, whether it is only a character cut by the end, and how many bytes
  // a decoder replaces by one U+FFFD there (the maximal ill-formed subpart). The long ASCII
  // runs go through the eight-byte path; each fault sits just past one.
  const std::string ascii = "0123456789abcdefg";  // 17 bytes
  struct Caso {
    std::string texto;
    // Equals the text's size when there is no fault. For the well-formed case that is 17 + 6 + 4
    // bytes.
    std::size_t erro;
    bool corte;
    std::size_t subparte;
  };
  // A sequence counts as cut only if the text ends inside it. The same three bytes of "😀" followed
  // by "!" are a plain fault, though the subpart is 3 bytes long both times.
  const Caso casos[] = {
      {"", 0, false, 0},
      {ascii + "ação😀", ascii.size() + 10, false, 0},        // all well-formed
      {ascii + "\xC0\x80", ascii.size(), false, 1},          // overlong NUL
      {ascii + "\xE0\x9F\xBF", ascii.size(), false, 1},      // overlong three-byte form
      {ascii + "\xED\xA0\x80", ascii.size(), false, 1},      // surrogate
      {ascii + "\xF4\x90\x80\x80", ascii.size(), false, 1},  // past U+10FFFF
      {ascii + "\xF5\x80\x80\x80", ascii.size(), false, 1},  // lead byte that never starts one
      {"ab\xE2\x28\xA1", 2, false, 1},                       // bad continuation byte
      {ascii + "\xE2\x82", ascii.size(), true, 2},           // "€" cut after two bytes
      {"\xF0\x9F\x98", 0, true, 3},
      {"\xF0\x9F\x98!", 0, false, 3},  // "😀" broken at its last byte
      {"é\x80é", 2, false, 1},         // lone continuation byte
  };
  for (const auto& c : casos) {
    bool corte = false;
    EXPECT_EQ(primeiroErroUtf8(c.texto, &corte), c.erro) << c.texto;
    EXPECT_EQ(corte, c.corte) << c.texto;
    EXPECT_EQ(utf8Valido(c.texto), c.erro == c.texto.size()) << c.texto;
    // For a valid text the offset equals the size, which substr allows. The rest is then empty and
    // the subpart is 0.
    EXPECT_EQ(subparteMalFormadaUtf8(std::string_view(c.texto).substr(c.erro)), c.subparte) << c.texto;
  }
}
