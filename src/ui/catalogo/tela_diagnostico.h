#pragma once
// The section "diagnostico": the platform's diagnosis of the catalog against the tenant's
// tables. Asked on entry and on "Verificar de novo", off the UI thread; an answer that does
// not come shows the failure panel over the previous result. The figures, the mode ("Só
// pendências" / "Todos"), the filter and the table of entries with their findings; which
// entries show and their findings come from the core. UI thread.
#include <QWidget>
#include <optional>

#include "nucleo/api/diagnostico.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QTableView;
class QStackedWidget;
class QFrame;

namespace quarvo::ui {

class Moldura;
class ModeloDiagnostico;
namespace kit {
class Figura;
class Painel;
class EstadoVazio;
class Chip;
}  // namespace kit

class TelaDiagnostico : public QWidget {
  Q_OBJECT
 public:
  explicit TelaDiagnostico(Moldura& moldura, QWidget* pai = nullptr);

  // Asks the platform again (what the button does); ignored while a request runs.
  void verificar();
  void definirModo(api::ModoDiagnostico modo);

  QPushButton* botaoVerificar() const { return m_verificar; }
  QFrame* painelFalha() const { return m_falha; }
  kit::Figura* figuraEmOrdem() const { return m_emOrdem; }
  kit::Figura* figuraComPendencia() const { return m_comPendencia; }
  kit::Figura* figuraTotal() const { return m_total; }
  kit::Painel* painelLista() const { return m_lista; }
  QLineEdit* campoFiltro() const { return m_filtro; }
  QPushButton* botaoPendencias() const;
  QPushButton* botaoTodos() const;
  QTableView* tabela() const { return m_tabela; }
  kit::EstadoVazio* estadoVazio() const { return m_vazio; }
  QWidget* areaResultado() const { return m_resultado; }

 signals:
  // A request ended (answer or failure); tests wait on it.
  void verificado(bool respondeu);

 protected:
  void showEvent(QShowEvent* e) override;

 private:
  void aplicar(std::optional<api::Diagnostico> diagnostico);
  void atualizarLinhas();

  Moldura& m_moldura;
  QPushButton* m_verificar;
  QFrame* m_falha;
  QWidget* m_resultado;
  kit::Figura* m_emOrdem;
  kit::Figura* m_comPendencia;
  kit::Figura* m_total;
  kit::Painel* m_lista;
  QLineEdit* m_filtro;
  kit::Chip* m_pendencias;
  kit::Chip* m_todos;
  QStackedWidget* m_corpoLista;
  QTableView* m_tabela;
  ModeloDiagnostico* m_modelo;
  kit::EstadoVazio* m_vazio;
  std::optional<api::Diagnostico> m_diagnostico;
  api::ModoDiagnostico m_modo = api::ModoDiagnostico::Problemas;
  bool m_verificando = false;
  int m_geracao = 0;
};

}  // namespace quarvo::ui
