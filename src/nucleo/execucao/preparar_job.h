#pragma once
// Job preparation: every row of a source goes once through row assembly and is written to the
// local store as one job row (payload, natural key, first status), so the import no longer
// needs the source file.
//
// Threads: blocks the calling thread; the Origem, the store and the context are only used
// during the call. The rows are read and assembled on a second thread the call starts and
// joins (the Origem serialises its own calls; the context is only read) while the calling
// thread writes them. The abort flag may be set from any thread; progress is called on the
// calling thread, inside a store transaction that spans several blocks: it must not wait for
// another thread that uses the same store.
#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "nucleo/banco/banco.h"
#include "nucleo/leitura/origem.h"
#include "nucleo/validacao/montagem.h"

namespace quarvo::execucao {

inline constexpr const char* kErroFiltro = "Linha descartada pelo filtro configurado";
inline constexpr const char* kErroRepetidoPlanilha = "Registro repetido na própria planilha";

// What the job record keeps about the import (columns of `jobs`).
struct DadosJob {
  std::string destino;  // `chave` of the Destino
  std::optional<std::string> destinoNome;
  std::int64_t tenantId = 0;
  std::optional<std::string> tenantNome;
  std::optional<std::int64_t> turmaId;
  std::optional<std::string> turmaNome;
  std::string ambiente = "producao";
  std::string modo = "criar";
  std::optional<std::int64_t> templateId;
  std::optional<std::string> templateNome;
  std::optional<std::string> usuarioNome;
  std::optional<std::string> arquivoNome;
  std::optional<std::string> arquivoCaminho;
  std::optional<std::int64_t> arquivoTamanho;
  std::optional<std::string> hashArquivo;
  nlohmann::ordered_json config = nlohmann::ordered_json::object();  // the ConfigImportacao
};

struct OpcoesPreparacao {
  std::size_t bloco = 1000;                  // rows read, assembled and written at a time
  const std::atomic<bool>* sinal = nullptr;  // true stops before the next block
  std::function<void(std::int64_t feitas, std::int64_t total)> onProgresso;
};

struct ResultadoPreparacao {
  std::int64_t jobId = 0;
  std::int64_t total = 0;  // rows processed
  std::int64_t prontas = 0;
  std::int64_t comErro = 0;
  std::int64_t ignoradas = 0;
};

// Inserts the job ("validando"), assembles and writes the rows block by block, then marks the
// job "pronto" and logs the summary line. Stopped by `sinal`, the job stays "validando" with
// the rows written so far. Throws what the store (ErroBanco) or the source (ErroLeitura)
// throws, the job staying "validando" with the blocks before the failed one; a failed block
// writes nothing (a store failure that makes SQLite undo the whole transaction, such as a full
// disk, also takes back the blocks of that transaction). `contexto.destino` must be set.
ResultadoPreparacao prepararJob(banco::Banco& banco, leitura::Origem& origem,
                                const validacao::ContextoMontagem& contexto, const DadosJob& dados,
                                const OpcoesPreparacao& opcoes = {});

}  // namespace quarvo::execucao
