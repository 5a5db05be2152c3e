// The history screen and the job detail against the stand-in platform and a real store holding
// jobs sent by the engine: the list and its empty state, removal, counts, error rows and log,
// continuing a paused job (also from home's "Retomar", clearing the badge), reopening errors,
// the report, undo (created rows only; 404 counted as removed, 500 as a failure), a Destino
// gone from the catalog, the platform down while continuing or undoing, and a locked store.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTableView>
#include <fstream>

#include "apoio_historico.h"
#include "nucleo/banco/log_job.h"
#include "nucleo/leitura/planilha.h"
#include "ui/historico/tela_historico.h"
#include "ui/kit/caixas.h"
#include "ui/kit/estado_vazio.h"
#include "ui/kit/etiquetas.h"
#include "ui/kit/figura.h"
#include "ui/kit/painel.h"
#include "ui/shell/dados_inicio.h"
#include "ui/shell/moldura.h"
#include "ui/shell/tela_inicio.h"
#include "ui/telas.h"

namespace quarvo::teste {
namespace {

using ui::DetalheJob;
using ui::TelaHistorico;

// Checks the history screen and its job detail by acting on their widgets and then reading toasts,
// local rows and platform records. Tests usually put a job in the temporary store, let the engine
// settle its rows or set its state by hand, and open the screen over the same store. Loading,
// continuing and undoing finish later, so each action is followed by a wait on a visible result.
// The platform is shared by the tests of a suite, so its record counts are compared with a
// baseline taken earlier in the same test. Confirmation answers have to be scheduled before the
// click that asks the question.
class Historico : public AmbienteTelas {
 protected:
  // Returns a shown screen whose first load has ended, so callers can read the model at once.
  // `pedido` is passed on to the screen and is empty by default.
  std::unique_ptr<TelaHistorico> tela(std::function<QString()> pedido = {}) {
    DetalheJob::Servicos s{&cliente(), fonteBanco(), &catalogo::catalogoEmbutido(), nullptr};
    auto t = std::make_unique<TelaHistorico>(s, std::move(pedido));
    // Owned by the screen through its Qt parent. The toast checks look it up from that same
    // widget.
    new ui::kit::Notificacoes(t.get());
    t->resize(1280, 780);
    t->show();
    EXPECT_TRUE(esperar([&] { return carregada(*t); }));
    return t;
  }
  static bool carregada(TelaHistorico& t) { return !t.modelo()->buscando(); }
  DetalheJob* abrir(TelaHistorico& t, std::int64_t job) {
    DetalheJob* d = t.abrirDetalhe(job);
    EXPECT_TRUE(d);
    if (d) {
      // Needs a job with at least one row: with none the total stays 0 and the wait fails.
      EXPECT_TRUE(esperar([&] { return d->contagem().total > 0 && !d->modeloLog()->buscando(); }));
    }
    return d;
  }
  // Turns the four figures into "label=value" texts, such as "Erros=2", so one comparison covers
  // labels, values and order.
  static QStringList figuras(DetalheJob& d) {
    QStringList r;
    for (int i = 0; i < 4; ++i) r << d.figura(i)->rotulo() + "=" + d.figura(i)->valor();
    return r;
  }
};

TEST_F(Historico, SemJobsMostraOEstadoVazio) {
  auto t = tela();
  EXPECT_TRUE(t->vazio()->isVisible());
  EXPECT_EQ(t->vazio()->titulo(), QStringLiteral("Nenhuma importação registrada"));
  bool texto = false;
  for (auto* l : t->vazio()->findChildren<QLabel*>())
    texto |= l->text() == QStringLiteral("As execuções aparecem aqui assim que a primeira for feita.");
  EXPECT_TRUE(texto);
  salvarCapturas(t.get(), QStringLiteral("historico-vazio"));
}

TEST_F(Historico, ListaOsJobsComSeusDadosERemoveUmDoHistoricoLocal) {
  const std::int64_t concluido = prepararJob("cargos", cargos(3, "a"));
  rodarMotor(concluido);
  const std::int64_t pausado = prepararJob("cargos", cargos(2, "b"), "pausado.csv");
  // The state is written straight to the store, without a run. Only this job gets an "ambiente",
  // which is why only its row shows that tag below.
  banco::atualizarJob(db(), pausado, {{"status", "pausado"}, {"ambiente", "homologacao"}});
  auto t = tela();
  ASSERT_EQ(t->modelo()->rowCount(), 2);
  auto celula = [&](int linha, int coluna, int papel = Qt::DisplayRole) {
    return t->modelo()->data(t->modelo()->index(linha, coluna), papel);
  };
  // Newest first; destination name, file, mode, status tag, grouped rows.
  EXPECT_EQ(celula(0, 0).toLongLong(), pausado);
  EXPECT_EQ(celula(0, 1).toString(), QStringLiteral("Cargos"));
  EXPECT_EQ(celula(0, 1, ui::kit::kPapelEtiqueta).toString(), QStringLiteral("homologacao"));
  EXPECT_FALSE(celula(1, 1, ui::kit::kPapelEtiqueta).isValid());
  EXPECT_EQ(celula(0, 2).toString(), QStringLiteral("pausado.csv"));
  EXPECT_EQ(celula(0, 3).toString(), QStringLiteral("criar"));
  EXPECT_EQ(celula(0, 4).toString(), QStringLiteral("pausado"));
  EXPECT_EQ(celula(0, 4, ui::kit::kPapelTom).toInt(), static_cast<int>(ui::kit::Tom::Aviso));
  EXPECT_EQ(celula(1, 4).toString(), QStringLiteral("concluido"));
  EXPECT_EQ(celula(1, 4, ui::kit::kPapelTom).toInt(), static_cast<int>(ui::kit::Tom::Sucesso));
  EXPECT_EQ(celula(1, 5).toString(), QStringLiteral("3"));
  EXPECT_NE(celula(1, 6).toString(), QStringLiteral("-"));
  ASSERT_TRUE(t->botaoDetalhes(0));
  EXPECT_EQ(t->botaoRemover(0)->accessibleName(), QStringLiteral("Remover do histórico"));
  salvarCapturas(t.get(), QStringLiteral("historico"));

  // "Não" keeps it; "Sim" removes only the local record and closes its open detail.
  QPointer<DetalheJob> d = abrir(*t, pausado);
  // Schedules a timer that looks for the message box until one is active. Scheduled after the
  // click it would come too late, as the modal box blocks there.
  responderPergunta(false);
  t->botaoRemover(0)->click();
  EXPECT_TRUE(banco::buscarJob(db(), pausado));
  // Baseline for showing that removal touches the local store and leaves the platform's records
  // alone.
  const std::size_t naPlataforma = registrosNaPlataforma("cargos");
  responderPergunta(true);
  t->botaoRemover(0)->click();
  ASSERT_TRUE(esperar([&] { return t->modelo()->rowCount() == 1 && carregada(*t); }));
  EXPECT_FALSE(banco::buscarJob(db(), pausado));
  EXPECT_FALSE(d && d->isVisible());
  EXPECT_EQ(registrosNaPlataforma("cargos"), naPlataforma);
  EXPECT_TRUE(textosNotificados(t.get()).contains(QStringLiteral("Registro removido do histórico")));
}

TEST_F(Historico, LinhasForaDaVistaGanhamSeusBotoesAoRolar) {
  // These jobs are inserted without rows, enough for the list. The `abrir` helper would not work
  // with them, since it waits for a row count above 0.
  for (int i = 0; i < 60; ++i)
    banco::inserirJob(db(), {.destino = "cargos",
                             .tenantId = 1,
                             .arquivoNome = "lista-" + std::to_string(i) + ".csv",
                             .status = banco::StatusJob::Concluido});
  auto t = tela();
  ASSERT_EQ(t->modelo()->rowCount(), 60);
  ASSERT_TRUE(t->botaoDetalhes(0));
  t->tabela()->scrollToBottom();
  // The last row's buttons are awaited after scrolling, because they need not exist while the row
  // is out of view.
  ASSERT_TRUE(esperar([&] { return t->botaoDetalhes(59) && t->botaoRemover(59); }));
  t->botaoDetalhes(59)->click();
  ASSERT_TRUE(t->detalhe());
  // Compares against the model's row, so a button wired to the wrong job after scrolling would be
  // noticed.
  EXPECT_EQ(t->detalhe()->jobId(), t->modelo()->linha(59).id);
}

TEST_F(Historico, DetalheMostraContagensLinhasComErroELog) {
  // Two rows without the required name fail at the platform.
  std::vector<Json> payloads = cargos(4, "d");
  payloads.push_back(Json{{"descricao", "sem nome"}});
  payloads.push_back(Json{{"descricao", "também sem nome"}});
  const std::int64_t job = prepararJob("cargos", payloads);
  const banco::ContagemLinhas c = rodarMotor(job);
  ASSERT_EQ(c.ok, 4);
  ASSERT_EQ(c.erro, 2);
  auto t = tela();
  t->botaoDetalhes(0)->click();
  DetalheJob* d = t->detalhe();
  ASSERT_TRUE(d);
  // 4 accepted rows and 2 refused ones make the total of 6; the error list is loaded too before
  // its cells are read.
  ASSERT_TRUE(esperar([&] { return d->contagem().total == 6 && d->modeloErros()->rowCount() == 2; }));
  EXPECT_EQ(figuras(*d), (QStringList{"Importados=4", "Duplicados=0", "Erros=2", "Pendentes=0"}));
  EXPECT_EQ(d->painelErros()->titulo()->text(), QStringLiteral("Linhas com erro (2)"));
  EXPECT_TRUE(d->painelErros()->isVisible());
  EXPECT_EQ(d->modeloErros()->data(d->modeloErros()->index(0, 0), Qt::DisplayRole).toLongLong(), 6);
  EXPECT_FALSE(d->modeloErros()->data(d->modeloErros()->index(0, 2), Qt::DisplayRole).toString().isEmpty());
  ASSERT_TRUE(esperar([&] { return d->modeloLog()->rowCount() > 0; }));
  EXPECT_TRUE(d->painelLog()->isVisible());
  EXPECT_FALSE(d->botaoContinuar()->isVisible());  // nothing pending
  EXPECT_TRUE(d->botaoReabrir()->isVisible());
  EXPECT_TRUE(d->botaoDesfazer()->isVisible());
  EXPECT_FALSE(d->avisoSemExclusao()->isVisible());
  salvarCapturas(t.get(), QStringLiteral("job-detalhe"));

  // The report: chosen file, both sheets.
  const std::filesystem::path arquivo = *m_pasta / "relatorio.xlsx";
  QString proposto;
  // Stands in for the native save dialog and records the proposed name. It captures locals by
  // reference, so it is cleared once the report is saved.
  ui::kit::definirDialogoSalvar([&](const QString& nome) {
    proposto = nome;
    return QString::fromStdString(arquivo.string());
  });
  d->botaoExportar()->click();
  // The toast marks the end of the export; the file is opened only after it.
  ASSERT_TRUE(
      esperar([&] { return textosNotificados(t.get()).contains(QStringLiteral("Relatório salvo")); }));
  ui::kit::definirDialogoSalvar({});
  EXPECT_EQ(proposto, QStringLiteral("relatorio-importacao-%1.xlsx").arg(job));
  std::ifstream in(arquivo, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // Two error rows plus the heading row.
  EXPECT_EQ(leitura::matrizDaPlanilha(bytes, "Erros", "").linhas.size(), 3u);

  // Reopening puts both rows back; reopening again has nothing to do.
  d->botaoReabrir()->click();
  ASSERT_TRUE(esperar([&] { return d->contagem().pendente == 2; }));
  EXPECT_TRUE(textosNotificados(t.get()).contains(
      QStringLiteral("2 linha(s) voltaram para a fila. Use \"Continuar envio\" para reenviá-las.")));
  EXPECT_TRUE(esperar([&] { return d->botaoContinuar()->isVisible(); }));
  EXPECT_EQ(d->botaoContinuar()->text(), QStringLiteral("Continuar envio (2)"));
  EXPECT_FALSE(d->botaoReabrir()->isVisible());
  // Called directly because the button is hidden once no error rows remain; the second call must
  // leave the 2 pending rows as they are.
  d->reabrirErros();
  ASSERT_TRUE(
      esperar([&] { return textosNotificados(t.get()).contains(QStringLiteral("Nada a reprocessar")); }));
  EXPECT_EQ(banco::contarLinhas(db(), job).pendente, 2);
}

TEST_F(Historico, RetomarDoInicioAbreODetalheUmaVezEContinuarAteOFimLimpaOBadge) {
  ui::registrarTelas();
  const std::int64_t job = prepararJob("cargos", cargos(5, "r"));
  // Interrupted: two rows sent, the rest pending, the program closed mid-run.
  banco::atualizarJob(db(), job, {{"status", "executando"}});
  auto dados = std::shared_ptr<ui::DadosInicio>(ui::dadosInicioDoBanco(fonteBanco()));
  ui::Moldura::Contexto c;
  c.tenant = Json{{"id", 1}, {"name", "Demo"}};
  c.dados = dados;
  c.cliente = &cliente();
  c.banco = fonteBanco();
  ui::Moldura m(c);
  new ui::kit::Notificacoes(&m);
  m.resize(1280, 840);
  m.show();
  // The badge counts the one interrupted job.
  ASSERT_TRUE(esperar([&] { return m.badgeHistorico()->numero() == 1; }));
  ASSERT_TRUE(esperar([&] { return m.inicio()->painelInterrompidas()->isVisible(); }));

  QPushButton* retomar = nullptr;
  for (auto* b : m.inicio()->findChildren<QPushButton*>())
    if (b->text() == QStringLiteral("Retomar")) retomar = b;
  ASSERT_TRUE(retomar);
  retomar->click();
  auto* historico = qobject_cast<TelaHistorico*>(m.findChild<TelaHistorico*>());
  ASSERT_TRUE(historico);
  ASSERT_TRUE(esperar([&] { return historico->detalhe() && historico->detalhe()->isVisible(); }));
  DetalheJob* d = historico->detalhe();
  EXPECT_EQ(d->jobId(), job);
  // Opening the detail must use up the frame's request, otherwise every reload of the list would
  // open it again.
  EXPECT_TRUE(m.jobPedido().isEmpty());
  ASSERT_TRUE(esperar([&] { return d->botaoContinuar()->isVisible(); }));
  EXPECT_EQ(d->botaoContinuar()->text(), QStringLiteral("Continuar envio (5)"));

  // The request was consumed: reloading the list does not open the detail again.
  d->fechar();
  historico->botaoAtualizar()->click();
  ASSERT_TRUE(esperar([&] { return !historico->modelo()->buscando(); }));
  EXPECT_FALSE(d->isVisible());

  d = historico->abrirDetalhe(job);
  ASSERT_TRUE(esperar([&] { return d->botaoContinuar()->isVisible(); }));
  const std::size_t antes = registrosNaPlataforma("cargos");
  // Sequence number of the last request so far, or 0 for an empty log, so that the later log query
  // covers only the continuation.
  const std::uint64_t desde =
      plataforma().log().empty() ? 0 : plataforma().log().back()["seq"].get<std::uint64_t>();
  // Measures how long the interface thread stalls while the job runs. The figure is printed, not
  // asserted.
  SondaLatencia sonda;
  d->botaoContinuar()->click();
  // The flag is already set when the click returns, so the wait for it to clear cannot succeed
  // before the run has begun.
  EXPECT_TRUE(d->continuando());
  EXPECT_TRUE(d->botaoPausar()->isVisible());
  // Reopening must be out of reach during the run, whether the button is hidden or disabled.
  EXPECT_FALSE(d->botaoReabrir()->isEnabled() && d->botaoReabrir()->isVisible());
  ASSERT_TRUE(esperar([&] { return !d->continuando(); }, 30000));
  std::printf("[figura] historico: maior parada da thread de interface ao continuar um job: %.1f ms\n",
              sonda.maximoMs());
  EXPECT_TRUE(textosNotificados(&m).contains(QStringLiteral("5 importado(s), 0 erro(s)")));
  EXPECT_EQ(registrosNaPlataforma("cargos"), antes + 5);
  EXPECT_EQ(banco::buscarJob(db(), job)->status, banco::StatusJob::Concluido);
  // A continuation leaves the platform's job record alone.
  for (const auto& e : plataforma().log(desde))
    EXPECT_FALSE(e["caminho"].get<std::string>().starts_with("/api/admin/importador/jobs")) << e["caminho"];
  ASSERT_TRUE(esperar([&] { return d->figura(0)->valor() == QStringLiteral("5"); }));
  EXPECT_FALSE(d->botaoContinuar()->isVisible());

  // Going back to the home screen refreshes the badge, which has no interrupted job left to count.
  m.irPara(QStringLiteral("inicio"));
  EXPECT_TRUE(esperar([&] { return m.badgeHistorico()->numero() == 0; }));
  EXPECT_FALSE(m.badgeHistorico()->isVisible());
}

TEST_F(Historico, PausarDeixaAsLinhasRestantesNaFila) {
  const std::int64_t job = prepararJob("cargos", cargos(60, "p"));
  // One row per request and one request at a time: with a 40 ms delay on each answer, 60 rows take
  // at least 2.4 s, leaving time to pause.
  banco::atualizarJob(
      db(), job,
      {{"status", "pausado"}, {"config_json", R"({"regras":{"usarLote":false,"paralelismo":1}})"}});
  // Slow answers, so the pause lands mid-run.
  plataforma().falhas(Json{{"taxaAtraso", 1.0}, {"atrasoMs", 40}});
  auto t = tela();
  DetalheJob* d = abrir(*t, job);
  ASSERT_TRUE(esperar([&] { return d->botaoContinuar()->isVisible(); }));
  d->botaoContinuar()->click();
  // At least two rows are sent first, so the pause interrupts a run that is really under way.
  ASSERT_TRUE(esperar([&] { return banco::contarLinhas(db(), job).ok >= 2; }));
  d->botaoPausar()->click();
  ASSERT_TRUE(esperar([&] { return !d->continuando(); }, 30000));
  plataforma().limparFalhas();
  const banco::ContagemLinhas c = banco::contarLinhas(db(), job);
  // How many rows remain depends on timing, so the test asks only for some, and builds the
  // expected toast from the count in the store.
  EXPECT_GT(c.pendente, 0);
  EXPECT_EQ(banco::buscarJob(db(), job)->status, banco::StatusJob::Pausado);
  EXPECT_TRUE(textosNotificados(t.get()).contains(
      QStringLiteral("Pausado com %1 linha(s) restante(s)").arg(c.pendente)));
}

TEST_F(Historico, DesfazerRemoveSoOsCriadosEPedeConfirmacao) {
  // 5 new names and 3 that exist on the platform before the import.
  std::vector<Json> payloads = cargos(5, "n");
  for (int i = 0; i < 3; ++i) {
    const Json existente{{"nome", nome("e" + std::to_string(i))}};
    // Created before the import, so the engine finds the name taken and settles the row as a
    // duplicate instead of creating it.
    criarNaPlataforma("cargos", existente);
    payloads.push_back(existente);
  }
  const std::int64_t job = prepararJob("cargos", payloads);
  const banco::ContagemLinhas c = rodarMotor(job);
  ASSERT_EQ(c.ok, 5);
  ASSERT_EQ(c.duplicado, 3);
  auto t = tela();
  DetalheJob* d = abrir(*t, job);
  ASSERT_TRUE(esperar([&] { return d->botaoDesfazer()->isVisible(); }));
  const std::size_t antes = registrosNaPlataforma("cargos");
  // The log cannot be empty here, since the engine has just sent rows. Requests after this number
  // belong to the undo.
  const std::uint64_t desde = plataforma().log().back()["seq"].get<std::uint64_t>();

  // "Não": nothing is sent.
  QString pergunta;
  // The callback copies the question while the box is open; the text is checked after the click
  // returns.
  responderPergunta(false, [&](QMessageBox* caixa) { pergunta = caixa->text(); });
  d->botaoDesfazer()->click();
  EXPECT_EQ(pergunta,
            QStringLiteral(
                "Isto vai EXCLUIR do sistema os registros criados por esta importação. Deseja continuar?"));
  EXPECT_EQ(registrosNaPlataforma("cargos"), antes);

  responderPergunta(true, [&](QMessageBox* caixa) {
    caixa->resize(460, 160);
    salvarCapturas(caixa, QStringLiteral("job-desfazer-confirmacao"));
  });
  d->botaoDesfazer()->click();
  // Already true after the click, so the wait below follows a started undo and does not pass too
  // early.
  EXPECT_TRUE(d->desfazendo());
  EXPECT_FALSE(d->botaoReabrir()->isEnabled() && d->botaoReabrir()->isVisible());
  ASSERT_TRUE(esperar([&] { return !d->desfazendo(); }, 30000));
  EXPECT_TRUE(textosNotificados(t.get()).contains(QStringLiteral("5 removido(s)")));
  EXPECT_EQ(registrosNaPlataforma("cargos"), antes - 5);
  // Five DELETE requests for eight rows: the three duplicates point at records this job did not
  // create, so no deletion may be sent for them.
  int exclusoes = 0;
  for (const auto& e : plataforma().log(desde))
    if (e["metodo"] == "DELETE") ++exclusoes;
  EXPECT_EQ(exclusoes, 5);
  ASSERT_TRUE(esperar([&] { return d->contagem().ok == 0; }));
  EXPECT_EQ(banco::contarLinhas(db(), job).duplicado, 3);
  EXPECT_EQ(banco::linhasComRegistro(db(), job).size(), 3u);  // the duplicates keep their ids
  // With no created rows left there is nothing to undo, although the duplicates still hold record
  // ids.
  EXPECT_FALSE(d->botaoDesfazer()->isVisible());
}

TEST_F(Historico, DesfazerConta404ComoRemovidoE500ComoFalha) {
  const std::int64_t job = prepararJob("cargos", cargos(3, "f"));
  ASSERT_EQ(rodarMotor(job).ok, 3);
  // Line 4's record is already gone (404); line 3's deletion is refused with a 500.
  const auto linhas = banco::linhasComRegistro(db(), job);
  plataforma().json("DELETE", "/api/admin/importador/cargos/" + *linhas[2].registroId, std::nullopt,
                    PlataformaTeste::cabecalhosDe(s_dados));
  plataforma().falhas(Json{{"roteiro", Json::array({Json{{"tipo", "ok"}, {"metodo", "DELETE"}},
                                                    Json{{"tipo", "500"}, {"metodo", "DELETE"}}})}});
  auto t = tela();
  DetalheJob* d = abrir(*t, job);
  responderPergunta(true);
  d->botaoDesfazer()->click();
  ASSERT_TRUE(esperar([&] { return !d->desfazendo(); }, 30000));
  EXPECT_TRUE(textosNotificados(t.get()).contains(QStringLiteral("2 removido(s), 1 falha(s)")));
  const banco::ContagemLinhas c = banco::contarLinhas(db(), job);
  // The failed row stays "ok", still tied to its record, while the two removed rows become
  // "ignorado".
  EXPECT_EQ(c.ok, 1);
  EXPECT_EQ(c.ignorado, 2);
}

TEST_F(Historico, PlataformaForaDoArAoDesfazerDeixaAsLinhasComoEstavam) {
  const std::int64_t job = prepararJob("cargos", cargos(2, "x"));
  ASSERT_EQ(rodarMotor(job).ok, 2);
  // A client pointed at a port nobody answers.
  api::ClienteApi fora("http://127.0.0.1:9", host::politicaPorOrigens({"http://127.0.0.1:9"}));
  fora.definirCredenciais(api::Credenciais{"x", 1});
  DetalheJob::Servicos s{&fora, fonteBanco(), &catalogo::catalogoEmbutido(), nullptr};
  // Built by hand because `tela()` uses the shared client. Being declared after `fora`, the screen
  // is destroyed first and never outlives the client it points to.
  TelaHistorico t(s, {});
  new ui::kit::Notificacoes(&t);
  t.resize(1280, 780);
  t.show();
  ASSERT_TRUE(esperar([&] { return t.modelo()->rowCount() == 1; }));
  DetalheJob* d = abrir(t, job);
  responderPergunta(true);
  d->botaoDesfazer()->click();
  ASSERT_TRUE(esperar([&] { return !d->desfazendo(); }, 30000));
  EXPECT_TRUE(textosNotificados(&t).contains(QStringLiteral("0 removido(s), 2 falha(s)")));
  // An undo that reached nobody must leave both rows marked as imported, since their records still
  // exist.
  EXPECT_EQ(banco::contarLinhas(db(), job).ok, 2);
}

// The platform down while a job is continued: each row's failure is notified, the rows keep
// their payloads and nothing reaches the platform; once it is back, reopening and continuing
// sends every row exactly once (the retries of the failed run created nothing).
struct CasoPlataformaFora {
  // Becomes the suffix of the test's name, so it may hold only letters, digits and underscores.
  const char* nome;
  bool semServidor;  // nobody answers at the address; otherwise the stand-in answers 503
};

// Historico is a plain fixture, so the parameter interface is added by a second base to reuse its
// helpers.
class HistoricoPlataformaFora : public Historico, public ::testing::WithParamInterface<CasoPlataformaFora> {};

TEST_P(HistoricoPlataformaFora, ContinuarNotificaOsErrosEDeixaAsLinhasParaReenviar) {
  const std::int64_t job = prepararJob("cargos", cargos(2, "c"));
  // Without batches each row travels in its own request, so each one fails, and is reported,
  // separately.
  banco::atualizarJob(
      db(), job,
      {{"status", "pausado"}, {"config_json", R"({"regras":{"usarLote":false,"paralelismo":2}})"}});
  // Snapshot of the rows before the failed run, compared one by one with their state afterwards.
  const auto antes = banco::paginaLinhas(db(), job, 10);
  const std::size_t naPlataforma = registrosNaPlataforma("cargos");

  api::ClienteApi fora("http://127.0.0.1:9", host::politicaPorOrigens({"http://127.0.0.1:9"}));
  fora.definirCredenciais(api::Credenciais{"x", 1});
  // With a rate of 1.0 every answer is a 503, so retries cannot get a row through by chance.
  if (!GetParam().semServidor) plataforma().falhas(Json{{"taxa503", 1.0}});
  DetalheJob::Servicos s{GetParam().semServidor ? &fora : &cliente(), fonteBanco(),
                         &catalogo::catalogoEmbutido(), nullptr};
  TelaHistorico t(s, {});
  new ui::kit::Notificacoes(&t);
  t.resize(1280, 780);
  t.show();
  ASSERT_TRUE(esperar([&] { return t.modelo()->rowCount() == 1; }));
  DetalheJob* d = abrir(t, job);
  ASSERT_TRUE(esperar([&] { return d->botaoContinuar()->isVisible(); }));
  d->botaoContinuar()->click();
  ASSERT_TRUE(esperar([&] { return !d->continuando(); }, 60000));
  // The fault is lifted before the resend at the end, which has to succeed.
  plataforma().limparFalhas();

  const QStringList textos = textosNotificados(&t);
  for (const auto& linha : {QStringLiteral("Linha 2: "), QStringLiteral("Linha 3: ")}) {
    bool notificada = false;
    for (const auto& texto : textos) notificada |= texto.startsWith(linha);
    EXPECT_TRUE(notificada) << linha.toStdString() << " em " << textos.join(" | ").toStdString();
  }
  EXPECT_TRUE(textos.contains(QStringLiteral("0 importado(s), 2 erro(s)")));
  EXPECT_EQ(registrosNaPlataforma("cargos"), naPlataforma);
  const auto depois = banco::paginaLinhas(db(), job, 10);
  ASSERT_EQ(depois.size(), antes.size());
  // A failed row must keep its payload and duplicate key and hold no record id, or sending it
  // again could lose data or go wrong.
  for (std::size_t i = 0; i < antes.size(); ++i) {
    EXPECT_EQ(depois[i].payloadJson, antes[i].payloadJson) << depois[i].linha;
    EXPECT_EQ(depois[i].chaveDedupe, antes[i].chaveDedupe);
    EXPECT_FALSE(depois[i].registroId);
    EXPECT_EQ(depois[i].status, banco::StatusLinha::Erro);
  }
  // The button returns only when the detail has refreshed after the run, so it must be both
  // visible and enabled before the click.
  ASSERT_TRUE(esperar([&] { return d->botaoReabrir()->isVisible() && d->botaoReabrir()->isEnabled(); }));

  // Back up: the failed rows go back to the queue and are sent once each.
  d->botaoReabrir()->click();
  ASSERT_TRUE(esperar([&] { return d->contagem().pendente == 2; }));
  // Sent by the fixture's engine and client rather than by the screen, whose client still points
  // at the dead address in the "SemServidor" case.
  EXPECT_EQ(rodarMotor(job).ok, 2);
  // Exactly two more than before the failed run: neither its attempts nor this resend created a
  // record twice.
  EXPECT_EQ(registrosNaPlataforma("cargos"), naPlataforma + 2);
}

INSTANTIATE_TEST_SUITE_P(Casos, HistoricoPlataformaFora,
                         ::testing::Values(CasoPlataformaFora{"SemServidor", true},
                                           CasoPlataformaFora{"Responde503", false}),
                         [](const auto& i) { return std::string(i.param.nome); });

TEST_F(Historico, DestinoForaDoCatalogoNaoDesfazENemContinua) {
  const std::int64_t job = prepararJob("cargos", cargos(2, "s"));
  banco::atualizarLinha(db(), job, 2,
                        {.status = banco::StatusLinha::Ok, .registroId = "77", .operacao = "criado"});
  // The destination is swapped after preparation, when the rows already exist, as if the catalog
  // had changed since.
  banco::atualizarJob(db(), job, {{"destino", "destino_que_saiu"}, {"status", "pausado"}});
  auto t = tela();
  DetalheJob* d = abrir(*t, job);
  ASSERT_TRUE(esperar([&] { return d->botaoContinuar()->isVisible(); }));
  EXPECT_TRUE(d->avisoSemExclusao()->isVisible());
  EXPECT_EQ(d->avisoSemExclusao()->text(),
            QStringLiteral("Este destino não permite exclusão automática, então não pode ser desfeito."));
  EXPECT_FALSE(d->botaoDesfazer()->isVisible());
  // The button is hidden, so the method is called directly to check that it refuses by itself.
  d->desfazer();
  EXPECT_TRUE(
      textosNotificados(t.get()).contains(QStringLiteral("Destino não encontrado no catálogo desta versão")));

  // Set to running so that the paused status checked below must come from the continuation and is
  // not left over from the setup.
  banco::atualizarJob(db(), job, {{"status", "executando"}});
  d->botaoContinuar()->click();
  ASSERT_TRUE(esperar([&] { return !d->continuando(); }, 30000));
  bool mensagem = false;
  for (const auto& texto : textosNotificados(t.get()))
    mensagem |= texto.contains(QStringLiteral("não existe mais no catálogo"));
  EXPECT_TRUE(mensagem);
  EXPECT_EQ(banco::buscarJob(db(), job)->status, banco::StatusJob::Pausado);
  EXPECT_EQ(banco::contarLinhas(db(), job).pendente, 1);
}

TEST_F(Historico, BancoTravadoPorOutroProcessoMostraAMensagemDoBanco) {
  // A row without a name is refused by the platform, which gives the reopening one error row to
  // work on.
  const std::int64_t job = prepararJob("cargos", {Json{{"descricao", "sem nome"}}});
  ASSERT_EQ(rodarMotor(job).erro, 1);
  auto t = tela();
  DetalheJob* d = abrir(*t, job);
  // Another connection holds the write lock (as another program would).
  auto outro = banco::Banco::abrir(*m_pasta / "importador.db");
  // A short lock wait makes the blocked write fail quickly instead of holding up the test.
  db().definirEsperaBloqueio(std::chrono::milliseconds(50));
  // Taken after the detail has loaded, so the lock meets the reopening and not the first reads. In
  // SQLite an exclusive transaction keeps other connections from writing.
  outro->executarSql("BEGIN EXCLUSIVE");
  d->botaoReabrir()->click();
  ASSERT_TRUE(
      esperar([&] { return textosNotificados(t.get()).contains(QStringLiteral("database is locked")); }));
  // The lock is released before the count is read; the row must still be an error, as the blocked
  // reopening changed nothing.
  outro->executarSql("ROLLBACK");
  EXPECT_EQ(banco::contarLinhas(db(), job).erro, 1);
}

}  // namespace
}  // namespace quarvo::teste
