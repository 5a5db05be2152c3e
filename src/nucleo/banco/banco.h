#pragma once
// The local store: one SQLite database, `importador.db` in the per-user data folder, holding
// templates, jobs with every source row, job logs, reconciliation areas and learned aliases, so
// that an interrupted import survives a restart. This file holds the connection and the
// primitives every store operation is built on (templates.h, jobs.h, linhas_job.h,
// log_job.h, conciliacoes.h, aliases.h).
//
// Threads and ownership:
// - One connection per process (Banco::local()), opened on first use and kept open for the
//   rest of the run; there is no explicit close. Tests and tools may open another file with
//   Banco::abrir(), which gives them their own connection.
// - A Banco may be used from any thread at once: the import engine's worker threads and the
//   screens share it. Every call holds the connection's mutex for the length of one statement
//   (or of one whole transaction, see emTransacao), so statements never interleave. The
//   database runs with write-ahead logging, so readers in other processes are never blocked by
//   a writer, and a reader here waits only for the statement in progress.
// - Failures throw ErroBanco whose what() is SQLite's own text ("database is locked",
//   "database or disk is full", "file is not a database" ...); callers show it as it is.
// - Parameters are always bound, never written into statement text. The only names composed
//   into SQL are table and column names of the schema, checked against its fixed list.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "nucleo/banco/valor.h"

namespace quarvo::banco {

class ErroBanco : public std::runtime_error {
 public:
  explicit ErroBanco(const std::string& mensagem, int codigo = 0)
      : std::runtime_error(mensagem), m_codigo(codigo) {}
  // SQLite's extended result code; 0 for a refusal of the store itself.
  int codigo() const { return m_codigo; }

 private:
  int m_codigo;
};

struct ResultadoExecucao {
  std::int64_t rowsAffected = 0;             // rows changed by this statement (0 for a query)
  std::optional<std::int64_t> lastInsertId;  // rowid of the connection's latest insert, if any
};

class Banco {
 public:
  // The process-wide store on `host::caminhoBancoLocal()` (QUARVO_PASTA_DADOS overrides the
  // folder). Opened exactly once per process, on the first call, however many threads arrive
  // together (they wait for that one open). A failed open is remembered: this and every later
  // call throw ErroBanco with the same text, without a new attempt. The object lives until the
  // process ends. Any thread.
  static Banco& local();

  // Opens (creating when missing) the database at `arquivo` with its own connection: the
  // three pragmas (WAL journal, foreign keys, synchronous NORMAL), then every statement of the
  // schema, each idempotent, so an existing database keeps every table and row. Throws
  // ErroBanco with SQLite's text. For tests and tools; the program uses local().
  static std::unique_ptr<Banco> abrir(const std::filesystem::path& arquivo);

  ~Banco();
  Banco(const Banco&) = delete;
  Banco& operator=(const Banco&) = delete;

  const std::filesystem::path& arquivo() const;

  // Runs one statement with positional parameters (`?`, bound in order). Any rows it answers
  // are discarded. Throws ErroBanco, also when the number of parameters differs from the
  // number of placeholders.
  ResultadoExecucao executarSql(std::string_view sql, const std::vector<Valor>& parametros = {});
  // Runs a query and answers every row, keyed by the column names of its select list.
  std::vector<LinhaSql> consultarSql(std::string_view sql, const std::vector<Valor>& parametros = {});
  // The first row of the query, or nullopt when it answers none.
  std::optional<LinhaSql> consultarUm(std::string_view sql, const std::vector<Valor>& parametros = {});

  // BEGIN, the block, COMMIT, answering the block's result; when the block (or the commit)
  // throws: ROLLBACK and the same exception continues to the caller. The calling thread holds
  // the connection for the whole block, so no other thread's statement can fall inside the
  // transaction (nor be rolled back with it); the block may call any operation of this Banco,
  // but must not wait for another thread that uses it. A nested call becomes a savepoint
  // inside the outer transaction.
  template <class F>
  std::invoke_result_t<F&> emTransacao(F&& bloco);

  // Writes `linhas` (each a list of values in the order of `colunas`) into `tabela` inside one
  // transaction, as consecutive chunks of `tamanhoBloco` rows (200 by default), each chunk one
  // "INSERT OR REPLACE" statement; a failure in any chunk rolls back the whole call. An empty
  // list does nothing (no transaction). Table and column names must be the schema's, and every
  // row must have one value per column: otherwise ErroBanco before any SQL runs.
  void inserirEmMassa(std::string_view tabela, const std::vector<std::string>& colunas,
                      const std::vector<std::vector<Valor>>& linhas, std::size_t tamanhoBloco = 200);

  // How long a statement waits for a lock held by another connection before failing with
  // "database is locked" (5 s by default).
  void definirEsperaBloqueio(std::chrono::milliseconds espera);

  // Observer of every statement text run on this connection, called on the running thread
  // with the connection held (tests and diagnostics). An empty function switches it off.
  using Rastreio = std::function<void(std::string_view sql)>;
  void definirRastreio(Rastreio rastreio);

 private:
  struct Impl;
  explicit Banco(std::unique_ptr<Impl> impl);
  void iniciarTransacao();
  void confirmarTransacao();
  void desfazerTransacao() noexcept;

  std::recursive_mutex m_mutex;
  std::unique_ptr<Impl> m_impl;
};

template <class F>
std::invoke_result_t<F&> Banco::emTransacao(F&& bloco) {
  std::lock_guard trava(m_mutex);
  iniciarTransacao();
  try {
    if constexpr (std::is_void_v<std::invoke_result_t<F&>>) {
      bloco();
      confirmarTransacao();
    } else {
      auto resultado = bloco();
      confirmarTransacao();
      return resultado;
    }
  } catch (...) {
    desfazerTransacao();
    throw;
  }
}

}  // namespace quarvo::banco
