// The UI kit: theme choice and storage, the system scheme followed live, toasts, the modal
// dialog's closing rules, confirmation boxes, badges, progress bar, window buttons.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QFontInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QThread>
#include <QToolButton>
#include <QVBoxLayout>
#include <stdexcept>

#include "../apoio/apoio_ui.h"
#include "ui/kit/barra_passos.h"
#include "ui/kit/barra_progresso.h"
#include "ui/kit/botao.h"
#include "ui/kit/caixas.h"
#include "ui/kit/chip.h"
#include "ui/kit/controles_janela.h"
#include "ui/kit/dialogo_modal.h"
#include "ui/kit/estado_vazio.h"
#include "ui/kit/etiquetas.h"
#include "ui/kit/figura.h"
#include "ui/kit/icones.h"
#include "ui/kit/marca.h"
#include "ui/kit/notificacoes.h"
#include "ui/kit/painel.h"
#include "ui/kit/segundo_plano.h"
#include "ui/kit/tema.h"
#include "ui/kit/tipografia.h"

using namespace quarvo::ui::kit;
using quarvo::teste::esperar;

namespace {

// The theme manager and the application's style sheet outlive a single test, while a Kit is built
// anew for each one. Restarting the theme in SetUp lets a test leave another choice behind without
// changing what the next one starts from.
class Kit : public ::testing::Test {
 protected:
  void SetUp() override { quarvo::teste::iniciarTemaTeste(); }
};

// The match is exact. "Light" differs from "light" only by its capital and falls to dark, so case
// is not folded. The row with the leading blank gives dark whether or not blanks are trimmed, so
// it does not settle that point.
TEST_F(Kit, StoredThemeTextIsReadAsOneOfTheThreeChoicesDarkOtherwise) {
  const struct {
    const char* guardado;
    PreferenciaTema esperado;
  } casos[] = {{"system", PreferenciaTema::Sistema}, {"light", PreferenciaTema::Claro},
               {"dark", PreferenciaTema::Escuro},    {"", PreferenciaTema::Escuro},
               {"Light", PreferenciaTema::Escuro},   {"azul", PreferenciaTema::Escuro},
               {" dark", PreferenciaTema::Escuro}};
  for (const auto& c : casos) EXPECT_EQ(lerPreferenciaTema(c.guardado), c.esperado) << c.guardado;

  // At start: a stored value outside the three applies the dark theme.
  quarvo::teste::iniciarTemaTeste("sepia");
  EXPECT_EQ(GerenciadorTema::instancia().preferencia(), PreferenciaTema::Escuro);
  EXPECT_EQ(GerenciadorTema::instancia().tema(), Tema::Escuro);
  // The sheet is checked besides the manager's own state: the manager could report dark while the
  // application still wore other colours.
  EXPECT_TRUE(qApp->styleSheet().contains(css(paletaDe(Tema::Escuro).fundo)));
}

TEST_F(Kit, ChoosingAThemeStoresItAndAppliesItAtOnce) {
  auto& g = GerenciadorTema::instancia();
  // The spy must be connected before the choice, since it counts only signals sent after it is
  // made.
  QSignalSpy mudou(&g, &GerenciadorTema::temaMudou);
  g.escolher(PreferenciaTema::Claro);
  EXPECT_EQ(quarvo::teste::temaGuardado(), "light");
  EXPECT_EQ(g.tema(), Tema::Claro);
  EXPECT_EQ(mudou.count(), 1);
  EXPECT_TRUE(qApp->styleSheet().contains(css(paletaDe(Tema::Claro).fundo)));
  // With the check above, this shows that the sheet is replaced and not appended to. It holds only
  // while the dark background's text appears nowhere in the light sheet.
  EXPECT_FALSE(qApp->styleSheet().contains(css(paletaDe(Tema::Escuro).fundo)));
  // The time is printed and not asserted, so a slow machine cannot fail the test.
  std::printf("[figura] troca de tema: %.2f ms\n", g.duracaoUltimaAplicacaoMs());
  g.escolher(PreferenciaTema::Escuro);
  EXPECT_EQ(quarvo::teste::temaGuardado(), "dark");
  EXPECT_EQ(g.tema(), Tema::Escuro);
}

TEST_F(Kit, SystemChoiceFollowsTheSystemSchemeLiveAndOnlyWhileChosen) {
  auto& g = GerenciadorTema::instancia();
  bool escuro = false;
  // The probe holds a reference to the local variable, so flipping it stands for the system
  // changing its scheme, with no new probe needed.
  g.definirSondaSistema([&] { return escuro; });
  g.escolher(PreferenciaTema::Sistema);
  EXPECT_EQ(quarvo::teste::temaGuardado(), "system");
  EXPECT_EQ(g.tema(), Tema::Claro);
  // The system switches to dark: the platform tells the application through a palette or
  // theme change event.
  escuro = true;
  // sendEvent delivers before it returns and does not take ownership, so the event can live on the
  // stack and the theme can be checked on the next line.
  QEvent evento(QEvent::ThemeChange);
  QApplication::sendEvent(qApp, &evento);
  EXPECT_EQ(g.tema(), Tema::Escuro);
  escuro = false;
  QEvent paleta(QEvent::ApplicationPaletteChange);
  QApplication::sendEvent(qApp, &paleta);
  EXPECT_EQ(g.tema(), Tema::Claro);
  // With a fixed choice the system's changes are ignored.
  g.escolher(PreferenciaTema::Escuro);
  // The probe would now answer light, the opposite of the fixed choice. Staying dark therefore
  // proves that the notice was ignored and not that both happened to agree.
  escuro = false;
  g.sistemaMudou();
  EXPECT_EQ(g.tema(), Tema::Escuro);
  // The manager outlives this test and the earlier probe refers to a local variable, so it is
  // replaced by one without captures before that variable goes away.
  g.definirSondaSistema([] { return true; });
}

TEST_F(Kit, ToastsStackAtTheBottomRightAndLeaveAfter4200MsOrWhenClicked) {
  QWidget janela;
  janela.resize(800, 600);
  auto* n = new Notificacoes(&janela);
  janela.show();
  EXPECT_EQ(Notificacoes::de(&janela), n);
  const int a = n->notificar(QStringLiteral("Primeira"), TipoNotificacao::Sucesso);
  // This gap sets the first two toasts' clocks one second apart, which the expiry checks below
  // depend on.
  QTest::qWait(1000);
  const int b = n->notificar(QStringLiteral("Segunda"), TipoNotificacao::Erro);
  n->notificar(QStringLiteral("Terceira"));
  EXPECT_LT(a, b);
  ASSERT_EQ(n->itens().size(), 3);
  EXPECT_EQ(n->itens()[2].tipo, TipoNotificacao::Info);
  // Geometry is relative to the 800 by 600 parent: starting past x 400 and y 300 places the stack
  // in the bottom right quarter, and the next two checks keep it inside the window.
  EXPECT_GT(n->geometry().left(), 400);
  EXPECT_GT(n->geometry().top(), 300);
  EXPECT_LE(n->geometry().right(), 800);
  EXPECT_LE(n->geometry().bottom(), 600);

  // A click removes only the one clicked.
  QWidget* terceira = n->layout()->itemAt(2)->widget();
  // The layout's index 2 is taken as the third toast, so the layout must keep the same order as
  // itens(). The list is checked right after the click, with no wait.
  QTest::mouseClick(terceira, Qt::LeftButton);
  ASSERT_EQ(n->itens().size(), 2);
  EXPECT_EQ(n->itens()[1].mensagem, QStringLiteral("Segunda"));

  // Each one lives 4,200 ms on its own clock.
  QTest::qWait(3400);  // 4.4 s after the first, 3.4 s after the second
  // The first toast is 200 ms past its 4,200 ms and the second has about 800 ms left, so one
  // shared clock would fail here. The assert also guards the index below.
  ASSERT_EQ(n->itens().size(), 1);
  EXPECT_EQ(n->itens()[0].mensagem, QStringLiteral("Segunda"));
  // About 800 ms remain for the second toast, so the 2,000 ms limit leaves room for a slow run.
  // Once the list is empty the container hides too.
  EXPECT_TRUE(esperar([&] { return n->itens().isEmpty(); }, 2000));
  EXPECT_FALSE(n->isVisible());
}

TEST_F(Kit, ModalDialogClosesOnAnOutsidePressOnlyWhenAllowed) {
  QWidget janela;
  janela.resize(900, 700);
  janela.show();
  DialogoModal d(QStringLiteral("Título"), &janela);
  d.corpo()->addWidget(new QLabel(QStringLiteral("Corpo")));
  QSignalSpy fechado(&d, &DialogoModal::fechado);
  d.abrir();
  ASSERT_TRUE(d.isVisible());
  // The dialog covers the whole parent, so a press beside the card still lands on the dialog. That
  // is why the outside presses below are sent to it at (5, 5).
  EXPECT_EQ(d.geometry(), janela.rect());
  // Inside the card: stays open.
  QTest::mouseClick(&d, Qt::LeftButton, {}, d.cartao()->geometry().center());
  EXPECT_TRUE(d.isVisible());
  // Outside: closes.
  QTest::mouseClick(&d, Qt::LeftButton, {}, QPoint(5, 5));
  EXPECT_FALSE(d.isVisible());
  EXPECT_EQ(fechado.count(), 1);

  // A guard that refuses keeps it open for the outside press, Escape and the close button.
  bool permitir = false;
  // The guard is consulted at each attempt to close and reads the variable by reference, so
  // changing the variable later is enough to let the dialog go.
  d.definirPodeFechar([&] { return permitir; });
  d.abrir();
  QTest::mouseClick(&d, Qt::LeftButton, {}, QPoint(5, 5));
  QTest::keyClick(&d, Qt::Key_Escape);
  QTest::mouseClick(d.botaoFechar(), Qt::LeftButton);
  // One check covers the three attempts: had any of them closed the dialog, nothing would have
  // opened it again.
  EXPECT_TRUE(d.isVisible());
  permitir = true;
  QTest::mouseClick(d.botaoFechar(), Qt::LeftButton);
  EXPECT_FALSE(d.isVisible());

  // Without outside closing, an outside press does nothing.
  d.definirFecharAoClicarFora(false);
  // The guard still allows closing at this point, so only the outside press setting can keep the
  // dialog open.
  d.abrir();
  QTest::mouseClick(&d, Qt::LeftButton, {}, QPoint(5, 5));
  EXPECT_TRUE(d.isVisible());
}

// Answers the next question box with the button of that text.
void responder(const QString& botao) {
  // Call this before opening the box: confirmar returns only once answered, and the timer fires
  // inside the box's own event loop. The text is captured by value because the caller's string may
  // be gone by then.
  QTimer::singleShot(50, [botao] {
    auto* caixa = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    ASSERT_NE(caixa, nullptr);
    for (auto* b : caixa->buttons())
      if (b->text() == botao) return b->click();
    // Reached only when no button has exactly that text, accents included, since a match returns
    // from the loop.
    FAIL() << "sem botão " << botao.toStdString();
  });
}

// The return value and the action's count are checked together: No gives false and leaves the
// count at 0, Yes gives true and brings it to 1.
TEST_F(Kit, GuardedActionRunsOnlyAfterAYes) {
  int vezes = 0;
  responder(QStringLiteral("Não"));
  EXPECT_FALSE(
      confirmar(nullptr, QStringLiteral("Excluir"), QStringLiteral("Excluir tudo?"), [&] { ++vezes; }));
  EXPECT_EQ(vezes, 0);
  responder(QStringLiteral("Sim"));
  EXPECT_TRUE(
      confirmar(nullptr, QStringLiteral("Excluir"), QStringLiteral("Excluir tudo?"), [&] { ++vezes; }));
  EXPECT_EQ(vezes, 1);
}

TEST_F(Kit, BadgeHidesAtZeroAndProgressBarSwitchesModes) {
  QWidget w;
  auto* b = new Badge(Tom::Marca, &w);
  // The parent is shown first because isVisible() is false for a child of a hidden window,
  // whatever the badge itself decided.
  w.show();
  b->definirNumero(3);
  EXPECT_TRUE(b->isVisible());
  EXPECT_EQ(b->text(), QStringLiteral("3"));
  b->definirNumero(0);
  EXPECT_FALSE(b->isVisible());

  BarraProgresso barra;
  barra.definirIndeterminado(true);
  EXPECT_TRUE(barra.indeterminado());
  // Setting a fraction also leaves the indeterminate mode, and a value above the range is clamped:
  // 1.7 is stored as 1.0.
  barra.definirFracao(1.7);
  EXPECT_FALSE(barra.indeterminado());
  EXPECT_DOUBLE_EQ(barra.fracao(), 1.0);
}

TEST_F(Kit, WindowButtonsMinimiseAndCloseThroughTheProcessStep) {
  QWidget janela;
  janela.resize(600, 400);
  auto* botoes = new BotoesJanela(true, &janela);
  janela.show();
  EXPECT_EQ(botoes->fechar()->toolTip(), QStringLiteral("Fechar"));
  EXPECT_EQ(botoes->minimizar()->toolTip(), QStringLiteral("Minimizar"));
  EXPECT_EQ(botoes->maximizar()->toolTip(), QStringLiteral("Maximizar"));
  // Built with false, the group has no maximise button and the accessor returns null, so callers
  // must test it before use.
  EXPECT_EQ(BotoesJanela(false).maximizar(), nullptr);
  QWidget* fechada = nullptr;
  // The closing step is static, shared by all the button groups, and receives the window that
  // holds the clicked button. With this step the click only records the window, which stays open
  // for the second click.
  BotoesJanela::definirEncerramento([&](QWidget* j) { fechada = j; });
  QTest::mouseClick(botoes->fechar(), Qt::LeftButton);
  EXPECT_EQ(fechada, &janela);
  // This also drops the step that refers to the local pointer, which would otherwise remain set
  // after the test ends.
  BotoesJanela::definirEncerramento([](QWidget* j) { j->close(); });
  QTest::mouseClick(botoes->fechar(), Qt::LeftButton);
  EXPECT_FALSE(janela.isVisible());
}

TEST_F(Kit, WordMarkFollowsTheTheme) {
  EXPECT_TRUE(carregarFontes());  // Inter is packed with the program
  // QFontInfo reports the font actually found, not the one asked for, so a silent fallback to
  // another family would be caught. The fonts must be loaded before this.
  EXPECT_TRUE(QFontInfo(fonte(13)).family().startsWith(QStringLiteral("Inter")));
  MarcaPalavra m(42);
  EXPECT_EQ(m.size(), QSize(98, 42));
  EXPECT_TRUE(QFile::exists(m.recurso()));
  EXPECT_EQ(m.recurso(), QStringLiteral(":/wordmark-dark.svg"));
  // The existing mark changes its resource without being rebuilt, so it has to react to the theme
  // change itself.
  GerenciadorTema::instancia().escolher(PreferenciaTema::Claro);
  EXPECT_EQ(m.recurso(), QStringLiteral(":/wordmark-light.svg"));
  GerenciadorTema::instancia().escolher(PreferenciaTema::Escuro);
}

// A page with every shared widget, for people to look at in both themes.
TEST_F(Kit, Gallery) {
  // Widgets and layouts below are created without a parent and get one when their layout joins the
  // window, which then deletes them.
  QWidget janela;
  janela.setObjectName(QStringLiteral("Raiz"));
  janela.resize(980, 640);
  auto* v = new QVBoxLayout(&janela);
  v->setContentsMargins(28, 24, 28, 24);
  v->setSpacing(16);
  auto* topo = new QHBoxLayout();
  topo->addWidget(new MarcaPalavra(42));
  topo->addStretch(1);
  topo->addWidget(new BotoesJanela(true));
  v->addLayout(topo);
  auto* titulo = new QLabel(QStringLiteral("Componentes"));
  titulo->setProperty("papel", "titulo");
  v->addWidget(titulo);
  auto* linha = new QHBoxLayout();
  auto* painel = new Painel(QStringLiteral("Resumo"));
  auto* figuras = new QHBoxLayout();
  figuras->addWidget(new Figura(QStringLiteral("12.480"), QStringLiteral("linhas")));
  figuras->addWidget(new Figura(QStringLiteral("98%"), QStringLiteral("válidas")));
  painel->conteudo()->addLayout(figuras);
  auto* tags = new QHBoxLayout();
  tags->addWidget(new Tag(QStringLiteral("Concluído"), Tom::Sucesso));
  tags->addWidget(new Tag(QStringLiteral("Pausado"), Tom::Aviso));
  tags->addWidget(new Tag(QStringLiteral("Erro"), Tom::Erro));
  tags->addWidget(new Tag(QStringLiteral("Rascunho"), Tom::Neutro));
  auto* badge = new Badge(Tom::Marca);
  badge->definirNumero(4);
  tags->addWidget(badge);
  tags->addStretch(1);
  painel->conteudo()->addLayout(tags);
  auto* barra = new BarraProgresso();
  barra->definirFracao(0.62);
  painel->conteudo()->addWidget(barra);
  auto* chips = new QHBoxLayout();
  auto* c1 = new Chip(QStringLiteral("Todos"));
  c1->setChecked(true);
  chips->addWidget(c1);
  chips->addWidget(new Chip(QStringLiteral("Com erro")));
  chips->addStretch(1);
  painel->conteudo()->addLayout(chips);
  auto* botoes = new QHBoxLayout();
  botoes->addWidget(new Botao(QStringLiteral("Primário"), "primario"));
  botoes->addWidget(new Botao(QStringLiteral("Secundário")));
  botoes->addWidget(new Botao(QStringLiteral("Perigo"), "perigo"));
  auto* ocupado = new Botao(QStringLiteral("Entrando"), "primario");
  ocupado->definirOcupado(true);
  botoes->addWidget(ocupado);
  painel->conteudo()->addLayout(botoes);
  // The stretch factors 3 and 2 share the row's width at about three fifths for the panel and two
  // fifths for the empty state.
  linha->addWidget(painel, 3);
  linha->addWidget(new EstadoVazio(Icone::Historico, QStringLiteral("Nada por aqui"),
                                   QStringLiteral("As importações aparecem aqui.")),
                   2);
  v->addLayout(linha);
  auto* passos =
      new BarraPassos({QStringLiteral("Destino"), QStringLiteral("Arquivo"), QStringLiteral("Mapeamento"),
                       QStringLiteral("Vínculos"), QStringLiteral("Regras"), QStringLiteral("Simulação"),
                       QStringLiteral("Execução")});
  passos->definirConcluidos(3);
  passos->definirAtual(3);
  v->addWidget(passos);
  v->addStretch(1);
  // Kept out of the layout and created after the other widgets, so it stacks above them as an
  // overlay.
  auto* n = new Notificacoes(&janela);
  janela.show();
  n->notificar(QStringLiteral("Template salvo."), TipoNotificacao::Sucesso);
  n->notificar(QStringLiteral("Não foi possível verificar atualizações."), TipoNotificacao::Erro);
  quarvo::teste::salvarCapturas(&janela, QStringLiteral("kit"));
}

}  // namespace

// The background helper: the result or the failure's text reaches the owner; nothing reaches
// an owner that is gone.
TEST(SegundoPlano, ResultadoFalhaEDonoDestruido) {
  QObject dono;
  int resultado = 0;
  QString falha;
  quarvo::ui::emSegundoPlano(
      &dono, [] { return 42; }, [&](int r) { resultado = r; }, [&](const QString& t) { falha = t; });
  // The callbacks write to local variables by reference, so each wait must see its outcome before
  // the next job starts.
  ASSERT_TRUE(quarvo::teste::esperar([&] { return resultado == 42; }));
  EXPECT_TRUE(falha.isEmpty());

  // The explicit int return type is needed: a body that only throws would be deduced as void, and
  // the result callback expects an int.
  quarvo::ui::emSegundoPlano(
      &dono, []() -> int { throw std::runtime_error("Arquivo não encontrado"); },
      [&](int) { resultado = -1; }, [&](const QString& t) { falha = t; });
  ASSERT_TRUE(quarvo::teste::esperar([&] { return !falha.isEmpty(); }));
  EXPECT_EQ(falha, QStringLiteral("Arquivo não encontrado"));
  // The result callback would have written -1, so the earlier 42 shows that a failure does not
  // also report a result.
  EXPECT_EQ(resultado, 42);

  // Without this the wait below would end at once on the previous failure's text.
  falha.clear();
  // An int carries no message, so the fixed text is reported. The job returns nothing here, and
  // its result callback takes no argument.
  quarvo::ui::emSegundoPlano(
      &dono, [] { throw 7; }, [] {}, [&](const QString& t) { falha = t; });
  ASSERT_TRUE(quarvo::teste::esperar([&] { return !falha.isEmpty(); }));
  EXPECT_EQ(falha, QStringLiteral("Erro desconhecido."));

  bool chamou = false;
  auto* efemero = new QObject;
  quarvo::ui::emSegundoPlano(
      efemero,
      [] {
        // The pause keeps the job unfinished while the owner is deleted below.
        QThread::msleep(50);
        return 1;
      },
      [&](int) { chamou = true; }, [&](const QString&) { chamou = true; });
  delete efemero;
  // The wait outlasts the 50 ms job by about 150 ms and runs the event loop, giving a late
  // callback time to show itself. Either callback would set the flag.
  QTest::qWait(200);
  EXPECT_FALSE(chamou);
}
