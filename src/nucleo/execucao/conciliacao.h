#pragma once
// Reconciliation of dependent loads: the analysis of an area (counts, duplicates between
// loads, link totals), the import order of its loads, and the substitution of the platform ids
// created by reference loads into the payloads of dependent loads. The final import, which
// also talks to the platform, is in conciliacao_importacao.h.
//
// Threads: every operation blocks on the local store and may run on any thread; the store
// serialises its statements (see banco.h). Nothing here keeps state between calls.
// Failures: store failures pass on as banco::ErroBanco; the reconciliation's own failures are
// ErroConciliacao carrying the Portuguese text meant for the user.
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "nucleo/banco/banco.h"
#include "nucleo/banco/registros.h"
#include "nucleo/catalogo/catalogo.h"
#include "nucleo/execucao/editor_registro.h"

namespace quarvo::execucao {

class ErroConciliacao : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

inline constexpr std::string_view kMensagemCiclo =
    "Os vínculos formam um ciclo. Remova a dependência circular antes de importar.";

// The comparison key of a link value: absent or null -> ""; otherwise the value as text
// (numbers as JavaScript writes them, booleans "true"/"false"), accents removed, lower case,
// every white-space run one blank, trimmed. An empty key never matches. Pure.
std::string normalizarChave(const nlohmann::ordered_json* valor);
std::string normalizarChave(std::string_view texto);

// A value of a payload as text, as JavaScript's String() writes it ("" for null). Pure.
std::string textoDoValor(const nlohmann::ordered_json& valor);

// One row of a load whose stored payload is a JSON object.
struct PayloadValido {
  std::int64_t linha = 0;
  nlohmann::ordered_json payload;  // always an object
  std::optional<std::string> chaveDedupe;
  banco::StatusLinha status = banco::StatusLinha::Pendente;
  std::optional<std::string> registroId;
};

struct PayloadsValidos {
  std::vector<PayloadValido> validos;  // errors first, then pending, then the rest, by line
  std::int64_t invalidos = 0;          // payloads that are not a JSON object
};

// The rows of the job that take part in a reconciliation: rows without payload, "ignorado"
// rows and "duplicado" rows without platform id are skipped; every other payload is parsed.
// Reads at most 1,000,000 rows.
PayloadsValidos lerPayloadsValidos(banco::Banco& banco, std::int64_t jobId);

struct TotaisVinculo {
  banco::Vinculo vinculo;
  std::int64_t total = 0;        // dependent rows examined
  std::int64_t conciliados = 0;  // exactly one match
  std::int64_t ausentes = 0;     // no match (obligatory links only)
  std::int64_t ambiguos = 0;     // more than one match
};

struct AnaliseConciliacao {
  std::int64_t cargas = 0;
  std::int64_t registros = 0;
  std::int64_t prontos = 0;
  std::int64_t erros = 0;
  std::int64_t ignorados = 0;
  std::int64_t duplicados = 0;
  std::int64_t payloadsInvalidos = 0;
  std::int64_t duplicadosEntreCargas = 0;
  std::vector<TotaisVinculo> vinculos;
  std::int64_t pendenciasVinculo = 0;
  bool pronta = false;
};

// Analyses the area from the store; changes nothing. The caller owns the result.
AnaliseConciliacao analisarConciliacao(banco::Banco& banco, std::int64_t conciliacaoId);

// {"cargas", …, "vinculos": [{"vinculo": {link columns}, "total", …}], "pendenciasVinculo",
// "pronta"}. Pure.
nlohmann::ordered_json analiseParaJson(const AnaliseConciliacao& analise);
nlohmann::ordered_json vinculoParaJson(const banco::Vinculo& vinculo);

// Analyses the area and, when it is "rascunho" or "pronta", stores "pronta" when the analysis
// is ready and "rascunho" otherwise (other states are kept). Answers the analysis; refuses an
// unknown area as exigirConciliacao does.
AnaliseConciliacao conferirConciliacao(banco::Banco& banco, std::int64_t conciliacaoId);

// The loads in import order: a load comes after every load it refers to through a link of the
// area; among loads free to go, the lower `ordem` first (ties keep the order found). Links
// naming a job outside `cargas` are ignored. Throws ErroConciliacao(kMensagemCiclo) for a
// cycle. Pure.
std::vector<banco::Carga> ordenarCargas(const std::vector<banco::Carga>& cargas,
                                        const std::vector<banco::Vinculo>& vinculos);

// The id text written into a payload: a number when it is an optional minus, digits and an
// optional point with digits ("123" -> 123, "-4.5" -> -4.5), otherwise the text. Pure.
nlohmann::ordered_json valorDoId(const std::string& id);

// For every link in which the job is the dependent: each "pendente" row with a payload gets, in
// `campo_destino`, the platform id of the single reference row (with payload and platform id)
// whose `campo_referencia` matches its `campo_origem`; status, error and dedupe key stay. No
// match or several: an obligatory link throws ErroConciliacao naming the link and the row's
// line (rows written before it keep their new payload); otherwise the row is left as it was.
void substituirReferencias(banco::Banco& banco, std::int64_t jobId,
                           const std::vector<banco::Vinculo>& vinculos);

// ---- what a user may change in an area ----
// Every front end changes an area through these: each checks before it writes and refuses with
// ErroConciliacao carrying the user's text; a concluded area cannot change at all.

// The area; "Conciliação {id} não encontrada." when there is none.
banco::Conciliacao exigirConciliacao(banco::Banco& banco, std::int64_t conciliacaoId);
// The area, refused when concluded: "A conciliação “{nome}” já foi concluída e não pode ser
// alterada."
banco::Conciliacao exigirConciliacaoAberta(banco::Banco& banco, std::int64_t conciliacaoId);

// A new area; "Informe o nome da conciliação." for a blank name. Answers its id.
std::int64_t criarAreaConciliacao(banco::Banco& banco, const banco::NovaConciliacao& dados);
// The job as a load of the open area; "Job {id} não encontrado." for an unknown job.
void adicionarCargaConciliacao(banco::Banco& banco, std::int64_t conciliacaoId, std::int64_t jobId);
// Removes a load of the open area (with its links); "O job {id} não é uma carga desta
// conciliação." for a job that is not one.
void retirarCargaConciliacao(banco::Banco& banco, std::int64_t conciliacaoId, std::int64_t jobId);
// A link between two loads of the open area; "Preencha todos os campos do vínculo" when the
// name or a field is blank, and the refusal above for a job that is not a load. Answers its id.
std::int64_t vincularCargas(banco::Banco& banco, const banco::NovoVinculo& dados);
// Removes a link of the open area; "Vínculo {id} não encontrado nesta conciliação." otherwise.
void desvincularCargas(banco::Banco& banco, std::int64_t conciliacaoId, std::int64_t vinculoId);
// The record editor on a load of the open area (salvarRegistroEditado): the outcome's `erro`
// is the editor's text, nothing written then.
RegistroEditado editarRegistroConciliacao(banco::Banco& banco, const catalogo::Catalogo& catalogo,
                                          std::int64_t conciliacaoId, std::int64_t jobId, std::int64_t linha,
                                          std::string_view texto);
// Deletes an existing area (its jobs stay).
void excluirAreaConciliacao(banco::Banco& banco, std::int64_t conciliacaoId);

}  // namespace quarvo::execucao
