/*
 * Keeps three places in step about who is signed in: the credentials in ClienteApi, the saved text
 * in local storage and m_sessao in memory. restaurar fills them from storage, applySession from a
 * sign-in answer, and signOut empties them; each ends with notificar. m_mutex covers only the
 * in-memory fields and is not held while the client, the storage or the callback is called.
 */
#include "nucleo/api/sessao.h"

#include <stdexcept>

#include "nucleo/comum/texto.h"

namespace quarvo::api {

Json paraJson(const Sessao& sessao) {
  Json j = Json::object();
  j["token"] = sessao.token;
  j["user"] = sessao.user;
  j["tenant"] = sessao.tenant;
  return j;
}

// Reads the form paraJson writes, with the key "token"; a sign-in answer uses "access_token" and
// goes through applySession instead. A user or tenant that is not an object is left as an empty
// object, so later lookups still work on an object.
std::optional<Sessao> sessaoDeJson(const Json& j) {
  if (!j.is_object()) return std::nullopt;
  const auto t = j.find("token");
  if (t == j.end() || !t->is_string() || t->get<std::string>().empty()) return std::nullopt;
  Sessao s;
  s.token = t->get<std::string>();
  if (j.contains("user") && j["user"].is_object()) s.user = j["user"];
  if (j.contains("tenant") && j["tenant"].is_object()) s.tenant = j["tenant"];
  return s;
}

namespace {

// Always holds a value; the optional type lets restaurar choose between this and std::nullopt in
// one expression. A restored session may lack a tenant id, which then becomes null.
std::optional<Credenciais> credenciaisDe(const Sessao& s) {
  Credenciais c;
  c.token = s.token;
  c.tenantId = s.tenant.contains("id") ? s.tenant["id"] : Json(nullptr);
  return c;
}

}  // namespace

ServicoSessao::ServicoSessao(ClienteApi& cliente, host::ArmazenamentoLocal& armazenamento)
    : m_cliente(cliente), m_armazenamento(armazenamento) {}

void ServicoSessao::restaurar() {
  std::optional<Sessao> s;
  if (auto texto = m_armazenamento.ler(host::kChaveSessao)) {
    // The last argument turns parse exceptions off, so damaged text gives a discarded value and
    // the program starts without a session.
    const auto j = Json::parse(*texto, nullptr, false);
    if (!j.is_discarded()) s = sessaoDeJson(j);
  }
  {
    std::lock_guard trava(m_mutex);
    m_sessao = s;
    m_loading = false;
  }
  m_cliente.definirCredenciais(s ? credenciaisDe(*s) : std::nullopt);
  // Sent even when nothing was restored, so a listener learns that loading has ended.
  notificar();
}

bool ServicoSessao::loading() const {
  std::lock_guard trava(m_mutex);
  return m_loading;
}

std::optional<Sessao> ServicoSessao::session() const {
  std::lock_guard trava(m_mutex);
  return m_sessao;
}

Sessao ServicoSessao::signIn(std::string_view username, std::string_view password,
                             std::optional<std::string_view> tenantCode) {
  OpcoesRequisicao o;
  o.method = "POST";
  o.auth = false;
  Json corpo = Json::object();
  corpo["username"] = std::string(username);
  corpo["password"] = std::string(password);
  if (tenantCode) corpo["tenant_code"] = std::string(*tenantCode);
  o.body = std::move(corpo);
  const Json resposta = m_cliente.chamarApi("/api/membership/auth/login", o);
  // The checks must precede the lookup: operator[] on a const JSON value has undefined behaviour
  // when the key is missing.
  if (!resposta.is_object() || !resposta.contains("data"))
    throw std::runtime_error("Resposta de login inválida.");
  return applySession(resposta["data"]);
}

Sessao ServicoSessao::applySession(const Json& data) {
  // A session without a token or a tenant could only fail every later call.
  if (!data.is_object() || !data.contains("access_token") || !data["access_token"].is_string() ||
      data["access_token"].get<std::string>().empty() || !data.contains("tenant") ||
      !data["tenant"].is_object() || !data["tenant"].contains("id") || data["tenant"]["id"].is_null())
    throw std::runtime_error("Resposta de login inválida.");
  Sessao s;
  s.token = data["access_token"].get<std::string>();
  if (data.contains("user") && data["user"].is_object()) s.user = data["user"];
  s.tenant = data["tenant"];
  // Set before notificar, so that a callback which calls the platform straight away already has
  // the new credentials.
  m_cliente.definirCredenciais(credenciaisDe(s));
  m_armazenamento.gravar(host::kChaveSessao, paraJson(s).dump());
  {
    std::lock_guard trava(m_mutex);
    m_sessao = s;
    m_loading = false;
  }
  notificar();
  // Returns the local copy, as another thread may have replaced m_sessao by now.
  return s;
}

void ServicoSessao::signOut() {
  m_armazenamento.remover(host::kChaveSessao);
  m_cliente.definirCredenciais(std::nullopt);
  {
    std::lock_guard trava(m_mutex);
    m_sessao.reset();
  }
  notificar();
}

std::string ServicoSessao::emailLembrado() const {
  return m_armazenamento.ler(host::kChaveEmailLembrado).value_or("");
}

void ServicoSessao::lembrarEmail(std::string_view email) {
  m_armazenamento.gravar(host::kChaveEmailLembrado, email);
}

void ServicoSessao::esquecerEmail() {
  m_armazenamento.remover(host::kChaveEmailLembrado);
}

// Holds one callback: a second call replaces the first, and an empty function turns notices off.
void ServicoSessao::aoMudar(std::function<void(const std::optional<Sessao>&)> callback) {
  std::lock_guard trava(m_mutex);
  m_aoMudar = std::move(callback);
}

void ServicoSessao::notificar() {
  std::function<void(const std::optional<Sessao>&)> cb;
  std::optional<Sessao> s;
  {
    std::lock_guard trava(m_mutex);
    // Copied under the lock and called after it, so the callback may use session() or signOut()
    // without deadlocking. It receives the session current at this moment, which may be newer than
    // the change that led here.
    cb = m_aoMudar;
    s = m_sessao;
  }
  if (cb) cb(s);
}

std::optional<std::string> entrarComSenha(ServicoSessao& servico, std::string_view email,
                                          std::string_view senha, bool lembrar) {
  const std::string e = comum::aparar(email);
  try {
    servico.signIn(e, senha);
  } catch (const ApiError& erro) {
    return std::string(erro.what());
  } catch (const std::exception&) {
    return std::string(kErroEntrarGenerico);
  }
  // Reached only after a successful sign-in, so a failed attempt leaves the remembered e-mail as
  // it was.
  if (lembrar)
    servico.lembrarEmail(e);
  else
    servico.esquecerEmail();
  return std::nullopt;
}

}  // namespace quarvo::api
