#include "nucleo/banco/banco.h"

#include <sqlite3.h>

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Exception.h>
#include <SQLiteCpp/Statement.h>

#include <string>
#include <unordered_map>
#include <utility>

#include "host/pastas.h"
#include "nucleo/banco/esquema.h"
#include "nucleo/banco/log_agrupado.h"

namespace quarvo::banco {

namespace {

constexpr int kEsperaPadraoMs = 5000;
// Enough for every statement the store writes plus the bulk chunks in use; beyond it the cache
// starts over rather than growing with ad-hoc statements.
constexpr std::size_t kLimiteCache = 256;

[[noreturn]] void relancar(const SQLite::Exception& e) {
  throw ErroBanco(e.what(), e.getExtendedErrorCode());
}

// Leaves a cached statement ready for its next use whatever happened: no open read, no
// bindings pointing at the caller's strings.
class UsoDeComando {
 public:
  explicit UsoDeComando(SQLite::Statement& st) : m_st(st) {}
  ~UsoDeComando() {
    m_st.tryReset();
    try {
      m_st.clearBindings();
    } catch (...) {
    }
  }
  UsoDeComando(const UsoDeComando&) = delete;
  UsoDeComando& operator=(const UsoDeComando&) = delete;

 private:
  SQLite::Statement& m_st;
};

// Text is bound without a copy: the caller's values outlive the statement's use, and the
// bindings are cleared before the statement is used again.
void vincularValor(SQLite::Statement& st, int indice, const Valor& valor) {
  std::visit(
      [&](const auto& v) {
        using T = std::decay_t<decltype(v)>;
        if constexpr (std::is_same_v<T, std::monostate>)
          st.bind(indice);
        else if constexpr (std::is_same_v<T, std::string>)
          st.bindNoCopy(indice, v);
        else
          st.bind(indice, v);
      },
      valor.variante());
}

}  // namespace

struct Banco::Impl {
  std::filesystem::path arquivo;
  SQLite::Database db;
  // Looked up by the caller's text as is: no key string is built for a statement already cached.
  struct HashTexto {
    using is_transparent = void;
    std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
  };
  std::unordered_map<std::string, std::unique_ptr<SQLite::Statement>, HashTexto, std::equal_to<>> cache;
  int profundidade = 0;  // open transaction levels (BEGIN, then savepoints)
  Rastreio rastreio;

  explicit Impl(const std::filesystem::path& caminho)
      : arquivo(caminho),
        db(caminho, SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE | SQLite::OPEN_NOMUTEX, kEsperaPadraoMs,
           nomeVfs()) {}

  static std::string nomeVfs() {
    // Process-wide, and only before SQLite starts (later it is refused, harmlessly): a statement
    // inside a transaction keeps its rollback copy in memory up to 4 MiB instead of 64 KiB. Each
    // 200-row chunk of a bulk insert otherwise wrote its copy to a temporary file.
    static const bool configurado = sqlite3_config(SQLITE_CONFIG_STMTJRNL_SPILL, 4 << 20) == SQLITE_OK;
    (void)configurado;
    const char* nome = vfsLogAgrupado();
    return nome ? nome : "";
  }

  SQLite::Statement& preparar(std::string_view sql) {
    if (auto it = cache.find(sql); it != cache.end()) return *it->second;
    if (cache.size() >= kLimiteCache) cache.clear();
    std::string chave(sql);
    auto st = std::make_unique<SQLite::Statement>(db, chave);
    auto& ref = *st;
    cache.emplace(std::move(chave), std::move(st));
    return ref;
  }

  static void vincular(SQLite::Statement& st, const std::vector<Valor>& parametros) {
    const int esperados = st.getBindParameterCount();
    if (static_cast<std::size_t>(esperados) != parametros.size())
      throw ErroBanco("Quantidade de parâmetros (" + std::to_string(parametros.size()) +
                      ") diferente da esperada pelo comando (" + std::to_string(esperados) + ")");
    int i = 1;
    for (const auto& p : parametros) vincularValor(st, i++, p);
  }

  void rastrear(std::string_view sql) {
    if (rastreio) rastreio(sql);
  }

  // Runs a statement of the store itself, without parameters.
  void executarInterno(std::string_view sql) {
    auto& st = preparar(sql);
    UsoDeComando uso(st);
    rastrear(sql);
    while (st.executeStep()) {
    }
  }
};

Banco::Banco(std::unique_ptr<Impl> impl) : m_impl(std::move(impl)) {}

Banco::~Banco() {
  // Statements first: the connection closes only once none is left.
  m_impl->cache.clear();
}

std::unique_ptr<Banco> Banco::abrir(const std::filesystem::path& arquivo) {
  try {
    auto impl = std::make_unique<Impl>(arquivo);
    for (auto sql : pragmasAbertura()) impl->executarInterno(sql);
    // Checkpoints (the only moments WAL with synchronous NORMAL waits for the disk) every
    // ~40 MB of log instead of every ~4 MB: the engine's workers write one small transaction
    // per row outcome, and fsyncs every few hundred of them cost more than the writes.
    // A connection setting; the file's format is unchanged.
    impl->executarInterno("PRAGMA wal_autocheckpoint = 10000");
    // A page cache of up to 32 MiB instead of 2 MiB: a 1,000-row insert with keys in no order
    // dirties about a thousand index pages, and a smaller cache spills them into the log in the
    // middle of the transaction and rewrites them there one by one.
    impl->executarInterno("PRAGMA cache_size = -32768");
    for (auto sql : migracoes()) impl->executarInterno(sql);
    for (const auto& c : colunasAcrescentadas()) {
      // Names come from the fixed schema list, never from outside.
      SQLite::Statement existe(impl->db, "SELECT 1 FROM pragma_table_info(?) WHERE name = ?");
      existe.bind(1, std::string(c.tabela));
      existe.bind(2, std::string(c.coluna));
      if (!existe.executeStep())
        impl->executarInterno("ALTER TABLE " + std::string(c.tabela) + " ADD COLUMN " +
                              std::string(c.coluna) + " " + std::string(c.tipo));
    }
    return std::unique_ptr<Banco>(new Banco(std::move(impl)));
  } catch (const SQLite::Exception& e) {
    relancar(e);
  }
}

Banco& Banco::local() {
  struct Abertura {
    std::unique_ptr<Banco> banco;
    std::string erro;
  };
  // A function-local static is built exactly once, and threads that arrive meanwhile wait
  // for it; the outcome, success or failure, is kept for the rest of the run.
  static const Abertura abertura = [] {
    Abertura a;
    try {
      const auto caminho = host::caminhoBancoLocal();
      if (!caminho) throw ErroBanco("Não foi possível determinar a pasta de dados do usuário");
      a.banco = abrir(*caminho);
    } catch (const std::exception& e) {
      a.erro = e.what();
    }
    return a;
  }();
  if (!abertura.banco) throw ErroBanco(abertura.erro);
  return *abertura.banco;
}

const std::filesystem::path& Banco::arquivo() const {
  return m_impl->arquivo;
}

ResultadoExecucao Banco::executarSql(std::string_view sql, const std::vector<Valor>& parametros) {
  std::lock_guard trava(m_mutex);
  try {
    auto& st = m_impl->preparar(sql);
    UsoDeComando uso(st);
    Impl::vincular(st, parametros);
    m_impl->rastrear(sql);
    while (st.executeStep()) {
    }
    ResultadoExecucao r;
    sqlite3* db = m_impl->db.getHandle();
    if (st.getColumnCount() == 0) r.rowsAffected = sqlite3_changes(db);
    if (const auto id = sqlite3_last_insert_rowid(db); id != 0) r.lastInsertId = id;
    return r;
  } catch (const SQLite::Exception& e) {
    relancar(e);
  }
}

namespace {

Valor lerColuna(const SQLite::Column& c) {
  switch (c.getType()) {
    case SQLITE_INTEGER:
      return Valor(static_cast<std::int64_t>(c.getInt64()));
    case SQLITE_FLOAT:
      return Valor(c.getDouble());
    case SQLITE_NULL:
      return Valor();
    default:  // text, and blobs read as their bytes
      return Valor(c.getString());
  }
}

}  // namespace

std::vector<LinhaSql> Banco::consultarSql(std::string_view sql, const std::vector<Valor>& parametros) {
  std::lock_guard trava(m_mutex);
  try {
    auto& st = m_impl->preparar(sql);
    UsoDeComando uso(st);
    Impl::vincular(st, parametros);
    m_impl->rastrear(sql);
    const int n = st.getColumnCount();
    auto nomes = std::make_shared<std::vector<std::string>>();
    nomes->reserve(n);
    for (int i = 0; i < n; ++i) nomes->emplace_back(st.getColumnName(i));
    std::shared_ptr<const std::vector<std::string>> colunas = std::move(nomes);
    std::vector<LinhaSql> linhas;
    while (st.executeStep()) {
      std::vector<Valor> valores;
      valores.reserve(n);
      for (int i = 0; i < n; ++i) valores.push_back(lerColuna(st.getColumn(i)));
      linhas.emplace_back(colunas, std::move(valores));
    }
    return linhas;
  } catch (const SQLite::Exception& e) {
    relancar(e);
  }
}

std::optional<LinhaSql> Banco::consultarUm(std::string_view sql, const std::vector<Valor>& parametros) {
  std::lock_guard trava(m_mutex);
  try {
    auto& st = m_impl->preparar(sql);
    UsoDeComando uso(st);
    Impl::vincular(st, parametros);
    m_impl->rastrear(sql);
    if (!st.executeStep()) return std::nullopt;
    const int n = st.getColumnCount();
    auto nomes = std::make_shared<std::vector<std::string>>();
    std::vector<Valor> valores;
    nomes->reserve(n);
    valores.reserve(n);
    for (int i = 0; i < n; ++i) {
      nomes->emplace_back(st.getColumnName(i));
      valores.push_back(lerColuna(st.getColumn(i)));
    }
    return LinhaSql(std::move(nomes), std::move(valores));
  } catch (const SQLite::Exception& e) {
    relancar(e);
  }
}

void Banco::iniciarTransacao() {
  try {
    if (m_impl->profundidade == 0)
      m_impl->executarInterno("BEGIN");
    else
      m_impl->executarInterno("SAVEPOINT nivel" + std::to_string(m_impl->profundidade));
    ++m_impl->profundidade;
  } catch (const SQLite::Exception& e) {
    relancar(e);
  }
}

void Banco::confirmarTransacao() {
  try {
    if (m_impl->profundidade == 1)
      m_impl->executarInterno("COMMIT");
    else
      m_impl->executarInterno("RELEASE nivel" + std::to_string(m_impl->profundidade - 1));
    --m_impl->profundidade;
  } catch (const SQLite::Exception& e) {
    relancar(e);  // still open: emTransacao rolls it back
  }
}

void Banco::desfazerTransacao() noexcept {
  const int nivel = m_impl->profundidade - 1;
  --m_impl->profundidade;
  try {
    // SQLite may already have rolled the whole transaction back itself (disk full, I/O error):
    // then there is nothing left to undo, at any level.
    if (sqlite3_get_autocommit(m_impl->db.getHandle())) return;
    if (nivel == 0) {
      m_impl->executarInterno("ROLLBACK");
    } else {
      const std::string sp = "nivel" + std::to_string(nivel);
      m_impl->executarInterno("ROLLBACK TO " + sp);
      m_impl->executarInterno("RELEASE " + sp);
    }
  } catch (...) {
    // The block's own failure is what the caller must see.
  }
}

void Banco::inserirEmMassa(std::string_view tabela, const std::vector<std::string>& colunas,
                           const std::vector<std::vector<Valor>>& linhas, std::size_t tamanhoBloco) {
  if (colunasDaTabela(tabela).empty()) throw ErroBanco("Tabela desconhecida: " + std::string(tabela));
  if (colunas.empty()) throw ErroBanco("Nenhuma coluna informada para " + std::string(tabela));
  for (const auto& c : colunas)
    if (!ehColuna(tabela, c))
      throw ErroBanco("Coluna desconhecida na tabela " + std::string(tabela) + ": " + c);
  for (const auto& l : linhas)
    if (l.size() != colunas.size())
      throw ErroBanco("Linha com " + std::to_string(l.size()) + " valores para " +
                      std::to_string(colunas.size()) + " colunas em " + std::string(tabela));
  if (linhas.empty()) return;
  if (tamanhoBloco == 0) tamanhoBloco = 200;

  std::string inicio = "INSERT OR REPLACE INTO " + std::string(tabela) + " (";
  std::string grupo = "(";
  for (std::size_t i = 0; i < colunas.size(); ++i) {
    if (i) {
      inicio += ", ";
      grupo += ",";
    }
    inicio += colunas[i];
    grupo += "?";
  }
  inicio += ") VALUES ";
  grupo += ")";

  emTransacao([&] {
    try {
      std::string sql;
      std::size_t linhasNoSql = 0;
      for (std::size_t pos = 0; pos < linhas.size(); pos += tamanhoBloco) {
        const std::size_t n = std::min(tamanhoBloco, linhas.size() - pos);
        if (n != linhasNoSql) {
          sql = inicio;
          sql.reserve(inicio.size() + n * (grupo.size() + 1));
          for (std::size_t i = 0; i < n; ++i) {
            if (i) sql += ',';
            sql += grupo;
          }
          linhasNoSql = n;
        }
        auto& st = m_impl->preparar(sql);
        UsoDeComando uso(st);
        int indice = 1;
        for (std::size_t r = pos; r < pos + n; ++r)
          for (const auto& v : linhas[r]) vincularValor(st, indice++, v);
        m_impl->rastrear(sql);
        while (st.executeStep()) {
        }
      }
    } catch (const SQLite::Exception& e) {
      relancar(e);
    }
  });
}

void Banco::definirEsperaBloqueio(std::chrono::milliseconds espera) {
  std::lock_guard trava(m_mutex);
  try {
    m_impl->db.setBusyTimeout(static_cast<int>(espera.count()));
  } catch (const SQLite::Exception& e) {
    relancar(e);
  }
}

void Banco::definirRastreio(Rastreio rastreio) {
  std::lock_guard trava(m_mutex);
  m_impl->rastreio = std::move(rastreio);
}

}  // namespace quarvo::banco
