#pragma once
// The modal "Salvar como template": name (prefilled, focused), optional description, the box
// that explains what a template is, "Cancelar" and "Salvar". Saving writes the template to the
// local store off the UI thread (updating the wizard's template when it has one), then records
// it in the wizard state, notifies "Template salvo" and closes; a failure shows the store's
// text as an error notification and leaves the dialog open and the state unchanged. UI thread.
#include <memory>

#include "ui/kit/dialogo_modal.h"

class QLineEdit;
class QPlainTextEdit;
class QLabel;

namespace quarvo::shell {
class ImportacaoProvider;
}

namespace quarvo::ui {

class Moldura;

class DialogoSalvarTemplate : public kit::DialogoModal {
  Q_OBJECT
 public:
  DialogoSalvarTemplate(Moldura& moldura, std::shared_ptr<shell::ImportacaoProvider> estado,
                        QWidget* qualquer);

  // Fills the fields from the state (name, empty description, the box's destination) and shows.
  void abrir();
  void salvar();
  bool salvando() const { return m_salvando; }

  QLineEdit* campoNome() const { return m_nome; }
  QPlainTextEdit* campoDescricao() const { return m_descricao; }
  QLabel* caixaInformacao() const { return m_info; }
  QPushButton* botaoSalvar() const { return m_salvar; }
  QPushButton* botaoCancelar() const { return m_cancelar; }

 signals:
  // The template was saved and recorded in the state (tests wait on it).
  void salvo(qint64 id);
  // Saving failed with this text (shown as an error notification as well).
  void falhou(const QString& texto);

 private:
  void atualizarBotao();

  Moldura& m_moldura;
  std::shared_ptr<shell::ImportacaoProvider> m_estado;
  QLineEdit* m_nome;
  QPlainTextEdit* m_descricao;
  QLabel* m_info;
  QPushButton* m_salvar;
  QPushButton* m_cancelar;
  bool m_salvando = false;
};

}  // namespace quarvo::ui
