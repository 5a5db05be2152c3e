/*
 * Keeps reconciliation areas, the jobs attached to them as loads, and the links between those
 * loads. Each operation that adds or removes a load or a link runs in one transaction with the
 * return to draft, so an area's contents and its status change together or not at all. Later
 * changes to an area's own row go through atualizarConciliacao, which stamps atualizado_em, the
 * column the area list is sorted by.
 */
#include "nucleo/banco/conciliacoes.h"

#include "nucleo/banco/andamento.h"
#include "nucleo/banco/conversao.h"
#include "nucleo/banco/sql_colunas.h"
#include "nucleo/comum/relogio.h"
#include "nucleo/comum/texto.h"

namespace quarvo::banco {

namespace {

// Built once, on the first call; the trailing space lets callers append their WHERE clause
// directly.
const std::string& selecaoConciliacoes() {
  static const std::string s = "SELECT " + detalhe::listaColunas("conciliacoes") + " FROM conciliacoes ";
  return s;
}

// Any change to an area's loads or links sends it back to "rascunho" (it must be analysed
// again) and counts as a change of the area.
void voltarARascunho(Banco& banco, std::int64_t conciliacaoId) {
  definirStatusConciliacao(banco, conciliacaoId, StatusConciliacao::Rascunho);
}

}  // namespace

std::int64_t criarConciliacao(Banco& banco, const NovaConciliacao& d) {
  // A missing description and one that is blank after trimming both stay unset, so blank text is
  // never stored.
  std::optional<std::string> descricao;
  if (d.descricao) {
    auto t = comum::aparar(*d.descricao);
    if (!t.empty()) descricao = std::move(t);
  }
  // Read once so that a new area starts with criado_em and atualizado_em equal.
  const std::string agora = comum::agoraIso();
  const auto r = banco.executarSql(
      "INSERT INTO conciliacoes (nome, descricao, tenant_id, tenant_nome, ambiente, status, criado_em, "
      "atualizado_em) VALUES (?, ?, ?, ?, ?, 'rascunho', ?, ?)",
      {comum::aparar(d.nome), descricao, d.tenantId, d.tenantNome, d.ambiente, agora, agora});
  return r.lastInsertId.value_or(0);
}

std::vector<Conciliacao> listarConciliacoes(Banco& banco, std::int64_t tenantId) {
  static const std::string sql =
      selecaoConciliacoes() + "WHERE tenant_id = ? ORDER BY atualizado_em DESC, id DESC";
  const auto linhas = banco.consultarSql(sql, {tenantId});
  std::vector<Conciliacao> r;
  r.reserve(linhas.size());
  for (const auto& l : linhas) r.push_back(detalhe::conciliacaoDe(l));
  return r;
}

std::optional<Conciliacao> buscarConciliacao(Banco& banco, std::int64_t id) {
  static const std::string sql = selecaoConciliacoes() + "WHERE id = ?";
  const auto l = banco.consultarUm(sql, {id});
  if (!l) return std::nullopt;
  return detalhe::conciliacaoDe(*l);
}

void atualizarConciliacao(Banco& banco, std::int64_t id, const Campos& campos) {
  // With no fields to change there is no UPDATE, and atualizado_em keeps its value.
  if (campos.empty()) return;
  auto [sql, parametros] =
      detalhe::atualizacaoPorColunas("conciliacoes", campos, {{"atualizado_em", comum::agoraIso()}});
  // Parameters are bound by position: the id goes last, after the values of the SET list, to match
  // the WHERE placeholder.
  parametros.emplace_back(id);
  banco.executarSql(sql, parametros);
}

void definirStatusConciliacao(Banco& banco, std::int64_t id, StatusConciliacao status) {
  atualizarConciliacao(banco, id, {{"status", std::string(texto(status))}});
}

void concluirConciliacao(Banco& banco, std::int64_t id) {
  // One UPDATE carries both columns, so no reader sees a concluded status without its finishing
  // time.
  atualizarConciliacao(
      banco, id,
      {{"status", std::string(texto(StatusConciliacao::Concluida))}, {"finalizado_em", comum::agoraIso()}});
}

void excluirConciliacao(Banco& banco, std::int64_t id) {
  banco.executarSql("DELETE FROM conciliacoes WHERE id = ?", {id});
}

void adicionarCarga(Banco& banco, std::int64_t conciliacaoId, std::int64_t jobId) {
  // One transaction: two callers adding at once must not both take the same position.
  banco.emTransacao([&] {
    const auto maior = banco.consultarUm(
        "SELECT COALESCE(MAX(ordem), 0) AS maior FROM conciliacao_cargas WHERE conciliacao_id = ?",
        {conciliacaoId});
    // COALESCE turns the NULL of an empty area into 0, so its first load gets 1. Gaps are not
    // filled: with positions 1, 2 and 4 the next is 5.
    const std::int64_t ordem = (maior ? maior->valores()[0].comoInteiro() : 0) + 1;
    // A row that clashes on a unique key is replaced whole, taking the new ordem and criado_em
    // instead of keeping the old ones.
    banco.executarSql(
        "INSERT OR REPLACE INTO conciliacao_cargas (conciliacao_id, job_id, ordem, criado_em) VALUES (?, ?, "
        "?, ?)",
        {conciliacaoId, jobId, ordem, comum::agoraIso()});
    voltarARascunho(banco, conciliacaoId);
  });
}

void retirarCarga(Banco& banco, std::int64_t conciliacaoId, std::int64_t jobId) {
  banco.emTransacao([&] {
    // Links that name the job on either side go first, so none is left pointing at a load the area
    // no longer has. The job id is passed twice because each placeholder takes its own value.
    banco.executarSql(
        "DELETE FROM conciliacao_vinculos WHERE conciliacao_id = ? AND (job_dependente_id = ? OR "
        "job_referencia_id = ?)",
        {conciliacaoId, jobId, jobId});
    banco.executarSql("DELETE FROM conciliacao_cargas WHERE conciliacao_id = ? AND job_id = ?",
                      {conciliacaoId, jobId});
    // Runs even when the deletes matched nothing, so removing a job that was not in the area still
    // sends it back to draft.
    voltarARascunho(banco, conciliacaoId);
  });
}

std::vector<Carga> listarCargas(Banco& banco, std::int64_t conciliacaoId) {
  // The inner join leaves out a load whose job row does not exist; job_id settles the order when
  // two loads share a position.
  static const std::string sql =
      "SELECT " + detalhe::listaColunas("jobs", "j.") +
      ", c.conciliacao_id, c.ordem FROM conciliacao_cargas c JOIN jobs j ON j.id = "
      "c.job_id WHERE c.conciliacao_id = ? ORDER BY c.ordem, c.job_id";
  const auto linhas = banco.consultarSql(sql, {conciliacaoId});
  std::vector<Carga> r;
  r.reserve(linhas.size());
  for (const auto& l : linhas) {
    Carga c;
    c.job = detalhe::jobDe(l);
    // The two load columns are selected after all the job columns, so counting from the end finds
    // them however many columns jobs has. Adding a column after them in the SELECT would shift
    // both reads.
    const auto n = l.valores().size();
    c.conciliacaoId = l.valores()[n - 2].comoInteiro();
    c.ordem = l.valores()[n - 1].comoInteiro();
    r.push_back(std::move(c));
  }
  return r;
}

std::int64_t criarVinculo(Banco& banco, const NovoVinculo& d) {
  if (d.jobDependenteId == d.jobReferenciaId)
    throw ErroBanco("A carga dependente e a carga de referência devem ser diferentes");
  // Unset counts as mandatory: only an explicit false gives false, stored as 0; unset and true are
  // both stored as 1.
  const bool obrigatorio = !(d.obrigatorio && !*d.obrigatorio);
  return banco.emTransacao([&] {
    const auto r = banco.executarSql(
        "INSERT INTO conciliacao_vinculos (conciliacao_id, nome, job_dependente_id, campo_origem, "
        "job_referencia_id, campo_referencia, campo_destino, obrigatorio, criado_em) "
        "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)",
        {d.conciliacaoId, comum::aparar(d.nome), d.jobDependenteId, d.campoOrigem, d.jobReferenciaId,
         d.campoReferencia, d.campoDestino, obrigatorio ? 1 : 0, comum::agoraIso()});
    const std::int64_t id = r.lastInsertId.value_or(0);
    voltarARascunho(banco, d.conciliacaoId);
    return id;
  });
}

std::vector<Vinculo> listarVinculos(Banco& banco, std::int64_t conciliacaoId) {
  static const std::string sql = "SELECT " + detalhe::listaColunas("conciliacao_vinculos") +
                                 " FROM conciliacao_vinculos WHERE conciliacao_id = ? ORDER BY id";
  const auto linhas = banco.consultarSql(sql, {conciliacaoId});
  std::vector<Vinculo> r;
  r.reserve(linhas.size());
  for (const auto& l : linhas) r.push_back(detalhe::vinculoDe(l));
  return r;
}

void excluirVinculo(Banco& banco, std::int64_t vinculoId) {
  banco.emTransacao([&] {
    // The area's id is read before the delete, since afterwards the link's row can no longer tell
    // which area to send back to draft.
    const auto v =
        banco.consultarUm("SELECT conciliacao_id FROM conciliacao_vinculos WHERE id = ?", {vinculoId});
    // This leaves only the block, not the transaction: for an unknown link the commit still runs,
    // with nothing deleted and no area changed.
    if (!v) return;
    banco.executarSql("DELETE FROM conciliacao_vinculos WHERE id = ?", {vinculoId});
    voltarARascunho(banco, v->valores()[0].comoInteiro());
  });
}

}  // namespace quarvo::banco
