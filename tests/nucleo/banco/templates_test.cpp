/*
 * Exercises saved templates against a test database: insert, update, favourite mark, usage count,
 * deletion and listing order. salvarTemplate inserts when the given data has no id and updates
 * when it has one, and the stored results are read back through listarTemplates. fixarMs sets the
 * clock that the timestamps come from, so it must be called before the operation whose time is
 * checked. Both tests count on the fixture starting with no templates.
 */
#include <gtest/gtest.h>

#include "apoio_banco.h"
#include "nucleo/banco/templates.h"

namespace quarvo::banco::teste {
namespace {

using Templates = BancoTeste;

TEST_F(Templates, SalvarInsereEDepoisAtualizaSemTocarEmFavoritoEUso) {
  fixarMs(1000);
  const auto id =
      salvarTemplate(banco(), {.nome = "Formandos 2026",
                               .destino = "formandos",
                               .tenantId = 7,
                               .descricao = "mensal",
                               .versaoCatalogo = "3.1",
                               .config = {{"destino", "formandos"}, {"regras", {{"modo", "criar"}}}}});
  ASSERT_GT(id, 0);
  auto t = listarTemplates(banco()).at(0);
  EXPECT_EQ(t.id, id);
  EXPECT_EQ(t.configJson, R"({"destino":"formandos","regras":{"modo":"criar"}})");
  // The test clock's zero is 07:06:40, so 1000 ms gives second 41; the later calls at 2000 and
  // 3000 ms give 42 for the last use and 43 for the update.
  EXPECT_EQ(t.criadoEm, "2026-08-06T07:06:41.000Z");
  EXPECT_EQ(t.atualizadoEm, t.criadoEm);
  EXPECT_FALSE(t.favorito);
  EXPECT_EQ(t.usos, 0);
  EXPECT_FALSE(t.usadoEm);

  marcarFavorito(banco(), id, true);
  fixarMs(2000);
  registrarUsoTemplate(banco(), id);
  registrarUsoTemplate(banco(), id);
  fixarMs(3000);
  // An update of the same template: absent optionals become NULL, favourite and usage stay.
  EXPECT_EQ(
      salvarTemplate(banco(), {.id = id, .nome = "Formandos", .destino = "turmas", .config = {{"a", 1}}}),
      id);
  const auto todos = listarTemplates(banco());
  ASSERT_EQ(todos.size(), 1u);
  t = todos[0];
  EXPECT_EQ(t.nome, "Formandos");
  EXPECT_EQ(t.destino, "turmas");
  EXPECT_FALSE(t.tenantId);
  EXPECT_FALSE(t.descricao);
  EXPECT_FALSE(t.versaoCatalogo);
  EXPECT_EQ(t.configJson, R"({"a":1})");
  EXPECT_TRUE(t.favorito);
  EXPECT_EQ(t.usos, 2);
  EXPECT_EQ(t.usadoEm, "2026-08-06T07:06:42.000Z");
  EXPECT_EQ(t.criadoEm, "2026-08-06T07:06:41.000Z");
  EXPECT_EQ(t.atualizadoEm, "2026-08-06T07:06:43.000Z");

  marcarFavorito(banco(), id, false);
  EXPECT_FALSE(listarTemplates(banco())[0].favorito);
  excluirTemplate(banco(), id);
  EXPECT_TRUE(listarTemplates(banco()).empty());
}

TEST_F(Templates, FavoritosPrimeiroDepoisUsoMaisRecenteDepoisNome) {
  auto criar = [&](const char* nome, const char* destino) {
    return salvarTemplate(banco(), {.nome = nome, .destino = destino});
  };
  // B is created before A, so a listing by creation order or id would fail the final tie-break by
  // name.
  const auto nuncaB = criar("B nunca usado", "formandos");
  criar("A nunca usado", "formandos");
  const auto ontem = criar("Z usado ontem", "formandos");
  const auto hoje = criar("Y usado hoje", "turmas");
  const auto fav = criar("W favorito nunca usado", "turmas");
  const auto favUsado = criar("X favorito usado", "formandos");
  fixarMs(0);
  registrarUsoTemplate(banco(), ontem);
  // 86'400'000 ms is one day (24 x 3600 x 1000) after the first use, which puts hoje ahead of
  // ontem.
  fixarMs(86'400'000);
  registrarUsoTemplate(banco(), hoje);
  // Shares its usage time with hoje, so only the favourite mark can place it higher.
  registrarUsoTemplate(banco(), favUsado);
  marcarFavorito(banco(), fav, true);
  marcarFavorito(banco(), favUsado, true);
  (void)nuncaB;

  std::vector<std::string> nomes;
  for (const auto& t : listarTemplates(banco())) nomes.push_back(t.nome);
  EXPECT_EQ(nomes, (std::vector<std::string>{"X favorito usado", "W favorito nunca usado", "Y usado hoje",
                                             "Z usado ontem", "A nunca usado", "B nunca usado"}));
  nomes.clear();
  for (const auto& t : listarTemplates(banco(), "turmas")) nomes.push_back(t.nome);
  EXPECT_EQ(nomes, (std::vector<std::string>{"W favorito nunca usado", "Y usado hoje"}));
}

}  // namespace
}  // namespace quarvo::banco::teste
