// The execution step against the stand-in platform and a real store: the start button's
// conditions, a run to "Importação concluída" with every record sent once, pause/resume/cancel
// through the engine, the 40 newest errors, retries under 5xx and 429 ending "ok", the
// reconciliation path sending nothing, a changed file and a platform that does not answer,
// the undo's confirmation with its count, and closing the window during a run.
#include <QCloseEvent>
#include <QLabel>
#include <map>

#include "apoio_assistente.h"
#include "nucleo/banco/conciliacoes.h"
#include "nucleo/banco/jobs.h"
#include "nucleo/banco/linhas_job.h"
#include "nucleo/shell/execucao_assistente.h"
#include "ui/assistente/modelo_tabela_texto.h"
#include "ui/assistente/tela_execucao.h"
#include "ui/janela_principal.h"
#include "ui/kit/botao.h"
#include "ui/shell/execucoes_ativas.h"

namespace quarvo::teste {
namespace {

using Estado = ui::TelaExecucao::Estado;
using ui::TelaExecucao;

class Execucao : public Assistente {
 protected:
  // Simulates the current state as the simulation step does (core call on this thread).
  void simular() {
    // The check keeps a null snapshot from being dereferenced below. A fatal assertion in a helper
    // returns from the helper alone, so the test that called it goes on.
    auto r = shell::retratoImportacao(*m_estado);
    ASSERT_NE(r, nullptr);
    m_estado->setSimulacao(shell::simularRetrato(*r, {}));
  }
  // Polls the screen until it shows the state or the time runs out. Callers wrap it in
  // ASSERT_TRUE, because the checks after it make sense only once that state is reached.
  bool esperarEstado(TelaExecucao* t, Estado e, int ms = 60000) {
    return esperar([&] { return t->estado() == e; }, ms);
  }
  // Records of "cargos" at the stand-in whose name starts with `prefixo`, by name.
  std::map<std::string, int> registros(const std::string& prefixo) {
    // Counts per name, so a record sent twice shows as a value of 2 while size() stays the same.
    // That is why the tests check both the size and the counts.
    std::map<std::string, int> r;
    for (const auto& reg : plataforma().registros("cargos", 1)) {
      const std::string nome = reg["dados"].value("nome", "");
      // rfind with position 0 can match only at the start, so this is a prefix test. A record
      // without a name reads as "" and matches none of the prefixes used here.
      if (nome.rfind(prefixo, 0) == 0) ++r[nome];
    }
    return r;
  }
  std::size_t requisicoesDeImportacao(std::uint64_t desde) {
    std::size_t n = 0;
    for (const auto& e : plataforma().log(desde)) {
      // Takes the path from either key; an entry with neither gives "" and is not counted.
      const std::string caminho = e.value("caminho", e.value("path", ""));
      if (caminho.find("/api/admin/importador/") != std::string::npos) ++n;
    }
    return n;
  }
  std::uint64_t ultimoLog() {
    const auto l = plataforma().log(0);
    // The typed zero makes value() return 64 bits; a plain 0 would make it return an int. An empty
    // log gives 0.
    return l.empty() ? 0 : l.back().value("seq", std::uint64_t{0});
  }
};

TEST_F(Execucao, BotaoIniciarSoComSimulacaoValida) {
  prepararEstado(escrever("pronto.csv", csvCargos(3, "Pronto")), kMapeamentoCargos);
  auto* t = tela<TelaExecucao>(shell::ChavePasso::Execucao);
  EXPECT_EQ(t->titulo()->text(), QStringLiteral("Executar importação"));
  EXPECT_TRUE(t->botaoIniciar()->isVisible());
  EXPECT_FALSE(t->botaoIniciar()->isEnabled());
  EXPECT_TRUE(t->findChild<QWidget*>(QStringLiteral("SemSimulacao"))->isVisible());

  // A simulation is present but 3 of its 3 rows have errors, so having a result is not enough: the
  // button needs at least one valid row.
  validacao::ResultadoSimulacao zero;
  zero.total = 3;
  zero.comErro = 3;
  m_estado->setSimulacao(zero);
  EXPECT_FALSE(t->botaoIniciar()->isEnabled());
  // Called directly because a click on a disabled button does nothing; this reaches the refusal
  // inside iniciar itself.
  t->iniciar();  // refused without a valid row
  EXPECT_EQ(t->estado(), Estado::pronto);

  // The screen is already open, so this also shows that it follows a new simulation in the state
  // without being built again.
  simular();
  EXPECT_TRUE(t->botaoIniciar()->isEnabled());
  EXPECT_FALSE(t->findChild<QWidget*>(QStringLiteral("SemSimulacao"))->isVisible());
  // No rules were passed to prepararEstado, so this text pins the defaults: 3 requests at once and
  // batches of 100.
  EXPECT_EQ(
      t->linhaResumo()->text(),
      QStringLiteral("Modo: criar registros novos · Duplicados: ignorar · 3 requisição(ões) simultânea(s) · "
                     "lotes de 100"));
  salvarCapturas(t, QStringLiteral("execucao-pronto"));
}

// The journey of the last two steps: a CSV simulated, executed to the end, each record once.
TEST_F(Execucao, ImportaAteConcluirComCadaRegistroUmaVez) {
  prepararEstado(escrever("jornada.csv", csvCargos(40, "Jornada")), kMapeamentoCargos);
  simular();
  auto* t = tela<TelaExecucao>(shell::ChavePasso::Execucao);
  QTest::mouseClick(t->botaoIniciar(), Qt::LeftButton);
  // On failure the notices collected so far are printed, as they are the likeliest place to find
  // why the run stopped.
  ASSERT_TRUE(esperarEstado(t, Estado::concluido)) << avisos().join("|").toStdString();
  EXPECT_EQ(t->titulo()->text(), QStringLiteral("Importação concluída"));
  EXPECT_EQ(t->tituloProgresso()->text(), QStringLiteral("Concluído"));
  ASSERT_TRUE(m_estado->jobId());
  const auto job = banco::buscarJob(*m_banco, *m_estado->jobId());
  EXPECT_EQ(job->status, banco::StatusJob::Concluido);
  const auto c = banco::contarLinhas(*m_banco, *m_estado->jobId());
  EXPECT_EQ(c.ok, 40);
  EXPECT_EQ(c.pendente, 0);
  const auto recs = registros("Jornada ");
  EXPECT_EQ(recs.size(), 40u);
  for (const auto& [nome, n] : recs) EXPECT_EQ(n, 1) << nome;
  auto* semErros = t->findChild<QWidget*>(QStringLiteral("SemErros"));
  ASSERT_TRUE(semErros->isVisible());
  EXPECT_TRUE(semErros->findChild<QLabel*>()->text() ==
              QStringLiteral("40 registro(s) importado(s) sem nenhum erro."));
  EXPECT_TRUE(t->botaoRelatorio()->isVisible());
  EXPECT_FALSE(t->botaoReprocessar()->isVisible());
  EXPECT_TRUE(t->botaoDesfazer()->isVisible());
  salvarCapturas(t, QStringLiteral("execucao-concluida"));

  // Undo: the question says how many records go; they are deleted at the stand-in.
  responderProximaPergunta(true);
  // The answer is set before the click because the click is what brings up the question.
  QTest::mouseClick(t->botaoDesfazer(), Qt::LeftButton);
  // The removal ends some time after the click, so the checks below wait for its notice; read
  // earlier, the records could still be there.
  ASSERT_TRUE(esperar([&] { return avisos().contains(QStringLiteral("40 registro(s) removido(s)")); }, 60000))
      << avisos().join("|").toStdString();
  EXPECT_TRUE(m_pergunta.contains(QStringLiteral("(40 registro(s))"))) << m_pergunta.toStdString();
  EXPECT_TRUE(registros("Jornada ").empty());
  EXPECT_FALSE(t->botaoDesfazer()->isVisible());  // no "ok" row left

  // "Nova importação" resets the wizard.
  QTest::mouseClick(t->botaoNova(), Qt::LeftButton);
  EXPECT_EQ(t->estado(), Estado::pronto);
  EXPECT_FALSE(m_estado->destino().has_value());
}

TEST_F(Execucao, CancelarEPausarPelosPedidosDoMotor) {
  // Each request is held for 150 ms. With 120 rows sent one by one that is at least 18 s, which
  // leaves time to pause, resume and cancel in mid-run.
  plataforma().falhas({{"taxaAtraso", 1.0}, {"atrasoMs", 150}});
  shell::Regras regras;
  regras.paralelismo = 1;
  regras.usarLote = false;  // one row per request: many requests, a slow run
  prepararEstado(escrever("lento.csv", csvCargos(120, "Lento")), kMapeamentoCargos, regras);
  simular();
  auto* t = tela<TelaExecucao>(shell::ChavePasso::Execucao);
  t->iniciar();
  ASSERT_TRUE(esperarEstado(t, Estado::executando));
  // The running state can come before the first progress report, so the title is read only after a
  // report has arrived.
  ASSERT_TRUE(esperar([&] { return t->progresso().has_value(); }));
  EXPECT_EQ(t->tituloProgresso()->text(), QStringLiteral("Enviando…"));
  EXPECT_TRUE(t->botaoPausar()->isVisible());
  EXPECT_TRUE(t->botaoCancelar()->isVisible());
  salvarCapturas(t, QStringLiteral("execucao-enviando"));

  QTest::mouseClick(t->botaoPausar(), Qt::LeftButton);
  // Pausing is a request to the engine, so the state is waited for and not read right after the
  // click.
  ASSERT_TRUE(esperarEstado(t, Estado::pausado));
  EXPECT_EQ(t->tituloProgresso()->text(), QStringLiteral("Pausado"));
  EXPECT_TRUE(t->botaoRetomar()->isVisible());
  EXPECT_EQ(banco::buscarJob(*m_banco, *m_estado->jobId())->status, banco::StatusJob::Pausado);

  // Resume, then cancel: "cancelado", not "concluido".
  QTest::mouseClick(t->botaoRetomar(), Qt::LeftButton);
  ASSERT_TRUE(esperarEstado(t, Estado::executando));
  // Room for about two delayed requests, so that the cancel meets a run that is sending again.
  QTest::qWait(300);
  QElapsedTimer relogio;
  relogio.start();
  QTest::mouseClick(t->botaoCancelar(), Qt::LeftButton);
  ASSERT_TRUE(esperarEstado(t, Estado::cancelado));
  // The rows still queued would need far longer at 150 ms each, so a short time shows that
  // cancelling does not wait for the queue to empty.
  EXPECT_LT(relogio.elapsed(), 3000);
  EXPECT_EQ(t->tituloProgresso()->text(), QStringLiteral("Cancelado"));
  EXPECT_TRUE(t->botaoRelatorio()->isVisible());
  EXPECT_TRUE(t->botaoNova()->isVisible());
  const auto c = banco::contarLinhas(*m_banco, *m_estado->jobId());
  // Rows not yet sent stay pending after a cancel. A zero here would mean the run had reached its
  // end first.
  EXPECT_GT(c.pendente, 0);
  EXPECT_EQ(banco::buscarJob(*m_banco, *m_estado->jobId())->status, banco::StatusJob::Cancelado);
  // Nothing sent twice.
  for (const auto& [nome, n] : registros("Lento ")) EXPECT_EQ(n, 1) << nome;
}

TEST_F(Execucao, ErrosMaisRecentesPrimeiroNoMaximo40) {
  // Sixty scripted refusals for 70 rows: the first 60 rows fail, and the last 10 find the script
  // used up and are accepted.
  nlohmann::ordered_json roteiro = nlohmann::ordered_json::array();
  for (int i = 0; i < 60; ++i)
    roteiro.push_back({{"tipo", "resposta"},
                       {"metodo", "POST"},
                       {"caminho", "/importador/cargos"},
                       {"status", 422},
                       {"corpo", {{"message", "Recusado " + std::to_string(i)}}}});
  plataforma().falhas({{"roteiro", roteiro}});
  shell::Regras regras;
  regras.modo = execucao::ModoEscrita::Upsert;  // row by row
  // One request at a time keeps the answers in row order, so "Recusado i" belongs to data row i.
  // In parallel, the line and message pairs checked below could shift.
  regras.paralelismo = 1;
  regras.verificarExistentes = false;  // the script answers the rows' requests only
  prepararEstado(escrever("erros.csv", csvCargos(70, "Erro")), kMapeamentoCargos, regras);
  simular();
  auto* t = tela<TelaExecucao>(shell::ChavePasso::Execucao);
  t->iniciar();
  // Refused rows do not stop the job: it still ends as concluded, with the errors listed.
  ASSERT_TRUE(esperarEstado(t, Estado::concluido)) << avisos().join("|").toStdString();
  plataforma().limparFalhas();
  ASSERT_EQ(t->modeloErros()->rowCount(), 40);
  EXPECT_EQ(t->erros().size(), 40u);
  // Lines 2..61 failed in order: the newest (61) on top, down to 22.
  EXPECT_EQ(t->modeloErros()->texto(0, 0), QStringLiteral("61"));
  EXPECT_EQ(t->modeloErros()->texto(0, 1), QStringLiteral("Recusado 59"));
  EXPECT_EQ(t->modeloErros()->texto(39, 0), QStringLiteral("22"));
  EXPECT_TRUE(t->botaoReprocessar()->isVisible());
  EXPECT_FALSE(t->findChild<QWidget*>(QStringLiteral("SemErros"))->isVisible());
  salvarCapturas(t, QStringLiteral("execucao-erros"));

  // Reprocessing sends exactly the 60 failed rows again (the stand-in accepts them now).
  QTest::mouseClick(t->botaoReprocessar(), Qt::LeftButton);
  ASSERT_TRUE(esperar([&] { return avisos().contains(QStringLiteral("60 linha(s) voltaram para a fila")); }))
      << avisos().join("|").toStdString();
  // The state was already concluded before the click, so it proves nothing by itself. The count
  // reaches 70 only when the 60 resent rows join the 10 accepted earlier.
  ASSERT_TRUE(esperar([&] {
    return t->estado() == Estado::concluido && banco::contarLinhas(*m_banco, *m_estado->jobId()).ok == 70;
  }));
  EXPECT_EQ(registros("Erro ").size(), 70u);
}

TEST_F(Execucao, FalhasTransitoriasTerminamOkSemDuplicar) {
  // A fifth of the answers are 500 and a tenth are 429 with a one second wait; the fixed seed
  // keeps the draw from changing between runs.
  plataforma().falhas({{"taxa500", 0.2}, {"taxa429", 0.1}, {"retryAfter", "segundos:1"}, {"semente", 11}});
  shell::Regras regras;
  // Small batches turn 150 rows into at least 15 requests, so the failure rates have something to
  // act on.
  regras.tamanhoLote = 10;
  prepararEstado(escrever("instavel.csv", csvCargos(150, "Instavel")), kMapeamentoCargos, regras);
  simular();
  auto* t = tela<TelaExecucao>(shell::ChavePasso::Execucao);
  t->iniciar();
  ASSERT_TRUE(esperar(
      [&] {
        // Waits for the run to stop in whatever state, since repeated failures may leave it paused
        // and not concluded. The ready state is excluded because the screen may not have left it
        // yet.
        return t->estado() != Estado::preparando && t->estado() != Estado::executando &&
               t->estado() != Estado::pronto;
      },
      120000));
  plataforma().limparFalhas();
  const auto c = banco::contarLinhas(*m_banco, *m_estado->jobId());
  // Rows a triple failure left behind are sent again as the user would (reprocess / resume).
  if (c.erro > 0 || c.pendente > 0) {
    // A paused job still has its own queue to continue; in the other end states the failed rows
    // have to be put back in the queue first.
    if (t->estado() == Estado::pausado)
      t->retomar();
    else
      t->reprocessarErros();
    ASSERT_TRUE(esperar([&] { return banco::contarLinhas(*m_banco, *m_estado->jobId()).ok == 150; }, 120000));
  }
  EXPECT_EQ(banco::contarLinhas(*m_banco, *m_estado->jobId()).ok, 150);
  const auto recs = registros("Instavel ");
  EXPECT_EQ(recs.size(), 150u);
  // A batch repeated after a failure could leave second copies, which the size above would not
  // reveal.
  for (const auto& [nome, n] : recs) EXPECT_EQ(n, 1) << nome;
}

TEST_F(Execucao, ConciliacaoSoPreparaENaoEnviaNada) {
  prepararEstado(escrever("carga.csv", csvCargos(5, "Carga")), kMapeamentoCargos);
  banco::NovaConciliacao area;
  area.nome = "Turmas e formandos";
  area.tenantId = 1;
  // The area has to exist in the store before its id goes into the state; from then on the screen
  // shows the texts for preparing a load.
  const std::int64_t id = banco::criarConciliacao(*m_banco, area);
  m_estado->definirConciliacao(id, "Turmas e formandos");
  simular();
  auto* t = tela<TelaExecucao>(shell::ChavePasso::Execucao);
  EXPECT_EQ(t->titulo()->text(), QStringLiteral("Preparar carga para conciliação"));
  EXPECT_EQ(t->botaoIniciar()->text(), QStringLiteral("Adicionar à conciliação"));
  // The mark is taken after the simulation and the opening of the screen, so what they may have
  // requested is not counted against the run.
  const std::uint64_t antes = ultimoLog();
  t->iniciar();
  ASSERT_TRUE(esperarEstado(t, Estado::adicionada)) << avisos().join("|").toStdString();
  EXPECT_EQ(t->titulo()->text(), QStringLiteral("Carga temporária adicionada"));
  EXPECT_TRUE(avisos().contains(QStringLiteral("Carga adicionada à conciliação “Turmas e formandos”")));
  EXPECT_EQ(banco::listarCargas(*m_banco, id).size(), 1u);
  // Looks at importer paths alone; other requests to the platform would not fail this check.
  EXPECT_EQ(requisicoesDeImportacao(antes), 0u);
}

TEST_F(Execucao, ArquivoAlteradoOuPlataformaForaDoArVoltamAPronto) {
  const fs::path csv = escrever("mudou.csv", csvCargos(4, "Mudou"));
  prepararEstado(csv, kMapeamentoCargos);
  simular();
  auto* t = tela<TelaExecucao>(shell::ChavePasso::Execucao);
  // The file grows after it was simulated. The temporary stream closes at the end of this
  // statement, so the extra line is on disk before the start.
  std::ofstream(csv, std::ios::app) << "Outro;Pleno;Adm;1\n";
  t->iniciar();
  // The screen is ready both before the start and after the refusal, so the notice is the sign
  // that the check has run.
  ASSERT_TRUE(esperar([&] { return !avisos().isEmpty(); }));
  EXPECT_EQ(avisos().back(), QString::fromStdString(shell::mensagemArquivoAlterado("mudou.csv")));
  EXPECT_EQ(t->estado(), Estado::pronto);
  // The refusal comes before a job is created, so the store stays empty.
  EXPECT_TRUE(banco::listarJobs(*m_banco, 10).empty());
}

TEST_F(Execucao, PlataformaForaDoArGuardaOJob) {
  prepararEstado(escrever("fora.csv", csvCargos(4, "Fora")), kMapeamentoCargos);
  simular();
  // A client for a local port where no server is expected, with that same origin given to its
  // policy, so that the failure is the connection's.
  api::ClienteApi morto("http://127.0.0.1:9", host::politicaPorOrigens({"http://127.0.0.1:9"}));
  auto* t = tela<TelaExecucao>(shell::ChavePasso::Execucao, &morto);
  t->iniciar();
  // Both conditions are needed: the state is ready before the start too, and the notice may show
  // while the screen is still preparing.
  ASSERT_TRUE(esperar([&] { return !avisos().isEmpty() && t->estado() == Estado::pronto; }, 60000));
  EXPECT_EQ(avisos().back(),
            QString::fromUtf8(api::kMensagemFalhaConexao.data(), api::kMensagemFalhaConexao.size()));
  const auto jobs = banco::listarJobs(*m_banco, 10);
  ASSERT_EQ(jobs.size(), 1u);
  // Unlike the changed file, this failure comes after the job was stored. It stays ready with its
  // 4 rows pending, so the preparation is not lost.
  EXPECT_EQ(jobs[0].status, banco::StatusJob::Pronto);
  EXPECT_EQ(banco::contarLinhas(*m_banco, jobs[0].id).pendente, 4);
}

// Closing the window during a run asks, pauses the engine, and the job is offered again.
TEST_F(Execucao, FecharAJanelaDuranteOEnvioPausaEOJobFicaRetomavel) {
  // 80 rows sent singly with a 150 ms delay take at least 12 s, so the run is still going through
  // both attempts to close.
  plataforma().falhas({{"taxaAtraso", 1.0}, {"atrasoMs", 150}});
  shell::Regras regras;
  regras.paralelismo = 1;
  regras.usarLote = false;
  prepararEstado(escrever("fechar.csv", csvCargos(80, "Fechar")), kMapeamentoCargos, regras);
  simular();
  ui::JanelaPrincipal janela;
  auto fabrica = ui::fabricaPasso(shell::ChavePasso::Execucao);
  // The factory is called directly, and not through tela, so that the screen lives in a real main
  // window whose closing can be tested.
  auto* t = qobject_cast<TelaExecucao*>(fabrica(moldura(), &janela));
  janela.definirConteudo(t);
  janela.show();
  t->iniciar();
  ASSERT_TRUE(esperarEstado(t, Estado::executando));
  ASSERT_TRUE(ui::ExecucoesAtivas::instancia().emAndamento());

  // "Não": nothing changes.
  responderProximaPergunta(false);
  // close() returns false when the window refuses the close event, here because the answer was no.
  EXPECT_FALSE(janela.close());
  EXPECT_TRUE(janela.isVisible());
  EXPECT_EQ(t->estado(), Estado::executando);

  responderProximaPergunta(true);
  EXPECT_FALSE(janela.close());  // not yet: the engine pauses first
  EXPECT_TRUE(m_pergunta.contains(QStringLiteral("Importações interrompidas")));
  // The window closes by itself once the engine has paused, so its visibility is polled; the call
  // to close() had already returned.
  ASSERT_TRUE(esperar([&] { return !janela.isVisible(); }, 30000));
  plataforma().limparFalhas();
  // The registry is shared by the whole process, so a run left in it would still count as active
  // after its window closed.
  EXPECT_FALSE(ui::ExecucoesAtivas::instancia().emAndamento());
  const std::int64_t job = *m_estado->jobId();
  EXPECT_EQ(banco::buscarJob(*m_banco, job)->status, banco::StatusJob::Pausado);
  const auto retomaveis = banco::listarJobsRetomaveis(*m_banco);
  ASSERT_EQ(retomaveis.size(), 1u);
  EXPECT_EQ(retomaveis[0].id, job);
  // Pending rows show that the run was cut short and had not simply finished before the window
  // closed.
  EXPECT_GT(banco::contarLinhas(*m_banco, job).pendente, 0);
}

}  // namespace
}  // namespace quarvo::teste
