#pragma once
// A read-only table of texts for the wizard's small result tables (corrections, changing
// fields, recent errors), optionally with a check box in the first column whose toggles go to
// a callback (the owner decides and sets the boxes again). UI thread.
#include <QAbstractTableModel>
#include <QStringList>
#include <functional>
#include <vector>

namespace quarvo::ui {

class ModeloTabelaTexto : public QAbstractTableModel {
  Q_OBJECT
 public:
  explicit ModeloTabelaTexto(QStringList cabecalhos, QObject* pai = nullptr);

  void definirLinhas(std::vector<QStringList> linhas);
  // Makes the first column a check box; `aoAlternar` gets the row pressed.
  void definirMarcavel(std::function<void(int linha)> aoAlternar);
  void definirMarcas(std::vector<bool> marcas);
  bool marcada(int linha) const;
  QString texto(int linha, int coluna) const;

  int rowCount(const QModelIndex& pai = {}) const override;
  int columnCount(const QModelIndex& pai = {}) const override;
  QVariant data(const QModelIndex& indice, int papel) const override;
  bool setData(const QModelIndex& indice, const QVariant& valor, int papel) override;
  Qt::ItemFlags flags(const QModelIndex& indice) const override;
  QVariant headerData(int secao, Qt::Orientation orientacao, int papel) const override;

 private:
  QStringList m_cabecalhos;
  std::vector<QStringList> m_linhas;
  std::vector<bool> m_marcas;
  std::function<void(int)> m_aoAlternar;
};

}  // namespace quarvo::ui
