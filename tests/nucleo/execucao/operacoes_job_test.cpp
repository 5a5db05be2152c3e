// Job operations against a real store in a temporary folder and the stand-in platform: undo
// (what is deleted, in which order, 404 and 500, abort), reopening errors and the report
// workbook read back with the program's own workbook reader.
#include "nucleo/execucao/operacoes_job.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <map>
#include <thread>

#include "apoio/pasta_temporaria.h"
#include "apoio/plataforma_teste.h"
#include "host/arquivos.h"
#include "nucleo/banco/jobs.h"
#include "nucleo/banco/linhas_job.h"
#include "nucleo/banco/log_job.h"
#include "nucleo/leitura/planilha.h"

// Records are filled with designated initializers naming only what a case needs.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

namespace quarvo::execucao {
namespace {

using Json = nlohmann::ordered_json;
using banco::JobLinha;

teste::PlataformaTeste& plataforma() {
  static teste::PlataformaTeste p;
  return p;
}

using teste::PastaTemporaria;

// One row as the engine would have left it.
struct Linha {
  // Line number within the job. montarJob also derives the dedupe key and made-up record ids from
  // it, so it has to be unique within one list.
  std::int64_t linha;
  banco::StatusLinha status;
  // Left empty, the row is stored without an outcome kind, which undo must not treat as "criado".
  std::optional<std::string> operacao = std::nullopt;
  bool criarNoServidor = false;  // the row's record exists on the stand-in
};

class OperacoesJobTeste : public ::testing::Test {
 protected:
  // The login comes first because both the raw headers used by criarRegistro and the client's
  // credentials are taken from its answer.
  void SetUp() override {
    m_banco = banco::Banco::abrir(m_pasta.caminho() / "importador.db");
    const Json d = plataforma().entrar("ana@exemplo.com.br", "senha-ana");
    m_cabecalhos = teste::PlataformaTeste::cabecalhosDe(d);
    m_cliente.definirCredenciais(api::Credenciais{d["access_token"].get<std::string>(), d["tenant"]["id"]});
    plataforma().limparFalhas();
  }

  const catalogo::Destino& cargos() const {
    return *catalogo::destinoPorChave(catalogo::catalogoEmbutido(), "cargos");
  }

  // A record on the stand-in; answers its id.
  std::string criarRegistro() {
    static std::atomic<int> contador{0};
    const Json corpo{{"nome", "Cargo " + std::to_string(++contador)}};
    // dump() turns a numeric id such as 17 into the text "17", the form stored as registroId and
    // appended to the deletion path. existeNoServidor uses the same conversion, so the two compare
    // equal.
    return plataforma().json("POST", "/api/admin/importador/cargos", corpo, m_cabecalhos)["id"].dump();
  }

  bool existeNoServidor(const std::string& id) const {
    for (const auto& r : plataforma().registros("cargos", 1))
      if (r["id"].dump() == id) return true;
    return false;
  }

  // A job of "cargos" with the rows given (ids from the stand-in where asked, else made up).
  std::int64_t montarJob(const std::vector<Linha>& linhas) {
    // Builds the job in two passes: the rows are inserted first, then each gets its outcome
    // through atualizarLinha, as a finished send would do. Every row ends with one attempt counted
    // and the payload {"nome":"x"}, values that later checks depend on.
    banco::NovoJob j;
    j.destino = "cargos";
    j.tenantId = 1;
    j.status = banco::StatusJob::Concluido;
    const std::int64_t job = banco::inserirJob(*m_banco, j);
    std::vector<banco::NovaLinha> novas;
    for (const auto& l : linhas)
      novas.push_back({.linha = l.linha,
                       .chaveDedupe = "nome:" + std::to_string(l.linha),
                       .payload = Json{{"nome", "x"}}});
    banco::inserirLinhas(*m_banco, job, novas);
    for (const auto& l : linhas) {
      banco::ResultadoLinha r;
      r.status = l.status;
      r.incrementaTentativa = true;
      r.operacao = l.operacao;
      if (l.status == banco::StatusLinha::Ok || l.status == banco::StatusLinha::Duplicado)
        r.registroId = l.criarNoServidor ? criarRegistro() : "999999" + std::to_string(l.linha);
      banco::atualizarLinha(*m_banco, job, l.linha, r);
      // Keyed by line number alone, so a second montarJob in the same test overwrites the ids of
      // equal lines.
      if (r.registroId) m_ids[l.linha] = *r.registroId;
    }
    return job;
  }

  JobLinha linha(std::int64_t job, std::int64_t n) {
    for (const auto& l : banco::paginaLinhas(*m_banco, job, 1000))
      if (l.linha == n) return l;
    // Throwing makes an absent line fail the test at once instead of comparing a default row.
    throw std::runtime_error("linha ausente");
  }

  // The DELETE paths the stand-in received since `desde`.
  static std::vector<std::string> exclusoesDesde(std::uint64_t desde) {
    // Paths keep the order of the request log, so a comparison also checks the order of deletion.
    // Callers take ultimoSeq() just before the operation and rely on log(desde) leaving out the
    // entry with that number itself.
    std::vector<std::string> r;
    for (const auto& e : plataforma().log(desde))
      if (e["metodo"] == "DELETE") r.push_back(e["caminho"].get<std::string>());
    return r;
  }
  static std::uint64_t ultimoSeq() {
    const Json log = plataforma().log(0);
    // back() on an empty array is undefined, hence the 0 for a log without entries.
    return log.empty() ? 0 : log.back()["seq"].get<std::uint64_t>();
  }

  std::vector<std::pair<std::string, std::string>> logDoJob(std::int64_t job) {
    std::vector<std::pair<std::string, std::string>> r;
    for (const auto& e : banco::listarLog(*m_banco, job)) r.emplace_back(e.nivel, e.mensagem);
    // listarLog gives the newest entry first; reversed, the list reads in the order written and
    // back() is the latest message.
    std::reverse(r.begin(), r.end());
    return r;
  }

  // Declared before m_banco on purpose: members are destroyed in reverse order, so the database is
  // closed before its folder object goes away.
  PastaTemporaria m_pasta;
  std::unique_ptr<banco::Banco> m_banco;
  host::Cabecalhos m_cabecalhos;
  // Built with the fixture, before SetUp runs, so it has no credentials until SetUp sets them.
  api::ClienteApi m_cliente{plataforma().url(), plataforma().politica()};
  // Record id by line number, filled by montarJob. It keeps the ids after undo has cleared them
  // from the rows, so the tests can still look the records up.
  std::map<std::int64_t, std::string> m_ids;
};

// ---- undo ----

TEST_F(OperacoesJobTeste, DesfazApenasOsCriadosDaUltimaLinhaParaAPrimeira) {
  // Lines 2..6 created, 7..9 duplicates of records that existed, 10 an update of an existing
  // record, 11 ok without a recorded outcome kind: only 2..6 may go.
  std::vector<Linha> linhas;
  for (int n = 2; n <= 6; ++n) linhas.push_back({n, banco::StatusLinha::Ok, "criado", true});
  for (int n = 7; n <= 9; ++n) linhas.push_back({n, banco::StatusLinha::Duplicado, std::nullopt, true});
  linhas.push_back({10, banco::StatusLinha::Ok, "atualizado", true});
  linhas.push_back({11, banco::StatusLinha::Ok, std::nullopt, true});
  linhas.push_back({12, banco::StatusLinha::Erro});
  const std::int64_t job = montarJob(linhas);

  const auto desde = ultimoSeq();
  std::vector<std::pair<std::int64_t, std::int64_t>> progresso;
  OpcoesRollback o;
  // Receives rows done so far and the total. The total is 5, the rows that qualify for deletion,
  // not the 11 rows of the job.
  o.onProgresso = [&](std::int64_t f, std::int64_t t) { progresso.emplace_back(f, t); };
  const ResultadoRollback r = desfazerImportacao(*m_banco, m_cliente, job, cargos(), o);

  EXPECT_EQ(r.removidos, 5);
  EXPECT_TRUE(r.falhas.empty());
  std::vector<std::string> esperadas;
  for (int n = 6; n >= 2; --n) esperadas.push_back("/api/admin/importador/cargos/" + m_ids[n]);
  EXPECT_EQ(exclusoesDesde(desde), esperadas);
  EXPECT_EQ(progresso,
            (std::vector<std::pair<std::int64_t, std::int64_t>>{{1, 5}, {2, 5}, {3, 5}, {4, 5}, {5, 5}}));

  // An undone row loses its record id and outcome kind and becomes Ignorado, so nothing marks it
  // as deletable any more. That is what lets the second undo below end with 0 removals and no
  // request.
  for (int n = 2; n <= 6; ++n) {
    const JobLinha l = linha(job, n);
    EXPECT_EQ(l.status, banco::StatusLinha::Ignorado);
    EXPECT_EQ(l.erro, "Removido pelo rollback");
    EXPECT_EQ(l.estagio, "rollback");
    EXPECT_EQ(l.registroId, std::nullopt);
    EXPECT_EQ(l.operacao, std::nullopt);
    EXPECT_EQ(l.tentativas, 1);  // no attempt counted
    EXPECT_FALSE(existeNoServidor(m_ids[n]));
  }
  // Duplicates, the update and the row without an outcome kind point to records this import did
  // not demonstrably create, so both the link and the record must survive.
  for (int n = 7; n <= 11; ++n) {
    const JobLinha l = linha(job, n);
    EXPECT_EQ(l.registroId, m_ids[n]) << n;
    EXPECT_TRUE(existeNoServidor(m_ids[n])) << n;
  }
  EXPECT_EQ(linha(job, 10).status, banco::StatusLinha::Ok);
  EXPECT_EQ(linha(job, 11).status, banco::StatusLinha::Ok);
  // The start is logged as "aviso"; the closing entry is "info" when nothing failed and "erro" as
  // soon as one deletion did, as the next test shows.
  EXPECT_EQ(logDoJob(job), (std::vector<std::pair<std::string, std::string>>{
                               {"aviso", "Rollback iniciado: 5 registro(s)"},
                               {"info", "Rollback concluído: 5 removido(s), 0 falha(s)"}}));
  // Undo works on rows and leaves the job's own status alone.
  EXPECT_EQ(banco::buscarJob(*m_banco, job)->status, banco::StatusJob::Concluido);

  // A second undo finds nothing left to delete.
  const auto depois = ultimoSeq();
  EXPECT_EQ(desfazerImportacao(*m_banco, m_cliente, job, cargos()).removidos, 0);
  EXPECT_TRUE(exclusoesDesde(depois).empty());
}

TEST_F(OperacoesJobTeste, Resposta404ContaComoRemovidoE500ComoFalha) {
  // Line 2: the record is already gone (404); line 3: the platform fails (500); line 4: fine.
  const std::int64_t job = montarJob({{2, banco::StatusLinha::Ok, "criado", false},
                                      {3, banco::StatusLinha::Ok, "criado", true},
                                      {4, banco::StatusLinha::Ok, "criado", true}});
  plataforma().falhas(
      Json{{"roteiro",
            Json::array({Json{{"tipo", "500"}, {"metodo", "DELETE"}, {"caminho", "/cargos/" + m_ids[3]}}})}});
  const ResultadoRollback r = desfazerImportacao(*m_banco, m_cliente, job, cargos());

  EXPECT_EQ(r.removidos, 2);
  ASSERT_EQ(r.falhas.size(), 1u);
  EXPECT_EQ(r.falhas[0].linha, 3);
  EXPECT_EQ(r.falhas[0].erro, "Erro 500");
  EXPECT_EQ(linha(job, 2).status, banco::StatusLinha::Ignorado);
  EXPECT_EQ(linha(job, 2).erro, "Removido pelo rollback");
  const JobLinha falhou = linha(job, 3);
  // A refused deletion changes nothing in the row: it keeps its status, id and outcome kind, and
  // the error text goes to r.falhas instead of the row's erro. Keeping these fields is what allows
  // the retry below.
  EXPECT_EQ(falhou.status, banco::StatusLinha::Ok);
  EXPECT_EQ(falhou.registroId, m_ids[3]);
  EXPECT_EQ(falhou.operacao, "criado");
  EXPECT_EQ(falhou.erro, std::nullopt);
  EXPECT_TRUE(existeNoServidor(m_ids[3]));
  EXPECT_EQ(logDoJob(job).back(),
            (std::pair<std::string, std::string>{"erro", "Rollback concluído: 2 removido(s), 1 falha(s)"}));

  // Undoing again retries exactly the row still "ok".
  const auto desde = ultimoSeq();
  // The faults are not cleared in between, so this relies on the scripted 500 having been used up
  // by the first deletion.
  const ResultadoRollback again = desfazerImportacao(*m_banco, m_cliente, job, cargos());
  EXPECT_EQ(again.removidos, 1);
  EXPECT_EQ(exclusoesDesde(desde), std::vector<std::string>{"/api/admin/importador/cargos/" + m_ids[3]});
  EXPECT_FALSE(existeNoServidor(m_ids[3]));
}

TEST_F(OperacoesJobTeste, SinalParaAntesDaProximaExclusao) {
  const std::int64_t job = montarJob({{2, banco::StatusLinha::Ok, "criado", true},
                                      {3, banco::StatusLinha::Ok, "criado", true},
                                      {4, banco::StatusLinha::Ok, "criado", true}});
  std::atomic<bool> sinal{false};
  OpcoesRollback o;
  o.sinal = &sinal;
  o.onProgresso = [&](std::int64_t, std::int64_t) { sinal = true; };
  const auto desde = ultimoSeq();
  const ResultadoRollback r = desfazerImportacao(*m_banco, m_cliente, job, cargos(), o);
  EXPECT_EQ(r.removidos, 1);
  EXPECT_EQ(exclusoesDesde(desde).size(), 1u);
  EXPECT_EQ(linha(job, 4).status, banco::StatusLinha::Ignorado);
  EXPECT_EQ(linha(job, 3).status, banco::StatusLinha::Ok);
  EXPECT_EQ(linha(job, 2).status, banco::StatusLinha::Ok);
  // An aborted undo still writes its closing entry, with the count reached so far.
  EXPECT_EQ(logDoJob(job).back().second, "Rollback concluído: 1 removido(s), 0 falha(s)");
}

TEST_F(OperacoesJobTeste, SinalDuranteAExclusaoDeixaALinhaParaODesfazerSeguinte) {
  const std::int64_t job = montarJob({{2, banco::StatusLinha::Ok, "criado", true}});
  // The stand-in carries the deletion out only after a long pause; the signal comes meanwhile.
  plataforma().falhas(
      Json{{"roteiro", Json::array({Json{{"tipo", "atraso"}, {"atrasoMs", 1500}, {"metodo", "DELETE"}}})}});
  std::atomic<bool> sinal{false};
  // Raises the signal about 200 ms in, well inside the 1500 ms pause, so it arrives while the
  // deletion is in flight and not between two rows.
  std::thread t([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    sinal = true;
  });
  OpcoesRollback o;
  o.sinal = &sinal;
  const ResultadoRollback r = desfazerImportacao(*m_banco, m_cliente, job, cargos(), o);
  // The thread writes to sinal by reference, so it has to finish before that local goes out of
  // scope.
  t.join();
  EXPECT_EQ(r.removidos, 0);
  EXPECT_TRUE(r.falhas.empty());  // an aborted request is not a refusal
  EXPECT_EQ(linha(job, 2).status, banco::StatusLinha::Ok);

  // Whatever the platform did meanwhile, the next undo settles the row.
  std::this_thread::sleep_for(std::chrono::milliseconds(1600));
  EXPECT_EQ(desfazerImportacao(*m_banco, m_cliente, job, cargos()).removidos, 1);
  EXPECT_EQ(linha(job, 2).status, banco::StatusLinha::Ignorado);
  EXPECT_FALSE(existeNoServidor(m_ids[2]));
}

TEST_F(OperacoesJobTeste, DestinoSemExclusaoRecusaSemEnviarNada) {
  // The job belongs to "cargos" but undo is called with another destination, so the refusal
  // follows from the destination passed in.
  const std::int64_t job = montarJob({{2, banco::StatusLinha::Ok, "criado", false}});
  const catalogo::Destino* semExclusao =
      catalogo::destinoPorChave(catalogo::catalogoEmbutido(), "parcelas_unificadas");
  // Guards the dereference below and the premise of the test: should this destination gain a
  // deletion endpoint, the test stops here instead of failing on the message.
  ASSERT_TRUE(semExclusao && !semExclusao->endpoints.excluir);
  const auto desde = ultimoSeq();
  // Caught by hand because the message, which includes the destination's name, is compared in
  // full.
  try {
    desfazerImportacao(*m_banco, m_cliente, job, *semExclusao);
    FAIL();
  } catch (const std::runtime_error& e) {
    EXPECT_EQ(std::string(e.what()), "O destino \"" + semExclusao->nome +
                                         "\" não permite exclusão pela API, então esta importação não pode "
                                         "ser desfeita automaticamente.");
  }
  EXPECT_TRUE(exclusoesDesde(desde).empty());
  // The refusal comes before the "Rollback iniciado" entry, so the job's log shows no trace of an
  // undo that never began.
  EXPECT_TRUE(logDoJob(job).empty());
  EXPECT_EQ(linha(job, 2).status, banco::StatusLinha::Ok);
}

// ---- reopening errors ----

TEST_F(OperacoesJobTeste, ReabrirErrosMantemPayloadETentativas) {
  struct Caso {
    OrigemReabertura origem;
    bool comErros;
    std::string tipo;
    std::string mensagem;
  };
  // The origin changes only the wording expected here; the type and the counts depend on whether
  // the job has failed rows.
  const Caso casos[] = {
      {OrigemReabertura::detalhe, false, "info", "Nada a reprocessar"},
      {OrigemReabertura::execucao, false, "info", "Não há linhas com erro para reprocessar"},
      {OrigemReabertura::detalhe, true, "success",
       "2 linha(s) voltaram para a fila. Use \"Continuar envio\" para reenviá-las."},
      {OrigemReabertura::execucao, true, "success", "2 linha(s) voltaram para a fila"},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.mensagem);
    std::vector<Linha> linhas = {{2, banco::StatusLinha::Ok, "criado", false},
                                 {5, banco::StatusLinha::Duplicado}};
    if (c.comErros) {
      linhas.push_back({3, banco::StatusLinha::Erro});
      linhas.push_back({4, banco::StatusLinha::Erro});
    }
    // Each case adds its own job to the same database, so the counts below also show that earlier
    // cases' rows are not mixed in.
    const std::int64_t job = montarJob(linhas);
    if (c.comErros) {
      // One failed while sending (two attempts), one while being prepared (no attempt).
      banco::atualizarLinha(*m_banco, job, 3,
                            {.status = banco::StatusLinha::Erro,
                             .erro = "falhou",
                             .estagio = "gravacao",
                             .incrementaTentativa = true});
      banco::atualizarPayload(*m_banco, job, 4, Json{{"nome", "preparada"}}, false);
      // Direct SQL is used to take back the attempt montarJob counted and to place the failure in
      // the "validacao" stage.
      m_banco->executarSql(
          "UPDATE job_linhas SET tentativas = 0, estagio = 'validacao' WHERE job_id = ? AND linha = 4",
          {job});
    }
    const ResultadoReabertura r = reabrirErros(*m_banco, job, c.origem);
    EXPECT_EQ(r.reabertas, c.comErros ? 2 : 0);
    EXPECT_EQ(r.tipo, c.tipo);
    EXPECT_EQ(r.mensagem, c.mensagem);
    // The counts returned describe the job after the reopening: the two errors have moved to
    // pendente and the ok row is still counted as ok.
    EXPECT_EQ(r.contagem.erro, 0);
    EXPECT_EQ(r.contagem.pendente, c.comErros ? 2 : 0);
    EXPECT_EQ(r.contagem.ok, 1);
    EXPECT_EQ(linha(job, 2).status, banco::StatusLinha::Ok);
    if (c.comErros) {
      const JobLinha tres = linha(job, 3), quatro = linha(job, 4);
      EXPECT_EQ(tres.status, banco::StatusLinha::Pendente);
      EXPECT_EQ(tres.erro, std::nullopt);
      EXPECT_EQ(tres.estagio, std::nullopt);
      EXPECT_EQ(tres.tentativas, 2);
      EXPECT_EQ(tres.payloadJson, R"({"nome":"x"})");
      EXPECT_EQ(quatro.status, banco::StatusLinha::Pendente);
      EXPECT_EQ(quatro.tentativas, 0);
      EXPECT_EQ(quatro.payloadJson, R"({"nome":"preparada"})");
    }
  }
  EXPECT_THROW(reabrirErros(*m_banco, 4242, OrigemReabertura::detalhe), std::runtime_error);
}

// ---- report ----

leitura::MatrizPlanilha lerAba(const std::string& bytes, const std::string& aba) {
  return leitura::matrizDaPlanilha(bytes, aba, "");
}

TEST_F(OperacoesJobTeste, RelatorioVazioTemAsDuasAbasSoComCabecalho) {
  // The single row is ok, so neither sheet has data rows. The error sheet still shows a "nome"
  // column, although no failed row carries that key.
  const std::int64_t job = montarJob({{2, banco::StatusLinha::Ok, "criado", false}});
  const std::string bytes = gerarRelatorio(*m_banco, job);
  EXPECT_EQ(leitura::listarAbas(bytes), (std::vector<std::string>{"Erros", "Duplicados"}));
  EXPECT_EQ(lerAba(bytes, "Erros").linhas,
            (std::vector<std::vector<std::string>>{{"Linha", "Etapa", "Erro", "nome"}}));
  EXPECT_EQ(lerAba(bytes, "Duplicados").linhas, (std::vector<std::vector<std::string>>{{"Linha", "Chave"}}));
}

TEST_F(OperacoesJobTeste, RelatorioComCamposDosPayloadsEmOrdemDeLinha) {
  banco::NovoJob j;
  j.destino = "cargos";
  j.tenantId = 1;
  const std::int64_t job = banco::inserirJob(*m_banco, j);
  // Keys sorted with pt-BR collation: "área" between "andar" and "bairro".
  const Json completo = Json::parse(
      R"({"bairro": null, "tags": ["a", "b"], "área": {"m2": 12.5}, "andar": 3, "ativo": true, "nome": "Ana"})");
  banco::inserirLinhas(*m_banco, job,
                       {
                           {.linha = 9,
                            .chaveDedupe = "nome:Ana",
                            .payload = completo,
                            .status = banco::StatusLinha::Erro,
                            .erro = "Campo inválido",
                            .estagio = "validacao"},
                           {.linha = 3, .payload = Json{{"nome", "Bia"}}, .status = banco::StatusLinha::Erro},
                           {.linha = 4,
                            .chaveDedupe = "nome:Caio",
                            .payload = Json{{"nome", "Caio"}},
                            .status = banco::StatusLinha::Duplicado},
                           {.linha = 2, .status = banco::StatusLinha::Duplicado},
                           {.linha = 5, .payload = Json{{"nome", "Duda"}}},
                       });
  // A payload that does not parse gets empty field cells.
  m_banco->executarSql("UPDATE job_linhas SET payload_json = '{quebrado' WHERE job_id = ? AND linha = 3",
                       {job});

  const auto folhas = folhasRelatorio(*m_banco, job);
  ASSERT_EQ(folhas.size(), 2u);
  // Three fixed columns, then 24 for each of the six payload fields. Widths are checked on the
  // sheets themselves because the matrix read back below holds only cell texts.
  EXPECT_EQ(folhas[0].larguras, (std::vector<double>{10, 16, 110, 24, 24, 24, 24, 24, 24}));
  EXPECT_EQ(folhas[1].larguras, (std::vector<double>{10, 70}));

  const std::string bytes = gerarRelatorio(*m_banco, job);
  EXPECT_EQ(
      lerAba(bytes, "Erros").linhas,
      (std::vector<std::vector<std::string>>{
          {"Linha", "Etapa", "Erro", "andar", "área", "ativo", "bairro", "nome", "tags"},
          {"3", "", "", "", "", "", "", "", ""},
          {"9", "validacao", "Campo inválido", "3", R"({"m2":12.5})", "true", "", "Ana", R"(["a","b"])"},
      }));
  EXPECT_EQ(lerAba(bytes, "Duplicados").linhas,
            (std::vector<std::vector<std::string>>{{"Linha", "Chave"}, {"2", ""}, {"4", "nome:Caio"}}));

  // Written to the path given; a job that does not exist writes nothing.
  const auto arquivo = m_pasta.caminho() / nomeRelatorio(job);
  exportarRelatorio(*m_banco, job, arquivo);
  EXPECT_EQ(leitura::listarAbas(host::arquivoLerBytes(arquivo.string(), std::nullopt)),
            (std::vector<std::string>{"Erros", "Duplicados"}));
  EXPECT_EQ(nomeRelatorio(job), "relatorio-importacao-" + std::to_string(job) + ".xlsx");
  const auto outro = m_pasta.caminho() / "outro.xlsx";
  EXPECT_THROW(exportarRelatorio(*m_banco, 4242, outro), std::runtime_error);
  EXPECT_FALSE(std::filesystem::exists(outro));
}

TEST_F(OperacoesJobTeste, RelatorioParaEmDezMilLinhasPorAba) {
  banco::NovoJob j;
  j.destino = "cargos";
  j.tenantId = 1;
  const std::int64_t job = banco::inserirJob(*m_banco, j);
  std::vector<banco::NovaLinha> linhas;
  for (int n = 2; n < 2 + 10001; ++n)
    linhas.push_back({.linha = n, .status = banco::StatusLinha::Erro, .erro = "e"});
  for (int n = 20000; n < 20000 + 10001; ++n)
    linhas.push_back({.linha = n, .status = banco::StatusLinha::Duplicado});
  banco::inserirLinhas(*m_banco, job, linhas);
  const auto folhas = folhasRelatorio(*m_banco, job);
  // An ASSERT, because back() below needs rows to be there. Both sheets come out full from the
  // same job, so the limit applies per sheet and not to the report as a whole.
  ASSERT_EQ(folhas[0].linhas.size(), 10001u);  // header + 10,000
  ASSERT_EQ(folhas[1].linhas.size(), 10001u);
  // The rows kept are the lowest line numbers: 10002 is dropped here and 30000 in the other sheet.
  // The first cell holds the line as a double, which std::get requires exactly.
  EXPECT_EQ(std::get<double>(folhas[0].linhas.back()[0]), 10001.0);  // lines 2..10001
  EXPECT_EQ(std::get<double>(folhas[1].linhas.back()[0]), 29999.0);
}

}  // namespace
}  // namespace quarvo::execucao
