#include "host/diagnostico.h"

#include <curl/curl.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <mutex>

#include "host/config.h"
#include "host/encoding.h"
#include "host/pastas.h"

namespace quarvo::host {

namespace {

constexpr long kTempoTotalMs = 10000;
constexpr long kMaximoRedirecionamentos = 10;

// The names of the target this host was compiled for (not read from the running system).
constexpr const char* kSistema =
#if defined(_WIN32)
    "windows";
#elif defined(__APPLE__)
    "macos";
#elif defined(__linux__)
    "linux";
#else
    "unknown";
#endif

constexpr const char* kArquitetura =
#if defined(__x86_64__) || defined(_M_X64)
    "x86_64";
#elif defined(__aarch64__) || defined(_M_ARM64)
    "aarch64";
#elif defined(__i386__) || defined(_M_IX86)
    "x86";
#else
    "unknown";
#endif

constexpr const char* kFamilia =
#if defined(_WIN32)
    "windows";
#else
    "unix";
#endif

void iniciarCurl() {
  static std::once_flag uma;
  std::call_once(uma, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

[[noreturn]] void falhar(const std::string& erro) {
  throw ErroRequisicao("Falha na requisição: " + erro);
}

struct Medicao {
  CURL* curl = nullptr;
  std::chrono::steady_clock::time_point inicio;
  std::optional<std::chrono::steady_clock::duration> tempo;
};

// Called for every header line. At the blank line that ends a final answer's headers the time
// is taken and the transfer stopped, so the body is never read.
std::size_t aoCabecalho(char* dados, std::size_t tamanho, std::size_t n, void* contexto) {
  auto* m = static_cast<Medicao*>(contexto);
  const std::size_t total = tamanho * n;
  const bool fimDoBloco =
      (total == 2 && dados[0] == '\r' && dados[1] == '\n') || (total == 1 && dados[0] == '\n');
  if (!fimDoBloco) return total;
  long status = 0;
  curl_easy_getinfo(m->curl, CURLINFO_RESPONSE_CODE, &status);
  if (status >= 100 && status < 200) return total;  // interim answer: the real one follows
  char* destino = nullptr;
  curl_easy_getinfo(m->curl, CURLINFO_REDIRECT_URL, &destino);
  if (status >= 300 && status < 400 && destino) return total;  // followed: wait for the next
  m->tempo = std::chrono::steady_clock::now() - m->inicio;
  return 0;  // stops the transfer
}

// Body bytes: those of a redirect being followed are dropped; any other means the answer is
// in, so the time is taken (if the headers did not already) and the transfer stopped.
std::size_t aoCorpo(char*, std::size_t tamanho, std::size_t n, void* contexto) {
  auto* m = static_cast<Medicao*>(contexto);
  if (!m->tempo) {
    long status = 0;
    char* destino = nullptr;
    curl_easy_getinfo(m->curl, CURLINFO_RESPONSE_CODE, &status);
    curl_easy_getinfo(m->curl, CURLINFO_REDIRECT_URL, &destino);
    if (status >= 300 && status < 400 && destino) return tamanho * n;
    m->tempo = std::chrono::steady_clock::now() - m->inicio;
  }
  return 0;
}

struct FecharCurl {
  void operator()(CURL* c) const { curl_easy_cleanup(c); }
};
struct FecharUrl {
  void operator()(CURLU* u) const { curl_url_cleanup(u); }
};

}  // namespace

Diagnostico diagnosticoColetar() {
  Diagnostico d;
  d.appVersao = identidade().versao;
  d.sistema = kSistema;
  d.arquitetura = kArquitetura;
  d.familia = kFamilia;
  if (const auto banco = caminhoBancoLocal()) {
    d.bancoLocal = utf8Tolerante(banco->string());
    std::error_code ec;
    if (std::filesystem::is_regular_file(*banco, ec)) {
      const auto tamanho = std::filesystem::file_size(*banco, ec);
      if (!ec) d.bancoTamanho = tamanho;
    }
  }
  return d;
}

std::uint64_t diagnosticoLatencia(const std::string& url) {
  Medicao m;
  m.inicio = std::chrono::steady_clock::now();
  iniciarCurl();
  // The address must be absolute, with an http or https scheme: libcurl would otherwise guess
  // one, and it also speaks protocols a latency check has no business with.
  std::unique_ptr<CURLU, FecharUrl> endereco(curl_url());
  if (!endereco) falhar("sem memória para o endereço");
  if (url.find('\0') != std::string::npos) falhar(curl_url_strerror(CURLUE_MALFORMED_INPUT));
  if (const CURLUcode rc = curl_url_set(endereco.get(), CURLUPART_URL, url.c_str(), 0); rc != CURLUE_OK)
    falhar(curl_url_strerror(rc));
  char* esquema = nullptr;
  if (curl_url_get(endereco.get(), CURLUPART_SCHEME, &esquema, 0) != CURLUE_OK || !esquema)
    falhar(curl_url_strerror(CURLUE_BAD_SCHEME));
  const std::string esq = esquema;
  curl_free(esquema);
  if (esq != "http" && esq != "https") falhar(curl_url_strerror(CURLUE_UNSUPPORTED_SCHEME));

  std::unique_ptr<CURL, FecharCurl> curl(curl_easy_init());
  if (!curl) falhar("não foi possível criar o cliente HTTP");
  m.curl = curl.get();
  char erro[CURL_ERROR_SIZE] = {};
  CURL* c = curl.get();
  curl_easy_setopt(c, CURLOPT_CURLU, endereco.get());
  curl_easy_setopt(c, CURLOPT_HTTPGET, 1L);
  curl_easy_setopt(c, CURLOPT_TIMEOUT_MS, kTempoTotalMs);
  curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(c, CURLOPT_MAXREDIRS, kMaximoRedirecionamentos);
  curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(c, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(c, CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L);
  curl_easy_setopt(c, CURLOPT_HEADERFUNCTION, aoCabecalho);
  curl_easy_setopt(c, CURLOPT_HEADERDATA, &m);
  curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, aoCorpo);
  curl_easy_setopt(c, CURLOPT_WRITEDATA, &m);
  curl_easy_setopt(c, CURLOPT_ERRORBUFFER, erro);
  const CURLcode rc = curl_easy_perform(c);
  if (m.tempo)
    return static_cast<std::uint64_t>(
        std::chrono::duration_cast<std::chrono::milliseconds>(*m.tempo).count());
  if (rc == CURLE_OK) {
    // The answer ended without a header block we saw (should not happen with HTTP): take now.
    return static_cast<std::uint64_t>(
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - m.inicio)
            .count());
  }
  falhar(erro[0] ? std::string(erro) : std::string(curl_easy_strerror(rc)));
}

}  // namespace quarvo::host
