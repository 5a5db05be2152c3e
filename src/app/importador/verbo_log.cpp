// importador log JOB [--limite N]: the technical log of an import, newest first (the last 100
// lines by default, as the job detail shows), as one JSON array on standard output. Reads only
// the local store: no credentials needed. Exit 1 for a failure, 2 for a usage error.
#include <charconv>
#include <iostream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "nucleo/banco/jobs.h"
#include "nucleo/banco/log_job.h"
#include "verbos.h"

namespace quarvo::cli {

namespace {

bool lerInteiro(const std::string& texto, std::int64_t& n) {
  const auto r = std::from_chars(texto.data(), texto.data() + texto.size(), n);
  return r.ec == std::errc() && r.ptr == texto.data() + texto.size() && n > 0;
}

}  // namespace

int verboLog(const std::vector<std::string>& argumentos) {
  std::int64_t jobId = 0;
  std::int64_t limite = 100;
  bool valido = !argumentos.empty() && lerInteiro(argumentos[0], jobId);
  for (std::size_t i = 1; valido && i < argumentos.size(); ++i) {
    valido =
        argumentos[i] == "--limite" && i + 1 < argumentos.size() && lerInteiro(argumentos[i + 1], limite);
    ++i;
  }
  if (!valido) {
    std::cerr << "Uso: importador log JOB [--limite N]\n";
    return 2;
  }
  try {
    banco::Banco& b = banco::Banco::local();
    if (!banco::buscarJob(b, jobId)) {
      std::cerr << "Importação #" << jobId << " não encontrada.\n";
      return 1;
    }
    nlohmann::ordered_json lista = nlohmann::ordered_json::array();
    for (const banco::EntradaLog& e : banco::listarLog(b, jobId, limite)) {
      nlohmann::ordered_json detalhe = nullptr;
      if (e.detalheJson) {
        detalhe = nlohmann::ordered_json::parse(*e.detalheJson, nullptr, false);
        if (detalhe.is_discarded()) detalhe = *e.detalheJson;
      }
      lista.push_back({{"id", e.id},
                       {"criado_em", e.criadoEm},
                       {"nivel", e.nivel},
                       {"mensagem", e.mensagem},
                       {"detalhe", std::move(detalhe)}});
    }
    std::cout << lista.dump(2) << "\n";
    return 0;
  } catch (const std::exception& e) {
    std::cerr << e.what() << "\n";
    return 1;
  }
}

}  // namespace quarvo::cli
