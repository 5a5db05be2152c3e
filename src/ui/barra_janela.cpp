/*
 * Builds a 32 px strip with a title and window buttons and turns clicks into signals, while a left
 * press elsewhere on the strip starts a system move. Whether the maximise button is visible also
 * decides what a double click does.
 */
#include "ui/barra_janela.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QToolButton>
#include <QWindow>

namespace quarvo::ui {

namespace {

// The one name serves as tooltip, accessible name and object name, so renaming a button also
// changes what selectors and lookups must use.
QToolButton* criarBotao(const QString& nome, const QString& simbolo, QWidget* pai) {
  auto* b = new QToolButton(pai);
  b->setText(simbolo);
  b->setToolTip(nome);
  b->setAccessibleName(nome);
  b->setObjectName(nome);
  b->setAutoRaise(true);
  // A click leaves the keyboard focus in the window's content.
  b->setFocusPolicy(Qt::NoFocus);
  b->setFixedSize(46, 32);
  return b;
}

}  // namespace

BarraJanela::BarraJanela(const QString& titulo, QWidget* pai) : QWidget(pai) {
  setObjectName(QStringLiteral("barraJanela"));
  setFixedHeight(32);
  // Without this attribute a plain QWidget subclass does not paint a style sheet background.
  setAttribute(Qt::WA_StyledBackground, true);
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(12, 0, 0, 0);
  layout->setSpacing(0);
  m_titulo = new QLabel(titulo, this);
  m_titulo->setObjectName(QStringLiteral("tituloJanela"));
  layout->addWidget(m_titulo);
  layout->addStretch(1);
  m_minimizar = criarBotao(QStringLiteral("Minimizar"), QStringLiteral("\u2013"), this);
  m_maximizar = criarBotao(QStringLiteral("Maximizar"), QStringLiteral("\u25A1"), this);
  m_fechar = criarBotao(QStringLiteral("Fechar"), QStringLiteral("\u2715"), this);
  for (auto* b : {m_minimizar, m_maximizar, m_fechar}) layout->addWidget(b);
  connect(m_minimizar, &QToolButton::clicked, this, &BarraJanela::minimizarPedido);
  connect(m_maximizar, &QToolButton::clicked, this, &BarraJanela::maximizarPedido);
  connect(m_fechar, &QToolButton::clicked, this, &BarraJanela::fecharPedido);
}

// Hiding the button also turns off maximising by double click.
void BarraJanela::mostrarMaximizar(bool mostrar) {
  m_maximizar->setVisible(mostrar);
}

// The bar is the drag region: the system moves the window, so snapping and multi-monitor
// moves behave as with a native title bar.
void BarraJanela::mousePressEvent(QMouseEvent* e) {
  if (e->button() == Qt::LeftButton) {
    // The handle is null until the native window exists.
    if (QWindow* w = window()->windowHandle()) w->startSystemMove();
    e->accept();
    return;
  }
  QWidget::mousePressEvent(e);
}

void BarraJanela::mouseDoubleClickEvent(QMouseEvent* e) {
  if (e->button() == Qt::LeftButton && m_maximizar->isVisible()) {
    emit maximizarPedido();
    e->accept();
    return;
  }
  QWidget::mouseDoubleClickEvent(e);
}

}  // namespace quarvo::ui
