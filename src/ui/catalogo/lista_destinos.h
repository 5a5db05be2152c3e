#pragma once
// The destination list of the wizard's first step, as a model and a view: a heading per module
// and the module's destinations as cards, three to a row, painted by a delegate. No widget is
// made per destination, so opening the step and rebuilding the list on every keystroke of the
// search cost a model reset and the paint of what is on screen. Each card is an item of the
// view: screen readers read its name and description (and the list's selection is the chosen
// destination, so their select action chooses it); the arrow keys move between the cards and
// Enter or Space chooses. The view is as tall as its content and scrolls with the page around
// it. UI thread.
#include <QAbstractListModel>
#include <QListView>
#include <QPersistentModelIndex>
#include <QStringList>
#include <array>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "nucleo/catalogo/catalogo.h"

namespace quarvo::ui {

// One row per module heading, followed by one row per destination of that module, in the order
// of the groups shown.
class ModeloDestinos : public QAbstractListModel {
  Q_OBJECT
 public:
  enum Papel {
    PapelGrupo = Qt::UserRole + 1,  // bool: a module heading
    PapelChave,                     // destination key
    PapelId,                        // quintptr: the same for the same destination
    PapelDescricao,                 // destination description
    PapelLinha,                     // "{n} campos · exige turma · deduplica"
    PapelEtiqueta,                  // "Indisponível" for an unavailable destination, else empty
    PapelContagem,                  // heading: number of destinations shown under it
  };

  explicit ModeloDestinos(QObject* pai = nullptr);

  // Shows these groups (the model is reset). The destinations must outlive the model.
  void mostrar(std::vector<catalogo::GrupoCatalogo> grupos);
  // Destinations the platform says are not installed: shown disabled, tagged, with a tooltip.
  void definirIndisponiveis(std::set<std::string, std::less<>> chaves);
  // The chosen destination, highlighted and checked (none: nothing is).
  void definirEscolhido(std::optional<std::string> chave);

  QModelIndex indiceDestino(std::string_view chave) const;
  // The destination of a row, or nullptr for a heading.
  const catalogo::Destino* destino(const QModelIndex& indice) const;
  // Module names and destination keys shown, in order.
  QStringList grupos() const;
  QStringList chaves() const;

  int rowCount(const QModelIndex& pai = QModelIndex()) const override;
  QVariant data(const QModelIndex& indice, int papel = Qt::DisplayRole) const override;
  Qt::ItemFlags flags(const QModelIndex& indice) const override;

 private:
  struct Linha {
    std::size_t grupo;
    const catalogo::Destino* destino;  // nullptr: the group's heading
  };
  bool indisponivel(const catalogo::Destino& d) const;
  void avisarMudanca();

  std::vector<catalogo::GrupoCatalogo> m_grupos;
  std::vector<Linha> m_linhas;
  std::set<std::string, std::less<>> m_indisponiveis;
  std::optional<std::string> m_escolhido;
};

class ListaDestinos : public QListView {
  Q_OBJECT
 public:
  explicit ListaDestinos(QWidget* pai = nullptr);

  void setModel(QAbstractItemModel* modelo) override;

  QRect visualRect(const QModelIndex& indice) const override;
  QModelIndex indexAt(const QPoint& ponto) const override;
  // Scrolls the page the list sits in (the list itself never scrolls).
  void scrollTo(const QModelIndex& indice, ScrollHint dica = EnsureVisible) override;
  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int largura) const override;
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;
  void doItemsLayout() override;

 signals:
  // A destination was pressed, or chosen from the keyboard or through its accessible action.
  void destinoAcionado(const QModelIndex& indice);

 protected:
  QModelIndex moveCursor(CursorAction acao, Qt::KeyboardModifiers mods) override;
  int horizontalOffset() const override { return 0; }
  int verticalOffset() const override { return 0; }
  bool isIndexHidden(const QModelIndex&) const override { return false; }
  void setSelection(const QRect& area, QItemSelectionModel::SelectionFlags comando) override;
  QRegion visualRegionForSelection(const QItemSelection& selecao) const override;
  QItemSelectionModel::SelectionFlags selectionCommand(const QModelIndex& indice,
                                                       const QEvent* evento) const override;
  void selectionChanged(const QItemSelection& marcados, const QItemSelection& desmarcados) override;
  void dataChanged(const QModelIndex& de, const QModelIndex& ate, const QList<int>& papeis) override;
  void reset() override;
  void updateGeometries() override;
  void paintEvent(QPaintEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;
  void showEvent(QShowEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;
  bool viewportEvent(QEvent* e) override;

 private:
  struct Geometria {
    int largura = -1;
    int versao = -1;  // of the model's rows and data it was made from
    int altura = 0;
    std::vector<QRect> retangulos;              // per model row
    std::vector<std::vector<int>> linhasGrade;  // rows of cards, as model rows
  };
  Geometria calcular(int largura) const;
  void refazer();
  int alturaCartao(int linha, int largura) const;
  bool escolhivel(const QModelIndex& indice) const;
  void sincronizarSelecao();
  void acionar(const QModelIndex& indice);

  Geometria m_geo;
  const Geometria* previa(int largura) const;
  mutable std::array<Geometria, 4> m_previas;  // the last ones the page asked for (heightForWidth)
  mutable int m_proximaPrevia = 0;
  int m_versao = 0;
  bool m_sujo = true;  // the rows or the data changed while hidden
  QPersistentModelIndex m_sobre;
  bool m_sincronizando = false;
};

}  // namespace quarvo::ui
