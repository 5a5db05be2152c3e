/*
 * Builds the top-level window around one replaceable content widget and controls its geometry and
 * closing. The constructor starts with the splash and the configured size; later callers swap the
 * content and pick a window mode, which resets the size limits and centres the window. Closing
 * during an import takes two passes: the first is refused while the import pauses, and a signal
 * then triggers the second.
 */
#include "ui/janela_principal.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QScreen>
#include <QSizeGrip>
#include <QThread>
#include <QVBoxLayout>

#include "ui/kit/caixas.h"
#include "ui/shell/execucoes_ativas.h"
#include "ui/tela_abertura.h"

namespace quarvo::ui {

namespace {

// Qt's largest widget size, which amounts to no maximum.
constexpr int kMaximo = QWIDGETSIZE_MAX;

const char* kEstilo = R"(
#janelaPrincipal, #telaAbertura { background: #0f172a; }
)";

}  // namespace

JanelaPrincipal::JanelaPrincipal(QWidget* pai) : QWidget(pai) {
  const host::ConfigJanela& cfg = host::configJanela();
  setObjectName(QStringLiteral("janelaPrincipal"));
  setWindowTitle(QString::fromStdString(cfg.titulo));
  setWindowFlag(Qt::FramelessWindowHint, !cfg.decoracoes);
  // A QWidget subclass does not paint a style sheet background without this attribute.
  setAttribute(Qt::WA_StyledBackground, true);
  setStyleSheet(QString::fromLatin1(kEstilo));

  m_layout = new QVBoxLayout(this);
  m_layout->setContentsMargins(0, 0, 0, 0);
  m_layout->setSpacing(0);
  definirConteudo(new TelaAbertura(this));

  // resizeEvent() uses the grip, so it must exist before the window gets its size.
  m_alca = new QSizeGrip(this);
  m_alca->setFixedSize(16, 16);
  m_alca->setAccessibleName(QStringLiteral("Redimensionar"));

  setMinimumSize(cfg.larguraMinima, cfg.alturaMinima);
  resize(cfg.largura, cfg.altura);
}

void JanelaPrincipal::closeEvent(QCloseEvent* e) {
  // An import still sending is paused first, where it can be continued from the home screen
  // ("Importações interrompidas") on the next start; the window closes once it stopped.
  ExecucoesAtivas& execucoes = ExecucoesAtivas::instancia();
  if (!execucoes.emAndamento()) return QWidget::closeEvent(e);
  e->ignore();
  if (m_pausandoParaFechar) return;
  const bool sim = kit::confirmar(
      this, QStringLiteral("Importação em andamento"),
      QStringLiteral(
          "Uma importação ainda está sendo enviada. Se fechar agora, o envio é pausado e pode ser retomado "
          "depois pela tela inicial, em \"Importações interrompidas\". Deseja fechar?"));
  // The question runs its own event loop, so the import may have ended before the answer; there is
  // then nothing to pause and no signal to wait for.
  if (!sim || !execucoes.emAndamento()) {
    if (sim) close();
    return;
  }
  m_pausandoParaFechar = true;
  // Connected before pausing so that an immediate signal is not missed. The flag is cleared before
  // close() re-enters closeEvent(), so a newly started import asks again. The first close was
  // refused, so its caller did not end the program; the exit happens here, if an event loop is
  // running.
  connect(
      &execucoes, &ExecucoesAtivas::nenhumaEmAndamento, this,
      [this] {
        m_pausandoParaFechar = false;
        if (close() && QCoreApplication::instance() && QThread::currentThread()->loopLevel() > 0)
          QCoreApplication::exit(0);
      },
      Qt::SingleShotConnection);
  execucoes.pausarTodas();
}

void JanelaPrincipal::definirModoJanela(host::ModoJanela modo) {
  const host::PassosModoJanela p = host::passosModoJanela(modo);
  m_modo = modo;
  if (p.sairDeMaximizado && (isMaximized() || isFullScreen())) showNormal();
  m_redimensionavel = p.redimensionavel;
  // A frameless window has no system border to drag: "not resizable" locks the size, and
  // the corner grip and "Maximizar" go away.
  setMaximumSize(kMaximo, kMaximo);
  // The old maximum is lifted first; a locked 460 × 700 window could not otherwise grow to 1280 ×
  // 840.
  setMinimumSize(p.larguraMinima, p.alturaMinima);
  resize(p.largura, p.altura);
  if (!p.redimensionavel) setMaximumSize(p.largura, p.altura);
  m_alca->setVisible(p.redimensionavel);
  centralizar();
}

void JanelaPrincipal::definirConteudo(QWidget* conteudo) {
  if (m_conteudo) {
    m_layout->removeWidget(m_conteudo);
    // Deferred deletion lets the old content request its own replacement from a signal handler.
    m_conteudo->deleteLater();
  }
  m_conteudo = conteudo;
  if (m_conteudo) {
    m_conteudo->setParent(this);
    m_layout->addWidget(m_conteudo, 1);
    m_conteudo->show();
  }
}

void JanelaPrincipal::resizeEvent(QResizeEvent* e) {
  QWidget::resizeEvent(e);
  // The grip is outside the layout: at 1280 × 840, its 16 pixels put it at (1264, 824), raised
  // over the content.
  m_alca->move(width() - m_alca->width(), height() - m_alca->height());
  m_alca->raise();
}

void JanelaPrincipal::centralizar() {
  const QScreen* tela = screen();
  if (!tela) return;
  QRect r = frameGeometry();
  r.moveCenter(tela->availableGeometry().center());
  move(r.topLeft());
}

}  // namespace quarvo::ui
