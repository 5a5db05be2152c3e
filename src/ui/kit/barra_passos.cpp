#include "ui/kit/barra_passos.h"

#include <QMouseEvent>
#include <QPainter>

#include "ui/kit/icones.h"
#include "ui/kit/tema.h"
#include "ui/kit/tipografia.h"

namespace quarvo::ui::kit {

BarraPassos::BarraPassos(const QStringList& passos, QWidget* pai) : QWidget(pai), m_passos(passos) {
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  setFixedHeight(56);
  setCursor(Qt::PointingHandCursor);
  connect(&GerenciadorTema::instancia(), &GerenciadorTema::temaMudou, this, [this] { update(); });
}

void BarraPassos::definirAtual(int indice) {
  m_atual = indice;
  update();
}

void BarraPassos::definirConcluidos(int ate) {
  m_concluidos = ate;
  update();
}

QSize BarraPassos::sizeHint() const {
  return {120 * static_cast<int>(m_passos.size()), 56};
}

QRectF BarraPassos::areaPasso(int i) const {
  const qreal largura = static_cast<qreal>(width()) / std::max<qsizetype>(1, m_passos.size());
  return {largura * i, 0, largura, static_cast<qreal>(height())};
}

void BarraPassos::paintEvent(QPaintEvent*) {
  const Paleta& pal = GerenciadorTema::instancia().paleta();
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const qreal raio = 12;
  const qreal cy = 16;
  for (int i = 0; i + 1 < m_passos.size(); ++i) {
    const QRectF a = areaPasso(i), b = areaPasso(i + 1);
    p.setPen(QPen(i < m_concluidos ? pal.marca : pal.bordaForte, 2));
    p.drawLine(QPointF(a.center().x() + raio + 4, cy), QPointF(b.center().x() - raio - 4, cy));
  }
  for (int i = 0; i < m_passos.size(); ++i) {
    const QRectF a = areaPasso(i);
    const QPointF c(a.center().x(), cy);
    const bool feito = i < m_concluidos && i != m_atual;
    const bool atual = i == m_atual;
    p.setPen(QPen(atual || feito ? pal.marca : pal.bordaForte, 1.5));
    p.setBrush(feito ? pal.marca : (atual ? pal.marcaSuave : pal.superficie2));
    p.drawEllipse(c, raio, raio);
    if (feito) {
      p.drawPixmap(QRectF(c.x() - 8, c.y() - 8, 16, 16).toRect(),
                   pixmapIcone(Icone::Check, pal.sobreMarca, 16));
    } else {
      p.setPen(atual ? pal.texto : pal.textoFraco);
      p.setFont(fonte(11, QFont::Bold));
      p.drawText(QRectF(c.x() - raio, c.y() - raio, 2 * raio, 2 * raio), Qt::AlignCenter,
                 QString::number(i + 1));
    }
    p.setPen(atual ? pal.texto : pal.textoSuave);
    p.setFont(fonte(12, atual ? QFont::DemiBold : QFont::Medium));
    p.drawText(QRectF(a.x() + 2, cy + raio + 4, a.width() - 4, 18), Qt::AlignHCenter | Qt::AlignTop,
               p.fontMetrics().elidedText(m_passos[i], Qt::ElideRight, static_cast<int>(a.width() - 4)));
  }
}

void BarraPassos::mousePressEvent(QMouseEvent* e) {
  for (int i = 0; i < m_passos.size(); ++i) {
    if (areaPasso(i).contains(e->position())) {
      emit passoEscolhido(i);
      return;
    }
  }
}

}  // namespace quarvo::ui::kit
