#include "host/http.h"

#include <curl/curl.h>

#include "host/config_build.h"
#include "host/limites_http.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <memory>
#include <mutex>

namespace quarvo::host {

namespace {

void iniciarCurl() {
  static std::once_flag uma;
  std::call_once(uma, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

std::string minusculasAscii(std::string_view s) {
  std::string r(s);
  for (auto& c : r) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return r;
}

struct UrlCurl {
  CURLU* h = curl_url();
  ~UrlCurl() { curl_url_cleanup(h); }
  UrlCurl() = default;
  UrlCurl(const UrlCurl&) = delete;
  UrlCurl& operator=(const UrlCurl&) = delete;

  std::optional<std::string> parte(CURLUPart p, unsigned flags = 0) const {
    char* v = nullptr;
    if (curl_url_get(h, p, &v, flags) != CURLUE_OK || !v) return std::nullopt;
    std::string r(v);
    curl_free(v);
    return r;
  }
};

// Parses a URL the way the transport will use it; nullopt unless it is http or https.
std::unique_ptr<UrlCurl> analisarUrl(std::string_view url) {
  iniciarCurl();
  auto u = std::make_unique<UrlCurl>();
  if (!u->h) return nullptr;
  const std::string texto(url);
  if (curl_url_set(u->h, CURLUPART_URL, texto.c_str(), 0) != CURLUE_OK) return nullptr;
  const auto esquema = u->parte(CURLUPART_SCHEME);
  if (!esquema) return nullptr;
  const auto e = minusculasAscii(*esquema);
  if (e != "http" && e != "https") return nullptr;
  if (!u->parte(CURLUPART_HOST)) return nullptr;
  return u;
}

std::optional<std::string> origemDe(const UrlCurl& u) {
  const auto esquema = u.parte(CURLUPART_SCHEME);
  const auto hostUrl = u.parte(CURLUPART_HOST);
  const auto porta = u.parte(CURLUPART_PORT, CURLU_DEFAULT_PORT);
  if (!esquema || !hostUrl || !porta) return std::nullopt;
  return minusculasAscii(*esquema) + "://" + minusculasAscii(*hostUrl) + ":" + *porta;
}

// One easy handle and one multi handle per thread; the multi handle owns the connection cache
// so keep-alive connections survive between requests of the thread.
struct Alcas {
  CURL* easy = nullptr;
  CURLM* multi = nullptr;
  Alcas() {
    iniciarCurl();
    easy = curl_easy_init();
    multi = curl_multi_init();
  }
  ~Alcas() {
    if (easy) curl_easy_cleanup(easy);
    if (multi) curl_multi_cleanup(multi);
  }
};

Alcas& alcasDaThread() {
  thread_local Alcas alcas;
  return alcas;
}

using Relogio = std::chrono::steady_clock;

struct Recepcao {
  RespostaHttp* resposta;
  Relogio::time_point ultimoByte;  // last byte received (or sent, updated by the loop)
};

size_t receberCorpo(char* dados, size_t tamanho, size_t n, void* usuario) {
  auto* r = static_cast<Recepcao*>(usuario);
  r->ultimoByte = Relogio::now();
  r->resposta->corpo.append(dados, tamanho * n);
  return tamanho * n;
}

size_t receberCabecalho(char* dados, size_t tamanho, size_t n, void* usuario) {
  auto* r = static_cast<Recepcao*>(usuario);
  r->ultimoByte = Relogio::now();
  std::string_view linha(dados, tamanho * n);
  while (!linha.empty() && (linha.back() == '\r' || linha.back() == '\n')) linha.remove_suffix(1);
  if (linha.starts_with("HTTP/")) {
    // A new status line (after a 1xx answer): only the final answer's headers count.
    r->resposta->cabecalhos.clear();
    return tamanho * n;
  }
  const auto dois = linha.find(':');
  if (dois == std::string_view::npos) return tamanho * n;
  std::string_view nome = linha.substr(0, dois);
  std::string_view valor = linha.substr(dois + 1);
  while (!valor.empty() && (valor.front() == ' ' || valor.front() == '\t')) valor.remove_prefix(1);
  while (!valor.empty() && (valor.back() == ' ' || valor.back() == '\t')) valor.remove_suffix(1);
  r->resposta->cabecalhos.emplace_back(std::string(nome), std::string(valor));
  return tamanho * n;
}

struct ListaCurl {
  curl_slist* l = nullptr;
  ~ListaCurl() { curl_slist_free_all(l); }
  void anexar(const std::string& s) { l = curl_slist_append(l, s.c_str()); }
};

struct MimeCurl {
  curl_mime* m = nullptr;
  ~MimeCurl() { curl_mime_free(m); }
};

// Called by libcurl each time it is about to send the request. After the first time it is
// libcurl resending on its own (a reused connection died before any answer): refused, so the
// call fails and the caller decides, with its own count and wait, whether to send again.
int antesDeEnviar(void* usuario, char*, char*, int, int) {
  auto* envios = static_cast<int*>(usuario);
  return ++*envios > 1 ? CURL_PREREQFUNC_ABORT : CURL_PREREQFUNC_OK;
}

bool cancelado(const RequisicaoHttp& r) {
  return r.cancelar && r.cancelar->load(std::memory_order_relaxed);
}

std::atomic<long long> g_limiteConexaoMs{10000};
std::atomic<long long> g_limiteSilencioMs{IMPORTADOR_HTTP_LIMITE_SILENCIO_S * 1000LL};

}  // namespace

LimitesHttp limitesHttpPadrao() {
  return {std::chrono::milliseconds(10000), std::chrono::seconds(IMPORTADOR_HTTP_LIMITE_SILENCIO_S)};
}

LimitesHttp limitesHttp() {
  return {std::chrono::milliseconds(g_limiteConexaoMs.load()),
          std::chrono::milliseconds(g_limiteSilencioMs.load())};
}

void definirLimitesHttp(const LimitesHttp& limites) {
  g_limiteConexaoMs = limites.conexao.count();
  g_limiteSilencioMs = limites.silencio.count();
}

std::optional<std::string> RespostaHttp::cabecalho(std::string_view nome) const {
  const auto alvo = minusculasAscii(nome);
  for (const auto& [n, v] : cabecalhos)
    if (minusculasAscii(n) == alvo) return v;
  return std::nullopt;
}

std::optional<std::string> origemDeUrl(std::string_view url) {
  const auto u = analisarUrl(url);
  if (!u) return std::nullopt;
  return origemDe(*u);
}

PoliticaEnderecos politicaPorOrigens(std::vector<std::string> origens) {
  std::vector<std::string> normalizadas;
  for (const auto& o : origens)
    if (auto n = origemDeUrl(o)) normalizadas.push_back(*n);
  return [normalizadas = std::move(normalizadas)](std::string_view url) {
    const auto o = origemDeUrl(url);
    return o && std::find(normalizadas.begin(), normalizadas.end(), *o) != normalizadas.end();
  };
}

RespostaHttp enviarHttp(const RequisicaoHttp& req, const PoliticaEnderecos& politica) {
  // The URL is parsed once and that very parse is handed to libcurl, so the address checked is
  // the address used.
  const auto url = analisarUrl(req.url);
  if (!url || !politica || !politica(req.url))
    throw ErroHttp(MotivoFalhaHttp::EnderecoNaoPermitido, "endereço fora da lista permitida: " + req.url);
  if (cancelado(req)) throw ErroHttp(MotivoFalhaHttp::Cancelado, "requisição cancelada");

  Alcas& alcas = alcasDaThread();
  if (!alcas.easy || !alcas.multi) throw ErroHttp(MotivoFalhaHttp::Conexao, "libcurl indisponível");
  CURL* c = alcas.easy;
  curl_easy_reset(c);

  RespostaHttp resposta;
  Recepcao recepcao{&resposta, Relogio::now()};
  int envios = 0;
  ListaCurl cabecalhos;
  MimeCurl mime;

  curl_easy_setopt(c, CURLOPT_CURLU, url->h);
  curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 0L);
  curl_easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 2L);
  curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(c, CURLOPT_ACCEPT_ENCODING, "");
  // Loopback never goes through a proxy taken from the environment.
  curl_easy_setopt(c, CURLOPT_NOPROXY, "localhost,127.0.0.1,::1");
  curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, receberCorpo);
  curl_easy_setopt(c, CURLOPT_WRITEDATA, &recepcao);
  curl_easy_setopt(c, CURLOPT_HEADERFUNCTION, receberCabecalho);
  curl_easy_setopt(c, CURLOPT_HEADERDATA, &recepcao);
  const LimitesHttp limites = limitesHttp();
  curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS,
                   static_cast<long>(std::max<long long>(1, limites.conexao.count())));
  // A request without a body may be resent on a fresh connection: nothing of it was carried out
  // twice by the server's reading of it alone.
  if (req.formulario || req.corpo) {
    curl_easy_setopt(c, CURLOPT_PREREQFUNCTION, antesDeEnviar);
    curl_easy_setopt(c, CURLOPT_PREREQDATA, &envios);
  }

  for (const auto& [n, v] : req.cabecalhos) cabecalhos.anexar(n + ": " + v);
  cabecalhos.anexar("Expect:");  // no 100-continue round trip

  const std::string metodo = req.metodo.empty() ? "GET" : req.metodo;
  if (req.formulario) {
    mime.m = curl_mime_init(c);
    for (const auto& p : *req.formulario) {
      curl_mimepart* parte = curl_mime_addpart(mime.m);
      curl_mime_name(parte, p.nome.c_str());
      curl_mime_data(parte, p.conteudo.data(), p.conteudo.size());
      if (p.nomeArquivo) curl_mime_filename(parte, p.nomeArquivo->c_str());
      if (p.tipo) curl_mime_type(parte, p.tipo->c_str());
    }
    curl_easy_setopt(c, CURLOPT_MIMEPOST, mime.m);
    if (metodo != "POST") curl_easy_setopt(c, CURLOPT_CUSTOMREQUEST, metodo.c_str());
  } else if (req.corpo) {
    curl_easy_setopt(c, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(req.corpo->size()));
    curl_easy_setopt(c, CURLOPT_POSTFIELDS, req.corpo->data());
    if (metodo != "POST") curl_easy_setopt(c, CURLOPT_CUSTOMREQUEST, metodo.c_str());
  } else if (metodo == "GET") {
    curl_easy_setopt(c, CURLOPT_HTTPGET, 1L);
  } else if (metodo == "HEAD") {
    curl_easy_setopt(c, CURLOPT_NOBODY, 1L);
  } else {
    curl_easy_setopt(c, CURLOPT_CUSTOMREQUEST, metodo.c_str());
  }
  curl_easy_setopt(c, CURLOPT_HTTPHEADER, cabecalhos.l);

  curl_multi_add_handle(alcas.multi, c);
  bool foiCancelado = false;
  bool esgotado = false;
  curl_off_t enviados = 0;
  recepcao.ultimoByte = Relogio::now();
  int ativos = 1;
  while (true) {
    if (curl_multi_perform(alcas.multi, &ativos) != CURLM_OK) break;
    if (ativos == 0) break;
    if (cancelado(req)) {
      foiCancelado = true;
      break;
    }
    curl_multi_poll(alcas.multi, nullptr, 0, 50, nullptr);
    if (cancelado(req)) {
      foiCancelado = true;
      break;
    }
    // A body still going out is not silence: the limit counts from the last byte either way.
    curl_off_t agoraEnviados = 0;
    curl_easy_getinfo(c, CURLINFO_SIZE_UPLOAD_T, &agoraEnviados);
    if (agoraEnviados != enviados) {
      enviados = agoraEnviados;
      recepcao.ultimoByte = Relogio::now();
    }
    if (Relogio::now() - recepcao.ultimoByte >= limites.silencio) {
      esgotado = true;
      break;
    }
  }
  CURLcode resultado = CURLE_FAILED_INIT;
  int restantes = 0;
  while (CURLMsg* m = curl_multi_info_read(alcas.multi, &restantes))
    if (m->msg == CURLMSG_DONE && m->easy_handle == c) resultado = m->data.result;
  long status = 0;
  curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &status);
  curl_multi_remove_handle(alcas.multi, c);
  // Nothing of this request may outlive it inside the reused handle.
  curl_easy_setopt(c, CURLOPT_CURLU, nullptr);
  curl_easy_setopt(c, CURLOPT_HTTPHEADER, nullptr);
  curl_easy_setopt(c, CURLOPT_MIMEPOST, nullptr);

  if (foiCancelado) throw ErroHttp(MotivoFalhaHttp::Cancelado, "requisição cancelada");
  // Removed from the multi handle in the middle of the transfer: libcurl closes that connection,
  // so a late answer can never be read as the answer to a later request.
  if (esgotado)
    throw ErroHttp(MotivoFalhaHttp::Conexao,
                   "tempo esgotado: nenhum byte em " + std::to_string(limites.silencio.count()) + " ms");
  if (resultado != CURLE_OK) throw ErroHttp(MotivoFalhaHttp::Conexao, curl_easy_strerror(resultado));
  if (status == 0) throw ErroHttp(MotivoFalhaHttp::Conexao, "nenhuma resposta");
  resposta.status = status;
  return resposta;
}

}  // namespace quarvo::host
