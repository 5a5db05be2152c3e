/*
 * Paints a track and, over it, either a filled fraction or a segment driven by a looping
 * animation. The animation writes the phase and asks for a repaint; it runs only while the bar is
 * both indeterminate and visible.
 */
#include "ui/kit/barra_progresso.h"

#include <QPainter>
#include <QVariantAnimation>
#include <algorithm>

#include "ui/kit/tema.h"

namespace quarvo::ui::kit {

BarraProgresso::BarraProgresso(QWidget* pai) : QWidget(pai), m_animacao(new QVariantAnimation(this)) {
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  setFixedHeight(8);
  m_animacao->setStartValue(0.0);
  m_animacao->setEndValue(1.0);
  m_animacao->setDuration(1400);
  m_animacao->setLoopCount(-1);
  connect(m_animacao, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
    m_fase = v.toDouble();
    update();
  });
  connect(&GerenciadorTema::instancia(), &GerenciadorTema::temaMudou, this, [this] { update(); });
}

void BarraProgresso::definirFracao(double fracao) {
  m_fracao = std::clamp(fracao, 0.0, 1.0);
  definirIndeterminado(false);
  // Needed because definirIndeterminado() returns early, without repainting, when the mode does
  // not change.
  update();
}

void BarraProgresso::definirIndeterminado(bool sim) {
  if (m_indeterminado == sim) return;
  m_indeterminado = sim;
  // A hidden bar does not start here; showEvent() starts it, and hideEvent() stops it to spare
  // needless ticks.
  if (sim && isVisible())
    m_animacao->start();
  else
    m_animacao->stop();
  update();
}

void BarraProgresso::showEvent(QShowEvent*) {
  if (m_indeterminado) m_animacao->start();
}

void BarraProgresso::hideEvent(QHideEvent*) {
  m_animacao->stop();
}

void BarraProgresso::paintEvent(QPaintEvent*) {
  const Paleta& pal = GerenciadorTema::instancia().paleta();
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const QRectF r(rect());
  const qreal raio = r.height() / 2;
  p.setPen(Qt::NoPen);
  p.setBrush(pal.superficie3);
  p.drawRoundedRect(r, raio, raio);
  p.setBrush(pal.marca);
  if (m_indeterminado) {
    const qreal largura = r.width() * 0.32;
    // The segment enters and leaves fully outside the bar, so the loop has no visible jump: at
    // width 200 it is 64 wide and x runs from -64 to 200.
    const qreal x = -largura + (r.width() + largura) * m_fase;
    p.setClipRect(r);
    p.drawRoundedRect(QRectF(x, 0, largura, r.height()), raio, raio);
  } else if (m_fracao > 0) {
    // The fill is at least as wide as it is high to keep its ends round: 2% of 200 is 4, drawn as
    // 8.
    p.drawRoundedRect(QRectF(0, 0, std::max(r.height(), r.width() * m_fracao), r.height()), raio, raio);
  }
}

}  // namespace quarvo::ui::kit
