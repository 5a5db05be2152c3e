/*
 * Finds a newer version in a JSON manifest, downloads its package and installs it once the
 * minisign signature holds. verificar returns an Atualizacao with the package address and
 * signature text, and baixarEInstalar consumes that object, so the two run in that order. The
 * package stays whole in memory while libcurl callbacks fill one EstadoDownload owned by baixar.
 * The signature is checked on those bytes and again on the file written from them, before the path
 * goes to the configured callback or to instalarPacote. Failures detected here are thrown as
 * ErroAtualizador, while the key reader answers nullopt.
 */
#include "host/atualizador.h"

#include <curl/curl.h>
#include <sodium.h>

#include <charconv>
#include <fstream>
#include <nlohmann/json.hpp>
#include <random>
#include <vector>

#ifdef _WIN32
#include <windows.h>
#else
#include <sys/stat.h>
#include <unistd.h>
#endif

#include "nucleo/comum/texto.h"

namespace quarvo::host {

namespace fs = std::filesystem;

namespace {

std::optional<std::string> base64Decodificar(std::string_view texto) {
  // Four base64 characters carry three bytes, and the extra 3 cover the rounding of the division:
  // a 56-character key line gets 45 bytes of room for its 42.
  std::string saida(texto.size() * 3 / 4 + 3, '\0');
  size_t tamanho = 0;
  // Blanks and line ends inside the text are skipped. With a null end pointer, libsodium fails on
  // any other leftover character instead of stopping quietly before it.
  if (sodium_base642bin(reinterpret_cast<unsigned char*>(saida.data()), saida.size(), texto.data(),
                        texto.size(), " \t\r\n", &tamanho, nullptr, sodium_base64_VARIANT_ORIGINAL) != 0) {
    return std::nullopt;
  }
  saida.resize(tamanho);
  return saida;
}

// The views point into texto, so that text must outlive the result. Blank lines are dropped, which
// means an index counts only lines with content: "a\r\n\nb" gives "a" and "b".
std::vector<std::string_view> linhas(std::string_view texto) {
  std::vector<std::string_view> r;
  size_t inicio = 0;
  // The bound is inclusive so that a start equal to the size still ends normally: find answers
  // npos, the empty line is dropped, and the next start lies past the end.
  while (inicio <= texto.size()) {
    size_t fim = texto.find('\n', inicio);
    if (fim == std::string_view::npos) fim = texto.size();
    std::string_view l = texto.substr(inicio, fim - inicio);
    if (!l.empty() && l.back() == '\r') l.remove_suffix(1);
    if (!l.empty()) r.push_back(l);
    inicio = fim + 1;
  }
  return r;
}

bool comeca(std::string_view s, std::string_view p) {
  return s.substr(0, p.size()) == p;
}

std::optional<ChaveMinisign> chaveDaLinha(std::string_view linha) {
  auto bruto = base64Decodificar(linha);
  // The 42 bytes are 2 of algorithm, 8 of key id and 32 of key. The size test comes first, so the
  // fixed offsets below stay inside the buffer.
  if (!bruto || bruto->size() != 42 || (*bruto)[0] != 'E' || (*bruto)[1] != 'd') return std::nullopt;
  ChaveMinisign c;
  std::copy(bruto->begin() + 2, bruto->begin() + 10, c.idChave.begin());
  std::copy(bruto->begin() + 10, bruto->end(), c.chave.begin());
  return c;
}

// Only the first line that is not a comment is tried. If it is no key, the answer is nullopt even
// when a later line would decode.
std::optional<ChaveMinisign> chaveDoArquivo(std::string_view texto) {
  for (auto l : linhas(texto)) {
    if (comeca(l, "untrusted comment:")) continue;
    return chaveDaLinha(l);
  }
  return std::nullopt;
}

void iniciarSodium() {
  // sodium_init answers 1 when the library is already running, so only a negative result is a
  // failure and repeated calls do no harm.
  if (sodium_init() < 0) throw ErroAtualizador("libsodium não pôde ser iniciada");
}

}  // namespace

std::optional<ChaveMinisign> lerChaveMinisign(std::string_view texto) {
  if (sodium_init() < 0) return std::nullopt;
  // Bounds are taken before the newline test below: a line end left after wrapped base64 text
  // would send it to chaveDoArquivo, which expects the decoded file.
  const auto [inicio, fim] = comum::limitesSemEspaco(texto);
  texto = texto.substr(inicio, fim - inicio);
  if (texto.empty()) return std::nullopt;
  if (texto.find('\n') != std::string_view::npos) return chaveDoArquivo(texto);
  // The bare key is tried before the wrapped file. Wrapped text is valid base64 too, but it
  // decodes to more than 42 bytes starting with the comment line, so chaveDaLinha rejects it and
  // the next step unwraps it.
  if (auto c = chaveDaLinha(texto)) return c;
  if (auto decodificado = base64Decodificar(texto)) return chaveDoArquivo(*decodificado);
  return std::nullopt;
}

void verificarAssinatura(const ChaveMinisign& chave, std::string_view dados, std::string_view assinatura) {
  iniciarSodium();
  const auto ls = linhas(assinatura);
  // Lines are taken by position after blank ones are dropped: 0 and 2 are the comments, 1 and 3
  // the signatures. Lines beyond the fourth are ignored.
  if (ls.size() < 4 || !comeca(ls[0], "untrusted comment:") || !comeca(ls[2], "trusted comment: ")) {
    throw ErroAtualizador("assinatura em formato inválido");
  }
  const auto sig = base64Decodificar(ls[1]);
  // 74 bytes are 2 of algorithm, 8 of key id and 64 of Ed25519 signature, which is why the id is
  // read at offset 2 and the signature at offset 10.
  if (!sig || sig->size() != 74) throw ErroAtualizador("assinatura em formato inválido");
  const std::string alg = sig->substr(0, 2);
  if (alg != "Ed" && alg != "ED") throw ErroAtualizador("algoritmo de assinatura desconhecido");
  // Comparing ids before any signature check lets a package signed with a different key be
  // reported as that, not as a damaged one.
  if (!std::equal(chave.idChave.begin(), chave.idChave.end(),
                  reinterpret_cast<const unsigned char*>(sig->data()) + 2)) {
    throw ErroAtualizador("a assinatura foi feita com outra chave");
  }
  const auto* bytesSig = reinterpret_cast<const unsigned char*>(sig->data()) + 10;
  int ok = -1;
  if (alg == "ED") {
    // The digest must keep its full 64 bytes, because the signature covers exactly that length.
    // The same size serves as output length here and as message length in the check.
    unsigned char hash[crypto_generichash_BYTES_MAX];
    crypto_generichash(hash, sizeof hash, reinterpret_cast<const unsigned char*>(dados.data()), dados.size(),
                       nullptr, 0);
    ok = crypto_sign_verify_detached(bytesSig, hash, sizeof hash, chave.chave.data());
  } else {
    ok = crypto_sign_verify_detached(bytesSig, reinterpret_cast<const unsigned char*>(dados.data()),
                                     dados.size(), chave.chave.data());
  }
  if (ok != 0) throw ErroAtualizador("assinatura do pacote inválida");
  // The prefix is cut off because the global signature covers only the comment text after it.
  const std::string_view comentario = ls[2].substr(std::string_view("trusted comment: ").size());
  const auto global = base64Decodificar(ls[3]);
  if (!global || global->size() != crypto_sign_BYTES) throw ErroAtualizador("assinatura em formato inválido");
  // The signed message is the 64 signature bytes followed by the comment, without algorithm or key
  // id. This ties the comment to this one signature, so a comment taken from another signature
  // file fails.
  std::string assinado(reinterpret_cast<const char*>(bytesSig), crypto_sign_BYTES);
  assinado.append(comentario);
  if (crypto_sign_verify_detached(reinterpret_cast<const unsigned char*>(global->data()),
                                  reinterpret_cast<const unsigned char*>(assinado.data()), assinado.size(),
                                  chave.chave.data()) != 0) {
    throw ErroAtualizador("comentário confiável da assinatura inválido");
  }
}

int compararVersoes(std::string_view a, std::string_view b) {
  auto partes = [](std::string_view v) {
    if (!v.empty() && (v.front() == 'v' || v.front() == 'V')) v.remove_prefix(1);
    // The first "-" or "+" ends the numbers, but only "-" marks a lower version: "1.2.0-rc1" is
    // below "1.2.0", while "1.2.0+5" equals it. Suffix text is not compared, so "-rc1" and "-rc2"
    // tie.
    const size_t traco = v.find_first_of("-+");
    const bool sufixo = traco != std::string_view::npos && v[traco] == '-';
    v = v.substr(0, traco);
    std::vector<long long> n;
    size_t i = 0;
    while (i <= v.size()) {
      size_t fim = v.find('.', i);
      if (fim == std::string_view::npos) fim = v.size();
      // from_chars leaves x untouched when a part has no leading digits or overflows, so such a
      // part counts as 0. Digits before other text still count: "12b" gives 12.
      long long x = 0;
      std::from_chars(v.data() + i, v.data() + fim, x);
      n.push_back(x);
      i = fim + 1;
    }
    return std::pair{n, sufixo};
  };
  auto [na, sa] = partes(a);
  auto [nb, sb] = partes(b);
  // Padding with zeros makes "1.2" equal to "1.2.0". The vectors then compare from the left as
  // numbers: {0,10,0} is above {0,9,2} because 10 > 9.
  const size_t n = std::max(na.size(), nb.size());
  na.resize(n, 0);
  nb.resize(n, 0);
  if (na != nb) return na < nb ? -1 : 1;
  if (sa != sb) return sa ? -1 : 1;
  return 0;
}

// The answer follows the compilation target, not the machine: a 32-bit build running on a 64-bit
// Windows still asks for "windows-x86".
std::string plataformaAtual() {
#if defined(_WIN32)
  const char* so = "windows";
#elif defined(__APPLE__)
  const char* so = "darwin";
#else
  const char* so = "linux";
#endif
#if defined(__x86_64__) || defined(_M_X64)
  const char* arq = "x86_64";
#elif defined(__aarch64__) || defined(_M_ARM64)
  const char* arq = "aarch64";
#else
  const char* arq = "x86";
#endif
  return std::string(so) + "-" + arq;
}

Atualizador::Atualizador(ConfigAtualizadorExec config) : m_config(std::move(config)) {}

std::optional<Atualizacao> Atualizador::verificar() const {
  RequisicaoHttp req;
  req.url = m_config.endpoint;
  req.cabecalhos = {{"Accept", "application/json"}};
  const RespostaHttp resp = enviarHttp(req, m_config.politica);
  if (resp.status < 200 || resp.status >= 300) {
    throw ErroAtualizador("o manifesto de atualização respondeu HTTP " + std::to_string(resp.status));
  }
  // With exceptions turned off, broken JSON yields a discarded value. That value is not an object,
  // so it ends in the same error as a manifest of the wrong shape.
  nlohmann::json m = nlohmann::json::parse(resp.corpo, nullptr, false);
  if (!m.is_object() || !m.contains("version") || !m["version"].is_string()) {
    throw ErroAtualizador("manifesto de atualização inválido");
  }
  const std::string versao = m["version"].get<std::string>();
  // Versions are compared before platforms are looked at, so a missing package for this platform
  // is an error only when the manifest offers something newer.
  if (compararVersoes(versao, m_config.versaoAtual) <= 0) return std::nullopt;
  // value returns a copy, which the reference keeps alive until the function ends; p below points
  // into it. As it is const, indexing a missing key is not allowed, so contains has to come first.
  const auto& plataformas = m.value("platforms", nlohmann::json::object());
  if (!plataformas.is_object() || !plataformas.contains(m_config.plataforma) ||
      !plataformas[m_config.plataforma].is_object()) {
    throw ErroAtualizador("o manifesto não traz pacote para " + m_config.plataforma);
  }
  const auto& p = plataformas[m_config.plataforma];
  if (!p.contains("url") || !p["url"].is_string() || !p.contains("signature") ||
      !p["signature"].is_string()) {
    throw ErroAtualizador("manifesto de atualização inválido");
  }
  Atualizacao a;
  a.version = versao;
  a.currentVersion = m_config.versaoAtual;
  if (m.contains("notes") && m["notes"].is_string() && !m["notes"].get<std::string>().empty())
    a.notes = m["notes"].get<std::string>();
  // "pub_date" wins when both are present. An empty or non-text one is passed over and "date" gets
  // its turn.
  for (const char* chave : {"pub_date", "date"}) {
    if (m.contains(chave) && m[chave].is_string() && !m[chave].get<std::string>().empty()) {
      a.date = m[chave].get<std::string>();
      break;
    }
  }
  a.url = p["url"].get<std::string>();
  // The colon of the minisign header is not a base64 character, so finding it tells the two forms
  // apart. The content is not judged here; verificarAssinatura does that after the download.
  const std::string sigTexto = p["signature"].get<std::string>();
  // The signature travels base64-encoded; a plain signature file is accepted as well.
  if (sigTexto.find("untrusted comment:") != std::string::npos) {
    a.assinatura = sigTexto;
  } else if (auto d = base64Decodificar(sigTexto)) {
    a.assinatura = *d;
  } else {
    throw ErroAtualizador("assinatura do manifesto ilegível");
  }
  return a;
}

namespace {

// Shared by the libcurl callbacks during one transfer. The pointers own nothing: they refer to
// objects held by baixar or its caller, which outlive curl_easy_perform.
struct EstadoDownload {
  CURL* curl = nullptr;
  std::string corpo;
  bool iniciado = false;
  const std::function<void(const EventoDownload&)>* progresso = nullptr;
  const std::atomic<bool>* cancelar = nullptr;
};

// Sends Started once, however often it is called: from the first chunk of a successful answer, and
// from baixar after the transfer. A length of -1 (unknown) or 0 leaves contentLength empty.
void iniciar(EstadoDownload& e) {
  if (e.iniciado) return;
  e.iniciado = true;
  EventoDownload ev;
  ev.tipo = EventoDownload::Tipo::Started;
  curl_off_t tamanho = -1;
  if (curl_easy_getinfo(e.curl, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &tamanho) == CURLE_OK && tamanho > 0)
    ev.contentLength = static_cast<std::uint64_t>(tamanho);
  if (*e.progresso) (*e.progresso)(ev);
}

size_t escrever(char* dados, size_t, size_t n, void* usuario) {
  auto& e = *static_cast<EstadoDownload*>(usuario);
  // Returning fewer bytes than were handed over makes libcurl abort the transfer.
  if (e.cancelar && e.cancelar->load()) return 0;
  long status = 0;
  curl_easy_getinfo(e.curl, CURLINFO_RESPONSE_CODE, &status);
  // Events are sent only for a 2xx answer. An error page is still collected, but reports no
  // progress, and baixar then throws on its status.
  if (status >= 200 && status < 300) {
    iniciar(e);
    EventoDownload ev;
    ev.tipo = EventoDownload::Tipo::Progress;
    ev.chunkLength = n;
    if (*e.progresso) (*e.progresso)(ev);
  }
  e.corpo.append(dados, n);
  return n;
}

// escrever runs only when data arrives. libcurl also calls this one while the connection is idle,
// so a stalled download can be cancelled; a nonzero result aborts it.
int aoProgresso(void* usuario, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  auto& e = *static_cast<EstadoDownload*>(usuario);
  return e.cancelar && e.cancelar->load() ? 1 : 0;
}

std::string baixar(const std::string& url, const PoliticaEnderecos& politica,
                   const std::function<void(const EventoDownload&)>& progresso,
                   const std::atomic<bool>* cancelar) {
  // An unset policy refuses every address.
  if (!politica || !politica(url)) throw ErroAtualizador("endereço do pacote fora da lista permitida");
  curl_global_init(CURL_GLOBAL_DEFAULT);
  std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> curl(curl_easy_init(), &curl_easy_cleanup);
  if (!curl) throw ErroAtualizador("não foi possível iniciar o download");
  EstadoDownload e;
  e.curl = curl.get();
  e.progresso = &progresso;
  e.cancelar = cancelar;
  curl_easy_setopt(e.curl, CURLOPT_URL, url.c_str());
  curl_easy_setopt(e.curl, CURLOPT_PROTOCOLS_STR, "http,https");
  // The policy has seen only this address, so redirects are not followed. A 3xx answer ends in the
  // HTTP status error below.
  curl_easy_setopt(e.curl, CURLOPT_FOLLOWLOCATION, 0L);
  curl_easy_setopt(e.curl, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(e.curl, CURLOPT_SSL_VERIFYHOST, 2L);
  curl_easy_setopt(e.curl, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(e.curl, CURLOPT_CONNECTTIMEOUT, 15L);
  // There is no limit on total time, since a large package may be slow. The transfer is given up
  // after 60 seconds below 1 byte per second.
  curl_easy_setopt(e.curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
  curl_easy_setopt(e.curl, CURLOPT_LOW_SPEED_TIME, 60L);
  curl_easy_setopt(e.curl, CURLOPT_WRITEFUNCTION, &escrever);
  curl_easy_setopt(e.curl, CURLOPT_WRITEDATA, &e);
  // libcurl calls the progress function only when this option is 0.
  curl_easy_setopt(e.curl, CURLOPT_NOPROGRESS, 0L);
  curl_easy_setopt(e.curl, CURLOPT_XFERINFOFUNCTION, &aoProgresso);
  curl_easy_setopt(e.curl, CURLOPT_XFERINFODATA, &e);
  const CURLcode rc = curl_easy_perform(e.curl);
  // Tested before rc because a cancelled transfer also ends with a libcurl error, which would be
  // reported as a failed download. A flag raised just as the transfer completes still cancels.
  if (cancelar && cancelar->load()) throw ErroAtualizador("download cancelado");
  if (rc != CURLE_OK) throw ErroAtualizador(std::string("falha no download: ") + curl_easy_strerror(rc));
  long status = 0;
  curl_easy_getinfo(e.curl, CURLINFO_RESPONSE_CODE, &status);
  if (status < 200 || status >= 300)
    throw ErroAtualizador("o pacote respondeu HTTP " + std::to_string(status));
  iniciar(e);  // an empty body still starts
  EventoDownload fim;
  fim.tipo = EventoDownload::Tipo::Finished;
  if (progresso) progresso(fim);
  // A member of a local is not moved implicitly on return; without the move the whole package
  // would be copied.
  return std::move(e.corpo);
}

fs::path nomeTemporario(const fs::path& pasta, const std::string& base) {
  std::random_device rd;
  return pasta / (base + "-" + std::to_string(rd()) + ".tmp");
}

}  // namespace

void Atualizador::baixarEInstalar(const Atualizacao& atualizacao,
                                  const std::function<void(const EventoDownload&)>& progresso,
                                  const std::atomic<bool>* cancelar) const {
  // The key is read first, so a bad configuration fails before any network traffic.
  const auto chave = lerChaveMinisign(m_config.chavePublica);
  if (!chave) throw ErroAtualizador("chave pública do atualizador ausente ou inválida");
  const std::string pacote = baixar(atualizacao.url, m_config.politica, progresso, cancelar);
  verificarAssinatura(*chave, pacote, atualizacao.assinatura);

  std::error_code ec;
  const fs::path pasta =
      m_config.pastaTemporaria.empty() ? fs::temp_directory_path(ec) : m_config.pastaTemporaria;
  std::string nome = "quarvo-importador-" + atualizacao.version;
#ifdef _WIN32
  // instalarPacote chooses how to launch the file by this extension.
  const std::string ext = atualizacao.url.find(".msi") != std::string::npos ? ".msi" : ".exe";
#else
  const std::string ext;
#endif
  const fs::path arquivo = pasta / (nome + ext);
  {
    // The inner block closes the stream before the file is read back, so buffered bytes are
    // written out first. A file cut short then fails the second check.
    std::ofstream out(arquivo, std::ios::binary | std::ios::trunc);
    out.write(pacote.data(), static_cast<std::streamsize>(pacote.size()));
    if (!out) throw ErroAtualizador("não foi possível gravar o pacote baixado");
  }
  // The file on disk is what runs: check it again, so nothing swapped in between is installed.
  {
    std::ifstream in(arquivo, std::ios::binary);
    std::string relido((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    verificarAssinatura(*chave, relido, atualizacao.assinatura);
  }
  if (m_config.instalar)
    m_config.instalar(arquivo);
  else
    instalarPacote(arquivo);
}

void instalarPacote(const fs::path& pacote, const std::optional<fs::path>& destino) {
#ifdef _WIN32
  (void)destino;
  std::wstring linha;
  if (pacote.extension() == L".msi") {
    linha = L"msiexec.exe /i \"" + pacote.wstring() + L"\" /passive";
  } else {
    linha = L"\"" + pacote.wstring() + L"\" /P /R";  // NSIS passive: progress, no questions
  }
  STARTUPINFOW si{};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi{};
  // The command line must be a writable buffer, hence the std::wstring and not a literal. The call
  // returns once the process has started; its result is not awaited.
  if (!CreateProcessW(nullptr, linha.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi)) {
    throw ErroAtualizador("não foi possível iniciar o instalador");
  }
  // Closing the handles does not end the installer; it only releases this process's references to
  // it.
  CloseHandle(pi.hThread);
  CloseHandle(pi.hProcess);
#else
  std::error_code ec;
  fs::path alvo;
  // Inside an AppImage, /proc/self/exe names a file in the mounted image, not the image itself, so
  // APPIMAGE is consulted before it.
  if (destino) {
    alvo = *destino;
  } else if (const char* appimage = std::getenv("APPIMAGE"); appimage && *appimage) {
    alvo = appimage;
  } else {
    alvo = fs::read_symlink("/proc/self/exe", ec);
    if (ec) throw ErroAtualizador("não foi possível localizar o executável em uso");
  }
  // The copy is made in the target's own folder because a rename is atomic only within one
  // filesystem, and the package may lie on another.
  const fs::path temporario = nomeTemporario(alvo.parent_path(), "." + alvo.filename().string());
  fs::copy_file(pacote, temporario, fs::copy_options::overwrite_existing, ec);
  if (ec) throw ErroAtualizador("não foi possível gravar a nova versão: " + ec.message());
  ::chmod(temporario.c_str(), 0755);
  // Renaming replaces the directory entry, while the running process keeps its old file open.
  // Writing into a running executable would be refused by Linux.
  fs::rename(temporario, alvo, ec);
  if (ec) {
    fs::remove(temporario, ec);
    throw ErroAtualizador("não foi possível substituir o executável: " + ec.message());
  }
#endif
}

}  // namespace quarvo::host
