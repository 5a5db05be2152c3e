#pragma once
// Reconciliation work areas (tables `conciliacoes`, `conciliacao_cargas`,
// `conciliacao_vinculos`): loads (jobs) prepared together and links between their fields.
// Any thread; operations of more than one statement run in one transaction (see banco.h).
// Failures throw ErroBanco with SQLite's text or the store's own Portuguese text.
#include <cstdint>
#include <vector>

#include "nucleo/banco/banco.h"
#include "nucleo/banco/registros.h"
#include "nucleo/banco/valor.h"

namespace quarvo::banco {

// Inserts the area with nome trimmed, descricao trimmed (NULL when empty), status "rascunho",
// criado_em = atualizado_em = now; answers its id.
std::int64_t criarConciliacao(Banco& banco, const NovaConciliacao& dados);

// The tenant's areas, most recently updated first.
std::vector<Conciliacao> listarConciliacoes(Banco& banco, std::int64_t tenantId);

// The area, or nullopt.
std::optional<Conciliacao> buscarConciliacao(Banco& banco, std::int64_t id);

// Sets the named columns of `conciliacoes` (a NULL value clears one) and atualizado_em = now;
// nothing happens for an empty list. A name that is not a column is refused with ErroBanco
// before any SQL is built.
void atualizarConciliacao(Banco& banco, std::int64_t id, const Campos& campos);

// Deletes the area with its loads and links; the jobs stay.
void excluirConciliacao(Banco& banco, std::int64_t id);

// Puts the job at the end of the area (ordem = largest ordem + 1, 1 for the first), moving it
// out of any area it belonged to; the area goes back to "rascunho".
void adicionarCarga(Banco& banco, std::int64_t conciliacaoId, std::int64_t jobId);

// Deletes the area's links in which the job is dependent or reference, then its membership;
// the area goes back to "rascunho".
void retirarCarga(Banco& banco, std::int64_t conciliacaoId, std::int64_t jobId);

// The member jobs (every column) with conciliacaoId and ordem, by ordem, then job id.
std::vector<Carga> listarCargas(Banco& banco, std::int64_t conciliacaoId);

// Refuses equal dependent and reference loads with "A carga dependente e a carga de referência
// devem ser diferentes" before writing anything; inserts the link with nome trimmed and
// obrigatorio 0 only when given false; the area goes back to "rascunho". Answers the id.
std::int64_t criarVinculo(Banco& banco, const NovoVinculo& dados);

// The area's links in ascending id.
std::vector<Vinculo> listarVinculos(Banco& banco, std::int64_t conciliacaoId);

// Deletes the link; when it existed, its area goes back to "rascunho".
void excluirVinculo(Banco& banco, std::int64_t vinculoId);

}  // namespace quarvo::banco
