#pragma once
// The client of the platform's REST API: joins the base address and a path, adds the standard
// headers and, when a user is signed in, the credentials; sends JSON or multipart bodies;
// parses the JSON answer and turns failures into Portuguese texts. Two ways to call: chamarApi
// (fails with ApiError) and tentarApi (never fails, answers a ResultadoApi). No retry and no
// time-out are added here: callers that retry do it themselves.
//
// Threads: a ClienteApi may be used from any number of threads at once (the import engine's
// workers share one); the credentials are guarded. Each thread uses its own transport handle.
#include <atomic>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "host/http.h"

namespace quarvo::api {

using Json = nlohmann::ordered_json;

// The only environment the client talks to; stored with every job as `ambiente`.
inline constexpr std::string_view kAmbiente = "producao";

struct Credenciais {
  std::string token;
  Json tenantId;  // integer or text
};

struct OpcoesRequisicao {
  std::string method = "GET";
  std::optional<Json> body;  // sent as JSON
  // A body already written as JSON text, sent as it is (no parse, no dump); wins over `body`.
  // For callers that assemble a large body from stored JSON texts.
  std::optional<std::string> corpoJson;
  std::optional<std::vector<host::ParteFormulario>> formData;  // multipart; wins over body
  bool auth = true;                                            // add the credentials when set
  const std::atomic<bool>* signal = nullptr;                   // true cancels the request
  std::vector<std::pair<std::string, std::string>> headers;    // after Accept, before credentials
};

// A failed call of chamarApi. `status` is 0 when no answer arrived; `code` is the answer's
// `code` member (null when none).
class ApiError : public std::runtime_error {
 public:
  ApiError(const std::string& mensagem, int status, Json code = nullptr)
      : std::runtime_error(mensagem), m_status(status), m_code(std::move(code)) {}
  static constexpr std::string_view name() { return "ApiError"; }
  int status() const { return m_status; }
  const Json& code() const { return m_code; }

 private:
  int m_status;
  Json m_code;
};

// The outcome of tentarApi.
struct ResultadoApi {
  bool ok = false;
  int status = 0;                   // 0 when no answer arrived
  Json dados;                       // parsed body; null when empty or not JSON
  std::optional<std::string> erro;  // when !ok
  Json codigo;                      // when !ok: the body's `code`, else its `codigo`; null when none
  std::optional<double> aguardar;   // when !ok and Retry-After is a non-zero number of seconds
};

inline constexpr std::string_view kMensagemFalhaConexao =
    "Falha de conexão com o servidor. Verifique sua internet.";
inline constexpr std::string_view kErroFalhaConexao = "Falha de conexão com o servidor";

class ClienteApi {
 public:
  // `base` without a trailing slash ("http://127.0.0.1:6206"); `politica` is the allow-list
  // every request must pass.
  ClienteApi(std::string base, host::PoliticaEnderecos politica);

  // The parsed JSON body of a 2xx answer (null when empty or not JSON); any other outcome
  // throws ApiError. Blocks the calling thread for the whole request.
  Json chamarApi(std::string_view caminho, const OpcoesRequisicao& opcoes = {}) const;

  // Never throws; blocks the calling thread for the whole request.
  ResultadoApi tentarApi(std::string_view caminho, const OpcoesRequisicao& opcoes = {}) const noexcept;

  // Sets (or, with nullopt, clears) the credentials sent by later calls.
  void definirCredenciais(std::optional<Credenciais> credenciais);
  std::optional<Credenciais> credenciais() const;

  const std::string& base() const { return m_base; }

 private:
  struct Bruta {
    bool respondeu = false;
    host::RespostaHttp resposta;
  };
  Bruta enviar(std::string_view caminho, const OpcoesRequisicao& opcoes) const;

  std::string m_base;
  host::PoliticaEnderecos m_politica;
  mutable std::mutex m_mutex;
  std::optional<Credenciais> m_credenciais;
};

// The program's client: base address of the build (IMPORTADOR_API_BASE) and the host's
// allow-list. Created on first use; lives until the process ends.
ClienteApi& clientePadrao();

// The calls of the program's client.
Json chamarApi(std::string_view caminho, const OpcoesRequisicao& opcoes = {});
ResultadoApi tentarApi(std::string_view caminho, const OpcoesRequisicao& opcoes = {}) noexcept;
void definirCredenciais(std::optional<Credenciais> credenciais);

// The error text of a parsed answer body, or nullopt (see the rules in the .cpp). Pure.
std::optional<std::string> extrairMensagemErro(const Json& corpo);

// Percent-encodes a path segment or query value (everything but A–Z a–z 0–9 - _ . ~). Pure.
std::string codificarUrl(std::string_view texto);

}  // namespace quarvo::api
