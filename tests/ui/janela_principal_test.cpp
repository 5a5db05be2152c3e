// The main window under the offscreen platform: its size, the two window modes, and a
// screenshot of each mode in build/<dir>/capturas/ for people to look at.
#include "ui/janela_principal.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QTest>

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
  // Centred on the screen.
  const QPoint centroTela = j.screen()->availableGeometry().center();
  EXPECT_LE((j.frameGeometry().center() - centroTela).manhattanLength(), 2);
  salvarCaptura(j, QStringLiteral("janela_login"));

  j.definirModoJanela(host::ModoJanela::app);
  EXPECT_TRUE(j.redimensionavel());
  EXPECT_EQ(j.size(), QSize(1280, 840));
  EXPECT_EQ(j.minimumSize(), QSize(1024, 700));
  EXPECT_EQ(j.maximumSize(), QSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX));
  j.resize(1500, 900);
  EXPECT_EQ(j.size(), QSize(1500, 900));
  j.resize(500, 500);
  EXPECT_EQ(j.size(), QSize(1024, 700));  // not below the minimum
  salvarCaptura(j, QStringLiteral("janela_app"));
}

}  // namespace
}  // namespace quarvo::ui
