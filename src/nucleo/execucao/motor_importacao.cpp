/*
 * Drives an import job from its stored pending rows to a final state. executar reads those rows in
 * windows, turns each window into tasks of one row or one batch, and has executarTarefas run them
 * on the calling thread or on the Equipe threads. Results reach the database first and the
 * counters after it, and the error policy is applied between windows. Pause and cancel are flags
 * that other threads may set; the waits and the loops look at them. configMotor and motorParaJob
 * prepare the engine for a stored job.
 */
#include "nucleo/execucao/motor_importacao.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <thread>
#include <unordered_set>

#include "nucleo/banco/andamento.h"
#include "nucleo/banco/jobs.h"
#include "nucleo/banco/linhas_job.h"
#include "nucleo/banco/log_job.h"
#include "nucleo/comum/relogio.h"

namespace quarvo::execucao {

namespace {

enum Estado { kOcioso, kExecutando, kPausado, kCancelado, kConcluido };

using Relogio = std::chrono::steady_clock;

}  // namespace

std::string mensagemSemIdGravado(std::int64_t n) {
  return "A plataforma não informou o id de " + std::to_string(n) + " registro(s) gravado(s)";
}

// The worker threads of one run, kept from window to window: each thread keeps its transport
// handle and so its open connection, instead of a new thread and a new connection per window.
class MotorImportacao::Equipe {
 public:
  explicit Equipe(int tamanho) {
    m_threads.reserve(static_cast<std::size_t>(tamanho));
    // The threads start at once but sleep in laco: m_rodada and their own `vista` are both 0 until
    // the first rodar.
    for (int i = 0; i < tamanho; ++i) m_threads.emplace_back([this] { laco(); });
  }
  ~Equipe() {
    {
      std::lock_guard trava(m_mutex);
      // Set under the mutex, so a thread between its check and its sleep cannot miss the stop and
      // leave the join below waiting forever.
      m_parar = true;
    }
    m_chegou.notify_all();
    m_threads.clear();  // joins
  }
  Equipe(const Equipe&) = delete;
  Equipe& operator=(const Equipe&) = delete;

  // Every thread runs `trabalho` once; returns when all of them have finished it.
  void rodar(const std::function<void()>& trabalho) {
    // One call at a time, and never from a worker, which would wait for itself. `trabalho` is held
    // by pointer; that works because the wait below lasts until the last thread is done with it.
    std::unique_lock trava(m_mutex);
    m_trabalho = &trabalho;
    m_ativos = m_threads.size();
    // A number rather than a flag: a thread that finishes early finds m_rodada equal to its
    // `vista` and sleeps, instead of running the same work twice.
    ++m_rodada;
    m_chegou.notify_all();
    m_terminou.wait(trava, [this] { return m_ativos == 0; });
    m_trabalho = nullptr;
  }

 private:
  void laco() {
    std::uint64_t vista = 0;
    for (;;) {
      const std::function<void()>* trabalho = nullptr;
      {
        std::unique_lock trava(m_mutex);
        m_chegou.wait(trava, [&] { return m_parar || m_rodada != vista; });
        if (m_parar) return;
        vista = m_rodada;
        trabalho = m_trabalho;
      }
      (*trabalho)();
      std::lock_guard trava(m_mutex);
      if (--m_ativos == 0) m_terminou.notify_one();
    }
  }

  std::mutex m_mutex;
  std::condition_variable m_chegou, m_terminou;
  const std::function<void()>* m_trabalho = nullptr;
  std::uint64_t m_rodada = 0;
  std::size_t m_ativos = 0;
  bool m_parar = false;
  std::vector<std::jthread> m_threads;  // last: joined before the members above go
};

MotorImportacao::MotorImportacao(ConfigMotor config, banco::Banco& banco, const api::ClienteApi& cliente,
                                 CallbacksMotor callbacks)
    : m_config(std::move(config)), m_banco(banco), m_cliente(cliente), m_callbacks(std::move(callbacks)) {
  m_config.regras.paralelismo =
      std::clamp(m_config.regras.paralelismo, kParalelismoMinimo, kParalelismoMaximo);
  m_config.regras.tamanhoLote = std::max(1, m_config.regras.tamanhoLote);
}

MotorImportacao::~MotorImportacao() = default;

std::optional<banco::StatusJob> MotorImportacao::getEstado() const {
  switch (m_estado.load()) {
    case kExecutando:
      return banco::StatusJob::Executando;
    case kPausado:
      return banco::StatusJob::Pausado;
    case kCancelado:
      return banco::StatusJob::Cancelado;
    case kConcluido:
      return banco::StatusJob::Concluido;
    default:
      return std::nullopt;
  }
}

void MotorImportacao::definirAjusteEspera(AjusteEspera ajuste) {
  m_ajuste = std::move(ajuste);
}

// Order matters: flag, then mutex, then notify. Passing through the mutex means a waiter that read
// the old flag is already asleep when the notify comes; otherwise it could sleep out its full
// wait.
void MotorImportacao::solicitarPausa() {
  m_pausar = true;
  { std::lock_guard trava(m_mutexEspera); }
  m_acordar.notify_all();
}

void MotorImportacao::solicitarCancelamento() {
  m_cancelar = true;
  { std::lock_guard trava(m_mutexEspera); }
  m_acordar.notify_all();
}

void MotorImportacao::definirContagem(const banco::ContagemLinhas& c) {
  m_total = c.total;
  m_pendente = c.pendente;
  m_ok = c.ok;
  m_duplicado = c.duplicado;
  m_erro = c.erro;
  m_ignorado = c.ignorado;
}

bool MotorImportacao::interrompido() const {
  return m_cancelar.load() || m_pausar.load();
}

bool MotorImportacao::aguardar(std::chrono::milliseconds espera) {
  if (m_ajuste) espera = m_ajuste(espera);
  std::unique_lock trava(m_mutexEspera);
  if (espera.count() <= 0) return !interrompido();
  return !m_acordar.wait_for(trava, espera, [this] { return interrompido(); });
}

void MotorImportacao::moverFreio(std::chrono::milliseconds espera) {
  if (m_ajuste) espera = m_ajuste(espera);
  std::lock_guard trava(m_mutexEspera);
  const auto ate = Relogio::now() + espera;
  if (ate > m_freioAte) m_freioAte = ate;  // only ever later
}

// Holds the caller until the brake has passed; false means do not go on. A pause counts only while
// the brake stands: once it has passed, the answer is true even when paused, but a cancel still
// answers false.
bool MotorImportacao::respeitarFreio() {
  std::unique_lock trava(m_mutexEspera);
  for (;;) {
    if (m_cancelar.load()) return false;
    const auto ate = m_freioAte;
    if (Relogio::now() >= ate) return true;
    if (m_pausar.load()) return false;
    m_acordar.wait_until(trava, ate);
  }
}

std::string MotorImportacao::chaveIdempotencia(std::int64_t linha) const {
  return m_config.hashArquivo + ":" + std::to_string(m_config.jobId) + ":" + std::to_string(linha);
}

// The database comes first: if the write throws, the counters have not moved.
void MotorImportacao::gravar(std::int64_t linha, const banco::ResultadoLinha& resultado) {
  banco::atualizarLinha(m_banco, m_config.jobId, linha, resultado);
  contar(resultado.status);
}

void MotorImportacao::contar(banco::StatusLinha status) {
  --m_pendente;
  switch (status) {
    case banco::StatusLinha::Ok:
      ++m_ok;
      break;
    case banco::StatusLinha::Duplicado:
      ++m_duplicado;
      break;
    case banco::StatusLinha::Erro:
      ++m_erro;
      break;
    case banco::StatusLinha::Ignorado:
      ++m_ignorado;
      break;
    case banco::StatusLinha::Pendente:
      ++m_pendente;  // still pending: nothing moved
      break;
  }
}

void MotorImportacao::avisarErro(std::int64_t linha, const std::string& erro) {
  if (!m_callbacks.onErro) return;
  std::lock_guard trava(m_mutexAvisos);
  m_callbacks.onErro(linha, erro);
}

void MotorImportacao::registrarLog(const std::string& nivel, const std::string& mensagem) {
  banco::registrarLog(m_banco, m_config.jobId, nivel, mensagem);
}

void MotorImportacao::emitirProgresso() {
  if (!m_callbacks.onProgresso) return;
  ProgressoMotor p;
  p.contagem = banco::ContagemLinhas{m_total.load(),     m_pendente.load(), m_ok.load(),
                                     m_duplicado.load(), m_erro.load(),     m_ignorado.load()};
  p.decorridoMs = std::chrono::duration_cast<std::chrono::milliseconds>(Relogio::now() - m_inicio).count();
  const auto feitas = m_feitasNaSessao.load();
  // Counts from this run only, to one decimal: 125 rows in 4000 ms is 31.25, kept as 31.3, and 626
  // pending rows then give an estimate of 20000 ms. A rate that rounds to 0 sets no estimate.
  if (p.decorridoMs > 0) p.linhasPorSegundo = std::round(feitas * 1000.0 / p.decorridoMs * 10) / 10;
  if (p.linhasPorSegundo > 0) p.estimativaMs = std::llround(p.contagem.pendente / p.linhasPorSegundo * 1000);
  std::lock_guard trava(m_mutexAvisos);
  m_callbacks.onProgresso(p);
}

void MotorImportacao::aposTarefa() {
  const auto feitas = m_feitasNaSessao.load();
  if (feitas == 0 || feitas % 25 != 0) return;
  // Several workers may see the same multiple: one of them reports it.
  auto anterior = m_ultimoProgresso.load();
  if (anterior == feitas || !m_ultimoProgresso.compare_exchange_strong(anterior, feitas)) return;
  emitirProgresso();
}

std::vector<int> MotorImportacao::executarTarefas(const std::vector<std::function<int()>>& tarefas,
                                                  Equipe* equipe, std::vector<char>& falhou) {
  std::vector<int> resultados(tarefas.size(), 0);
  // One char per task rather than vector<bool>, whose packed bits would make neighbouring tasks'
  // writes a data race. Each index goes to one worker, so the two vectors need no lock.
  falhou.assign(tarefas.size(), 0);
  if (tarefas.empty()) return resultados;
  std::atomic<std::size_t> cursor{0};
  const std::function<void()> trabalhador = [&] {
    for (;;) {
      // Cancel stops the handing out of tasks, and those not taken keep 0 errors and no failure
      // mark. A pause is not checked here.
      if (m_cancelar.load()) return;
      const std::size_t i = cursor++;
      if (i >= tarefas.size()) return;
      try {
        resultados[i] = tarefas[i]();
      } catch (const std::exception& e) {
        // Not an answer of the server (unreadable stored data, a store failure): the row stays
        // as it was, the failure counts as one error and is logged.
        resultados[i] = 1;
        falhou[i] = 1;
        try {
          registrarLog("erro", e.what());
        } catch (...) {
        }
      }
      try {
        aposTarefa();
      } catch (const std::exception& e) {
        try {
          registrarLog("erro", e.what());
        } catch (...) {
        }
      }
    }
  };
  if (equipe)
    equipe->rodar(trabalhador);
  else
    trabalhador();
  return resultados;
}

banco::ContagemLinhas MotorImportacao::executar() {
  m_estado = kExecutando;
  // Requests made before the run are forgotten here. The session counters restart too, while the
  // row counts come from the database, so a resumed job keeps its totals.
  m_cancelar = false;
  m_pausar = false;
  m_inicio = Relogio::now();
  m_feitasNaSessao = 0;
  m_ultimoProgresso = -1;
  m_deixouPendente = false;
  m_criadasSemId = 0;
  const std::int64_t job = m_config.jobId;
  definirContagem(banco::contarLinhas(m_banco, job));

  banco::marcarJobExecutando(m_banco, job);
  registrarLog("info", "Execução iniciada (modo " + std::string(texto(m_config.regras.modo)) + ")");

  const bool emLote =
      m_config.destino.endpoints.lote.has_value() && m_config.regras.modo == ModoEscrita::Criar;
  // Batches of 100 with 4 workers make windows of 400 rows, one batch per worker; row by row, 4
  // workers take 100 rows and 1 worker takes the minimum of 50.
  const std::int64_t janela =
      emLote ? std::int64_t{m_config.loteEfetivo()} * m_config.regras.paralelismo
             : std::max<std::int64_t>(50, std::int64_t{m_config.regras.paralelismo} * 25);
  const std::int64_t limiteErros = m_config.regras.limiteErros;

  // Started with the first window and joined when the run ends.
  std::unique_ptr<Equipe> equipe;
  std::unordered_set<std::int64_t> falhas;  // lines of the tasks that failed in this run
  std::vector<char> falhou;
  std::int64_t erros = 0;
  std::int64_t aPartirDe = 0;
  while (!m_cancelar.load() && !m_pausar.load()) {
    auto linhas = banco::proximasPendentes(m_banco, job, janela, aPartirDe);
    if (linhas.empty()) {
      // Rows left pending behind the cursor (rate-limited, or a wait cut short) are taken again
      // from the start, as the windows would have taken them.
      if (aPartirDe == 0 || !m_deixouPendente.exchange(false)) break;
      // The exchange above cleared the flag, so yet another pass follows only if a row is left
      // pending again.
      aPartirDe = 0;
      continue;
    }
    // Taken before the erase below, so the cursor also moves past dropped rows and the `continue`
    // there cannot fetch the same window again.
    aPartirDe = linhas.back().linha + 1;
    // Rows whose task already failed in this run (unreadable stored data, a store failure) are
    // not taken again by a later pass: the same failure would come back on every pass and the
    // run would never end. They stay "pendente" for a later run.
    if (!falhas.empty()) {
      std::erase_if(linhas, [&](const banco::JobLinha& l) { return falhas.contains(l.linha); });
      if (linhas.empty()) continue;
    }

    std::vector<std::function<int()>> tarefas;
    std::vector<std::span<const banco::JobLinha>> linhasDaTarefa;
    // The tasks hold spans and references into `linhas`, so it must not change from here until
    // executarTarefas returns.
    const std::span<const banco::JobLinha> todas(linhas);
    if (emLote) {
      // 250 rows in batches of 100 give slices of 100, 100 and 50.
      for (std::size_t i = 0; i < linhas.size(); i += static_cast<std::size_t>(m_config.loteEfetivo())) {
        const auto fatia = todas.subspan(
            i, std::min<std::size_t>(static_cast<std::size_t>(m_config.loteEfetivo()), linhas.size() - i));
        tarefas.emplace_back([this, fatia] { return enviarLote(fatia); });
        linhasDaTarefa.push_back(fatia);
      }
    } else {
      for (std::size_t i = 0; i < linhas.size(); ++i) {
        tarefas.emplace_back([this, &l = linhas[i]] { return enviarUma(l); });
        linhasDaTarefa.push_back(todas.subspan(i, 1));
      }
    }
    if (!equipe && m_config.regras.paralelismo > 1)
      equipe = std::make_unique<Equipe>(m_config.regras.paralelismo);
    for (const int e : executarTarefas(tarefas, equipe.get(), falhou)) erros += e;
    // A failed batch excludes all its rows, since the failure is known per task and not per row.
    for (std::size_t t = 0; t < tarefas.size(); ++t)
      if (falhou[t])
        for (const auto& l : linhasDaTarefa[t]) falhas.insert(l.linha);
    // Undo deletes by id: these rows are found by their natural key first, so say so once a
    // window instead of once a row.
    if (const auto semId = m_criadasSemId.exchange(0); semId > 0)
      registrarLog("aviso", mensagemSemIdGravado(semId));
    emitirProgresso();

    // Checked between windows, after the whole window has added its errors, so with a limit of 3
    // the log may say 5. The stop goes through m_pausar and leaves the job paused, not concluded.
    if (m_config.regras.politicaErro == PoliticaErro::PararPrimeiro && erros > 0) {
      registrarLog("aviso", "Execução interrompida no primeiro erro");
      m_pausar = true;
      break;
    }
    if (m_config.regras.politicaErro == PoliticaErro::PararAposN && erros >= limiteErros) {
      registrarLog("aviso", "Execução interrompida após " + std::to_string(erros) + " erros");
      m_pausar = true;
      break;
    }
  }

  // Recounted from the stored rows, so the final record does not depend on the live counters.
  const banco::ContagemLinhas c = banco::contarLinhas(m_banco, job);
  if (m_cancelar.load()) {
    banco::marcarJobCancelado(m_banco, job);
    registrarLog("aviso", "Execução cancelada pelo usuário");
    // The state changes after the job's record, so a thread that reads the new state finds the
    // database call already done.
    m_estado = kCancelado;
  } else if (m_pausar.load()) {
    banco::marcarJobPausado(m_banco, job);
    registrarLog("info", "Execução pausada com " + std::to_string(c.pendente) + " linha(s) restante(s)");
    m_estado = kPausado;
  } else {
    banco::marcarJobConcluido(m_banco, job, c);
    registrarLog("info", "Execução concluída: " + std::to_string(c.ok) + " importados, " +
                             std::to_string(c.duplicado) + " duplicados, " + std::to_string(c.erro) +
                             " erros");
    m_estado = kConcluido;
  }
  definirContagem(c);
  emitirProgresso();
  return c;
}

// ---- engine for a stored job ----

ConfigMotor configMotor(const banco::Job& job, const catalogo::Destino& destino, const Regras& regras) {
  ConfigMotor c;
  c.destino = destino;
  c.jobId = job.id;
  c.regras = regras;
  // The job's own mode wins over the one in the rules.
  c.regras.modo = modoDeTexto(job.modo);
  c.hashArquivo = job.arquivoHash && !job.arquivoHash->empty() ? *job.arquivoHash : std::to_string(job.id);
  return c;
}

std::unique_ptr<MotorImportacao> motorParaJob(const banco::Job& job, const catalogo::Catalogo& catalogo,
                                              banco::Banco& banco, const api::ClienteApi& cliente,
                                              OpcoesMotorJob opcoes) {
  const catalogo::Destino* destino = catalogo::destinoPorChave(catalogo, job.destino);
  if (!destino)
    throw std::runtime_error("O destino \"" + job.destino +
                             "\" não existe mais no catálogo desta versão do aplicativo.");
  ConfigMotor c = configMotor(job, *destino, regrasDaConfig(job.configJson));
  // The lookup runs here, before the engine exists, and only when the rules ask for it, the
  // destination can search and there are keys to look for.
  if (c.regras.verificarExistentes && destino->endpoints.buscar && !opcoes.chavesPendentes.empty())
    c.existentes = buscarExistentes(cliente, *destino, opcoes.chavesPendentes);
  return std::make_unique<MotorImportacao>(std::move(c), banco, cliente, std::move(opcoes.callbacks));
}

}  // namespace quarvo::execucao
