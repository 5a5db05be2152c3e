// The wizard's frame: the step bar, the current step's screen and the footer, over a real
// wizard state; the save-template dialog over a real store.
#include "ui/assistente/tela_assistente.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include "../apoio/ambiente_assistente.h"
#include "nucleo/banco/templates.h"
#include "nucleo/catalogo/catalogo.h"
#include "ui/assistente/dialogo_salvar_template.h"
#include "ui/kit/barra_passos.h"

using namespace quarvo;
using namespace quarvo::ui;
using quarvo::teste::esperar;

namespace {

// Checks the wizard's frame through what a user sees: which step buttons are enabled, why the
// footer blocks, and which screen is shown. Tests change the shared state or press widgets, then
// read the other side, so both directions between state and frame are covered. SalvarTemplate
// builds on the Assistente fixture and adds helpers that open the save dialog and wait for its
// success or failure signal before the store is read. Destinations come by reference from the
// built-in catalog through this helper, which throws on an unknown key instead of returning null.
const catalogo::Destino& destino(std::string_view chave) {
  const auto* d = catalogo::destinoPorChave(catalogo::catalogoEmbutido(), chave);
  if (!d) throw std::runtime_error("destino ausente no catálogo");
  return *d;
}

class Assistente : public ::testing::Test {
 protected:
  void SetUp() override {
    amb = std::make_unique<teste::AmbienteAssistente>();
    // The wizard screen is looked up after going to its section, as it has to be part of the frame
    // for findChild to see it.
    amb->moldura->irPara(QStringLiteral("importar"));
    tela = amb->moldura->findChild<TelaAssistente*>();
    ASSERT_NE(tela, nullptr);
  }
  void TearDown() override { amb.reset(); }

  shell::ImportacaoProvider& estado() { return *amb->estado; }
  // Flags follow the bar's order, so index 0 is step 1.
  QList<bool> habilitados() const {
    QList<bool> r;
    for (int i = 0; i < tela->barra()->quantidade(); ++i) r << tela->barra()->botao(i)->isEnabled();
    return r;
  }

  std::unique_ptr<teste::AmbienteAssistente> amb;
  // Borrowed from the frame; it is dangling once TearDown has reset the environment.
  TelaAssistente* tela = nullptr;
};

TEST_F(Assistente, StepBarShowsSevenNumberedStepsAndOnlyReachedOnesAreEnabled) {
  QStringList textos;
  for (int i = 0; i < tela->barra()->quantidade(); ++i) textos << tela->barra()->botao(i)->text();
  EXPECT_EQ(textos, (QStringList{"1 Destino", "2 Arquivo", "3 Mapeamento", "4 Tratativas", "5 Regras",
                                 "6 Simulação", "7 Execução"}));
  // The furthest step reached is still the first, so just its button is enabled.
  EXPECT_EQ(habilitados(), (QList<bool>{true, false, false, false, false, false, false}));
  // A fresh wizard: nothing chosen, so the first step blocks and there is nothing to save.
  EXPECT_EQ(tela->rotuloMotivo()->text(), QStringLiteral("Escolha o destino da importação"));
  EXPECT_FALSE(tela->botaoContinuar()->isEnabled());
  EXPECT_FALSE(tela->botaoVoltar()->isEnabled());
  EXPECT_FALSE(tela->botaoSalvarTemplate()->isVisible());
  EXPECT_EQ(tela->botaoSalvarTemplate()->toolTip(),
            QStringLiteral("Guarda esta configuração inteira (mapeamento, regras e filtros) com um nome. Na "
                           "próxima planilha igual, você aplica o template no passo Destino e pula direto "
                           "para o arquivo."));
  // A disabled step cannot be reached by pressing it.
  QTest::mouseClick(tela->barra()->botao(3), Qt::LeftButton);
  EXPECT_EQ(estado().passo(), shell::ChavePasso::Destino);
}

TEST_F(Assistente, GoingBackKeepsLaterStepsEnabledAndAStepButtonJumpsForward) {
  estado().selecionarDestino(destino("cursos"));
  // Jumps straight to step 5 without a file, which raises the furthest step reached. The bar
  // counts from 0, so it reports 4.
  estado().irPara(shell::ChavePasso::Regras);
  EXPECT_EQ(tela->barra()->atual(), 4);
  // Three presses lead from index 4 through 3 and 2 to 1, the file step.
  for (int i = 0; i < 3; ++i) QTest::mouseClick(tela->botaoVoltar(), Qt::LeftButton);
  EXPECT_EQ(estado().passo(), shell::ChavePasso::Arquivo);
  EXPECT_EQ(estado().passoMaximo(), shell::ChavePasso::Regras);
  // Enabling follows the furthest step reached, index 4, not the current one, so five buttons stay
  // on after going back.
  EXPECT_EQ(habilitados(), (QList<bool>{true, true, true, true, true, false, false}));
  EXPECT_EQ(tela->barra()->botao(0)->property("estadoPasso").toString(), QStringLiteral("feito"));
  EXPECT_EQ(tela->barra()->botao(1)->property("estadoPasso").toString(), QStringLiteral("atual"));
  // Step 3 was reached earlier, but its mark depends on its place relative to the current step, so
  // a step ahead carries none.
  EXPECT_EQ(tela->barra()->botao(2)->property("estadoPasso").toString(), QString());
  // The file step blocks, yet step 5 is reachable from the bar without passing it.
  EXPECT_EQ(tela->rotuloMotivo()->text(), QStringLiteral("Escolha um arquivo válido"));
  QTest::mouseClick(tela->barra()->botao(4), Qt::LeftButton);
  EXPECT_EQ(estado().passo(), shell::ChavePasso::Regras);
  // The reason shown belongs to the current step alone: the missing file blocks step 2 but not
  // step 5.
  EXPECT_TRUE(tela->rotuloMotivo()->text().isEmpty());
  EXPECT_TRUE(tela->botaoContinuar()->isEnabled());
  // The bar's buttons are operated from the keyboard as well.
  tela->barra()->botao(0)->setFocus();
  QTest::keyClick(tela->barra()->botao(0), Qt::Key_Space);
  EXPECT_EQ(estado().passo(), shell::ChavePasso::Destino);
}

TEST_F(Assistente, ClassScopedDestinationBlocksUntilAClassIsChosen) {
  estado().selecionarDestino(destino("formandos"));
  EXPECT_EQ(tela->rotuloMotivo()->text(), QStringLiteral("Este destino exige que você selecione a turma"));
  EXPECT_FALSE(tela->botaoContinuar()->isEnabled());
  EXPECT_TRUE(tela->botaoSalvarTemplate()->isVisible());
  // Choosing the class in the state is enough to clear the reason and enable the button; the frame
  // follows the change.
  estado().definirTurma(42, "Medicina 2026");
  EXPECT_TRUE(tela->rotuloMotivo()->text().isEmpty());
  ASSERT_TRUE(tela->botaoContinuar()->isEnabled());
  QTest::mouseClick(tela->botaoContinuar(), Qt::LeftButton);
  EXPECT_EQ(estado().passo(), shell::ChavePasso::Arquivo);
  EXPECT_TRUE(tela->botaoVoltar()->isEnabled());
  // The last step has no "Continuar".
  estado().irPara(shell::ChavePasso::Execucao);
  EXPECT_FALSE(tela->botaoContinuar()->isVisible());
}

TEST_F(Assistente, EachStepScreenIsBuiltOnceAndKeptWhileTheFrameLives) {
  int construidas = 0;
  // A QPointer turns null when its widget is deleted, so the later assertion would notice a screen
  // that was thrown away.
  QPointer<QLineEdit> campo;
  // The builder must be in place before the first visit to the step, and it counts its calls so
  // that a second build would show. It captures locals by reference, which live as long as the
  // test body.
  teste::PassoTemporario passo(shell::ChavePasso::Mapeamento, [&](Moldura&, QWidget* pai) -> QWidget* {
    ++construidas;
    campo = new QLineEdit(pai);
    return campo;
  });
  // An empty builder gives the step no screen of its own.
  teste::PassoTemporario semTela(shell::ChavePasso::Tratativas, {});
  estado().selecionarDestino(destino("cursos"));
  estado().irPara(shell::ChavePasso::Mapeamento);
  ASSERT_EQ(construidas, 1);
  EXPECT_EQ(tela->telaAtual(), campo.data());
  // This text lives in the widget and not in the state, so it survives just if the same widget is
  // shown again.
  campo->setText(QStringLiteral("estado da vista"));
  estado().irPara(shell::ChavePasso::Destino);
  // A step without a screen of its own shows an empty state.
  estado().irPara(shell::ChavePasso::Tratativas);
  EXPECT_NE(tela->telaAtual()->findChild<QWidget*>(QStringLiteral("PassoIndisponivel")), nullptr);
  estado().irPara(shell::ChavePasso::Mapeamento);
  EXPECT_EQ(construidas, 1);
  ASSERT_TRUE(campo);
  EXPECT_EQ(tela->telaAtual(), campo.data());
  EXPECT_EQ(campo->text(), QStringLiteral("estado da vista"));
}

}  // namespace

namespace {

class SalvarTemplate : public Assistente {
 protected:
  // Returns null when no dialog was created, and does not fail by itself if the dialog stays
  // hidden, so callers check both where it matters.
  DialogoSalvarTemplate* abrirDialogo() {
    QTest::mouseClick(tela->botaoSalvarTemplate(), Qt::LeftButton);
    auto* d = tela->dialogoSalvarTemplate();
    if (d) esperar([d] { return d->isVisible(); }, 2000);
    return d;
  }
  // Waits for either signal and returns true when the success signal came exactly once. A failure
  // and a timeout both give false, so a caller that needs to tell them apart adds its own spy.
  bool salvar(DialogoSalvarTemplate* d) {
    QSignalSpy salvo(d, &DialogoSalvarTemplate::salvo);
    QSignalSpy falhou(d, &DialogoSalvarTemplate::falhou);
    QTest::mouseClick(d->botaoSalvar(), Qt::LeftButton);
    esperar([&] { return salvo.count() + falhou.count() > 0; });
    return salvo.count() == 1;
  }
};

TEST_F(SalvarTemplate, PrefillsTheNameSavesOnceAndUpdatesTheSameTemplateAfterwards) {
  estado().selecionarDestino(destino("formandos"));
  leitura::ConfigOrigem config;
  config.formato = "csv";
  // The file name goes into the suggested template name, after the destination's name.
  config.nome = "alunos.csv";
  estado().setConfigOrigem(config);
  auto* d = abrirDialogo();
  ASSERT_NE(d, nullptr);
  ASSERT_TRUE(d->isVisible());
  EXPECT_EQ(d->campoNome()->text(), QStringLiteral("Formandos  alunos.csv"));
  EXPECT_TRUE(d->campoNome()->hasFocus());
  EXPECT_EQ(d->campoNome()->accessibleName(), QStringLiteral("Nome"));
  EXPECT_EQ(d->campoDescricao()->accessibleName(), QStringLiteral("Descrição (opcional)"));
  EXPECT_EQ(d->campoDescricao()->placeholderText(),
            QStringLiteral("Ex.: planilha mensal da secretaria, colunas na ordem padrão"));
  EXPECT_TRUE(
      d->caixaInformacao()->text().contains(QStringLiteral("ao selecionar \"Formandos\", os templates")));
  // A blank name cannot be saved.
  d->campoNome()->setText(QStringLiteral("   "));
  EXPECT_FALSE(d->botaoSalvar()->isEnabled());
  // The outer spaces are trimmed on saving: the store is expected to hold "Mensal da secretaria".
  d->campoNome()->setText(QStringLiteral("  Mensal da secretaria "));
  d->campoDescricao()->setPlainText(QStringLiteral("colunas na ordem padrão"));
  EXPECT_TRUE(d->botaoSalvar()->isEnabled());
  teste::salvarCapturas(amb->janela.get(), QStringLiteral("salvar-template"));

  ASSERT_TRUE(salvar(d));
  EXPECT_FALSE(d->isVisible());
  EXPECT_TRUE(amb->textosNotificacoes().contains(QStringLiteral("Template salvo")));
  const auto primeiro = banco::listarTemplates(amb->banco());
  ASSERT_EQ(primeiro.size(), 1u);
  EXPECT_EQ(primeiro[0].nome, "Mensal da secretaria");
  EXPECT_EQ(primeiro[0].descricao, std::optional<std::string>("colunas na ordem padrão"));
  // The id kept in the state is what links the next save to this template instead of creating a
  // second one.
  EXPECT_EQ(estado().templateId(), primeiro[0].id);
  EXPECT_EQ(estado().templateNome(), std::optional<std::string>("Mensal da secretaria"));
  // The mark is set directly in the store, behind the dialog's back, so the second save must
  // preserve a value it was not given.
  banco::marcarFavorito(amb->banco(), primeiro[0].id, true);

  // The second save updates the same template: the name comes back from the state, the
  // description starts empty, and the favourite mark stays.
  d = abrirDialogo();
  EXPECT_EQ(d->campoNome()->text(), QStringLiteral("Mensal da secretaria"));
  EXPECT_TRUE(d->campoDescricao()->toPlainText().isEmpty());
  ASSERT_TRUE(salvar(d));
  const auto segundo = banco::listarTemplates(amb->banco());
  ASSERT_EQ(segundo.size(), 1u);
  EXPECT_EQ(segundo[0].id, primeiro[0].id);
  // An empty description box clears the stored text rather than keeping the previous one.
  EXPECT_EQ(segundo[0].descricao, std::nullopt);
  EXPECT_TRUE(segundo[0].favorito);
}

TEST_F(SalvarTemplate, AStoreThatRefusesTheWriteShowsItsErrorAndChangesNothing) {
  estado().selecionarDestino(destino("cursos"));
  auto* d = abrirDialogo();
  ASSERT_NE(d, nullptr);
  // No file was chosen, so the suggested name is the destination's name alone.
  EXPECT_EQ(d->campoNome()->text(), QStringLiteral("Cursos"));
  EXPECT_TRUE(d->caixaInformacao()->text().contains(QStringLiteral("<b>nome</b> da coluna")));
  // With query_only on, SQLite refuses writes on this connection but still reads, so the save
  // fails inside the store itself.
  amb->banco().executarSql("PRAGMA query_only = 1");
  // The spies inside salvar are gone when it returns; this one outlives the call and keeps the
  // message for the checks below.
  QSignalSpy falhou(d, &DialogoSalvarTemplate::falhou);
  EXPECT_FALSE(salvar(d));
  ASSERT_EQ(falhou.count(), 1);
  const QString texto = falhou.at(0).at(0).toString();
  EXPECT_TRUE(texto.contains(QStringLiteral("readonly")) || texto.contains(QStringLiteral("read-only")))
      << texto.toStdString();
  EXPECT_TRUE(amb->textosNotificacoes().contains(texto));
  // After a failure the dialog stays open with its button restored, so the user can try again
  // without retyping.
  EXPECT_TRUE(d->isVisible());
  EXPECT_TRUE(d->botaoSalvar()->isEnabled());
  EXPECT_EQ(d->botaoSalvar()->text(), QStringLiteral("Salvar"));
  EXPECT_EQ(estado().templateId(), std::nullopt);
  amb->banco().executarSql("PRAGMA query_only = 0");
  // An empty list, together with the missing id in the state, shows that the refused save left
  // nothing behind.
  EXPECT_TRUE(banco::listarTemplates(amb->banco()).empty());
  // "Cancelar" closes it.
  QTest::mouseClick(d->botaoCancelar(), Qt::LeftButton);
  EXPECT_FALSE(d->isVisible());
}

}  // namespace
