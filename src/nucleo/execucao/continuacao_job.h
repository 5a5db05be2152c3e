#pragma once
// Continuing a stored job (paused, interrupted by the end of the program, or with rows put back
// in the queue): its pending rows are sent with the rules it was prepared with. Used by the job
// detail of the history and by `importador continuar`. A continuation does not create or update
// the platform's job record: only a run started in the wizard (or a reconciliation) does.
//
// Threads: executar() blocks the calling thread for the whole run (the engine runs its workers
// on threads of its own); solicitarPausa() may be called from any thread at any time, also
// before the engine exists. The callbacks run on the engine's threads, one call at a time. The
// store, client and catalog must outlive the object.
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "nucleo/api/cliente_api.h"
#include "nucleo/banco/banco.h"
#include "nucleo/banco/registros.h"
#include "nucleo/catalogo/catalogo.h"
#include "nucleo/execucao/motor_importacao.h"

namespace quarvo::execucao {

struct ResultadoContinuacao {
  banco::ContagemLinhas contagem;                         // the job's counts at the end
  banco::StatusJob estado = banco::StatusJob::Concluido;  // the engine's final state: Pausado,
                                                          // Cancelado or Concluido
  std::string tipo;                                       // notification kind: "success" or "info"
  std::string mensagem;  // "Pausado com {n} linha(s) restante(s)" or "{ok} importado(s), {erro} erro(s)"
};

class ContinuacaoJob {
 public:
  ContinuacaoJob(banco::Banco& banco, const api::ClienteApi& cliente, const catalogo::Catalogo& catalogo,
                 std::int64_t jobId, CallbacksMotor callbacks = {});
  ~ContinuacaoJob();
  ContinuacaoJob(const ContinuacaoJob&) = delete;
  ContinuacaoJob& operator=(const ContinuacaoJob&) = delete;

  // Reads the job's pending natural keys, builds its engine (motorParaJob) and runs it. Throws
  // std::runtime_error for a job that does not exist or is still being prepared ("validando"),
  // changing nothing. Any later failure (the Destino gone from the catalog, a store error, the
  // platform's lookup failing) sets the job's status to "pausado", so it stays resumable, and
  // passes on. One call per object.
  ResultadoContinuacao executar();

  // The run stops after the current window; asked before the engine runs, nothing is sent.
  void solicitarPausa();

  std::int64_t jobId() const { return m_jobId; }

 private:
  banco::Banco& m_banco;
  const api::ClienteApi& m_cliente;
  const catalogo::Catalogo& m_catalogo;
  std::int64_t m_jobId;
  CallbacksMotor m_callbacks;
  std::atomic<bool> m_pausa{false};
  std::mutex m_mutex;  // guards m_motor
  std::unique_ptr<MotorImportacao> m_motor;
};

// The notification of a finished continuation. Pure.
ResultadoContinuacao resumoContinuacao(const banco::ContagemLinhas& contagem, banco::StatusJob estado);

}  // namespace quarvo::execucao
