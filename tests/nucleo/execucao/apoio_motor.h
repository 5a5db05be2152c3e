#pragma once
// Shared by the engine tests: one stand-in platform per test program (signed in as tenant 1),
// a store in a temporary folder per test, and jobs of "departamentos" rows written straight
// into the store (payload {"nome": "<prefixo> <i>"}, natural key "nome:<prefixo> <i>").
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "apoio/pasta_temporaria.h"
#include "apoio/plataforma_teste.h"
#include "nucleo/api/cliente_api.h"
#include "nucleo/banco/banco.h"
#include "nucleo/banco/jobs.h"
#include "nucleo/banco/linhas_job.h"
#include "nucleo/banco/log_job.h"
#include "nucleo/catalogo/catalogo.h"
#include "nucleo/comum/texto.h"
#include "nucleo/execucao/motor_importacao.h"

namespace quarvo::execucao::teste {

using Json = nlohmann::ordered_json;

class AmbienteMotor : public ::testing::Test {
 public:
  static void SetUpTestSuite() {
    s_plataforma = std::make_unique<quarvo::teste::PlataformaTeste>();
    s_cliente = std::make_unique<api::ClienteApi>(s_plataforma->url(), s_plataforma->politica());
    const Json data = s_plataforma->entrar("ana@exemplo.com.br", "senha-ana");
    s_cliente->definirCredenciais(
        api::Credenciais{data["access_token"].get<std::string>(), data["tenant"]["id"]});
  }
  static void TearDownTestSuite() {
    s_cliente.reset();
    s_plataforma.reset();
  }

  void SetUp() override {
    m_banco = banco::Banco::abrir(m_pasta / "importador.db");
    plataforma().limparFalhas();
    plataforma().limparLog();
  }
  void TearDown() override { m_banco.reset(); }

  static quarvo::teste::PlataformaTeste& plataforma() { return *s_plataforma; }
  static api::ClienteApi& cliente() { return *s_cliente; }
  banco::Banco& db() { return *m_banco; }

  static std::string nomeTeste() {
    std::string n = ::testing::UnitTest::GetInstance()->current_test_info()->name();
    for (char& c : n)
      if (c == '/') c = '_';
    return n;
  }
  // A prefix unique to the test (the platform is shared by the whole program).
  static std::string prefixo() { return "T" + nomeTeste(); }
  static std::string nome(int i) { return prefixo() + " " + std::to_string(i); }
  static std::string chave(int i) { return "nome:" + comum::minusculas(nome(i)); }

  static const catalogo::Destino& departamentos() {
    return *catalogo::destinoPorChave(catalogo::catalogoEmbutido(), "departamentos");
  }

  // A job of `n` pending rows (lines 2..n+1), row i (from 0) named nome(inicio + i).
  std::int64_t criarJob(int n, const std::string& modo = "criar", int inicio = 0) {
    banco::NovoJob j;
    j.destino = "departamentos";
    j.tenantId = 1;
    j.modo = modo;
    j.status = banco::StatusJob::Pronto;
    j.totalLinhas = n;
    j.arquivoHash = "h" + prefixo();
    const std::int64_t id = banco::inserirJob(db(), j);
    std::vector<banco::NovaLinha> linhas;
    for (int i = 0; i < n; ++i) {
      banco::NovaLinha l;
      l.linha = i + 2;
      l.chaveDedupe = chave(inicio + i);
      l.payload = Json{{"nome", nome(inicio + i)}, {"descricao", "linha " + std::to_string(i + 2)}};
      linhas.push_back(std::move(l));
    }
    banco::inserirLinhas(db(), id, linhas);
    return id;
  }

  ConfigMotor config(std::int64_t job, const std::string& modo = "criar") {
    ConfigMotor c;
    c.destino = departamentos();
    c.jobId = job;
    c.regras.modo = modoDeTexto(modo);
    c.hashArquivo = "h" + prefixo();
    return c;
  }

  // An engine whose waits are recorded and shortened to 1 ms.
  std::unique_ptr<MotorImportacao> motor(ConfigMotor c, CallbacksMotor cb = {}) {
    auto m = std::make_unique<MotorImportacao>(std::move(c), db(), cliente(), std::move(cb));
    m->definirAjusteEspera([this](std::chrono::milliseconds pedida) {
      std::lock_guard trava(m_mutexEsperas);
      m_esperas.push_back(pedida.count());
      return std::chrono::milliseconds(1);
    });
    return m;
  }
  std::vector<long long> esperas() {
    std::lock_guard trava(m_mutexEsperas);
    return m_esperas;
  }

  banco::JobLinha linha(std::int64_t job, std::int64_t numero) {
    for (const auto& status :
         {banco::StatusLinha::Pendente, banco::StatusLinha::Ok, banco::StatusLinha::Duplicado,
          banco::StatusLinha::Erro, banco::StatusLinha::Ignorado})
      for (const auto& l : banco::linhasPorStatus(db(), job, status, 100000))
        if (l.linha == numero) return l;
    ADD_FAILURE() << "linha " << numero << " não existe";
    return {};
  }

  // Log messages of the job, oldest first.
  std::vector<std::string> mensagens(std::int64_t job) {
    std::vector<std::string> r;
    const auto log = banco::listarLog(db(), job, 100000);
    for (auto it = log.rbegin(); it != log.rend(); ++it) r.push_back(it->nivel + ": " + it->mensagem);
    return r;
  }

  // Requests the stand-in received on `caminho` (substring of the path), in order.
  static std::vector<Json> requisicoes(const std::string& caminho) {
    std::vector<Json> r;
    for (const auto& e : plataforma().log())
      if (e["caminho"].get<std::string>().find(caminho) != std::string::npos) r.push_back(e);
    return r;
  }

  // Stored records of this test (by name prefix): name -> how many.
  static std::map<std::string, int> registrosDoTeste() {
    std::map<std::string, int> r;
    for (const auto& reg : plataforma().registros("departamentos", 1)) {
      const auto& d = reg["dados"];
      if (!d.contains("nome")) continue;
      const std::string n = d["nome"].get<std::string>();
      if (n.starts_with(prefixo() + " ")) ++r[n];
    }
    return r;
  }

  // Stored records of this test: name -> platform id as text (the last one of a name).
  static std::map<std::string, std::string> idsDoTeste() {
    std::map<std::string, std::string> r;
    for (const auto& reg : plataforma().registros("departamentos", 1)) {
      const auto& d = reg["dados"];
      if (!d.contains("nome")) continue;
      const std::string n = d["nome"].get<std::string>();
      if (n.starts_with(prefixo() + " ")) r[n] = reg["id"].dump();
    }
    return r;
  }

  static inline std::unique_ptr<quarvo::teste::PlataformaTeste> s_plataforma;
  static inline std::unique_ptr<api::ClienteApi> s_cliente;
  quarvo::teste::PastaTemporaria m_pasta{"quarvo-motor"};
  std::unique_ptr<banco::Banco> m_banco;
  std::mutex m_mutexEsperas;
  std::vector<long long> m_esperas;
};

}  // namespace quarvo::execucao::teste
