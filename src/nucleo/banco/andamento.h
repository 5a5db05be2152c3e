#pragma once
// The store operations of running work: a job's life as the preparation and the engine move
// it, a reconciliation area's status, and the row reads of the reconciliation and the record
// editor. The execution layer changes the store only through these and the other store
// operations, never with SQL or column names of its own. Any thread; each call runs on the
// shared connection (see banco.h). Failures throw ErroBanco with SQLite's text.
#include <cstdint>
#include <string>
#include <vector>

#include "nucleo/banco/banco.h"
#include "nucleo/banco/registros.h"

namespace quarvo::banco {

// ---- jobs (each sets `status` and the columns that go with it) ----
void marcarJobPronto(Banco& banco, std::int64_t id, std::int64_t totalLinhas);  // with its row count
void marcarJobExecutando(Banco& banco, std::int64_t id);                        // iniciado_em = now
void marcarJobPausado(Banco& banco, std::int64_t id);
void marcarJobCancelado(Banco& banco, std::int64_t id);  // finalizado_em = now
// finalizado_em = now and the counts as resumo_json.
void marcarJobConcluido(Banco& banco, std::int64_t id, const ContagemLinhas& contagem);

// ---- reconciliation areas ----
// Concluida goes with concluirConciliacao, which also stamps finalizado_em.
void definirStatusConciliacao(Banco& banco, std::int64_t id, StatusConciliacao status);
void concluirConciliacao(Banco& banco, std::int64_t id);  // finalizado_em = now

// ---- job rows ----
// Rows with a payload in ascending line order, at most `limite`, holding only status,
// registro_id, chave_dedupe and payload_json (what the reconciliation analysis reads; the
// texts are moved out of the result, not copied).
std::vector<JobLinha> linhasComPayload(Banco& banco, std::int64_t jobId, std::int64_t limite);
// Whether the job has a row for that line.
bool existeLinha(Banco& banco, std::int64_t jobId, std::int64_t linha);

}  // namespace quarvo::banco
