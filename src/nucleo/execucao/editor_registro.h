#pragma once
// The record editor of a reconciliation load: a row's payload shown as text, and the edited
// text checked against the load's Destino and stored back, reopening the row.
//
// Threads: blocking store calls; any thread. The catalog must outlive the call.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "nucleo/banco/banco.h"
#include "nucleo/catalogo/catalogo.h"

namespace quarvo::execucao {

inline constexpr std::string_view kMensagemNaoObjeto = "O registro deve ser um objeto JSON";
inline constexpr std::string_view kMensagemDestinoIndisponivel =
    "Destino da carga não está disponível no catálogo";

// The text the editor opens with: the stored payload indented by two spaces, or the raw text
// when it does not parse ("" for a row without payload). Pure.
std::string textoParaEdicao(const std::optional<std::string>& payloadJson);

// Outcome of checking an edited record. `erro` set: nothing may be saved and it is the text
// the editor shows; otherwise `payload` (an object) and its new dedupe key are ready to store.
struct RegistroEditado {
  std::optional<std::string> erro;
  nlohmann::ordered_json payload;
  std::optional<std::string> chaveDedupe;
};

// Checks the edited text for a load of Destino `destinoChave`: a JSON object; the Destino in
// the catalog; for every non-auxiliary field, "{rotulo} é obrigatório" when a required field
// without default is absent, null or empty text, and the "erro" problems of the field's
// validation otherwise; the first five messages joined by " | ". Pure.
RegistroEditado validarRegistroEditado(const catalogo::Catalogo& catalogo, std::string_view destinoChave,
                                       std::string_view texto);

// Checks the edit of row `linha` of job `jobId` and, when it is sound, stores the object as
// the row's payload with the new dedupe key and puts the row back to "pendente" (error and
// stage cleared). Answers the check's outcome; nothing is written when `erro` is set. Throws
// banco::ErroBanco for store failures and std::runtime_error when the job or row is missing.
RegistroEditado salvarRegistroEditado(banco::Banco& banco, const catalogo::Catalogo& catalogo,
                                      std::int64_t jobId, std::int64_t linha, std::string_view texto);

}  // namespace quarvo::execucao
