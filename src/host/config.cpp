/*
 * Supplies the build-time identity, window and updater values, and decides which addresses the
 * application may contact. enderecoPermitido splits a URL with libcurl and compares scheme, port
 * and host first with the fixed patterns, then with one extra origin. definirEnderecoApi sets that
 * origin together with the API base address. Both live in function-local statics without a lock,
 * so it has to finish before other threads read them.
 */
#include "host/config.h"

#include <curl/curl.h>

#include <arpa/inet.h>

#include <memory>
#include <stdexcept>

#include "host/config_build.h"

namespace quarvo::host {

namespace {

// "quarvo.com.br" -> "br.com.quarvo"
std::string dominioInvertido(std::string_view dominio) {
  std::string r;
  while (!dominio.empty()) {
    const auto p = dominio.rfind('.');
    const std::string_view rotulo = p == std::string_view::npos ? dominio : dominio.substr(p + 1);
    // Labels are taken from the right and empty ones dropped, so "a..b" gives "b.a" with no
    // doubled dot.
    if (!rotulo.empty()) {
      if (!r.empty()) r += '.';
      r += rotulo;
    }
    if (p == std::string_view::npos) break;
    dominio = dominio.substr(0, p);
  }
  return r;
}

// Changes ASCII letters only and ignores the process locale, so host comparisons do not vary with
// the user's language.
char minuscula(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

std::string emMinusculas(std::string_view s) {
  std::string r(s);
  for (char& c : r) c = minuscula(c);
  return r;
}

// Accepts lower case only, so callers convert the host first. The dot is included, which lets one
// "*" span several labels: "a.b" fits the star of "*.amazonaws.com".
bool caractereDeNome(char c) {
  return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.';
}

// Host glob: a "*" stands for one or more name characters; the rest matches itself.
bool hostCasa(std::string_view padrao, std::string_view host) {
  // Only the first "*" is a wildcard; a second one would be compared as an ordinary character.
  const auto estrela = padrao.find('*');
  if (estrela == std::string_view::npos) return padrao == host;
  const std::string_view prefixo = padrao.substr(0, estrela);
  const std::string_view sufixo = padrao.substr(estrela + 1);
  // The extra 1 demands a character for the star and keeps prefix and suffix from overlapping. For
  // "*.quarvo.com.br" the suffix has 14 characters, so the 13 of "quarvo.com.br" fall short of 15
  // and the bare domain needs its own entry.
  if (host.size() < prefixo.size() + sufixo.size() + 1) return false;
  if (!host.starts_with(prefixo) || !host.ends_with(sufixo)) return false;
  const std::string_view meio = host.substr(prefixo.size(), host.size() - prefixo.size() - sufixo.size());
  for (char c : meio)
    if (!caractereDeNome(c)) return false;
  return true;
}

struct PadraoUrl {
  std::string esquema;
  std::string host;
  long porta = 0;
};

// "https://host[:porta]/*" -> its parts (patterns are ours, always well formed).
PadraoUrl lerPadrao(std::string_view p) {
  PadraoUrl r;
  const auto sep = p.find("://");
  r.esquema = std::string(p.substr(0, sep));
  std::string_view resto = p.substr(sep + 3);
  resto = resto.substr(0, resto.find('/'));
  const auto dois = resto.rfind(':');
  if (dois != std::string_view::npos) {
    r.porta = std::stol(std::string(resto.substr(dois + 1)));
    resto = resto.substr(0, dois);
  } else {
    // The default port is filled in because the URL side also arrives with its port explicit, and
    // the two numbers are compared directly.
    r.porta = r.esquema == "https" ? 443 : 80;
  }
  r.host = emMinusculas(resto);
  return r;
}

struct FecharUrl {
  void operator()(CURLU* u) const { curl_url_cleanup(u); }
};
// Text from curl_url_get belongs to the caller and has to go back through curl_free, not delete.
struct LiberarTexto {
  void operator()(char* t) const { curl_free(t); }
};

// nullopt covers both a part that is absent and one that cannot be read. definirEnderecoApi uses
// this to test whether a URL has credentials, a query or a fragment.
std::optional<std::string> parteUrl(CURLU* u, CURLUPart parte, unsigned int flags = 0) {
  char* t = nullptr;
  if (curl_url_get(u, parte, &t, flags) != CURLUE_OK || !t) return std::nullopt;
  std::unique_ptr<char, LiberarTexto> dono(t);
  return std::string(t);
}

// The platform address chosen for this run (definirEnderecoApi), and its origin admitted by
// the allow-list. Set once at start-up, before any request.
std::string& enderecoApiAtual() {
  static std::string base = IMPORTADOR_API_BASE;
  return base;
}
std::optional<PadraoUrl>& origemExtra() {
  static std::optional<PadraoUrl> o;
  return o;
}

bool ehLoopback(const std::string& host) {
  if (host == "localhost") return true;
  in_addr a{};
  return inet_pton(AF_INET, host.c_str(), &a) == 1 && (ntohl(a.s_addr) >> 24) == 127;
}

}  // namespace

const Identidade& identidade() {
  // The values are matched by position, so their order must follow the fields of Identidade. The
  // same holds for ConfigJanela and PassosModoJanela below.
  static const Identidade id{
      "Quarvo Importador",
      IMPORTADOR_VERSAO,
      dominioInvertido(IMPORTADOR_DOMINIO) + ".importador",
      "Quarvo Formatura - Importador de Dados",
      "app_importador",
      {"icons/128x128.png", "icons/128x128@2x.png"},
  };
  return id;
}

const ConfigJanela& configJanela() {
  static const ConfigJanela j{"main", "Quarvo Importador", 1280, 820, 1024, 700, false};
  return j;
}

PassosModoJanela passosModoJanela(ModoJanela modo) {
  // Login has its minimum equal to its size and cannot be resized. The application mode opens at
  // 1280x840 and can shrink to 1024x700.
  if (modo == ModoJanela::login) return {true, false, 460, 700, 460, 700};
  return {false, true, 1024, 700, 1280, 840};
}

const std::vector<EntradaListaPermitida>& listaPermitida() {
  // The lambda runs once, on the first call, because the domain patterns are joined at run time.
  // Later calls return the same vector.
  static const std::vector<EntradaListaPermitida> lista = [] {
    const std::string dominio = IMPORTADOR_DOMINIO;
    return std::vector<EntradaListaPermitida>{
        {"API de produção da plataforma", {"https://" IMPORTADOR_HOST_PRODUCAO "/*"}},
        {"API de homologação da plataforma", {"https://" IMPORTADOR_HOST_HOMOLOGACAO "/*"}},
        {"site principal da plataforma", {"https://" + dominio + "/*"}},
        {"subdomínios da plataforma", {"https://*." + dominio + "/*"}},
        {"servidor local de desenvolvimento da API", {"http://127.0.0.1:6206/*", "http://localhost:6206/*"}},
        {"serviços da Amazon Web Services", {"https://*.amazonaws.com/*"}},
        {"buckets do Amazon S3", {"https://*.s3.amazonaws.com/*"}},
        {"endereços regionais do Amazon S3", {"https://s3.*.amazonaws.com/*"}},
    };
  }();
  return lista;
}

bool enderecoPermitido(std::string_view url) {
  std::unique_ptr<CURLU, FecharUrl> u(curl_url());
  if (!u) return false;
  const std::string texto(url);
  // libcurl reads a C string and would stop at an embedded NUL, so the text checked would be
  // shorter than the text given.
  if (texto.find('\0') != std::string::npos) return false;
  if (curl_url_set(u.get(), CURLUPART_URL, texto.c_str(), 0) != CURLUE_OK) return false;
  const auto esquema = parteUrl(u.get(), CURLUPART_SCHEME);
  const auto hostBruto = parteUrl(u.get(), CURLUPART_HOST);
  const auto porta = parteUrl(u.get(), CURLUPART_PORT, CURLU_DEFAULT_PORT);
  if (!esquema || !hostBruto || !porta) return false;
  const std::string host = emMinusculas(*hostBruto);
  // Only plain names and IPv4 addresses are ever on the list.
  for (char c : host)
    if (!caractereDeNome(c)) return false;
  long numeroPorta = 0;
  try {
    numeroPorta = std::stol(*porta);
  } catch (...) {
    return false;
  }
  const std::string esq = emMinusculas(*esquema);
  for (const auto& entrada : listaPermitida()) {
    for (const auto& p : entrada.padroes) {
      const PadraoUrl padrao = lerPadrao(p);
      // All three must match within the same pattern, so the right host on another port is
      // refused. Path and query play no part.
      if (padrao.esquema == esq && padrao.porta == numeroPorta && hostCasa(padrao.host, host)) return true;
    }
  }
  if (const auto& extra = origemExtra())
    return extra->esquema == esq && extra->porta == numeroPorta && extra->host == host;
  return false;
}

const std::string& enderecoApiBase() {
  return enderecoApiAtual();
}

// Everything is parsed and checked in local variables, and the two statics are written only at the
// end, so a refused address leaves the previous one in force.
void definirEnderecoApi(std::string_view url) {
  const std::string texto(url);
  const auto invalido = [&] { return std::invalid_argument("Endereço da API inválido: " + texto); };
  std::unique_ptr<CURLU, FecharUrl> u(curl_url());
  if (!u || texto.find('\0') != std::string::npos ||
      curl_url_set(u.get(), CURLUPART_URL, texto.c_str(), 0) != CURLUE_OK)
    throw invalido();
  const auto esquema = parteUrl(u.get(), CURLUPART_SCHEME);
  const auto hostBruto = parteUrl(u.get(), CURLUPART_HOST);
  const auto porta = parteUrl(u.get(), CURLUPART_PORT, CURLU_DEFAULT_PORT);
  if (!esquema || !hostBruto || !porta || hostBruto->empty()) throw invalido();
  // Credentials, a query or a fragment have no place in a base address that paths are
  // appended to.
  if (parteUrl(u.get(), CURLUPART_USER) || parteUrl(u.get(), CURLUPART_PASSWORD) ||
      parteUrl(u.get(), CURLUPART_QUERY) || parteUrl(u.get(), CURLUPART_FRAGMENT))
    throw invalido();
  const std::string esq = emMinusculas(*esquema);
  const std::string host = emMinusculas(*hostBruto);
  // This also refuses IPv6 literals, whose brackets and colons are not name characters;
  // enderecoPermitido would never admit them.
  for (char c : host)
    if (!caractereDeNome(c)) throw invalido();
  if (esq != "https" && esq != "http") throw invalido();
  // The token travels in every request: in the clear only to this computer.
  if (esq == "http" && !ehLoopback(host))
    throw std::invalid_argument("Endereço da API recusado: " + texto +
                                " (use https; http só é aceito para este computador)");
  long numeroPorta = 0;
  try {
    numeroPorta = std::stol(*porta);
  } catch (...) {
    throw invalido();
  }
  // libcurl reports "/" for an empty path. Final slashes are removed so that a path beginning with
  // "/" can be appended without doubling it.
  std::string caminho = parteUrl(u.get(), CURLUPART_PATH).value_or("");
  while (!caminho.empty() && caminho.back() == '/') caminho.pop_back();
  const bool portaPadrao = (esq == "https" && numeroPorta == 443) || (esq == "http" && numeroPorta == 80);
  enderecoApiAtual() = esq + "://" + host + (portaPadrao ? "" : ":" + std::to_string(numeroPorta)) + caminho;
  // The origin changes along with the base address; otherwise enderecoPermitido could refuse the
  // very address that enderecoApiBase returns.
  origemExtra() = PadraoUrl{esq, host, numeroPorta};
}

bool temAtualizador() {
#ifdef IMPORTADOR_COM_ATUALIZADOR
  return true;
#else
  return false;
#endif
}

std::optional<ConfigAtualizador> configAtualizador() {
  // The test is an ordinary if, so the line after it is compiled in both kinds of build and its
  // macros must be defined even when the updater is left out.
  if (!temAtualizador()) return std::nullopt;
  return ConfigAtualizador{IMPORTADOR_ATUALIZADOR_URL, IMPORTADOR_ATUALIZADOR_CHAVE, "passive"};
}

std::string avisoSemAtualizador() {
  return "Aviso: a seção 'plugins.updater' não está no arquivo de configuração do shell; "
         "a atualização automática está desativada nesta execução.";
}

std::string mensagemFalhaInicio(std::string_view erro) {
  return "Não foi possível iniciar o aplicativo: " + std::string(erro);
}

}  // namespace quarvo::host
