/*
 * Draws a faint full ring with a solid arc turning over it. The animation hands its angle to
 * paintEvent and runs only from a show event to the next hide event, so a hidden spinner asks for
 * no repaints.
 */
#include "ui/kit/spinner.h"

#include <QPainter>
#include <QVariantAnimation>

#include "ui/kit/tema.h"

namespace quarvo::ui::kit {

Spinner::Spinner(int tamanho, QWidget* pai)
    : QWidget(pai), m_tamanho(tamanho), m_animacao(new QVariantAnimation(this)) {
  setFixedSize(tamanho, tamanho);
  m_animacao->setStartValue(0.0);
  m_animacao->setEndValue(360.0);
  m_animacao->setDuration(900);
  m_animacao->setLoopCount(-1);
  connect(m_animacao, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
    m_angulo = v.toDouble();
    update();
  });
}

void Spinner::definirCor(const QColor& cor) {
  m_cor = cor;
  update();
}

void Spinner::showEvent(QShowEvent*) {
  m_animacao->start();
}
void Spinner::hideEvent(QHideEvent*) {
  m_animacao->stop();
}

void Spinner::paintEvent(QPaintEvent*) {
  const Paleta& pal = GerenciadorTema::instancia().paleta();
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const qreal traco = std::max(2.0, m_tamanho / 9.0);
  const QRectF r = QRectF(rect()).adjusted(traco, traco, -traco, -traco);
  QColor cor = m_cor.isValid() ? m_cor : pal.marca;
  QColor trilho = cor;
  trilho.setAlphaF(0.2);
  p.setPen(QPen(trilho, traco));
  p.drawEllipse(r);
  p.setPen(QPen(cor, traco, Qt::SolidLine, Qt::RoundCap));
  // Qt takes arc angles in sixteenths of a degree, counter-clockwise from three o'clock, so the
  // minus sign makes the arc turn clockwise: at m_angulo 90 it starts at -1440, six o'clock.
  p.drawArc(r, static_cast<int>(-m_angulo * 16), 100 * 16);
}

}  // namespace quarvo::ui::kit
