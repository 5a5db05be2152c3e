/*
 * Checks how one row of source cells becomes target values: scoring of column names, evaluation of
 * a source by its kind, a whole list of mappings, row filters, and lookup keys with the JSON form.
 * Sources are built by hand and evaluated against the cells plus a context that pairs them with
 * the header names. A formula that fails throws when evaluated alone, but the evaluation of the
 * list catches it and records it under its field. The tests share no state.
 */
#include "nucleo/mapeamento/avaliacao_origem.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "nucleo/mapeamento/chaves.h"
#include "nucleo/mapeamento/similaridade.h"

namespace quarvo::mapeamento {
namespace {

// The values are those of the Jaro-Winkler measure. For "cpf" and "cep" only the c matches, so
// Jaro gives (1/3 + 1/3 + 1) / 3 = 0.5556, and the common prefix of one letter adds 0.1 of the
// remaining 0.4444, which makes 0.6.
TEST(Similaridade, ValoresDeReferencia) {
  EXPECT_NEAR(similaridade("martha", "marhta"), 0.9611, 0.00005);
  EXPECT_NEAR(similaridade("dixon", "dicksonx"), 0.8133, 0.00005);
  EXPECT_NEAR(similaridade("cpf", "cep"), 0.6, 1e-9);
  EXPECT_EQ(similaridade("", ""), 1);
  EXPECT_EQ(similaridade("abc", ""), 0);
  EXPECT_EQ(similaridade("abc", "xyz"), 0);
  // In UTF-8 bytes ç and ã would count twice and change the score.
  EXPECT_NEAR(similaridade("ção", "çãx"), similaridade("cao", "cax"), 1e-12);  // by UTF-16 code units
}

// Case and accents go, punctuation turns into a space, and spaces at the ends are dropped.
TEST(Similaridade, NormalizarColuna) {
  EXPECT_EQ(normalizarColuna("Data de Nascimento"), "data de nascimento");
  EXPECT_EQ(normalizarColuna("DATA-NASCIMENTO"), "data nascimento");
  EXPECT_EQ(normalizarColuna(" E-mail "), "e mail");
  EXPECT_EQ(normalizarColuna("Código_Externo"), "codigo externo");
}

TEST(AvaliarOrigem, PorTipo) {
  const std::vector<std::string> cab = {"A", "B", "C"};
  const std::vector<std::string> cel = {
      " 2026-A ",
      "",
      " x ",
  };
  const ContextoLinha ctx{cab, cel};
  // The cell is trimmed and split at "-" into "2026" and "A". A negative part counts from the end,
  // so -1 is "A" and -2 is "2026"; 5 and -3 fall outside and give an empty text.
  auto fatia = [](int parte) {
    OrigemMapeamento o;
    o.tipo = "fatia";
    o.indice = 0;
    o.separador = "-";
    o.parte = parte;
    return o;
  };
  EXPECT_EQ(avaliarOrigem(fatia(-1), cel, ctx), "A");
  EXPECT_EQ(avaliarOrigem(fatia(0), cel, ctx), "2026");
  EXPECT_EQ(avaliarOrigem(fatia(-2), cel, ctx), "2026");
  EXPECT_EQ(avaliarOrigem(fatia(5), cel, ctx), "");
  EXPECT_EQ(avaliarOrigem(fatia(-3), cel, ctx), "");
  EXPECT_EQ(avaliarOrigem(OrigemMapeamento::coluna(2), cel, ctx), "x");
  EXPECT_EQ(avaliarOrigem(OrigemMapeamento::coluna(9), cel, ctx), "");
  // A constant keeps its spaces, unlike a column value.
  EXPECT_EQ(avaliarOrigem(OrigemMapeamento::constante(" k "), cel, ctx), " k ");
  OrigemMapeamento concat;
  concat.tipo = "concat";
  // The empty cell 1 and the missing cell 7 are left out together with their separators.
  concat.indices = {2, 1, 0, 7};
  concat.separador = "/";
  EXPECT_EQ(avaliarOrigem(concat, cel, ctx), "x/2026-A");
  OrigemMapeamento cond;
  cond.tipo = "condicional";
  // The first rule fails because cell 1 is empty; the second compares without regard to case or
  // outer spaces.
  cond.regras = {{1, "preenchido", "", "cheio"}, {2, "igual", "X", "xis"}};
  EXPECT_EQ(avaliarOrigem(cond, cel, ctx), "xis");
  // With no rule left that matches, the result is empty until a fallback is set.
  cond.regras.pop_back();
  EXPECT_EQ(avaliarOrigem(cond, cel, ctx), "");
  cond.senao = "nada";
  EXPECT_EQ(avaliarOrigem(cond, cel, ctx), "nada");
  OrigemMapeamento expr;
  expr.tipo = "expressao";
  expr.expressao = "MAIUSC({C})";
  EXPECT_EQ(avaliarOrigem(expr, cel, ctx), "X");
  expr.expressao = "MAIUSC({C}";
  EXPECT_THROW(avaliarOrigem(expr, cel, ctx), ErroFormula);
  OrigemMapeamento outro;
  outro.tipo = "desconhecido";
  EXPECT_EQ(avaliarOrigem(outro, cel, ctx), "");
}

TEST(AvaliarMapeamentos, ErroConfinadoEDePara) {
  const std::vector<std::string> cab = {"Status"};
  const std::vector<std::string> cel = {" ATIVO "};
  Mapeamento a;
  a.campo = "status";
  a.origem = OrigemMapeamento::coluna(0);
  a.dePara = std::vector<std::pair<std::string, std::string>>{{"Ativo", "1"}};
  Mapeamento b;
  b.campo = "calc";
  b.origem.tipo = "expressao";
  b.origem.expressao = "(";
  Mapeamento c = a;
  c.campo = "inativo";
  c.ativo = false;
  // The broken formula keeps its place with an empty value and one error, and the inactive mapping
  // leaves neither. " ATIVO " finds "Ativo" in the value table despite case and spaces.
  const auto r = avaliarMapeamentos(cel, cab, std::vector<Mapeamento>{a, b, c});
  EXPECT_EQ(r.valores, (std::vector<std::pair<std::string, std::string>>{{"status", "1"}, {"calc", ""}}));
  ASSERT_EQ(r.erros.size(), 1u);
  EXPECT_EQ(r.erros[0].campo, "calc");
}

// With no filters a row passes. With keep filters at least one has to match, and a matching
// discard filter wins over a matching keep.
TEST(Filtros, SoManter) {
  const std::vector<std::string> cel = {"a"};
  EXPECT_TRUE(linhaPassaFiltros(cel, {}));
  const std::vector<FiltroLinha> manter = {{0, "igual", "b", "manter"}, {0, "igual", "c", "manter"}};
  EXPECT_FALSE(linhaPassaFiltros(cel, manter));
  const std::vector<FiltroLinha> comDescarte = {{0, "igual", "a", "manter"}, {0, "igual", "A", "descartar"}};
  EXPECT_FALSE(linhaPassaFiltros(cel, comDescarte));
}

TEST(Chaves, ChaveLookupEJson) {
  EXPECT_EQ(chaveLookup("  São\u00A0 Paulo  "), "sao paulo");
  Mapeamento m;
  m.campo = "x";
  m.origem.tipo = "fatia";
  m.origem.parte = -1;
  m.origem.separador = "-";
  m.confianca = 0.9;
  m.dePara = std::vector<std::pair<std::string, std::string>>{{"b", "1"}, {"a", "2"}};
  const auto j = mapeamentoParaJson(m);
  const auto volta = mapeamentoDeJson(j);
  EXPECT_EQ(volta.origem, m.origem);
  EXPECT_EQ(volta.dePara, m.dePara);
  EXPECT_EQ(volta.confianca, 0.9);
  // The comparison of the dumps also covers key order, which ordered_json preserves.
  EXPECT_EQ(j.dump(), mapeamentoParaJson(volta).dump());
  // Only an explicit false switches a mapping off; a missing key means active.
  EXPECT_FALSE(mapeamentoDeJson(nlohmann::ordered_json::parse(R"({"campo":"x","ativo":false})")).ativo);
  EXPECT_TRUE(mapeamentoDeJson(nlohmann::ordered_json::parse(R"({"campo":"x"})")).ativo);
}

}  // namespace
}  // namespace quarvo::mapeamento
