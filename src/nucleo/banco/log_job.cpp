/*
 * Appends to and reads back a job's log, with every value bound as a parameter and each row read
 * turned into a record by the shared conversion helper.
 */
#include "nucleo/banco/log_job.h"

#include "nucleo/banco/conversao.h"
#include "nucleo/comum/relogio.h"

namespace quarvo::banco {

void registrarLog(Banco& banco, std::int64_t jobId, const std::string& nivel, const std::string& mensagem) {
  banco.executarSql(
      "INSERT INTO job_log (job_id, nivel, mensagem, detalhe_json, criado_em) VALUES (?, ?, ?, NULL, ?)",
      {jobId, nivel, mensagem, comum::agoraIso()});
}

std::vector<EntradaLog> listarLog(Banco& banco, std::int64_t jobId, std::int64_t limite,
                                  std::int64_t deslocamento) {
  // Built once, on the first call; C++ makes that initialization thread-safe. Offset 300 with
  // limit 300 answers the 301st to 600th newest, and a line logged between two calls shifts that
  // window by one.
  static const std::string sql = "SELECT " + detalhe::listaColunas("job_log") +
                                 " FROM job_log WHERE job_id = ? ORDER BY id DESC LIMIT ? OFFSET ?";
  const auto linhas = banco.consultarSql(sql, {jobId, limite, deslocamento});
  std::vector<EntradaLog> r;
  r.reserve(linhas.size());
  for (const auto& l : linhas) r.push_back(detalhe::entradaLogDe(l));
  return r;
}

}  // namespace quarvo::banco
