#pragma once
// Wizard step "tratativas" ("De → Para"): the sample values of each link field next to the
// platform's records, linked automatically on entering (fields without links) and on
// " Relacionar automaticamente", or by hand. The records are loaded and the automatic links
// computed off the UI thread; results that arrive after the screen was left are dropped. The
// links live in the wizard state only. UI thread.
#include <QAbstractTableModel>
#include <QList>
#include <QStyledItemDelegate>
#include <QWidget>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "nucleo/shell/vinculos.h"

class QLabel;
class QPushButton;
class QTableView;
class QVBoxLayout;
class QStringListModel;

namespace quarvo::ui {

class Moldura;

// One link field's values: "Valor na planilha", "Linhas", "Registro no sistema". Column 2 is
// edited with a selector of " sem vínculo " and the records.
class ModeloVinculos : public QAbstractTableModel {
  Q_OBJECT
 public:
  ModeloVinculos(std::shared_ptr<shell::ImportacaoProvider> estado, std::string campo,
                 std::vector<shell::ValorAmostra> valores,
                 std::shared_ptr<const shell::RegistrosVinculo> registros, QObject* pai = nullptr);
  int rowCount(const QModelIndex& pai = {}) const override;
  int columnCount(const QModelIndex& pai = {}) const override;
  QVariant data(const QModelIndex& indice, int papel = Qt::DisplayRole) const override;
  QVariant headerData(int secao, Qt::Orientation orientacao, int papel = Qt::DisplayRole) const override;
  Qt::ItemFlags flags(const QModelIndex& indice) const override;
  bool setData(const QModelIndex& indice, const QVariant& valor, int papel = Qt::EditRole) override;
  void repintar();
  // " sem vínculo " and every record's label, in the records' order.
  QStringListModel* opcoes() const { return m_opcoes; }
  int semVinculo() const;

 private:
  int escolha(int linha) const;  // 0 none, i + 1 record i

  std::shared_ptr<shell::ImportacaoProvider> m_estado;
  std::string m_campo;
  std::vector<shell::ValorAmostra> m_valores;
  std::shared_ptr<const shell::RegistrosVinculo> m_registros;
  // Each record's position in the options (1-based; the first of equal ids), by id: every
  // row's choice is looked up on each paint.
  std::unordered_map<std::string, int> m_posicaoPorId;
  QStringListModel* m_opcoes;
};

class DelegadoVinculos : public QStyledItemDelegate {
  Q_OBJECT
 public:
  using QStyledItemDelegate::QStyledItemDelegate;
  void paint(QPainter* p, const QStyleOptionViewItem& opcao, const QModelIndex& indice) const override;
  QWidget* createEditor(QWidget* pai, const QStyleOptionViewItem& opcao,
                        const QModelIndex& indice) const override;
  void setEditorData(QWidget* editor, const QModelIndex& indice) const override;
  void setModelData(QWidget* editor, QAbstractItemModel* modelo, const QModelIndex& indice) const override;
};

class TelaVinculos : public QWidget {
  Q_OBJECT
 public:
  TelaVinculos(Moldura& moldura, QWidget* pai = nullptr);
  ~TelaVinculos() override;

  bool carregando() const { return m_carregando; }
  QWidget* caixaCarregando() const { return m_caixaCarregando; }
  QLabel* semCampos() const { return m_semCampos; }
  QLabel* subtitulo() const { return m_subtitulo; }
  QLabel* rodape() const { return m_rodape; }
  // Per link field, in catalog order.
  struct PainelCampo {
    std::string campo;
    QWidget* painel = nullptr;
    QLabel* contagem = nullptr;
    QLabel* semVinculo = nullptr;  // the "{u} sem vínculo" tag
    QPushButton* relacionar = nullptr;
    QTableView* tabela = nullptr;  // null without records
    QLabel* aviso = nullptr;       // "Nenhum registro encontrado…" without records
    ModeloVinculos* modelo = nullptr;
  };
  const std::vector<PainelCampo>& paineis() const { return m_paineis; }
  // " Relacionar automaticamente" of one field.
  void relacionar(const std::string& campo);

 signals:
  // The records finished loading (and the entry's automatic links are in the state).
  void carregado();
  void relacionado(const QString& campo);

 protected:
  void showEvent(QShowEvent* e) override;
  void hideEvent(QHideEvent* e) override;

 private:
  void carregar();
  void estadoMudou();
  void montar();
  void atualizarContagens();
  std::string assinaturaCampos() const;

  Moldura& m_moldura;
  std::shared_ptr<shell::ImportacaoProvider> m_estado;
  int m_assinatura = 0;
  int m_geracao = 0;
  bool m_carregando = false;
  std::string m_camposCarregados;  // link fields and class of the last loading
  std::map<std::string, std::shared_ptr<const shell::RegistrosVinculo>, std::less<>> m_registros;
  QLabel* m_subtitulo;
  QLabel* m_semCampos;
  QWidget* m_caixaCarregando;
  QVBoxLayout* m_lista;
  QLabel* m_rodape;
  std::vector<PainelCampo> m_paineis;
  std::string m_desenhado;
};

}  // namespace quarvo::ui
