// The reconciliation screen against the stand-in platform and a real store: areas (create,
// select, delete), the analysis and the status it stores, the record editor, links made on
// screen, a link cycle, the final import in dependency order with its progress, and a
// concluded area closed to changes.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableView>
#include <QToolButton>

#include "../historico/apoio_historico.h"
#include "nucleo/banco/conciliacoes.h"
#include "nucleo/execucao/conciliacao.h"
#include "ui/conciliacao/tela_conciliacao.h"
#include "ui/kit/dialogo_modal.h"
#include "ui/kit/etiquetas.h"
#include "ui/kit/figura.h"
#include "ui/kit/painel.h"

namespace quarvo::teste {
namespace {

using ui::TelaConciliacao;

class Conciliacao : public AmbienteTelas {
 protected:
  std::unique_ptr<TelaConciliacao> tela() {
    TelaConciliacao::Servicos s;
    s.cliente = &cliente();
    s.banco = fonteBanco();
    s.catalogo = &catalogo::catalogoEmbutido();
    s.tenantId = 1;
    s.tenantNome = "Demo";
    // Stands for the frame that would open the wizard: it only records the request. It captures
    // the fixture, which outlives the screen held by the test.
    s.adicionarCarga = [this](std::int64_t id, const QString& nome) { m_pedidoCarga = {id, nome}; };
    auto t = std::make_unique<TelaConciliacao>(s);
    // Owned by the screen as its Qt parent, so it is not leaked. It gives notifications a place to
    // appear, where textosNotificados can read them.
    new ui::kit::Notificacoes(t.get());
    t->resize(1280, 900);
    t->show();
    // EXPECT and not ASSERT, because a fatal assertion cannot be used in a function that returns a
    // value.
    EXPECT_TRUE(esperar([&] { return !t->ocupado(); }));
    return t;
  }
  static bool pronta(TelaConciliacao& t) {
    return esperar([&] { return !t.ocupado(); });
  }

  // Written to the store directly, so it must be called before tela() for the screen to find it on
  // loading.
  std::int64_t area(const std::string& nomeArea) {
    banco::NovaConciliacao a;
    a.nome = nomeArea;
    a.tenantId = 1;
    return banco::criarConciliacao(db(), a);
  }
  // A load prepared as the wizard's execution step leaves it: a prepared job added to the area.
  std::int64_t carga(std::int64_t area, const std::string& destino, const std::vector<Json>& payloads) {
    const std::int64_t job = prepararJob(destino, payloads, destino + ".csv");
    execucao::adicionarCargaConciliacao(db(), area, job);
    return job;
  }
  static void escolher(QComboBox* c, const QString& texto) {
    // Matches by prefix, so the text may be only the start of an entry. A missing entry gives -1,
    // which the next line turns into a failure.
    const int i = c->findText(texto, Qt::MatchStartsWith);
    ASSERT_GE(i, 0) << texto.toStdString();
    c->setCurrentIndex(i);
    // setCurrentIndex does not emit activated, since that signal means a user's pick. Emitting it
    // by hand makes the screen react as it would to one.
    emit c->activated(i);
  }
  // Each figure becomes "label=value", so one comparison covers both the texts and their order.
  static QStringList figuras(TelaConciliacao& t) {
    QStringList r;
    for (int i = 0; i < 6; ++i) r << t.figura(i)->rotulo() + "=" + t.figura(i)->valor();
    return r;
  }

  // An id of 0 means that no load has been asked for yet.
  std::pair<std::int64_t, QString> m_pedidoCarga{0, {}};
};

TEST_F(Conciliacao, SemAreasCriaUmaPeloDialogo) {
  auto t = tela();
  EXPECT_TRUE(t->areas().empty());
  bool semAreas = false, semSelecao = false;
  for (auto* l : t->findChildren<QLabel*>()) {
    // The two messages have no accessor, so they are looked for among all labels. Visibility is
    // part of the test because a hidden label may hold the same text.
    semAreas |= l->isVisible() && l->text() == QStringLiteral("Crie uma conciliação para começar.");
    semSelecao |= l->isVisible() && l->text() == QStringLiteral("Selecione ou crie uma área de conciliação.");
  }
  EXPECT_TRUE(semAreas);
  EXPECT_TRUE(semSelecao);
  salvarCapturas(t.get(), QStringLiteral("conciliacao-vazia"));

  t->botaoNova()->click();
  ASSERT_TRUE(t->dialogoNovaArea()->isVisible());
  EXPECT_EQ(t->campoNomeArea()->placeholderText(), QStringLiteral("Ex.: Migração da turma 2026"));
  EXPECT_FALSE(t->botaoCriarArea()->isEnabled());
  t->campoNomeArea()->setText(QStringLiteral("   "));
  // A name made only of spaces counts as empty.
  EXPECT_FALSE(t->botaoCriarArea()->isEnabled());
  t->campoNomeArea()->setText(QStringLiteral("Migração da turma 2026"));
  t->campoDescricaoArea()->setPlainText(QStringLiteral("Planilhas da secretaria"));
  t->botaoCriarArea()->click();
  // The creation ends after the click returns. Waiting for the idle state too makes sure the lists
  // have been reloaded before they are read.
  ASSERT_TRUE(esperar([&] { return t->area().has_value() && !t->ocupado(); }));
  EXPECT_FALSE(t->dialogoNovaArea()->isVisible());
  // The field is left empty for the next area to be created.
  EXPECT_TRUE(t->campoNomeArea()->text().isEmpty());
  EXPECT_TRUE(textosNotificados(t.get()).contains(QStringLiteral("Área de conciliação criada")));
  ASSERT_EQ(t->areas().size(), 1u);
  EXPECT_EQ(t->area()->nome, "Migração da turma 2026");
  EXPECT_EQ(t->area()->ambiente, "producao");
  EXPECT_EQ(t->area()->tenantId, 1);
  // No load: never ready.
  EXPECT_EQ(t->area()->status, banco::StatusConciliacao::Rascunho);
  EXPECT_EQ(t->tagStatus()->text(), QStringLiteral("Rascunho"));
  // With no load there is nothing to import and nothing to link, so both buttons stay off.
  EXPECT_FALSE(t->botaoImportar()->isEnabled());
  EXPECT_FALSE(t->botaoNovoVinculo()->isEnabled());

  // "Adicionar carga" asks the frame for the wizard with this area.
  t->botaoAdicionar()->click();
  EXPECT_EQ(m_pedidoCarga.first, t->area()->id);
  EXPECT_EQ(m_pedidoCarga.second, QStringLiteral("Migração da turma 2026"));

  // The answer is arranged before the click, because a modal question would hold the click until
  // someone replied.
  responderPergunta(true);
  t->botaoExcluir()->click();
  ASSERT_TRUE(esperar([&] { return t->areas().empty() && !t->ocupado(); }));
  // The id comes from the load request recorded above, since the screen no longer has an area to
  // ask.
  EXPECT_FALSE(banco::buscarConciliacao(db(), m_pedidoCarga.first));
}

// Valid records are not enough for an area to be ready. All three pass their own checks here, yet
// one course names an institution that no load contains, and the area stays a draft until that
// record is corrected.
TEST_F(Conciliacao, AreaFicaProntaSoQuandoAAnaliseFicaPronta) {
  const std::int64_t id = area("Cursos e instituições");
  const std::int64_t inst = carga(id, "instituicoes", {Json{{"nome", nome("Universidade São Paulo")}}});
  const std::int64_t cursos =
      carga(id, "cursos",
            {Json{{"nome", nome("Medicina")}, {"instituicao", nome("universidade  sao paulo")}},
             Json{{"nome", nome("Direito")}, {"instituicao", nome("Outra")}}});
  // For each course, the value of instituicao is looked up among the nome values of the
  // institutions load. The id of the match is meant for instituicao_id.
  execucao::vincularCargas(db(), {.conciliacaoId = id,
                                  .nome = "Instituição do curso",
                                  .jobDependenteId = cursos,
                                  .campoOrigem = "instituicao",
                                  .jobReferenciaId = inst,
                                  .campoReferencia = "nome",
                                  .campoDestino = "instituicao_id"});
  auto t = tela();
  ASSERT_TRUE(esperar([&] { return t->analise().has_value() && !t->ocupado(); }));
  EXPECT_EQ(t->area()->status, banco::StatusConciliacao::Rascunho);
  EXPECT_EQ(t->avisoAnalise()->text(), QStringLiteral("A importação está bloqueada: corrija 0 registro(s), 1 "
                                                      "vínculo(s) e 0 duplicidade(s) entre cargas."));
  // One institution and two courses make three records, all ready. The pending link is counted
  // apart and does not turn its record into an error.
  EXPECT_EQ(figuras(*t), (QStringList{"Cargas=2", "Registros temporários=3", "Prontos=3", "Com erro=0",
                                      "Vínculos pendentes=1", "Duplicados entre cargas=0"}));
  // The notice that turned into an error box is as tall as its padding and text.
  QTest::qWait(60);
  EXPECT_GE(t->avisoAnalise()->height(), t->avisoAnalise()->fontMetrics().height() + 2 * 9);
  // Pending links and cross-load duplicates in the error colour when there are any.
  EXPECT_EQ(t->figura(4)->tom(), ui::kit::Tom::Erro);
  EXPECT_EQ(t->figura(5)->tom(), ui::kit::Tom::Sucesso);
  EXPECT_FALSE(t->botaoImportar()->isEnabled());
  ASSERT_EQ(t->vinculos().size(), 1u);
  const QModelIndex resultado = t->tabelaVinculos()->model()->index(0, 3);
  EXPECT_EQ(resultado.data().toString(), QStringLiteral("1 pendência(s)"));
  EXPECT_EQ(t->tabelaVinculos()->model()->index(0, 2).data().toString(),
            QStringLiteral("Instituições · nome"));

  // The rows of the dependent load, and the record editor.
  t->botaoRevisar(1)->click();
  // The rows and their buttons arrive after the click, and botaoEditar stays null until the row
  // has one, so both are awaited before either is used.
  ASSERT_TRUE(esperar([&] { return t->modeloRegistros()->rowCount() == 2 && t->botaoEditar(1); }));
  EXPECT_EQ(t->painelRegistros()->titulo()->text(), QStringLiteral("Registros · Cursos"));
  EXPECT_EQ(t->modeloRegistros()->index(0, 1).data().toString(), QStringLiteral("Pronto"));
  EXPECT_TRUE(t->modeloRegistros()->index(1, 2).data().toString().startsWith(QStringLiteral("nome: ")));
  salvarCapturas(t.get(), QStringLiteral("conciliacao-area"));

  t->botaoEditar(1)->click();
  ASSERT_TRUE(t->editor()->isVisible());
  // The record is laid out with one field per line and two spaces of indent, so it can be edited
  // by hand.
  EXPECT_TRUE(t->textoEditor()->toPlainText().contains(QStringLiteral("\n  \"nome\"")));
  // A required field removed: the editor stays open and nothing is written.
  t->textoEditor()->setPlainText(QStringLiteral("{\"instituicao\": \"x\"}"));
  t->botaoSalvarEditor()->click();
  ASSERT_TRUE(esperar([&] { return t->erroEditor()->isVisible(); }));
  EXPECT_EQ(t->erroEditor()->text(), QStringLiteral("Nome é obrigatório"));
  EXPECT_TRUE(t->editor()->isVisible());
  t->textoEditor()->setPlainText(QStringLiteral("[1, 2]"));
  t->botaoSalvarEditor()->click();
  // Waits for the new text and not for visibility: the error of the previous attempt is still on
  // screen, so a visibility check would pass at once.
  ASSERT_TRUE(esperar(
      [&] { return t->erroEditor()->text() == QStringLiteral("O registro deve ser um objeto JSON"); }));

  // Written without the accent on purpose: it still matches "Universidade São Paulo", so the last
  // pending link is resolved.
  const QString corrigido = QString::fromStdString(
      Json{{"nome", nome("Direito")}, {"instituicao", nome("Universidade Sao Paulo")}}.dump());
  t->textoEditor()->setPlainText(corrigido);
  t->botaoSalvarEditor()->click();
  ASSERT_TRUE(esperar([&] { return !t->editor()->isVisible(); }));
  // Saving is followed by a new analysis, so the status changes only some time after the editor
  // has closed.
  ASSERT_TRUE(
      esperar([&] { return t->area()->status == banco::StatusConciliacao::Pronta && !t->ocupado(); }));
  EXPECT_TRUE(textosNotificados(t.get()).contains(QStringLiteral("Registro temporário corrigido")));
  EXPECT_EQ(t->tagStatus()->text(), QStringLiteral("Pronta"));
  EXPECT_EQ(t->avisoAnalise()->text(),
            QStringLiteral("Conciliação completa. Todas as cargas podem ser importadas com segurança."));
  EXPECT_TRUE(t->botaoImportar()->isEnabled());
  // The new status must be stored as well, not just displayed.
  EXPECT_EQ(banco::buscarConciliacao(db(), id)->status, banco::StatusConciliacao::Pronta);
  salvarCapturas(t.get(), QStringLiteral("conciliacao-analise"));
}

// Follows an area from a link made on screen to the finished import, and ends by checking the ids
// written on the platform.
TEST_F(Conciliacao, VinculoCriadoNaTelaEImportacaoNaOrdemComOsIds) {
  const std::int64_t id = area("Importação em ordem");
  // Added dependent first: the link decides the order.
  const std::int64_t cursos = carga(id, "cursos",
                                    {Json{{"nome", nome("Medicina")}, {"instituicao", nome("UFX")}},
                                     Json{{"nome", nome("Direito")}, {"instituicao", nome("ufx")}}});
  const std::int64_t inst = carga(id, "instituicoes", {Json{{"nome", nome("UFX")}}});
  auto t = tela();
  ASSERT_TRUE(esperar([&] { return t->cargas().size() == 2 && !t->ocupado(); }));
  ASSERT_TRUE(t->botaoNovoVinculo()->isEnabled());
  t->botaoNovoVinculo()->click();
  ASSERT_TRUE(t->formularioVinculo()->isVisible());
  EXPECT_TRUE(t->caixaObrigatorio()->isChecked());
  EXPECT_EQ(t->campoNomeVinculo()->placeholderText(), QStringLiteral("Ex.: Plano do formando"));

  // Saving with empty fields is refused.
  t->campoNomeVinculo()->setText(QStringLiteral("Instituição do curso"));
  // The save button has no accessor here, so it is found by its text within the form.
  for (auto* b : t->formularioVinculo()->findChildren<QPushButton*>())
    if (b->text() == QStringLiteral("Salvar e conferir")) b->click();
  EXPECT_TRUE(textosNotificados(t.get()).contains(QStringLiteral("Preencha todos os campos do vínculo")));
  // The refusal must happen before anything is written.
  EXPECT_TRUE(banco::listarVinculos(db(), id).empty());

  escolher(t->comboDependente(), QStringLiteral("Cursos"));
  // The keys depend on the chosen load and are filled in afterwards; more than one entry shows
  // that they have arrived.
  ASSERT_TRUE(esperar([&] { return t->comboChaveDependente()->count() > 1; }));
  EXPECT_EQ(t->comboReferencia()->findText(QStringLiteral("Cursos")), -1);  // not its own reference
  escolher(t->comboChaveDependente(), QStringLiteral("instituicao"));
  escolher(t->comboCampoDestino(), QStringLiteral("Instituicao (instituicao_id)"));
  escolher(t->comboReferencia(), QStringLiteral("Instituições"));
  ASSERT_TRUE(esperar([&] { return t->comboChaveReferencia()->count() > 1; }));
  escolher(t->comboChaveReferencia(), QStringLiteral("nome"));
  for (auto* b : t->formularioVinculo()->findChildren<QPushButton*>())
    if (b->text() == QStringLiteral("Salvar e conferir")) b->click();
  ASSERT_TRUE(esperar(
      [&] { return textosNotificados(t.get()).contains(QStringLiteral("Vínculo adicionado e conferido")); }));
  ASSERT_TRUE(esperar([&] {
    // The link in the list is not enough: the status follows from the analysis, and the import
    // button used below depends on it.
    return t->vinculos().size() == 1 && t->area()->status == banco::StatusConciliacao::Pronta &&
           !t->ocupado();
  }));
  EXPECT_FALSE(t->formularioVinculo()->isVisible());
  const auto v = banco::listarVinculos(db(), id).at(0);
  EXPECT_EQ(v.jobDependenteId, cursos);
  EXPECT_EQ(v.jobReferenciaId, inst);
  EXPECT_EQ(v.campoOrigem, "instituicao");
  EXPECT_EQ(v.campoDestino, "instituicao_id");
  EXPECT_TRUE(v.obrigatorio);
  // Both "UFX" and "ufx" find the single institution, so two courses are matched.
  EXPECT_EQ(t->tabelaVinculos()->model()->index(0, 3).data().toString(), QStringLiteral("2 conciliados"));

  // Slow answers, so the progress can be seen.
  plataforma().falhas(Json{{"taxaAtraso", 1.0}, {"atrasoMs", 800}});
  QString pergunta;
  // The text is copied out while the box is open, because the box may be gone once click returns.
  responderPergunta(true, [&](QMessageBox* caixa) { pergunta = caixa->text(); });
  t->botaoImportar()->click();
  // Two courses and one institution make the three records.
  EXPECT_EQ(pergunta, QStringLiteral("Importar definitivamente 3 registros de 2 carga(s)?"));
  ASSERT_TRUE(t->importando());
  EXPECT_EQ(t->botaoImportar()->text(), QStringLiteral("Importando…"));
  // While the import runs, the actions that would analyse or change the area are closed.
  EXPECT_FALSE(t->botaoConferir()->isEnabled());
  EXPECT_FALSE(t->botaoAdicionar()->isEnabled());
  ASSERT_TRUE(esperar([&] { return !t->textoProgresso()->text().isEmpty(); }));
  // Institutions go first although the courses were added first, because the courses need their
  // ids.
  EXPECT_TRUE(t->textoProgresso()->text().startsWith(QStringLiteral("Instituições · ")));
  salvarCapturas(t.get(), QStringLiteral("conciliacao-importando"));
  SondaLatencia sonda;  // after the screenshots, whose theme switches are not the import's
  // The longer limit makes room for the 800 ms delay put on each answer.
  ASSERT_TRUE(esperar([&] { return !t->importando(); }, 60000));
  // The delay is lifted so that the reloads which follow are not slowed down.
  plataforma().limparFalhas();
  std::printf("[figura] conciliacao: maior parada da thread de interface no resto da importação: %.1f ms\n",
              sonda.maximoMs());
  EXPECT_TRUE(
      textosNotificados(t.get()).contains(QStringLiteral("Todas as cargas foram importadas com sucesso")));
  ASSERT_TRUE(esperar([&] {
    // The area may be absent for a moment while the screen reloads, so it is tested before it is
    // dereferenced.
    return t->area() && t->area()->status == banco::StatusConciliacao::Concluida && !t->ocupado();
  }));

  // Every course carries the id of the institution created before it.
  std::string idInst;
  // The id is kept as dumped JSON and compared in that form below, so a number and a string
  // holding the same digits would not count as equal.
  for (const auto& r : plataforma().registros("instituicoes", 1))
    if (r["dados"]["nome"] == nome("UFX")) idInst = r["id"].dump();
  ASSERT_FALSE(idInst.empty());
  int cursosComId = 0;
  for (const auto& r : plataforma().registros("cursos", 1))
    if (r["dados"]["nome"].get<std::string>().starts_with(m_prefixo)) {
      EXPECT_EQ(r["dados"]["instituicao_id"].dump(), idInst);
      ++cursosComId;
    }
  // Shows that the loop really found both courses; with none, its checks would have passed
  // unnoticed.
  EXPECT_EQ(cursosComId, 2);

  // Concluded: closed to changes, on screen and in the core.
  EXPECT_EQ(t->tagStatus()->text(), QStringLiteral("Concluída"));
  EXPECT_FALSE(t->botaoImportar()->isEnabled());
  EXPECT_FALSE(t->botaoAdicionar()->isEnabled());
  EXPECT_FALSE(t->botaoNovoVinculo()->isEnabled());
  EXPECT_FALSE(t->botaoRetirar(0)->isEnabled());
  EXPECT_FALSE(t->botaoExcluirVinculo(0)->isEnabled());
  // Checking again remains possible, unlike the actions that change the area.
  EXPECT_TRUE(t->botaoConferir()->isEnabled());
  t->botaoRevisar(0)->click();
  ASSERT_TRUE(esperar([&] { return t->modeloRegistros()->rowCount() > 0 && t->botaoEditar(0); }));
  EXPECT_FALSE(t->botaoEditar(0)->isEnabled());
  // The core refuses on its own account, so the rule does not rest on disabled buttons. The
  // courses load was linked and imported, and removing it would alter a closed area.
  EXPECT_THROW(execucao::retirarCargaConciliacao(db(), id, cursos), execucao::ErroConciliacao);
  EXPECT_THROW(execucao::desvincularCargas(db(), id, v.id), execucao::ErroConciliacao);
  EXPECT_EQ(banco::listarCargas(db(), id).size(), 2u);
}

// Each load refers to the other, so neither can be sent first. The import has to notice this
// before its first request.
TEST_F(Conciliacao, CicloEntreCargasFalhaAntesDeEnviarEMantemAArea) {
  const std::int64_t id = area("Ciclo");
  const std::int64_t a = carga(id, "instituicoes", {Json{{"nome", nome("A")}, {"par", nome("B")}}});
  const std::int64_t b = carga(id, "cursos", {Json{{"nome", nome("B")}, {"par", nome("A")}}});
  // The record of a has par "B", which is the nome in b, and the second link does the reverse.
  // Each link taken alone is fully matched.
  execucao::vincularCargas(db(), {.conciliacaoId = id,
                                  .nome = "a para b",
                                  .jobDependenteId = a,
                                  .campoOrigem = "par",
                                  .jobReferenciaId = b,
                                  .campoReferencia = "nome",
                                  .campoDestino = "codigo"});
  execucao::vincularCargas(db(), {.conciliacaoId = id,
                                  .nome = "b para a",
                                  .jobDependenteId = b,
                                  .campoOrigem = "par",
                                  .jobReferenciaId = a,
                                  .campoReferencia = "nome",
                                  .campoDestino = "instituicao_id"});
  auto t = tela();
  // The analysis finds no pending link and calls the area ready; the cycle only matters once an
  // order has to be worked out.
  ASSERT_TRUE(esperar(
      [&] { return t->area() && t->area()->status == banco::StatusConciliacao::Pronta && !t->ocupado(); }));
  // Emptied here so that the log checked below can hold only requests made from the import
  // onwards.
  plataforma().limparLog();
  responderPergunta(true);
  t->botaoImportar()->click();
  ASSERT_TRUE(esperar([&] { return !t->importando() && !t->ocupado(); }, 30000));
  // The message is passed with its explicit length, so the conversion does not rely on a
  // terminating zero.
  EXPECT_TRUE(textosNotificados(t.get()).contains(
      QString::fromUtf8(execucao::kMensagemCiclo.data(), static_cast<int>(execucao::kMensagemCiclo.size()))));
  EXPECT_EQ(banco::buscarConciliacao(db(), id)->status, banco::StatusConciliacao::Pronta);
  EXPECT_TRUE(plataforma().log().empty());
  // The record is still waiting to be sent, so the failed attempt has not used it up.
  EXPECT_EQ(banco::contarLinhas(db(), a).pendente, 1);
}

}  // namespace
}  // namespace quarvo::teste
