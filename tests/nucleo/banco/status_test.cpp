/*
 * Checks how the job, line and conciliation statuses travel between their enums and the text kept
 * in the local database. The first test needs no database and walks tables of enum and text pairs
 * through both conversions. The second uses the real insert and read functions, but plants by raw
 * SQL a status text that the enums do not have. Each planted row stays in place until the test
 * ends, so later steps work on a new job or area.
 */
#include <gtest/gtest.h>

#include <string>

#include "apoio_banco.h"
#include "nucleo/banco/conciliacoes.h"
#include "nucleo/banco/jobs.h"
#include "nucleo/banco/linhas_job.h"

namespace quarvo::banco::teste {
namespace {

// Each table serves both directions, so a text renamed on one side only fails here. Saved rows
// hold these exact words, which is why the literals are spelled out.
TEST(StatusTexto, CadaTextoGuardadoIdaEVoltaEOsOutrosRecusados) {
  const std::pair<StatusJob, std::string> jobs[] = {
      {StatusJob::Rascunho, "rascunho"},   {StatusJob::Validando, "validando"},
      {StatusJob::Pronto, "pronto"},       {StatusJob::Executando, "executando"},
      {StatusJob::Pausado, "pausado"},     {StatusJob::Cancelado, "cancelado"},
      {StatusJob::Concluido, "concluido"},
  };
  for (const auto& [status, texto_] : jobs) {
    EXPECT_EQ(texto(status), texto_);
    EXPECT_EQ(statusJobDeTexto(texto_), status) << texto_;
  }
  const std::pair<StatusLinha, std::string> linhas[] = {
      {StatusLinha::Pendente, "pendente"},   {StatusLinha::Ok, "ok"},
      {StatusLinha::Duplicado, "duplicado"}, {StatusLinha::Erro, "erro"},
      {StatusLinha::Ignorado, "ignorado"},
  };
  for (const auto& [status, texto_] : linhas) {
    EXPECT_EQ(texto(status), texto_);
    EXPECT_EQ(statusLinhaDeTexto(texto_), status) << texto_;
  }
  const std::pair<StatusConciliacao, std::string> areas[] = {
      {StatusConciliacao::Rascunho, "rascunho"},
      {StatusConciliacao::Pronta, "pronta"},
      {StatusConciliacao::Importando, "importando"},
      {StatusConciliacao::Concluida, "concluida"},
      {StatusConciliacao::Erro, "erro"},
  };
  for (const auto& [status, texto_] : areas) {
    EXPECT_EQ(texto(status), texto_);
    EXPECT_EQ(statusConciliacaoDeTexto(texto_), status) << texto_;
  }
  // Near misses too: another set's text, another case, spaces, nothing.
  for (const std::string desconhecido : {"", "concluida", "Concluido", " pronto", "ok", "arquivado"})
    EXPECT_THROW(statusJobDeTexto(desconhecido), ErroBanco) << desconhecido;
  // "pronto" is valid for a job but not for a line, so the three sets of texts cannot share one
  // lookup.
  for (const std::string desconhecido : {"", "pronto", "OK", "erro ", "pendentes"})
    EXPECT_THROW(statusLinhaDeTexto(desconhecido), ErroBanco) << desconhecido;
  for (const std::string desconhecido : {"", "pronto", "concluído", "Erro", "importada"})
    EXPECT_THROW(statusConciliacaoDeTexto(desconhecido), ErroBanco) << desconhecido;
}

// A status written by something else (a newer version, a hand edit) is refused where it is read
// back, naming it, instead of being taken for a known one or counted nowhere.
TEST_F(BancoTeste, StatusDesconhecidoNoBancoEhErroAoLer) {
  const auto job = novoJob();
  inserirLinhas(banco(), job, {{.linha = 2}, {.linha = 3}});
  banco().executarSql("UPDATE jobs SET status = 'arquivado' WHERE id = ?", {job});
  try {
    buscarJob(banco(), job);
    // FAIL() leaves the test without throwing an ErroBanco, so the catch below cannot mistake a
    // missing error for the expected one.
    FAIL() << "sem erro";
  } catch (const ErroBanco& e) {
    EXPECT_EQ(std::string(e.what()), "Status de importação desconhecido no banco local: “arquivado”.");
  }
  // One unreadable row fails the whole listing; it is not skipped.
  EXPECT_THROW(listarJobs(banco()), ErroBanco);

  const auto outro = novoJob();
  inserirLinhas(banco(), outro, {{.linha = 2}, {.linha = 3}});
  banco().executarSql("UPDATE job_linhas SET status = 'reenviar' WHERE job_id = ? AND linha = 3", {outro});
  EXPECT_THROW(contarLinhas(banco(), outro), ErroBanco);
  EXPECT_THROW(paginaLinhas(banco(), outro), ErroBanco);
  EXPECT_EQ(proximasPendentes(banco(), outro, 10).size(), 1u);  // the query itself names the status

  const auto area = criarConciliacao(banco(), {.nome = "Turmas", .tenantId = 1});
  banco().executarSql("UPDATE conciliacoes SET status = 'arquivada' WHERE id = ?", {area});
  try {
    buscarConciliacao(banco(), area);
    FAIL() << "sem erro";
  } catch (const ErroBanco& e) {
    EXPECT_EQ(std::string(e.what()), "Status de conciliação desconhecido no banco local: “arquivada”.");
  }
  EXPECT_THROW(listarConciliacoes(banco(), 1), ErroBanco);
}

}  // namespace
}  // namespace quarvo::banco::teste
