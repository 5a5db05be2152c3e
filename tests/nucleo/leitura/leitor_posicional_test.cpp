/*
 * Checks the reading of fixed-width text, where a field is given by a start position counted from
 * 1 and a length. The first tests take the pieces alone: cortarLinha cuts one line into cells,
 * passaFiltroRegistro decides whether a line is of the wanted record type, and sugerirLayout
 * derives fields from sample lines. The last two run them together through lerOrigem, with header
 * and trailer skipping, blank lines and the errors raised on opening.
 */
#include "nucleo/leitura/leitor_posicional.h"

#include <gtest/gtest.h>

#include <random>

#include "apoio_leitura.h"

using namespace quarvo::leitura;
using namespace quarvo::leitura::teste;
using V = std::vector<std::string>;
using Linhas = std::vector<Linha>;

namespace {

// Short form for the tables below: by default a field is trimmed and has no implied decimals.
ColunaPosicional col(const char* nome, std::int64_t inicio, std::int64_t tamanho, bool trim = true,
                     std::optional<int> decimais = std::nullopt) {
  return ColunaPosicional{nome, inicio, tamanho, trim, decimais};
}

}  // namespace

// Implied decimals apply only when the cut text is digits with an optional sign. Zeros on the left
// are dropped, or added when digits run short: with two decimals "0000012345" gives "123,45" and
// "5" gives "0,05". Other text passes unchanged.
TEST(CortarLinha, PosicoesAparoEDecimais) {
  struct Caso {
    std::string linha;
    ColunaPosicional coluna;
    std::string esperado;
  };
  const Caso casos[] = {
      {"ABCDEFGHIJ", col("c", 5, 3), "EFG"},
      {"ABC", col("c", 5, 3), ""},  // beyond the line's end
      {"ABCDEF", col("c", 5, 10), "EF"},
      {"ABC", col("c", 0, 2), "AB"},  // inicio below 1 counts from the start
      {"  x  ", col("c", 1, 5), "x"},
      {"  x  ", col("c", 1, 5, false), "  x  "},
      {"0000012345", col("v", 1, 10, true, 2), "123,45"},
      {"5", col("v", 1, 1, true, 2), "0,05"},
      {"-120", col("v", 1, 4, true, 1), "-12,0"},
      {"12A4", col("v", 1, 4, true, 2), "12A4"},
      {"  0012", col("v", 1, 6, false, 2), "  0012"},  // blanks kept: not a number
      {"  0012", col("v", 1, 6, true, 2), "0,12"},
      {"0000", col("v", 1, 4, true, 2), "0,00"},
      {"-", col("v", 1, 1, true, 2), "-"},
      {"007", col("v", 1, 3, true, 0), "007"},
      {"JOÃO SILVA", col("n", 1, 4), "JOÃO"},  // characters, not bytes
      {"a😀bc", col("n", 2, 2), "😀"},           // a character above U+FFFF takes two units
      {"a😀bc", col("n", 3, 2),
       "\xEF\xBF\xBD"
       "b"},  // a cut through it
  };
  for (const auto& c : casos) EXPECT_EQ(cortarLinha(c.linha, {c.coluna}), V{c.esperado}) << c.linha;
  // Overlapping fields are cut independently.
  EXPECT_EQ(cortarLinha("ABCDEFGH", {col("a", 1, 4), col("b", 3, 4), col("c", 20, 2)}),
            (V{"ABCD", "CDEF", ""}));
}

TEST(PassaFiltroRegistro, ComESemFiltro) {
  EXPECT_TRUE(passaFiltroRegistro("qualquer", std::nullopt));
  // The filter value is trimmed before the comparison, so " 3 " matches the 3 at position 8. A
  // line too short to reach that position is refused.
  const FiltroRegistro f{8, 1, " 3 "};
  EXPECT_TRUE(passaFiltroRegistro("0000001300", f));
  EXPECT_FALSE(passaFiltroRegistro("0000001400", f));
  EXPECT_FALSE(passaFiltroRegistro("000", f));
  EXPECT_TRUE(passaFiltroRegistro("1234567 x", FiltroRegistro{8, 1, ""}));
}

TEST(SugerirLayout, ColunasSeparadasPorBrancos) {
  using Campos = std::vector<std::pair<std::int64_t, std::int64_t>>;
  // Reduces a layout to start and length, leaving names and trim to the checks further down.
  auto campos = [](const std::vector<ColunaPosicional>& layout) {
    Campos r;
    for (const auto& c : layout) r.emplace_back(c.inicio, c.tamanho);
    return r;
  };
  EXPECT_EQ(campos(sugerirLayout({"0001 ANA   SP", "0002 BRUNO RJ"})), (Campos{{1, 4}, {6, 5}, {12, 2}}));
  // A gap counts only where each sample is blank. Position 11 holds the S of SP in one line, so
  // the second and third fields merge into one from 6 to 13.
  EXPECT_EQ(campos(sugerirLayout({"0001 ANA  SP", "0002 BRUNO RJ"})), (Campos{{1, 4}, {6, 8}}));
  EXPECT_EQ(campos(sugerirLayout({"", "   ", "a\tb c"})), (Campos{{1, 3}, {5, 1}}));  // a tab is not blank
  EXPECT_TRUE(sugerirLayout({"  ", ""}).empty());
  const auto layout = sugerirLayout({"AB  CD"});
  ASSERT_EQ(layout.size(), 2u);
  EXPECT_EQ(layout[1].nome, "Campo 2");
  EXPECT_TRUE(layout[1].trim);
  // Builds 61 one-letter fields to show the default cap of 60 and then an explicit one of 5.
  std::string larga;
  for (int i = 0; i < 61; ++i) larga += "x ";
  EXPECT_EQ(sugerirLayout({larga}).size(), 60u);
  EXPECT_EQ(sugerirLayout({larga}, 5).size(), 5u);
}

TEST(LeitorPosicional, CabecalhoFiltroEBlocos) {
  // Header, detail (type 3 at position 8) and trailer records.
  std::string texto = "HEADER 0 ARQUIVO\n";
  Linhas esperado;
  for (int i = 0; i < 500; ++i) {
    char buf[64];
    // The id fills positions 1 to 7, the type is at 8 and the value at 9 to 18.
    std::snprintf(buf, sizeof buf, "%07d3%010d\n", i, i * 7);
    texto += buf;
    if (i % 3 == 0) texto += "0000000400000000000\n";  // another record type
    if (i % 11 == 0) texto += "   \n";
    char v[32];
    // The expected value is worked out apart from the reader: for i = 499 the stored number is
    // 3493 and the cell "34,93".
    std::snprintf(v, sizeof v, "%d,%02d", i * 7 / 100, i * 7 % 100);
    esperado.push_back({std::to_string(i), v});
  }
  texto += "TRAILER 9\n";
  ConfigOrigem base;
  base.formato = "txt_posicional";
  base.linhaCabecalho = 1;
  base.pularFim = 1;
  base.colunasPosicionais = std::vector<ColunaPosicional>{col("id", 1, 7), col("valor", 9, 10, true, 2)};
  base.filtroRegistro = FiltroRegistro{8, 1, "3"};
  // Leading zeros of the id stay: only the value has implied decimals.
  for (auto& l : esperado) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%07d", std::stoi(l[0]));
    l[0] = buf;
  }
  ArquivoTemp a(texto, "x.txt");
  ConfigOrigem f = base;
  f.caminho = a.caminho();
  ConfigOrigem m = base;
  // The in-memory source holds the text through a shared pointer and also carries its name and
  // size.
  m.arquivo = ArquivoEmMemoria{std::make_shared<const std::string>(texto), "x.txt", texto.size()};
  for (auto c : {f, m}) {
    auto origem = lerOrigem(c);
    EXPECT_EQ(origem->cabecalhos(), (V{"id", "valor"}));
    EXPECT_EQ(origem->info().formato, "txt_posicional");
    EXPECT_FALSE(origem->info().delimitador);
    // The same source is read in full several times, so reading must be able to start over from
    // row 0.
    for (std::size_t bloco : {1u, 3u, 64u, 1000u}) EXPECT_EQ(lerTudo(*origem, bloco), esperado) << bloco;
    std::mt19937 gerador(5);
    for (int i = 0; i < 50; ++i) {
      // Starts run up to 519, past the 500 rows, in no order. Row numbers count kept records only,
      // so 497 gives three rows and 500 or more gives none.
      const std::size_t inicio = gerador() % 520;
      const auto b = origem->lerBloco(inicio, 7);
      for (std::size_t k = 0; k < b.size(); ++k) ASSERT_EQ(b[k], esperado[inicio + k]);
      ASSERT_EQ(b.size(), inicio >= 500 ? 0 : std::min<std::size_t>(7, 500 - inicio));
    }
  }
}

TEST(LeitorPosicional, VaziasEErros) {
  ArquivoTemp a("AB\n\n  \nCD\n", "x.txt");
  ConfigOrigem c = configArquivo(a.caminho(), "txt_posicional");
  c.colunasPosicionais = std::vector<ColunaPosicional>{col("x", 1, 2)};
  EXPECT_EQ(lerTudo(*lerOrigem(c)), (Linhas{{"AB"}, {"CD"}}));
  // Kept blank lines become rows with an empty cell; the one with two spaces is emptied by the
  // trim.
  c.ignorarVazias = false;
  EXPECT_EQ(lerTudo(*lerOrigem(c)), (Linhas{{"AB"}, {""}, {""}, {"CD"}}));
  c.colunasPosicionais = std::vector<ColunaPosicional>{};
  try {
    lerOrigem(c);
    // Leaves the test if opening did not throw.
    FAIL();
  } catch (const ErroLeitura& e) {
    EXPECT_STREQ(e.what(), "Defina o layout de colunas do arquivo posicional.");
  }
  ConfigOrigem semArquivo;
  semArquivo.formato = "txt_posicional";
  semArquivo.colunasPosicionais = std::vector<ColunaPosicional>{col("x", 1, 2)};
  try {
    lerOrigem(semArquivo);
    FAIL();
  } catch (const ErroLeitura& e) {
    EXPECT_STREQ(e.what(), "Nenhum arquivo informado.");
  }
}
