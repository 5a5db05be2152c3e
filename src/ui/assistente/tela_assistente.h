#pragma once
// The section "importar": the wizard's frame. The step bar (one button per step, the current
// one marked, done ones checked, steps past `passoMaximo` disabled), the current step's screen
// and the footer ("Salvar como template", the step's blocking reason, "Voltar", "Continuar").
// Everything it shows comes from the shared wizard state, redrawn on each change; the blocking
// reason is the state's own. Each step's screen is built once, the first time the step is shown,
// from the factory registered for its key, and lives as long as the frame, so a step keeps its
// view state when the user moves away and back. UI thread.
#include <QHash>
#include <QString>
#include <QWidget>
#include <memory>

class QLabel;
class QPushButton;
class QStackedWidget;

namespace quarvo::shell {
class ImportacaoProvider;
}

namespace quarvo::ui {

class Moldura;
class DialogoSalvarTemplate;
namespace kit {
class BarraPassos;
class Botao;
}  // namespace kit

class TelaAssistente : public QWidget {
  Q_OBJECT
 public:
  // Uses the frame's wizard state; without one (a frame built alone) it keeps a state of its own.
  explicit TelaAssistente(Moldura& moldura, QWidget* pai = nullptr);
  ~TelaAssistente() override;

  shell::ImportacaoProvider& estado() const { return *m_estado; }
  kit::BarraPassos* barra() const { return m_barra; }
  QPushButton* botaoSalvarTemplate() const;
  QPushButton* botaoVoltar() const { return m_voltar; }
  QPushButton* botaoContinuar() const { return m_continuar; }
  QLabel* rotuloMotivo() const { return m_motivo; }
  // The screen of a step once it was built, or nullptr.
  QWidget* telaPasso(const QString& chave) const { return m_telas.value(chave); }
  QWidget* telaAtual() const;

  // Opens the save-template dialog (the footer's button does the same).
  void abrirSalvarTemplate();
  DialogoSalvarTemplate* dialogoSalvarTemplate() const { return m_dialogo; }

 signals:
  // The step shown changed (tests and the step screens' neighbours wait on it).
  void passoMostrado(const QString& chave);

 private:
  void atualizar();
  QWidget* telaDoPasso(const QString& chave);

  Moldura& m_moldura;
  std::shared_ptr<shell::ImportacaoProvider> m_estado;
  int m_assinatura = 0;
  kit::BarraPassos* m_barra;
  QStackedWidget* m_pilha;
  QHash<QString, QWidget*> m_telas;
  kit::Botao* m_salvar;
  QLabel* m_motivo;
  QPushButton* m_voltar;
  QPushButton* m_continuar;
  DialogoSalvarTemplate* m_dialogo = nullptr;
  QString m_passoMostrado;
  bool m_atualizando = false;
  bool m_deNovo = false;
};

}  // namespace quarvo::ui
