#pragma once
// Shared by the command-line tests: runs the built `importador` with a private HOME, XDG
// folders and data folder (nothing touches the real user's files, session or keyring), and
// starts the stand-in platform on the address this build talks to.
//
// The build's platform address is fixed (IMPORTADOR_API_BASE, read from the build's CMake
// cache), so only one stand-in can serve it at a time: PlataformaDoBuild holds a lock file for
// that port while it lives, and test programs running at once take turns.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "apoio/plataforma_teste.h"

extern char** environ;

namespace quarvo::teste {

namespace fs = std::filesystem;

inline std::string lerArquivoTexto(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// The API base address of this build ("http://127.0.0.1:6206" in development builds).
inline std::string enderecoDoBuild() {
  std::istringstream cache(lerArquivoTexto(fs::path(QUARVO_BIN_DIR) / "CMakeCache.txt"));
  const std::string chave = "IMPORTADOR_API_BASE:STRING=";
  for (std::string linha; std::getline(cache, linha);)
    if (linha.rfind(chave, 0) == 0) return linha.substr(chave.size());
  return "http://127.0.0.1:6206";
}

inline int portaDoBuild() {
  const std::string base = enderecoDoBuild();
  return std::stoi(base.substr(base.rfind(':') + 1));
}

// The stand-in on the build's port, started once per test program with the demo seed
// (demo@exemplo.com.br; its password is the --senha-demo setting, kept at its default here).
class PlataformaDoBuild {
 public:
  static constexpr const char* kSenhaDemo = "quarvo-demo";

  PlataformaDoBuild() {
    const std::string trava =
        (fs::temp_directory_path() / ("quarvo-plataforma-" + std::to_string(portaDoBuild()) + ".lock"))
            .string();
    m_trava = ::open(trava.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    if (m_trava < 0 || ::flock(m_trava, LOCK_EX) != 0)
      throw std::runtime_error("não foi possível travar " + trava);
    OpcoesPlataformaTeste o;
    o.sementeDemo = true;
    o.argumentos = {"--porta", std::to_string(portaDoBuild()), "--senha-demo", kSenhaDemo};
    // Someone else's stand-in may still be leaving the port: try for a while.
    for (int tentativa = 0;; ++tentativa) {
      try {
        m_plataforma = std::make_unique<PlataformaTeste>(o);
        break;
      } catch (const std::exception& e) {
        if (tentativa >= 20)
          throw std::runtime_error(std::string("a porta da plataforma do build está ocupada: ") + e.what());
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
      }
    }
  }
  ~PlataformaDoBuild() {
    m_plataforma.reset();
    if (m_trava >= 0) ::close(m_trava);
  }
  PlataformaTeste& operator*() { return *m_plataforma; }
  PlataformaTeste* operator->() { return m_plataforma.get(); }

 private:
  int m_trava = -1;
  std::unique_ptr<PlataformaTeste> m_plataforma;
};

inline PlataformaDoBuild& plataformaDoBuild() {
  static PlataformaDoBuild p;
  return p;
}

struct SaidaCli {
  int codigo = -1;
  std::string saida;  // standard output
  std::string erro;   // standard error
};

// A private home for the program: HOME, XDG folders and the data folder inside a temporary
// folder, no session bus (so no keyring), no credentials in the environment.
class CasaTemporaria {
 public:
  CasaTemporaria() {
    std::string modelo = (fs::temp_directory_path() / "quarvo-cli-XXXXXX").string();
    if (!mkdtemp(modelo.data())) throw std::runtime_error("mkdtemp falhou");
    m_raiz = modelo;
    for (const char* p : {"casa", "dados", "config", "estado", "cache", "run", "quarvo"})
      fs::create_directories(m_raiz / p);
    fs::permissions(m_raiz / "run", fs::perms::owner_all, fs::perm_options::replace);
  }
  ~CasaTemporaria() {
    std::error_code e;
    fs::remove_all(m_raiz, e);
  }
  CasaTemporaria(const CasaTemporaria&) = delete;
  CasaTemporaria& operator=(const CasaTemporaria&) = delete;

  const fs::path& raiz() const { return m_raiz; }
  // The program's data folder: importador.db and armazenamento.json.
  fs::path pastaDados() const { return m_raiz / "quarvo"; }

  // Variables added to (or, with an empty value, removed from) the program's environment.
  std::map<std::string, std::string> extras;

  // Runs `importador` with these arguments; `entrada` is its standard input.
  SaidaCli rodar(const std::vector<std::string>& argumentos, const std::string& entrada = "") const {
    return rodarPrograma(std::string(QUARVO_BIN_DIR) + "/importador", argumentos, entrada);
  }

  SaidaCli rodarPrograma(const std::string& programa, const std::vector<std::string>& argumentos,
                         const std::string& entrada) const {
    const pid_t pid = iniciarPrograma(programa, argumentos, entrada, "");
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    SaidaCli s;
    s.codigo = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    s.saida = lerArquivoTexto(m_raiz / "stdout");
    s.erro = lerArquivoTexto(m_raiz / "stderr");
    return s;
  }

  // Starts a program in this home without waiting; `sufixo` names its own stdin/stdout/stderr
  // files. Answers its pid; the caller waits for it.
  pid_t iniciarPrograma(const std::string& programa, const std::vector<std::string>& argumentos,
                        const std::string& entrada, const std::string& sufixo = "-fundo") const {
    const fs::path pEntrada = m_raiz / ("stdin" + sufixo), pSaida = m_raiz / ("stdout" + sufixo),
                   pErro = m_raiz / ("stderr" + sufixo);
    std::ofstream(pEntrada, std::ios::binary) << entrada;
    std::vector<std::string> args = {programa};
    args.insert(args.end(), argumentos.begin(), argumentos.end());
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    std::vector<std::string> env = ambiente();
    std::vector<char*> envp;
    for (auto& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);

    posix_spawn_file_actions_t acoes;
    posix_spawn_file_actions_init(&acoes);
    posix_spawn_file_actions_addopen(&acoes, STDIN_FILENO, pEntrada.c_str(), O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&acoes, STDOUT_FILENO, pSaida.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0600);
    posix_spawn_file_actions_addopen(&acoes, STDERR_FILENO, pErro.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0600);
    pid_t pid = -1;
    const int falha = posix_spawn(&pid, programa.c_str(), &acoes, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&acoes);
    if (falha != 0) throw std::runtime_error("não foi possível rodar " + programa);
    return pid;
  }

 private:
  std::vector<std::string> ambiente() const {
    std::map<std::string, std::string> vars;
    for (char** e = environ; *e; ++e) {
      const std::string v = *e;
      const auto igual = v.find('=');
      if (igual == std::string::npos) continue;
      const std::string nome = v.substr(0, igual);
      if (nome.rfind("QUARVO_", 0) == 0 || nome.rfind("XDG_", 0) == 0 || nome == "HOME" ||
          nome == "DBUS_SESSION_BUS_ADDRESS")
        continue;
      vars[nome] = v.substr(igual + 1);
    }
    vars["HOME"] = (m_raiz / "casa").string();
    vars["XDG_DATA_HOME"] = (m_raiz / "dados").string();
    vars["XDG_CONFIG_HOME"] = (m_raiz / "config").string();
    vars["XDG_STATE_HOME"] = (m_raiz / "estado").string();
    vars["XDG_CACHE_HOME"] = (m_raiz / "cache").string();
    vars["XDG_RUNTIME_DIR"] = (m_raiz / "run").string();
    vars["QUARVO_PASTA_DADOS"] = pastaDados().string();
    for (const auto& [k, v] : extras) {
      if (v.empty())
        vars.erase(k);
      else
        vars[k] = v;
    }
    std::vector<std::string> r;
    for (const auto& [k, v] : vars) r.push_back(k + "=" + v);
    return r;
  }

  fs::path m_raiz;
};

// A keyring of the test's own: a private session bus and a Secret Service (gnome-keyring) on
// it, unlocked, so the program can seal a session as on a desktop. Programs run through the
// home see the bus once this exists. Both daemons are stopped when it goes.
class CofreTeste {
 public:
  // Whether this machine has the programs (a test without them is skipped).
  static bool disponivel() {
    return fs::exists("/usr/bin/gnome-keyring-daemon") && fs::exists("/usr/bin/dbus-daemon") &&
           fs::exists("/usr/bin/dbus-send");
  }

  explicit CofreTeste(CasaTemporaria& casa) : m_casa(casa) {
    // Its own output files: the forked bus keeps writing its notices to them.
    const pid_t inicio = casa.iniciarPrograma(
        "/usr/bin/dbus-daemon", {"--session", "--fork", "--nopidfile", "--print-address=1", "--print-pid=1"},
        "", "-bus");
    int status = 0;
    while (waitpid(inicio, &status, 0) < 0 && errno == EINTR) {
    }
    std::istringstream linhas(lerArquivoTexto(casa.raiz() / "stdout-bus"));
    std::string endereco, pid;
    std::getline(linhas, endereco);
    std::getline(linhas, pid);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || endereco.empty() || pid.empty())
      throw std::runtime_error("dbus-daemon não iniciou: " + lerArquivoTexto(casa.raiz() / "stderr-bus"));
    m_pidBus = std::stoi(pid);
    casa.extras["DBUS_SESSION_BUS_ADDRESS"] = endereco;
    // The keyring's password comes on standard input; "--unlock" creates the login keyring.
    m_pidCofre = casa.iniciarPrograma("/usr/bin/gnome-keyring-daemon",
                                      {"--foreground", "--unlock", "--components=secrets"}, "senha-do-cofre");
    const auto limite = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (std::chrono::steady_clock::now() < limite) {
      const SaidaCli r = casa.rodarPrograma(
          "/usr/bin/dbus-send",
          {"--session", "--print-reply", "--dest=org.freedesktop.DBus", "/org/freedesktop/DBus",
           "org.freedesktop.DBus.NameHasOwner", "string:org.freedesktop.secrets"},
          "");
      if (r.saida.find("boolean true") != std::string::npos) return;
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    parar();
    throw std::runtime_error("o gnome-keyring não respondeu no barramento");
  }
  ~CofreTeste() { parar(); }
  CofreTeste(const CofreTeste&) = delete;
  CofreTeste& operator=(const CofreTeste&) = delete;

 private:
  void parar() {
    if (m_pidCofre > 0) {
      kill(m_pidCofre, SIGTERM);
      int status = 0;
      waitpid(m_pidCofre, &status, 0);
      m_pidCofre = -1;
    }
    if (m_pidBus > 0) {
      kill(m_pidBus, SIGTERM);  // forked away from us: not our child to wait for
      m_pidBus = -1;
    }
    m_casa.extras.erase("DBUS_SESSION_BUS_ADDRESS");
  }

  CasaTemporaria& m_casa;
  pid_t m_pidBus = -1;
  pid_t m_pidCofre = -1;
};

}  // namespace quarvo::teste
