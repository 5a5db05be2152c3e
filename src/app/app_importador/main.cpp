// app_importador: the program with its window.
#include <QApplication>
#include <QFile>
#include <QFontDatabase>
#include <QTimer>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>

#include "host/config.h"
#include "ui/janela_principal.h"
#include "ui/shell/programa.h"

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

// Ends the process right after the window's first paint has been flushed, so that the time
// measured from outside (bench/ui.sh) is the whole cold start. Tear-down is skipped: it is
// not part of starting, and it would wait for the start-up checks still under way.
class SairAposPintura : public QObject {
 public:
  using QObject::QObject;

 protected:
  bool eventFilter(QObject* alvo, QEvent* e) override {
    if (e->type() == QEvent::Paint && !m_pedido) {
      m_pedido = true;
      QTimer::singleShot(0, qApp, [] {
        std::fflush(nullptr);
        std::_Exit(0);
      });
    }
    return QObject::eventFilter(alvo, e);
  }

 private:
  bool m_pedido = false;
};

bool temOpcao(int argc, char** argv, const char* opcao) {
  for (int i = 1; i < argc; ++i)
    if (std::strcmp(argv[i], opcao) == 0) return true;
  return false;
}

// "--api URL" on the command line, else the environment variable: another platform for this
// run (a staging platform). Refused addresses end the start with their message.
void aplicarEnderecoApi(int argc, char** argv) {
  const char* api = std::getenv(quarvo::host::kVariavelApi);
  for (int i = 1; i + 1 < argc; ++i)
    if (std::strcmp(argv[i], "--api") == 0) api = argv[i + 1];
  if (api && *api) quarvo::host::definirEnderecoApi(api);
}

}  // namespace

int main(int argc, char** argv) {
  g_tratadorPadrao = qInstallMessageHandler(tratarMensagem);
  try {
    const bool sairAposPintura = temOpcao(argc, argv, "--sair-apos-primeira-pintura");
    aplicarEnderecoApi(argc, argv);
    QApplication app(argc, argv);
    const auto& id = quarvo::host::identidade();
    QApplication::setApplicationName(QString::fromStdString(id.nomeProduto));
    QApplication::setApplicationVersion(QString::fromStdString(id.versao));
    QApplication::setDesktopFileName(QString::fromStdString(id.identificador));
    // The build may leave the updater section out: say so once and run without it.
    if (!quarvo::host::temAtualizador())
      std::fprintf(stderr, "%s\n", quarvo::host::avisoSemAtualizador().c_str());
    carregarFonte(app);

    quarvo::ui::Programa programa;
    SairAposPintura sair;
    if (sairAposPintura) programa.janela().installEventFilter(&sair);
    programa.abrir();
    return app.exec();
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s\n", quarvo::host::mensagemFalhaInicio(e.what()).c_str());
    return 1;
  }
}
