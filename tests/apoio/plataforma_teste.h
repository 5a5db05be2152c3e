#pragma once
// Starts the stand-in platform (QUARVO_BIN_DIR "/plataforma" with --testes) on a free loopback
// port, with a temporary data folder and a seed, for tests and benchmarks that talk to it over
// real HTTP; stops it and removes the folder when destroyed. Helpers reach the test-only
// routes (the one-time code sent, QR scan/approve/deny, the request log, fault injection, the
// server clock, stored records). Failures throw std::runtime_error; no GoogleTest dependency.
//
//   quarvo::teste::PlataformaTeste p;             // default seed: sementePadraoTeste()
//   quarvo::api::ClienteApi cliente(p.url(), p.politica());
//
// Threads: one owner; the helpers may be called from any thread.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "host/http.h"

extern char** environ;

namespace quarvo::teste {

using Json = nlohmann::ordered_json;

// Waits for a child process for at most `prazo`; past it, kills the child and throws with
// what was waited for. Answers the wait status.
inline int esperarProcesso(pid_t pid, std::chrono::milliseconds prazo, const std::string& descricao) {
  const auto limite = std::chrono::steady_clock::now() + prazo;
  int status = 0;
  for (;;) {
    const pid_t r = waitpid(pid, &status, WNOHANG);
    if (r == pid) return status;
    if (r < 0 && errno != EINTR) throw std::runtime_error("não foi possível esperar por " + descricao);
    if (std::chrono::steady_clock::now() >= limite) {
      kill(pid, SIGKILL);
      waitpid(pid, &status, 0);
      throw std::runtime_error(
          descricao + " não terminou em " +
          std::to_string(std::chrono::duration_cast<std::chrono::seconds>(prazo).count()) + " s");
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

// Asks a child to end (SIGTERM), and kills it when it has not ended after 5 s.
inline void pararProcesso(pid_t pid) {
  kill(pid, SIGTERM);
  int status = 0;
  for (int i = 0; i < 500; ++i) {
    if (waitpid(pid, &status, WNOHANG) == pid) return;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  kill(pid, SIGKILL);
  waitpid(pid, &status, 0);
}

// Two tenants. Tenant 1 ("demo"): ana@exemplo.com.br (password "senha-ana", channels e-mail,
// SMS and WhatsApp) and bia@exemplo.com.br ("senha-bia", e-mail only). Tenant 2 ("outra"):
// caio@exemplo.com.br ("senha-caio"). Classes 42 and 43 of tenant 1 and 90 of tenant 2; lookup
// sources "formandos" (by class) and "cursos"; kids_criancas unavailable.
inline Json sementePadraoTeste() {
  return Json::parse(R"({
    "tenants": [{"id": 1, "name": "Demo", "code": "demo"}, {"id": 2, "name": "Outra", "code": "outra"}],
    "users": [
      {"id": 1, "tenant_id": 1, "email": "ana@exemplo.com.br", "password": "senha-ana", "name": "Ana Souza",
       "username": "ana", "phone": "+5511988887777", "channels": ["email", "sms", "whatsapp"], "avatar_url": null},
      {"id": 2, "tenant_id": 1, "email": "bia@exemplo.com.br", "password": "senha-bia", "name": "Bia Lima",
       "username": "bia", "channels": ["email"]},
      {"id": 3, "tenant_id": 2, "email": "caio@exemplo.com.br", "password": "senha-caio", "name": "Caio Dias",
       "username": "caio", "channels": ["email"]}
    ],
    "turmas": [
      {"id": 42, "tenant_id": 1, "nome_turma": "Medicina 2026", "ano_formatura": 2026, "instituicao": "UFX"},
      {"id": 43, "tenant_id": 1, "nome_turma": "Direito — Noturno", "ano_formatura": 2025},
      {"id": 90, "tenant_id": 2, "nome_turma": "Odontologia 2026", "ano_formatura": 2026}
    ],
    "lookups": {
      "formandos": [{"id": 7, "rotulo": "Ana Souza", "turma_id": 42}, {"id": 8, "rotulo": "Bruno Lima", "turma_id": 43}],
      "cursos": [{"id": 1, "rotulo": "Medicina"}, {"id": 2, "rotulo": "Direito"}]
    },
    "unavailable": ["kids_criancas"]
  })");
}

struct OpcoesPlataformaTeste {
  std::optional<Json> semente;          // nullopt: sementePadraoTeste()
  std::vector<std::string> argumentos;  // further options, e.g. {"--validade-qr", "0"}
  bool sementeDemo = false;             // start with the built-in demo seed (no --semente)
  bool rotasDeTeste = true;             // pass --testes
  // Another program in the stand-in's place, and how long to wait for it to tell its port
  // (tests of the helper itself); a failure of such a program is not remembered.
  std::string programa;
  std::chrono::seconds prazoInicio{45};
};

class PlataformaTeste {
 public:
  // Once a stand-in has failed to start in this test program, every later one fails at once
  // with that failure's text: the program's remaining tests end quickly instead of each
  // waiting for a server that will not come.
  explicit PlataformaTeste(OpcoesPlataformaTeste opcoes = {}) : m_opcoes(std::move(opcoes)) {
    if (!falhaDeInicio().empty())
      throw std::runtime_error("a plataforma de teste já não iniciou neste programa: " + falhaDeInicio());
    std::string modelo = (std::filesystem::temp_directory_path() / "quarvo-plataforma-XXXXXX").string();
    if (!mkdtemp(modelo.data())) throw std::runtime_error("mkdtemp falhou");
    m_pasta = modelo;
    std::ofstream(m_pasta / "semente.json")
        << (m_opcoes.semente ? *m_opcoes.semente : sementePadraoTeste()).dump(2);
    try {
      iniciar();
    } catch (const std::exception& e) {
      if (m_opcoes.programa.empty()) falhaDeInicio() = e.what();
      std::error_code erro;
      std::filesystem::remove_all(m_pasta, erro);
      throw;
    }
  }

  ~PlataformaTeste() {
    parar();
    std::error_code erro;
    std::filesystem::remove_all(m_pasta, erro);
  }

  PlataformaTeste(const PlataformaTeste&) = delete;
  PlataformaTeste& operator=(const PlataformaTeste&) = delete;

  const std::string& url() const { return m_url; }
  int porta() const { return m_porta; }
  const std::filesystem::path& pasta() const { return m_pasta; }
  // An allow-list admitting exactly this server.
  host::PoliticaEnderecos politica() const { return host::politicaPorOrigens({m_url}); }

  // Stops the server and starts it again on the same data folder (on a new port).
  void reiniciar() {
    parar();
    iniciar();
  }

  host::RespostaHttp requisitar(const std::string& metodo, const std::string& caminho,
                                const std::optional<Json>& corpo = std::nullopt,
                                host::Cabecalhos cabecalhos = {}) const {
    host::RequisicaoHttp r;
    r.metodo = metodo;
    r.url = m_url + caminho;
    r.cabecalhos = std::move(cabecalhos);
    if (corpo) {
      r.corpo = corpo->dump();
      r.cabecalhos.emplace_back("Content-Type", "application/json");
    }
    return host::enviarHttp(r, politica());
  }

  // The parsed answer of a request that must succeed.
  Json json(const std::string& metodo, const std::string& caminho,
            const std::optional<Json>& corpo = std::nullopt, host::Cabecalhos cabecalhos = {}) const {
    const auto r = requisitar(metodo, caminho, corpo, std::move(cabecalhos));
    if (r.status < 200 || r.status >= 300)
      throw std::runtime_error(metodo + " " + caminho + " -> " + std::to_string(r.status) + " " + r.corpo);
    return r.corpo.empty() ? Json(nullptr) : Json::parse(r.corpo);
  }

  // The `data` of a password sign-in (access_token, user, tenant).
  Json entrar(const std::string& email, const std::string& senha) const {
    return json("POST", "/api/membership/auth/login", Json{{"username", email}, {"password", senha}})["data"];
  }

  // Authorization, X-Tenant-Id and X-Client-App of a sign-in's `data`.
  static host::Cabecalhos cabecalhosDe(const Json& data) {
    return {{"Authorization", "Bearer " + data["access_token"].get<std::string>()},
            {"X-Tenant-Id", data["tenant"]["id"].dump()},
            {"X-Client-App", "importador"}};
  }

  std::string codigoEnviado(const std::string& email) const {
    return json("GET", "/__teste/codigo?email=" + email)["codigo"].get<std::string>();
  }
  // acao: "ler", "aprovar" (corpo {"email": …} picks the user) or "negar".
  void qr(const std::string& codigo, const std::string& acao, const Json& corpo = Json::object()) const {
    json("POST", "/__teste/qr/" + codigo + "/" + acao, corpo);
  }
  // Log entries after `desde` (seq), oldest first.
  Json log(std::uint64_t desde = 0) const {
    return json("GET", "/__teste/log?desde=" + std::to_string(desde))["entradas"];
  }
  void limparLog() const { json("DELETE", "/__teste/log"); }
  void falhas(const Json& config) const { json("POST", "/__teste/falhas", config); }
  void limparFalhas() const { json("DELETE", "/__teste/falhas"); }
  void configurar(const Json& config) const { json("POST", "/__teste/config", config); }
  void avancarRelogio(long long segundos) const {
    json("POST", "/__teste/relogio", Json{{"avancarSegundos", segundos}});
  }
  // Stored records of a destination ({"id", "tenant_id", "dados"}); tenant 0: all tenants.
  Json registros(const std::string& destino, long long tenant = 0) const {
    return json("GET", "/__teste/registros/" + destino + "?tenant=" + std::to_string(tenant))["registros"];
  }

 private:
  static std::string& falhaDeInicio() {
    static std::string f;
    return f;
  }

  void iniciar() {
    int tubo[2];
    if (pipe(tubo) != 0) throw std::runtime_error("pipe falhou");
    const std::string binario =
        m_opcoes.programa.empty() ? std::string(QUARVO_BIN_DIR) + "/plataforma" : m_opcoes.programa;
    std::vector<std::string> args = {binario, "--porta", "0", "--dados", (m_pasta / "dados").string()};
    if (!m_opcoes.sementeDemo) {
      args.push_back("--semente");
      args.push_back((m_pasta / "semente.json").string());
    }
    if (m_opcoes.rotasDeTeste) args.push_back("--testes");
    args.insert(args.end(), m_opcoes.argumentos.begin(), m_opcoes.argumentos.end());
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t acoes;
    posix_spawn_file_actions_init(&acoes);
    posix_spawn_file_actions_adddup2(&acoes, tubo[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&acoes, tubo[0]);
    posix_spawn_file_actions_addclose(&acoes, tubo[1]);
    const int erro = posix_spawn(&m_pid, binario.c_str(), &acoes, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&acoes);
    close(tubo[1]);
    if (erro != 0) {
      close(tubo[0]);
      m_pid = -1;
      throw std::runtime_error("não foi possível iniciar " + binario);
    }
    // Wait for "porta N" (start-up under sanitizers and password hashing take a moment).
    std::string lido;
    const auto limite = std::chrono::steady_clock::now() + m_opcoes.prazoInicio;
    while (lido.find('\n') == std::string::npos && std::chrono::steady_clock::now() < limite) {
      pollfd p{tubo[0], POLLIN, 0};
      if (poll(&p, 1, 200) <= 0) continue;
      char buf[256];
      const ssize_t n = read(tubo[0], buf, sizeof buf);
      if (n <= 0) break;
      lido.append(buf, static_cast<std::size_t>(n));
    }
    close(tubo[0]);
    if (!lido.starts_with("porta ")) {
      parar();
      throw std::runtime_error(lido.empty()
                                   ? "a plataforma de teste (" + binario + ") não informou a porta em " +
                                         std::to_string(m_opcoes.prazoInicio.count()) + " s"
                                   : "a plataforma de teste não informou a porta: " + lido);
    }
    m_porta = std::stoi(lido.substr(6));
    m_url = "http://127.0.0.1:" + std::to_string(m_porta);
  }

  void parar() {
    if (m_pid <= 0) return;
    pararProcesso(m_pid);
    m_pid = -1;
  }

  OpcoesPlataformaTeste m_opcoes;
  std::filesystem::path m_pasta;
  pid_t m_pid = -1;
  int m_porta = 0;
  std::string m_url;
};

}  // namespace quarvo::teste
