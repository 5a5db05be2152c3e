/*
 * Builds a card inside the overlay and controls how it opens and closes. The close button, Escape
 * and outside presses lead to pedirFechar(), which asks the optional guard before fechar();
 * calling fechar() directly skips the guard. Closing hides the dialog and emits fechado() without
 * destroying it, so abrir() can show it again with its contents. While it is visible, layout
 * changes in the card queue a new fit to the window.
 */
#include "ui/kit/dialogo_modal.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <vector>

#include "ui/kit/cores.h"
#include "ui/kit/icones.h"
#include "ui/kit/notificacoes.h"
#include "ui/kit/tema.h"

namespace quarvo::ui::kit {

DialogoModal::DialogoModal(const QString& titulo, QWidget* qualquer, int largura) : Sobreposicao(qualquer) {
  setAttribute(Qt::WA_DeleteOnClose, false);
  setFocusPolicy(Qt::StrongFocus);
  QFrame* c = cartao();
  c->setFixedWidth(largura);

  auto* v = new QVBoxLayout(c);
  v->setContentsMargins(0, 0, 0, 0);
  v->setSpacing(0);
  auto* topo = new QHBoxLayout();
  topo->setContentsMargins(22, 18, 14, 6);
  m_titulo = new QLabel(titulo, c);
  m_titulo->setProperty("papel", "subtitulo");
  topo->addWidget(m_titulo, 1);
  m_fechar = new QToolButton(c);
  m_fechar->setProperty("variante", "icone");
  m_fechar->setToolTip(QStringLiteral("Fechar"));
  m_fechar->setAccessibleName(QStringLiteral("Fechar"));
  m_fechar->setCursor(Qt::PointingHandCursor);
  iconeNoTema(m_fechar, Icone::Fechar, Cor::TextoSuave, 18);
  connect(m_fechar, &QToolButton::clicked, this, [this] { pedirFechar(); });
  topo->addWidget(m_fechar, 0, Qt::AlignTop);
  v->addLayout(topo);

  m_corpo = new QVBoxLayout();
  m_corpo->setContentsMargins(22, 8, 22, 20);
  m_corpo->setSpacing(12);
  v->addLayout(m_corpo);

  m_rodape = new QFrame(c);
  m_rodape->setProperty("papel", "rodapeDialogo");
  m_botoes = new QHBoxLayout(m_rodape);
  m_botoes->setContentsMargins(22, 14, 22, 16);
  m_botoes->setSpacing(8);
  m_botoes->addStretch(1);
  m_rodape->hide();
  v->addWidget(m_rodape);
}

void DialogoModal::definirTitulo(const QString& titulo) {
  m_titulo->setText(titulo);
}

QPushButton* DialogoModal::adicionarBotao(const QString& texto, const char* variante) {
  auto* b = new QPushButton(texto, m_rodape);
  b->setProperty("variante", variante);
  b->setCursor(Qt::PointingHandCursor);
  m_botoes->addWidget(b);
  m_rodape->show();
  b->show();  // a layout shows late children of a visible dialog only on the next event loop pass
  return b;
}

void DialogoModal::limparBotoes() {
  for (auto* b : m_rodape->findChildren<QPushButton*>(QString(), Qt::FindDirectChildrenOnly)) {
    // Deletion waits for the event loop, so this may run from a click on one of these buttons.
    // Hiding first takes them off the screen at once.
    b->hide();
    b->deleteLater();
  }
  m_rodape->hide();
}

void DialogoModal::definirBotaoFecharVisivel(bool visivel) {
  m_fechar->setVisible(visivel);
}

void DialogoModal::reajustar() {
  cobrirJanela();
}

void DialogoModal::posicionarCartao() {
  cartao()->adjustSize();
  // Centred, but at least 24 px from the top so that the title stays reachable: in a 600 px window
  // a 300 px card goes to y 150, and a 590 px card to 24 instead of 5.
  cartao()->move((width() - cartao()->width()) / 2, std::max(24, (height() - cartao()->height()) / 2));
}

void DialogoModal::abrir() {
  reajustar();
  show();
  raise();
  // Notifications stay above dialogs.
  if (auto* n = Notificacoes::de(janela()); n && n->isVisible()) n->raise();
  setFocus();
}

bool DialogoModal::pedirFechar() {
  if (m_podeFechar && !m_podeFechar()) return false;
  fechar();
  return true;
}

void DialogoModal::fechar() {
  if (!isVisible()) return;
  hide();
  emit fechado();
}

void DialogoModal::pressionadoFora() {
  if (m_fecharFora) pedirFechar();
}

void DialogoModal::keyPressEvent(QKeyEvent* e) {
  if (e->key() == Qt::Key_Escape) {
    // A hidden close button also turns Escape off. The key is consumed either way and does not
    // reach the parent.
    if (m_fechar->isVisible()) pedirFechar();
    return;
  }
  QWidget::keyPressEvent(e);
}

bool DialogoModal::eventFilter(QObject* alvo, QEvent* e) {
  if (alvo == cartao() && e->type() == QEvent::LayoutRequest && isVisible()) {
    // Queued so that the card handles its own layout request before it is measured. With this as
    // the context, the call is dropped if the dialog is destroyed first.
    QMetaObject::invokeMethod(
        this, [this] { reajustar(); }, Qt::QueuedConnection);
  }
  return Sobreposicao::eventFilter(alvo, e);
}

}  // namespace quarvo::ui::kit
