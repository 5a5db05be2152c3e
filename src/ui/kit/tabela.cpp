/*
 * Sets a table view to select one whole row at a time, scroll by pixel and show neither grid nor
 * frame.
 */
#include "ui/kit/tabela.h"

#include <QHeaderView>
#include <QTableView>

namespace quarvo::ui::kit {

void estilizarTabela(QTableView* t) {
  t->setShowGrid(false);
  t->setAlternatingRowColors(false);
  t->setSelectionBehavior(QAbstractItemView::SelectRows);
  t->setSelectionMode(QAbstractItemView::SingleSelection);
  t->setFocusPolicy(Qt::NoFocus);
  t->setWordWrap(false);
  t->verticalHeader()->hide();
  // The hidden vertical header still decides the row height, so this gives rows 40 pixels by
  // default.
  t->verticalHeader()->setDefaultSectionSize(40);
  t->horizontalHeader()->setHighlightSections(false);
  t->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  t->horizontalHeader()->setStretchLastSection(true);
  t->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
  t->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
  t->setFrameShape(QFrame::NoFrame);
}

}  // namespace quarvo::ui::kit
