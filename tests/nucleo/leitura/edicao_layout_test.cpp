// Editing a fixed-width layout by its boundaries (the layout editor's ruler).
#include "nucleo/leitura/edicao_layout.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace quarvo::leitura {
namespace {

using Layout = std::vector<ColunaPosicional>;

ColunaPosicional campo(std::string nome, std::int64_t inicio, std::int64_t tamanho) {
  return {std::move(nome), inicio, tamanho, true, std::nullopt};
}

// "nome@inicio+tamanho" per field, blank-separated.
std::string texto(const Layout& l) {
  std::ostringstream s;
  for (const auto& c : l) s << (s.tellp() > 0 ? " " : "") << c.nome << '@' << c.inicio << '+' << c.tamanho;
  return s.str();
}

// Fields: A = columns 0-3, a gap 4-5, B = 6-10; lines 14 characters wide.
Layout base() {
  return {campo("A", 1, 4), campo("B", 7, 5)};
}

TEST(EdicaoLayout, AddingABoundarySplitsAFieldOrOpensOneInAGap) {
  struct Caso {
    std::int64_t x;
    bool muda;
    const char* depois;
  };
  const Caso casos[] = {
      {2, true, "A@1+2 Campo 3@3+2 B@7+5"},    // inside A
      {8, true, "A@1+4 B@7+2 Campo 3@9+3"},    // inside B
      {5, true, "A@1+4 Campo 3@6+1 B@7+5"},    // in the gap: up to B's start
      {12, true, "A@1+4 B@7+5 Campo 3@13+2"},  // after every field: up to the line width
      {4, false, "A@1+4 B@7+5"},               // already a boundary
      {14, false, "A@1+4 B@7+5"},              // nothing left to the line's end
      {-1, false, "A@1+4 B@7+5"},
  };
  for (const auto& c : casos) {
    Layout l = base();
    EXPECT_EQ(adicionarFronteira(l, c.x, 14), c.muda) << c.x;
    EXPECT_EQ(texto(l), c.depois) << c.x;
  }
  // An empty layout gets one field from the click to the line's end.
  Layout vazio;
  ASSERT_TRUE(adicionarFronteira(vazio, 3, 10));
  EXPECT_EQ(texto(vazio), "Campo 1@4+7");
  // A new name never repeats one in use.
  Layout l = {campo("Campo 2", 1, 10)};
  ASSERT_TRUE(adicionarFronteira(l, 5, 10));
  EXPECT_EQ(texto(l), "Campo 2@1+5 Campo 3@6+5");
}

TEST(EdicaoLayout, MovingABoundaryMovesBothTouchingEdgesAndStopsAtOneCharacter) {
  Layout colados = {campo("A", 1, 4), campo("B", 5, 4), campo("C", 9, 2)};
  struct Caso {
    std::int64_t de, para, chegou;
    const char* depois;
  };
  const Caso casos[] = {
      {4, 6, 6, "A@1+6 B@7+2 C@9+2"},    {4, 1, 1, "A@1+1 B@2+7 C@9+2"},
      {4, 0, 1, "A@1+1 B@2+7 C@9+2"},     // A keeps one character
      {4, 20, 7, "A@1+7 B@8+1 C@9+2"},    // B keeps one character
      {0, 3, 3, "A@4+1 B@5+4 C@9+2"},     // the first start moves alone
      {10, 15, 15, "A@1+4 B@5+4 C@9+7"},  // the last end moves alone
      {5, 7, 5, "A@1+4 B@5+4 C@9+2"},     // no boundary there
  };
  for (const auto& c : casos) {
    Layout l = colados;
    EXPECT_EQ(moverFronteira(l, c.de, c.para), c.chegou) << c.de << "->" << c.para;
    EXPECT_EQ(texto(l), c.depois) << c.de << "->" << c.para;
  }
}

TEST(EdicaoLayout, RemovingABoundaryJoinsTouchingFieldsOnly) {
  Layout l = {campo("A", 1, 4), campo("B", 5, 4), campo("C", 12, 2)};
  l[0].decimaisImplicitas = 2;
  EXPECT_FALSE(removerFronteira(l, 8));  // B's end touches nothing
  EXPECT_FALSE(removerFronteira(l, 0));
  ASSERT_TRUE(removerFronteira(l, 4));
  EXPECT_EQ(texto(l), "A@1+8 C@12+2");
  EXPECT_EQ(l[0].decimaisImplicitas, 2);
  EXPECT_EQ(fronteirasDoLayout(l), (std::vector<std::int64_t>{0, 8, 11, 13}));
}

}  // namespace
}  // namespace quarvo::leitura
