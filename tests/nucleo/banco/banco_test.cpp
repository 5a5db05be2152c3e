// The connection and its primitives: statements and queries with bound values, transactions,
// the bulk insert, opening (once per process, failures remembered) and the faults a real file
// brings: corruption, locks, a full disk, read-only files and folders.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <fstream>
#include <stdexcept>
#include <thread>

#include "apoio_banco.h"
#include "nucleo/banco/aliases.h"
#include "nucleo/banco/conciliacoes.h"
#include "nucleo/banco/esquema.h"
#include "nucleo/banco/linhas_job.h"
#include "nucleo/banco/log_job.h"
#include "nucleo/banco/templates.h"

namespace quarvo::banco::teste {
namespace {

// Runs f and turns a thrown ErroBanco into its text, so a test can compare messages in one
// expression. The marker returned when nothing is thrown lets EXPECT_NE check that some error
// occurred. Exceptions of other types pass through and fail the test.
std::string mensagemDe(const std::function<void()>& f) {
  try {
    f();
  } catch (const ErroBanco& e) {
    return e.what();
  }
  return "(nenhum erro)";
}

// ---- primitives ----

TEST_F(BancoTeste, ValoresVoltamComoForamGravadosEParametrosNuncaViramSql) {
  // The quote would end a string literal and start a second statement if the text were pasted into
  // the SQL. Bound as a value it is plain data, and the sqlite_master count further down shows
  // that jobs still exists.
  const std::string malicioso = "x'); DROP TABLE jobs; --";
  banco().executarSql("INSERT INTO preferencias (chave, valor) VALUES (?, ?)", {malicioso, "ação ✓ 😀"});
  const auto r = banco().executarSql(
      "INSERT INTO lookup_cache (chave, tenant_id, dados_json, expira_em) "
      "VALUES (?, ?, ?, ?)",
      {"k", std::optional<int>{}, 1.5, 42});
  EXPECT_EQ(r.rowsAffected, 1);
  ASSERT_TRUE(r.lastInsertId.has_value());

  auto p = banco().consultarUm("SELECT chave, valor FROM preferencias");
  ASSERT_TRUE(p);
  EXPECT_EQ((*p)["chave"], Valor(malicioso));
  EXPECT_EQ((*p)["valor"].comoTexto(), "ação ✓ 😀");
  EXPECT_EQ(contarSql("SELECT COUNT(*) FROM sqlite_master WHERE name = 'jobs'"), 1);

  // The last column is computed and belongs to no table, so no affinity applies and 2.0 * 3 comes
  // back as the real 6.0. The integer 42, in contrast, returns as text because expira_em is a TEXT
  // column.
  auto c = banco().consultarUm("SELECT tenant_id, dados_json, expira_em, 2.0 * 3 AS conta FROM lookup_cache");
  EXPECT_TRUE((*c)["tenant_id"].ehNulo());
  EXPECT_EQ((*c)["dados_json"], Valor("1.5"));  // TEXT affinity turns the real into text
  EXPECT_EQ((*c)["expira_em"], Valor("42"));
  EXPECT_EQ((*c)["conta"], Valor(6.0));
  // Indexing by an unknown name gives a null Valor, just as a stored NULL does. Only contem tells
  // a misspelt column from an empty one.
  EXPECT_FALSE(c->contem("nao_existe"));
  EXPECT_TRUE((*c)["nao_existe"].ehNulo());

  // No match gives an empty optional from consultarUm and an empty list from consultarSql, and
  // neither throws.
  EXPECT_FALSE(banco().consultarUm("SELECT * FROM jobs WHERE id = ?", {999}).has_value());
  EXPECT_TRUE(banco().consultarSql("SELECT * FROM jobs").empty());
  // A query answers no rows affected, whatever the statement before it changed.
  EXPECT_EQ(banco().executarSql("SELECT 1").rowsAffected, 0);
}

TEST_F(BancoTeste, ErrosTrazemOTextoDoSqlite) {
  // tenant_id is NOT NULL and has no default, so leaving it out breaks the constraint. The message
  // is compared whole, because the store passes on SQLite's wording unchanged.
  EXPECT_EQ(mensagemDe([&] { banco().executarSql("INSERT INTO jobs (destino) VALUES (?)", {"x"}); }),
            "NOT NULL constraint failed: jobs.tenant_id");
  EXPECT_EQ(mensagemDe([&] { banco().consultarSql("SELECT * FROM tabela_que_nao_existe"); }),
            "no such table: tabela_que_nao_existe");
  // Fewer or more values than placeholders is refused rather than bound as NULL.
  EXPECT_NE(mensagemDe([&] { banco().executarSql("UPDATE jobs SET status = ? WHERE id = ?", {"x"}); }),
            "(nenhum erro)");
  // Here one value meets no placeholder at all. The check matters because running the statement
  // anyway would empty the table.
  EXPECT_NE(mensagemDe([&] { banco().executarSql("DELETE FROM jobs", {1}); }), "(nenhum erro)");
  // The connection stays usable after a failure.
  EXPECT_GT(novoJob(), 0);
}

TEST_F(BancoTeste, TransacaoConfirmaOuDesfazTudo) {
  // The block's result travels out through emTransacao after the commit, so a caller can return a
  // value computed or an id created inside it.
  const std::int64_t n = banco().emTransacao([&] {
    registrarLog(banco(), novoJob(), "info", "a");
    return std::int64_t{41} + 1;
  });
  EXPECT_EQ(n, 42);
  EXPECT_EQ(contarSql("SELECT COUNT(*) FROM job_log"), 1);

  // The exception both rolls back the new job and reaches the caller with its own type. The count
  // therefore stays at 1, the job from the block that committed before.
  EXPECT_THROW(banco().emTransacao([&] {
    novoJob();
    throw std::runtime_error("bloco falhou");
  }),
               std::runtime_error);
  EXPECT_EQ(contarSql("SELECT COUNT(*) FROM jobs"), 1);

  // A nested block that fails undoes only itself when the outer block handles it.
  banco().emTransacao([&] {
    novoJob("externo");
    try {
      // The inner exception is caught before it leaves the outer block, so the outer block ends
      // normally and commits. "externo" must survive while "interno" is gone, which a single
      // rollback of everything could not give.
      banco().emTransacao([&] {
        novoJob("interno");
        throw std::runtime_error("interno falhou");
      });
    } catch (const std::runtime_error&) {
    }
  });
  EXPECT_EQ(contarSql("SELECT COUNT(*) FROM jobs WHERE destino = 'externo'"), 1);
  EXPECT_EQ(contarSql("SELECT COUNT(*) FROM jobs WHERE destino = 'interno'"), 0);
  EXPECT_EQ(banco().consultarUm("SELECT 1")->valores()[0].comoInteiro(), 1);  // no transaction left open
}

TEST_F(BancoTeste, OutraThreadNaoCaiDentroDaTransacaoDeOutra) {
  const auto job = novoJob();
  // Declared outside the block because the block ends by throwing. A std::thread destroyed while
  // still joinable terminates the program, so it has to outlive the exception and be joined
  // afterwards.
  std::thread outra;
  EXPECT_THROW(banco().emTransacao([&] {
    registrarLog(banco(), job, "info", "da transação");
    // Both threads share one connection, so this write can outlive the rollback only if it runs
    // outside the open transaction. Joining here instead of after the block could therefore wait
    // forever.
    outra = std::thread([&] { registrarLog(banco(), job, "info", "de outra thread"); });
    // Gives the other thread time to attempt its write while the transaction is still open.
    // Without the pause it might start after the rollback, and the test would pass without
    // exercising the overlap.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    throw std::runtime_error("desfaz");
  }),
               std::runtime_error);
  outra.join();
  const auto log = listarLog(banco(), job);
  // One row proves both halves: the transaction's own entry was undone, and the other thread's
  // entry was not dragged along with it.
  ASSERT_EQ(log.size(), 1u);
  EXPECT_EQ(log[0].mensagem, "de outra thread");
}

// ---- bulk insert ----

std::vector<std::vector<Valor>> linhasDeJob(std::int64_t job, int n) {
  std::vector<std::vector<Valor>> r;
  for (int i = 0; i < n; ++i) r.push_back({job, i + 2, "pendente"});
  return r;
}

TEST_F(BancoTeste, InsercaoEmMassaEmBlocosDe200NumaTransacao) {
  const auto job = novoJob();
  Rastro rastro;
  rastro.ligar(banco());
  banco().inserirEmMassa("job_linhas", {"job_id", "linha", "status"}, linhasDeJob(job, 450));
  // The trace stays connected, so the count query below would add its own SELECT to it. The list
  // is copied first and put back afterwards so that only the bulk insert's statements are checked.
  const auto comandos = rastro.comandos;
  EXPECT_EQ(contarSql("SELECT COUNT(*) FROM job_linhas"), 450);
  rastro.comandos = comandos;
  // 450 rows split into 200, 200 and 50, which makes three inserts between one BEGIN and one
  // COMMIT.
  ASSERT_EQ(rastro.comandos.size(), 5u);
  EXPECT_EQ(rastro.comandos[0], "BEGIN");
  for (int i : {1, 2, 3}) {
    EXPECT_EQ(rastro.comandos[i].rfind(
                  "INSERT OR REPLACE INTO job_linhas (job_id, linha, status) VALUES (?,?,?)", 0),
              0u);
  }
  // Each row contributes one "(?,?,?)" group, so counting opening brackets gives the number of
  // rows plus one for the column list.
  auto grupos = [](const std::string& s) { return std::count(s.begin(), s.end(), '('); };
  EXPECT_EQ(grupos(rastro.comandos[1]), 201);  // the column list and 200 rows
  EXPECT_EQ(grupos(rastro.comandos[2]), 201);
  EXPECT_EQ(grupos(rastro.comandos[3]), 51);
  EXPECT_EQ(rastro.comandos[4], "COMMIT");

  rastro.comandos.clear();
  banco().inserirEmMassa("job_linhas", {"job_id", "linha", "status"}, {});
  EXPECT_TRUE(rastro.comandos.empty());  // no transaction for nothing
}

TEST_F(BancoTeste, FalhaNoTerceiroBlocoNaoDeixaNenhumaLinha) {
  const auto job = novoJob();
  // RAISE(ABORT) undoes the failing statement but leaves the transaction open. The 400 rows of the
  // first two blocks are still pending at that point, and it takes the store's own ROLLBACK to
  // remove them. Being TEMP, the trigger belongs to this connection and is not written to the
  // database file.
  banco().executarSql(
      "CREATE TEMP TRIGGER falha_420 BEFORE INSERT ON job_linhas WHEN NEW.linha = 420 "
      "BEGIN SELECT RAISE(ABORT, 'falha simulada na linha 420'); END");
  Rastro rastro;
  rastro.ligar(banco());
  EXPECT_EQ(mensagemDe([&] {
              banco().inserirEmMassa("job_linhas", {"job_id", "linha", "status"}, linhasDeJob(job, 450));
            }),
            "falha simulada na linha 420");
  // If the blocks failed earlier or were committed one by one, the zero count below would mean
  // something else. Three inserts followed by ROLLBACK fix the exact path.
  EXPECT_EQ(rastro.contar("INSERT OR REPLACE"), 3u);  // it failed in the third chunk
  EXPECT_EQ(rastro.comandos.back(), "ROLLBACK");
  EXPECT_EQ(contarSql("SELECT COUNT(*) FROM job_linhas"), 0);
}

TEST_F(BancoTeste, NomesForaDoEsquemaSaoRecusadosAntesDeQualquerSql) {
  const auto job = novoJob();
  Rastro rastro;
  rastro.ligar(banco());
  // Table and column names cannot be bound as parameters, so they end up in the SQL text itself.
  // They are checked against the schema's names before a statement is composed.
  EXPECT_THROW(banco().inserirEmMassa("jobs; DROP TABLE jobs", {"id"}, {{1}}), ErroBanco);
  EXPECT_THROW(banco().inserirEmMassa("job_linhas", {"job_id", "linha", "status) --"}, {{job, 2, "x"}}),
               ErroBanco);
  // The second row has one value for two columns. It is refused up front although the first row is
  // well formed, so a partial insert is not even begun.
  EXPECT_THROW(banco().inserirEmMassa("job_linhas", {"job_id", "linha"}, {{job, 2}, {job}}), ErroBanco);
  // The valid column comes first on purpose: one unknown name anywhere in the list must reject the
  // whole update, and the message names the offending column.
  EXPECT_EQ(mensagemDe([&] {
              atualizarJob(banco(), job, {{"status", "pronto"}, {"status = 'x' --", 1}});
            }),
            "Coluna desconhecida na tabela jobs: status = 'x' --");
  EXPECT_EQ(mensagemDe([&] {
              atualizarConciliacao(banco(), 1, {{"nome", "a"}, {"id2", 1}});
            }),
            "Coluna desconhecida na tabela conciliacoes: id2");
  // Checked before buscarJob, whose query would itself appear in the trace.
  EXPECT_TRUE(rastro.comandos.empty());
  EXPECT_EQ(buscarJob(banco(), job)->status, StatusJob::Pronto);
}

// ---- faults of a real file ----

TEST_F(BancoTeste, DiscoCheioDesfazAChamadaInteira) {
  // The job is created before the pages are counted, so the limit set next leaves room for exactly
  // eight more pages from this state.
  const auto job = novoJob();
  const auto paginas = contarSql("PRAGMA page_count");
  banco().executarSql("PRAGMA max_page_count = " + std::to_string(paginas + 8));
  std::vector<NovaLinha> linhas;
  // The names alone take 450 * 300 = 135,000 bytes, while eight pages of SQLite's usual 4096 bytes
  // hold 32,768. The first rows fit and a later one hits the limit, so the failure comes in the
  // middle of the call.
  for (int i = 0; i < 450; ++i)
    linhas.push_back({.linha = i + 2, .payload = nlohmann::ordered_json{{"nome", std::string(300, 'x')}}});
  EXPECT_EQ(mensagemDe([&] { inserirLinhas(banco(), job, linhas); }), "database or disk is full");
  // Rows that did fit before the limit was reached must be gone too, since a caller has no way to
  // tell how far a half-stored job went.
  EXPECT_EQ(contarLinhas(banco(), job).total, 0);
  // Still usable once there is room again.
  banco().executarSql("PRAGMA max_page_count = 1073741823");
  // The same lines are inserted again: with nothing left over from the failed call, all 450 arrive
  // as pending.
  inserirLinhas(banco(), job, linhas);
  EXPECT_EQ(contarLinhas(banco(), job).pendente, 450);
}

TEST_F(BancoTeste, ArquivoTravadoPorOutraConexaoFalhaSemGravarNada) {
  const auto job = novoJob();
  // A second connection to the same file stands in for another process. Locks apply between
  // connections, so the same Banco could not block itself this way.
  auto outra = Banco::abrir(m_pasta / "importador.db");
  outra->executarSql("BEGIN EXCLUSIVE");
  // Shortens the wait for the lock, so the two refused writes below give up after about 50 ms
  // each.
  banco().definirEsperaBloqueio(std::chrono::milliseconds(50));
  EXPECT_EQ(mensagemDe([&] {
              inserirLinhas(banco(), job, {{.linha = 2}, {.linha = 3}});
            }),
            "database is locked");
  EXPECT_EQ(mensagemDe([&] { registrarLog(banco(), job, "info", "x"); }), "database is locked");
  // Readers still read while the other connection writes (WAL).
  EXPECT_EQ(contarLinhas(banco(), job).total, 0);
  // The other connection wrote nothing, and ending its transaction simply releases the lock. The
  // same insert then succeeds without reopening the store.
  outra->executarSql("COMMIT");
  inserirLinhas(banco(), job, {{.linha = 2}, {.linha = 3}});
  EXPECT_EQ(contarLinhas(banco(), job).total, 2);
}

TEST(BancoArquivo, ArquivoCorrompidoFalhaComOTextoDoSqlite) {
  PastaTemporaria pasta;
  {
    // SQLite takes an empty file for a new database, so the file needs real content that does not
    // begin with SQLite's header. The inner scope closes the stream, so the bytes are on disk
    // before the open.
    std::ofstream f(pasta / "importador.db", std::ios::binary);
    for (int i = 0; i < 256; ++i) f << "isto não é um banco de dados SQLite ";
  }
  EXPECT_EQ(mensagemDe([&] { Banco::abrir(pasta / "importador.db"); }), "file is not a database");
  // Nothing was written over the user's file.
  EXPECT_EQ(std::filesystem::file_size(pasta / "importador.db"),
            256u * std::string("isto não é um banco de dados SQLite ").size());
}

TEST(BancoArquivo, PastaInexistenteFalhaComOTextoDoSqlite) {
  PastaTemporaria pasta;
  // SQLite can create the database file but not the folders above it, so the missing parents
  // surface as an open error.
  EXPECT_EQ(mensagemDe([&] { Banco::abrir(pasta / "nao" / "existe" / "importador.db"); }),
            "unable to open database file");
}

TEST(BancoArquivo, ReabrirNaoMudaNadaNemPerdeLinhas) {
  PastaTemporaria pasta;
  const auto caminho = pasta / "importador.db";
  // Turns a whole database into one string: the schema objects in creation order, then the rows of
  // each known table. Comparing two such strings detects a changed definition as well as a
  // changed, lost or added row.
  auto retrato = [](Banco& b) {
    std::string s;
    for (const auto& o : b.consultarSql("SELECT type, name, sql FROM sqlite_master ORDER BY rowid"))
      for (const auto& v : o.valores()) s += v.comoTexto() + "|";
    for (const auto& t :
         b.consultarSql("SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name")) {
      const auto tabela = t.valores()[0].comoTexto();
      // Skips tables that are not in the schema's fixed list. sqlite_sequence is kept because it
      // holds the AUTOINCREMENT counters, which reopening must not move either.
      if (colunasDaTabela(tabela).empty() && tabela != "sqlite_sequence") continue;
      // Sorting by the first two columns covers the two-column keys such as job_id with linha, so
      // the text doesn't depend on the order SQLite happens to read rows in. Each table read here
      // needs at least two columns.
      for (const auto& l : b.consultarSql("SELECT * FROM " + tabela + " ORDER BY 1, 2")) {
        s += tabela + ":";
        // NULL gets a mark of its own, so a value that changed between NULL and empty text would
        // show up.
        for (const auto& v : l.valores()) s += (v.ehNulo() ? std::string("∅") : v.comoTexto()) + ",";
        s += "\n";
      }
    }
    return s;
  };
  std::string antes;
  {
    auto b = Banco::abrir(caminho);
    NovoJob nj;
    nj.destino = "turmas";
    nj.tenantId = 3;
    const auto job = inserirJob(*b, nj);
    // A vinculo needs two different jobs, hence the second one.
    const auto outro = inserirJob(*b, nj);
    inserirLinhas(*b, job, {{.linha = 2, .chaveDedupe = "k", .payload = nlohmann::ordered_json{{"a", 1}}}});
    registrarLog(*b, job, "info", "x");
    salvarTemplate(*b, {.nome = "t", .destino = "turmas"});
    const auto area = criarConciliacao(*b, {.nome = "c", .tenantId = 3});
    adicionarCarga(*b, area, job);
    adicionarCarga(*b, area, outro);
    criarVinculo(*b, {.conciliacaoId = area,
                      .nome = "v",
                      .jobDependenteId = job,
                      .campoOrigem = "a",
                      .jobReferenciaId = outro,
                      .campoReferencia = "b",
                      .campoDestino = "c"});
    aprenderAlias(*b, "turmas", "Nome", "nome");
    b->executarSql("INSERT INTO preferencias VALUES ('tema', 'dark')");
    // Taken while the first connection is open; the scope then closes it, so the next open starts
    // from what is in the file.
    antes = retrato(*b);
  }
  auto b = Banco::abrir(caminho);
  EXPECT_EQ(retrato(*b), antes);
  auto c = Banco::abrir(caminho);  // a second open of the same file at once changes nothing either
  EXPECT_EQ(retrato(*c), antes);
}

// Runs `corpo` in a child process, as an unprivileged user when the tests run as root (so file
// permissions apply); the child's exit code says whether the expectations held.
void semPrivilegios(const std::function<int()>& corpo) {
  // The group is changed before the user, because a process that has given up root may no longer
  // change its group. std::_Exit ends the child without running destructors, so it doesn't delete
  // the temporary folder the parent is still using. Code 90 means the privileges could not be
  // dropped, and other codes come from corpo.
  EXPECT_EXIT(
      {
        if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) std::_Exit(90);
        std::_Exit(corpo());
      },
      ::testing::ExitedWithCode(0), "");
}

TEST(BancoArquivo, ArquivoSomenteLeituraLeMasNaoGrava) {
  PastaTemporaria pasta;
  const auto caminho = pasta / "importador.db";
  {
    auto b = Banco::abrir(caminho);
    NovoJob nj;
    nj.destino = "turmas";
    inserirJob(*b, nj);
  }
  // A database in WAL mode keeps companion files beside it, so even a reader may need to create
  // files in the folder. Leaving it open to everyone makes the database file's own permissions the
  // thing under test.
  std::filesystem::permissions(pasta.caminho(), std::filesystem::perms::all);  // the folder stays writable
  std::filesystem::permissions(caminho, std::filesystem::perms::owner_read |
                                            std::filesystem::perms::group_read |
                                            std::filesystem::perms::others_read);
  // Gtest expectations made in the child would not reach the parent's results, so each step
  // reports through its own exit code and 0 means that all of them held.
  semPrivilegios([&] {
    try {
      auto b = Banco::abrir(caminho);
      if (listarJobs(*b).size() != 1) return 1;
      try {
        registrarLog(*b, 1, "info", "x");
        return 2;
      } catch (const ErroBanco& e) {
        if (std::string(e.what()) != "attempt to write a readonly database") return 3;
      }
      // The failed write must leave the connection able to read, and the log still empty.
      return listarLog(*b, 1).empty() ? 0 : 4;
    } catch (const std::exception& e) {
      std::fprintf(stderr, "%s\n", e.what());
      return 5;
    }
  });
}

TEST(BancoArquivo, PastaSomenteLeituraFalhaNaAbertura) {
  PastaTemporaria pasta;
  // Group and others may list and enter the folder but not create files in it. The database
  // doesn't exist yet, so opening it as another user has to fail.
  std::filesystem::permissions(pasta.caminho(),
                               std::filesystem::perms::owner_all | std::filesystem::perms::group_read |
                                   std::filesystem::perms::group_exec | std::filesystem::perms::others_read |
                                   std::filesystem::perms::others_exec);
  semPrivilegios([&] {
    try {
      Banco::abrir(pasta / "importador.db");
      return 1;
    } catch (const ErroBanco& e) {
      return std::string(e.what()) == "unable to open database file" ? 0 : 2;
    }
  });
}

// ---- the process-wide store ----

TEST(BancoLocal, ChamadasSimultaneasAbremUmaVezSo) {
  PastaTemporaria pasta;
  // Banco::local() keeps one store for the whole process, so the test runs in a child where
  // nothing has opened it yet and where the environment variable affects no other test. The
  // threads spin until largada is set, which makes their first calls collide.
  EXPECT_EXIT(
      {
        setenv("QUARVO_PASTA_DADOS", pasta.caminho().c_str(), 1);
        std::vector<std::thread> threads;
        std::vector<Banco*> vistos(8, nullptr);
        std::atomic<bool> largada{false};
        for (int i = 0; i < 8; ++i)
          threads.emplace_back([&, i] {
            while (!largada) std::this_thread::yield();
            // Each thread writes only its own slot and the slots are read after the joins, so the
            // vector needs no lock.
            vistos[i] = &Banco::local();
          });
        largada = true;
        for (auto& t : threads) t.join();
        for (auto* b : vistos)
          if (b != vistos[0]) std::_Exit(1);
        if (vistos[0]->arquivo() != pasta / "importador.db") std::_Exit(2);
        if (!std::filesystem::exists(pasta / "importador.db")) std::_Exit(3);
        NovoJob nj;
        nj.destino = "turmas";
        if (inserirJob(Banco::local(), nj) != 1) std::_Exit(4);
        std::_Exit(0);
      },
      ::testing::ExitedWithCode(0), "");
}

TEST(BancoLocal, FalhaNaAberturaEhLembrada) {
  PastaTemporaria pasta;
  // Needs a process of its own as well, since the remembered failure would otherwise break later
  // users of the process-wide store.
  EXPECT_EXIT(
      {
        setenv("QUARVO_PASTA_DADOS", pasta.caminho().c_str(), 1);
        { std::ofstream(pasta / "importador.db") << std::string(4096, 'z'); }
        std::string primeiro;
        try {
          // The file holds 4096 "z" bytes, which is no database, so returning normally here is the
          // failure reported as code 1.
          Banco::local();
          std::_Exit(1);
        } catch (const ErroBanco& e) {
          primeiro = e.what();
        }
        if (primeiro != "file is not a database") std::_Exit(2);
        // Even with the cause gone, no new attempt is made in this run.
        std::filesystem::remove(pasta / "importador.db");
        try {
          // With the bad file removed, a fresh attempt would create a new database and succeed.
          // Throwing the same text again, with no file created, shows that the first result was
          // kept.
          Banco::local();
          std::_Exit(3);
        } catch (const ErroBanco& e) {
          if (e.what() != primeiro) std::_Exit(4);
        }
        if (std::filesystem::exists(pasta / "importador.db")) std::_Exit(5);
        std::_Exit(0);
      },
      ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace quarvo::banco::teste
