/*
 * Runs one stored job on the calling thread while a second thread watches for a stop request. The
 * job is looked up first, then the continuation is built with callbacks that print progress and
 * row errors on standard error; a new import is registered on the platform before the signals are
 * hooked. A signal sets a global flag, which the watcher turns into a pause request on the running
 * continuation. The watcher is joined and default signal handling restored before the outcome is
 * reported, on both the normal and the throwing path.
 */
#include "execucao_cli.h"

#include <csignal>
#include <cstdio>
#include <iostream>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>

#include "nucleo/banco/jobs.h"
#include "nucleo/banco/linhas_job.h"
#include "nucleo/catalogo/catalogo.h"
#include "nucleo/execucao/continuacao_job.h"
#include "nucleo/execucao/job_servidor.h"
#include "nucleo/execucao/motor_importacao.h"

namespace quarvo::cli {

namespace {

// Written by the signal handler and polled by the watcher thread: a handler may do little more
// than store into such a variable, so the pause request itself is made outside it.
volatile std::sig_atomic_t g_parar = 0;

extern "C" void aoSinal(int) {
  g_parar = 1;
}

std::string textoProgresso(const execucao::ProgressoMotor& p) {
  char buf[256];
  // Done means no longer pending: with a total of 100 and 40 pending it prints 60/100. The casts
  // match %lld whatever integer type the counts have.
  std::snprintf(buf, sizeof buf,
                "progresso: %lld/%lld feitas (%lld ok, %lld duplicados, %lld erros), %.1f linhas/s\n",
                static_cast<long long>(p.contagem.total - p.contagem.pendente),
                static_cast<long long>(p.contagem.total), static_cast<long long>(p.contagem.ok),
                static_cast<long long>(p.contagem.duplicado), static_cast<long long>(p.contagem.erro),
                p.linhasPorSegundo);
  return buf;
}

}  // namespace

int executarJobCli(banco::Banco& banco, api::ClienteApi& cliente, std::int64_t jobId, bool novaImportacao) {
  const auto job = banco::buscarJob(banco, jobId);
  if (!job) throw std::runtime_error("Job " + std::to_string(jobId) + " não encontrado.");

  execucao::CallbacksMotor callbacks;
  callbacks.onProgresso = [](const execucao::ProgressoMotor& p) { std::cerr << textoProgresso(p); };
  callbacks.onErro = [](std::int64_t linha, const std::string& erro) {
    std::cerr << "linha " << linha << ": " << erro << "\n";
  };
  execucao::ContinuacaoJob continuacao(banco, cliente, catalogo::catalogoEmbutido(), jobId,
                                       std::move(callbacks));
  std::cerr << "Job " << jobId << ": enviando para " << job->destino << "\n";

  const auto idServidor =
      novaImportacao ? execucao::registrarJobServidor(cliente, *job) : std::optional<std::string>();

  // A signal asks for a pause: the current window ends and the job can be continued later.
  g_parar = 0;
  std::signal(SIGINT, aoSinal);
  std::signal(SIGTERM, aoSinal);
  std::atomic<bool> fim{false};
  // Captures the continuation by reference, so it must be joined before this function leaves. It
  // ends after one pause request or, within about 50 ms, once `fim` is set.
  std::thread vigia([&] {
    while (!fim.load()) {
      if (g_parar) {
        continuacao.solicitarPausa();
        return;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
  });
  execucao::ResultadoContinuacao r;
  try {
    r = continuacao.executar();
  } catch (...) {
    // The join has to come before the rethrow: destroying a thread that is still joinable ends the
    // process through std::terminate.
    fim = true;
    vigia.join();
    std::signal(SIGINT, SIG_DFL);
    std::signal(SIGTERM, SIG_DFL);
    throw;
  }
  fim = true;
  vigia.join();
  std::signal(SIGINT, SIG_DFL);
  std::signal(SIGTERM, SIG_DFL);

  // A run that stops in another state, such as a pause, leaves the platform's record open, as does
  // a continuation, which has no server id.
  if (idServidor && r.estado == banco::StatusJob::Concluido)
    execucao::finalizarJobServidor(cliente, *idServidor, r.contagem);
  std::cerr << "Job " << jobId << ": " << r.estado << "\n";
  std::cout << banco::contagemParaJson(r.contagem) << std::endl;
  return r.contagem.erro == 0 ? 0 : 1;
}

}  // namespace quarvo::cli
