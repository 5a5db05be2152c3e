// importador relatorio JOB ARQUIVO.xlsx: writes the job's report workbook ("Erros" with every
// payload field, "Duplicados"; at most 10,000 rows each) and prints {"arquivo": path}. Reads
// only the local store. Errors go to standard error: exit 1 for a failure, 2 for a usage error.
#include <charconv>
#include <iostream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "nucleo/banco/banco.h"
#include "nucleo/execucao/operacoes_job.h"
#include "verbos.h"

namespace quarvo::cli {

std::string usoRelatorio() {
  return "Uso: importador relatorio JOB ARQUIVO.xlsx\n";
}

int verboRelatorio(const std::vector<std::string>& argumentos) {
  std::int64_t jobId = 0;
  if (argumentos.size() != 2 ||
      std::from_chars(argumentos[0].data(), argumentos[0].data() + argumentos[0].size(), jobId).ptr !=
          argumentos[0].data() + argumentos[0].size() ||
      jobId <= 0 || argumentos[1].empty()) {
    std::cerr << usoRelatorio();
    return 2;
  }
  try {
    execucao::exportarRelatorio(banco::Banco::local(), jobId, argumentos[1]);
    std::cout << nlohmann::ordered_json{{"arquivo", argumentos[1]}}.dump() << "\n";
    std::cerr << "Relatório salvo\n";
    return 0;
  } catch (const std::exception& e) {
    std::cerr << e.what() << "\n";
    return 1;
  }
}

}  // namespace quarvo::cli
