// Job preparation into a real store: classification of every row, blocks, job state and log.
#include "nucleo/execucao/preparar_job.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <set>

#include "apoio/pasta_temporaria.h"
#include "nucleo/banco/jobs.h"
#include "nucleo/banco/linhas_job.h"
#include "nucleo/banco/log_job.h"
#include "nucleo/catalogo/catalogo.h"

namespace quarvo::execucao {
namespace {

using Json = nlohmann::ordered_json;

class Preparacao : public ::testing::Test {
 protected:
  void SetUp() override {
    m_banco = banco::Banco::abrir(m_pasta / "importador.db");
    m_contexto.destino = catalogo::destinoPorChave(catalogo::catalogoEmbutido(), "departamentos");
    m_contexto.cabecalhos = {"Nome", "Situacao"};
    mapeamento::Mapeamento m;
    m.campo = "nome";
    m.origem = mapeamento::OrigemMapeamento::coluna(0);
    m_contexto.config.mapeamentos.push_back(m);
    m_contexto.config.filtros.push_back(mapeamento::FiltroLinha{1, "igual", "descartar", "descartar"});
  }
  // Closes the database before the temporary folder is destroyed along with the fixture's members.
  void TearDown() override { m_banco.reset(); }

  std::unique_ptr<leitura::Origem> origem(std::vector<leitura::Linha> linhas) {
    leitura::InfoOrigem info;
    info.nome = "deps.csv";
    // The count has to be taken here, because the return below moves the rows away.
    info.totalLinhas = linhas.size();
    return std::make_unique<leitura::OrigemEmMemoria>(info, m_contexto.cabecalhos, std::move(linhas));
  }

  // The hash and config set here are looked up again in the stored job, where config must come
  // back as the same compact JSON text.
  DadosJob dados() {
    DadosJob d;
    d.destino = "departamentos";
    d.tenantId = 1;
    d.arquivoNome = "deps.csv";
    d.hashArquivo = "abc123";
    d.config = Json{{"regras", {{"modo", "criar"}}}};
    return d;
  }

  // Declared before m_banco so that it is built first and destroyed last: the database file lives
  // inside this folder.
  quarvo::teste::PastaTemporaria m_pasta{"quarvo-preparar"};
  std::unique_ptr<banco::Banco> m_banco;
  validacao::ContextoMontagem m_contexto;
};

TEST_F(Preparacao, ClassificaCadaLinhaNaOrdemDasRegras) {
  auto o =
      origem({{"Alfa", ""}, {"Beta", "descartar"}, {"Alfa", ""}, {"", ""}, {"Gama", "ok"}, {"Beta", ""}});
  const auto r = prepararJob(*m_banco, *o, m_contexto, dados());
  EXPECT_EQ(r.total, 6);
  EXPECT_EQ(r.prontas, 3);  // Alfa, Gama and the second Beta (the filtered one claimed no key)
  EXPECT_EQ(r.comErro, 1);
  EXPECT_EQ(r.ignoradas, 1);

  const auto linhas = banco::paginaLinhas(*m_banco, r.jobId, 100);
  std::map<std::int64_t, banco::JobLinha> porLinha;
  for (const auto& l : linhas) porLinha[l.linha] = l;
  // Six distinct lines must exist before the lookups below, since operator[] would quietly create
  // a default row for a missing one.
  ASSERT_EQ(porLinha.size(), 6u);
  EXPECT_EQ(porLinha[2].status, banco::StatusLinha::Pendente);
  EXPECT_EQ(porLinha[2].payloadJson, R"({"nome":"Alfa"})");
  ASSERT_TRUE(porLinha[2].chaveDedupe);

  EXPECT_EQ(porLinha[3].status, banco::StatusLinha::Ignorado);
  EXPECT_EQ(porLinha[3].estagio, "filtro");
  EXPECT_EQ(porLinha[3].erro, "Linha descartada pelo filtro configurado");
  EXPECT_FALSE(porLinha[3].payloadJson);
  EXPECT_FALSE(porLinha[3].chaveDedupe);

  EXPECT_EQ(porLinha[4].status, banco::StatusLinha::Duplicado);
  EXPECT_EQ(porLinha[4].estagio, "validacao");
  EXPECT_EQ(porLinha[4].erro, "Registro repetido na própria planilha");
  EXPECT_EQ(porLinha[4].chaveDedupe, porLinha[2].chaveDedupe);
  EXPECT_FALSE(porLinha[4].payloadJson);

  EXPECT_EQ(porLinha[5].status, banco::StatusLinha::Erro);
  EXPECT_EQ(porLinha[5].estagio, "validacao");
  ASSERT_TRUE(porLinha[5].erro);
  EXPECT_FALSE(porLinha[5].erro->empty());
  // Unlike filtered and duplicate rows, a row that fails validation keeps its payload.
  EXPECT_TRUE(porLinha[5].payloadJson);

  EXPECT_EQ(porLinha[6].status, banco::StatusLinha::Pendente);
  EXPECT_EQ(porLinha[7].status, banco::StatusLinha::Pendente);

  const auto job = banco::buscarJob(*m_banco, r.jobId);
  EXPECT_EQ(job->status, banco::StatusJob::Pronto);
  EXPECT_EQ(job->totalLinhas, 6);
  EXPECT_EQ(job->arquivoHash, "abc123");
  EXPECT_EQ(job->configJson, R"({"regras":{"modo":"criar"}})");
  const auto log = banco::listarLog(*m_banco, r.jobId);
  // Preparation writes a single log entry, the summary, and duplicates are not mentioned in it.
  ASSERT_EQ(log.size(), 1u);
  EXPECT_EQ(log[0].nivel, "info");
  EXPECT_EQ(log[0].mensagem, "Preparação concluída: 3 prontas, 1 com erro, 1 ignoradas");
}

// No block size is given, so this pins the default of 1000: 2500 rows give two full blocks and one
// of 500, with one progress call after each, carrying the running count.
TEST_F(Preparacao, BlocosDeMilLinhasNumeradasAPartirDeDois) {
  std::vector<leitura::Linha> linhas;
  for (int i = 0; i < 2500; ++i) linhas.push_back({"Dep " + std::to_string(i), ""});
  auto o = origem(std::move(linhas));
  std::vector<std::pair<std::int64_t, std::int64_t>> progresso;
  OpcoesPreparacao op;
  op.onProgresso = [&](std::int64_t feitas, std::int64_t total) { progresso.emplace_back(feitas, total); };
  const auto r = prepararJob(*m_banco, *o, m_contexto, dados(), op);
  EXPECT_EQ(progresso,
            (std::vector<std::pair<std::int64_t, std::int64_t>>{{1000, 2500}, {2000, 2500}, {2500, 2500}}));
  EXPECT_EQ(r.prontas, 2500);
  // The limit of 5000 is above the row count, so a result of 2500 is not the query cutting the
  // list short.
  const auto pend = banco::proximasPendentes(*m_banco, r.jobId, 5000);
  ASSERT_EQ(pend.size(), 2500u);
  EXPECT_EQ(pend.front().linha, 2);
  EXPECT_EQ(pend.back().linha, 2501);
  EXPECT_EQ(pend.back().payloadJson, R"({"nome":"Dep 2499"})");
}

TEST_F(Preparacao, SinalParaEntreBlocosEOJobFicaValidando) {
  std::vector<leitura::Linha> linhas;
  for (int i = 0; i < 2500; ++i) linhas.push_back({"Dep " + std::to_string(i), ""});
  auto o = origem(std::move(linhas));
  std::atomic<bool> parar{false};
  OpcoesPreparacao op;
  op.sinal = &parar;
  // The first progress call comes after block one is written, so raising the flag here lets
  // exactly that block through.
  op.onProgresso = [&](std::int64_t, std::int64_t) { parar = true; };
  const auto r = prepararJob(*m_banco, *o, m_contexto, dados(), op);
  // The total reports the rows handled before the stop, not the 2500 the source holds.
  EXPECT_EQ(r.total, 1000);
  EXPECT_EQ(banco::buscarJob(*m_banco, r.jobId)->status, banco::StatusJob::Validando);
  EXPECT_EQ(banco::contarLinhas(*m_banco, r.jobId).total, 1000);
  EXPECT_TRUE(banco::listarLog(*m_banco, r.jobId).empty());
}

// Blocks are assembled ahead of the one being written: rows still land in source order, a key
// first seen in an earlier block still makes a later row "duplicado", and the counters and
// progress follow each block, also with blocks much smaller than the source.
TEST_F(Preparacao, BlocosPequenosMantemOrdemChavesEContagens) {
  // Names repeat every 50 rows and every 40th row is filtered. That yields 50 pending rows, 3
  // ignored and 77 duplicates, with repeats falling many blocks after the first use of their key.
  std::vector<leitura::Linha> linhas;
  for (int i = 0; i < 130; ++i)
    linhas.push_back({"Dep " + std::to_string(i % 50), i % 40 == 39 ? "descartar" : ""});
  auto o = origem(std::move(linhas));
  std::vector<std::int64_t> progresso;
  OpcoesPreparacao op;
  // 130 is not a multiple of 7: eighteen full blocks reach 126 and a last one of 4 rows ends at
  // 130.
  op.bloco = 7;
  op.onProgresso = [&](std::int64_t feitas, std::int64_t) { progresso.push_back(feitas); };
  const auto cache = [&] { return m_banco->consultarUm("PRAGMA cache_size")->valores()[0].comoInteiro(); };
  const auto cacheAntes = cache();
  const auto r = prepararJob(*m_banco, *o, m_contexto, dados(), op);
  EXPECT_EQ(cache(), cacheAntes);  // the larger page cache lasts only for the preparation

  std::vector<std::int64_t> esperado;
  for (std::int64_t f = 7; f < 130; f += 7) esperado.push_back(f);
  esperado.push_back(130);
  EXPECT_EQ(progresso, esperado);

  // Filtered rows (39, 79, 119) claim no key: "Dep 39" is first claimed at row 89.
  std::int64_t prontas = 0, ignoradas = 0;
  const auto todas = banco::paginaLinhas(*m_banco, r.jobId, 1000);
  ASSERT_EQ(todas.size(), 130u);
  std::map<std::int64_t, banco::JobLinha> porLinha;
  for (const auto& l : todas) porLinha[l.linha] = l;
  std::set<int> vistas;
  for (int i = 0; i < 130; ++i) {
    const auto& l = porLinha[i + 2];
    SCOPED_TRACE(i);
    banco::StatusLinha status = banco::StatusLinha::Pendente;
    // The filter is tested before the name goes into the set, matching the order in prepararJob.
    // The other way round, row 39 would claim "Dep 39" and row 89 would wrongly be expected as a
    // duplicate.
    if (i % 40 == 39)
      status = banco::StatusLinha::Ignorado;
    else if (!vistas.insert(i % 50).second)
      status = banco::StatusLinha::Duplicado;
    EXPECT_EQ(l.status, status);
    if (status == banco::StatusLinha::Pendente) {
      ++prontas;
      EXPECT_EQ(l.payloadJson, "{\"nome\":\"Dep " + std::to_string(i % 50) + "\"}");
    }
    if (status == banco::StatusLinha::Ignorado) ++ignoradas;
  }
  EXPECT_EQ(r.total, 130);
  // Compared with counts built from the expected statuses, not from the stored rows.
  EXPECT_EQ(r.prontas, prontas);
  EXPECT_EQ(r.ignoradas, ignoradas);
  EXPECT_EQ(r.comErro, 0);
  EXPECT_EQ(banco::buscarJob(*m_banco, r.jobId)->status, banco::StatusJob::Pronto);
}

// A source that fails to read from a given row on, like a file that vanished mid-way.
class OrigemQueFalha : public leitura::OrigemEmMemoria {
 public:
  OrigemQueFalha(leitura::InfoOrigem info, std::vector<std::string> cabecalhos,
                 std::vector<leitura::Linha> linhas, std::size_t falharEm)
      : OrigemEmMemoria(std::move(info), std::move(cabecalhos), std::move(linhas)), m_falharEm(falharEm) {}

 protected:
  std::size_t ler(std::size_t inicio, std::size_t quantidade, std::vector<leitura::Linha>& destino) override {
    // Only the start of the request is compared, so a read that begins earlier is served whole
    // even if it runs past the limit. With blocks of 1000 and a limit of 2000, the reads at 0 and
    // 1000 succeed and the one at 2000 throws.
    if (inicio >= m_falharEm) throw leitura::ErroLeitura("Arquivo não encontrado");
    return OrigemEmMemoria::ler(inicio, quantidade, destino);
  }

 private:
  std::size_t m_falharEm;
};

// A failure in the third block, from the source or from the store: the caller gets its text,
// the two blocks before it stay written, the failed block leaves no row, and the job stays
// "validando" without the summary line.
TEST_F(Preparacao, FalhaNoMeioGuardaOsBlocosAnteriores) {
  struct Caso {
    const char* nome;
    bool falhaNaOrigem;
    const char* mensagem;
  };
  for (const Caso& c :
       {Caso{"origem", true, "Arquivo não encontrado"}, Caso{"banco", false, "disco cheio simulado"}}) {
    SCOPED_TRACE(c.nome);
    std::vector<leitura::Linha> linhas;
    for (int i = 0; i < 4500; ++i) linhas.push_back({"Dep " + std::to_string(i), ""});
    leitura::InfoOrigem info;
    info.nome = "deps.csv";
    info.totalLinhas = linhas.size();
    // One million is far beyond the 4500 rows, so in the store case the source never fails.
    OrigemQueFalha o(info, m_contexto.cabecalhos, std::move(linhas), c.falhaNaOrigem ? 2000 : 1'000'000);
    if (!c.falhaNaOrigem)
      m_banco->executarSql(
          "CREATE TEMP TRIGGER falha_simulada BEFORE INSERT ON job_linhas WHEN NEW.linha = 2500 "
          "BEGIN SELECT RAISE(ABORT, 'disco cheio simulado'); END");
    std::int64_t ultimoProgresso = 0;
    OpcoesPreparacao op;
    op.onProgresso = [&](std::int64_t feitas, std::int64_t) { ultimoProgresso = feitas; };
    // Stays empty if nothing is thrown, and the search for the message then fails the test.
    std::string erro;
    try {
      prepararJob(*m_banco, o, m_contexto, dados(), op);
    } catch (const std::exception& e) {
      erro = e.what();
    }
    EXPECT_NE(erro.find(c.mensagem), std::string::npos) << erro;
    EXPECT_EQ(ultimoProgresso, 2000);
    const auto jobs = banco::listarJobs(*m_banco);
    ASSERT_FALSE(jobs.empty());
    // The exception leaves no result to take the id from, and both cases share one database, so
    // the second pass finds two jobs and needs the highest id.
    std::int64_t jobId = 0;  // the newest
    for (const auto& j : jobs) jobId = std::max(jobId, j.id);
    EXPECT_EQ(banco::buscarJob(*m_banco, jobId)->status, banco::StatusJob::Validando);
    EXPECT_EQ(banco::contarLinhas(*m_banco, jobId).total, 2000);
    const auto pend = banco::proximasPendentes(*m_banco, jobId, 5000);
    ASSERT_EQ(pend.size(), 2000u);
    EXPECT_EQ(pend.back().linha, 2001);
    EXPECT_TRUE(banco::listarLog(*m_banco, jobId).empty());
    // The trigger lives as long as the connection, which the fixture keeps open between cases.
    if (!c.falhaNaOrigem) m_banco->executarSql("DROP TRIGGER temp.falha_simulada");
  }
}

}  // namespace
}  // namespace quarvo::execucao
