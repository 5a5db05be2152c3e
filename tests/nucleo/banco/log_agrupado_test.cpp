// The store gathers its write-ahead log writes in memory. What others see must not change: a
// connection of its own (as another process would have) reads every committed transaction as soon
// as COMMIT returns, a process that dies right after a commit keeps it, and a write that fails
// fails the call.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <string>
#include <vector>

#include "apoio_banco.h"
#include "nucleo/banco/linhas_job.h"

namespace quarvo::banco::teste {
namespace {

// A plain SQLite connection with the default VFS on the same file: it reads the log through its
// own descriptor, so it sees only what reached the file.
class OutraConexao {
 public:
  explicit OutraConexao(const std::filesystem::path& arquivo) {
    if (sqlite3_open_v2(arquivo.c_str(), &m_db, SQLITE_OPEN_READONLY, "unix") != SQLITE_OK)
      throw std::runtime_error(sqlite3_errmsg(m_db));
  }
  ~OutraConexao() { sqlite3_close(m_db); }
  OutraConexao(const OutraConexao&) = delete;
  OutraConexao& operator=(const OutraConexao&) = delete;

  std::string texto(const std::string& sql) {
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(m_db, sql.c_str(), -1, &st, nullptr) != SQLITE_OK)
      throw std::runtime_error(sqlite3_errmsg(m_db));
    std::string r;
    if (sqlite3_step(st) == SQLITE_ROW && sqlite3_column_text(st, 0))
      r = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
    sqlite3_finalize(st);
    return r;
  }

 private:
  sqlite3* m_db = nullptr;
};

std::vector<NovaLinha> linhas(int primeira, int quantas, const std::string& marca) {
  std::vector<NovaLinha> r;
  for (int i = primeira; i < primeira + quantas; ++i)
    // Keys in no order, so a transaction dirties pages all over the index.
    r.push_back({.linha = i,
                 .chaveDedupe = "k" + std::to_string((i * 7919) % 100003),
                 .payload = nlohmann::ordered_json{{"nome", marca + std::string(250, 'x')}}});
  return r;
}

TEST_F(BancoTeste, OutraConexaoVeCadaTransacaoAssimQueConfirmada) {
  const auto job = novoJob();
  // A tiny page cache makes big transactions spill pages into the log and rewrite them there,
  // the writes furthest from a plain append.
  banco().executarSql("PRAGMA cache_size = 20");
  OutraConexao outra(m_pasta / "importador.db");
  const std::string contagem =
      "SELECT count(*) || ':' || sum(length(payload_json)) || ':' || "
      "group_concat(DISTINCT substr(payload_json, 10, 2)) FROM job_linhas";
  int total = 0;
  // Single rows, one log buffer's worth, many buffers, each after the other.
  const int tamanhos[] = {1, 1, 40, 450, 1, 3000, 7, 1200, 1};
  int rodada = 0;
  for (const int n : tamanhos) {
    const std::string marca = std::to_string(10 + rodada++);
    inserirLinhas(banco(), job, linhas(2 + total, n, marca));
    total += n;
    const auto visto = outra.texto(contagem);
    EXPECT_EQ(visto.substr(0, visto.find(':')), std::to_string(total)) << "depois de " << n << " linhas";
    EXPECT_NE(visto.find(marca), std::string::npos) << visto;
  }
  // A rewrite of rows already in the log, one statement each, as the engine writes outcomes.
  for (int l = 2; l < 40; ++l)
    atualizarLinha(banco(), job, l, {.status = StatusLinha::Ok, .registroId = "r" + std::to_string(l)});
  EXPECT_EQ(outra.texto("SELECT count(*) FROM job_linhas WHERE status = 'ok'"), "38");
  EXPECT_EQ(outra.texto("SELECT registro_id FROM job_linhas WHERE linha = 39"), "r39");
  banco().executarSql("PRAGMA wal_checkpoint(TRUNCATE)");
  inserirLinhas(banco(), job, linhas(2 + total, 500, "99"));  // the log starts over from its header
  EXPECT_EQ(outra.texto("SELECT count(*) FROM job_linhas"), std::to_string(total + 500));
  EXPECT_EQ(outra.texto("PRAGMA integrity_check"), "ok");
}

// Runs `filho` in a child process that ends without closing anything; the child's exit code.
template <typename F>
int emProcessoFilho(F filho) {
  const pid_t pid = fork();
  if (pid == 0) {
    int codigo = 0;
    try {
      codigo = filho();
    } catch (...) {
      codigo = 99;
    }
    _exit(codigo);
  }
  int estado = 0;
  waitpid(pid, &estado, 0);
  return WIFEXITED(estado) ? WEXITSTATUS(estado) : -1;
}

TEST(BancoLogAgrupado, ProcessoQueMorreDepoisDoCommitGuardaOQueConfirmou) {
  PastaTemporaria pasta;
  const auto arquivo = pasta / "importador.db";
  const int codigo = emProcessoFilho([&] {
    auto b = Banco::abrir(arquivo);
    inserirJob(*b, NovoJob{.destino = "formandos", .tenantId = 1, .status = StatusJob::Pronto});
    for (int i = 0; i < 25; ++i) inserirLinhas(*b, 1, linhas(2 + i * 100, 100, "11"));
    // Dies in the middle of a transaction bigger than the log buffer: none of it may remain.
    b->emTransacao([&] {
      inserirLinhas(*b, 1, linhas(10'000, 2'000, "22"));
      _exit(0);
    });
    return 1;
  });
  ASSERT_EQ(codigo, 0);
  OutraConexao outra(arquivo);
  EXPECT_EQ(outra.texto("SELECT count(*) FROM job_linhas"), "2500");
  EXPECT_EQ(outra.texto("SELECT count(*) FROM job_linhas WHERE linha >= 10000"), "0");
  EXPECT_EQ(outra.texto("PRAGMA integrity_check"), "ok");
}

TEST(BancoLogAgrupado, GravacaoQueFalhaFazAChamadaFalhar) {
  PastaTemporaria pasta;
  const auto arquivo = pasta / "importador.db";
  {
    auto b = Banco::abrir(arquivo);
    inserirJob(*b, NovoJob{.destino = "formandos", .tenantId = 1, .status = StatusJob::Pronto});
    inserirLinhas(*b, 1, linhas(2, 10, "11"));
  }
  const int codigo = emProcessoFilho([&] {
    auto b = Banco::abrir(arquivo);
    inserirLinhas(*b, 1, linhas(100, 10, "22"));
    // From here on no file may grow past 256 KiB: the next call's log writes fail.
    std::signal(SIGXFSZ, SIG_IGN);
    const rlimit limite{256 * 1024, 256 * 1024};
    setrlimit(RLIMIT_FSIZE, &limite);
    try {
      inserirLinhas(*b, 1, linhas(1'000, 3'000, "33"));
    } catch (const ErroBanco&) {
      _exit(0);
    }
    return 1;  // reported success for rows that are not in the file
  });
  ASSERT_EQ(codigo, 0);
  OutraConexao outra(arquivo);
  EXPECT_EQ(outra.texto("SELECT count(*) FROM job_linhas"), "20");
  EXPECT_EQ(outra.texto("PRAGMA integrity_check"), "ok");
}

}  // namespace
}  // namespace quarvo::banco::teste
