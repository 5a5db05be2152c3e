#pragma once
// The source rows of a job (table `job_linhas`): prepared in bulk, then taken in line order
// and written back one outcome at a time by the import engine's workers.
//
// Any thread: the engine's workers call atualizarLinha at the same time, each as its own
// statement, while the screens read counts and pages (see banco.h). Failures throw ErroBanco
// with SQLite's text.
#include <cstdint>
#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

#include <nlohmann/json.hpp>

#include "nucleo/banco/banco.h"
#include "nucleo/banco/registros.h"

namespace quarvo::banco {

// One bulk insert (200 rows per statement, one transaction: all or nothing) of the rows, with
// one atualizado_em for the whole call; the payload is stored as its JSON text. A row whose
// (job, linha) exists is replaced: tentativas back to 0, registro_id NULL. An empty list
// writes nothing.
void inserirLinhas(Banco& banco, std::int64_t jobId, const std::vector<NovaLinha>& linhas);

// Writes the row's outcome: status, registro_id, erro and estagio (an absent value clears the
// column), tentativas + 1 when `incrementaTentativa`, atualizado_em = now. One statement.
void atualizarLinha(Banco& banco, std::int64_t jobId, std::int64_t linha, const ResultadoLinha& resultado);

// One grouped count by status; statuses without rows are 0. ErroBanco when a row holds a
// status that is none of the known ones (its rows would otherwise be counted nowhere).
ContagemLinhas contarLinhas(Banco& banco, std::int64_t jobId);

// "pendente" rows in ascending line order, at most `limite`. Fast while the pending rows are
// few or lie near the start of the job; once many rows before them are finished, every call
// walks past those (about 1 s on a job of 1,000,000 rows half sent): a caller that takes window
// after window uses the form below.
std::vector<JobLinha> proximasPendentes(Banco& banco, std::int64_t jobId, std::int64_t limite);
// The same, from line `aPartirDe` on (lines before it are not looked at). A caller that walks
// the pending rows window by window passes the line after its last window, so each call costs
// the rows it answers instead of every finished row before them.
std::vector<JobLinha> proximasPendentes(Banco& banco, std::int64_t jobId, std::int64_t limite,
                                        std::int64_t aPartirDe);

// Rows of that status in ascending line order.
std::vector<JobLinha> linhasPorStatus(Banco& banco, std::int64_t jobId, StatusLinha status,
                                      std::int64_t limite = 500, std::int64_t deslocamento = 0);
// The next `limite` rows of that status after line `aposLinha`: a long list read window after
// window costs the same at its end as at its start (an offset is walked again every time).
std::vector<JobLinha> linhasPorStatusApos(Banco& banco, std::int64_t jobId, StatusLinha status,
                                          std::int64_t aposLinha, std::int64_t limite);

// The distinct non-NULL chave_dedupe of the "pendente" rows.
std::vector<std::string> listarChavesPendentes(Banco& banco, std::int64_t jobId);

// Rows with a registro_id, ascending line order.
std::vector<JobLinha> linhasComRegistro(Banco& banco, std::int64_t jobId);

// The "ok" rows without a registro_id (or with an empty one), updates apart: rows whose create
// answer named no id. Ascending line order.
std::vector<JobLinha> linhasOkSemRegistro(Banco& banco, std::int64_t jobId);

// Which of `ids` a row of another job of the same destination holds as its registro_id.
std::unordered_set<std::string> idsDeOutrosJobs(Banco& banco, std::int64_t jobId, const std::string& destino,
                                                const std::vector<std::string>& ids);

// Every "erro" row back to "pendente" with erro and estagio NULL (tentativas and
// atualizado_em stay); answers how many rows changed.
std::int64_t reabrirErros(Banco& banco, std::int64_t jobId);

// Writes the payload's JSON text and atualizado_em. `novaChave` given (even holding nullopt,
// which stores NULL) replaces chave_dedupe; absent keeps it. `reabrir` puts the row back to
// "pendente" with erro and estagio NULL; otherwise they stay.
void atualizarPayload(Banco& banco, std::int64_t jobId, std::int64_t linha,
                      const nlohmann::ordered_json& payload, bool reabrir = true,
                      const std::optional<std::optional<std::string>>& novaChave = std::nullopt);

// Rows "erro" first, then "pendente", then the others, each group by ascending line.
std::vector<JobLinha> paginaLinhas(Banco& banco, std::int64_t jobId, std::int64_t limite = 200,
                                   std::int64_t deslocamento = 0);

// The union of the top-level keys of up to 200 stored payloads (in line order) of the job,
// sorted by pt-BR collation. A payload that does not parse as a JSON object is skipped.
std::vector<std::string> camposDosPayloads(Banco& banco, std::int64_t jobId);

}  // namespace quarvo::banco
