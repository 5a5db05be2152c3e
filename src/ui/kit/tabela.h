#pragma once
// The one look of data tables: no grid, hairline rows, quiet header, row selection.
class QTableView;

namespace quarvo::ui::kit {

// Applies the table look and behaviour to a view (model/view tables of every screen).
void estilizarTabela(QTableView* tabela);

}  // namespace quarvo::ui::kit
