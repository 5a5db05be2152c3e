#pragma once
// The program's HTTP transport (libcurl). Every request is checked against an allow-list of
// destinations before anything leaves the process; TLS certificates and host names are always
// verified; redirects are not followed (a 3xx answer comes back as it is); a request can be
// cancelled while it runs through an atomic flag the caller owns.
//
// Threads: enviarHttp may be called from any number of threads at once. Each thread keeps one
// libcurl handle of its own (created on first use, released when the thread ends), so
// connections are reused by the requests of the same thread.
#include <atomic>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace quarvo::host {

using Cabecalhos = std::vector<std::pair<std::string, std::string>>;

// One part of a multipart/form-data body. A part with `nomeArquivo` is sent as a file.
struct ParteFormulario {
  std::string nome;
  std::string conteudo;
  std::optional<std::string> nomeArquivo;
  std::optional<std::string> tipo;  // the part's content type
};

struct RequisicaoHttp {
  std::string metodo = "GET";
  std::string url;
  Cabecalhos cabecalhos;  // sent in this order
  std::optional<std::string> corpo;
  // When present the body is multipart/form-data (the transport sets the content type and the
  // boundary) and `corpo` is ignored.
  std::optional<std::vector<ParteFormulario>> formulario;
  // Owned by the caller; true cancels the request as soon as the transport notices (within
  // about 50 ms), whether it is connecting, sending or receiving.
  const std::atomic<bool>* cancelar = nullptr;
};

struct RespostaHttp {
  long status = 0;
  Cabecalhos cabecalhos;  // of the final answer, in arrival order
  std::string corpo;

  // The first header with that name (case-insensitive), or nullopt.
  std::optional<std::string> cabecalho(std::string_view nome) const;
};

enum class MotivoFalhaHttp {
  EnderecoNaoPermitido,  // outside the allow-list, or not http/https: nothing was sent
  Cancelado,
  Conexao,  // name resolution, connection, TLS, a dropped or cut answer
};

// No answer arrived. what() is a technical text (libcurl's), not meant for the user.
class ErroHttp : public std::runtime_error {
 public:
  ErroHttp(MotivoFalhaHttp motivo, const std::string& texto) : std::runtime_error(texto), m_motivo(motivo) {}
  MotivoFalhaHttp motivo() const { return m_motivo; }

 private:
  MotivoFalhaHttp m_motivo;
};

// Decides whether a URL may be requested. Must be safe to call from any thread.
using PoliticaEnderecos = std::function<bool(std::string_view url)>;

// A policy admitting exactly the given origins ("http://127.0.0.1:6206",
// "https://api.example.com"): scheme, host and port must all match after parsing (the default
// port of the scheme when none is written). Paths, queries and user names play no part.
PoliticaEnderecos politicaPorOrigens(std::vector<std::string> origens);

// The origin of a URL as "scheme://host:port" (lower case, port always written), or nullopt
// when it cannot be parsed or its scheme is not http/https.
std::optional<std::string> origemDeUrl(std::string_view url);

// Sends the request and returns the whole answer, whatever its status. Throws ErroHttp when
// no answer arrived (and, with EnderecoNaoPermitido, without any network activity).
RespostaHttp enviarHttp(const RequisicaoHttp& requisicao, const PoliticaEnderecos& politica);

}  // namespace quarvo::host
