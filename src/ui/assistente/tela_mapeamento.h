#pragma once
// Wizard step "mapeamento" ("Para onde vai cada coluna"): one table row per destination field
// with its source column, sample, confidence and transformation steps; the field editor opens
// from it. The screen keeps only view state (filter text, the "não mapeados" tick, the template
// message); every change goes into the wizard state through the core's operations. UI thread.
#include <QAbstractTableModel>
#include <QPointer>
#include <QStyledItemDelegate>
#include <QWidget>
#include <memory>
#include <vector>

#include "ui/assistente/editor_campo.h"

class QTableView;
class QLineEdit;
class QCheckBox;
class QLabel;
class QPushButton;
class QStackedWidget;

namespace quarvo::catalogo {
struct Campo;
}
namespace quarvo::shell {
class ImportacaoProvider;
}

namespace quarvo::ui {

class Moldura;

// The table's rows: the fields the core lists for the filter, each cell read from the wizard
// state when painted. Column 2 is editable (the column selector) for fields whose source is a
// column or nothing; setData records the choice through the core.
class ModeloMapeamento : public QAbstractTableModel {
  Q_OBJECT
 public:
  enum Coluna { Campo = 0, Seta, ColunaArquivo, Amostra, Confianca, Tratativas, NColunas };
  enum Papel {
    PapelChave = Qt::UserRole + 1,  // field key
    PapelDetalhe,                   // "{campo} · {tipo} ({tamanhoMax})"
    PapelObrigatorio,               // bool
    PapelConfianca,                 // double 0..1, or invalid
    PapelEtiqueta,                  // kind tag for sources other than coluna/vazio, else empty
    PapelEscolha,                   // column selector position: 0 " não importar ", i + 1 header i
  };

  explicit ModeloMapeamento(std::shared_ptr<shell::ImportacaoProvider> estado, QObject* pai = nullptr);

  int rowCount(const QModelIndex& pai = {}) const override;
  int columnCount(const QModelIndex& pai = {}) const override;
  QVariant data(const QModelIndex& indice, int papel = Qt::DisplayRole) const override;
  QVariant headerData(int secao, Qt::Orientation orientacao, int papel = Qt::DisplayRole) const override;
  Qt::ItemFlags flags(const QModelIndex& indice) const override;
  bool setData(const QModelIndex& indice, const QVariant& valor, int papel = Qt::EditRole) override;

  void definirFiltro(const QString& texto, bool soNaoMapeados);
  // Lists the fields again (after a state change): a reset when the rows changed, else a repaint.
  void recarregar();
  int linhaDoCampo(const QString& chave) const;
  const catalogo::Campo* campoDaLinha(int linha) const;
  // Texts of the column selector: " não importar " and the headers.
  QStringList opcoesColuna() const;

 signals:
  // A header was chosen for a field by hand: the screen records it as a learned alias.
  void colunaEscolhida(const QString& campo, const QString& cabecalho);

 private:
  std::shared_ptr<shell::ImportacaoProvider> m_estado;
  QString m_filtro;
  bool m_soNaoMapeados = false;
  std::vector<const catalogo::Campo*> m_linhas;
};

// Paints the field label (with the red "*") and its detail line, the column selector, the
// kind tag with "Editar", the confidence bar and the steps button; edits the column selector
// with a combo box that commits as soon as a choice is made.
class DelegadoMapeamento : public QStyledItemDelegate {
  Q_OBJECT
 public:
  using QStyledItemDelegate::QStyledItemDelegate;
  void paint(QPainter* p, const QStyleOptionViewItem& opcao, const QModelIndex& indice) const override;
  QSize sizeHint(const QStyleOptionViewItem& opcao, const QModelIndex& indice) const override;
  QWidget* createEditor(QWidget* pai, const QStyleOptionViewItem& opcao,
                        const QModelIndex& indice) const override;
  void setEditorData(QWidget* editor, const QModelIndex& indice) const override;
  void setModelData(QWidget* editor, QAbstractItemModel* modelo, const QModelIndex& indice) const override;
};

class TelaMapeamento : public QWidget {
  Q_OBJECT
 public:
  TelaMapeamento(Moldura& moldura, QWidget* pai = nullptr);
  ~TelaMapeamento() override;

  QTableView* tabela() const { return m_tabela; }
  ModeloMapeamento* modelo() const { return m_modelo; }
  QLineEdit* filtro() const { return m_filtro; }
  QCheckBox* soNaoMapeados() const { return m_soNaoMapeados; }
  QPushButton* botaoRemapear() const { return m_remapear; }
  QLabel* subtitulo() const { return m_subtitulo; }
  QLabel* caixaObrigatorios() const { return m_obrigatorios; }
  QLabel* caixaTemplate() const { return m_template; }
  QLabel* colunasArquivo() const { return m_colunas; }
  QLabel* semDados() const { return m_semDados; }
  // Opens the field editor for the field (what "Editar", "Configurar" and "{n} regra(s)" do).
  EditorCampo* abrirEditor(const QString& campo);
  EditorCampo* editor() const { return m_editor; }
  // Whether the opening (template or automatic mapping) is still waiting for the aliases.
  bool abrindo() const { return m_abrindo; }

 signals:
  // The step finished opening (the mapping is in the state); tests wait on it.
  void aberta();

 protected:
  void showEvent(QShowEvent* e) override;

 private:
  void abrir();
  void remapear();
  void atualizar();
  void agendarAtualizacao();
  void cliqueNaTabela(const QModelIndex& indice);
  void aprenderAlias(const QString& campo, const QString& cabecalho);
  void falha(const QString& texto);

  Moldura& m_moldura;
  std::shared_ptr<shell::ImportacaoProvider> m_estado;
  int m_assinatura = 0;
  bool m_atualizacaoAgendada = false;
  bool m_abrindo = false;
  int m_geracao = 0;  // results of an opening that started before the last one are dropped
  QStackedWidget* m_pilha;
  QLabel* m_semDados;
  QLabel* m_subtitulo;
  QPushButton* m_remapear;
  QLabel* m_template;
  QLabel* m_obrigatorios;
  QLineEdit* m_filtro;
  QCheckBox* m_soNaoMapeados;
  QLabel* m_colunas;
  QTableView* m_tabela;
  ModeloMapeamento* m_modelo;
  QPointer<EditorCampo> m_editor;
};

// Registers the three step screens of this folder (mapping, links "De → Para" on the step "tratativas",
// rules).
void registrarPassosMapeamento();

}  // namespace quarvo::ui
