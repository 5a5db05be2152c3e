// importador reabrir JOB: puts the job's failed rows back in the queue ("pendente", error and
// stage cleared, payload and attempts kept). Nothing is sent: `importador continuar JOB` sends
// them. Prints {"reabertas", "contagem"} on standard output and the outcome on standard error.
// Reads only the local store: no credentials needed. Exit 1 for a failure, 2 for a usage error.
#include <charconv>
#include <iostream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "nucleo/banco/banco.h"
#include "nucleo/comum/texto.h"
#include "nucleo/execucao/operacoes_job.h"
#include "verbos.h"

namespace quarvo::cli {

int verboReabrir(const std::vector<std::string>& argumentos) {
  std::int64_t jobId = 0;
  if (argumentos.size() != 1 ||
      std::from_chars(argumentos[0].data(), argumentos[0].data() + argumentos[0].size(), jobId).ptr !=
          argumentos[0].data() + argumentos[0].size() ||
      jobId <= 0) {
    std::cerr << "Uso: importador reabrir JOB\n";
    return 2;
  }
  try {
    const execucao::ResultadoReabertura r =
        execucao::reabrirErros(banco::Banco::local(), jobId, execucao::OrigemReabertura::detalhe);
    std::cout << nlohmann::ordered_json{{"reabertas", r.reabertas},
                                        {"contagem",
                                         nlohmann::ordered_json::parse(banco::contagemParaJson(r.contagem))}}
                     .dump()
              << "\n";
    if (r.reabertas > 0)
      std::cerr << comum::agruparMilhares(r.reabertas)
                << " linha(s) voltaram para a fila. Use \"importador continuar " << jobId
                << "\" para reenviá-las.\n";
    else
      std::cerr << r.mensagem << "\n";
    return 0;
  } catch (const std::exception& e) {
    std::cerr << e.what() << "\n";
    return 1;
  }
}

}  // namespace quarvo::cli
