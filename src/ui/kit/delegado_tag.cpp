/*
 * Draws a table cell in one of three ways, chosen by what the model answers for kPapelTom and
 * kPapelEtiqueta. With neither, the base delegate paints it; with only a label, a warning tag is
 * added after the base painting; with a tone, the cell's text goes into a pill over the row
 * background. A tone takes precedence, and the label is then not drawn.
 */
#include "ui/kit/delegado_tag.h"

#include <QApplication>
#include <QPainter>
#include <QStyle>
#include <algorithm>

#include "ui/kit/etiquetas.h"
#include "ui/kit/modelo_janelas.h"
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

void DelegadoTag::paint(QPainter* p, const QStyleOptionViewItem& opcao, const QModelIndex& indice) const {
  const QVariant tom = indice.data(kPapelTom);
  const QString etiqueta = indice.data(kPapelEtiqueta).toString();
  if (!tom.isValid() && etiqueta.isEmpty()) {
    QStyledItemDelegate::paint(p, opcao, indice);
    return;
  }
  if (!tom.isValid()) {
    // The cell's text, then the warning tag after it.
    QStyledItemDelegate::paint(p, opcao, indice);
    const QFont f = fonte(11, QFont::DemiBold);
    const QFontMetrics fm(f), fmTexto(opcao.font);
    const QSize tamanho(fm.horizontalAdvance(etiqueta) + 16, fm.height() + 6);
    // The tag follows the text at 16 px unless that would run past the right edge, where it is
    // pulled back over the end of the text. In a cell from x 0 to 199 with a 60 px tag, 100 px of
    // text gives min(116, 135) = 116, and 150 px gives min(166, 135) = 135.
    const int x = std::min(opcao.rect.left() + 16 + fmTexto.horizontalAdvance(indice.data().toString()),
                           opcao.rect.right() - tamanho.width() - 4);
    const QRect r(x, opcao.rect.center().y() - tamanho.height() / 2, tamanho.width(), tamanho.height());
    auto [forte, suave] = cores(Tom::Aviso);
    p->save();
    p->setRenderHint(QPainter::Antialiasing);
    p->setPen(Qt::NoPen);
    p->setBrush(suave);
    p->drawRoundedRect(QRectF(r), r.height() / 2.0, r.height() / 2.0);
    p->setPen(forte);
    p->setFont(f);
    p->drawText(r, Qt::AlignCenter, etiqueta);
    p->restore();
    return;
  }
  // The row's background (selection, hover) first, then the pill over it; the cell's own text
  // is not drawn.
  QStyleOptionViewItem fundo = opcao;
  initStyleOption(&fundo, indice);
  fundo.text.clear();
  const QWidget* w = opcao.widget;
  (w ? w->style() : QApplication::style())->drawPrimitive(QStyle::PE_PanelItemViewItem, &fundo, p, w);
  const QString texto = indice.data(Qt::DisplayRole).toString();
  const QFont f = fonte(11, QFont::DemiBold);
  const QFontMetrics fm(f);
  const QSize tamanho(fm.horizontalAdvance(texto) + 16, fm.height() + 6);
  const QRect r(opcao.rect.left() + 8, opcao.rect.center().y() - tamanho.height() / 2, tamanho.width(),
                tamanho.height());
  // An integer that matches no Tom gets the neutral pair, which cores() returns after its switch.
  auto [forte, suave] = cores(static_cast<Tom>(tom.toInt()));
  p->save();
  p->setRenderHint(QPainter::Antialiasing);
  p->setPen(Qt::NoPen);
  p->setBrush(suave);
  const QRectF rf = QRectF(r).adjusted(0.5, 0.5, -0.5, -0.5);
  p->drawRoundedRect(rf, rf.height() / 2, rf.height() / 2);
  p->setPen(forte);
  p->setFont(f);
  p->drawText(r, Qt::AlignCenter, texto);
  p->restore();
}

QSize DelegadoTag::sizeHint(const QStyleOptionViewItem& opcao, const QModelIndex& indice) const {
  QSize s = QStyledItemDelegate::sizeHint(opcao, indice);
  if (indice.data(kPapelTom).isValid()) {
    const QFontMetrics fm(fonte(11, QFont::DemiBold));
    // The pill is the text plus 16 px and starts 8 px in, so 32 leaves 8 px on its right: 40 px of
    // text makes a 56 px pill in a 72 px cell.
    s.setWidth(std::max(s.width(), fm.horizontalAdvance(indice.data().toString()) + 32));
  }
  return s;
}

}  // namespace quarvo::ui::kit
