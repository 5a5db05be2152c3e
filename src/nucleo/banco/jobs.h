#pragma once
// Import executions (table `jobs`); a job is also a temporary load of a reconciliation area.
// Any thread; each call runs on the shared connection (see banco.h). Failures throw ErroBanco
// with SQLite's text.
#include <cstdint>
#include <vector>

#include "nucleo/banco/banco.h"
#include "nucleo/banco/registros.h"
#include "nucleo/banco/valor.h"

namespace quarvo::banco {

// Inserts the job with criado_em = now; answers its id.
std::int64_t inserirJob(Banco& banco, const NovoJob& job);

// Sets exactly the named columns of `jobs`, in the given order (e.g. {{"status", "pronto"},
// {"total_linhas", 1200}}); nothing happens for an empty list. A name that is not a column of
// `jobs` is refused with ErroBanco before any SQL is built.
void atualizarJob(Banco& banco, std::int64_t id, const Campos& campos);

// The job, or nullopt when there is none with that id.
std::optional<Job> buscarJob(Banco& banco, std::int64_t id);

// Newest first by criado_em (ties: newest id first), at most `limite`.
std::vector<Job> listarJobs(Banco& banco, std::int64_t limite = 100);

// Jobs in "pausado" or "executando" that still have a "pendente" row, newest first.
std::vector<Job> listarJobsRetomaveis(Banco& banco);

// Deletes the job's rows, then its log, then the job, in one transaction; its reconciliation
// membership and the links naming it go with it.
void excluirJob(Banco& banco, std::int64_t id);

}  // namespace quarvo::banco
