#pragma once
// The reconciliation screen ("Conciliação de dados"): the tenant's work areas on the left; for
// the selected one its analysis, its temporary loads (with a review of each load's rows and the
// record editor), the links between loads, and the final import in dependency order with the
// progress of the load being sent. Every change goes through the core's reconciliation
// operations, which refuse what the area's state does not allow (a concluded area is closed);
// the screen also disables those controls. Store reads, analyses and the import run off the UI
// thread. UI thread.
#include <QPointer>
#include <QString>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "nucleo/banco/registros.h"
#include "nucleo/execucao/conciliacao.h"
#include "ui/kit/modelo_janelas.h"

class QAbstractButton;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QStackedWidget;
class QTableView;
class QToolButton;
class QVBoxLayout;

namespace quarvo::api {
class ClienteApi;
}
namespace quarvo::banco {
class Banco;
}
namespace quarvo::catalogo {
struct Catalogo;
}

namespace quarvo::ui {

namespace kit {
class BarraProgresso;
class DialogoModal;
class EstadoVazio;
class Figura;
class Notificacoes;
class Painel;
class Tag;
enum class Tom;
}  // namespace kit

// The label and tone of a status of an area, a load (job) or a row.
struct RotuloStatus {
  QString rotulo;
  kit::Tom tom;
};
RotuloStatus rotuloStatus(banco::StatusConciliacao status);
RotuloStatus rotuloStatus(banco::StatusJob status);
RotuloStatus rotuloStatus(banco::StatusLinha status);

class TelaConciliacao : public QWidget {
  Q_OBJECT
 public:
  struct Servicos {
    api::ClienteApi* cliente = nullptr;
    std::function<banco::Banco&()> banco;
    const catalogo::Catalogo* catalogo = nullptr;
    kit::Notificacoes* notificacoes = nullptr;  // null: the window's own
    std::int64_t tenantId = 0;
    std::optional<std::string> tenantNome;
    // "Adicionar carga": the frame resets the wizard, sets the area in it and opens it.
    std::function<void(std::int64_t id, const QString& nome)> adicionarCarga;
  };

  explicit TelaConciliacao(Servicos servicos, QWidget* pai = nullptr);

  // Reads the areas again and keeps the selection (the first area when there is none).
  void recarregar();
  void selecionar(std::int64_t id);

  // Actions (buttons call these).
  void abrirNovaArea();
  void criarArea(const QString& nome, const QString& descricao);
  void conferir();
  void adicionarCarga();
  void importarTudo();
  void excluirArea();
  void revisarCarga(std::int64_t jobId);
  void retirarCarga(std::int64_t jobId);
  void abrirNovoVinculo();
  void salvarVinculo();
  void excluirVinculo(std::int64_t vinculoId);
  void editarLinha(std::int64_t linha);

  // What the tests read.
  const std::vector<banco::Conciliacao>& areas() const { return m_areas; }
  std::optional<std::int64_t> selecionada() const { return m_selecionada; }
  const std::optional<banco::Conciliacao>& area() const { return m_area; }
  const std::optional<execucao::AnaliseConciliacao>& analise() const { return m_analise; }
  const std::vector<banco::Carga>& cargas() const { return m_cargas; }
  const std::vector<execucao::TotaisVinculo>& vinculos() const { return m_totaisVinculos; }
  bool importando() const { return m_importando; }
  bool ocupado() const { return m_leituras > 0 || m_importando; }
  QPushButton* botaoNova() const { return m_nova; }
  QPushButton* botaoConferir() const { return m_conferir; }
  QPushButton* botaoAdicionar() const { return m_adicionar; }
  QPushButton* botaoImportar() const { return m_importar; }
  QToolButton* botaoExcluir() const { return m_excluir; }
  QPushButton* botaoNovoVinculo() const { return m_novoVinculo; }
  QLabel* avisoAnalise() const { return m_aviso; }
  kit::Figura* figura(int i) const { return m_figuras[i]; }
  kit::Tag* tagStatus() const { return m_tagStatus; }
  QWidget* caixaProgresso() const { return m_progresso; }
  QLabel* textoProgresso() const { return m_textoProgresso; }
  kit::Painel* painelRegistros() const { return m_painelRegistros; }
  kit::ModeloJanelas<banco::JobLinha>* modeloRegistros() const { return m_registros; }
  QTableView* tabelaCargas() const { return m_tabelaCargas; }
  QTableView* tabelaRegistros() const { return m_tabelaRegistros; }
  QTableView* tabelaVinculos() const { return m_tabelaVinculos; }
  QWidget* formularioVinculo() const { return m_form; }
  QLineEdit* campoNomeVinculo() const { return m_vNome; }
  QComboBox* comboDependente() const { return m_vDependente; }
  QComboBox* comboChaveDependente() const { return m_vChaveDep; }
  QComboBox* comboReferencia() const { return m_vReferencia; }
  QComboBox* comboChaveReferencia() const { return m_vChaveRef; }
  QComboBox* comboCampoDestino() const { return m_vDestino; }
  QCheckBox* caixaObrigatorio() const { return m_vObrigatorio; }
  kit::DialogoModal* dialogoNovaArea() const { return m_dialogoArea; }
  QLineEdit* campoNomeArea() const { return m_nomeArea; }
  QPlainTextEdit* campoDescricaoArea() const { return m_descricaoArea; }
  QPushButton* botaoCriarArea() const { return m_criarArea; }
  kit::DialogoModal* editor() const { return m_editor; }
  QPlainTextEdit* textoEditor() const { return m_textoEditor; }
  QLabel* erroEditor() const { return m_erroEditor; }
  QPushButton* botaoSalvarEditor() const { return m_salvarEditor; }
  QPushButton* botaoEditar(int linha) const;
  QPushButton* botaoRevisar(int carga) const;
  QAbstractButton* botaoRetirar(int carga) const;
  QAbstractButton* botaoExcluirVinculo(int vinculo) const;

 signals:
  // The areas list was read, the selected area was loaded (tests wait on these).
  void areasCarregadas();
  void areaCarregada();
  void importacaoTerminou();

 protected:
  void showEvent(QShowEvent* e) override;

 private:
  struct DadosArea;
  void notificar(const QString& texto, const std::string& tipo);
  void carregarArea(bool analisar = true);
  void aplicarArea(const DadosArea& d);
  void aplicarAreas();
  void atualizarControles();
  void montarNovaArea();
  void montarEditor();
  QWidget* montarFormularioVinculo(QWidget* pai);
  void preencherCombos();
  void lerCamposPayload(std::int64_t jobId, QComboBox* combo);
  void limparFormulario();
  // Runs a change of the area off the UI thread, then reloads it; failures are notified.
  void alterar(std::function<void(banco::Banco&)> mudanca, QString sucesso);
  QString nomeCarga(std::int64_t jobId) const;
  bool fechada() const;

  Servicos m_servicos;
  std::vector<banco::Conciliacao> m_areas;
  std::optional<std::int64_t> m_selecionada;
  std::optional<banco::Conciliacao> m_area;
  std::optional<execucao::AnaliseConciliacao> m_analise;
  std::vector<banco::Carga> m_cargas;
  std::vector<execucao::TotaisVinculo> m_totaisVinculos;
  std::optional<std::int64_t> m_cargaRevisada;
  bool m_importando = false;
  int m_leituras = 0;
  int m_geracaoAreas = 0;
  int m_geracaoArea = 0;

  QPushButton* m_nova;
  QVBoxLayout* m_listaAreas;
  QLabel* m_semAreas;
  QStackedWidget* m_principal;
  QWidget* m_vazioPrincipal;
  QWidget* m_conteudo;
  QLabel* m_tituloArea;
  kit::Tag* m_tagStatus;
  QLabel* m_descricao;
  QPushButton* m_conferir;
  QPushButton* m_adicionar;
  QPushButton* m_importar;
  QToolButton* m_excluir;
  QLabel* m_aviso;
  kit::Figura* m_figuras[6];
  QWidget* m_progresso;
  QLabel* m_textoProgresso;
  kit::BarraProgresso* m_barraProgresso;
  kit::Painel* m_painelCargas;
  QStackedWidget* m_pilhaCargas;
  QTableView* m_tabelaCargas;
  kit::ModeloJanelas<banco::Carga>* m_modeloCargas;
  kit::Painel* m_painelRegistros;
  QTableView* m_tabelaRegistros;
  kit::ModeloJanelas<banco::JobLinha>* m_registros;
  kit::Painel* m_painelVinculos;
  QPushButton* m_novoVinculo;
  QStackedWidget* m_pilhaVinculos;
  QTableView* m_tabelaVinculos;
  kit::ModeloJanelas<execucao::TotaisVinculo>* m_modeloVinculos;
  QWidget* m_form;
  QLineEdit* m_vNome;
  QComboBox* m_vDependente;
  QComboBox* m_vChaveDep;
  QComboBox* m_vReferencia;
  QComboBox* m_vChaveRef;
  QComboBox* m_vDestino;
  QCheckBox* m_vObrigatorio;
  kit::DialogoModal* m_dialogoArea = nullptr;
  QLineEdit* m_nomeArea = nullptr;
  QPlainTextEdit* m_descricaoArea = nullptr;
  QPushButton* m_criarArea = nullptr;
  kit::DialogoModal* m_editor = nullptr;
  QPlainTextEdit* m_textoEditor = nullptr;
  QLabel* m_erroEditor = nullptr;
  QPushButton* m_salvarEditor = nullptr;
  std::int64_t m_linhaEditada = 0;
  std::int64_t m_jobEditado = 0;
};

}  // namespace quarvo::ui
