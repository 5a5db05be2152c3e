#pragma once
// The job detail, a modal over the history: the job's counts, its error rows and technical log
// (read in windows off the UI thread), and what can be done with it: continue sending its
// pending rows (with a progress bar and "Pausar"), put its failed rows back in the queue,
// export its report and undo it. Every action runs off the UI thread; the buttons that change
// rows are disabled while a continuation or an undo runs, so they never overlap for the job.
// UI thread.
#include <QPointer>
#include <QString>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include "nucleo/banco/registros.h"
#include "nucleo/execucao/motor_importacao.h"
#include "ui/kit/dialogo_modal.h"
#include "ui/kit/modelo_janelas.h"

class QLabel;
class QPushButton;
class QTableView;
class QScrollArea;

namespace quarvo::api {
class ClienteApi;
}
namespace quarvo::banco {
class Banco;
}
namespace quarvo::catalogo {
struct Catalogo;
}
namespace quarvo::execucao {
class ContinuacaoJob;
}

namespace quarvo::ui {

namespace kit {
class Figura;
class Painel;
class Notificacoes;
}  // namespace kit
class BarraPartes;

class DetalheJob : public kit::DialogoModal {
  Q_OBJECT
 public:
  struct Servicos {
    api::ClienteApi* cliente = nullptr;
    std::function<banco::Banco&()> banco;
    const catalogo::Catalogo* catalogo = nullptr;
    kit::Notificacoes* notificacoes = nullptr;  // null: the window's own
  };

  DetalheJob(const banco::Job& job, Servicos servicos, QWidget* qualquer);
  ~DetalheJob() override;

  std::int64_t jobId() const { return m_job.id; }
  const banco::Job& job() const { return m_job; }
  // A continuation or an undo is running.
  bool ocupado() const { return m_continuando || m_desfazendo; }
  bool continuando() const { return m_continuando; }
  bool desfazendo() const { return m_desfazendo; }
  const banco::ContagemLinhas& contagem() const { return m_contagem; }

  // Reads the counts, the error rows and the log again.
  void recarregar();

  // The actions of the buttons.
  void continuar();
  void pausar();
  void reabrirErros();
  void exportarRelatorio();
  void desfazer();

  QPushButton* botaoContinuar() const { return m_continuar; }
  QPushButton* botaoPausar() const { return m_pausar; }
  QPushButton* botaoReabrir() const { return m_reabrir; }
  QPushButton* botaoDesfazer() const { return m_desfazer; }
  QPushButton* botaoExportar() const { return m_exportar; }
  QLabel* avisoSemExclusao() const { return m_semExclusao; }
  kit::Figura* figura(int i) const { return m_figuras[i]; }
  QWidget* caixaProgresso() const { return m_progresso; }
  kit::Painel* painelErros() const { return m_painelErros; }
  kit::Painel* painelLog() const { return m_painelLog; }
  QTableView* tabelaErros() const { return m_tabelaErros; }
  QTableView* tabelaLog() const { return m_tabelaLog; }
  kit::ModeloJanelas<banco::JobLinha>* modeloErros() const { return m_erros; }
  kit::ModeloJanelas<banco::EntradaLog>* modeloLog() const { return m_log; }

 signals:
  // The job's rows changed (the history reloads).
  void jobMudou();
  // The counts were read (tests wait on it).
  void contagemLida();
  // A continuation or an undo ended (successfully or not).
  void acaoTerminou();

 private:
  void notificar(const QString& texto, const std::string& tipo);
  void aplicarContagem(const banco::ContagemLinhas& c);
  void aplicarProgresso(const execucao::ProgressoMotor& p);
  void atualizarBotoes();
  bool destinoPermiteExclusao() const;
  // The body as tall as its content, up to two thirds of the window (then it scrolls).
  void ajustarAltura();

  banco::Job m_job;
  Servicos m_servicos;
  banco::ContagemLinhas m_contagem;
  bool m_contagemLida = false;
  bool m_continuando = false;
  bool m_desfazendo = false;
  int m_errosNotificados = 0;
  int m_geracao = 0;
  std::shared_ptr<execucao::ContinuacaoJob> m_continuacao;
  std::shared_ptr<std::atomic<bool>> m_sinalDesfazer;

  QLabel* m_subtitulo;
  QScrollArea* m_rolagem;
  QWidget* m_pagina;
  kit::Figura* m_figuras[4];
  QWidget* m_progresso;
  BarraPartes* m_barra;
  QLabel* m_textoProgresso;
  QPushButton* m_continuar;
  QPushButton* m_pausar;
  QPushButton* m_reabrir;
  QPushButton* m_desfazer;
  QPushButton* m_exportar;
  QLabel* m_semExclusao;
  kit::Painel* m_painelErros;
  QTableView* m_tabelaErros;
  kit::ModeloJanelas<banco::JobLinha>* m_erros;
  kit::Painel* m_painelLog;
  QTableView* m_tabelaLog;
  kit::ModeloJanelas<banco::EntradaLog>* m_log;
};

}  // namespace quarvo::ui
