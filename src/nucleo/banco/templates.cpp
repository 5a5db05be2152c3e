/*
 * Stores and reads saved import configurations as rows of `templates`. Listing selects the rows in
 * display order and turns each one into a Template; saving turns the configuration into JSON text,
 * then updates or inserts depending on whether an id came with the data. Values go to SQLite as
 * bound parameters, and the listing's SQL texts are static, built on the first call.
 */
#include "nucleo/banco/templates.h"

#include "nucleo/banco/conversao.h"
#include "nucleo/comum/relogio.h"

namespace quarvo::banco {

namespace {

// The replace handler writes U+FFFD for invalid UTF-8; the library's default handler would throw,
// and one bad byte would keep the template from being saved.
std::string textoJson(const nlohmann::ordered_json& j) {
  return j.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

}  // namespace

std::vector<Template> listarTemplates(Banco& banco, const std::optional<std::string>& destino) {
  static const std::string base = "SELECT " + detalhe::listaColunas("templates") + " FROM templates ";
  // `usado_em IS NULL` is 0 for a used template and 1 for a never-used one, so ascending order
  // puts the used ones first.
  static const std::string ordem = " ORDER BY favorito DESC, usado_em IS NULL, usado_em DESC, nome";
  static const std::string todos = base + ordem;
  static const std::string doDestino = base + "WHERE destino = ?" + ordem;
  const auto linhas = destino ? banco.consultarSql(doDestino, {*destino}) : banco.consultarSql(todos);
  std::vector<Template> r;
  r.reserve(linhas.size());
  for (const auto& l : linhas) r.push_back(detalhe::templateDe(l));
  return r;
}

std::int64_t salvarTemplate(Banco& banco, const DadosTemplate& d) {
  // The clock is read once so that an inserted row gets identical creation and update times.
  const std::string agora = comum::agoraIso();
  const std::string config = textoJson(d.config);
  if (d.id) {
    // criado_em is left out of the SET list, so editing keeps the creation time.
    banco.executarSql(
        "UPDATE templates SET nome = ?, destino = ?, tenant_id = ?, descricao = ?, versao_catalogo = ?, "
        "config_json = ?, atualizado_em = ? WHERE id = ?",
        {d.nome, d.destino, d.tenantId, d.descricao, d.versaoCatalogo, config, agora, *d.id});
    return *d.id;
  }
  const auto r = banco.executarSql(
      "INSERT INTO templates (nome, destino, tenant_id, descricao, versao_catalogo, config_json, criado_em, "
      "atualizado_em) VALUES (?, ?, ?, ?, ?, ?, ?, ?)",
      {d.nome, d.destino, d.tenantId, d.descricao, d.versaoCatalogo, config, agora, agora});
  return r.lastInsertId.value_or(0);
}

void excluirTemplate(Banco& banco, std::int64_t id) {
  banco.executarSql("DELETE FROM templates WHERE id = ?", {id});
}

void marcarFavorito(Banco& banco, std::int64_t id, bool favorito) {
  banco.executarSql("UPDATE templates SET favorito = ? WHERE id = ?", {favorito ? 1 : 0, id});
}

void registrarUsoTemplate(Banco& banco, std::int64_t id) {
  // The addition happens inside the statement, so there is no separate read whose count could be
  // stale.
  banco.executarSql("UPDATE templates SET usos = usos + 1, usado_em = ? WHERE id = ?",
                    {comum::agoraIso(), id});
}

}  // namespace quarvo::banco
