#pragma once
// The wizard's step "simulacao": runs the simulation of the whole file off the UI thread (block
// by block, " Simulando… {p}%"), shows its figures, alerts, link values without a record,
// problem groups and corrections, compares the rows that already exist on the platform with
// what it holds ("O que muda nos registros existentes", whose check boxes choose the fields
// that may overwrite), previews the payload of a sample row and exports the error workbook.
//
// The result lives in the wizard state; the screen keeps the run's flag and percentage, the
// comparison and the preview's choice. Leaving the step (hiding the screen) or starting
// another simulation aborts the running one, whose result is then dropped. UI thread.
#include <QPointer>
#include <QWidget>
#include <atomic>
#include <memory>
#include <optional>

#include "nucleo/execucao/conferencia.h"
#include "ui/shell/moldura.h"

class QLabel;
class QComboBox;
class QPlainTextEdit;
class QTableView;
class QVBoxLayout;

namespace quarvo::ui {

namespace kit {
class Botao;
class Painel;
class EstadoVazio;
}  // namespace kit
class ModeloTabelaTexto;

class TelaSimulacao : public QWidget {
  Q_OBJECT
 public:
  TelaSimulacao(Moldura& moldura, QWidget* pai = nullptr);
  ~TelaSimulacao() override;

  void simular();
  void conferir();
  void exportarErros();
  // The preview's row, by position in the selector (-1: none).
  void escolherLinhaPreview(int posicao);

  bool simulando() const { return m_simulando; }
  int percentual() const { return m_percentual; }
  bool conferindo() const { return m_conferindo; }
  const std::optional<execucao::ResultadoConferencia>& conferencia() const { return m_conferencia; }

  kit::Botao* botaoSimular() const { return m_botaoSimular; }
  kit::Botao* botaoExportar() const { return m_botaoExportar; }
  kit::Botao* botaoConferir() const { return m_botaoConferir; }
  QComboBox* seletorPreview() const { return m_seletor; }
  QPlainTextEdit* textoPreview() const { return m_json; }
  QWidget* painelComparacao() const;
  ModeloTabelaTexto* modeloMudancas() const { return m_modeloMudancas; }

 signals:
  // A run or a comparison ended (with a result, a failure or dropped); tests wait on them.
  void simulacaoTerminou();
  void conferenciaTerminou();

 protected:
  void hideEvent(QHideEvent* e) override;

 private:
  void aoMudarEstado();
  void abortar();
  void atualizarCabecalho();
  void montarResultado();
  void montarComparacao();
  void montarPreview();
  void alternarCampo(int linha);
  void notificar(const QString& texto, int tipo);

  std::shared_ptr<shell::ImportacaoProvider> m_estado;
  api::ClienteApi* m_cliente;
  QPointer<kit::Notificacoes> m_notificacoes;
  int m_assinatura = 0;

  bool m_simulando = false;
  int m_percentual = 0;
  int m_geracao = 0;
  std::shared_ptr<std::atomic<bool>> m_sinal;
  const void* m_origemSimulada = nullptr;
  bool m_mostrando = false;  // the result part shows a result
  bool m_novo = false;       // this screen just put a new result in the state

  bool m_conferindo = false;
  int m_geracaoConferencia = 0;
  std::optional<execucao::ResultadoConferencia> m_conferencia;
  std::vector<std::string> m_camposTabela;

  kit::Botao* m_botaoSimular;
  kit::Botao* m_botaoExportar;
  kit::EstadoVazio* m_vazio;
  QWidget* m_resultado;
  QVBoxLayout* m_layoutResultado;
  kit::Painel* m_comparacao;
  kit::Botao* m_botaoConferir;
  QWidget* m_corpoComparacao;
  QVBoxLayout* m_layoutComparacao;
  ModeloTabelaTexto* m_modeloMudancas;
  QTableView* m_tabelaMudancas;
  kit::Painel* m_preview;
  QComboBox* m_seletor;
  QPlainTextEdit* m_json;
  QLabel* m_dicaPreview;
};

}  // namespace quarvo::ui
