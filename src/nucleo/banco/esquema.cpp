#include "nucleo/banco/esquema.h"

#include <algorithm>
#include <array>

namespace quarvo::banco {

namespace {

constexpr std::array<std::string_view, 3> kPragmas = {
    "PRAGMA journal_mode = WAL",
    "PRAGMA foreign_keys = ON",
    "PRAGMA synchronous = NORMAL",
};

// IF NOT EXISTS skips a table that is already there, so editing a CREATE TABLE here changes new
// files only; a column for existing files goes through colunasAcrescentadas(), as
// job_linhas.operacao does. An index has to follow the table it names. The size is part of the
// type: one entry too many does not compile, while a size raised without an entry leaves an empty
// statement at the end. The name ix_job_linhas_status is also written in a query of
// linhas_job.cpp, which stops working if the index is renamed or dropped.
constexpr std::array<std::string_view, 22> kMigracoes = {
    R"(CREATE TABLE IF NOT EXISTS templates (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  nome TEXT NOT NULL,
  destino TEXT NOT NULL,
  tenant_id INTEGER,
  descricao TEXT,
  versao_catalogo TEXT,
  config_json TEXT NOT NULL,
  favorito INTEGER NOT NULL DEFAULT 0,
  usos INTEGER NOT NULL DEFAULT 0,
  usado_em TEXT,
  criado_em TEXT NOT NULL,
  atualizado_em TEXT NOT NULL
))",
    "CREATE INDEX IF NOT EXISTS ix_templates_destino ON templates(destino)",
    R"(CREATE TABLE IF NOT EXISTS jobs (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  template_id INTEGER,
  template_nome TEXT,
  destino TEXT NOT NULL,
  destino_nome TEXT,
  tenant_id INTEGER NOT NULL,
  tenant_nome TEXT,
  turma_id INTEGER,
  turma_nome TEXT,
  ambiente TEXT NOT NULL DEFAULT 'producao',
  arquivo_nome TEXT,
  arquivo_caminho TEXT,
  arquivo_hash TEXT,
  arquivo_tamanho INTEGER,
  total_linhas INTEGER NOT NULL DEFAULT 0,
  modo TEXT NOT NULL DEFAULT 'criar',
  status TEXT NOT NULL DEFAULT 'rascunho',
  config_json TEXT,
  resumo_json TEXT,
  usuario_nome TEXT,
  criado_em TEXT NOT NULL,
  iniciado_em TEXT,
  finalizado_em TEXT
))",
    "CREATE INDEX IF NOT EXISTS ix_jobs_status ON jobs(status, criado_em DESC)",
    "CREATE INDEX IF NOT EXISTS ix_jobs_destino ON jobs(destino, criado_em DESC)",
    R"(CREATE TABLE IF NOT EXISTS job_linhas (
  job_id INTEGER NOT NULL REFERENCES jobs(id) ON DELETE CASCADE,
  linha INTEGER NOT NULL,
  chave_dedupe TEXT,
  payload_json TEXT,
  status TEXT NOT NULL DEFAULT 'pendente',
  registro_id TEXT,
  tentativas INTEGER NOT NULL DEFAULT 0,
  estagio TEXT,
  erro TEXT,
  atualizado_em TEXT,
  PRIMARY KEY (job_id, linha)
))",
    "CREATE INDEX IF NOT EXISTS ix_job_linhas_status ON job_linhas(job_id, status)",
    "CREATE INDEX IF NOT EXISTS ix_job_linhas_dedupe ON job_linhas(job_id, chave_dedupe)",
    R"(CREATE TABLE IF NOT EXISTS job_log (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  job_id INTEGER NOT NULL REFERENCES jobs(id) ON DELETE CASCADE,
  nivel TEXT NOT NULL,
  mensagem TEXT NOT NULL,
  detalhe_json TEXT,
  criado_em TEXT NOT NULL
))",
    "CREATE INDEX IF NOT EXISTS ix_job_log_job ON job_log(job_id, id DESC)",
    R"(CREATE TABLE IF NOT EXISTS conciliacoes (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  nome TEXT NOT NULL,
  descricao TEXT,
  tenant_id INTEGER NOT NULL,
  tenant_nome TEXT,
  ambiente TEXT NOT NULL DEFAULT 'producao',
  status TEXT NOT NULL DEFAULT 'rascunho',
  criado_em TEXT NOT NULL,
  atualizado_em TEXT NOT NULL,
  finalizado_em TEXT
))",
    "CREATE INDEX IF NOT EXISTS ix_conciliacoes_tenant ON conciliacoes(tenant_id, atualizado_em DESC)",
    R"(CREATE TABLE IF NOT EXISTS conciliacao_cargas (
  conciliacao_id INTEGER NOT NULL REFERENCES conciliacoes(id) ON DELETE CASCADE,
  job_id INTEGER NOT NULL UNIQUE REFERENCES jobs(id) ON DELETE CASCADE,
  ordem INTEGER NOT NULL DEFAULT 0,
  criado_em TEXT NOT NULL,
  PRIMARY KEY (conciliacao_id, job_id)
))",
    "CREATE INDEX IF NOT EXISTS ix_conciliacao_cargas_ordem ON conciliacao_cargas(conciliacao_id, ordem, "
    "job_id)",
    R"(CREATE TABLE IF NOT EXISTS conciliacao_vinculos (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  conciliacao_id INTEGER NOT NULL REFERENCES conciliacoes(id) ON DELETE CASCADE,
  nome TEXT NOT NULL,
  job_dependente_id INTEGER NOT NULL REFERENCES jobs(id) ON DELETE CASCADE,
  campo_origem TEXT NOT NULL,
  job_referencia_id INTEGER NOT NULL REFERENCES jobs(id) ON DELETE CASCADE,
  campo_referencia TEXT NOT NULL,
  campo_destino TEXT NOT NULL,
  obrigatorio INTEGER NOT NULL DEFAULT 1,
  criado_em TEXT NOT NULL
))",
    "CREATE INDEX IF NOT EXISTS ix_conciliacao_vinculos_lote ON conciliacao_vinculos(conciliacao_id, id)",
    R"(CREATE TABLE IF NOT EXISTS lookup_cache (
  chave TEXT PRIMARY KEY,
  tenant_id INTEGER,
  dados_json TEXT NOT NULL,
  expira_em TEXT NOT NULL
))",
    R"(CREATE TABLE IF NOT EXISTS preferencias (
  chave TEXT PRIMARY KEY,
  valor TEXT
))",
    R"(CREATE TABLE IF NOT EXISTS aliases_aprendidos (
  destino TEXT NOT NULL,
  coluna TEXT NOT NULL,
  campo TEXT NOT NULL,
  ocorrencias INTEGER NOT NULL DEFAULT 1,
  atualizado_em TEXT NOT NULL,
  PRIMARY KEY (destino, coluna)
))",
    R"(CREATE TABLE IF NOT EXISTS upload_lotes (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  destino TEXT NOT NULL,
  destino_nome TEXT,
  tenant_id INTEGER NOT NULL,
  ambiente TEXT NOT NULL DEFAULT 'producao',
  origem TEXT NOT NULL DEFAULT 'pasta',
  pasta TEXT,
  total INTEGER NOT NULL DEFAULT 0,
  status TEXT NOT NULL DEFAULT 'rascunho',
  config_json TEXT,
  criado_em TEXT NOT NULL,
  finalizado_em TEXT
))",
    R"(CREATE TABLE IF NOT EXISTS upload_itens (
  lote_id INTEGER NOT NULL,
  seq INTEGER NOT NULL,
  caminho TEXT NOT NULL,
  nome TEXT NOT NULL,
  chave TEXT,
  dono_id TEXT,
  tamanho INTEGER NOT NULL DEFAULT 0,
  status TEXT NOT NULL DEFAULT 'pendente',
  registro_id TEXT,
  url TEXT,
  tentativas INTEGER NOT NULL DEFAULT 0,
  erro TEXT,
  atualizado_em TEXT,
  PRIMARY KEY (lote_id, seq)
))",
    "CREATE INDEX IF NOT EXISTS ix_upload_itens_status ON upload_itens(lote_id, status)",
};

// templateDe reads these twelve by position, so a new name goes at the end, with its read added
// last there.
constexpr std::array<std::string_view, 12> kTemplates = {
    "id",          "nome",     "destino", "tenant_id", "descricao", "versao_catalogo",
    "config_json", "favorito", "usos",    "usado_em",  "criado_em", "atualizado_em"};
// template_id has no foreign key: deleting a template leaves its jobs in place, still holding the
// id and the template_nome copied into them. jobDe reads this order, from id at 0 to finalizado_em
// at 22.
constexpr std::array<std::string_view, 23> kJobs = {
    "id",           "template_id",     "template_nome", "destino",     "destino_nome", "tenant_id",
    "tenant_nome",  "turma_id",        "turma_nome",    "ambiente",    "arquivo_nome", "arquivo_caminho",
    "arquivo_hash", "arquivo_tamanho", "total_linhas",  "modo",        "status",       "config_json",
    "resumo_json",  "usuario_nome",    "criado_em",     "iniciado_em", "finalizado_em"};
// operacao is absent from the CREATE TABLE and comes from colunasAcrescentadas(). ALTER TABLE puts
// a new column last, so it is last here too, and jobLinhaDe reads it at index 10. A select built
// from this list fails on a file where the column has not been added yet.
constexpr std::array<std::string_view, 11> kJobLinhas = {
    "job_id",     "linha",   "chave_dedupe", "payload_json",  "status",  "registro_id",
    "tentativas", "estagio", "erro",         "atualizado_em", "operacao"};
constexpr std::array<std::string_view, 6> kJobLog = {"id",       "job_id",       "nivel",
                                                     "mensagem", "detalhe_json", "criado_em"};
// conciliacaoDe reads this order. atualizado_em is also the second key of ix_conciliacoes_tenant,
// which lets a tenant's areas come out newest first without a sort.
constexpr std::array<std::string_view, 10> kConciliacoes = {
    "id",       "nome",   "descricao", "tenant_id",     "tenant_nome",
    "ambiente", "status", "criado_em", "atualizado_em", "finalizado_em"};
// job_id is UNIQUE by itself, besides being part of the primary key, so a job belongs to one area
// at most and has to leave it before entering another.
constexpr std::array<std::string_view, 4> kCargas = {"conciliacao_id", "job_id", "ordem", "criado_em"};
// Both job ids reference jobs with ON DELETE CASCADE, so deleting either the dependent or the
// reference job removes the link.
constexpr std::array<std::string_view, 10> kVinculos = {"id",
                                                        "conciliacao_id",
                                                        "nome",
                                                        "job_dependente_id",
                                                        "campo_origem",
                                                        "job_referencia_id",
                                                        "campo_referencia",
                                                        "campo_destino",
                                                        "obrigatorio",
                                                        "criado_em"};
// chave alone is the primary key, so one entry exists per key whatever its tenant_id.
constexpr std::array<std::string_view, 4> kLookupCache = {"chave", "tenant_id", "dados_json", "expira_em"};
constexpr std::array<std::string_view, 2> kPreferencias = {"chave", "valor"};
// The primary key is (destino, coluna): a column of a given destino has one learned campo at a
// time, and ocorrencias counts from 1.
constexpr std::array<std::string_view, 5> kAliases = {"destino", "coluna", "campo", "ocorrencias",
                                                      "atualizado_em"};
constexpr std::array<std::string_view, 12> kUploadLotes = {
    "id",    "destino", "destino_nome", "tenant_id",   "ambiente",  "origem",
    "pasta", "total",   "status",       "config_json", "criado_em", "finalizado_em"};
// seq is unique within one lote_id only; two lotes may both have an item 1.
constexpr std::array<std::string_view, 13> kUploadItens = {
    "lote_id", "seq",         "caminho", "nome",       "chave", "dono_id",      "tamanho",
    "status",  "registro_id", "url",     "tentativas", "erro",  "atualizado_em"};

// Pairs a table name with a view of its array. The span owns nothing, which works because the
// arrays have static storage.
struct Tabela {
  std::string_view nome;
  std::span<const std::string_view> colunas;
};

// A table missing from this list counts as unknown to colunasDaTabela and ehColuna even when a
// migration creates it.
constexpr std::array<Tabela, 12> kTabelas = {{
    {"templates", kTemplates},
    {"jobs", kJobs},
    {"job_linhas", kJobLinhas},
    {"job_log", kJobLog},
    {"conciliacoes", kConciliacoes},
    {"conciliacao_cargas", kCargas},
    {"conciliacao_vinculos", kVinculos},
    {"lookup_cache", kLookupCache},
    {"preferencias", kPreferencias},
    {"aliases_aprendidos", kAliases},
    {"upload_lotes", kUploadLotes},
    {"upload_itens", kUploadItens},
}};

}  // namespace

std::span<const std::string_view> pragmasAbertura() {
  return kPragmas;
}

std::span<const std::string_view> migracoes() {
  return kMigracoes;
}

// A type given here has to be one that ALTER TABLE ADD COLUMN accepts on a table with rows: NOT
// NULL, for one, needs a default other than NULL. The same name also goes at the end of the
// table's array above.
std::span<const ColunaAcrescentada> colunasAcrescentadas() {
  // What an "ok" row did on the platform ("criado" or "atualizado"; NULL before it was
  // recorded), so an undo deletes only records the import created. Nullable with no default:
  // older files and older readers are unaffected.
  static constexpr std::array<ColunaAcrescentada, 1> kColunas = {{{"job_linhas", "operacao", "TEXT"}}};
  return kColunas;
}

// A linear search over twelve entries. Names compare exactly, so "Jobs" finds nothing although
// SQLite itself would accept it.
std::span<const std::string_view> colunasDaTabela(std::string_view tabela) {
  for (const auto& t : kTabelas)
    if (t.nome == tabela) return t.colunas;
  return {};
}

// True only for a name spelled as in the table's array: ("jobs", "status") passes, while ("jobs",
// "rowid") and ("jobs", "status = 1") do not. For an unknown table the span is empty and the
// answer is false for whatever column is asked.
bool ehColuna(std::string_view tabela, std::string_view coluna) {
  const auto colunas = colunasDaTabela(tabela);
  return std::find(colunas.begin(), colunas.end(), coluna) != colunas.end();
}

}  // namespace quarvo::banco
