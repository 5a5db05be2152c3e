#pragma once
// The entry view: a splash with a spinner while the saved session is looked for; then the
// window mode ("app" signed in, "login" otherwise) and either the application frame (with a
// fresh wizard state) or the sign-in screen, again at every sign-in and sign-out. UI thread.
#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "host/config.h"
#include "ui/shell/dados_inicio.h"

class QStackedLayout;

namespace quarvo::api {
class ClienteApi;
class ServicoSessao;
struct Sessao;
}  // namespace quarvo::api

namespace quarvo::banco {
class Banco;
}
namespace quarvo::shell {
class ImportacaoProvider;
}

namespace quarvo::ui {

namespace kit {
class Notificacoes;
}
class Moldura;
class TelaLogin;
class ServicoAtualizacao;

class VistaEntrada : public QWidget {
  Q_OBJECT
 public:
  struct Servicos {
    api::ClienteApi* cliente = nullptr;
    api::ServicoSessao* sessao = nullptr;
    ServicoAtualizacao* atualizacao = nullptr;
    std::shared_ptr<DadosInicio> dados;
    // Creates the wizard state at each sign-in (may be empty).
    std::function<std::shared_ptr<AcoesAssistente>()> criarAssistente;
    // The local store and the notifications, handed to the frame's section screens.
    std::function<banco::Banco&()> banco;
    kit::Notificacoes* notificacoes = nullptr;
    // Applies a window mode; failures are ignored. Default: the steps of host::passosModoJanela
    // on this widget's window.
    std::function<void(host::ModoJanela)> modoJanela;
  };

  explicit VistaEntrada(Servicos servicos, QWidget* pai = nullptr);
  ~VistaEntrada() override;

  // Starts looking for the saved session (off the UI thread).
  void iniciar();

  bool carregando() const { return m_carregando; }
  Moldura* moldura() const;
  TelaLogin* telaLogin() const;
  std::optional<host::ModoJanela> modo() const { return m_modo; }

  // Applies window-mode steps to a window (what the default `modoJanela` does).
  static void aplicarModo(QWidget* janela, host::ModoJanela modo);

 signals:
  // The screen under the splash changed (frame or sign-in).
  void telaMudou();

 private:
  void aplicarSessao();
  void definirModo(host::ModoJanela modo);

  Servicos m_servicos;
  QStackedLayout* m_pilha;
  QWidget* m_splash;
  QPointer<Moldura> m_moldura;
  QPointer<TelaLogin> m_login;
  std::string m_tokenAtual;
  bool m_carregando = true;
  std::optional<host::ModoJanela> m_modo;
};

}  // namespace quarvo::ui
