// app_importador: the program with its window.
#include <QApplication>
#include <QFile>
#include <QFontDatabase>
#include <cstdio>
#include <cstdlib>
#include <exception>

#include "host/config.h"
#include "ui/janela_principal.h"

namespace {

QtMessageHandler g_tratadorPadrao = nullptr;

// A fatal message while the shell starts (no display, no platform plugin) ends the process
// with the start-up failure message instead of Qt's bare abort.
void tratarMensagem(QtMsgType tipo, const QMessageLogContext& contexto, const QString& msg) {
  if (tipo == QtFatalMsg) {
    std::fprintf(stderr, "%s\n", quarvo::host::mensagemFalhaInicio(msg.toStdString()).c_str());
    std::fflush(stderr);
    std::_Exit(1);
  }
  if (g_tratadorPadrao) g_tratadorPadrao(tipo, contexto, msg);
}

void carregarFonte(QApplication& app) {
  // Inter: packed with the program when present, else the system's (fontconfig).
  for (const char* peso : {"Regular", "Medium", "SemiBold", "Bold"}) {
    const QString caminho = QStringLiteral(":/fontes/Inter-%1.otf").arg(QLatin1String(peso));
    if (QFile::exists(caminho)) QFontDatabase::addApplicationFont(caminho);
  }
  QFont fonte(QStringLiteral("Inter"));
  fonte.setPixelSize(14);
  app.setFont(fonte);
}

}  // namespace

int main(int argc, char** argv) {
  g_tratadorPadrao = qInstallMessageHandler(tratarMensagem);
  try {
    QApplication app(argc, argv);
    const auto& id = quarvo::host::identidade();
    QApplication::setApplicationName(QString::fromStdString(id.nomeProduto));
    QApplication::setApplicationVersion(QString::fromStdString(id.versao));
    QApplication::setDesktopFileName(QString::fromStdString(id.identificador));
    // The build may leave the updater section out: say so once and run without it.
    if (!quarvo::host::temAtualizador())
      std::fprintf(stderr, "%s\n", quarvo::host::avisoSemAtualizador().c_str());
    carregarFonte(app);

    quarvo::ui::JanelaPrincipal janela;
    janela.show();
    return app.exec();
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s\n", quarvo::host::mensagemFalhaInicio(e.what()).c_str());
    return 1;
  }
}
