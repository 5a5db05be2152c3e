// importador desfazer JOB: undoes an import by deleting on the platform the records the job
// created (never records that existed before it: duplicates and updated rows stay), one request
// at a time from the last line up. Progress on standard error; the result ({"removidos",
// "falhas", "semId"}) as JSON on standard output, `semId` counting the created records whose
// platform id stayed unknown (left on the platform). Ctrl+C stops before the next deletion. Exit
// 0 when every created record went, 1 on failures, records without an id or errors, 2 on a usage
// error, 130 when interrupted.
#include <charconv>
#include <csignal>
#include <iostream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "credenciais_cli.h"
#include "nucleo/banco/jobs.h"
#include "nucleo/catalogo/catalogo.h"
#include "nucleo/execucao/operacoes_job.h"
#include "verbos.h"

namespace quarvo::cli {

namespace {

std::atomic<bool> g_interrompido{false};

extern "C" void aoInterromper(int) {
  g_interrompido.store(true);
}

}  // namespace

std::string usoDesfazer() {
  return "Uso: importador desfazer JOB\n";
}

int verboDesfazer(const std::vector<std::string>& argumentos) {
  std::int64_t jobId = 0;
  if (argumentos.size() != 1 ||
      std::from_chars(argumentos[0].data(), argumentos[0].data() + argumentos[0].size(), jobId).ptr !=
          argumentos[0].data() + argumentos[0].size() ||
      jobId <= 0) {
    std::cerr << usoDesfazer();
    return 2;
  }
  try {
    banco::Banco& b = banco::Banco::local();
    const auto job = banco::buscarJob(b, jobId);
    if (!job) {
      std::cerr << "Importação #" << jobId << " não encontrada.\n";
      return 1;
    }
    const catalogo::Destino* destino = catalogo::destinoPorChave(catalogo::catalogoEmbutido(), job->destino);
    if (!destino) {
      std::cerr << "Destino não encontrado no catálogo desta versão\n";
      return 1;
    }
    api::ClienteApi& cliente = clienteAutenticado();

    std::signal(SIGINT, aoInterromper);
    std::signal(SIGTERM, aoInterromper);
    execucao::OpcoesRollback opcoes;
    opcoes.sinal = &g_interrompido;
    opcoes.onProgresso = [](std::int64_t feitas, std::int64_t total) {
      if (feitas % 25 == 0 || feitas == total) std::cerr << "Desfazendo: " << feitas << "/" << total << "\n";
    };
    const execucao::ResultadoRollback r = execucao::desfazerImportacao(b, cliente, jobId, *destino, opcoes);
    std::signal(SIGINT, SIG_DFL);
    std::signal(SIGTERM, SIG_DFL);

    nlohmann::ordered_json saida{{"removidos", r.removidos}, {"falhas", nlohmann::ordered_json::array()}};
    for (const auto& f : r.falhas) saida["falhas"].push_back({{"linha", f.linha}, {"erro", f.erro}});
    saida["semId"] = r.semId;
    std::cout << saida.dump() << "\n";
    std::string resumo = std::to_string(r.removidos) + " registro(s) removido(s)";
    if (!r.falhas.empty()) resumo += ", " + std::to_string(r.falhas.size()) + " falha(s)";
    if (r.semId > 0) resumo += ". " + execucao::mensagemSemId(r.semId);
    if (g_interrompido.load()) {
      std::cerr << "Interrompido: " << resumo << ". Rode de novo para continuar.\n";
      return 130;
    }
    std::cerr << resumo << "\n";
    return r.falhas.empty() && r.semId == 0 ? 0 : 1;
  } catch (const std::exception& e) {
    std::cerr << e.what() << "\n";
    return 1;
  }
}

}  // namespace quarvo::cli
