/*
 * Sends requests to the REST API and interprets the answers. Both ways of calling share enviar,
 * which assembles address, headers and body and reduces the transport's outcome to answered or not
 * answered. chamarApi then returns the parsed body or throws, while tentarApi fills a ResultadoApi
 * with error text, code and waiting time. Credentials are the only state that changes after
 * construction; they are read and replaced under the mutex. The free functions at the end forward
 * to the program's shared client.
 */
#include "nucleo/api/cliente_api.h"

#include <cctype>
#include <cmath>
#include <cstdlib>

#include "nucleo/comum/numero.h"
#include "nucleo/comum/texto.h"

namespace quarvo::api {

namespace {

// JavaScript's String(value) for what can sit inside an error list; objects as JSON text.
std::string textoDeValor(const Json& v) {
  if (v.is_string()) return v.get<std::string>();
  if (v.is_null()) return "";
  if (v.is_boolean()) return v.get<bool>() ? "true" : "false";
  if (v.is_number()) return comum::textoDeNumero(v.get<double>());
  // Follows JavaScript's array-to-text rule, in which null becomes nothing: [1, null, "a"] gives
  // "1,,a".
  if (v.is_array()) {
    std::string r;
    for (std::size_t i = 0; i < v.size(); ++i) {
      if (i) r += ",";
      r += textoDeValor(v[i]);
    }
    return r;
  }
  return v.dump();
}

// Absent, non-text and empty all give nullopt, which lets callers chain several names in order of
// preference.
std::optional<std::string> textoNaoVazio(const Json& corpo, const char* membro) {
  if (!corpo.is_object()) return std::nullopt;
  const auto it = corpo.find(membro);
  if (it == corpo.end() || !it->is_string()) return std::nullopt;
  auto s = it->get<std::string>();
  if (s.empty()) return std::nullopt;
  return s;
}

std::string textoTenant(const Json& id) {
  if (id.is_string()) return id.get<std::string>();
  // Written from the integer itself, because textoDeValor passes numbers through double and would
  // alter ids above 2^53.
  if (id.is_number_integer()) return id.dump();
  if (id.is_number()) return comum::textoDeNumero(id.get<double>());
  return textoDeValor(id);
}

// Retry-After as a number of seconds (JavaScript's Number(text)): blank is 0, anything that is
// not wholly a decimal number is NaN (an HTTP date, for one).
std::optional<double> segundosRetryAfter(const std::optional<std::string>& cabecalho) {
  if (!cabecalho) return std::nullopt;
  const std::string t = comum::aparar(*cabecalho);
  if (t.empty()) return std::nullopt;
  char* fim = nullptr;
  const double v = std::strtod(t.c_str(), &fim);
  // The number must reach the end of the trimmed text: "120" gives 120, while "120 s" or a date
  // gives nullopt.
  if (fim != t.c_str() + t.size()) return std::nullopt;
  // strtod also reads hexadecimal, "inf" and "nan"; Number() takes none of those as seconds here.
  for (char c : t)
    if (!(std::isdigit(static_cast<unsigned char>(c)) || c == '.' || c == '-' || c == '+' || c == 'e' ||
          c == 'E'))
      return std::nullopt;
  // "1e999" overflows to infinity and is dropped here. Zero is reported like a missing header, so
  // a value in `aguardar` is never 0.
  if (!std::isfinite(v) || v == 0) return std::nullopt;
  return v;
}

Json analisarCorpo(const std::string& corpo) {
  if (corpo.empty()) return nullptr;
  // With exceptions turned off, a syntax error gives a discarded value. That is mapped to null, so
  // an HTML error page reads like an empty body.
  auto j = Json::parse(corpo, nullptr, false);
  if (j.is_discarded()) return nullptr;
  return j;
}

}  // namespace

// Tries the forms from most to least specific: a body that is itself text, then a single message
// member, then the `errors` collection.
std::optional<std::string> extrairMensagemErro(const Json& corpo) {
  if (corpo.is_null()) return std::nullopt;
  if (corpo.is_string()) {
    auto s = corpo.get<std::string>();
    if (s.empty()) return std::nullopt;
    return s;
  }
  if (!corpo.is_object()) return std::nullopt;
  for (const char* m : {"message", "error", "mensagem"})
    if (auto s = textoNaoVazio(corpo, m)) return s;
  const auto it = corpo.find("errors");
  if (it == corpo.end()) return std::nullopt;
  std::string r;
  if (it->is_array() && !it->empty()) {
    // Each entry gives one piece, joined by "; ": [{"message": "A"}, "B"] becomes "A; B". An
    // object with neither known member appears as its JSON text.
    for (const auto& e : *it) {
      if (!r.empty()) r += "; ";
      if (e.is_string())
        r += e.get<std::string>();
      else if (auto m = textoNaoVazio(e, "message"))
        r += *m;
      else if (auto m2 = textoNaoVazio(e, "msg"))
        r += *m2;
      else
        r += e.dump();
    }
  } else if (it->is_object()) {
    // Here the keys are part of the message: {"nome": ["curto", "vazio"], "ano": "inválido"}
    // becomes "nome: curto, vazio; ano: inválido".
    for (const auto& [chave, valores] : it->items()) {
      if (!r.empty()) r += "; ";
      r += chave + ": ";
      if (valores.is_array()) {
        for (std::size_t i = 0; i < valores.size(); ++i) {
          if (i) r += ", ";
          r += textoDeValor(valores[i]);
        }
      } else {
        r += textoDeValor(valores);
      }
    }
  }
  // An empty collection counts as no message, so tentarApi falls back to "Erro" plus the status.
  if (r.empty()) return std::nullopt;
  return r;
}

std::string codificarUrl(std::string_view texto) {
  static constexpr char hex[] = "0123456789ABCDEF";
  std::string r;
  // Bytes are taken as unsigned: a negative char would be invalid for isalnum and would index
  // outside the digit table. A space (0x20) becomes "%20", its high half selecting '2' and its low
  // half '0'.
  for (unsigned char c : texto) {
    if (std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '~') {
      r += static_cast<char>(c);
    } else {
      r += '%';
      r += hex[c >> 4];
      r += hex[c & 15];
    }
  }
  return r;
}

ClienteApi::ClienteApi(std::string base, host::PoliticaEnderecos politica)
    : m_base(std::move(base)), m_politica(std::move(politica)) {
  while (!m_base.empty() && m_base.back() == '/') m_base.pop_back();
}

// Affects requests assembled from now on; one already being sent keeps the copy it took.
void ClienteApi::definirCredenciais(std::optional<Credenciais> credenciais) {
  std::lock_guard trava(m_mutex);
  m_credenciais = std::move(credenciais);
}

// Returns a copy taken under the lock, so enviar holds no lock while the network call runs and
// another thread can change the credentials meanwhile.
std::optional<Credenciais> ClienteApi::credenciais() const {
  std::lock_guard trava(m_mutex);
  return m_credenciais;
}

// Does not judge the status: any HTTP answer counts as answered, and the callers decide what is a
// failure.
ClienteApi::Bruta ClienteApi::enviar(std::string_view caminho, const OpcoesRequisicao& opcoes) const {
  host::RequisicaoHttp req;
  req.metodo = opcoes.method.empty() ? "GET" : opcoes.method;
  req.url = m_base + std::string(caminho);
  req.cancelar = opcoes.signal;
  req.cabecalhos.emplace_back("Accept", "application/json");
  for (const auto& h : opcoes.headers) req.cabecalhos.push_back(h);
  if (opcoes.auth) {
    // Without a signed-in user the request still goes out, just without these three headers.
    if (auto c = credenciais()) {
      req.cabecalhos.emplace_back("Authorization", "Bearer " + c->token);
      req.cabecalhos.emplace_back("X-Tenant-Id", textoTenant(c->tenantId));
      req.cabecalhos.emplace_back("X-Client-App", "importador");
    }
  }
  // Exactly one body form is used: multipart first, then ready JSON text, then a JSON value. The
  // JSON content type is added only for the last two.
  if (opcoes.formData) {
    req.formulario = *opcoes.formData;
  } else if (opcoes.corpoJson) {
    req.corpo = *opcoes.corpoJson;
    req.cabecalhos.emplace_back("Content-Type", "application/json");
  } else if (opcoes.body) {
    req.corpo = opcoes.body->dump();
    req.cabecalhos.emplace_back("Content-Type", "application/json");
  }
  Bruta b;
  try {
    // Any exception from the transport becomes "no answer", which the callers report with status 0
    // and a connection message.
    b.resposta = host::enviarHttp(req, m_politica);
    b.respondeu = true;
  } catch (const std::exception&) {
    b.respondeu = false;
  }
  return b;
}

Json ClienteApi::chamarApi(std::string_view caminho, const OpcoesRequisicao& opcoes) const {
  const Bruta b = enviar(caminho, opcoes);
  if (!b.respondeu) throw ApiError(std::string(kMensagemFalhaConexao), 0);
  const int status = static_cast<int>(b.resposta.status);
  Json dados = analisarCorpo(b.resposta.corpo);
  // A 2xx answer that is empty or not JSON is a success returning null, so callers must check the
  // type before reading members.
  if (status >= 200 && status < 300) return dados;
  std::string mensagem;
  // Reads only `message` and `error`. tentarApi uses the wider extrairMensagemErro, so the two can
  // word the same failure differently.
  if (auto m = textoNaoVazio(dados, "message"))
    mensagem = *m;
  else if (auto e = textoNaoVazio(dados, "error"))
    mensagem = *e;
  else
    mensagem = "Erro " + std::to_string(status) + " ao chamar a API";
  Json code = nullptr;
  if (dados.is_object() && dados.contains("code")) code = dados["code"];
  throw ApiError(mensagem, status, std::move(code));
}

ResultadoApi ClienteApi::tentarApi(std::string_view caminho, const OpcoesRequisicao& opcoes) const noexcept {
  ResultadoApi r;
  try {
    const Bruta b = enviar(caminho, opcoes);
    if (!b.respondeu) {
      // Status stays 0 and the body null, which is how a caller tells a lost connection from a
      // refusal by the server.
      r.erro = std::string(kErroFalhaConexao);
      return r;
    }
    r.status = static_cast<int>(b.resposta.status);
    r.dados = analisarCorpo(b.resposta.corpo);
    r.ok = r.status >= 200 && r.status < 300;
    if (r.ok) return r;
    // The body is parsed before this test, so `dados` also holds the server's answer on failure.
    r.erro = extrairMensagemErro(r.dados).value_or("Erro " + std::to_string(r.status));
    if (r.dados.is_object()) {
      // A null `code` does not hide `codigo`: {"code": null, "codigo": "X1"} gives "X1".
      if (r.dados.contains("code") && !r.dados["code"].is_null())
        r.codigo = r.dados["code"];
      else if (r.dados.contains("codigo"))
        r.codigo = r.dados["codigo"];
    }
    r.aguardar = segundosRetryAfter(b.resposta.cabecalho("Retry-After"));
  } catch (const std::exception&) {
    // Only memory exhaustion can get here; report it as no answer rather than failing.
    r = ResultadoApi{};
    r.erro = std::string(kErroFalhaConexao);
  }
  return r;
}

Json chamarApi(std::string_view caminho, const OpcoesRequisicao& opcoes) {
  return clientePadrao().chamarApi(caminho, opcoes);
}

ResultadoApi tentarApi(std::string_view caminho, const OpcoesRequisicao& opcoes) noexcept {
  return clientePadrao().tentarApi(caminho, opcoes);
}

// Changes the one client shared by the whole process, so the later calls of every thread using it
// are affected.
void definirCredenciais(std::optional<Credenciais> credenciais) {
  clientePadrao().definirCredenciais(std::move(credenciais));
}

}  // namespace quarvo::api
