/*
 * Stacks toasts in an overlay that is a child of the window and stays at its bottom right corner.
 * A click and a timer both end in remover(), which takes the toast out by id, hides the overlay
 * when none are left and anchors it again. An event filter on the window repeats the anchoring
 * when the window is resized or gains a child.
 */
#include "ui/kit/notificacoes.h"

#include <QEvent>
#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QTimer>
#include <QVBoxLayout>

#include "ui/kit/cores.h"
#include "ui/kit/icones.h"
#include "ui/kit/tema.h"

namespace quarvo::ui::kit {

namespace {

// One toast; a click anywhere on it dismisses it.
class Torrada : public QFrame {
 public:
  // The callback runs on a mouse press; the toast doesn't remove itself but leaves that to its
  // owner.
  Torrada(const QString& texto, TipoNotificacao tipo, std::function<void()> aoClicar, QWidget* pai)
      : QFrame(pai), m_aoClicar(std::move(aoClicar)) {
    setObjectName(QStringLiteral("Torrada"));
    setCursor(Qt::PointingHandCursor);
    setAttribute(Qt::WA_StyledBackground);
    auto* h = new QHBoxLayout(this);
    h->setContentsMargins(14, 12, 16, 12);
    h->setSpacing(10);
    auto* icone = new QLabel(this);
    const Cor cor = tipo == TipoNotificacao::Erro      ? Cor::Erro
                    : tipo == TipoNotificacao::Sucesso ? Cor::Sucesso
                                                       : Cor::Marca;
    // Info shares the Sucesso drawing and differs from it only by the brand colour.
    iconeNoTema(icone, tipo == TipoNotificacao::Erro ? Icone::Erro : Icone::Sucesso, cor, 18);
    icone->setAlignment(Qt::AlignTop);
    h->addWidget(icone, 0, Qt::AlignTop);
    auto* rotulo = new QLabel(texto, this);
    rotulo->setWordWrap(true);
    rotulo->setMaximumWidth(320);
    // Without text interaction the label ignores mouse presses, so they reach the toast and
    // dismiss it.
    rotulo->setTextInteractionFlags(Qt::NoTextInteraction);
    h->addWidget(rotulo, 1);
    // Runs once now and again on each theme change, since the sheet holds colour values copied
    // from the palette.
    auto estilo = [this] {
      const Paleta& p = GerenciadorTema::instancia().paleta();
      setStyleSheet(QStringLiteral("#Torrada { background: %1; border: 1px solid %2; border-radius: 10px; }")
                        .arg(css(p.superficie), css(p.bordaForte)));
    };
    estilo();
    connect(&GerenciadorTema::instancia(), &GerenciadorTema::temaMudou, this, estilo);
    auto* sombra = new QGraphicsDropShadowEffect(this);
    sombra->setBlurRadius(24);
    sombra->setOffset(0, 6);
    sombra->setColor(GerenciadorTema::instancia().paleta().sombra);
    setGraphicsEffect(sombra);
  }

 protected:
  void mousePressEvent(QMouseEvent*) override {
    auto f = m_aoClicar;  // the call deletes this object later
    if (f) f();
  }

 private:
  std::function<void()> m_aoClicar;
};

}  // namespace

Notificacoes::Notificacoes(QWidget* janela) : QWidget(janela), m_janela(janela) {
  setObjectName(QStringLiteral("Notificacoes"));
  auto* v = new QVBoxLayout(this);
  v->setContentsMargins(12, 12, 12, 12);
  v->setSpacing(10);
  // Keeps the overlay at its layout's size hint, so it grows and shrinks with the toasts.
  v->setSizeConstraint(QLayout::SetFixedSize);
  janela->installEventFilter(this);
  hide();
}

// Finds the overlay by the object name set in the constructor, among the direct children of the
// top-level window.
Notificacoes* Notificacoes::de(QWidget* qualquer) {
  if (!qualquer) return nullptr;
  return qualquer->window()->findChild<Notificacoes*>(QStringLiteral("Notificacoes"),
                                                      Qt::FindDirectChildrenOnly);
}

int Notificacoes::notificar(const QString& mensagem, TipoNotificacao tipo) {
  const int id = m_proximoId++;
  auto* t = new Torrada(
      mensagem, tipo, [this, id] { remover(id); }, this);
  layout()->addWidget(t);
  m_itens.append({Item{id, tipo, mensagem}, t});
  // The timer isn't cancelled by a click. Ids are not reused, so when it fires late remover()
  // finds no match and can't take out another toast.
  QTimer::singleShot(kDuracaoMs, this, [this, id] { remover(id); });
  show();
  raise();
  reposicionar();
  return id;
}

QList<Notificacoes::Item> Notificacoes::itens() const {
  QList<Item> r;
  for (const auto& [item, w] : m_itens) r.append(item);
  return r;
}

void Notificacoes::remover(int id) {
  for (int i = 0; i < m_itens.size(); ++i) {
    if (m_itens[i].first.id == id) {
      QWidget* w = m_itens[i].second;
      m_itens.removeAt(i);
      // Hidden at once so the layout stops counting it, but deleted later: on a click, this runs
      // inside the toast's own mousePressEvent.
      w->hide();
      w->deleteLater();
      break;
    }
  }
  if (m_itens.isEmpty()) hide();
  reposicionar();
}

// The layout and size must be settled before the move, which uses them. A 300 by 100 stack in a
// 1000 by 700 window lands at (692, 592).
void Notificacoes::reposicionar() {
  layout()->activate();
  adjustSize();
  move(m_janela->width() - width() - 8, m_janela->height() - height() - 8);
  raise();
}

void Notificacoes::resizeEvent(QResizeEvent* e) {
  QWidget::resizeEvent(e);
  // The stack grows as toasts are laid out; it stays anchored at the bottom right.
  move(m_janela->width() - width() - 8, m_janela->height() - height() - 8);
}

bool Notificacoes::eventFilter(QObject* alvo, QEvent* evento) {
  // ChildAdded matters because a new sibling would otherwise be stacked above the toasts.
  if (alvo == m_janela && (evento->type() == QEvent::Resize || evento->type() == QEvent::ChildAdded)) {
    if (isVisible()) reposicionar();
  }
  return QWidget::eventFilter(alvo, evento);
}

}  // namespace quarvo::ui::kit
