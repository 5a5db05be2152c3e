#pragma once
// Builds the user interface inside the program's window, from the outside in: the stored
// theme (before anything is drawn), the notifications, the update service (with its one silent
// start-up check), the session service and the entry view. UI thread; lives as long as the
// window.
#include <QObject>
#include <functional>
#include <memory>

#include "host/config.h"

class QWidget;

namespace quarvo::api {
class ClienteApi;
class ServicoSessao;
}  // namespace quarvo::api
namespace quarvo::banco {
class Banco;
}
namespace quarvo::host {
class ArmazenamentoLocal;
}

namespace quarvo::ui {

namespace kit {
class Notificacoes;
}
class FacilidadeAtualizacao;
class ServicoAtualizacao;
class VistaEntrada;

class Aplicacao : public QObject {
  Q_OBJECT
 public:
  struct Janela {
    QWidget* janela = nullptr;  // the top-level window
    // Puts the entry view in the window's content area (default: a layout filling the window).
    std::function<void(QWidget*)> definirConteudo;
    // The window's mode operation (default: VistaEntrada::aplicarModo on the window).
    std::function<void(host::ModoJanela)> modoJanela;
  };
  // What the interface talks to. Empty members mean the program's own: the default API
  // client, the per-user storage, the local store and the configured updater. Whatever is
  // given must outlive the Aplicacao.
  struct Servicos {
    api::ClienteApi* cliente = nullptr;
    host::ArmazenamentoLocal* armazenamento = nullptr;
    std::function<banco::Banco&()> banco;
    std::function<std::unique_ptr<FacilidadeAtualizacao>()> atualizador;
  };
  explicit Aplicacao(Janela janela);
  Aplicacao(Janela janela, Servicos servicos);
  ~Aplicacao() override;

  // Starts looking for the saved session and the start-up update check.
  void iniciar();

  VistaEntrada* entrada() const { return m_entrada; }
  ServicoAtualizacao* atualizacao() const { return m_atualizacao; }
  kit::Notificacoes* notificacoes() const { return m_notificacoes; }
  api::ServicoSessao* sessao() const { return m_sessao.get(); }

 private:
  std::unique_ptr<api::ServicoSessao> m_sessao;
  kit::Notificacoes* m_notificacoes = nullptr;
  ServicoAtualizacao* m_atualizacao = nullptr;
  VistaEntrada* m_entrada = nullptr;
};

}  // namespace quarvo::ui
