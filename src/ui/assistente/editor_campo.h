#pragma once
// The field editor of the mapping step: where the field's value comes from (seven source kinds
// with their controls, the conditional rules editor), its transformation steps with the step
// picker, and a preview over the sample's first rows. Every change is written at once into the
// wizard state; there is no cancel. Closed by its close button, a click outside or "Concluir".
// UI thread.
#include <QList>
#include <memory>
#include <string>
#include <vector>

#include "nucleo/mapeamento/mapeamento_campo.h"
#include "ui/kit/dialogo_modal.h"

class QComboBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QVBoxLayout;
class QWidget;

namespace quarvo::catalogo {
struct Campo;
}
namespace quarvo::shell {
class ImportacaoProvider;
}

namespace quarvo::ui {

class EditorCampo : public kit::DialogoModal {
  Q_OBJECT
 public:
  EditorCampo(std::shared_ptr<shell::ImportacaoProvider> estado, std::string campo, QWidget* qualquer);
  ~EditorCampo() override;

  const std::string& campo() const { return m_campo; }
  QComboBox* tipoOrigem() const { return m_tipo; }
  QWidget* controlesOrigem() const { return m_origem; }
  // The formula box and its error line (kind "expressao" only; null otherwise).
  QPlainTextEdit* caixaExpressao() const { return m_expressao; }
  QLabel* erroFormula() const { return m_erroFormula; }
  QLabel* tituloTratativas() const { return m_tituloTratativas; }
  QPushButton* botaoAdicionar() const { return m_adicionar; }
  // The step picker (hidden until " Adicionar"): group buttons and the entries of the group.
  QWidget* seletor() const { return m_seletor; }
  QList<QPushButton*> gruposSeletor() const { return m_grupos; }
  QList<QPushButton*> entradasSeletor() const { return m_entradas; }
  QWidget* listaTratativas() const { return m_tratativas; }
  QLabel* previa() const { return m_previa; }
  QPushButton* botaoConcluir() const { return m_concluir; }
  QString grupoSeletor() const { return m_grupo; }

  // What the picker and the source selector do, for tests that drive them by name.
  void escolherGrupo(const QString& grupo);

 private:
  mapeamento::Mapeamento atual() const;
  const catalogo::Campo* campoDestino() const;
  void gravarOrigem(const mapeamento::OrigemMapeamento& origem);
  void gravarTratativas(const std::vector<mapeamento::Tratativa>& tratativas);
  void montarOrigem();
  void montarTratativas();
  void montarEntradasSeletor();
  void alternarSeletor();
  void estadoMudou();
  void atualizarPrevia();
  void atualizarErroFormula();
  QComboBox* seletorColuna(int indice);

  std::shared_ptr<shell::ImportacaoProvider> m_estado;
  std::string m_campo;
  int m_assinatura = 0;
  QComboBox* m_tipo = nullptr;
  QWidget* m_origem = nullptr;
  QVBoxLayout* m_layoutOrigem = nullptr;
  QPlainTextEdit* m_expressao = nullptr;
  QLabel* m_erroFormula = nullptr;
  QLabel* m_tituloTratativas = nullptr;
  QPushButton* m_adicionar = nullptr;
  QWidget* m_seletor = nullptr;
  QWidget* m_entradasSeletor = nullptr;
  QList<QPushButton*> m_grupos;
  QList<QPushButton*> m_entradas;
  QString m_grupo = QStringLiteral("Texto");
  QWidget* m_tratativas = nullptr;
  QLabel* m_previa = nullptr;
  QPushButton* m_concluir = nullptr;
  // Structure last drawn: controls are rebuilt only when it changes, so typing keeps focus.
  std::string m_tipoDesenhado;
  std::size_t m_partesDesenhadas = 0;
  std::vector<std::string> m_passosDesenhados;
};

}  // namespace quarvo::ui
