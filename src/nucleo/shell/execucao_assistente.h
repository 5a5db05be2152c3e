#pragma once
// What the wizard's last two steps take from the wizard state to run off the UI thread: a
// snapshot of the state (its own copy of the destination and of the assembly context, so the
// state may change meanwhile), the source file's mark taken when a simulation starts, the job
// data of the signed-in session, and the start of an execution (the file unchanged since the
// simulation, the job prepared, existing records looked up, the platform's job record).
//
// Threads: the snapshot is taken on the thread that owns the wizard state (the UI thread);
// everything else blocks and may run on any thread. A Retrato is immutable once made and is
// shared freely; its Origem serialises its own calls.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "nucleo/api/cliente_api.h"
#include "nucleo/banco/banco.h"
#include "nucleo/catalogo/catalogo.h"
#include "nucleo/execucao/motor_importacao.h"
#include "nucleo/execucao/preparar_job.h"
#include "nucleo/leitura/origem.h"
#include "nucleo/shell/fluxo_importacao.h"
#include "nucleo/shell/importacao_provider.h"
#include "nucleo/validacao/simulacao.h"

namespace quarvo::shell {

using validacao::MarcaArquivo;

// The mark of the file the settings read; nullopt for a source without a path (content mode)
// or a file that cannot be looked at.
std::optional<MarcaArquivo> marcaArquivo(const leitura::ConfigOrigem& config);

// The wizard state as one run needs it.
struct Retrato {
  const catalogo::Catalogo* catalogo = nullptr;  // the state's; outlives every run
  MontagemDoEstado montagem;                     // contextoMontagem of the state
  std::shared_ptr<leitura::Origem> origem;
  std::optional<leitura::ConfigOrigem> configOrigem;
  Regras regras;
  execucao::DadosJob dados;  // dadosJob of the state, without the author
  // The source file's mark when the snapshot was taken (the simulation keeps it).
  std::optional<MarcaArquivo> marca;

  const catalogo::Destino& destino() const { return *montagem.destino; }
  const validacao::ContextoMontagem& contexto() const { return montagem.contexto; }
};

// A snapshot of the state, or nullptr when it has no destination or no open source (nothing
// to run). Owner thread of the state.
std::shared_ptr<const Retrato> retratoImportacao(const ImportacaoProvider& estado);

// Simulates the snapshot (whole file, blocks of 2000 unless the options say otherwise); the
// result carries the snapshot's file mark. Any thread.
validacao::ResultadoSimulacao simularRetrato(const Retrato& retrato,
                                             const validacao::OpcoesSimulacao& opcoes);

// The author of a session's `tenant` and `user` objects (the frame's context holds them): the
// tenant's id (a number or a numeric text) and name, the user's name, else username.
AutorJob autorDaSessao(const nlohmann::ordered_json& tenant, const nlohmann::ordered_json& user);

// The job data of a run: the snapshot's with the author's tenant and user.
execucao::DadosJob dadosJob(const Retrato& retrato, const AutorJob& autor);

// The text refusing a start when the source file changed or went away after the simulation.
std::string mensagemArquivoAlterado(const std::string& nome);

// Throws std::runtime_error (mensagemArquivoAlterado) when the file the snapshot reads is gone
// or differs in size or modification time from `simulado` (the mark the simulation kept).
// Nothing to check for a source without a path or a simulation without a mark.
void exigirArquivoInalterado(const Retrato& retrato, const std::optional<MarcaArquivo>& simulado);

// Starting an execution, first part: the file unchanged since the simulation, then the job
// prepared in the store (prepararJob with the snapshot's context and job data). `sinal` stops
// the preparation before its next block (the job then stays "validando"); `onProgresso` gets
// (rows done, rows in total) on the calling thread. Throws as prepararJob does, and
// std::runtime_error for a changed file (nothing written then).
execucao::ResultadoPreparacao prepararExecucao(banco::Banco& banco, const Retrato& retrato,
                                               const std::optional<MarcaArquivo>& simulado,
                                               const AutorJob& autor,
                                               const execucao::OpcoesPreparacao& opcoes);

struct EnvioPronto {
  std::unique_ptr<execucao::MotorImportacao> motor;
  std::optional<std::string> idServidor;  // the platform's job record, when it gave one
};

// Starting an execution, second part: the engine of the prepared job with the rules the job
// stored (existing records looked up for its pending keys when the rules ask), and the job
// recorded on the platform. Throws std::runtime_error with the connection failure's text when
// the platform gave no answer at all (nothing was sent; the job stays "pronto" with its rows),
// and what motorParaJob throws.
EnvioPronto prepararEnvio(banco::Banco& banco, const api::ClienteApi& cliente,
                          const catalogo::Catalogo& catalogo, std::int64_t jobId,
                          execucao::CallbacksMotor callbacks);

}  // namespace quarvo::shell
