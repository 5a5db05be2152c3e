#include "ui/janela_principal.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QScreen>
#include <QSizeGrip>
#include <QThread>
#include <QVBoxLayout>

#include "ui/barra_janela.h"
#include "ui/kit/caixas.h"
#include "ui/shell/execucoes_ativas.h"
#include "ui/tela_abertura.h"

namespace quarvo::ui {

namespace {

constexpr int kMaximo = QWIDGETSIZE_MAX;

const char* kEstilo = R"(
#janelaPrincipal, #telaAbertura { background: #0f172a; }
#barraJanela { background: #0b1222; border-bottom: 1px solid #1e293b; }
#tituloJanela { color: #cbd5e1; font-size: 13px; }
#barraJanela QToolButton { color: #cbd5e1; border: none; background: transparent; font-size: 14px; }
#barraJanela QToolButton:hover { background: #1e293b; }
#barraJanela QToolButton#Fechar:hover { background: #dc2626; color: white; }
)";

}  // namespace

JanelaPrincipal::JanelaPrincipal(QWidget* pai) : QWidget(pai) {
  const host::ConfigJanela& cfg = host::configJanela();
  setObjectName(QStringLiteral("janelaPrincipal"));
  setWindowTitle(QString::fromStdString(cfg.titulo));
  setWindowFlag(Qt::FramelessWindowHint, !cfg.decoracoes);
  setAttribute(Qt::WA_StyledBackground, true);
  setStyleSheet(QString::fromLatin1(kEstilo));

  m_layout = new QVBoxLayout(this);
  m_layout->setContentsMargins(0, 0, 0, 0);
  m_layout->setSpacing(0);
  m_barra = new BarraJanela(QString::fromStdString(cfg.titulo), this);
  m_layout->addWidget(m_barra);
  definirConteudo(new TelaAbertura(this));

  m_alca = new QSizeGrip(this);
  m_alca->setFixedSize(16, 16);
  m_alca->setAccessibleName(QStringLiteral("Redimensionar"));

  m_acaoFechar = [this] {
    // The window may refuse (an import still sending asks first).
    if (close() && QCoreApplication::instance() && QThread::currentThread()->loopLevel() > 0)
      QCoreApplication::exit(0);
  };
  connect(m_barra, &BarraJanela::minimizarPedido, this, &QWidget::showMinimized);
  connect(m_barra, &BarraJanela::maximizarPedido, this, &JanelaPrincipal::alternarMaximizado);
  connect(m_barra, &BarraJanela::fecharPedido, this, [this] { m_acaoFechar(); });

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
  if (!sim || !execucoes.emAndamento()) {
    if (sim) close();
    return;
  }
  m_pausandoParaFechar = true;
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
  setMinimumSize(p.larguraMinima, p.alturaMinima);
  resize(p.largura, p.altura);
  if (!p.redimensionavel) setMaximumSize(p.largura, p.altura);
  m_alca->setVisible(p.redimensionavel);
  m_barra->mostrarMaximizar(p.redimensionavel);
  centralizar();
}

void JanelaPrincipal::definirConteudo(QWidget* conteudo) {
  if (m_conteudo) {
    m_layout->removeWidget(m_conteudo);
    m_conteudo->deleteLater();
  }
  m_conteudo = conteudo;
  if (m_conteudo) {
    m_conteudo->setParent(this);
    m_layout->addWidget(m_conteudo, 1);
    m_conteudo->show();
  }
}

void JanelaPrincipal::definirAcaoFechar(std::function<void()> acao) {
  m_acaoFechar = std::move(acao);
}

void JanelaPrincipal::resizeEvent(QResizeEvent* e) {
  QWidget::resizeEvent(e);
  m_alca->move(width() - m_alca->width(), height() - m_alca->height());
  m_alca->raise();
}

void JanelaPrincipal::alternarMaximizado() {
  if (!m_redimensionavel) return;
  if (isMaximized())
    showNormal();
  else
    showMaximized();
}

void JanelaPrincipal::centralizar() {
  const QScreen* tela = screen();
  if (!tela) return;
  QRect r = frameGeometry();
  r.moveCenter(tela->availableGeometry().center());
  move(r.topLeft());
}

}  // namespace quarvo::ui
