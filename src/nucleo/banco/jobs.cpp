/*
 * Stores and reads the rows of `jobs`. Status changes all pass through atualizarJob, which writes
 * the new status and its companion columns in one UPDATE, so no reader sees one without the other.
 * The marcarJob functions do not look at the present status; the order of the steps is up to the
 * caller. Reads share one select list and are converted by jobDe.
 */
#include "nucleo/banco/jobs.h"

#include "nucleo/banco/andamento.h"
#include "nucleo/banco/conversao.h"
#include "nucleo/banco/esquema.h"
#include "nucleo/banco/sql_colunas.h"
#include "nucleo/comum/relogio.h"

namespace quarvo::banco {

namespace {

// Built on first use and kept; the initialization of a local static is thread-safe. The trailing
// space lets callers append their clause directly.
const std::string& selecaoJobs() {
  static const std::string s = "SELECT " + detalhe::listaColunas("jobs") + " FROM jobs ";
  return s;
}

std::vector<Job> jobsDe(const std::vector<LinhaSql>& linhas) {
  std::vector<Job> r;
  r.reserve(linhas.size());
  for (const auto& l : linhas) r.push_back(detalhe::jobDe(l));
  return r;
}

}  // namespace

// The 19 values follow the column list one by one. resumo_json, iniciado_em and finalizado_em are
// left out and stay NULL until a later update sets them.
std::int64_t inserirJob(Banco& banco, const NovoJob& j) {
  const auto r = banco.executarSql(
      "INSERT INTO jobs (template_id, template_nome, destino, destino_nome, tenant_id, tenant_nome, "
      "turma_id, "
      "turma_nome, ambiente, arquivo_nome, arquivo_caminho, arquivo_hash, arquivo_tamanho, total_linhas, "
      "modo, "
      "status, config_json, usuario_nome, criado_em) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, "
      "?, ?, ?)",
      {j.templateId, j.templateNome, j.destino, j.destinoNome, j.tenantId, j.tenantNome, j.turmaId,
       j.turmaNome, j.ambiente, j.arquivoNome, j.arquivoCaminho, j.arquivoHash, j.arquivoTamanho,
       j.totalLinhas, j.modo, texto(j.status), j.configJson, j.usuarioNome, comum::agoraIso()});
  // AUTOINCREMENT ids start at 1, so 0 cannot be taken for a real job.
  return r.lastInsertId.value_or(0);
}

void atualizarJob(Banco& banco, std::int64_t id, const Campos& campos) {
  if (campos.empty()) return;
  auto [sql, parametros] = detalhe::atualizacaoPorColunas("jobs", campos, {});
  // The id is bound after the column values because its placeholder comes last.
  parametros.emplace_back(id);
  banco.executarSql(sql, parametros);
}

void marcarJobPronto(Banco& banco, std::int64_t id, std::int64_t totalLinhas) {
  atualizarJob(banco, id, {{"status", texto(StatusJob::Pronto)}, {"total_linhas", totalLinhas}});
}

// Every call stamps iniciado_em again, so a job resumed after a pause shows its latest start.
void marcarJobExecutando(Banco& banco, std::int64_t id) {
  atualizarJob(banco, id, {{"status", texto(StatusJob::Executando)}, {"iniciado_em", comum::agoraIso()}});
}

void marcarJobPausado(Banco& banco, std::int64_t id) {
  atualizarJob(banco, id, {{"status", texto(StatusJob::Pausado)}});
}

void marcarJobCancelado(Banco& banco, std::int64_t id) {
  atualizarJob(banco, id, {{"status", texto(StatusJob::Cancelado)}, {"finalizado_em", comum::agoraIso()}});
}

// The count is stored as given, not recomputed, so it has to be taken after the last row was
// updated.
void marcarJobConcluido(Banco& banco, std::int64_t id, const ContagemLinhas& contagem) {
  atualizarJob(banco, id,
               {{"status", texto(StatusJob::Concluido)},
                {"finalizado_em", comum::agoraIso()},
                {"resumo_json", contagemParaJson(contagem)}});
}

std::optional<Job> buscarJob(Banco& banco, std::int64_t id) {
  static const std::string sql = selecaoJobs() + "WHERE id = ?";
  const auto l = banco.consultarUm(sql, {id});
  if (!l) return std::nullopt;
  return detalhe::jobDe(*l);
}

std::vector<Job> listarJobs(Banco& banco, std::int64_t limite) {
  static const std::string sql = selecaoJobs() + "ORDER BY criado_em DESC, id DESC LIMIT ?";
  return jobsDe(banco.consultarSql(sql, {limite}));
}

// A job left in 'executando' when the program ended is found as well. One without pending rows is
// left out whatever its status.
std::vector<Job> listarJobsRetomaveis(Banco& banco) {
  static const std::string sql = selecaoJobs() +
                                 "WHERE status IN ('pausado', 'executando') AND EXISTS (SELECT 1 FROM "
                                 "job_linhas l WHERE l.job_id = jobs.id "
                                 "AND l.status = 'pendente') ORDER BY criado_em DESC, id DESC";
  return jobsDe(banco.consultarSql(sql));
}

// Area membership and links are not named here: they go through ON DELETE CASCADE when the job
// itself is deleted, which needs foreign_keys ON.
void excluirJob(Banco& banco, std::int64_t id) {
  banco.emTransacao([&] {
    banco.executarSql("DELETE FROM job_linhas WHERE job_id = ?", {id});
    banco.executarSql("DELETE FROM job_log WHERE job_id = ?", {id});
    banco.executarSql("DELETE FROM jobs WHERE id = ?", {id});
  });
}

}  // namespace quarvo::banco
