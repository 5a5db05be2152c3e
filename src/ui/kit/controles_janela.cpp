/*
 * Supplies the dragging and the buttons of a window without a system title bar. Both parts act on
 * whatever window() returns, so they can sit at any depth inside it. Closing goes through one
 * replaceable function shared by all button bars, and an event filter on the window keeps the
 * maximise icon in step with its state.
 */
#include "ui/kit/controles_janela.h"

#include <QApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QToolButton>
#include <QWindow>

#include "ui/kit/cores.h"
#include "ui/kit/icones.h"
#include "ui/kit/tema.h"

namespace quarvo::ui::kit {

namespace {

std::function<void(QWidget*)>& encerramento() {
  // The window may refuse to close (an import still sending asks first); the program ends
  // only when it closed.
  static std::function<void(QWidget*)> f = [](QWidget* janela) {
    if (janela->close()) QCoreApplication::exit(0);
  };
  return f;
}

void alternarMaximizado(QWidget* janela) {
  if (janela->isMaximized())
    janela->showNormal();
  else
    janela->showMaximized();
}

}  // namespace

RegiaoArrasto::RegiaoArrasto(QWidget* pai, bool maximizavel) : QWidget(pai), m_maximizavel(maximizavel) {}

void RegiaoArrasto::mousePressEvent(QMouseEvent* e) {
  if (e->button() != Qt::LeftButton) return QWidget::mousePressEvent(e);
  // The handle is null until the native window exists. When the system takes over the move,
  // m_arrastando stays false and the manual path below is not used.
  QWindow* w = window()->windowHandle();
  // The system move keeps snapping and multi-monitor rules; fall back to moving by hand.
  if (w && w->startSystemMove()) return;
  m_arrastando = true;
  // Keeps the pointer's offset from the window corner: pressed at (500, 300) with the window at
  // (400, 280), it is (100, 20), so moving to (520, 310) puts the window at (420, 290).
  m_inicio = e->globalPosition().toPoint() - window()->frameGeometry().topLeft();
}

void RegiaoArrasto::mouseMoveEvent(QMouseEvent* e) {
  if (m_arrastando && !window()->isMaximized()) window()->move(e->globalPosition().toPoint() - m_inicio);
}

void RegiaoArrasto::mouseReleaseEvent(QMouseEvent*) {
  m_arrastando = false;
}

void RegiaoArrasto::mouseDoubleClickEvent(QMouseEvent* e) {
  if (m_maximizavel && e->button() == Qt::LeftButton) alternarMaximizado(window());
}

BotoesJanela::BotoesJanela(bool comMaximizar, QWidget* pai) : QWidget(pai) {
  auto* h = new QHBoxLayout(this);
  h->setContentsMargins(0, 0, 0, 0);
  h->setSpacing(2);
  auto criar = [this, h](const QString& nome, const char* variante, Icone icone) {
    auto* b = new QToolButton(this);
    b->setProperty("variante", variante);
    b->setToolTip(nome);
    b->setAccessibleName(nome);
    b->setFixedSize(34, 30);
    // Clicking a window button leaves the keyboard focus where it was, and Tab skips it.
    b->setFocusPolicy(Qt::NoFocus);
    iconeNoTema(b, icone, Cor::TextoSuave, 16);
    h->addWidget(b);
    return b;
  };
  m_minimizar = criar(QStringLiteral("Minimizar"), "janela", Icone::Minimizar);
  connect(m_minimizar, &QToolButton::clicked, this, [this] { window()->showMinimized(); });
  if (comMaximizar) {
    // Made apart from criar() because its icon depends on the window state as well as the theme.
    m_maximizar = new QToolButton(this);
    m_maximizar->setProperty("variante", "janela");
    m_maximizar->setToolTip(QStringLiteral("Maximizar"));
    m_maximizar->setAccessibleName(QStringLiteral("Maximizar"));
    m_maximizar->setFixedSize(34, 30);
    m_maximizar->setFocusPolicy(Qt::NoFocus);
    m_maximizar->setIconSize(QSize(16, 16));
    h->addWidget(m_maximizar);
    atualizarIconeMaximizar();
    connect(&GerenciadorTema::instancia(), &GerenciadorTema::temaMudou, this,
            [this] { atualizarIconeMaximizar(); });
    connect(m_maximizar, &QToolButton::clicked, this, [this] { alternarMaximizado(window()); });
  }
  m_fechar = criar(QStringLiteral("Fechar"), "fechar", Icone::Fechar);
  // The function is looked up at the click, so a later replacement also affects bars already
  // built.
  connect(m_fechar, &QToolButton::clicked, this, [this] { encerramento()(window()); });
  // The filter goes on the window the parent belongs to now, so the parent should already be in
  // its final window. Without a parent no filter is installed.
  if (pai) pai->window()->installEventFilter(this);
}

void BotoesJanela::definirEncerramento(std::function<void(QWidget*)> encerrar) {
  encerramento() = std::move(encerrar);
}

void BotoesJanela::atualizarIconeMaximizar() {
  // Null when the bar was built without "Maximizar"; the event filter calls here in that case too.
  if (!m_maximizar) return;
  m_maximizar->setIcon(
      iconeDe(window()->isMaximized() ? Icone::Restaurar : Icone::Maximizar, corDe(Cor::TextoSuave), 16));
}

bool BotoesJanela::eventFilter(QObject* alvo, QEvent* e) {
  // Catches state changes from elsewhere, such as a double click on a drag region. The event is
  // observed, not consumed.
  if (e->type() == QEvent::WindowStateChange && alvo == window()) atualizarIconeMaximizar();
  return QWidget::eventFilter(alvo, e);
}

}  // namespace quarvo::ui::kit
