/*
 * Stores sessions, records, natural keys, kept answers and jobs as rows of one SQLite file, with
 * record and job contents as JSON text. All queries go through sql(), which prepares each
 * statement once and reuses it, so the caller has to hold the mutex from the call until it has
 * finished reading. An Escrita takes that mutex, opens the shared transaction if needed and puts a
 * savepoint in it; confirmar() only merges the savepoint. The data reaches the file when the
 * background thread or the destructor commits the group.
 */
#include "armazem.h"

#include <sqlite3.h>

#include "nucleo/comum/relogio.h"

namespace quarvo::plataforma {

namespace {

// Runs inside the constructor's initializer list because SQLite can create the database file but
// not the folders above it.
std::filesystem::path prepararPasta(const std::filesystem::path& pasta) {
  std::filesystem::create_directories(pasta);
  return pasta / "plataforma.db";
}

}  // namespace

Armazem::Armazem(const std::filesystem::path& pasta)
    : m_db(prepararPasta(pasta).string(), SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE) {
  // In WAL mode with synchronous=NORMAL, SQLite does not sync the log at every commit. A power cut
  // can lose the latest commits but does not corrupt the database.
  m_db.exec("PRAGMA journal_mode=WAL");
  m_db.exec("PRAGMA synchronous=NORMAL");
  // One process owns the file: no file locks to take and release on every transaction.
  m_db.exec("PRAGMA locking_mode=EXCLUSIVE");
  // Savepoints keep their undo pages in memory, not in a temporary file per request.
  m_db.exec("PRAGMA temp_store=MEMORY");
  // IF NOT EXISTS lets the same script run on every start and leaves existing data alone, but it
  // also means a column added here does not reach a table that already exists. AUTOINCREMENT keeps
  // the id of a deleted row from being given out again.
  m_db.exec(R"(
    CREATE TABLE IF NOT EXISTS sessoes (
      token_hash TEXT PRIMARY KEY, usuario_id INTEGER NOT NULL, tenant_id INTEGER NOT NULL, criado_em TEXT NOT NULL);
    CREATE TABLE IF NOT EXISTS registros (
      id INTEGER PRIMARY KEY AUTOINCREMENT, tenant_id INTEGER NOT NULL, destino TEXT NOT NULL,
      dados_json TEXT NOT NULL, criado_em TEXT NOT NULL, atualizado_em TEXT NOT NULL);
    CREATE INDEX IF NOT EXISTS registros_destino ON registros (tenant_id, destino);
    CREATE TABLE IF NOT EXISTS chaves_naturais (
      tenant_id INTEGER NOT NULL, destino TEXT NOT NULL, chave TEXT NOT NULL, registro_id INTEGER NOT NULL,
      PRIMARY KEY (tenant_id, destino, chave));
    CREATE INDEX IF NOT EXISTS chaves_registro ON chaves_naturais (registro_id);
    CREATE TABLE IF NOT EXISTS respostas_importacao (
      tenant_id INTEGER NOT NULL, chave TEXT NOT NULL, metodo TEXT NOT NULL, caminho TEXT NOT NULL,
      hash_corpo TEXT NOT NULL, status INTEGER NOT NULL, corpo TEXT NOT NULL, criado_em TEXT NOT NULL,
      PRIMARY KEY (tenant_id, chave));
    CREATE TABLE IF NOT EXISTS jobs (
      id INTEGER PRIMARY KEY AUTOINCREMENT, tenant_id INTEGER NOT NULL, dados_json TEXT NOT NULL,
      criado_em TEXT NOT NULL, atualizado_em TEXT NOT NULL);
  )");
  // Started last, because the thread uses the mutex, the signal and the database at once, and no
  // exception can leave the constructor after it is running.
  m_confirmador = std::thread([this] { lacoDeGrupos(); });
}

// The flag is set under the mutex so the thread cannot miss it between its check and its wait. The
// mutex is released before join() because the thread needs it to wake up and leave. Whatever is
// still open is committed afterwards, and the prepared statements go while the connection is still
// open. Errors are swallowed since a destructor must not throw.
Armazem::~Armazem() {
  {
    std::lock_guard trava(m_mutex);
    m_encerrar = true;
  }
  m_sinal.notify_all();
  if (m_confirmador.joinable()) m_confirmador.join();
  std::lock_guard trava(m_mutex);
  try {
    fecharGrupo();
  } catch (const std::exception&) {
  }
  m_comandos.clear();
}

// SQLite refuses a BEGIN inside a transaction, so later writes of the same group pass straight
// through. The flag is set only after BEGIN has worked.
void Armazem::abrirGrupo() {
  if (m_grupoAberto) return;
  m_db.exec("BEGIN");
  m_grupoAberto = true;
}

// The flag is cleared before the COMMIT, so when that throws the flag may be wrong; lacoDeGrupos()
// then sets it again from SQLite's own state.
void Armazem::fecharGrupo() {
  if (!m_grupoAberto) return;
  m_grupoAberto = false;
  m_db.exec("COMMIT");
}

// wait_for() gives up the mutex while it sleeps, which is when requests can run. The commit
// happens with the mutex held, so it cannot fall in the middle of an Escrita. An early wake-up
// only commits sooner, and an interval without writes costs nothing because no group is open.
void Armazem::lacoDeGrupos() {
  std::unique_lock trava(m_mutex);
  while (!m_encerrar) {
    m_sinal.wait_for(trava, kIntervaloGrupo);
    try {
      fecharGrupo();
    } catch (const std::exception&) {
      // A failed commit leaves SQLite's transaction as it was; the next round tries again.
      m_grupoAberto = !m_db.getHandle() ? false : sqlite3_get_autocommit(m_db.getHandle()) == 0;
    }
  }
}

// The mutex is not recursive: code that runs while an Escrita is alive must not lock mutex() again
// or it would wait for itself.
Armazem::Escrita::Escrita(Armazem& armazem) : m_trava(armazem.m_mutex), m_armazem(armazem) {
  m_armazem.abrirGrupo();
  // The savepoint marks where this request begins, so undoing it leaves the earlier requests of
  // the same group untouched.
  m_armazem.m_db.exec("SAVEPOINT escrita");
}

// ROLLBACK TO undoes the writes but keeps the savepoint on SQLite's stack, so RELEASE has to
// follow to remove it. The lock is a member and is freed only after this body, with the undo
// complete.
Armazem::Escrita::~Escrita() {
  if (m_confirmada) return;
  try {
    m_armazem.m_db.exec("ROLLBACK TO escrita");
    m_armazem.m_db.exec("RELEASE escrita");
  } catch (const std::exception&) {
  }
}

// The flag comes after the RELEASE, so if that throws the destructor still rolls back.
void Armazem::Escrita::confirmar() {
  m_armazem.m_db.exec("RELEASE escrita");
  m_confirmada = true;
}

// The map is keyed by the pointer, not by the characters, so the text must be a string literal or
// something else that outlives the storage. The returned statement is shared: asking for the same
// text again resets it and drops its bindings and any rows not yet read.
SQLite::Statement& Armazem::sql(const char* texto) {
  auto& c = m_comandos[texto];
  if (!c) c = std::make_unique<SQLite::Statement>(m_db, texto);
  c->reset();
  c->clearBindings();
  return *c;
}

// Needs no Escrita. With a group open the row joins it; otherwise SQLite commits this single
// statement by itself.
void Armazem::gravarSessao(const SessaoGravada& s) {
  auto& q = sql(
      "INSERT OR REPLACE INTO sessoes (token_hash, usuario_id, tenant_id, criado_em) VALUES (?, ?, ?, ?)");
  q.bind(1, s.tokenHash);
  q.bind(2, static_cast<int64_t>(s.usuarioId));
  q.bind(3, static_cast<int64_t>(s.tenantId));
  q.bind(4, comum::agoraIso());
  q.exec();
}

std::vector<SessaoGravada> Armazem::sessoes() {
  std::vector<SessaoGravada> r;
  auto& q = sql("SELECT token_hash, usuario_id, tenant_id FROM sessoes");
  while (q.executeStep())
    r.push_back({q.getColumn(0).getString(), q.getColumn(1).getInt64(), q.getColumn(2).getInt64()});
  return r;
}

std::optional<long long> Armazem::registroPorChave(long long tenant, const std::string& destino,
                                                   const std::string& chave) {
  auto& q = sql("SELECT registro_id FROM chaves_naturais WHERE tenant_id = ? AND destino = ? AND chave = ?");
  q.bind(1, static_cast<int64_t>(tenant));
  q.bind(2, destino);
  q.bind(3, chave);
  if (q.executeStep()) return q.getColumn(0).getInt64();
  return std::nullopt;
}

long long Armazem::inserirRegistro(long long tenant, const std::string& destino,
                                   const std::string& dadosJson) {
  const std::string agora = comum::agoraIso();
  auto& q =
      sql("INSERT INTO registros (tenant_id, destino, dados_json, criado_em, atualizado_em) VALUES (?, ?, ?, "
          "?, ?)");
  q.bind(1, static_cast<int64_t>(tenant));
  q.bind(2, destino);
  q.bind(3, dadosJson);
  q.bind(4, agora);
  q.bind(5, agora);
  q.exec();
  // Belongs to the INSERT above because the caller's lock keeps other inserts off this one
  // connection.
  return m_db.getLastInsertRowid();
}

// OR IGNORE leaves a key with its first owner: if a key already points to record 5, adding it for
// record 9 changes nothing and reports nothing.
void Armazem::inserirChaves(long long tenant, const std::string& destino, long long id,
                            const std::vector<std::string>& chaves) {
  for (const auto& c : chaves) {
    auto& q = sql(
        "INSERT OR IGNORE INTO chaves_naturais (tenant_id, destino, chave, registro_id) VALUES (?, ?, ?, ?)");
    q.bind(1, static_cast<int64_t>(tenant));
    q.bind(2, destino);
    q.bind(3, c);
    q.bind(4, static_cast<int64_t>(id));
    q.exec();
  }
}

// No foreign key ties the keys to their records, and excluirRegistro() does not touch them. Keys
// left behind would still lead registroPorChave() to the deleted id.
void Armazem::removerChaves(long long tenant, const std::string& destino, long long id) {
  auto& q = sql("DELETE FROM chaves_naturais WHERE tenant_id = ? AND destino = ? AND registro_id = ?");
  q.bind(1, static_cast<int64_t>(tenant));
  q.bind(2, destino);
  q.bind(3, static_cast<int64_t>(id));
  q.exec();
}

// Tenant and destination are part of the condition, so an id that belongs to another tenant looks
// the same as one that does not exist.
std::optional<Json> Armazem::registro(long long tenant, const std::string& destino, long long id) {
  auto& q = sql("SELECT dados_json FROM registros WHERE tenant_id = ? AND destino = ? AND id = ?");
  q.bind(1, static_cast<int64_t>(tenant));
  q.bind(2, destino);
  q.bind(3, static_cast<int64_t>(id));
  if (!q.executeStep()) return std::nullopt;
  return Json::parse(q.getColumn(0).getString());
}

// An id that matches no row is not an error: nothing changes and the caller is not told.
void Armazem::atualizarRegistro(long long tenant, const std::string& destino, long long id,
                                const std::string& dadosJson) {
  auto& q =
      sql("UPDATE registros SET dados_json = ?, atualizado_em = ? WHERE tenant_id = ? AND destino = ? AND id "
          "= ?");
  q.bind(1, dadosJson);
  q.bind(2, comum::agoraIso());
  q.bind(3, static_cast<int64_t>(tenant));
  q.bind(4, destino);
  q.bind(5, static_cast<int64_t>(id));
  q.exec();
}

bool Armazem::excluirRegistro(long long tenant, const std::string& destino, long long id) {
  auto& q = sql("DELETE FROM registros WHERE tenant_id = ? AND destino = ? AND id = ?");
  q.bind(1, static_cast<int64_t>(tenant));
  q.bind(2, destino);
  q.bind(3, static_cast<int64_t>(id));
  // exec() returns the number of rows changed, so false means there was no such record.
  return q.exec() > 0;
}

Json Armazem::registros(long long tenant, const std::string& destino) {
  Json r = Json::array();
  auto& q =
      sql("SELECT id, tenant_id, dados_json FROM registros WHERE destino = ? AND (? = 0 OR tenant_id = ?) "
          "ORDER BY id");
  // The tenant fills two placeholders. With 0 the first test is true for every row and the tenant
  // filter drops out; with 7 only rows of tenant 7 remain.
  q.bind(1, destino);
  q.bind(2, static_cast<int64_t>(tenant));
  q.bind(3, static_cast<int64_t>(tenant));
  while (q.executeStep()) {
    Json e = Json::object();
    e["id"] = q.getColumn(0).getInt64();
    e["tenant_id"] = q.getColumn(1).getInt64();
    e["dados"] = Json::parse(q.getColumn(2).getString());
    r.push_back(std::move(e));
  }
  return r;
}

std::optional<RespostaGuardada> Armazem::respostaGuardada(long long tenant, const std::string& chave) {
  auto& q =
      sql("SELECT metodo, caminho, hash_corpo, status, corpo FROM respostas_importacao WHERE tenant_id = ? "
          "AND chave = ?");
  q.bind(1, static_cast<int64_t>(tenant));
  q.bind(2, chave);
  if (!q.executeStep()) return std::nullopt;
  return RespostaGuardada{q.getColumn(0).getString(), q.getColumn(1).getString(), q.getColumn(2).getString(),
                          q.getColumn(3).getInt(), q.getColumn(4).getString()};
}

// A plain INSERT, unlike the one for sessions: a second answer under the same tenant and key
// breaks the primary key and throws, so the first answer is never overwritten.
void Armazem::guardarResposta(long long tenant, const std::string& chave, const RespostaGuardada& r) {
  auto& q =
      sql("INSERT INTO respostas_importacao (tenant_id, chave, metodo, caminho, hash_corpo, status, corpo, "
          "criado_em) "
          "VALUES (?, ?, ?, ?, ?, ?, ?, ?)");
  q.bind(1, static_cast<int64_t>(tenant));
  q.bind(2, chave);
  q.bind(3, r.metodo);
  q.bind(4, r.caminho);
  q.bind(5, r.hashCorpo);
  q.bind(6, r.status);
  q.bind(7, r.corpo);
  q.bind(8, comum::agoraIso());
  q.exec();
}

long long Armazem::inserirJob(long long tenant, const std::string& dadosJson) {
  const std::string agora = comum::agoraIso();
  auto& q = sql("INSERT INTO jobs (tenant_id, dados_json, criado_em, atualizado_em) VALUES (?, ?, ?, ?)");
  q.bind(1, static_cast<int64_t>(tenant));
  q.bind(2, dadosJson);
  q.bind(3, agora);
  q.bind(4, agora);
  q.exec();
  return m_db.getLastInsertRowid();
}

// The tenant is checked along with the id, so a job can be read only through its own tenant.
std::optional<Json> Armazem::job(long long tenant, long long id) {
  auto& q = sql("SELECT dados_json FROM jobs WHERE tenant_id = ? AND id = ?");
  q.bind(1, static_cast<int64_t>(tenant));
  q.bind(2, static_cast<int64_t>(id));
  if (!q.executeStep()) return std::nullopt;
  return Json::parse(q.getColumn(0).getString());
}

// Replaces the whole JSON text; nothing is merged with what was stored before.
void Armazem::atualizarJob(long long tenant, long long id, const std::string& dadosJson) {
  auto& q = sql("UPDATE jobs SET dados_json = ?, atualizado_em = ? WHERE tenant_id = ? AND id = ?");
  q.bind(1, dadosJson);
  q.bind(2, comum::agoraIso());
  q.bind(3, static_cast<int64_t>(tenant));
  q.bind(4, static_cast<int64_t>(id));
  q.exec();
}

}  // namespace quarvo::plataforma
