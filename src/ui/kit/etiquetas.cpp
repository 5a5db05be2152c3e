/*
 * Draws tags and count badges by hand as pills whose radius is half their height. Colours are read
 * from the current palette at each paint, so the theme signal and a new tone need only update().
 * Sizes come from the font and text, and the fixed size policy keeps layouts from stretching the
 * pills.
 */
#include "ui/kit/etiquetas.h"

#include <QPainter>

#include "ui/kit/tema.h"
#include "ui/kit/tipografia.h"

namespace quarvo::ui::kit {

namespace {

std::pair<QColor, QColor> cores(Tom tom) {
  const Paleta& p = GerenciadorTema::instancia().paleta();
  switch (tom) {
    case Tom::Sucesso:
      return {p.sucesso, p.sucessoSuave};
    case Tom::Aviso:
      return {p.aviso, p.avisoSuave};
    case Tom::Erro:
      return {p.erro, p.erroSuave};
    case Tom::Marca:
      return {p.marca, p.marcaSuave};
    case Tom::Neutro:
      break;
  }
  return {p.neutro, p.neutroSuave};
}

}  // namespace

Tag::Tag(const QString& texto, Tom tom, QWidget* pai) : QLabel(texto, pai), m_tom(tom) {
  setFont(fonte(11, QFont::DemiBold));
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  connect(&GerenciadorTema::instancia(), &GerenciadorTema::temaMudou, this, [this] { update(); });
}

void Tag::definirTom(Tom tom) {
  m_tom = tom;
  update();
}

QSize Tag::sizeHint() const {
  const QFontMetrics fm(font());
  return {fm.horizontalAdvance(text()) + 16, fm.height() + 6};
}

void pintarTag(QPainter& p, const QRect& area, const QString& texto, Tom tom, const QFont& fonte) {
  p.save();
  p.setRenderHint(QPainter::Antialiasing);
  auto [forte, suave] = cores(tom);
  // Insets by half a pixel on each side so that the smoothed curve stays inside the area: 40 by 20
  // becomes 39 by 19, with a radius of 9.5.
  const QRectF r = QRectF(area).adjusted(0.5, 0.5, -0.5, -0.5);
  p.setPen(Qt::NoPen);
  p.setBrush(suave);
  p.drawRoundedRect(r, r.height() / 2, r.height() / 2);
  p.setPen(forte);
  p.setFont(fonte);
  p.drawText(area, Qt::AlignCenter, texto);
  p.restore();
}

void Tag::paintEvent(QPaintEvent*) {
  QPainter p(this);
  pintarTag(p, rect(), text(), m_tom, font());
}

Badge::Badge(Tom tom, QWidget* pai) : QLabel(pai), m_tom(tom) {
  setFont(fonte(10, QFont::Bold));
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  hide();
  connect(&GerenciadorTema::instancia(), &GerenciadorTema::temaMudou, this, [this] { update(); });
}

void Badge::definirNumero(int n) {
  m_numero = n;
  // 99 shows as "99" and 100 as "99+"; numero() still returns the full count.
  setText(n > 99 ? QStringLiteral("99+") : QString::number(n));
  setVisible(n > 0);
  // The text may be wider or narrower now, so the layout has to ask for sizeHint() again.
  updateGeometry();
  update();
}

QSize Badge::sizeHint() const {
  const QFontMetrics fm(font());
  const int h = fm.height() + 2;
  // The width is at least the height, so a short number gives a circle: with a 13 px font height,
  // 5 px of text gives 15 by 15, and 12 px gives 22 by 15.
  return {std::max(h, fm.horizontalAdvance(text()) + 10), h};
}

void Badge::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  auto [forte, suave] = cores(m_tom);
  (void)suave;
  p.setPen(Qt::NoPen);
  p.setBrush(forte);
  const QRectF r(rect());
  p.drawRoundedRect(r, r.height() / 2, r.height() / 2);
  p.setPen(GerenciadorTema::instancia().paleta().sobreMarca);
  p.setFont(font());
  p.drawText(rect(), Qt::AlignCenter, text());
}

}  // namespace quarvo::ui::kit
