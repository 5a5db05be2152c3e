#pragma once
// The history screen ("Histórico"): the 200 newest jobs of this computer in a table, each with
// its detail and its removal; reloads whenever it is shown (so a run that ended in the wizard
// shows up), on "Atualizar" and after any action of a detail. Opened with a job id (home's
// "Retomar"), it opens that job's detail once. UI thread.
#include <QHash>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <cstdint>
#include <functional>

#include "nucleo/banco/registros.h"
#include "ui/historico/detalhe_job.h"
#include "ui/kit/modelo_janelas.h"

class QTableView;
class QPushButton;
class QStackedWidget;

namespace quarvo::ui {

namespace kit {
class EstadoVazio;
}

class TelaHistorico : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kLimiteJobs = 200;

  // `pedido` answers the job asked by the frame (empty when none) and consumes it.
  TelaHistorico(DetalheJob::Servicos servicos, std::function<QString()> pedido, QWidget* pai = nullptr);

  void recarregar();
  // Opens the detail of a job of the loaded list (nothing when it is not there).
  DetalheJob* abrirDetalhe(std::int64_t jobId);
  // Asks, then removes the job from the local history.
  void remover(std::int64_t jobId);

  DetalheJob* detalhe() const { return m_detalhe.data(); }
  QTableView* tabela() const { return m_tabela; }
  kit::ModeloJanelas<banco::Job>* modelo() const { return m_modelo; }
  kit::EstadoVazio* vazio() const { return m_vazio; }
  QPushButton* botaoAtualizar() const { return m_atualizar; }
  // The "Detalhes" and remove buttons of a row (made once the row has come into view).
  QPushButton* botaoDetalhes(int linha) const;
  QPushButton* botaoRemover(int linha) const;

 signals:
  // The list was read (tests wait on it).
  void recarregado();

 protected:
  void showEvent(QShowEvent* e) override;
  bool eventFilter(QObject* o, QEvent* e) override;

 private:
  void aoCarregar(const QString& falha);
  // The buttons of the rows in view and a few around them; rows that have them are skipped.
  void criarAcoesVisiveis();
  void criarAcoes(int de, int ate);
  void notificar(const QString& texto, bool erro);

  DetalheJob::Servicos m_servicos;
  std::function<QString()> m_pedido;
  QString m_jobPedido;
  kit::ModeloJanelas<banco::Job>* m_modelo;
  QTableView* m_tabela;
  QStackedWidget* m_pilha;
  kit::EstadoVazio* m_vazio;
  QPushButton* m_atualizar;
  QPointer<DetalheJob> m_detalhe;
  // Details whose continuation or undo still runs after they were closed.
  QHash<std::int64_t, QPointer<DetalheJob>> m_ocupados;
};

}  // namespace quarvo::ui
