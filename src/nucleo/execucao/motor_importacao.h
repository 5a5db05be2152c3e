#pragma once
// The import engine: takes the pending rows of one job from the local store, sends them to the
// destination's endpoints (one record per request, or in batches), with `paralelismo` worker
// threads, retries, a shared rate-limit brake and idempotency keys, and writes each row's
// outcome back to the store. A run can be paused (after the current window) or cancelled (at
// once: requests in flight are aborted, rows not yet sent stay "pendente"), and a job can be
// run again later, also by another process.
//
// Threads: executar() blocks the calling thread and runs the workers on threads of its own;
// one executar() at a time per engine. solicitarPausa, solicitarCancelamento and getEstado may
// be called from any thread at any time. onProgresso and onErro are called on the engine's
// threads, one call at a time. The engine keeps references to the Banco and the ClienteApi,
// which must outlive it; it owns its copy of the configuration.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "nucleo/api/cliente_api.h"
#include "nucleo/banco/banco.h"
#include "nucleo/banco/registros.h"
#include "nucleo/catalogo/catalogo.h"
#include "nucleo/execucao/busca_existentes.h"
#include "nucleo/execucao/regras.h"

namespace quarvo::execucao {

inline constexpr int kTentativas = 3;
inline constexpr std::chrono::milliseconds kEsperaBase{800};
inline constexpr std::chrono::seconds kFreioPadrao{5};
inline constexpr std::size_t kMaximoErro = 500;  // UTF-16 units of an error text kept on a row

inline constexpr const char* kErroSemAtualizacao = "Este destino não permite atualização pela API";
inline constexpr const char* kErroNadaAtualizar = "Nada a atualizar: nenhum campo autorizado veio preenchido";
inline constexpr const char* kErroSomenteAtualizar =
    "Nenhum registro existente corresponde a esta linha (modo somente atualizar)";
// Logged after a window in which records were created but the platform's answer named none.
std::string mensagemSemIdGravado(std::int64_t n);
// Why a batch whose answer names a row twice, or one outside the batch, is sent again.
inline constexpr const char* kErroLoteAmbiguo = "Resposta do lote com índice repetido ou fora do lote";

// Fixed when the engine is built.
struct ConfigMotor {
  catalogo::Destino destino;
  std::int64_t jobId = 0;
  Regras regras;  // the engine takes tamanhoLote as given (at least 1) and paralelismo within 1 to 8
  std::string hashArquivo;
  MapaExistentes existentes;
  // Records per request: tamanhoLote, or 1 when batches are switched off.
  int loteEfetivo() const { return regras.usarLote ? regras.tamanhoLote : 1; }
};

struct ProgressoMotor {
  banco::ContagemLinhas contagem;
  double linhasPorSegundo = 0;  // rows finished by this run per second, one decimal
  std::int64_t decorridoMs = 0;
  std::optional<std::int64_t> estimativaMs;  // nullopt while the rate is 0
};

struct CallbacksMotor {
  std::function<void(const ProgressoMotor&)> onProgresso;
  std::function<void(std::int64_t linha, const std::string& erro)> onErro;
};

// Maps each wait the engine asks for (backoff, rate-limit brake) to the wait it really makes;
// tests shorten waits (and record them) with it. Identity by default.
using AjusteEspera = std::function<std::chrono::milliseconds(std::chrono::milliseconds pedida)>;

class MotorImportacao {
 public:
  MotorImportacao(ConfigMotor config, banco::Banco& banco, const api::ClienteApi& cliente,
                  CallbacksMotor callbacks = {});
  ~MotorImportacao();
  MotorImportacao(const MotorImportacao&) = delete;
  MotorImportacao& operator=(const MotorImportacao&) = delete;

  // Runs until no row is pending, a pause or cancellation is requested, or the error policy
  // stops it; answers the job's counts at the end. Clears both flags at its start. Throws
  // ErroBanco when taking rows, counting them or writing the job's state fails.
  banco::ContagemLinhas executar();
  // The run stops after the current window (waits in progress end at once; their rows stay
  // "pendente").
  void solicitarPausa();
  // Workers take no new task, requests in flight are aborted, requests not yet started are not
  // sent; their rows stay "pendente".
  void solicitarCancelamento();
  // Executando, Pausado, Cancelado or Concluido, as written to the job; nullopt before the
  // first run.
  std::optional<banco::StatusJob> getEstado() const;

  void definirAjusteEspera(AjusteEspera ajuste);
  const ConfigMotor& config() const { return m_config; }

 private:
  using Json = nlohmann::ordered_json;

  // Each answers its number of rows in error.
  int enviarUma(const banco::JobLinha& linha);
  int falhar(std::int64_t linha, const std::string& mensagem);
  int enviarRequisicao(std::int64_t linha, const std::string& metodo, const std::string& caminho,
                       const Json& corpo, const std::optional<std::string>& idConhecido,
                       bool chaveExistia = false);
  int enviarLote(std::span<const banco::JobLinha> linhas);
  // Writes the outcomes of the rows the answer settles and that `decididas` does not mark yet,
  // and marks them there; the rows it leaves undetermined stay as they were.
  int registrarResultadoLote(std::span<const banco::JobLinha> linhas, const Json& dados,
                             std::vector<char>& decididas);
  // The row's natural key named an existing record before the run.
  bool chaveExistia(const banco::JobLinha& l) const;
  class Equipe;
  // Runs the tasks on the equipe's threads (on the calling thread when there is none), each
  // worker taking the next task until none is left or the run is cancelled. A task that throws
  // counts one error, is logged and gets falhou[i] set.
  std::vector<int> executarTarefas(const std::vector<std::function<int()>>& tarefas, Equipe* equipe,
                                   std::vector<char>& falhou);

  // False when the wait was cut short by a cancellation or pause.
  bool respeitarFreio();
  bool aguardar(std::chrono::milliseconds espera);
  void moverFreio(std::chrono::milliseconds espera);
  bool interrompido() const;
  std::string chaveIdempotencia(std::int64_t linha) const;
  void gravar(std::int64_t linha, const banco::ResultadoLinha& resultado);
  void contar(banco::StatusLinha status);  // a pending row ended with `status`
  void definirContagem(const banco::ContagemLinhas& c);
  void avisarErro(std::int64_t linha, const std::string& erro);
  void registrarLog(const std::string& nivel, const std::string& mensagem);
  void emitirProgresso();
  void aposTarefa();

  ConfigMotor m_config;
  banco::Banco& m_banco;
  const api::ClienteApi& m_cliente;
  CallbacksMotor m_callbacks;
  AjusteEspera m_ajuste;

  std::atomic<int> m_estado{0};
  std::atomic<bool> m_cancelar{false};
  std::atomic<bool> m_pausar{false};
  std::chrono::steady_clock::time_point m_inicio{};
  std::atomic<std::int64_t> m_feitasNaSessao{0};
  std::atomic<std::int64_t> m_ultimoProgresso{-1};
  std::atomic<bool> m_deixouPendente{false};    // a row of this pass was left pending
  std::atomic<std::int64_t> m_criadasSemId{0};  // rows of this window created without an id
  // The job's counts: read from the store when a run starts, then moved by every outcome the
  // run writes (only the engine changes a running job's statuses), so progress does not count
  // the whole job again after every batch.
  std::atomic<std::int64_t> m_total{0}, m_pendente{0}, m_ok{0}, m_duplicado{0}, m_erro{0}, m_ignorado{0};

  mutable std::mutex m_mutexEspera;  // guards m_freioAte; pairs with m_acordar
  std::condition_variable m_acordar;
  std::chrono::steady_clock::time_point m_freioAte{};
  std::mutex m_mutexAvisos;  // one callback at a time
};

struct OpcoesMotorJob {
  std::vector<std::string> chavesPendentes;  // natural keys looked up as existing records
  CallbacksMotor callbacks;
};

// The engine's settings for a stored job: its Destino, its rules with the job's own write mode
// (ErroRegras for an unknown one), and the job's file hash (the job id without one) as the
// root of its idempotency keys. Pure.
ConfigMotor configMotor(const banco::Job& job, const catalogo::Destino& destino, const Regras& regras);

// An engine for a stored job (continuing it from the history): the job's Destino from the
// catalog (std::runtime_error "O destino "X" não existe mais no catálogo desta versão do
// aplicativo." when it is gone), configMotor with the rules of its config_json (ErroRegras
// when they cannot be read), and the existing records of the pending keys when the rules ask
// for the check. Blocks on that lookup.
std::unique_ptr<MotorImportacao> motorParaJob(const banco::Job& job, const catalogo::Catalogo& catalogo,
                                              banco::Banco& banco, const api::ClienteApi& cliente,
                                              OpcoesMotorJob opcoes = {});

}  // namespace quarvo::execucao
