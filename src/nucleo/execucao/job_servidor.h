#pragma once
// The job record kept on the platform for an import (its history on the server side). Neither
// call ever fails: a refused or unanswered call only means a record without it.
// Threads: blocking; any thread.
#include <optional>
#include <string>

#include "nucleo/api/cliente_api.h"
#include "nucleo/banco/registros.h"

namespace quarvo::execucao {

// POST /api/admin/importador/jobs with jobLocalId, destino, modo, arquivoNome, totalLinhas and
// iniciadoEm (the job's, else now); answers the platform's job id as text, nullopt on failure.
std::optional<std::string> registrarJobServidor(const api::ClienteApi& cliente, const banco::Job& job);
// The same; `respondeu` tells whether any answer arrived (false: the platform is unreachable).
std::optional<std::string> registrarJobServidor(const api::ClienteApi& cliente, const banco::Job& job,
                                                bool& respondeu);

// PATCH /api/admin/importador/jobs/{id} with importados, duplicados, erros, totalLinhas and
// finalizadoEm = now.
void finalizarJobServidor(const api::ClienteApi& cliente, const std::string& idServidor,
                          const banco::ContagemLinhas& contagem);

}  // namespace quarvo::execucao
