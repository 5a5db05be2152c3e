#pragma once
// The table model of the source step's preview: a first column "#" numbering the rows as lines
// of the file (position + 2), then one column per header, over the first rows of the sample.
// UI thread.
#include <QAbstractTableModel>
#include <string>
#include <vector>

#include "nucleo/leitura/origem.h"

namespace quarvo::ui {

class ModeloAmostra : public QAbstractTableModel {
  Q_OBJECT
 public:
  static constexpr int kLinhasVisiveis = 8;

  explicit ModeloAmostra(QObject* pai = nullptr) : QAbstractTableModel(pai) {}

  // Keeps the headers and at most kLinhasVisiveis rows of `amostra`.
  void definir(const std::vector<std::string>& cabecalhos, const std::vector<leitura::Linha>& amostra);

  int rowCount(const QModelIndex& pai = {}) const override;
  int columnCount(const QModelIndex& pai = {}) const override;
  QVariant data(const QModelIndex& indice, int papel = Qt::DisplayRole) const override;
  QVariant headerData(int secao, Qt::Orientation orientacao, int papel = Qt::DisplayRole) const override;

 private:
  QStringList m_cabecalhos;
  std::vector<QStringList> m_linhas;
};

}  // namespace quarvo::ui
