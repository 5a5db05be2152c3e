#pragma once
// The stand-in's SQLite storage ("plataforma.db" in the data folder): sessions (only a hash of
// each token), records of every destination with their natural keys, the answers kept for
// X-Import-Key replays, and job records. Every record belongs to one tenant.
//
// Writes are committed in groups: a transaction stays open and a background thread commits
// it every kIntervaloGrupo (and the destructor commits the rest), so a burst of requests costs
// one write of the file instead of one per request. A request that must be atomic opens an
// Escrita (a savepoint inside that transaction). Everything is visible to this process at
// once; what a crash loses is at most the last interval.
//
// Threads: one connection; callers hold mutex() around every call (an Escrita holds it).
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <SQLiteCpp/SQLiteCpp.h>
#include <nlohmann/json.hpp>

namespace quarvo::plataforma {

using Json = nlohmann::ordered_json;

struct SessaoGravada {
  std::string tokenHash;
  long long usuarioId = 0;
  long long tenantId = 0;
};

struct RespostaGuardada {
  std::string metodo;
  std::string caminho;
  std::string hashCorpo;
  int status = 0;
  std::string corpo;
};

class Armazem {
 public:
  static constexpr std::chrono::milliseconds kIntervaloGrupo{20};

  // Creates the folder and the schema when missing. Throws SQLite::Exception.
  explicit Armazem(const std::filesystem::path& pasta);
  // Commits what is pending.
  ~Armazem();

  // Holds the storage for one atomic group of writes: confirmar() keeps them; leaving
  // without it (an exception) undoes them.
  class Escrita {
   public:
    explicit Escrita(Armazem& armazem);
    ~Escrita();
    void confirmar();
    Escrita(const Escrita&) = delete;
    Escrita& operator=(const Escrita&) = delete;

   private:
    std::unique_lock<std::mutex> m_trava;
    Armazem& m_armazem;
    bool m_confirmada = false;
  };

  std::mutex& mutex() { return m_mutex; }
  SQLite::Database& db() { return m_db; }

  void gravarSessao(const SessaoGravada& s);
  std::vector<SessaoGravada> sessoes();

  std::optional<long long> registroPorChave(long long tenant, const std::string& destino,
                                            const std::string& chave);
  long long inserirRegistro(long long tenant, const std::string& destino, const std::string& dadosJson);
  void inserirChaves(long long tenant, const std::string& destino, long long id,
                     const std::vector<std::string>& chaves);
  void removerChaves(long long tenant, const std::string& destino, long long id);
  std::optional<Json> registro(long long tenant, const std::string& destino, long long id);
  void atualizarRegistro(long long tenant, const std::string& destino, long long id,
                         const std::string& dadosJson);
  bool excluirRegistro(long long tenant, const std::string& destino, long long id);
  // Every record of a destination (tenant 0: of every tenant), oldest first, each as
  // {"id", "tenant_id", "dados"}.
  Json registros(long long tenant, const std::string& destino);

  std::optional<RespostaGuardada> respostaGuardada(long long tenant, const std::string& chave);
  void guardarResposta(long long tenant, const std::string& chave, const RespostaGuardada& r);

  long long inserirJob(long long tenant, const std::string& dadosJson);
  std::optional<Json> job(long long tenant, long long id);
  void atualizarJob(long long tenant, long long id, const std::string& dadosJson);

 private:
  SQLite::Statement& sql(const char* texto);
  void abrirGrupo();   // with m_mutex held
  void fecharGrupo();  // with m_mutex held
  void lacoDeGrupos();

  std::mutex m_mutex;
  SQLite::Database m_db;
  std::map<const char*, std::unique_ptr<SQLite::Statement>> m_comandos;
  bool m_grupoAberto = false;
  bool m_encerrar = false;
  std::condition_variable m_sinal;
  std::thread m_confirmador;
};

}  // namespace quarvo::plataforma
