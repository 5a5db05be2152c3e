#pragma once
// Shared by the command-line tests: runs the built `importador` with a private HOME, XDG
// folders and data folder (nothing touches the real user's files, session or keyring), and
// starts the stand-in platform on a free port, pointing the program at it with QUARVO_API
// (nothing listens on a fixed port, so test programs and a running demo never meet).
// Every wait has a deadline and fails with what it waited for.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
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

#include "apoio/pasta_temporaria.h"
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

// The address programs run by a CasaTemporaria talk to: the stand-in's once it runs, else a
// port where nothing listens (never the build's fixed address, where a demo may be running).
inline std::string& enderecoPlataformaCli() {
  static std::string e = "http://127.0.0.1:1";
  return e;
}

// The stand-in with the demo seed (demo@exemplo.com.br; its password is the --senha-demo
// setting, kept at its default here), started once per test program on a free port; every
// CasaTemporaria points the program at it (QUARVO_API). A stand-in that could not start is
// not tried again: the program's remaining tests fail at once with the first failure's text.
class PlataformaDoBuild {
 public:
  static constexpr const char* kSenhaDemo = "quarvo-demo";

  PlataformaDoBuild() {
    OpcoesPlataformaTeste o;
    o.sementeDemo = true;
    o.argumentos = {"--senha-demo", kSenhaDemo};
    m_plataforma = std::make_unique<PlataformaTeste>(o);
    enderecoPlataformaCli() = m_plataforma->url();
  }
  PlataformaTeste& operator*() { return *m_plataforma; }
  PlataformaTeste* operator->() { return m_plataforma.get(); }

 private:
  std::unique_ptr<PlataformaTeste> m_plataforma;
};

inline PlataformaDoBuild& plataformaDoBuild() {
  static std::optional<std::string> falha;
  if (falha) throw std::runtime_error("a plataforma de teste não iniciou antes: " + *falha);
  try {
    static PlataformaDoBuild p;
    return p;
  } catch (const std::exception& e) {
    falha = e.what();
    throw;
  }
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
    for (const char* p : {"casa", "dados", "config", "estado", "cache", "run", "quarvo"})
      fs::create_directories(m_raiz / p);
    fs::permissions(m_raiz / "run", fs::perms::owner_all, fs::perm_options::replace);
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

  // How long one program may run before the test gives up on it (and kills it).
  std::chrono::seconds prazo{300};

  SaidaCli rodarPrograma(const std::string& programa, const std::vector<std::string>& argumentos,
                         const std::string& entrada) const {
    const pid_t pid = iniciarPrograma(programa, argumentos, entrada, "");
    std::string descricao = fs::path(programa).filename().string();
    for (const auto& a : argumentos) descricao += " " + a;
    const int status = esperarProcesso(pid, prazo, descricao);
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
    vars["QUARVO_API"] = enderecoPlataformaCli();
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

  PastaTemporaria m_pasta{"quarvo-cli"};
  fs::path m_raiz = m_pasta.caminho();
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
    const int status = esperarProcesso(inicio, std::chrono::seconds(30), "dbus-daemon --session --fork");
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
      pararProcesso(m_pidCofre);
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
