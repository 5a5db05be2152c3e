#include "nucleo/leitura/registros.h"

#include <gtest/gtest.h>

#include <random>

#include "apoio/divisao_referencia.h"
#include "nucleo/comum/texto.h"

using namespace quarvo::leitura;
using V = std::vector<std::string>;

// Records alone and inside a bigger buffer whose bytes after the record hold delimiters and
// quotes that must not count.
// Both structural passes (the portable one and the one for wide vector instructions, where the
// CPU has them) must agree with the reference; one row's storage serves every record, so cells
// are also written over values of every length.
class DividirCamposPorCpu : public ::testing::TestWithParam<bool> {
 protected:
  void SetUp() override { MontadorRegistros::usarInstrucoesLargas(GetParam()); }
  void TearDown() override { MontadorRegistros::usarInstrucoesLargas(true); }
};
INSTANTIATE_TEST_SUITE_P(Instrucoes, DividirCamposPorCpu, ::testing::Values(true, false));

TEST_P(DividirCamposPorCpu, IgualARegraCaractereACaractere) {
  std::mt19937 gerador(23);
  Linha linha;
  const char* pedacos[] = {"a", "bc", ";", ",", "\"", "'", " ", "\t", "é", "§", "\n", "\xC2\xA0", "x"};
  const std::pair<const char*, const char*> regras[] = {
      {";", "\""}, {",", "'"}, {"§", "\""}, {";", ""}, {"\t", "§"}};
  for (int rodada = 0; rodada < 3000; ++rodada) {
    std::string r;
    const int k = static_cast<int>(gerador() % 200);  // past several 64-byte chunks too
    for (int j = 0; j < k; ++j) r += pedacos[gerador() % std::size(pedacos)];
    const auto& [d, q] = regras[gerador() % std::size(regras)];
    const bool dobradas = gerador() % 2;
    const V esperado = referenciaDivisao(r, d, q, dobradas);
    ASSERT_EQ(dividirCampos(r, d, q, dobradas), esperado)
        << ::testing::PrintToString(r) << " " << d << " " << q << " " << dobradas;
    const std::string buffer = r + std::string(32, '"') + std::string(32, ';');
    MontadorRegistros montador(d, q, dobradas);
    if (!montador.alimentar(std::string_view(buffer).substr(0, r.size()), linha, true))
      montador.encerrar(linha);
    ASSERT_EQ(linha, esperado) << ::testing::PrintToString(r) << " " << d << " " << q << " " << dobradas;
  }
}

// A value as long as the one it replaces is copied over it: every byte must be the new one.
TEST_P(DividirCamposPorCpu, ValorDoMesmoTamanhoSubstituiOAnterior) {
  MontadorRegistros montador(";", "\"", true);
  Linha linha;
  for (std::size_t n = 1; n <= 70; ++n) {
    std::string a, b;
    for (std::size_t i = 0; i < n; ++i) {
      a += static_cast<char>('a' + i % 26);
      b += static_cast<char>('A' + (i * 7) % 26);
    }
    for (const auto& [primeira, segunda] : {std::pair{a, b}, std::pair{"\"" + a + "\"", b}}) {
      const std::string l1 = "x;" + primeira + ";" + std::string(n % 5, 'y');
      const std::string l2 = "z;" + segunda + ";" + std::string(n % 5, 'w');
      ASSERT_TRUE(montador.alimentar(l1, linha));
      ASSERT_TRUE(montador.alimentar(l2, linha));
      ASSERT_EQ(linha, (V{"z", b, std::string(n % 5, 'w')})) << n;
    }
  }
}

TEST(DividirCampos, RegraDasAspasEDoDelimitador) {
  struct Caso {
    std::string registro, delimitador, aspas;
    bool dobradas;
    V esperado;
  };
  const Caso casos[] = {
      {"a;b;c", ";", "\"", true, {"a", "b", "c"}},
      {"", ";", "\"", true, {""}},
      {";;;", ";", "\"", true, {"", "", "", ""}},
      {" a ; b\t;\xC2\xA0"
       "c\xE2\x80\xAF",
       ";",
       "\"",
       true,
       {"a", "b", "c"}},                                               // full white-space set
      {"\"x;y\";z", ";", "\"", true, {"x;y", "z"}},                    // delimiter inside quotes
      {"\"say \"\"hi\"\"\";2", ";", "\"", true, {"say \"hi\"", "2"}},  // doubled quote
      {"\"say \"\"hi\"\"\";2", ";", "\"", false, {"say hi", "2"}},     // without doubling: flips
      {"ab\"c;d\"e", ";", "\"", true, {"abc;de"}},                     // quotes flip mid-cell
      {"\"aberta;sem fim", ";", "\"", true, {"aberta;sem fim"}},
      {"'a,b',c", ",", "'", true, {"a,b", "c"}},
      {"a\tb", "\t", "\"", true, {"a", "b"}},
      {"a|b|", "|", "\"", true, {"a", "b", ""}},
      {"\"l1\nl2\";x", ";", "\"", true, {"l1\nl2", "x"}},
      {"a§b§c", "§", "\"", true, {"a", "b", "c"}},  // a delimiter of two bytes
      {"a;b", ";;", "\"", true, {"a", "b"}},        // only the first character counts
      {"\"a;b\"", ";", "", true, {"\"a", "b\""}},   // an empty quote quotes nothing
  };
  for (const auto& c : casos)
    EXPECT_EQ(dividirCampos(c.registro, c.delimitador, c.aspas, c.dobradas), c.esperado) << c.registro;
}

TEST(JuntarRegistros, AspasAbertasLevamAsLinhasSeguintes) {
  struct Caso {
    V linhas;
    V esperado;
  };
  const Caso casos[] = {
      {{"a;b", "c;d"}, {"a;b", "c;d"}},
      {{"1;\"linha", "quebrada\";2", "3;4"}, {"1;\"linha\nquebrada\";2", "3;4"}},
      {{"1;\"a", "", "b\""}, {"1;\"a\n\nb\""}},
      {{"", "x"}, {"", "x"}},
      {{"\"nunca fecha", "x;y", "z"}, {"\"nunca fecha\nx;y\nz"}},  // the rest of the file
      {{"\"\"\"\";a", "b"}, {"\"\"\"\";a", "b"}},                  // an escaped quote closes nothing
      {{"\"a\"\"", "b\""}, {"\"a\"\"\nb\""}},
  };
  for (const auto& c : casos) EXPECT_EQ(juntarRegistros(c.linhas), c.esperado);
}

// Feeding lines one by one must give the cells of dividirCampos over juntarRegistros.
TEST(MontadorRegistros, IgualAJuntarEDividir) {
  std::mt19937 gerador(7);
  const char* pedacos[] = {"a", "b", ";", "\"", "\"\"", " ", "é", "\t", ""};
  for (int rodada = 0; rodada < 400; ++rodada) {
    V linhas;
    const int n = 1 + static_cast<int>(gerador() % 6);
    for (int i = 0; i < n; ++i) {
      std::string l;
      const int k = static_cast<int>(gerador() % 8);
      for (int j = 0; j < k; ++j) l += pedacos[gerador() % std::size(pedacos)];
      linhas.push_back(l);
    }
    std::vector<V> esperado;
    for (const auto& r : juntarRegistros(linhas)) esperado.push_back(dividirCampos(r));
    std::vector<V> obtido;
    MontadorRegistros montador(";", "\"", true);
    Linha linha = {"lixo", "de", "antes"};  // storage reused from an earlier row
    for (const auto& l : linhas)
      if (montador.alimentar(l, linha)) obtido.push_back(linha);
    if (montador.aberto()) {
      montador.encerrar(linha);
      obtido.push_back(linha);
    }
    ASSERT_EQ(obtido, esperado) << ::testing::PrintToString(linhas);
  }
}
