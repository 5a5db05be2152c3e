#pragma once
// The frame's wizard operations over the wizard state (ImportacaoProvider): one state per
// signed-in frame, shared with the import screen that lands later. UI thread only; the store
// function is called on the UI thread when a template is applied (a short blocking read).
#include <functional>
#include <memory>

#include "ui/shell/dados_inicio.h"

namespace quarvo::banco {
class Banco;
}
namespace quarvo::shell {
class ImportacaoProvider;
}

namespace quarvo::ui {

class AssistenteProvider : public AcoesAssistente {
 public:
  AssistenteProvider(std::shared_ptr<shell::ImportacaoProvider> estado, std::function<banco::Banco&()> banco);

  void reiniciar() override;
  // False when the template is gone, its destination is unknown or the store fails (the
  // state is then left as it was), with the reason in `motivo`.
  bool aplicarTemplate(const std::string& id, std::string& motivo) override;
  void escolherDestino(const std::string& chave) override;
  void definirConciliacao(const std::string& id, const std::string& nome) override;

  const std::shared_ptr<shell::ImportacaoProvider>& estado() const { return m_estado; }

 private:
  std::shared_ptr<shell::ImportacaoProvider> m_estado;
  std::function<banco::Banco&()> m_banco;
};

}  // namespace quarvo::ui
