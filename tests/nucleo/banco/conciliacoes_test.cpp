/*
 * Exercises the store of conciliacoes, which group jobs as ordered cargas and join pairs of them
 * through vinculos. Each case starts from a fresh database, changes an area and reads it back
 * through the list and search calls. One rule runs through them: adding or removing a carga or a
 * vinculo puts an area marked pronta back to rascunho, so the tests mark it pronta again before
 * each change whose effect on the status they check.
 */
#include <gtest/gtest.h>

#include "apoio_banco.h"
#include "nucleo/banco/conciliacoes.h"

namespace quarvo::banco::teste {
namespace {

using Conciliacoes = BancoTeste;

TEST_F(Conciliacoes, CriarAparaEListarPorAtualizacao) {
  fixarMs(0);
  // The bytes C2 A0 are a no-break space in UTF-8, which must be trimmed like ordinary blanks. A
  // description made only of blanks is stored as absent rather than as empty text.
  const auto a =
      criarConciliacao(banco(), {.nome = "  Turma 2026 \xC2\xA0", .descricao = "  \t ", .tenantId = 7});
  fixarMs(1000);
  const auto b = criarConciliacao(
      banco(), {.nome = "Contratos", .descricao = " parcelas ", .tenantId = 7, .tenantNome = "Escola"});
  // Belongs to tenant 8, so it must stay out of the list for tenant 7 read below.
  criarConciliacao(banco(), {.nome = "De outro tenant", .tenantId = 8});

  auto c = buscarConciliacao(banco(), a).value();
  EXPECT_EQ(c.nome, "Turma 2026");
  EXPECT_FALSE(c.descricao);
  EXPECT_EQ(c.status, StatusConciliacao::Rascunho);
  EXPECT_EQ(c.ambiente, "producao");
  EXPECT_EQ(c.criadoEm, c.atualizadoEm);
  EXPECT_EQ(buscarConciliacao(banco(), b)->descricao, "parcelas");

  auto ids = [&] {
    std::vector<std::int64_t> r;
    for (const auto& x : listarConciliacoes(banco(), 7)) r.push_back(x.id);
    return r;
  };
  // Most recently updated first: b was created at 1000 ms and a at 0 ms.
  EXPECT_EQ(ids(), (std::vector<std::int64_t>{b, a}));
  fixarMs(2000);
  // An empty Valor writes NULL and so clears the description. The update also stamps the current
  // time, 2000 ms, which moves a ahead of b.
  atualizarConciliacao(banco(), a, {{"status", "pronta"}, {"descricao", Valor()}});
  EXPECT_EQ(ids(), (std::vector<std::int64_t>{a, b}));
  c = buscarConciliacao(banco(), a).value();
  EXPECT_EQ(c.status, StatusConciliacao::Pronta);
  EXPECT_EQ(c.atualizadoEm, "2026-08-06T07:06:42.000Z");

  Rastro rastro;
  rastro.ligar(banco());
  // An empty set of changes runs no SQL at all, so it doesn't touch the update time or the area's
  // place in the list either.
  atualizarConciliacao(banco(), a, {});
  EXPECT_TRUE(rastro.comandos.empty());
}

TEST_F(Conciliacoes, CargasEmOrdemMudandoDeAreaEVoltandoARascunho) {
  const auto a = criarConciliacao(banco(), {.nome = "A", .tenantId = 7});
  const auto b = criarConciliacao(banco(), {.nome = "B", .tenantId = 7});
  const auto j1 = novoJob(), j2 = novoJob(), j3 = novoJob();
  // Set before the first carga is added, since a new area is already rascunho and the return to it
  // could not be seen otherwise.
  atualizarConciliacao(banco(), a, {{"status", "pronta"}});

  adicionarCarga(banco(), a, j1);
  EXPECT_EQ(buscarConciliacao(banco(), a)->status, StatusConciliacao::Rascunho);
  adicionarCarga(banco(), a, j2);
  adicionarCarga(banco(), b, j3);
  auto cargas = listarCargas(banco(), a);
  ASSERT_EQ(cargas.size(), 2u);
  EXPECT_EQ(cargas[0].job.id, j1);
  EXPECT_EQ(cargas[0].ordem, 1);
  EXPECT_EQ(cargas[0].conciliacaoId, a);
  EXPECT_EQ(cargas[0].job.destino, "formandos");
  EXPECT_EQ(cargas[1].ordem, 2);
  EXPECT_EQ(listarCargas(banco(), b)[0].ordem, 1);

  // A job of another area moves to the end of this one; one already here moves to the end.
  adicionarCarga(banco(), a, j3);
  // The next ordem is one above the highest in the area. With j1 and j2 at 1 and 2, j3 gets 3, and
  // j1, added again, gets 4. Number 1 stays unused, so ordem gives the sequence but not the
  // position.
  adicionarCarga(banco(), a, j1);
  cargas = listarCargas(banco(), a);
  ASSERT_EQ(cargas.size(), 3u);
  EXPECT_EQ(cargas[0].job.id, j2);
  EXPECT_EQ(cargas[1].job.id, j3);
  EXPECT_EQ(cargas[1].ordem, 3);
  EXPECT_EQ(cargas[2].job.id, j1);
  EXPECT_EQ(cargas[2].ordem, 4);
  // A job belongs to one area at a time, so adding j3 to a also took it out of b.
  EXPECT_TRUE(listarCargas(banco(), b).empty());

  // Equal ordem: by job id.
  banco().executarSql("UPDATE conciliacao_cargas SET ordem = 1 WHERE conciliacao_id = ?", {a});
  cargas = listarCargas(banco(), a);
  EXPECT_EQ(cargas[0].job.id, j1);
  EXPECT_EQ(cargas[2].job.id, j3);
}

TEST_F(Conciliacoes, VinculosRecusaIguaisObrigatorioERetirada) {
  const auto a = criarConciliacao(banco(), {.nome = "A", .tenantId = 7});
  const auto j1 = novoJob(), j2 = novoJob(), j3 = novoJob();
  for (auto j : {j1, j2, j3}) adicionarCarga(banco(), a, j);
  // Both ends name j1 here, which must be refused with nothing stored. The same record is then
  // changed step by step for the three valid links, while obrigatorio starts out unset.
  NovoVinculo v{.conciliacaoId = a,
                .nome = "  Plano do formando ",
                .jobDependenteId = j1,
                .campoOrigem = "cpf",
                .jobReferenciaId = j1,
                .campoReferencia = "cpf",
                .campoDestino = "formando_id"};
  try {
    criarVinculo(banco(), v);
    FAIL();
  } catch (const ErroBanco& e) {
    EXPECT_STREQ(e.what(), "A carga dependente e a carga de referência devem ser diferentes");
  }
  EXPECT_TRUE(listarVinculos(banco(), a).empty());

  atualizarConciliacao(banco(), a, {{"status", "pronta"}});
  v.jobReferenciaId = j2;
  const auto v1 = criarVinculo(banco(), v);
  EXPECT_EQ(buscarConciliacao(banco(), a)->status, StatusConciliacao::Rascunho);
  v.obrigatorio = true;
  // The three links end up as v1 from j1 to j2, v2 from j3 to j2 and v3 from j3 to j1. Only v3
  // doesn't involve j2, which is what the removal below relies on.
  v.jobDependenteId = j3;
  const auto v2 = criarVinculo(banco(), v);
  v.obrigatorio = false;
  v.jobReferenciaId = j1;
  const auto v3 = criarVinculo(banco(), v);
  const auto vs = listarVinculos(banco(), a);
  ASSERT_EQ(vs.size(), 3u);
  EXPECT_EQ(vs[0].id, v1);
  EXPECT_EQ(vs[0].nome, "Plano do formando");
  // A link that doesn't say whether it is required counts as required. The field is optional so
  // that an explicit false can be told from a value not given.
  EXPECT_TRUE(vs[0].obrigatorio);   // not given
  EXPECT_TRUE(vs[1].obrigatorio);   // given true
  EXPECT_FALSE(vs[2].obrigatorio);  // given false
  EXPECT_EQ(vs[2].campoDestino, "formando_id");

  // Taking j2 out removes the links naming it (v1: reference, v2: reference) and keeps v3.
  atualizarConciliacao(banco(), a, {{"status", "pronta"}});
  // Only the carga leaves the area and the job itself remains, so the links that name it have to
  // be removed by this call and not by the deletion of a job.
  retirarCarga(banco(), a, j2);
  EXPECT_EQ(buscarConciliacao(banco(), a)->status, StatusConciliacao::Rascunho);
  ASSERT_EQ(listarVinculos(banco(), a).size(), 1u);
  EXPECT_EQ(listarVinculos(banco(), a)[0].id, v3);
  EXPECT_EQ(listarCargas(banco(), a).size(), 2u);

  atualizarConciliacao(banco(), a, {{"status", "pronta"}});
  excluirVinculo(banco(), 9999);  // no such link: the area stays as it is
  EXPECT_EQ(buscarConciliacao(banco(), a)->status, StatusConciliacao::Pronta);
  // The call receives only the link's id, so the area to put back to rascunho is found through the
  // link. That is why the unknown id above changed nothing.
  excluirVinculo(banco(), v3);
  EXPECT_TRUE(listarVinculos(banco(), a).empty());
  EXPECT_EQ(buscarConciliacao(banco(), a)->status, StatusConciliacao::Rascunho);
  (void)v2;
}

TEST_F(Conciliacoes, ExcluirAreaLevaCargasEVinculosMasNaoOsJobs) {
  const auto a = criarConciliacao(banco(), {.nome = "A", .tenantId = 7});
  const auto j1 = novoJob(), j2 = novoJob();
  adicionarCarga(banco(), a, j1);
  adicionarCarga(banco(), a, j2);
  criarVinculo(banco(), {.conciliacaoId = a,
                         .nome = "v",
                         .jobDependenteId = j1,
                         .campoOrigem = "x",
                         .jobReferenciaId = j2,
                         .campoReferencia = "y",
                         .campoDestino = "z"});
  // The rows of cargas and vinculos refer to the area and go with it. The jobs are only referred
  // to by those rows, so they must survive.
  excluirConciliacao(banco(), a);
  EXPECT_FALSE(buscarConciliacao(banco(), a));
  EXPECT_EQ(contarSql("SELECT COUNT(*) FROM conciliacao_cargas"), 0);
  EXPECT_EQ(contarSql("SELECT COUNT(*) FROM conciliacao_vinculos"), 0);
  EXPECT_TRUE(buscarJob(banco(), j1) && buscarJob(banco(), j2));
}

}  // namespace
}  // namespace quarvo::banco::teste
