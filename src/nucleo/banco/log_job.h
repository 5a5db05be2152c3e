#pragma once
// The technical log of a job (table `job_log`). Any thread (see banco.h); failures throw
// ErroBanco with SQLite's text.
#include <cstdint>
#include <string>
#include <vector>

#include "nucleo/banco/banco.h"
#include "nucleo/banco/registros.h"

namespace quarvo::banco {

// Appends a line ("info", "aviso" or "erro") with detalhe_json NULL and criado_em = now.
void registrarLog(Banco& banco, std::int64_t jobId, const std::string& nivel, const std::string& mensagem);

// Newest first (descending id), at most `limite`, after skipping the `deslocamento` newest (a
// screen reads a long log window by window).
std::vector<EntradaLog> listarLog(Banco& banco, std::int64_t jobId, std::int64_t limite = 300,
                                  std::int64_t deslocamento = 0);

}  // namespace quarvo::banco
