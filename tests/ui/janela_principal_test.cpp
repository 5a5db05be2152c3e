// The main window under the offscreen platform: its size, the two window modes, the title-bar
// buttons, and a screenshot of each mode in build/<dir>/capturas/ for people to look at.
#include "ui/janela_principal.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include "ui/barra_janela.h"

namespace quarvo::ui {
namespace {

void salvarCaptura(QWidget& w, const QString& nome) {
  const QString pasta = QStringLiteral(QUARVO_BIN_DIR "/capturas");
  QDir().mkpath(pasta);
  ASSERT_TRUE(w.grab().save(pasta + "/" + nome + ".png")) << nome.toStdString();
}

TEST(JanelaPrincipal, AbreSemMolduraComTamanhoInicial) {
  JanelaPrincipal j;
  j.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&j));
  EXPECT_EQ(j.windowTitle(), QStringLiteral("Quarvo Importador"));
  EXPECT_TRUE(j.windowFlags().testFlag(Qt::FramelessWindowHint));
  EXPECT_EQ(j.size(), QSize(1280, 820));
  EXPECT_EQ(j.minimumSize(), QSize(1024, 700));
  EXPECT_EQ(j.conteudo()->objectName(), QStringLiteral("telaAbertura"));
  for (const char* nome : {"Minimizar", "Maximizar", "Fechar"}) {
    auto* b = j.barra()->findChild<QToolButton*>(QString::fromLatin1(nome));
    ASSERT_NE(b, nullptr) << nome;
    EXPECT_EQ(b->accessibleName(), QString::fromLatin1(nome));
    EXPECT_EQ(b->toolTip(), QString::fromLatin1(nome));
  }
  salvarCaptura(j, QStringLiteral("janela_abertura"));
}

TEST(JanelaPrincipal, ModosLoginEApp) {
  JanelaPrincipal j;
  j.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&j));

  j.showMaximized();
  j.definirModoJanela(host::ModoJanela::login);
  EXPECT_FALSE(j.isMaximized());
  EXPECT_EQ(j.modoJanela(), host::ModoJanela::login);
  EXPECT_FALSE(j.redimensionavel());
  EXPECT_EQ(j.size(), QSize(460, 700));
  EXPECT_EQ(j.minimumSize(), QSize(460, 700));
  EXPECT_EQ(j.maximumSize(), QSize(460, 700));  // the size is locked
  EXPECT_TRUE(j.barra()->botaoMaximizar()->isHidden());
  // Centred on the screen.
  const QPoint centroTela = j.screen()->availableGeometry().center();
  EXPECT_LE((j.frameGeometry().center() - centroTela).manhattanLength(), 2);
  salvarCaptura(j, QStringLiteral("janela_login"));

  j.definirModoJanela(host::ModoJanela::app);
  EXPECT_TRUE(j.redimensionavel());
  EXPECT_EQ(j.size(), QSize(1280, 840));
  EXPECT_EQ(j.minimumSize(), QSize(1024, 700));
  EXPECT_EQ(j.maximumSize(), QSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX));
  EXPECT_FALSE(j.barra()->botaoMaximizar()->isHidden());
  j.resize(1500, 900);
  EXPECT_EQ(j.size(), QSize(1500, 900));
  j.resize(500, 500);
  EXPECT_EQ(j.size(), QSize(1024, 700));  // not below the minimum
  salvarCaptura(j, QStringLiteral("janela_app"));
}

TEST(JanelaPrincipal, MaximizarAlternaEFecharTerminaComZero) {
  JanelaPrincipal j;
  j.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&j));
  QTest::mouseClick(j.barra()->botaoMaximizar(), Qt::LeftButton);
  EXPECT_TRUE(QTest::qWaitFor([&] { return j.isMaximized(); }));
  QTest::mouseClick(j.barra()->botaoMaximizar(), Qt::LeftButton);
  EXPECT_TRUE(QTest::qWaitFor([&] { return !j.isMaximized(); }));

  // The default "Fechar" ends the event loop with exit code 0.
  QTimer::singleShot(0, &j, [&] { QTest::mouseClick(j.barra()->botaoFechar(), Qt::LeftButton); });
  QTimer::singleShot(5000, &j, [] { QCoreApplication::exit(99); });  // a guard, never reached
  EXPECT_EQ(QApplication::exec(), 0);

  bool pedido = false;
  j.definirAcaoFechar([&] { pedido = true; });
  QTest::mouseClick(j.barra()->botaoFechar(), Qt::LeftButton);
  EXPECT_TRUE(pedido);
}

}  // namespace
}  // namespace quarvo::ui
