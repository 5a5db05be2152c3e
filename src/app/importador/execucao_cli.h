#pragma once
// The engine run shared by `importador importar` and `importador continuar`: builds the engine
// for a stored job, records the run on the platform, prints progress on standard error, pauses
// on SIGINT/SIGTERM (the job stays resumable), prints the final counts as JSON on standard
// output. Main thread of the verb.
#include <cstdint>

#include "nucleo/api/cliente_api.h"
#include "nucleo/banco/banco.h"

namespace quarvo::cli {

// Runs the job's pending rows; answers the exit code: 0 when no row ended in error, 1
// otherwise. Failures (unknown job, store errors) throw with their Portuguese text.
int executarJobCli(banco::Banco& banco, api::ClienteApi& cliente, std::int64_t jobId);

}  // namespace quarvo::cli
