// Switching the theme on an open screen: every widget must end up exactly as a screen built
// fresh in the new theme (fonts, palettes, measured sizes, geometry and pixels), even though
// the font and style changes of the switch reach the widgets only after the whole sheet is
// applied.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTest>
#include <QVBoxLayout>
#include <memory>

#include "../apoio/apoio_ui.h"
#include "ui/kit/painel.h"
#include "ui/kit/tema.h"

using namespace quarvo::ui::kit;

namespace {

// A screen with what makes a switch costly and easy to get wrong: word-wrapped plain and rich
// text inside a scroll area, a label with its own sheet, a label whose role changed after it
// was first styled, a hidden stacked page, buttons and an input.
struct Tela {
  std::unique_ptr<QWidget> raiz;
  QLabel* promovido = nullptr;
};

Tela montarTela(bool papelJaTrocado) {
  Tela t;
  t.raiz = std::make_unique<QWidget>();
  t.raiz->setObjectName(QStringLiteral("Raiz"));
  auto* externo = new QVBoxLayout(t.raiz.get());
  auto* rolagem = new QScrollArea(t.raiz.get());
  rolagem->setWidgetResizable(true);
  externo->addWidget(rolagem);
  auto* pagina = new QWidget(rolagem);
  rolagem->setWidget(pagina);
  auto* v = new QVBoxLayout(pagina);

  auto* titulo = new QLabel(QStringLiteral("Importador de dados"), pagina);
  titulo->setProperty("papel", "titulo");
  v->addWidget(titulo);
  // Built as plain text; the screen promotes it to a title later without repolishing it.
  t.promovido = new QLabel(QStringLiteral("Importações interrompidas"), pagina);
  t.promovido->setProperty("papel", papelJaTrocado ? "titulo" : "suave");
  v->addWidget(t.promovido);

  auto* painel = new Painel(QStringLiteral("Templates recentes"), pagina);
  auto* rico = new QLabel(
      QStringLiteral("412 destinos em 37 módulos, somando <b>9.180</b> campos mapeáveis. Escolha o "
                     "destino, o arquivo e siga o passo a passo com simulação antes de gravar."),
      painel);
  rico->setTextFormat(Qt::RichText);
  rico->setWordWrap(true);
  rico->setProperty("papel", "suave");
  painel->conteudo()->addWidget(rico);
  auto* simples = new QLabel(
      QStringLiteral("Todas as execuções, com relatório de erros, reprocessamento e desfazer."), painel);
  simples->setWordWrap(true);
  painel->conteudo()->addWidget(simples);
  auto* proprio = new QLabel(QStringLiteral("Cobertura"), painel);
  proprio->setStyleSheet(QStringLiteral("font-size: 15px; font-weight: 700;"));
  painel->conteudo()->addWidget(proprio);
  v->addWidget(painel);

  auto* pilha = new QStackedWidget(pagina);
  auto* visivel = new QPushButton(QStringLiteral("Nova importação"), pilha);
  visivel->setProperty("variante", "primario");
  pilha->addWidget(visivel);
  auto* oculta = new QWidget(pilha);
  auto* vo = new QVBoxLayout(oculta);
  vo->addWidget(new QLabel(QStringLiteral("Página ainda não mostrada"), oculta));
  pilha->addWidget(oculta);
  v->addWidget(pilha);

  auto* campo = new QLineEdit(QStringLiteral("000 000 000"), pagina);
  campo->setProperty("papel", "codigo");
  v->addWidget(campo);
  v->addWidget(new QCheckBox(QStringLiteral("Lembrar e-mail"), pagina));
  auto* fantasma = new QPushButton(QStringLiteral("Sair"), pagina);
  fantasma->setProperty("variante", "fantasma");
  v->addWidget(fantasma);
  v->addStretch(1);

  // No focus frame or caret: the two screens compared are never both active.
  for (auto* w : t.raiz->findChildren<QWidget*>()) w->setFocusPolicy(Qt::NoFocus);
  t.raiz->resize(520, 460);
  t.raiz->show();
  return t;
}

void assentar(QWidget* w) {
  EXPECT_TRUE(QTest::qWaitForWindowExposed(w));
  for (int i = 0; i < 3; ++i) {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    QCoreApplication::processEvents();
  }
}

void compararComNova(QWidget* trocada, QWidget* nova, const char* quando) {
  SCOPED_TRACE(quando);
  const auto a = trocada->findChildren<QWidget*>();
  const auto b = nova->findChildren<QWidget*>();
  ASSERT_EQ(a.size(), b.size());
  for (qsizetype i = 0; i < a.size(); ++i) {
    SCOPED_TRACE(a[i]->metaObject()->className());
    EXPECT_EQ(a[i]->font(), b[i]->font());
    for (auto papel : {QPalette::Window, QPalette::WindowText, QPalette::Base, QPalette::Text,
                       QPalette::Button, QPalette::ButtonText, QPalette::Highlight})
      EXPECT_EQ(a[i]->palette().color(papel), b[i]->palette().color(papel)) << papel;
    // A scroll area keeps its content's size from before, and a hidden widget was never laid
    // out: Qt leaves those to history with any way of restyling.
    if (!qobject_cast<QAbstractScrollArea*>(a[i])) {
      EXPECT_EQ(a[i]->sizeHint(), b[i]->sizeHint());
    }
    if (a[i]->isVisibleTo(trocada)) {
      EXPECT_EQ(a[i]->geometry(), b[i]->geometry());
    }
  }
  EXPECT_TRUE(trocada->grab().toImage() == nova->grab().toImage());
}

TEST(TrocaDeTema, OpenScreenEndsUpAsOneBuiltFreshInTheNewTheme) {
  quarvo::teste::iniciarTemaTeste("dark");
  auto& g = GerenciadorTema::instancia();
  Tela aberta = montarTela(false);
  assentar(aberta.raiz.get());
  aberta.promovido->setProperty("papel", "titulo");

  for (auto [pref, quando] : {std::pair{PreferenciaTema::Claro, "escuro -> claro"},
                              std::pair{PreferenciaTema::Escuro, "claro -> escuro"},
                              std::pair{PreferenciaTema::Claro, "escuro -> claro, outra vez"}}) {
    g.escolher(pref);
    assentar(aberta.raiz.get());
    Tela nova = montarTela(true);
    assentar(nova.raiz.get());
    compararComNova(aberta.raiz.get(), nova.raiz.get(), quando);
  }
  g.escolher(PreferenciaTema::Escuro);
}

// Deletes a sibling the first time its font or style changes, as screens that rebuild part
// of themselves on a style change do.
class Apagador : public QLabel {
 public:
  using QLabel::QLabel;
  QWidget* alvo = nullptr;

 protected:
  void changeEvent(QEvent* e) override {
    if (alvo && (e->type() == QEvent::FontChange || e->type() == QEvent::StyleChange)) {
      delete std::exchange(alvo, nullptr);
    }
    QLabel::changeEvent(e);
  }
};

TEST(TrocaDeTema, WidgetDestroyedWhileTheSwitchIsDeliveredIsSkipped) {
  quarvo::teste::iniciarTemaTeste("dark");
  QWidget raiz;
  auto* v = new QVBoxLayout(&raiz);
  auto* apagador = new Apagador(QStringLiteral("Primeiro"), &raiz);
  v->addWidget(apagador);
  auto* vitima = new QLabel(QStringLiteral("Segundo"), &raiz);
  vitima->setWordWrap(true);
  v->addWidget(vitima);
  raiz.show();
  assentar(&raiz);
  apagador->alvo = vitima;
  GerenciadorTema::instancia().escolher(PreferenciaTema::Claro);
  EXPECT_EQ(apagador->alvo, nullptr);
  EXPECT_EQ(raiz.findChildren<QLabel*>().size(), 1);
  GerenciadorTema::instancia().escolher(PreferenciaTema::Escuro);
}

}  // namespace
