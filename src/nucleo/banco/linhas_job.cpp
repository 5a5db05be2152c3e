/*
 * Keeps the rows of each job: inserts them in bulk, hands out the pending ones, records what
 * happened to each, and answers counts and pages. A row enters with the status given by the
 * caller, atualizarLinha records its result, and reabrirErros or atualizarPayload can put it back
 * to 'pendente'. Job id and line number together identify a row throughout. Reads that return
 * every column share selecaoLinhas and jobLinhaDe, so they follow the column order of esquema.cpp.
 * Where status and line order compete for an index, linhasEmOrdem picks the cheaper query.
 */
#include "nucleo/banco/linhas_job.h"

#include <algorithm>
#include <limits>
#include <set>

#include "nucleo/banco/andamento.h"
#include "nucleo/banco/conversao.h"
#include "nucleo/banco/texto_json.h"
#include "nucleo/comum/relogio.h"
#include "nucleo/comum/texto.h"

namespace quarvo::banco {

namespace {

const std::string& selecaoLinhas() {
  static const std::string s = "SELECT " + detalhe::listaColunas("job_linhas") + " FROM job_linhas ";
  return s;
}

// Consumes the rows: jobLinhaDe moves their texts out, so the vector passed in is of no use
// afterwards.
std::vector<JobLinha> linhasDe(std::vector<LinhaSql>&& linhas) {
  std::vector<JobLinha> r;
  r.reserve(linhas.size());
  for (auto& l : linhas) r.push_back(detalhe::jobLinhaDe(std::move(l)));
  return r;
}

// Rows of one status in line order, after line `apos`. Two indexes answer it, each fast where
// the other is slow: few rows of the status (the errors of a big job) are found through
// ix_job_linhas_status and sorted, at a cost of those rows; many (the pending rows of a fresh
// job) are met soonest by walking the job in line order along the primary key, from `apos`. A
// count that stops at the threshold (reading the status index only) picks the walk. Both answer
// the same rows.
std::vector<JobLinha> linhasEmOrdem(Banco& banco, std::int64_t jobId, StatusLinha statusLinha,
                                    std::int64_t limite, std::int64_t deslocamento,
                                    std::int64_t apos = std::numeric_limits<std::int64_t>::min()) {
  // The count reads at most 2001 entries, and 2001 simply means "more than 2000". With 40 errors n
  // is 40 and the status index is used; with 50000 pending rows the count stops at 2001 and the
  // walk is used.
  constexpr std::int64_t kPoucas = 2000;
  static const std::string contagem =
      "SELECT COUNT(*) FROM (SELECT 1 FROM job_linhas WHERE job_id = ? AND status = ? LIMIT ?)";
  // INDEXED BY is binding: SQLite refuses the statement if the index is missing instead of
  // choosing another plan.
  static const std::string peloStatus = selecaoLinhas() +
                                        "INDEXED BY ix_job_linhas_status WHERE job_id = ? AND status = ? "
                                        "AND linha > ? ORDER BY linha LIMIT ? OFFSET ?";
  // The unary + keeps the status term away from any index, which leaves the primary key (job_id,
  // linha) to supply the order. Here linha comes before status, so the parameters are bound in a
  // different order than for peloStatus.
  static const std::string pelaLinha =
      selecaoLinhas() + "WHERE job_id = ? AND linha > ? AND +status = ? ORDER BY linha LIMIT ? OFFSET ?";
  const std::string_view status = texto(statusLinha);
  // COUNT(*) without GROUP BY gives one row even for a job with no rows, so the result can be
  // dereferenced directly.
  const auto n = banco.consultarUm(contagem, {jobId, status, kPoucas + 1})->valores()[0].comoInteiro();
  if (n <= kPoucas)
    return linhasDe(banco.consultarSql(peloStatus, {jobId, status, apos, limite, deslocamento}));
  return linhasDe(banco.consultarSql(pelaLinha, {jobId, apos, status, limite, deslocamento}));
}

}  // namespace

// ordered_json keeps the keys in the order assigned here; a plain nlohmann::json would sort them.
// The text ends up in jobs.resumo_json.
std::string contagemParaJson(const ContagemLinhas& c) {
  nlohmann::ordered_json j;
  j["total"] = c.total;
  j["pendente"] = c.pendente;
  j["ok"] = c.ok;
  j["duplicado"] = c.duplicado;
  j["erro"] = c.erro;
  j["ignorado"] = c.ignorado;
  return j.dump();
}

// registro_id, tentativas and operacao are not in the list, so new rows start with NULL, 0 and
// NULL. The values of each row follow the order of colunas, where erro comes before estagio.
void inserirLinhas(Banco& banco, std::int64_t jobId, const std::vector<NovaLinha>& linhas) {
  if (linhas.empty()) return;
  static const std::vector<std::string> colunas = {"job_id", "linha", "chave_dedupe", "payload_json",
                                                   "status", "erro",  "estagio",      "atualizado_em"};
  // One timestamp for the whole batch, so its rows share the same atualizado_em.
  const Valor agora(comum::agoraIso());
  std::vector<std::vector<Valor>> valores;
  valores.reserve(linhas.size());
  for (const auto& l : linhas) {
    Valor payload;
    // A ready-made text wins over the JSON value and is stored as it is, without being parsed or
    // serialized again.
    if (l.payloadTexto)
      payload = Valor(*l.payloadTexto);
    else if (l.payload)
      payload = Valor(textoJson(*l.payload));
    valores.push_back(
        {jobId, l.linha, l.chaveDedupe, std::move(payload), texto(l.status), l.erro, l.estagio, agora});
  }
  banco.inserirEmMassa("job_linhas", colunas, valores);
}

// Replaces registro_id, erro, estagio and operacao together, so a result has to carry whatever
// should remain of them. tentativas is added to inside the statement (2 becomes 3, or stays 2 when
// the attempt does not count), with no earlier read. A line that does not exist changes nothing
// and raises no error.
void atualizarLinha(Banco& banco, std::int64_t jobId, std::int64_t linha, const ResultadoLinha& r) {
  banco.executarSql(
      "UPDATE job_linhas SET status = ?, registro_id = ?, erro = ?, estagio = ?, tentativas = tentativas + "
      "?, atualizado_em = ?, operacao = ? WHERE job_id = ? AND linha = ?",
      {texto(r.status), r.registroId, r.erro, r.estagio, r.incrementaTentativa ? 1 : 0, comum::agoraIso(),
       r.operacao, jobId, linha});
}

// GROUP BY gives one row per status text, so each count is assigned while total accumulates: 7
// 'ok' and 3 'erro' give total 10, ok 7, erro 3. A status without rows does not appear and its
// field keeps its initial value.
ContagemLinhas contarLinhas(Banco& banco, std::int64_t jobId) {
  const auto linhas = banco.consultarSql(
      "SELECT status, COUNT(*) AS n FROM job_linhas WHERE job_id = ? GROUP BY status", {jobId});
  ContagemLinhas c;
  for (const auto& l : linhas) {
    const std::int64_t n = l.valores()[1].comoInteiro();
    c.total += n;
    switch (statusLinhaDeTexto(l.valores()[0].comoTexto())) {
      case StatusLinha::Pendente:
        c.pendente = n;
        break;
      case StatusLinha::Ok:
        c.ok = n;
        break;
      case StatusLinha::Duplicado:
        c.duplicado = n;
        break;
      case StatusLinha::Erro:
        c.erro = n;
        break;
      case StatusLinha::Ignorado:
        c.ignorado = n;
        break;
    }
  }
  return c;
}

// Starts from the job's first line on every call: the same rows come back until their status
// changes, so results have to be recorded before asking for the next window.
std::vector<JobLinha> proximasPendentes(Banco& banco, std::int64_t jobId, std::int64_t limite) {
  return linhasEmOrdem(banco, jobId, StatusLinha::Pendente, limite, 0);
}

std::vector<JobLinha> proximasPendentes(Banco& banco, std::int64_t jobId, std::int64_t limite,
                                        std::int64_t aPartirDe) {
  static const std::string sql =
      selecaoLinhas() + "WHERE job_id = ? AND linha >= ? AND +status = 'pendente' ORDER BY linha LIMIT ?";
  return linhasDe(banco.consultarSql(sql, {jobId, aPartirDe, limite}));
}

std::vector<JobLinha> linhasPorStatus(Banco& banco, std::int64_t jobId, StatusLinha status,
                                      std::int64_t limite, std::int64_t deslocamento) {
  return linhasEmOrdem(banco, jobId, status, limite, deslocamento);
}

// Pages by line number: pass the last line received to get the next page. Rows that change status
// between two calls do not shift the following page, as they would with the OFFSET of
// linhasPorStatus.
std::vector<JobLinha> linhasPorStatusApos(Banco& banco, std::int64_t jobId, StatusLinha status,
                                          std::int64_t aposLinha, std::int64_t limite) {
  return linhasEmOrdem(banco, jobId, status, limite, 0, aposLinha);
}

// Two pending rows with the same key give it once, and rows without a key are skipped. The order
// is unspecified.
std::vector<std::string> listarChavesPendentes(Banco& banco, std::int64_t jobId) {
  const auto linhas = banco.consultarSql(
      "SELECT DISTINCT chave_dedupe FROM job_linhas WHERE job_id = ? AND status = 'pendente' "
      "AND chave_dedupe IS NOT NULL",
      {jobId});
  std::vector<std::string> r;
  r.reserve(linhas.size());
  for (const auto& l : linhas) r.push_back(l.valores()[0].comoTexto());
  return r;
}

std::vector<JobLinha> linhasComRegistro(Banco& banco, std::int64_t jobId) {
  static const std::string sql =
      selecaoLinhas() + "WHERE job_id = ? AND registro_id IS NOT NULL ORDER BY linha";
  return linhasDe(banco.consultarSql(sql, {jobId}));
}

// An empty registro_id counts as none, the same as NULL. The test for a NULL operacao has to be
// explicit: NULL <> 'atualizado' is NULL, and WHERE would drop the rows whose operation was not
// recorded.
std::vector<JobLinha> linhasOkSemRegistro(Banco& banco, std::int64_t jobId) {
  static const std::string sql =
      selecaoLinhas() +
      "WHERE job_id = ? AND status = 'ok' AND (registro_id IS NULL OR registro_id = '') "
      "AND (operacao IS NULL OR operacao <> 'atualizado') ORDER BY linha";
  return linhasDe(banco.consultarSql(sql, {jobId}));
}

// Answers which of the ids also appear in rows of other jobs with the same destino. 1200 ids take
// three queries, of 500, 500 and 200; the set merges an id found in more than one block. An empty
// list runs no query.
std::unordered_set<std::string> idsDeOutrosJobs(Banco& banco, std::int64_t jobId, const std::string& destino,
                                                const std::vector<std::string>& ids) {
  std::unordered_set<std::string> r;
  constexpr std::size_t kBloco = 500;  // well below SQLite's limit of bound values
  for (std::size_t i = 0; i < ids.size(); i += kBloco) {
    const std::size_t fim = std::min(ids.size(), i + kBloco);
    std::string sql =
        "SELECT DISTINCT l.registro_id FROM job_linhas l JOIN jobs j ON j.id = l.job_id "
        "WHERE l.job_id <> ? AND j.destino = ? AND l.registro_id IN (";
    std::vector<Valor> parametros = {jobId, destino};
    for (std::size_t k = i; k < fim; ++k) {
      // The first placeholder of each block has no comma: three ids give "?,?,?". Only the
      // placeholders are composed into the text; the ids themselves are bound.
      sql += k == i ? "?" : ",?";
      parametros.emplace_back(ids[k]);
    }
    sql += ")";
    for (const auto& l : banco.consultarSql(sql, parametros)) r.insert(l.valores()[0].comoTexto());
  }
  return r;
}

// tentativas, registro_id and operacao keep what the failed attempt left. The answer is the number
// of rows put back, 0 when there was no error.
std::int64_t reabrirErros(Banco& banco, std::int64_t jobId) {
  return banco
      .executarSql(
          "UPDATE job_linhas SET status = 'pendente', erro = NULL, estagio = NULL WHERE job_id = ? AND "
          "status = 'erro'",
          {jobId})
      .rowsAffected;
}

// novaChave has two levels: an empty outer optional leaves chave_dedupe alone, while a filled one
// writes its content, even when that is itself empty.
void atualizarPayload(Banco& banco, std::int64_t jobId, std::int64_t linha,
                      const nlohmann::ordered_json& payload, bool reabrir,
                      const std::optional<std::optional<std::string>>& novaChave) {
  std::string sql = "UPDATE job_linhas SET payload_json = ?";
  // Grows in step with the text. With a new key the order is payload, key, timestamp, job, line;
  // the reabrir fragment has no placeholder and adds nothing here.
  std::vector<Valor> parametros = {textoJson(payload)};
  if (novaChave) {
    sql += ", chave_dedupe = ?";
    parametros.emplace_back(*novaChave);
  }
  if (reabrir) sql += ", status = 'pendente', erro = NULL, estagio = NULL";
  sql += ", atualizado_em = ? WHERE job_id = ? AND linha = ?";
  parametros.emplace_back(comum::agoraIso());
  parametros.emplace_back(jobId);
  parametros.emplace_back(linha);
  banco.executarSql(sql, parametros);
}

std::vector<JobLinha> paginaLinhas(Banco& banco, std::int64_t jobId, std::int64_t limite,
                                   std::int64_t deslocamento) {
  static const std::string sql =
      selecaoLinhas() +
      "WHERE job_id = ? ORDER BY CASE status WHEN 'erro' THEN 0 WHEN 'pendente' THEN 1 ELSE 2 END, linha "
      "LIMIT ? OFFSET ?";
  return linhasDe(banco.consultarSql(sql, {jobId, limite, deslocamento}));
}

// Looks at the first 200 rows that have a payload; a field that appears only in later ones is not
// listed.
std::vector<std::string> camposDosPayloads(Banco& banco, std::int64_t jobId) {
  const auto linhas = banco.consultarSql(
      "SELECT payload_json FROM job_linhas WHERE job_id = ? AND payload_json IS NOT NULL ORDER BY linha "
      "LIMIT 200",
      {jobId});
  std::set<std::string> chaves;
  for (const auto& l : linhas) {
    // With exceptions off, a failed parse gives a discarded value, for which is_object() is false.
    const auto j = nlohmann::json::parse(l.valores()[0].comoTexto(), nullptr, /*allow_exceptions=*/false);
    if (!j.is_object()) continue;  // text that does not parse, or not a record
    for (const auto& [chave, _] : j.items()) chaves.insert(chave);
  }
  std::vector<std::string> r(chaves.begin(), chaves.end());
  // The set delivers distinct names in byte order. The stable sort keeps that order between names
  // compararPtBr holds equal, so the result is the same on each call.
  std::stable_sort(r.begin(), r.end(),
                   [](const std::string& a, const std::string& b) { return comum::compararPtBr(a, b) < 0; });
  return r;
}

// Fills jobId and the four selected columns only. linha stays at its default, so these records
// cannot be used to address a row in atualizarLinha or atualizarPayload.
std::vector<JobLinha> linhasComPayload(Banco& banco, std::int64_t jobId, std::int64_t limite) {
  auto linhas = banco.consultarSql(
      "SELECT status, registro_id, chave_dedupe, payload_json FROM job_linhas "
      "WHERE job_id = ? AND payload_json IS NOT NULL ORDER BY linha LIMIT ?",
      {jobId, limite});
  std::vector<JobLinha> r;
  r.reserve(linhas.size());
  for (auto& l : linhas) {
    auto& v = l.valores();
    JobLinha j;
    j.jobId = jobId;
    j.status = statusLinhaDeTexto(v[0].comoTexto());
    j.registroId = v[1].tirarTextoOuNulo();
    j.chaveDedupe = v[2].tirarTextoOuNulo();
    j.payloadJson = v[3].tirarTextoOuNulo();
    r.push_back(std::move(j));
  }
  return r;
}

// A lookup by the full primary key, so at most one row matches.
bool existeLinha(Banco& banco, std::int64_t jobId, std::int64_t linha) {
  return banco.consultarUm("SELECT 1 FROM job_linhas WHERE job_id = ? AND linha = ?", {jobId, linha})
      .has_value();
}

}  // namespace quarvo::banco
