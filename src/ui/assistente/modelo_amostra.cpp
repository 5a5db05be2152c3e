/*
 * Copies the start of a sample into strings in definir and then answers the view from that copy,
 * so the caller's vectors need not outlive the call. Column 0 is computed from the row position
 * and the data columns are shifted by one, which is why the readers subtract 1 from the column.
 */
#include "ui/assistente/modelo_amostra.h"

#include <algorithm>

namespace quarvo::ui {

void ModeloAmostra::definir(const std::vector<std::string>& cabecalhos,
                            const std::vector<leitura::Linha>& amostra) {
  beginResetModel();
  m_cabecalhos.clear();
  for (const auto& c : cabecalhos) m_cabecalhos << QString::fromStdString(c);
  m_linhas.clear();
  const std::size_t n = std::min<std::size_t>(amostra.size(), kLinhasVisiveis);
  for (std::size_t i = 0; i < n; ++i) {
    // Each row gets exactly one cell per header: with 4 headers, a row of 2 values is padded with
    // two empty cells, and a row of 6 loses its last two.
    QStringList celulas;
    for (std::size_t c = 0; c < cabecalhos.size(); ++c)
      celulas << (c < amostra[i].size() ? QString::fromStdString(amostra[i][c]) : QString());
    m_linhas.push_back(std::move(celulas));
  }
  endResetModel();
}

int ModeloAmostra::rowCount(const QModelIndex& pai) const {
  return pai.isValid() ? 0 : static_cast<int>(m_linhas.size());
}

int ModeloAmostra::columnCount(const QModelIndex& pai) const {
  return pai.isValid() ? 0 : static_cast<int>(m_cabecalhos.size()) + 1;
}

QVariant ModeloAmostra::data(const QModelIndex& indice, int papel) const {
  if (!indice.isValid() || indice.row() >= rowCount()) return {};
  if (papel == Qt::DisplayRole) {
    if (indice.column() == 0) return indice.row() + 2;
    return m_linhas[static_cast<std::size_t>(indice.row())].value(indice.column() - 1);
  }
  // A cut cell can still be read whole.
  if (papel == Qt::ToolTipRole && indice.column() > 0) {
    const QString t = m_linhas[static_cast<std::size_t>(indice.row())].value(indice.column() - 1);
    // Only texts over 30 characters get a tip: 30 gives none, 31 gives the whole text.
    return t.size() > 30 ? QVariant(t) : QVariant();
  }
  return {};
}

QVariant ModeloAmostra::headerData(int secao, Qt::Orientation orientacao, int papel) const {
  if (orientacao != Qt::Horizontal || papel != Qt::DisplayRole) return {};
  if (secao == 0) return QStringLiteral("#");
  return m_cabecalhos.value(secao - 1);
}

}  // namespace quarvo::ui
