#pragma once
// The signed-in session (Sessao) and the service that owns it: restoring the saved session at
// start, signing in by password, applying the answer of any sign-in method, signing out, and
// the remembered e-mail.
//
// Threads: every member of ServicoSessao may be called from any thread (the state is guarded);
// signIn blocks for a network round trip, so screens call it off the UI thread. The change
// callback runs on the thread that made the change.
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "host/armazenamento_local.h"
#include "nucleo/api/cliente_api.h"

namespace quarvo::api {

struct Sessao {
  std::string token;
  Json user = Json::object();    // kept whole; name, first_name, last_name, username, email, avatar_url
  Json tenant = Json::object();  // kept whole; id and name
};

// {"token", "user", "tenant"}.
Json paraJson(const Sessao& sessao);
// The Sessao of a saved JSON value; nullopt unless it is an object with a non-empty text
// `token` (user and tenant, when objects, are kept).
std::optional<Sessao> sessaoDeJson(const Json& j);

inline constexpr std::string_view kErroEntrarGenerico = "Não foi possível entrar.";

class ServicoSessao {
 public:
  // Both objects must outlive the service.
  ServicoSessao(ClienteApi& cliente, host::ArmazenamentoLocal& armazenamento);

  // Start of the program: reads the saved session; when it unseals to a valid Sessao it becomes
  // current and its credentials go to the client. Anything unreadable counts as no session.
  // Afterwards loading() is false.
  void restaurar();
  bool loading() const;
  std::optional<Sessao> session() const;

  // POST "/api/membership/auth/login" without credentials, then applySession of the answer's
  // `data`. Throws ApiError as the client does; an answer without a usable `data` throws
  // std::runtime_error.
  Sessao signIn(std::string_view username, std::string_view password,
                std::optional<std::string_view> tenantCode = std::nullopt);

  // Builds the Sessao of a sign-in answer's `data` (`access_token`, `user`, `tenant` with
  // `id`), gives the client its credentials, saves it and makes it current. Throws
  // std::runtime_error when `data` lacks a token or a tenant id (nothing changes then).
  Sessao applySession(const Json& data);

  // Removes the saved session, clears the client's credentials and the current session. The
  // remembered e-mail stays.
  void signOut();

  // The remembered e-mail ("" when none or unreadable).
  std::string emailLembrado() const;
  void lembrarEmail(std::string_view email);
  void esquecerEmail();

  // Called after every change of the current session (sign-in, restore, sign-out).
  void aoMudar(std::function<void(const std::optional<Sessao>&)> callback);

 private:
  void notificar();

  ClienteApi& m_cliente;
  host::ArmazenamentoLocal& m_armazenamento;
  mutable std::mutex m_mutex;
  bool m_loading = true;
  std::optional<Sessao> m_sessao;
  std::function<void(const std::optional<Sessao>&)> m_aoMudar;
};

// The password tab's submit: trims the e-mail, signs in; on success remembers the e-mail when
// `lembrar` is set and forgets it otherwise. Answers nullopt on success, else the text for the
// error box (the ApiError message, or "Não foi possível entrar."). Blocks; any thread.
std::optional<std::string> entrarComSenha(ServicoSessao& servico, std::string_view email,
                                          std::string_view senha, bool lembrar);

}  // namespace quarvo::api
