// The schema is the on-disk format: every table, column, type, default, key, foreign key and
// index, as the database reports them after opening.
#include <gtest/gtest.h>

#include <map>

#include "apoio_banco.h"
#include "nucleo/banco/esquema.h"

namespace quarvo::banco::teste {
namespace {

// "col TYPE [NN] [=default] [PKn]" for every column, then foreign keys, unique constraints and
// named indexes, as SQLite describes the table.
std::string descrever(Banco& b, const std::string& tabela) {
  std::string s;
  // "notnull" is quoted because it is also an SQL keyword in SQLite, as are several of the column
  // names quoted in the queries below.
  for (const auto& c :
       b.consultarSql("SELECT name, type, \"notnull\", dflt_value, pk FROM pragma_table_info(?)", {tabela})) {
    const auto& v = c.valores();
    s += v[0].comoTexto() + " " + v[1].comoTexto();
    if (v[2].comoInteiro()) s += " NN";
    // SQLite reports a default as the SQL text of its expression, so text defaults keep their
    // quotes while numbers have none, as in "=0".
    if (!v[3].ehNulo()) s += " =" + v[3].comoTexto();
    // The pk value is the column's position within the primary key, counted from 1, and is 0
    // outside it. In job_linhas this gives PK1 for job_id and PK2 for linha.
    if (v[4].comoInteiro()) s += " PK" + v[4].comoTexto();
    s += "; ";
  }
  // Sorted by the referring column, so the text doesn't depend on the order in which SQLite lists
  // the keys.
  for (const auto& f : b.consultarSql(
           "SELECT \"from\", \"table\", \"to\", on_delete FROM pragma_foreign_key_list(?) ORDER BY \"from\"",
           {tabela})) {
    const auto& v = f.valores();
    s += "FK " + v[0].comoTexto() + "->" + v[1].comoTexto() + "(" + v[2].comoTexto() + ") " +
         v[3].comoTexto() + "; ";
  }
  // Sorted by name, which puts the ix_ indexes before the automatic ones, whose names start with
  // sqlite_. That is why UNIQUE(job_id) comes last in conciliacao_cargas.
  for (const auto& i :
       b.consultarSql("SELECT name, \"unique\", origin FROM pragma_index_list(?) ORDER BY name", {tabela})) {
    const auto& v = i.valores();
    // The index behind a primary key is left out because the PK marks on the columns already
    // describe it.
    if (v[2].comoTexto() == "pk") continue;
    std::string cols;
    for (const auto& c :
         b.consultarSql("SELECT name, \"desc\" FROM pragma_index_xinfo(?) WHERE key = 1 ORDER BY seqno",
                        {v[0].comoTexto()})) {
      if (!cols.empty()) cols += ",";
      cols += c.valores()[0].comoTexto() + (c.valores()[1].comoInteiro() ? " DESC" : "");
    }
    // An index made for a UNIQUE constraint has a name generated by SQLite, so the word UNIQUE
    // stands for it. Indexes created by name show that name, which makes a renamed index a
    // difference.
    s += (v[2].comoTexto() == "u" ? std::string("UNIQUE") : v[0].comoTexto()) + "(" + cols + "); ";
  }
  return s;
}

TEST_F(BancoTeste, EsquemaEhOFormatoEmDisco) {
  // The order of the columns counts as well as their definitions. SQLite appends a column added to
  // an existing table at the end, so operacao, which older files gain on opening, stands last in
  // job_linhas.
  const std::map<std::string, std::string> esperado = {
      {"templates",
       "id INTEGER PK1; nome TEXT NN; destino TEXT NN; tenant_id INTEGER; descricao TEXT; versao_catalogo "
       "TEXT; "
       "config_json TEXT NN; favorito INTEGER NN =0; usos INTEGER NN =0; usado_em TEXT; criado_em TEXT NN; "
       "atualizado_em TEXT NN; ix_templates_destino(destino); "},
      {"jobs",
       "id INTEGER PK1; template_id INTEGER; template_nome TEXT; destino TEXT NN; destino_nome TEXT; "
       "tenant_id INTEGER NN; tenant_nome TEXT; turma_id INTEGER; turma_nome TEXT; ambiente TEXT NN "
       "='producao'; "
       "arquivo_nome TEXT; arquivo_caminho TEXT; arquivo_hash TEXT; arquivo_tamanho INTEGER; "
       "total_linhas INTEGER NN =0; modo TEXT NN ='criar'; status TEXT NN ='rascunho'; config_json TEXT; "
       "resumo_json TEXT; usuario_nome TEXT; criado_em TEXT NN; iniciado_em TEXT; finalizado_em TEXT; "
       "ix_jobs_destino(destino,criado_em DESC); ix_jobs_status(status,criado_em DESC); "},
      {"job_linhas",
       "job_id INTEGER NN PK1; linha INTEGER NN PK2; chave_dedupe TEXT; payload_json TEXT; "
       "status TEXT NN ='pendente'; registro_id TEXT; tentativas INTEGER NN =0; estagio TEXT; erro TEXT; "
       "atualizado_em TEXT; operacao TEXT; FK job_id->jobs(id) CASCADE; "
       "ix_job_linhas_dedupe(job_id,chave_dedupe); "
       "ix_job_linhas_status(job_id,status); "},
      {"job_log",
       "id INTEGER PK1; job_id INTEGER NN; nivel TEXT NN; mensagem TEXT NN; detalhe_json TEXT; criado_em "
       "TEXT NN; "
       "FK job_id->jobs(id) CASCADE; ix_job_log_job(job_id,id DESC); "},
      {"conciliacoes",
       "id INTEGER PK1; nome TEXT NN; descricao TEXT; tenant_id INTEGER NN; tenant_nome TEXT; "
       "ambiente TEXT NN ='producao'; status TEXT NN ='rascunho'; criado_em TEXT NN; atualizado_em TEXT NN; "
       "finalizado_em TEXT; ix_conciliacoes_tenant(tenant_id,atualizado_em DESC); "},
      {"conciliacao_cargas",
       "conciliacao_id INTEGER NN PK1; job_id INTEGER NN PK2; ordem INTEGER NN =0; criado_em TEXT NN; "
       "FK conciliacao_id->conciliacoes(id) CASCADE; FK job_id->jobs(id) CASCADE; "
       "ix_conciliacao_cargas_ordem(conciliacao_id,ordem,job_id); UNIQUE(job_id); "},
      {"conciliacao_vinculos",
       "id INTEGER PK1; conciliacao_id INTEGER NN; nome TEXT NN; job_dependente_id INTEGER NN; "
       "campo_origem TEXT NN; job_referencia_id INTEGER NN; campo_referencia TEXT NN; campo_destino TEXT NN; "
       "obrigatorio INTEGER NN =1; criado_em TEXT NN; FK conciliacao_id->conciliacoes(id) CASCADE; "
       "FK job_dependente_id->jobs(id) CASCADE; FK job_referencia_id->jobs(id) CASCADE; "
       "ix_conciliacao_vinculos_lote(conciliacao_id,id); "},
      {"lookup_cache", "chave TEXT PK1; tenant_id INTEGER; dados_json TEXT NN; expira_em TEXT NN; "},
      {"preferencias", "chave TEXT PK1; valor TEXT; "},
      {"aliases_aprendidos",
       "destino TEXT NN PK1; coluna TEXT NN PK2; campo TEXT NN; ocorrencias INTEGER NN =1; "
       "atualizado_em TEXT NN; "},
      {"upload_lotes",
       "id INTEGER PK1; destino TEXT NN; destino_nome TEXT; tenant_id INTEGER NN; ambiente TEXT NN "
       "='producao'; "
       "origem TEXT NN ='pasta'; pasta TEXT; total INTEGER NN =0; status TEXT NN ='rascunho'; config_json "
       "TEXT; "
       "criado_em TEXT NN; finalizado_em TEXT; "},
      {"upload_itens",
       "lote_id INTEGER NN PK1; seq INTEGER NN PK2; caminho TEXT NN; nome TEXT NN; chave TEXT; dono_id TEXT; "
       "tamanho INTEGER NN =0; status TEXT NN ='pendente'; registro_id TEXT; url TEXT; "
       "tentativas INTEGER NN =0; erro TEXT; atualizado_em TEXT; ix_upload_itens_status(lote_id,status); "},
  };
  for (const auto& [tabela, descricao] : esperado) EXPECT_EQ(descrever(banco(), tabela), descricao) << tabela;

  // Objects are created in the order of the migration list; AUTOINCREMENT adds sqlite_sequence.
  std::vector<std::string> objetos;
  // Sorting by rowid gives creation order in a fresh file. The filter drops sqlite_sequence and
  // the automatic indexes, which SQLite adds by itself.
  for (const auto& l :
       banco().consultarSql("SELECT name FROM sqlite_master WHERE name NOT LIKE 'sqlite_%' ORDER BY rowid"))
    objetos.push_back(l.valores()[0].comoTexto());
  // Each table is followed by its own indexes, and tables that others refer to come first, such as
  // jobs before job_linhas. Swapping two steps fails here even when the resulting definitions are
  // the same.
  const std::vector<std::string> ordem = {"templates",
                                          "ix_templates_destino",
                                          "jobs",
                                          "ix_jobs_status",
                                          "ix_jobs_destino",
                                          "job_linhas",
                                          "ix_job_linhas_status",
                                          "ix_job_linhas_dedupe",
                                          "job_log",
                                          "ix_job_log_job",
                                          "conciliacoes",
                                          "ix_conciliacoes_tenant",
                                          "conciliacao_cargas",
                                          "ix_conciliacao_cargas_ordem",
                                          "conciliacao_vinculos",
                                          "ix_conciliacao_vinculos_lote",
                                          "lookup_cache",
                                          "preferencias",
                                          "aliases_aprendidos",
                                          "upload_lotes",
                                          "upload_itens",
                                          "ix_upload_itens_status"};
  EXPECT_EQ(objetos, ordem);

  // The fixed list of names the store may compose into SQL is the schema's.
  for (const auto& [tabela, _] : esperado) {
    // Compares names and order with what the open database reports, so a column added to the
    // schema has to be added to the fixed list in the same place. A name left out of that list
    // would differ here instead of being refused later at run time.
    std::vector<std::string> colunas;
    for (const auto& c : banco().consultarSql("SELECT name FROM pragma_table_info(?)", {tabela}))
      colunas.push_back(c.valores()[0].comoTexto());
    const auto lista = colunasDaTabela(tabela);
    EXPECT_EQ(colunas, std::vector<std::string>(lista.begin(), lista.end())) << tabela;
  }
}

TEST(EsquemaAntigo, ArquivoSemColunaOperacaoGanhaAColunaEGuardaAsLinhas) {
  PastaTemporaria pasta;
  const auto arquivo = pasta / "importador.db";
  {
    auto b = Banco::abrir(arquivo);
    // Makes an older file out of a current one by taking the column away again. The rows are then
    // written with plain SQL that doesn't mention operacao, and the scope closes the connection so
    // that the next open has to bring the column back.
    b->executarSql("ALTER TABLE job_linhas DROP COLUMN operacao");
    b->executarSql(
        "INSERT INTO jobs (destino, tenant_id, criado_em) VALUES ('formandos', 1, "
        "'2026-01-01T00:00:00.000Z')");
    // The job inserted just before is the first in a new file, so its id is 1. It has to exist
    // first because job_id is a foreign key.
    b->executarSql("INSERT INTO job_linhas (job_id, linha, status, registro_id) VALUES (1, 2, 'ok', '9')");
  }
  // The first pass upgrades the file and the second finds the column already there. SQLite refuses
  // a second column of the same name, so an upgrade that didn't look first would make the second
  // open fail.
  for (int vez = 0; vez < 2; ++vez) {  // opening twice adds it once
    auto b = Banco::abrir(arquivo);
    EXPECT_EQ(b->consultarUm("SELECT COUNT(*) FROM pragma_table_info('job_linhas') WHERE name = 'operacao'")
                  ->valores()[0]
                  .comoInteiro(),
              1);
    EXPECT_EQ(b->consultarUm("SELECT registro_id FROM job_linhas WHERE linha = 2")->valores()[0].comoTexto(),
              "9");
  }
}

TEST_F(BancoTeste, PragmasDaConexao) {
  // WAL lets other connections read while one writes, which the test of a locked file relies on.
  // The mode is stored in the database file itself.
  EXPECT_EQ(banco().consultarUm("PRAGMA journal_mode")->valores()[0].comoTexto(), "wal");
  // SQLite normally leaves foreign keys off, and the setting belongs to the connection rather than
  // the file, so every open has to turn it on. Without it the CASCADE clauses in the schema would
  // do nothing, and deleting a job would leave its lines and log behind.
  EXPECT_EQ(banco().consultarUm("PRAGMA foreign_keys")->valores()[0].comoInteiro(), 1);
  // In WAL mode this level syncs at checkpoints and not at every commit. A power cut may undo the
  // latest commits but doesn't corrupt the file.
  EXPECT_EQ(banco().consultarUm("PRAGMA synchronous")->valores()[0].comoInteiro(), 1);  // NORMAL
  // The limit is counted in pages, ten times SQLite's usual 1000. The log is copied back less
  // often during large imports, at the price of a larger file beside the database.
  EXPECT_EQ(banco().consultarUm("PRAGMA wal_autocheckpoint")->valores()[0].comoInteiro(), 10000);
}

}  // namespace
}  // namespace quarvo::banco::teste
