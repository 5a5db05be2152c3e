#pragma once
// Paints the cells of a model/view table that answer a tone (kPapelTom) as a tag: the cell's
// text on a tinted pill, like kit::Tag, without a widget per row. Other cells are painted as
// usual. UI thread.
#include <QStyledItemDelegate>

namespace quarvo::ui::kit {

class DelegadoTag : public QStyledItemDelegate {
  Q_OBJECT
 public:
  using QStyledItemDelegate::QStyledItemDelegate;
  void paint(QPainter* p, const QStyleOptionViewItem& opcao, const QModelIndex& indice) const override;
  QSize sizeHint(const QStyleOptionViewItem& opcao, const QModelIndex& indice) const override;
};

}  // namespace quarvo::ui::kit
