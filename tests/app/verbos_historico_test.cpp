// The command line's history verbs end to end: continuing, reopening errors, reading the log
// and removing a job, with the built `importador` in a private home against the stand-in
// platform on the build's address.
#include <gtest/gtest.h>

#include "apoio_cli.h"
#include "nucleo/banco/jobs.h"
#include "nucleo/banco/linhas_job.h"
#include "nucleo/banco/log_job.h"

#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

namespace quarvo::teste {
namespace {

// Seeds jobs straight into the database file that the program will open, runs one verb as a
// separate process, then reads the outcome back through the fixture's own connection, which stays
// open meanwhile. What reached the platform is judged separately, by comparing record counts or by
// reading the requests logged after a mark taken before the run. The mark has to come after the
// seeding and just before the verb, or other requests would be counted as the verb's.
class VerbosHistoricoTeste : public ::testing::Test {
 protected:
  // The session reaches the program through environment variables, so no test here has to sign in
  // through the command line first.
  void SetUp() override {
    m_banco = banco::Banco::abrir(m_casa.pastaDados() / "importador.db");
    m_demo = plataformaDoBuild()->entrar("demo@exemplo.com.br", PlataformaDoBuild::kSenhaDemo);
    m_casa.extras["QUARVO_TOKEN"] = m_demo["access_token"].get<std::string>();
    m_casa.extras["QUARVO_TENANT"] = m_demo["tenant"]["id"].dump();
  }

  // A job of "cargos" in `status` with `n` pending rows (lines 2..n+1), each a new name.
  std::int64_t jobPendente(int n, banco::StatusJob status, const std::string& destino = "cargos") {
    // The counter lives as long as the process, not the test. Together with the process id and the
    // row index it makes names that do not repeat: the second job of process 4321 starts with
    // "Hist 4321-2-0". A repeated name could be taken as a duplicate and change the counts.
    static int serie = 0;
    ++serie;
    const std::int64_t job =
        banco::inserirJob(*m_banco, {.destino = destino, .tenantId = 1, .totalLinhas = n, .status = status});
    std::vector<banco::NovaLinha> linhas;
    for (int i = 0; i < n; ++i) {
      const std::string nome =
          "Hist " + std::to_string(::getpid()) + "-" + std::to_string(serie) + "-" + std::to_string(i);
      linhas.push_back({.linha = 2 + i, .payload = Json{{"nome", nome}}});
    }
    banco::inserirLinhas(*m_banco, job, linhas);
    return job;
  }

  // Gives the sequence number of the newest logged request, or 0 when the log is empty. Passing it
  // to `log` later returns just the requests that came after it.
  std::uint64_t ultimaRequisicao() {
    const Json log = plataformaDoBuild()->log();
    return log.empty() ? 0 : log.back()["seq"].get<std::uint64_t>();
  }

  // Members are destroyed in reverse order, so the database connection declared below closes
  // before the home that holds its file goes away.
  CasaTemporaria m_casa;
  std::unique_ptr<banco::Banco> m_banco;
  Json m_demo;
};

TEST_F(VerbosHistoricoTeste, ContinuarTerminaOJobSemCriarRegistroDeJobNaPlataforma) {
  const std::int64_t job = jobPendente(3, banco::StatusJob::Pausado);
  // The platform is shared with other tests, so the check is on growth (three more records) and
  // not on an absolute count.
  const std::size_t antes = plataformaDoBuild()->registros("cargos", 1).size();
  const std::uint64_t desde = ultimaRequisicao();

  const SaidaCli s = m_casa.rodar({"continuar", std::to_string(job)});
  ASSERT_EQ(s.codigo, 0) << s.erro;
  EXPECT_EQ(Json::parse(s.saida)["ok"], 3);
  EXPECT_EQ(banco::buscarJob(*m_banco, job)->status, banco::StatusJob::Concluido);
  EXPECT_EQ(plataformaDoBuild()->registros("cargos", 1).size(), antes + 3);
  // Sending the rows is expected; what must not appear among the new requests is any path under
  // the platform's own job records.
  for (const auto& e : plataformaDoBuild()->log(desde)) {
    const std::string caminho = e["caminho"];
    EXPECT_FALSE(caminho.starts_with("/api/admin/importador/jobs")) << e["metodo"] << " " << caminho;
  }
}

TEST_F(VerbosHistoricoTeste, ContinuarQueFalhaDeixaOJobPausadoERetomavel) {
  // Interrupted by the end of the program ("executando"), its Destino gone from the catalog.
  const std::int64_t job = jobPendente(2, banco::StatusJob::Executando, "destino_que_saiu");
  const SaidaCli s = m_casa.rodar({"continuar", std::to_string(job)});
  EXPECT_EQ(s.codigo, 1);
  EXPECT_NE(s.erro.find("não existe mais no catálogo"), std::string::npos) << s.erro;
  // The job started as running and must end as paused with both rows still pending, otherwise it
  // could not be picked up again once the cause is gone.
  EXPECT_EQ(banco::buscarJob(*m_banco, job)->status, banco::StatusJob::Pausado);
  EXPECT_EQ(banco::contarLinhas(*m_banco, job).pendente, 2);
  // Exactly one, since this test's database holds no other job at this point.
  ASSERT_EQ(banco::listarJobsRetomaveis(*m_banco).size(), 1u);

  // A job still being prepared is refused as it is: it must not become resumable.
  const std::int64_t preparando = jobPendente(1, banco::StatusJob::Validando);
  const SaidaCli v = m_casa.rodar({"continuar", std::to_string(preparando)});
  EXPECT_EQ(v.codigo, 1);
  EXPECT_EQ(banco::buscarJob(*m_banco, preparando)->status, banco::StatusJob::Validando);
}

TEST_F(VerbosHistoricoTeste, ReabrirDevolveOsErrosAFilaSemEnviar) {
  const std::int64_t job = jobPendente(3, banco::StatusJob::Concluido);
  banco::atualizarLinha(*m_banco, job, 2,
                        {.status = banco::StatusLinha::Ok, .registroId = "1", .operacao = "criado"});
  for (std::int64_t l : {3, 4})
    banco::atualizarLinha(*m_banco, job, l,
                          {.status = banco::StatusLinha::Erro,
                           .erro = "Nome inválido",
                           .estagio = "gravacao",
                           .incrementaTentativa = true});
  const std::uint64_t desde = ultimaRequisicao();

  const SaidaCli s = m_casa.rodar({"reabrir", std::to_string(job)});
  ASSERT_EQ(s.codigo, 0) << s.erro;
  const Json r = Json::parse(s.saida);
  EXPECT_EQ(r["reabertas"], 2);
  EXPECT_EQ(r["contagem"]["pendente"], 2);
  EXPECT_EQ(r["contagem"]["erro"], 0);
  EXPECT_EQ(s.erro, "2 linha(s) voltaram para a fila. Use \"importador continuar " + std::to_string(job) +
                        "\" para reenviá-las.\n");
  const auto linhas = banco::linhasPorStatus(*m_banco, job, banco::StatusLinha::Pendente);
  ASSERT_EQ(linhas.size(), 2u);
  // Reopening clears the error text but keeps the attempt count, so the earlier try is still on
  // record when the row is sent again.
  EXPECT_FALSE(linhas[0].erro);
  EXPECT_EQ(linhas[0].tentativas, 1);
  EXPECT_TRUE(plataformaDoBuild()->log(desde).empty());

  // A second call finds no failed rows left. That is a success with a count of zero, not an error.
  const SaidaCli nada = m_casa.rodar({"reabrir", std::to_string(job)});
  EXPECT_EQ(nada.codigo, 0);
  EXPECT_EQ(Json::parse(nada.saida)["reabertas"], 0);
  EXPECT_EQ(nada.erro, "Nada a reprocessar\n");

  // An unknown job and a missing argument are different failures: the first gets a message with
  // the number, the second is a usage error with exit 2.
  EXPECT_EQ(m_casa.rodar({"reabrir", "987654"}).erro, "Importação #987654 não encontrada.\n");
  EXPECT_EQ(m_casa.rodar({"reabrir"}).codigo, 2);
}

TEST_F(VerbosHistoricoTeste, LogImprimeAsLinhasMaisNovasPrimeiro) {
  const std::int64_t job = jobPendente(1, banco::StatusJob::Concluido);
  banco::registrarLog(*m_banco, job, "info", "primeira");
  banco::registrarLog(*m_banco, job, "erro", "segunda");
  const SaidaCli s = m_casa.rodar({"log", std::to_string(job)});
  ASSERT_EQ(s.codigo, 0) << s.erro;
  const Json log = Json::parse(s.saida);
  ASSERT_EQ(log.size(), 2u);
  // Entries come back in the reverse of the order they were written above, so a limit of 1 keeps
  // the latest.
  EXPECT_EQ(log[0]["mensagem"], "segunda");
  EXPECT_EQ(log[0]["nivel"], "erro");
  EXPECT_EQ(log[1]["mensagem"], "primeira");
  EXPECT_EQ(Json::parse(m_casa.rodar({"log", std::to_string(job), "--limite", "1"}).saida).size(), 1u);
  EXPECT_EQ(m_casa.rodar({"log", "987654"}).codigo, 1);
  // The limit has to be at least 1: zero is refused as a usage error and does not mean "no limit".
  EXPECT_EQ(m_casa.rodar({"log", std::to_string(job), "--limite", "0"}).codigo, 2);
}

TEST_F(VerbosHistoricoTeste, JobsRemoverApagaSoOHistoricoLocal) {
  const std::int64_t job = jobPendente(2, banco::StatusJob::Concluido);
  banco::registrarLog(*m_banco, job, "info", "x");
  const std::uint64_t desde = ultimaRequisicao();
  const SaidaCli s = m_casa.rodar({"jobs", "remover", std::to_string(job)});
  ASSERT_EQ(s.codigo, 0) << s.erro;
  EXPECT_EQ(s.erro, "Registro removido do histórico\n");
  // The job, its rows and its log must all be gone, and the empty request log shows that the
  // platform was not contacted.
  EXPECT_FALSE(banco::buscarJob(*m_banco, job));
  EXPECT_EQ(banco::contarLinhas(*m_banco, job).total, 0);
  EXPECT_TRUE(banco::listarLog(*m_banco, job).empty());
  EXPECT_TRUE(plataformaDoBuild()->log(desde).empty());

  // Removing the same job again reports it as not found, which also confirms the first removal
  // through the program itself.
  EXPECT_EQ(m_casa.rodar({"jobs", "remover", std::to_string(job)}).erro,
            "Importação #" + std::to_string(job) + " não encontrada.\n");
  EXPECT_EQ(m_casa.rodar({"jobs", "remover"}).codigo, 2);
}

}  // namespace
}  // namespace quarvo::teste
