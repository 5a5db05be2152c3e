/*
 * Exercises the store's job records through the database that the BancoTeste fixture hands out:
 * insertion defaults, partial updates, listings and deletion. fixarMs pins the clock in
 * milliseconds from a fixed base, so creation times, and the orders built on them, are exact. The
 * listing and deletion tests also write rows, log entries and reconciliation links, because
 * whether a job can be resumed and what its deletion takes along depend on those.
 */
#include <gtest/gtest.h>

#include "apoio_banco.h"
#include "nucleo/banco/conciliacoes.h"
#include "nucleo/banco/jobs.h"
#include "nucleo/banco/linhas_job.h"
#include "nucleo/banco/log_job.h"

namespace quarvo::banco::teste {
namespace {

using Jobs = BancoTeste;

TEST_F(Jobs, InserirAplicaOsPadroesEGuardaOResto) {
  fixarMs(0);
  NovoJob minimo;
  minimo.destino = "formandos";
  minimo.tenantId = 9;
  const auto id = inserirJob(banco(), minimo);
  auto j = buscarJob(banco(), id).value();
  EXPECT_EQ(j.ambiente, "producao");
  EXPECT_EQ(j.totalLinhas, 0);
  EXPECT_EQ(j.modo, "criar");
  EXPECT_EQ(j.status, StatusJob::Rascunho);
  EXPECT_EQ(j.criadoEm, "2026-08-06T07:06:40.000Z");
  EXPECT_FALSE(j.templateId || j.templateNome || j.destinoNome || j.tenantNome || j.turmaId || j.turmaNome ||
               j.arquivoNome || j.arquivoCaminho || j.arquivoHash || j.arquivoTamanho || j.configJson ||
               j.resumoJson || j.usuarioNome || j.iniciadoEm || j.finalizadoEm);

  // Sets values that differ from the defaults where a default would hide a loss: modo is "upsert"
  // instead of "criar", and status is Validando instead of Rascunho.
  NovoJob cheio{.templateId = 3,
                .templateNome = "T",
                .destino = "turmas",
                .destinoNome = "Turmas",
                .tenantId = 9,
                .tenantNome = "Escola",
                .turmaId = 12,
                .turmaNome = "3A",
                .ambiente = "producao",
                .arquivoNome = "a.csv",
                .arquivoCaminho = "/tmp/a.csv",
                .arquivoHash = "abc",
                .arquivoTamanho = 1234,
                .totalLinhas = 10,
                .modo = "upsert",
                .status = StatusJob::Validando,
                .configJson = "{}",
                .usuarioNome = "Ana"};
  j = buscarJob(banco(), inserirJob(banco(), cheio)).value();
  EXPECT_EQ(j.templateId, 3);
  EXPECT_EQ(j.turmaNome, "3A");
  EXPECT_EQ(j.arquivoTamanho, 1234);
  EXPECT_EQ(j.totalLinhas, 10);
  EXPECT_EQ(j.modo, "upsert");
  EXPECT_EQ(j.status, StatusJob::Validando);
  EXPECT_EQ(j.usuarioNome, "Ana");
  // An id with no job gives an empty optional, not an exception.
  EXPECT_FALSE(buscarJob(banco(), 999));
}

TEST_F(Jobs, AtualizarMudaSoAsColunasNomeadas) {
  const auto id = novoJob("formandos", StatusJob::Validando);
  // The trace is attached after novoJob, so the job's own INSERT is not among the recorded
  // commands.
  Rastro rastro;
  rastro.ligar(banco());
  // With no columns named there is nothing to put after SET, so the call must return without
  // sending a statement.
  atualizarJob(banco(), id, {});
  EXPECT_TRUE(rastro.comandos.empty());

  // Valor() stands for a null, which still takes its place in the SET list. The columns appear in
  // the order given here, and the id is bound last.
  atualizarJob(banco(), id,
               {{"status", "concluido"},
                {"resumo_json", R"({"total":1})"},
                {"turma_id", Valor()},
                {"total_linhas", 1200}});
  ASSERT_EQ(rastro.comandos.size(), 1u);
  EXPECT_EQ(rastro.comandos[0],
            "UPDATE jobs SET status = ?, resumo_json = ?, turma_id = ?, total_linhas = ? WHERE id = ?");
  const auto j = buscarJob(banco(), id).value();
  EXPECT_EQ(j.status, StatusJob::Concluido);
  EXPECT_EQ(j.resumoJson, R"({"total":1})");
  EXPECT_EQ(j.totalLinhas, 1200);
  // destino and tenantId were not named, so they keep what novoJob wrote.
  EXPECT_EQ(j.destino, "formandos");
  EXPECT_EQ(j.tenantId, 7);
}

TEST_F(Jobs, ListasPorDataERetomaveis) {
  std::vector<std::int64_t> ids;
  // Even positions are running and odd ones paused, each created one second after the last, so
  // ids[4] is the newest of the five.
  for (int i = 0; i < 5; ++i) {
    fixarMs(i * 1000);
    ids.push_back(novoJob("d", i % 2 ? StatusJob::Pausado : StatusJob::Executando));
  }
  fixarMs(10'000);
  const auto concluido = novoJob("d", StatusJob::Concluido);
  // Newest first, cut at three: the finished job at 10 s, then ids[4] at 4 s and ids[3] at 3 s.
  const auto lista = listarJobs(banco(), 3);
  ASSERT_EQ(lista.size(), 3u);
  EXPECT_EQ(lista[0].id, concluido);
  EXPECT_EQ(lista[1].id, ids[4]);
  EXPECT_EQ(lista[2].id, ids[3]);
  EXPECT_EQ(listarJobs(banco()).size(), 6u);

  // Resumable: paused or running with a pending row left.
  inserirLinhas(banco(), ids[0], {{.linha = 2, .status = StatusLinha::Ok}});  // nothing pending
  inserirLinhas(banco(), ids[1], {{.linha = 2}, {.linha = 3, .status = StatusLinha::Ok}});
  inserirLinhas(banco(), ids[2], {{.linha = 2}});
  inserirLinhas(banco(), concluido, {{.linha = 2}});  // not paused or running
  std::vector<std::int64_t> retomaveis;
  for (const auto& j : listarJobsRetomaveis(banco())) retomaveis.push_back(j.id);
  // ids[3] and ids[4] have a fitting status but no rows at all, so they are left out too. ids[2],
  // created at 2 s, comes ahead of ids[1], created at 1 s.
  EXPECT_EQ(retomaveis, (std::vector<std::int64_t>{ids[2], ids[1]}));
}

// A second job shares the reconciliation area, which shows that deletion removes what hangs on the
// one job and leaves its neighbour alone.
TEST_F(Jobs, ExcluirLevaLinhasLogCargaEVinculos) {
  const auto job = novoJob();
  const auto outro = novoJob();
  inserirLinhas(banco(), job, {{.linha = 2}, {.linha = 3}});
  inserirLinhas(banco(), outro, {{.linha = 2}});
  registrarLog(banco(), job, "info", "x");
  const auto area = criarConciliacao(banco(), {.nome = "c", .tenantId = 7});
  adicionarCarga(banco(), area, job);
  adicionarCarga(banco(), area, outro);
  // The job to be deleted is only the referenced side of this link. The link must go even though
  // its dependent job stays, since it would otherwise point at a job that no longer exists.
  criarVinculo(banco(), {.conciliacaoId = area,
                         .nome = "v",
                         .jobDependenteId = outro,
                         .campoOrigem = "a",
                         .jobReferenciaId = job,
                         .campoReferencia = "b",
                         .campoDestino = "c"});

  excluirJob(banco(), job);
  EXPECT_FALSE(buscarJob(banco(), job));
  EXPECT_EQ(contarLinhas(banco(), job).total, 0);
  EXPECT_TRUE(listarLog(banco(), job).empty());
  // The fatal check comes first because the next line indexes element 0.
  ASSERT_EQ(listarCargas(banco(), area).size(), 1u);
  EXPECT_EQ(listarCargas(banco(), area)[0].job.id, outro);
  EXPECT_TRUE(listarVinculos(banco(), area).empty());
  EXPECT_EQ(contarLinhas(banco(), outro).total, 1);  // the other job keeps its rows
}

}  // namespace
}  // namespace quarvo::banco::teste
