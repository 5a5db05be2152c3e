#pragma once
// Shared by the history and reconciliation screen tests: one stand-in platform per test
// program (signed in as tenant 1), a store in a temporary folder per test, and jobs of "cargos"
// made the way the program makes them: rows written as preparation writes them, then sent by
// the import engine, which settles each row and writes the job's status and log.
#include <gtest/gtest.h>

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "../apoio/apoio_ui.h"
#include "apoio/pasta_temporaria.h"
#include "apoio/plataforma_teste.h"
#include "nucleo/api/cliente_api.h"
#include "nucleo/banco/banco.h"
#include "nucleo/banco/jobs.h"
#include "nucleo/banco/linhas_job.h"
#include "nucleo/catalogo/catalogo.h"
#include "nucleo/comum/texto.h"
#include "nucleo/execucao/motor_importacao.h"
#include "ui/kit/notificacoes.h"

#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

namespace quarvo::teste {

class AmbienteTelas : public ::testing::Test {
 public:
  static void SetUpTestSuite() {
    s_plataforma = std::make_unique<PlataformaTeste>();
    s_cliente = std::make_unique<api::ClienteApi>(s_plataforma->url(), s_plataforma->politica());
    s_dados = s_plataforma->entrar("ana@exemplo.com.br", "senha-ana");
    s_cliente->definirCredenciais(
        api::Credenciais{s_dados["access_token"].get<std::string>(), s_dados["tenant"]["id"]});
  }
  static void TearDownTestSuite() {
    s_cliente.reset();
    s_plataforma.reset();
  }

  void SetUp() override {
    iniciarTemaTeste();
    std::string nome = ::testing::UnitTest::GetInstance()->current_test_info()->name();
    for (char& c : nome)
      if (c == '/') c = '_';
    m_prefixo = "T" + nome + std::to_string(::getpid());
    m_pasta.emplace("quarvo-telas");
    m_banco = banco::Banco::abrir(*m_pasta / "importador.db");
    plataforma().limparFalhas();
  }
  void TearDown() override {
    m_banco.reset();
    m_pasta.reset();
  }

  static PlataformaTeste& plataforma() { return *s_plataforma; }
  static api::ClienteApi& cliente() { return *s_cliente; }
  banco::Banco& db() { return *m_banco; }
  std::function<banco::Banco&()> fonteBanco() {
    return [this]() -> banco::Banco& { return *m_banco; };
  }
  std::string nome(const std::string& s) const { return m_prefixo + " " + s; }

  // A record created on the platform before any import (its row becomes a duplicate).
  std::string criarNaPlataforma(const std::string& destino, const Json& dados) {
    return plataforma()
        .json("POST", "/api/admin/importador/" + destino, dados, PlataformaTeste::cabecalhosDe(s_dados))["id"]
        .dump();
  }
  std::size_t registrosNaPlataforma(const std::string& destino) {
    return plataforma().registros(destino, 1).size();
  }

  // A prepared job ("pronto") of `destino` with one pending row per payload (lines 2, 3, ...);
  // the natural key is "nome:<nome>" when the payload has a name.
  std::int64_t prepararJob(const std::string& destino, const std::vector<Json>& payloads,
                           const std::string& arquivo = "cargos.csv") {
    const catalogo::Destino* d = catalogo::destinoPorChave(catalogo::catalogoEmbutido(), destino);
    const std::int64_t job = banco::inserirJob(
        db(), {.destino = destino,
               .destinoNome = d ? std::optional<std::string>(d->nome) : std::nullopt,
               .tenantId = 1,
               .tenantNome = "Demo",
               .arquivoNome = arquivo,
               .arquivoHash = m_prefixo + "-" + destino + "-" + std::to_string(++m_serie),
               .totalLinhas = static_cast<std::int64_t>(payloads.size()),
               .status = banco::StatusJob::Pronto,
               .configJson = R"({"mapeamentos":[],"filtros":[],"regras":{"tamanhoLote":100}})"});
    std::vector<banco::NovaLinha> linhas;
    for (std::size_t i = 0; i < payloads.size(); ++i) {
      banco::NovaLinha l{.linha = static_cast<std::int64_t>(i) + 2, .payload = payloads[i]};
      if (payloads[i].contains("nome"))
        l.chaveDedupe = "nome:" + comum::minusculas(payloads[i]["nome"].get<std::string>());
      linhas.push_back(std::move(l));
    }
    banco::inserirLinhas(db(), job, linhas);
    return job;
  }

  // Sends the job's pending rows with the engine, as a run from the wizard does.
  banco::ContagemLinhas rodarMotor(std::int64_t job) {
    auto motor =
        execucao::motorParaJob(*banco::buscarJob(db(), job), catalogo::catalogoEmbutido(), db(), cliente(),
                               {.chavesPendentes = banco::listarChavesPendentes(db(), job)});
    return motor->executar();
  }

  // Names of `n` new "cargos".
  std::vector<Json> cargos(int n, const std::string& serie) {
    std::vector<Json> r;
    for (int i = 0; i < n; ++i) r.push_back(Json{{"nome", nome(serie + std::to_string(i))}});
    return r;
  }

 protected:
  static std::unique_ptr<PlataformaTeste> s_plataforma;
  static std::unique_ptr<api::ClienteApi> s_cliente;
  static Json s_dados;
  std::string m_prefixo;
  int m_serie = 0;  // each job its own file fingerprint, so idempotency keys never repeat
  std::optional<PastaTemporaria> m_pasta;
  std::unique_ptr<banco::Banco> m_banco;
};

inline std::unique_ptr<PlataformaTeste> AmbienteTelas::s_plataforma;
inline std::unique_ptr<api::ClienteApi> AmbienteTelas::s_cliente;
inline Json AmbienteTelas::s_dados;

// Answers the next native question box with "Sim" or "Não"; `antes` runs while it is shown
// (e.g. to take its screenshot).
struct RespostaPergunta {
  bool sim = true;
  std::function<void(QMessageBox*)> antes;
};

inline void tentarResponder(std::shared_ptr<RespostaPergunta> r) {
  auto* caixa = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
  if (!caixa) {
    QTimer::singleShot(20, [r] { tentarResponder(r); });
    return;
  }
  if (r->antes) r->antes(caixa);
  for (auto* b : caixa->findChildren<QPushButton*>())
    if (b->text() == (r->sim ? QStringLiteral("Sim") : QStringLiteral("Não"))) {
      b->click();
      return;
    }
}

inline void responderPergunta(bool sim, std::function<void(QMessageBox*)> antes = {}) {
  auto r = std::make_shared<RespostaPergunta>(RespostaPergunta{sim, std::move(antes)});
  QTimer::singleShot(20, [r] { tentarResponder(r); });
}

// The texts of the toasts shown so far over `janela`.
inline QStringList textosNotificados(QWidget* janela) {
  QStringList r;
  if (auto* n = ui::kit::Notificacoes::de(janela))
    for (const auto& i : n->itens()) r << i.mensagem;
  return r;
}

}  // namespace quarvo::teste
