#pragma once
// What can be done with a job after (or between) runs: undo an import by deleting on the
// platform the records it created, put the failed rows back in the queue, and build the report
// workbook of its errors and duplicates.
//
// Threads: every operation blocks the calling thread (network round trips, store statements);
// screens call them off the UI thread. They share nothing but the store and the client, both
// safe from any thread. The caller keeps them from overlapping for one job (the job detail
// disables its buttons while one runs).
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "nucleo/api/cliente_api.h"
#include "nucleo/banco/banco.h"
#include "nucleo/banco/registros.h"
#include "nucleo/catalogo/catalogo.h"
#include "nucleo/leitura/gerar_planilha.h"

namespace quarvo::execucao {

// ---- undo ----

struct FalhaRollback {
  std::int64_t linha = 0;
  std::string erro;
};

struct ResultadoRollback {
  std::int64_t removidos = 0;
  std::vector<FalhaRollback> falhas;
  // Records this import created whose platform id is still unknown after looking them up by
  // key: not deleted (nothing is deleted on a guess), reported with mensagemSemId.
  std::int64_t semId = 0;
};

struct OpcoesRollback {
  // Set to true to stop: no deletion starts afterwards and the one in flight is aborted (its
  // row stays as it was; undoing again later settles it).
  const std::atomic<bool>* sinal = nullptr;
  // After each row: rows done, rows in total. Called on the calling thread.
  std::function<void(std::int64_t feitas, std::int64_t total)> onProgresso;
};

// Deletes on the platform, one request at a time from the highest line down, the record of
// every "ok" row whose record this import created (`operacao` "criado"); rows "duplicado",
// updated rows and rows without that mark are never touched, as their records existed before.
// A success or a 404 marks the row "ignorado" ("Removido pelo rollback", stage "rollback",
// registro_id and operacao cleared); any other answer is listed as a failure and leaves the
// row as it was. Logs the start and the end in the job's log. The job's own status does not
// change. Created rows whose answer named no id first get it from procurarIdsPorChave; those
// still without one are counted in `semId` and logged, never deleted. Throws
// std::runtime_error when the Destino has no delete endpoint or the job does not exist
// (nothing is sent then), banco::ErroBanco on a store failure (the rows settled before it keep
// their new state).
ResultadoRollback desfazerImportacao(banco::Banco& banco, const api::ClienteApi& cliente, std::int64_t jobId,
                                     const catalogo::Destino& destino, const OpcoesRollback& opcoes = {});

// How many records desfazerImportacao would delete now (the confirmation says it).
std::int64_t registrosADesfazer(banco::Banco& banco, std::int64_t jobId);

// The message refusing the undo of a Destino without a delete endpoint.
std::string mensagemSemExclusao(const catalogo::Destino& destino);

// "{n} registro(s) sem id da plataforma não puderam ser removidos".
std::string mensagemSemId(std::int64_t n);

struct ResultadoProcuraIds {
  std::int64_t encontrados = 0;  // rows that got their id
  std::int64_t semId = 0;        // "ok" rows still without one (updates apart), whatever their kind
};

// The "ok" rows this import created ("criado") whose answer named no id look their record up
// on the platform by natural key (`buscar` of the Destino) and keep the id found. An id is taken only
// when the platform gives it for that one key and no other row (of this job, or of another job
// of the same destination) holds it. A job that may have created records beside existing ones
// of the same key (`modo` "criar" with `aoDuplicar` "criar_assim_mesmo", or rules that cannot
// be read) looks nothing up: its keys may name records that were there before. Without
// `buscar`, or when the lookup fails, the rows simply stay without an id. Stops looking when
// `sinal` is set. Throws banco::ErroBanco on a store failure.
ResultadoProcuraIds procurarIdsPorChave(banco::Banco& banco, const api::ClienteApi& cliente,
                                        std::int64_t jobId, const catalogo::Destino& destino,
                                        const std::atomic<bool>* sinal = nullptr);

// ---- reopening errors ----

// Where the reopening was asked from: the execution step resumes at once, the job detail only
// puts the rows back (the user continues later).
enum class OrigemReabertura { execucao, detalhe };

struct ResultadoReabertura {
  std::int64_t reabertas = 0;      // rows put back as "pendente"
  banco::ContagemLinhas contagem;  // the job's counts afterwards
  std::string tipo;                // notification kind: "success" or "info"
  std::string mensagem;            // notification text
};

// Every "erro" row of the job back to "pendente", keeping its payload and attempt count, with
// its error text and stage cleared; rows that failed while being prepared go back too, with
// the payload they had. Nothing is sent. Throws std::runtime_error when the job does not
// exist, banco::ErroBanco on a store failure.
ResultadoReabertura reabrirErros(banco::Banco& banco, std::int64_t jobId, OrigemReabertura origem);

// ---- report ----

inline constexpr std::size_t kLimiteLinhasRelatorio = 10000;

// "relatorio-importacao-{jobId}.xlsx", the name proposed for the report.
std::string nomeRelatorio(std::int64_t jobId);

// The two sheets of the report: "Erros" (line, stage, error, then one column per payload field
// found by camposDosPayloads) and "Duplicados" (line, dedupe key), each at most 10,000 rows in
// line order after its header. A payload field holding an object or a list is written as its
// JSON text; an absent or null one, or any field of a payload that does not parse, as empty.
std::vector<leitura::FolhaPlanilha> folhasRelatorio(banco::Banco& banco, std::int64_t jobId);

// The report workbook's xlsx bytes. Throws banco::ErroBanco or leitura::ErroPlanilha.
std::string gerarRelatorio(banco::Banco& banco, std::int64_t jobId);

// Builds the report and writes it to `caminho` (replacing a file there). Throws std::runtime_error
// when the job does not exist, and the store's, the writer's or the file's error otherwise. The
// bytes are complete before the file is opened, so only a failing write can touch it.
void exportarRelatorio(banco::Banco& banco, std::int64_t jobId, const std::filesystem::path& caminho);

}  // namespace quarvo::execucao
