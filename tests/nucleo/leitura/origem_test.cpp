/*
 * Covers the parts of row reading that need no file: a source built over rows held in memory, the
 * naming and padding helpers, and the laying of a partial configuration over a base. The tests
 * share no state.
 */
#include "nucleo/leitura/origem.h"

#include <gtest/gtest.h>

using namespace quarvo::leitura;
using Linhas = std::vector<Linha>;

TEST(Origem, EmMemoriaLeBlocosEFecha) {
  InfoOrigem info;
  info.nome = "x";
  info.totalLinhas = 99;  // the rows decide
  OrigemEmMemoria o(info, {"a"}, Linhas{{"1"}, {"2"}, {"3"}});
  EXPECT_EQ(o.info().totalLinhas, 3u);
  EXPECT_FALSE(o.info().estimado);
  // The block starts at zero-based row 1 and asks for 5 rows; two remain, so it comes back short
  // instead of failing.
  EXPECT_EQ(o.lerBloco(1, 5), (Linhas{{"2"}, {"3"}}));
  EXPECT_TRUE(o.lerBloco(3, 5).empty());
  EXPECT_TRUE(o.lerBloco(0, 0).empty());
  EXPECT_EQ(o.amostra(2), (Linhas{{"1"}, {"2"}}));
  o.fechar();
  EXPECT_TRUE(o.amostra(2).empty());
  EXPECT_EQ(o.cabecalhos(), std::vector<std::string>{"a"});
  o.fechar();  // twice is harmless
}

TEST(Origem, NomesGenericosECompletar) {
  EXPECT_EQ(nomesGenericos(3), (std::vector<std::string>{"Coluna 1", "Coluna 2", "Coluna 3"}));
  EXPECT_TRUE(nomesGenericos(0).empty());
  Linhas l{{"a"}, {"a", "b", "c", "d"}, {}};
  completarLinhas(l, 3);
  // Padding never trims: the four-cell row keeps its extra cell.
  EXPECT_EQ(l, (Linhas{{"a", "", ""}, {"a", "b", "c", "d"}, {"", "", ""}}));
}

TEST(Origem, MesclarSobrepoeSoOQueVeio) {
  ConfigOrigem base;
  base.formato = "txt_delimitado";
  base.caminho = "/x.txt";
  base.linhaCabecalho = 1;
  base.delimitador = ";";
  ConfigOrigem parcial;
  parcial.formato = "txt_posicional";
  // An explicit 0 counts as given and replaces the base's 1, while the unset delimiter keeps ";".
  parcial.linhaCabecalho = 0;
  parcial.colunasPosicionais = std::vector<ColunaPosicional>{{"Campo 1", 1, 4, true, std::nullopt}};
  const auto r = mesclarConfigOrigem(base, parcial);
  EXPECT_EQ(r.formato, "txt_posicional");
  EXPECT_EQ(r.caminho, "/x.txt");
  EXPECT_EQ(r.linhaCabecalho, 0);
  EXPECT_EQ(r.delimitador, ";");
  EXPECT_EQ(r.colunasPosicionais->size(), 1u);
}
