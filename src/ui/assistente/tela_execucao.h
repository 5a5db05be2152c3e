#pragma once
// The wizard's step "execucao": prepares the job from the wizard's configuration and sends it
// with the import engine, both on a thread of their own, showing the preparation bar, the live
// progress (counts, rate, remaining time, the 40 most recent errors) and the actions of each
// state — "Pausar", "Cancelar", "Retomar" through the engine's own requests; the report, the
// reprocessing of errors, the undo and "Nova importação" afterwards. With a reconciliation
// area the job is only prepared and added to it.
//
// A run goes on while the user visits other steps or sections (the screen lives as long as
// the wizard frame); it is registered with ExecucoesAtivas so that closing the window pauses
// it first. Progress reaches the screen through queued calls at most about 10 times a second.
// UI thread.
#include <QPointer>
#include <QWidget>
#include <deque>
#include <memory>
#include <optional>
#include <utility>

#include "nucleo/banco/registros.h"
#include "nucleo/execucao/motor_importacao.h"
#include "ui/shell/moldura.h"

class QLabel;
class QTableView;
class QVBoxLayout;
class QHBoxLayout;

namespace quarvo::ui {

namespace kit {
class Botao;
class Painel;
class BarraProgresso;
class CaixaMensagem;
}  // namespace kit
class ModeloTabelaTexto;
class BarraPartes;

class TelaExecucao : public QWidget {
  Q_OBJECT
 public:
  enum class Estado { pronto, preparando, adicionada, executando, pausado, cancelado, concluido };

  TelaExecucao(Moldura& moldura, QWidget* pai = nullptr);
  ~TelaExecucao() override;

  void iniciar();
  void pausar();
  void retomar();
  void cancelar();
  void exportarRelatorio();
  void reprocessarErros();
  void desfazer();
  void novaImportacao();

  Estado estado() const { return m_estadoTela; }
  static QString textoEstado(Estado e);
  const std::optional<execucao::ProgressoMotor>& progresso() const { return m_progresso; }
  const std::deque<std::pair<std::int64_t, std::string>>& erros() const { return m_erros; }

  // Controls, for tests.
  kit::Botao* botaoIniciar() const { return m_botaoIniciar; }
  kit::Botao* botaoPausar() const { return m_botaoPausar; }
  kit::Botao* botaoCancelar() const { return m_botaoCancelar; }
  kit::Botao* botaoRetomar() const { return m_botaoRetomar; }
  kit::Botao* botaoRelatorio() const { return m_botaoRelatorio; }
  kit::Botao* botaoReprocessar() const { return m_botaoReprocessar; }
  kit::Botao* botaoDesfazer() const { return m_botaoDesfazer; }
  kit::Botao* botaoNova() const { return m_botaoNova; }
  QLabel* titulo() const { return m_titulo; }
  QLabel* tituloProgresso() const;
  QLabel* linhaResumo() const { return m_linhaResumo; }
  QLabel* textoRestante() const { return m_restante; }
  ModeloTabelaTexto* modeloErros() const { return m_modeloErros; }

  struct Execucao;

 signals:
  void estadoMudou(quarvo::ui::TelaExecucao::Estado estado);
  // An action after a run (report, reprocessing, undo) ended; tests wait on it.
  void acaoTerminou();

 private:
  void mudarEstado(Estado e);
  void atualizar();
  void atualizarProgresso();
  void aplicarFinal(banco::StatusJob estadoMotor, const banco::ContagemLinhas& contagem);
  void falhar(const QString& erro);
  void notificar(const QString& texto, int tipo);
  void rodarMotor(bool reabrirAntes);
  void encerrarRegistro();
  bool temExclusao() const;

  Moldura::Contexto m_ctx;
  int m_assinatura = 0;
  Estado m_estadoTela = Estado::pronto;
  std::shared_ptr<Execucao> m_execucao;
  std::optional<execucao::ProgressoMotor> m_progresso;
  std::deque<std::pair<std::int64_t, std::string>> m_erros;
  std::int64_t m_prepFeitas = 0, m_prepTotal = 0;
  std::optional<std::int64_t> m_jobId;
  std::optional<catalogo::Destino> m_destino;  // of the job shown
  bool m_ocupado = false;                      // an action after the run is going on

  QLabel* m_titulo;
  QLabel* m_subtitulo;
  kit::Botao* m_botaoIniciar;
  kit::Botao* m_botaoPausar;
  kit::Botao* m_botaoCancelar;
  kit::Botao* m_botaoRetomar;
  kit::CaixaMensagem* m_semSimulacao;
  kit::Painel* m_resumo;
  QWidget* m_figurasResumo;
  QLabel* m_linhaResumo;
  QLabel* m_adicionada;
  kit::Painel* m_preparando;
  kit::BarraProgresso* m_barraPreparo;
  QLabel* m_textoPreparo;
  kit::Painel* m_painelProgresso;
  QLabel* m_percentual;
  BarraPartes* m_barra;
  QLabel* m_contagens;
  QLabel* m_velocidade;
  QLabel* m_restante;
  QWidget* m_botoesFinais;
  kit::Botao* m_botaoRelatorio;
  kit::Botao* m_botaoReprocessar;
  kit::Botao* m_botaoDesfazer;
  kit::Botao* m_botaoNova;
  kit::CaixaMensagem* m_semErros;
  kit::Painel* m_painelErros;
  ModeloTabelaTexto* m_modeloErros;
  QTableView* m_tabelaErros;
};

}  // namespace quarvo::ui
