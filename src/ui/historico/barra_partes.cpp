/*
 * Paints a rounded track and, clipped to it, one coloured segment per part, as wide as the part's
 * share of the total. definir replaces the data and schedules a repaint; fracao gives the share,
 * which paintEvent multiplies by the widget's width.
 */
#include "ui/historico/barra_partes.h"

#include <QPainter>
#include <QPainterPath>
#include <algorithm>

#include "ui/kit/tema.h"

namespace quarvo::ui {

BarraPartes::BarraPartes(QWidget* pai) : QWidget(pai) {
  setFixedHeight(8);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  connect(&kit::GerenciadorTema::instancia(), &kit::GerenciadorTema::temaMudou, this, [this] { update(); });
}

void BarraPartes::definir(std::vector<std::pair<double, kit::Cor>> partes, double total) {
  m_partes = std::move(partes);
  m_total = total;
  update();
}

double BarraPartes::fracao(std::size_t parte) const {
  if (parte >= m_partes.size() || m_total <= 0) return 0;
  return std::clamp(m_partes[parte].first / m_total, 0.0, 1.0);
}

void BarraPartes::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const QRectF r = rect();
  QPainterPath trilho;
  trilho.addRoundedRect(r, r.height() / 2, r.height() / 2);
  p.fillPath(trilho, kit::GerenciadorTema::instancia().paleta().superficie3);
  p.setClipPath(trilho);
  double x = 0;
  for (std::size_t i = 0; i < m_partes.size(); ++i) {
    // The room left caps the width: parts of 80 and 40 over a total of 100 on 200 px draw 160 px,
    // then 40 px instead of 80.
    const double largura = std::min(fracao(i) * r.width(), r.width() - x);
    if (largura <= 0) continue;
    p.fillRect(QRectF(x, 0, largura, r.height()), kit::corDe(m_partes[i].second));
    x += largura;
  }
}

}  // namespace quarvo::ui
