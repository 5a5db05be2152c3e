/*
 * Draws a checkable button as a pill, using its own painting in place of the style's. sizeHint()
 * and paintEvent() share the same spacing numbers and must change together.
 */
#include "ui/kit/chip.h"

#include <QPainter>

#include "ui/kit/tema.h"
#include "ui/kit/tipografia.h"

namespace quarvo::ui::kit {

Chip::Chip(const QString& texto, QWidget* pai) : QPushButton(texto, pai) {
  setCheckable(true);
  setCursor(Qt::PointingHandCursor);
  setFont(fonte(12, QFont::Medium));
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  connect(&GerenciadorTema::instancia(), &GerenciadorTema::temaMudou, this, [this] { update(); });
}

QSize Chip::sizeHint() const {
  const QFontMetrics fm(font());
  // An icon adds its width and a gap of 6. For text 40 wide and a 16-pixel icon: 40 + 24 + 22 =
  // 86. Painting then starts the text at 34 and leaves 86 - 34 - 12 = 40 for it.
  const int icone = icon().isNull() ? 0 : iconSize().width() + 6;
  return {fm.horizontalAdvance(text()) + 24 + icone, fm.height() + 12};
}

void Chip::paintEvent(QPaintEvent*) {
  const Paleta& pal = GerenciadorTema::instancia().paleta();
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  // The half-pixel inset puts the 1-pixel border on pixel centres, so it stays sharp and inside
  // the widget.
  const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
  const bool marcado = isChecked();
  p.setPen(QPen(marcado ? pal.marca : (underMouse() ? pal.bordaForte : pal.borda), 1));
  p.setBrush(marcado ? pal.marcaSuave : pal.superficie2);
  p.drawRoundedRect(r, r.height() / 2, r.height() / 2);
  int x = 12;
  if (!icon().isNull()) {
    const QSize s = iconSize();
    icon().paint(&p, QRect(x, (height() - s.height()) / 2, s.width(), s.height()));
    x += s.width() + 6;
  }
  p.setPen(marcado ? pal.texto : pal.textoSuave);
  p.setFont(font());
  p.drawText(QRect(x, 0, width() - x - 12, height()), Qt::AlignVCenter | Qt::AlignLeft, text());
}

}  // namespace quarvo::ui::kit
