#pragma once
// The update dialog: shown while an update is held and the state is not idle; its body and
// buttons follow the update state (available, downloading, ready, error). UI thread.
#include "ui/kit/dialogo_modal.h"

class QLabel;
class QPlainTextEdit;

namespace quarvo::ui {

namespace kit {
class BarraProgresso;
}
class ServicoAtualizacao;

class DialogoAtualizacao : public kit::DialogoModal {
  Q_OBJECT
 public:
  DialogoAtualizacao(ServicoAtualizacao& servico, QWidget* janela);

  QLabel* linhaVersao() const { return m_versao; }
  QLabel* linhaEstado() const { return m_estadoTexto; }
  kit::BarraProgresso* barra() const { return m_barra; }

 private:
  void sincronizar();

  ServicoAtualizacao& m_servico;
  QLabel* m_versao;
  QLabel* m_novidadesRotulo;
  QPlainTextEdit* m_novidades;
  kit::BarraProgresso* m_barra;
  QLabel* m_estadoTexto;
  int m_ultimoEstado = -1;
};

}  // namespace quarvo::ui
