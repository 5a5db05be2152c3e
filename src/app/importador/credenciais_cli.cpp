/*
 * Finds the platform credentials for a command-line verb and hands them to a client. The saved
 * session comes first; only when none can be read does the environment pair count. Both paths fill
 * the same structure, with the source recorded in `origem`. The client-facing functions build on
 * one another, so the choice is made in a single place, and having no credentials surfaces as
 * ErroCredenciais except where a null client is returned instead.
 */
#include "credenciais_cli.h"

#include <charconv>
#include <cstdlib>

#include "nucleo/api/sessao.h"
#include "nucleo/comum/texto.h"

namespace quarvo::cli {

namespace {

using api::Json;

std::optional<std::string> variavel(std::string_view nome) {
  const char* v = std::getenv(std::string(nome).c_str());
  if (!v || !*v) return std::nullopt;
  return std::string(v);
}

// The whole text must be a number that fits 64 bits: "42" gives 42, while "42a", " 42" and an
// empty text give nullopt.
std::optional<std::int64_t> comoNumero(std::string_view texto) {
  std::int64_t n = 0;
  const auto r = std::from_chars(texto.data(), texto.data() + texto.size(), n);
  if (r.ec != std::errc() || r.ptr != texto.data() + texto.size()) return std::nullopt;
  return n;
}

// An empty string counts as absent, which lets the display name fall through to its next source.
std::optional<std::string> textoDe(const Json& objeto, std::string_view chave) {
  if (!objeto.is_object()) return std::nullopt;
  const auto it = objeto.find(std::string(chave));
  if (it == objeto.end() || !it->is_string() || it->get<std::string>().empty()) return std::nullopt;
  return it->get<std::string>();
}

CredenciaisCli daSessao(const api::Sessao& s) {
  CredenciaisCli c;
  c.origem = "sessao";
  c.credenciais.token = s.token;
  // A session without a tenant id keeps a JSON null here, and the numeric tenantId stays 0.
  c.credenciais.tenantId = s.tenant.contains("id") ? s.tenant["id"] : Json(nullptr);
  const Json& id = c.credenciais.tenantId;
  if (id.is_number_integer())
    c.tenantId = id.get<std::int64_t>();
  else if (id.is_string())
    c.tenantId = comoNumero(id.get<std::string>()).value_or(0);
  c.tenantNome = textoDe(s.tenant, "name");
  // The user's display name: name, else first and last name, else username.
  c.usuarioNome = textoDe(s.user, "name");
  if (!c.usuarioNome) {
    // With only a first name the join leaves a trailing space, and with neither name a lone space;
    // trimming handles both, so the emptiness check below works.
    const std::string nome = comum::aparar(textoDe(s.user, "first_name").value_or("") + " " +
                                           textoDe(s.user, "last_name").value_or(""));
    if (!nome.empty()) c.usuarioNome = nome;
  }
  if (!c.usuarioNome) c.usuarioNome = textoDe(s.user, "username");
  return c;
}

std::optional<CredenciaisCli> doAmbiente() {
  const auto token = variavel(kVariavelToken);
  const auto tenant = variavel(kVariavelTenant);
  if (!token && !tenant) return std::nullopt;
  if (!token)
    throw ErroCredenciais(
        "A variável QUARVO_TENANT está definida, mas falta QUARVO_TOKEN (o token de acesso).");
  const std::string t = tenant ? comum::aparar(*tenant) : std::string();
  if (t.empty())
    throw ErroCredenciais("A variável QUARVO_TOKEN está definida, mas falta QUARVO_TENANT (o id do tenant).");
  CredenciaisCli c;
  c.origem = "ambiente";
  c.credenciais.token = comum::aparar(*token);
  // The platform takes the tenant id as a number; a text id is passed on as it is.
  if (auto n = comoNumero(t)) {
    c.credenciais.tenantId = *n;
    c.tenantId = *n;
  } else {
    c.credenciais.tenantId = t;
  }
  return c;
}

}  // namespace

std::optional<CredenciaisCli> lerCredenciais(host::ArmazenamentoLocal& armazenamento) {
  // The same reading the program does at start: anything unreadable counts as no session.
  if (auto texto = armazenamento.ler(host::kChaveSessao)) {
    // Exceptions are off for this parse: broken text becomes a discarded value and control falls
    // through to the environment.
    const auto j = Json::parse(*texto, nullptr, false);
    if (!j.is_discarded())
      if (auto s = api::sessaoDeJson(j)) return daSessao(*s);
  }
  return doAmbiente();
}

CredenciaisCli configurarCliente(api::ClienteApi& cliente) {
  auto c = lerCredenciais(host::ArmazenamentoLocal::doUsuario());
  if (!c)
    throw ErroCredenciais(
        "Nenhuma sessão encontrada. Entre com \"importador entrar --email SEU_EMAIL\" ou defina as "
        "variáveis de ambiente QUARVO_TOKEN e QUARVO_TENANT.");
  cliente.definirCredenciais(c->credenciais);
  return *c;
}

api::ClienteApi& clienteAutenticado(CredenciaisCli* credenciais) {
  api::ClienteApi& cliente = api::clientePadrao();
  CredenciaisCli c = configurarCliente(cliente);
  if (credenciais) *credenciais = std::move(c);
  return cliente;
}

api::ClienteApi* clienteSeHouverSessao() {
  try {
    // Only ErroCredenciais becomes nullptr, which includes a half-set environment; other
    // exceptions still reach the caller.
    return &clienteAutenticado();
  } catch (const ErroCredenciais&) {
    return nullptr;
  }
}

}  // namespace quarvo::cli
