#pragma once
// The engine run shared by `importador importar` and `importador continuar`: continues a stored
// job (execucao::ContinuacaoJob), prints progress on standard error, pauses on SIGINT/SIGTERM
// (the job stays resumable), prints the final counts as JSON on standard output. Only a new
// import records the run on the platform; a continuation does not. Main thread of the verb.
#include <cstdint>

#include "nucleo/api/cliente_api.h"
#include "nucleo/banco/banco.h"

namespace quarvo::cli {

// Runs the job's pending rows; answers the exit code: 0 when no row ended in error, 1
// otherwise. `novaImportacao`: the run of a job just prepared, recorded on the platform's job
// record. Failures (unknown job, store errors) throw with their Portuguese text; a failure
// after the run started leaves the job "pausado".
int executarJobCli(banco::Banco& banco, api::ClienteApi& cliente, std::int64_t jobId, bool novaImportacao);

}  // namespace quarvo::cli
