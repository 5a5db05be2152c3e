/*
 * Serves rows of ready-made texts to a view, with one check mark per row held in a parallel
 * vector. A press does not switch a mark here: setData passes the row to the callback, and the box
 * changes when the owner calls definirMarcas. definirLinhas clears the marks, so rows must be set
 * before marks.
 */
#include "ui/assistente/modelo_tabela_texto.h"

namespace quarvo::ui {

ModeloTabelaTexto::ModeloTabelaTexto(QStringList cabecalhos, QObject* pai)
    : QAbstractTableModel(pai), m_cabecalhos(std::move(cabecalhos)) {}

void ModeloTabelaTexto::definirLinhas(std::vector<QStringList> linhas) {
  beginResetModel();
  m_linhas = std::move(linhas);
  m_marcas.assign(m_linhas.size(), false);
  endResetModel();
}

void ModeloTabelaTexto::definirMarcavel(std::function<void(int)> aoAlternar) {
  m_aoAlternar = std::move(aoAlternar);
}

void ModeloTabelaTexto::definirMarcas(std::vector<bool> marcas) {
  // Brought to the row count so the two vectors stay parallel: with 5 rows, 3 marks gain two
  // unchecked ones and 7 lose the last two.
  marcas.resize(m_linhas.size(), false);
  m_marcas = std::move(marcas);
  if (!m_linhas.empty()) emit dataChanged(index(0, 0), index(rowCount() - 1, 0), {Qt::CheckStateRole});
}

bool ModeloTabelaTexto::marcada(int linha) const {
  return linha >= 0 && linha < static_cast<int>(m_marcas.size()) && m_marcas[linha];
}

QString ModeloTabelaTexto::texto(int linha, int coluna) const {
  // A row may hold fewer cells than there are headers; the missing ones read as empty.
  if (linha < 0 || linha >= rowCount() || coluna < 0 || coluna >= m_linhas[linha].size()) return {};
  return m_linhas[linha][coluna];
}

int ModeloTabelaTexto::rowCount(const QModelIndex& pai) const {
  return pai.isValid() ? 0 : static_cast<int>(m_linhas.size());
}

int ModeloTabelaTexto::columnCount(const QModelIndex& pai) const {
  return pai.isValid() ? 0 : static_cast<int>(m_cabecalhos.size());
}

QVariant ModeloTabelaTexto::data(const QModelIndex& i, int papel) const {
  if (!i.isValid()) return {};
  if (papel == Qt::DisplayRole || papel == Qt::ToolTipRole || papel == Qt::AccessibleTextRole)
    return texto(i.row(), i.column());
  if (papel == Qt::CheckStateRole && m_aoAlternar && i.column() == 0)
    return marcada(i.row()) ? Qt::Checked : Qt::Unchecked;
  return {};
}

bool ModeloTabelaTexto::setData(const QModelIndex& i, const QVariant&, int papel) {
  if (!i.isValid() || papel != Qt::CheckStateRole || !m_aoAlternar || i.column() != 0) return false;
  // The new value is ignored, and the index is not used after this call, since the callback may
  // reset the model.
  m_aoAlternar(i.row());
  return true;
}

Qt::ItemFlags ModeloTabelaTexto::flags(const QModelIndex& i) const {
  Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
  if (m_aoAlternar && i.column() == 0) f |= Qt::ItemIsUserCheckable;
  return f;
}

QVariant ModeloTabelaTexto::headerData(int secao, Qt::Orientation o, int papel) const {
  if (o == Qt::Horizontal && papel == Qt::DisplayRole && secao >= 0 && secao < m_cabecalhos.size())
    return m_cabecalhos[secao];
  return {};
}

}  // namespace quarvo::ui
