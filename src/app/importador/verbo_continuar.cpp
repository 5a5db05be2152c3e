// importador continuar JOB: sends the pending rows of a stored job (paused, interrupted or
// cancelled), with the rules it was prepared with. The platform's job record is left alone; a
// continuation that fails leaves the job "pausado", to be continued again.
#include <iostream>
#include <string>
#include <vector>

#include "credenciais_cli.h"
#include "execucao_cli.h"
#include "nucleo/banco/banco.h"

namespace quarvo::cli {

std::string usoContinuar() {
  return "Uso: importador continuar JOB\n";
}

int verboContinuar(const std::vector<std::string>& argumentos) {
  if (argumentos.size() != 1) {
    std::cerr << usoContinuar();
    return 2;
  }
  std::int64_t jobId = 0;
  try {
    std::size_t fim = 0;
    jobId = std::stoll(argumentos[0], &fim);
    if (fim != argumentos[0].size() || jobId <= 0) throw std::invalid_argument("job");
  } catch (const std::exception&) {
    std::cerr << "Número de job inválido: " << argumentos[0] << "\n";
    return 2;
  }
  try {
    api::ClienteApi& cliente = clienteAutenticado();
    return executarJobCli(banco::Banco::local(), cliente, jobId, false);
  } catch (const std::exception& e) {
    std::cerr << e.what() << "\n";
    return 1;
  }
}

}  // namespace quarvo::cli
