/*
 * Paints a fixed-size round avatar. The setters just store their value and request a repaint;
 * painting prefers the picture, and the initials stay stored for when it is cleared.
 */
#include "ui/kit/avatar.h"

#include <QPainter>
#include <QPainterPath>

#include "ui/kit/tema.h"
#include "ui/kit/tipografia.h"

namespace quarvo::ui::kit {

Avatar::Avatar(int tamanho, QWidget* pai) : QWidget(pai), m_tamanho(tamanho) {
  setFixedSize(tamanho, tamanho);
  connect(&GerenciadorTema::instancia(), &GerenciadorTema::temaMudou, this, [this] { update(); });
}

void Avatar::definirIniciais(const QString& iniciais) {
  m_iniciais = iniciais;
  update();
}

void Avatar::definirImagem(const QPixmap& imagem) {
  m_imagem = imagem;
  update();
}

void Avatar::paintEvent(QPaintEvent*) {
  const Paleta& pal = GerenciadorTema::instancia().paleta();
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setRenderHint(QPainter::SmoothPixmapTransform);
  const QRectF r(rect());
  if (!m_imagem.isNull()) {
    QPainterPath circulo;
    circulo.addEllipse(r);
    p.setClipPath(circulo);
    // The pixmap is scaled to the square widget, so one that is not square gets stretched; the
    // clip path cuts it round.
    p.drawPixmap(rect(), m_imagem);
    return;
  }
  QLinearGradient g(r.topLeft(), r.bottomRight());
  g.setColorAt(0, QColor("#8b7bff"));
  g.setColorAt(1, QColor("#4a6cf7"));
  p.setPen(Qt::NoPen);
  p.setBrush(g);
  p.drawEllipse(r);
  p.setPen(pal.sobreMarca);
  // Integer arithmetic, with a floor of 10: a 28-pixel avatar gives 56 / 5 = 11, while a 20-pixel
  // one gives 8 and uses 10.
  p.setFont(fonte(std::max(10, m_tamanho * 2 / 5), QFont::DemiBold));
  p.drawText(rect(), Qt::AlignCenter, m_iniciais);
}

}  // namespace quarvo::ui::kit
