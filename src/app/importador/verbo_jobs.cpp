// importador jobs [--limite N]: the history of imports made on this computer, newest first (200
// by default, as the history screen lists), as one JSON array on standard output.
// importador jobs remover JOB: removes the job from the local history (its rows and log, and
// its place in a reconciliation area); the records already on the platform stay.
// Reads only the local store: no credentials needed. Errors go to standard error: exit 1 for a
// failure, 2 for a usage error.
#include <charconv>
#include <iostream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "nucleo/banco/jobs.h"
#include "verbos.h"

namespace quarvo::cli {

namespace {

using Json = nlohmann::ordered_json;

template <class T>
Json opcional(const std::optional<T>& v) {
  return v ? Json(*v) : Json(nullptr);
}

Json jobParaJson(const banco::Job& j) {
  Json o = Json::object();
  o["id"] = j.id;
  o["destino"] = j.destino;
  o["destino_nome"] = opcional(j.destinoNome);
  o["template_id"] = opcional(j.templateId);
  o["template_nome"] = opcional(j.templateNome);
  o["tenant_id"] = j.tenantId;
  o["tenant_nome"] = opcional(j.tenantNome);
  o["turma_id"] = opcional(j.turmaId);
  o["turma_nome"] = opcional(j.turmaNome);
  o["ambiente"] = j.ambiente;
  o["arquivo_nome"] = opcional(j.arquivoNome);
  o["arquivo_caminho"] = opcional(j.arquivoCaminho);
  o["arquivo_hash"] = opcional(j.arquivoHash);
  o["arquivo_tamanho"] = opcional(j.arquivoTamanho);
  o["total_linhas"] = j.totalLinhas;
  o["modo"] = j.modo;
  o["status"] = std::string(banco::texto(j.status));
  // The summary is stored as JSON text; printed as the object it is (null when absent or
  // unreadable).
  Json resumo = nullptr;
  if (j.resumoJson) {
    resumo = Json::parse(*j.resumoJson, nullptr, false);
    if (resumo.is_discarded()) resumo = nullptr;
  }
  o["resumo"] = std::move(resumo);
  o["usuario_nome"] = opcional(j.usuarioNome);
  o["criado_em"] = j.criadoEm;
  o["iniciado_em"] = opcional(j.iniciadoEm);
  o["finalizado_em"] = opcional(j.finalizadoEm);
  return o;
}

int removerJob(const std::vector<std::string>& argumentos) {
  std::int64_t jobId = 0;
  if (argumentos.size() != 2 ||
      std::from_chars(argumentos[1].data(), argumentos[1].data() + argumentos[1].size(), jobId).ptr !=
          argumentos[1].data() + argumentos[1].size() ||
      jobId <= 0) {
    std::cerr << "Uso: importador jobs remover JOB\n";
    return 2;
  }
  try {
    banco::Banco& b = banco::Banco::local();
    if (!banco::buscarJob(b, jobId)) {
      std::cerr << "Importação #" << jobId << " não encontrada.\n";
      return 1;
    }
    banco::excluirJob(b, jobId);
    std::cout << Json{{"id", jobId}}.dump() << "\n";
    std::cerr << "Registro removido do histórico\n";
    return 0;
  } catch (const std::exception& e) {
    std::cerr << e.what() << "\n";
    return 1;
  }
}

}  // namespace

std::string usoJobs() {
  return "Uso: importador jobs [--limite N]\n     importador jobs remover JOB\n";
}

int verboJobs(const std::vector<std::string>& argumentos) {
  if (!argumentos.empty() && argumentos[0] == "remover") return removerJob(argumentos);
  std::int64_t limite = 200;
  for (std::size_t i = 0; i < argumentos.size(); ++i) {
    const std::string& a = argumentos[i];
    if (a == "--limite" && i + 1 < argumentos.size()) {
      const std::string& v = argumentos[++i];
      const auto r = std::from_chars(v.data(), v.data() + v.size(), limite);
      if (r.ec == std::errc() && r.ptr == v.data() + v.size() && limite > 0) continue;
    }
    std::cerr << usoJobs();
    return 2;
  }
  try {
    Json lista = Json::array();
    for (const banco::Job& j : banco::listarJobs(banco::Banco::local(), limite))
      lista.push_back(jobParaJson(j));
    std::cout << lista.dump(2) << "\n";
    return 0;
  } catch (const std::exception& e) {
    std::cerr << e.what() << "\n";
    return 1;
  }
}

}  // namespace quarvo::cli
