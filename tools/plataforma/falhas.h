#pragma once
// Fault injection: rates of 429 (with Retry-After in seconds, as an HTTP date, as 0 or
// absent), 500 (an HTML body) and 503, slow answers, and connections dropped after the request
// was carried out; drawn from a seeded generator so a run can be repeated. A script of forced
// outcomes, taken in order by the requests they match, comes before the rates.
//
// Configuration (JSON, every member optional; a member left out keeps its value):
//   taxa429, taxa500, taxa503, taxaQueda, taxaAtraso (0..1), atrasoMs, semente,
//   retryAfter ("segundos:N", "data:N", "zero", "ausente"),
//   formaResposta: how the creating routes (one record, batch) word an answer once the request
//             was carried out: "" (as they are), "inversa" / "embaralhada" (the batch's
//             `resultados` reversed / shuffled, each entry keeping its `indice`),
//             "indiceRepetido" / "indiceForaDoLote" (the last entry's `indice` names the first
//             entry's row again / the row after the last one),
//             "semIdTexto" / "semIdLista" / "semIdStatus" (a success without any id: the text
//             gravado, an empty list, {"status":"recebido"}; for one record and for batches),
//   roteiro: [{tipo: "429"|"500"|"503"|"queda"|"reinicio"|"atraso"|"ok"|"resposta"|"forma",
//             retryAfter: text (literal header, or "data:N", "ausente"), atrasoMs, depois (the
//             delay comes after the request was carried out: the answer is late, not the work),
//             metodo, caminho (substring of the path), for "forma" a `forma` as above for that
//             one answer, and for "resposta" an answer given as is: status, corpo (JSON) or
//             corpoTexto, tipoConteudo, cabecalhos (object)}]
//   A "reinicio" step matches only a request that came on a kept connection after another
//   one: the request is carried out and the connection is then reset without a byte of answer.
// Rates and script steps without `caminho` touch only the per-destination routes; a script step
// with `caminho` applies to any route of the platform (sign-in and catalog calls included).
// Threads: any thread; guarded.
#include <cstdint>
#include <deque>
#include <mutex>
#include <optional>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "resposta.h"

namespace quarvo::plataforma {

struct DecisaoFalha {
  int atrasoMs = 0;
  int atrasoDepoisMs = 0;                 // after the request was carried out, before its answer
  std::optional<int> status;              // answer this status without doing anything
  std::optional<std::string> retryAfter;  // header value for a 429
  bool queda = false;                     // carry the request out, then drop the connection
  bool reinicio = false;  // carry the request out, then reset the connection before any answer
  // A scripted answer ("resposta"): `status` with this body and these headers.
  std::optional<std::string> corpo;
  std::string tipoConteudo = "application/json";
  std::vector<std::pair<std::string, std::string>> cabecalhos;
  std::string tipo;   // for the request log ("" when none)
  std::string forma;  // carry the request out, then word a creating route's answer so (see above)
};

class InjetorFalhas {
 public:
  // Throws std::runtime_error naming a bad member.
  void configurar(const nlohmann::ordered_json& config);
  void limpar();
  nlohmann::ordered_json estado() const;
  // `rotaDeDestino`: a per-destination route (the rates apply only there). `conexaoReusada`:
  // the request came on a kept connection after another one.
  DecisaoFalha decidir(const std::string& metodo, const std::string& caminho, bool rotaDeDestino,
                       bool conexaoReusada = false);
  // Rewords a creating route's success answer after the `forma` of a decision.
  void reformar(const std::string& forma, Resposta& resposta);

 private:
  struct Roteiro {
    std::string tipo;
    std::optional<std::string> retryAfter;
    int atrasoMs = 0;
    bool depois = false;
    std::string metodo;
    std::string caminho;
    int status = 200;
    std::optional<std::string> corpo;
    std::string tipoConteudo = "application/json";
    std::vector<std::pair<std::string, std::string>> cabecalhos;
    std::string forma;
  };
  std::string valorRetryAfter(const std::string& modo) const;  // "" = no header

  mutable std::mutex m_mutex;
  double m_taxa429 = 0, m_taxa500 = 0, m_taxa503 = 0, m_taxaQueda = 0, m_taxaAtraso = 1;
  int m_atrasoMs = 0;
  std::string m_retryAfter = "segundos:1";
  std::string m_forma;
  std::uint64_t m_semente = 1;
  std::mt19937_64 m_gerador{1};
  std::deque<Roteiro> m_roteiro;
};

}  // namespace quarvo::plataforma
