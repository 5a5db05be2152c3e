/*
 * Signs users in by password, by a nine-digit code or by a QR session, and checks the bearer token
 * of later requests. Each way in ends in entrar(), which makes a random token, returns it to the
 * client and keeps only its hash, in the storage and in m_sessoes. The constructor loads the
 * stored sessions again, while pending codes and QR sessions live in memory under m_mutex and end
 * with the process. autenticar() hashes the token it receives and looks that hash up.
 */
#include "autenticacao.h"

#include <sodium.h>

#include <algorithm>

#include "nucleo/comum/texto.h"

namespace quarvo::plataforma {

namespace {

// Counts wrong tries: the first four leave the code in place and the fifth erases it, after which
// even the right digits are refused.
constexpr int kMaximoTentativasCodigo = 5;

// sodium_bin2hex also writes a closing zero byte, so the buffer has room for it and pop_back()
// takes it off again: 16 bytes need 33 characters and give 32.
std::string hexDe(const unsigned char* dados, std::size_t n) {
  std::string r(n * 2 + 1, '\0');
  sodium_bin2hex(r.data(), r.size(), dados, n);
  r.pop_back();
  return r;
}

std::string aleatorioHex(std::size_t bytes) {
  std::vector<unsigned char> b(bytes);
  randombytes_buf(b.data(), b.size());
  return hexDe(b.data(), b.size());
}

// A missing member, a null and a value of another type all give nullopt. An empty string is
// returned as it is, so callers that need content must check for it.
std::optional<std::string> texto(const Json& j, const char* membro) {
  if (!j.is_object() || !j.contains(membro) || !j[membro].is_string()) return std::nullopt;
  return j[membro].get<std::string>();
}

// With n = 4, "(11) 98765-4321" gives "4321". A number with fewer digits comes back whole.
std::string ultimosDigitos(const std::string& telefone, std::size_t n) {
  std::string d;
  for (char c : telefone)
    if (c >= '0' && c <= '9') d += c;
  return d.size() > n ? d.substr(d.size() - n) : d;
}

}  // namespace

// Uses no key and no salt, so equal input gives equal output. That is what allows a token to be
// found by its hash.
std::string hashHex(std::string_view dados) {
  unsigned char h[crypto_generichash_BYTES];
  crypto_generichash(h, sizeof h, reinterpret_cast<const unsigned char*>(dados.data()), dados.size(), nullptr,
                     0);
  return hexDe(h, sizeof h);
}

Autenticacao::Autenticacao(const Semente& semente, Armazem& armazem, RelogioServidor& relogio,
                           int validadeQrSegundos, int validadeCodigoSegundos)
    : m_semente(semente),
      m_armazem(armazem),
      m_relogio(relogio),
      m_validadeQr(validadeQrSegundos),
      m_validadeCodigo(validadeCodigoSegundos) {
  // The storage's commit thread is already running by now, so the mutex is needed even in a
  // constructor.
  std::lock_guard trava(m_armazem.mutex());
  for (auto& s : m_armazem.sessoes()) m_sessoes[s.tokenHash] = s;
}

// Locks the storage mutex itself, so the caller must not hold it or an Escrita. The session is
// stored before it enters the map: if the write throws, no request can use the token. The two
// locks are taken one after the other, never together.
Json Autenticacao::entrar(const UsuarioSemente& u) {
  const std::string token = "qp_" + aleatorioHex(32);
  SessaoGravada s{hashHex(token), u.id, u.tenantId};
  {
    std::lock_guard trava(m_armazem.mutex());
    m_armazem.gravarSessao(s);
  }
  {
    std::unique_lock trava(m_mutexSessoes);
    m_sessoes[s.tokenHash] = s;
  }
  const TenantSemente* t = m_semente.tenant(u.tenantId);
  Json tenant = Json::object();
  tenant["id"] = u.tenantId;
  tenant["name"] = t ? t->nome : "";
  tenant["code"] = t ? t->codigo : "";
  Json data = Json::object();
  data["access_token"] = token;
  data["token_type"] = "Bearer";
  data["user"] = u.perfil;
  data["tenant"] = std::move(tenant);
  return data;
}

Resposta Autenticacao::login(const Json& corpo) {
  const auto usuario = texto(corpo, "username");
  const auto senha = texto(corpo, "password");
  if (!usuario || !senha || usuario->empty() || senha->empty())
    return respostaErro(422, "Informe usuário e senha.");
  const UsuarioSemente* u = m_semente.usuarioPorIdentificador(*usuario);
  // The order matters: the user must exist and have a hash before the hash is read. libsodium
  // takes the salt and cost settings from the stored string, so nothing else has to be kept.
  const bool senhaConfere =
      u && !u->senhaHash.empty() &&
      crypto_pwhash_str_verify(u->senhaHash.c_str(), senha->c_str(), senha->size()) == 0;
  if (!senhaConfere) return respostaErro(401, "Usuário ou senha inválidos.");
  // The tenant code is optional. When sent, it is compared without outer spaces or letter case, so
  // " ABC " matches "abc", and a mismatch gets the same answer as a wrong password.
  if (const auto codigo = texto(corpo, "tenant_code")) {
    const TenantSemente* t = m_semente.tenant(u->tenantId);
    if (!t || comum::minusculas(t->codigo) != comum::minusculas(comum::aparar(*codigo)))
      return respostaErro(401, "Usuário ou senha inválidos.");
  }
  Json r = Json::object();
  r["data"] = entrar(*u);
  return respostaJson(200, std::move(r));
}

std::string Autenticacao::mascarar(const UsuarioSemente& u, const std::string& canal) const {
  if (canal == "email") {
    const auto arroba = u.email.find('@');
    if (arroba == std::string::npos || arroba == 0) return "***";
    return u.email.substr(0, 1) + "***" + u.email.substr(arroba);
  }
  return "(**) *****-" + ultimosDigitos(u.telefone, 4);
}

Resposta Autenticacao::pedirCodigo(const Json& corpo) {
  const auto identificador = texto(corpo, "identifier");
  if (!identificador || comum::ehEmBranco(*identificador)) return respostaErro(422, "Informe o e-mail.");
  const UsuarioSemente* u = m_semente.usuarioPorIdentificador(*identificador);
  if (!u) return respostaErro(404, "Nenhuma conta encontrada com este e-mail.");
  std::string canal;
  if (const auto pedido = texto(corpo, "channel")) {
    if (std::find(u->canais.begin(), u->canais.end(), *pedido) == u->canais.end())
      return respostaErro(422, "Canal não disponível para esta conta.");
    canal = *pedido;
  } else if (u->canais.size() > 1) {
    // With several channels and none chosen, no code is created yet. The client gets the masked
    // options and has to ask again with "channel".
    Json r = Json::object();
    r["needsChannelSelection"] = true;
    r["email"] = u->email;
    Json opcoes = Json::array();
    for (const auto& c : u->canais) {
      Json o = Json::object();
      o["type"] = c;
      o["masked"] = mascarar(*u, c);
      opcoes.push_back(std::move(o));
    }
    r["options"] = std::move(opcoes);
    return respostaJson(200, std::move(r));
  } else {
    canal = u->canais.front();
  }
  std::string codigo(9, '0');
  // randombytes_uniform gives each digit the same chance. The code stays text, so leading zeros
  // count.
  for (auto& c : codigo) c = static_cast<char>('0' + randombytes_uniform(10));
  {
    std::lock_guard trava(m_mutex);
    // One code per account: a new request replaces the earlier code and starts the count of wrong
    // tries again at zero.
    m_codigos[comum::minusculas(u->email)] =
        CodigoPendente{codigo, canal, m_relogio.agora() + std::chrono::seconds(m_validadeCodigo), 0};
  }
  Json r = Json::object();
  r["success"] = true;
  r["message"] = "Código enviado.";
  r["needsChannelSelection"] = false;
  r["email"] = u->email;
  r["channel"] = canal;
  r["maskedTarget"] = mascarar(*u, canal);
  return respostaJson(200, std::move(r));
}

Resposta Autenticacao::verificarCodigo(const Json& corpo) {
  const auto email = texto(corpo, "email");
  const auto codigo = texto(corpo, "code");
  if (!email || !codigo) return respostaErro(422, "Informe o e-mail e o código.");
  const std::string chave = comum::minusculas(comum::aparar(*email));
  const UsuarioSemente* u = m_semente.usuarioPorIdentificador(chave);
  {
    std::lock_guard trava(m_mutex);
    auto it = m_codigos.find(chave);
    if (!u || it == m_codigos.end()) return respostaErro(401, "Código inválido ou expirado.");
    if (m_relogio.agora() >= it->second.expira) {
      m_codigos.erase(it);
      return respostaErro(401, "Código inválido ou expirado.");
    }
    const std::string& certo = it->second.codigo;
    // sodium_memcmp reads the same number of bytes from both sides, so the lengths are compared
    // first. Its running time does not depend on where the digits differ.
    const bool confere =
        codigo->size() == certo.size() && sodium_memcmp(codigo->data(), certo.data(), certo.size()) == 0;
    if (!confere) {
      // A few attempts only: nine digits must not be guessable by trying.
      if (++it->second.tentativas >= kMaximoTentativasCodigo) m_codigos.erase(it);
      return respostaErro(401, "Código inválido ou expirado.");
    }
    // Erased under the same lock that checked it, so two requests at once cannot both use one
    // code.
    m_codigos.erase(it);
  }
  Json r = Json::object();
  r["data"] = entrar(*u);
  return respostaJson(200, std::move(r));
}

Resposta Autenticacao::gerarQr() {
  const std::string codigo = aleatorioHex(16);
  const int validade = m_validadeQr.load();
  {
    std::lock_guard trava(m_mutex);
    const auto agora = m_relogio.agora();
    // Clears old sessions whenever a new one is made, since statusQr() removes only the code it is
    // asked about.
    std::erase_if(m_qr, [&](const auto& e) { return agora >= e.second.expira + std::chrono::seconds(60); });
    SessaoQr s;
    // A validity of zero or less still expires, after 120 seconds, but the answer then leaves out
    // "expires_in".
    s.expira = m_relogio.agora() + std::chrono::seconds(validade > 0 ? validade : 120);
    m_qr[codigo] = std::move(s);
  }
  Json data = Json::object();
  data["code"] = codigo;
  if (validade > 0) data["expires_in"] = validade;
  Json r = Json::object();
  r["data"] = std::move(data);
  return respostaJson(200, std::move(r));
}

Resposta Autenticacao::statusQr(const std::string& codigo) {
  std::lock_guard trava(m_mutex);
  const auto it = m_qr.find(codigo);
  if (it == m_qr.end()) return respostaErro(404, "Sessão de QR não encontrada.");
  // A minute after its expiry a QR session is forgotten, like any unknown code.
  if (m_relogio.agora() >= it->second.expira + std::chrono::seconds(60)) {
    m_qr.erase(it);
    return respostaErro(404, "Sessão de QR não encontrada.");
  }
  Json r = Json::object();
  // For a session that expires at second 100, a poll from 100 up to 160 gets "expired", and from
  // 160 on a 404. An approved one is exempt from the first limit and keeps returning its data
  // until 160.
  if (m_relogio.agora() >= it->second.expira && it->second.estado != "approved") {
    r["status"] = "expired";
    return respostaJson(200, std::move(r));
  }
  r["status"] = it->second.estado;
  if (it->second.estado == "approved") r["data"] = it->second.dados;
  return respostaJson(200, std::move(r));
}

Resposta Autenticacao::marcarQr(const std::string& codigo, const std::string& acao, const Json& corpo) {
  const UsuarioSemente* u = nullptr;
  if (acao == "aprovar") {
    const auto email = texto(corpo, "email");
    // Approval without an email signs in the first user of the seed.
    u = email ? m_semente.usuarioPorIdentificador(*email)
              : (m_semente.usuarios.empty() ? nullptr : &m_semente.usuarios[0]);
    if (!u) return respostaErro(422, "Usuário desconhecido.");
  }
  Json dados;
  // Done before m_mutex is taken, so polling clients do not wait for the storage write.
  if (u) dados = entrar(*u);
  std::lock_guard trava(m_mutex);
  const auto it = m_qr.find(codigo);
  if (it == m_qr.end()) return respostaErro(404, "Sessão de QR não encontrada.");
  if (acao == "ler")
    it->second.estado = "scanned";
  else if (acao == "negar")
    it->second.estado = "denied";
  else if (acao == "aprovar") {
    it->second.estado = "approved";
    it->second.dados = std::move(dados);
  } else
    return respostaErro(404, "Ação desconhecida.");
  Json r = Json::object();
  r["status"] = it->second.estado;
  return respostaJson(200, std::move(r));
}

// Reads the pending code without using it up and without checking its expiry.
std::optional<Json> Autenticacao::codigoEnviado(const std::string& email) {
  std::lock_guard trava(m_mutex);
  const auto it = m_codigos.find(comum::minusculas(comum::aparar(email)));
  if (it == m_codigos.end()) return std::nullopt;
  Json r = Json::object();
  r["codigo"] = it->second.codigo;
  r["canal"] = it->second.canal;
  return r;
}

std::variant<Contexto, Resposta> Autenticacao::autenticar(const std::optional<std::string>& authorization,
                                                          const std::optional<std::string>& tenant) {
  // "Bearer " is seven characters long, so a header of that size carries no token.
  if (!authorization || !authorization->starts_with("Bearer ") || authorization->size() <= 7)
    return respostaErro(401, "Não autenticado.");
  const std::string hash = hashHex(comum::aparar(std::string_view(*authorization).substr(7)));
  SessaoGravada s;
  {
    std::shared_lock trava(m_mutexSessoes);
    const auto it = m_sessoes.find(hash);
    if (it == m_sessoes.end()) return respostaErro(401, "Sessão inválida ou expirada.");
    // Copied so that the shared lock ends here and the remaining checks run without it.
    s = it->second;
  }
  const UsuarioSemente* u = m_semente.usuario(s.usuarioId);
  // Stored sessions outlive a restart, but the seed may have changed since: a user who is gone or
  // now belongs to another tenant must sign in again.
  if (!u || u->tenantId != s.tenantId) return respostaErro(401, "Sessão inválida ou expirada.");
  if (!tenant || comum::ehEmBranco(*tenant)) return respostaErro(403, "Informe o tenant em X-Tenant-Id.");
  // Compared as text after trimming: for tenant 7, " 7 " is accepted and "07" is refused.
  if (comum::aparar(*tenant) != std::to_string(s.tenantId))
    return respostaErro(403, "Acesso negado a este tenant.");
  return Contexto{s.usuarioId, s.tenantId};
}

}  // namespace quarvo::plataforma
