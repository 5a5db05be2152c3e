/*
 * Checks how a JSON diagnosis becomes wording and lists: achadosDiagnostico words the findings of
 * one entry, lerDiagnostico turns a whole answer into typed data, and filtrarDiagnostico selects
 * entries of that data by mode and search text. The input is literal JSON, so no server takes
 * part.
 */
#include "nucleo/api/diagnostico.h"

#include <gtest/gtest.h>

using namespace quarvo;
using api::Json;

namespace {

// Findings of one entry: which apply, their order and their wording.
TEST(Diagnostico, AchadosNaOrdemCertaECorteEmOito) {
  struct Caso {
    const char* entrada;
    const char* achados;
  };
  // Findings are joined by a space in a fixed order: table, tenant column, missing columns, keys,
  // handler. The last case names the handler first in its JSON and still gets it last in the text.
  // At most eight column names are listed, but the count stays complete: nine missing give "9 de
  // 20", a to h and an ellipsis, while exactly eight give no ellipsis.
  const Caso casos[] = {
      {R"({"tabelaExiste": true, "semIsolamentoDeTenant": false, "colunasAusentes": [], "chavesAusentes": []})",
       "Todos os campos existem na tabela."},
      // A handler present but not said to be missing is no finding; only exactly false counts.
      {R"({"handler": "parcelas", "handlerImplementado": true})", "Todos os campos existem na tabela."},
      {R"({"handler": "parcelas"})", "Todos os campos existem na tabela."},
      {R"({"handler": "parcelas", "handlerImplementado": false})",
       "O tratamento especial \"parcelas\" não existe no servidor."},
      {R"({"colunasAusentes": ["a","b","c","d","e","f","g","h","i"], "totalColunas": 20})",
       "9 de 20 campos não existem: a, b, c, d, e, f, g, h…"},
      {R"({"colunasAusentes": ["a","b","c","d","e","f","g","h"], "totalColunas": 8})",
       "8 de 8 campos não existem: a, b, c, d, e, f, g, h"},
      {R"({"handler": "x", "handlerImplementado": false, "chavesAusentes": ["cpf", "email"],
           "colunasAusentes": ["cpf"], "totalColunas": 3, "semIsolamentoDeTenant": true, "tabelaExiste": false})",
       "A tabela não existe nesta base; o módulo provavelmente não foi instalado. A tabela não tem a coluna "
       "de tenant declarada. 1 de 3 campos não existem: cpf Chave de deduplicação usa colunas ausentes: cpf, "
       "email O tratamento especial \"x\" não existe no servidor."},
  };
  for (const auto& c : casos)
    EXPECT_EQ(api::achadosDiagnostico(Json::parse(c.entrada)), c.achados) << c.entrada;
}

TEST(Diagnostico, ModoEFiltroPorChaveOuTabelaEmMinusculas) {
  const auto d = api::lerDiagnostico(Json::parse(R"({
    "emOrdem": 2, "comProblema": 2, "total": 4,
    "destinos": [
      {"chave": "formandos", "tabela": "alunos", "situacao": "ok"},
      {"chave": "parcelas", "tabela": "FORMANDOS_X", "situacao": "colunas ausentes"},
      {"chave": "cursos", "tabela": "cursos", "situacao": "tabela ausente", "tabelaExiste": false},
      {"chave": "contratos", "tabela": "contratos", "situacao": "ok"},
      "não é um objeto"
    ]})"));
  EXPECT_EQ(d.emOrdem, 2);
  EXPECT_EQ(d.comProblema, 2);
  EXPECT_EQ(d.total, 4);
  // The list has five items, but the last is a string rather than an object and is dropped without
  // an error.
  ASSERT_EQ(d.destinos.size(), 4u);
  EXPECT_EQ(d.destinos[2].achados,
            "A tabela não existe nesta base; o módulo provavelmente não foi instalado.");

  // The filter yields pointers to entries, so the keys are copied out to be compared as plain
  // lists.
  auto chaves = [&](api::ModoDiagnostico modo, std::string_view filtro) {
    std::vector<std::string> r;
    for (const auto* e : api::filtrarDiagnostico(d, modo, filtro)) r.push_back(e->chave);
    return r;
  };
  using M = api::ModoDiagnostico;
  // The two entries with situacao "ok" are left out, and the rest keep the order of the answer.
  EXPECT_EQ(chaves(M::Problemas, ""), (std::vector<std::string>{"parcelas", "cursos"}));
  EXPECT_EQ(chaves(M::Todos, ""), (std::vector<std::string>{"formandos", "parcelas", "cursos", "contratos"}));
  // "FORM" finds formandos by its key and parcelas by its table, both in lower case.
  EXPECT_EQ(chaves(M::Todos, "  FORM "), (std::vector<std::string>{"formandos", "parcelas"}));
  // Mode and text must both match: formandos fits the text but has no problem.
  EXPECT_EQ(chaves(M::Problemas, "FORM"), (std::vector<std::string>{"parcelas"}));
  EXPECT_TRUE(chaves(M::Todos, "nada disso").empty());
}

TEST(Diagnostico, RespostaMalFormadaLeComoVazia) {
  // Covers a null, a wrong outer type, and an object with wrongly typed fields. The text "3" is
  // not converted to a number, so emOrdem stays 0.
  for (const char* texto : {R"(null)", R"([])", R"({"emOrdem": "3", "destinos": {}})"}) {
    const auto d = api::lerDiagnostico(Json::parse(texto));
    EXPECT_EQ(d.emOrdem, 0) << texto;
    EXPECT_TRUE(d.destinos.empty()) << texto;
  }
}

}  // namespace
