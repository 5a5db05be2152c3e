/*
 * Paints the opening splash by hand, with the program name, a turning arc and a loading text, and
 * repaints from a timer that advances the arc's angle.
 */
#include "ui/tela_abertura.h"

#include <QPainter>
#include <QTimer>

namespace quarvo::ui {

TelaAbertura::TelaAbertura(QWidget* pai) : QWidget(pai), m_timer(new QTimer(this)) {
  setObjectName(QStringLiteral("telaAbertura"));
  setAccessibleName(QStringLiteral("Carregando…"));
  m_timer->setInterval(16);
  connect(m_timer, &QTimer::timeout, this, [this] {
    // Six degrees every 16 ms make a full turn in 60 steps, roughly one second; the remainder
    // keeps the angle below 360.
    m_angulo = (m_angulo + 6) % 360;
    update();
  });
}

// The spinner turns only while the splash is visible.
void TelaAbertura::showEvent(QShowEvent* e) {
  m_timer->start();
  QWidget::showEvent(e);
}

void TelaAbertura::hideEvent(QHideEvent* e) {
  m_timer->stop();
  QWidget::hideEvent(e);
}

void TelaAbertura::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  // The spinner sits 20 pixels above the middle; name and loading text are placed relative to it.
  const QPointF centro(width() / 2.0, height() / 2.0 - 20);

  QFont nome = font();
  nome.setPixelSize(28);
  nome.setWeight(QFont::DemiBold);
  p.setFont(nome);
  p.setPen(QColor(0xe2, 0xe8, 0xf0));
  p.drawText(QRectF(0, centro.y() - 90, width(), 40), Qt::AlignCenter, QStringLiteral("Quarvo Importador"));

  const QRectF arco(centro.x() - 18, centro.y() - 18, 36, 36);
  p.setPen(QPen(QColor(0x33, 0x41, 0x55), 4));
  p.drawEllipse(arco);
  p.setPen(QPen(QColor(0x38, 0xbd, 0xf8), 4, Qt::SolidLine, Qt::RoundCap));
  // drawArc counts in sixteenths of a degree, anticlockwise when positive: the negated start turns
  // the 100-degree arc clockwise.
  p.drawArc(arco, -m_angulo * 16, 100 * 16);

  QFont texto = font();
  texto.setPixelSize(14);
  p.setFont(texto);
  p.setPen(QColor(0x94, 0xa3, 0xb8));
  p.drawText(QRectF(0, centro.y() + 34, width(), 24), Qt::AlignCenter, QStringLiteral("Carregando…"));
}

}  // namespace quarvo::ui
