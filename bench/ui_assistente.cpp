// The simulation and execution steps' figures, driving the real screens under the offscreen
// platform (not a test), on a formandos CSV mapped automatically as the mapping step does:
//
//   bench_ui_assistente simular ARQUIVO    the simulation from the screen: wall time, the longest
//                                          gap between two progress updates and the longest
//                                          UI-thread stall
//   bench_ui_assistente executar ARQUIVO   the file simulated (not timed), then executed from the
//                                          screen to the end: wall time and the longest stall
//
// The platform is the one at QUARVO_URL (http://127.0.0.1:6206 by default), signed in with
// QUARVO_TOKEN and QUARVO_TENANT; the store goes to QUARVO_PASTA_DADOS (a temporary folder by
// default). bench/ui_assistente.sh runs both against the stand-in beside the command line's
// `simular` and `importar` on the same files.
#include <QApplication>
#include <QElapsedTimer>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "../tests/ui/apoio/apoio_ui.h"
#include "host/http.h"
#include "nucleo/api/cliente_api.h"
#include "nucleo/banco/banco.h"
#include "nucleo/catalogo/catalogo.h"
#include "nucleo/shell/fluxo_importacao.h"
#include "nucleo/shell/importacao_provider.h"
#include "ui/assistente/tela_execucao.h"
#include "ui/assistente/tela_simulacao.h"
#include "ui/kit/notificacoes.h"
#include "ui/kit/tema.h"
#include "ui/kit/tipografia.h"
#include "ui/shell/moldura.h"

namespace fs = std::filesystem;
using namespace quarvo;

namespace {

// Runs `aCada` every 5 ms on the UI thread while it lives (sampling the screen's state).
class Amostrador : public QObject {
 public:
  explicit Amostrador(std::function<void()> aCada) {
    m_timer.setInterval(5);
    m_timer.setTimerType(Qt::PreciseTimer);
    QObject::connect(&m_timer, &QTimer::timeout, this, std::move(aCada));
    m_timer.start();
  }

 private:
  QTimer m_timer;
};

double segundos(std::chrono::steady_clock::time_point desde) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - desde).count();
}

std::string variavel(const char* nome, const char* padrao) {
  const char* v = std::getenv(nome);
  return v && *v ? v : padrao;
}

int uso() {
  std::fprintf(stderr, "uso: bench_ui_assistente simular|executar ARQUIVO\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  if (argc != 3) return uso();
  const std::string modo = argv[1];
  const std::string arquivo = argv[2];
  if (modo != "simular" && modo != "executar") return uso();
  ui::kit::carregarFontes();
  ui::kit::GerenciadorTema::instancia().iniciar([] { return std::string("dark"); },
                                                [](const std::string&) {});

  const std::string url = variavel("QUARVO_URL", "http://127.0.0.1:6206");
  api::ClienteApi cliente(url, host::politicaPorOrigens({url}));
  cliente.definirCredenciais(
      api::Credenciais{variavel("QUARVO_TOKEN", ""), std::stoll(variavel("QUARVO_TENANT", "1"))});
  const fs::path pasta = variavel("QUARVO_PASTA_DADOS", fs::temp_directory_path().c_str());
  const fs::path db = pasta / ("bench-ui-assistente-" + std::to_string(::getpid()) + ".db");
  auto banco = banco::Banco::abrir(db);

  // The earlier steps as the screens leave them: formandos of class 42, the file opened, the
  // automatic mapping with the learned aliases.
  auto estado = std::make_shared<shell::ImportacaoProvider>();
  const catalogo::Destino* formandos = catalogo::destinoPorChave(estado->catalogo(), "formandos");
  auto escolhido = shell::escolherArquivo(arquivo);
  auto aberta = shell::abrirOrigem(escolhido.config, true);
  estado->selecionarDestino(*formandos);
  estado->definirTurma(42, "Medicina 2026");
  shell::definirOrigem(*estado, escolhido.config, std::move(aberta));
  shell::mapearAoAbrir(*estado, *banco);
  estado->irPara(shell::ChavePasso::Simulacao);
  std::size_t mapeados = 0;
  for (const auto& m : estado->mapeamentos()) mapeados += m.origem.tipo != "vazio";
  std::printf("%s: %zu linhas, %zu campos mapeados\n", fs::path(arquivo).filename().c_str(),
              static_cast<std::size_t>(estado->origem()->info().totalLinhas), mapeados);

  QWidget janela;
  janela.resize(1180, 900);
  auto* l = new QVBoxLayout(&janela);
  auto* notificacoes = new ui::kit::Notificacoes(&janela);
  ui::Moldura::Contexto c;
  c.user = {{"id", 1}, {"name", "Ana Souza"}, {"email", "ana@exemplo.com.br"}};
  c.tenant = {{"id", std::stoll(variavel("QUARVO_TENANT", "1"))}, {"name", "Demo"}};
  c.cliente = &cliente;
  c.banco = [&]() -> banco::Banco& { return *banco; };
  c.notificacoes = notificacoes;
  c.estado = estado;
  ui::Moldura moldura(std::move(c));
  auto* simulacao = new ui::TelaSimulacao(moldura, &janela);
  l->addWidget(simulacao);
  janela.show();
  QTest::qWait(100);

  // The simulation; the progress is sampled every 5 ms.
  int percentual = -1;
  double ultimaMudanca = 0, maiorIntervalo = 0;
  int atualizacoes = 0;
  auto t0 = std::chrono::steady_clock::now();
  teste::SondaLatencia sonda;
  Amostrador progresso([&] {
    if (!simulacao->simulando() || simulacao->percentual() == percentual) return;
    const double agora = segundos(t0);
    percentual = simulacao->percentual();
    maiorIntervalo = std::max(maiorIntervalo, agora - ultimaMudanca);
    ultimaMudanca = agora;
    ++atualizacoes;
  });
  simulacao->simular();
  if (!QTest::qWaitFor([&] { return !simulacao->simulando(); }, 3'600'000))
    std::fprintf(stderr, "a simulação não terminou em uma hora\n");
  const double tSimulacao = segundos(t0);
  if (!estado->simulacao()) {
    std::fprintf(
        stderr, "a simulação falhou: %s\n",
        notificacoes->itens().empty() ? "" : notificacoes->itens().back().mensagem.toStdString().c_str());
    return 1;
  }
  if (modo == "simular") {
    std::printf(
        "[figura] simular pela tela: %.3f s, %d atualizações de progresso (maior intervalo %.0f ms), maior "
        "trava da interface %.1f ms; %lld válidas, %lld com erro\n",
        tSimulacao, atualizacoes, maiorIntervalo * 1000, sonda.maximoMs(),
        static_cast<long long>(estado->simulacao()->validas),
        static_cast<long long>(estado->simulacao()->comErro));
  } else {
    simulacao->hide();
    auto* execucao = new ui::TelaExecucao(moldura, &janela);
    l->addWidget(execucao);
    QTest::qWait(100);
    double tPreparo = -1;
    teste::SondaLatencia sondaEnvio;
    Amostrador preparo([&] {
      if (tPreparo < 0 && execucao->estado() == ui::TelaExecucao::Estado::executando) tPreparo = segundos(t0);
    });
    t0 = std::chrono::steady_clock::now();
    execucao->iniciar();
    const bool terminou = QTest::qWaitFor(
        [&] {
          const auto e = execucao->estado();
          return e == ui::TelaExecucao::Estado::concluido || e == ui::TelaExecucao::Estado::cancelado ||
                 (e == ui::TelaExecucao::Estado::pronto && segundos(t0) > 1);
        },
        3'600'000);
    if (!terminou) std::fprintf(stderr, "a execução não terminou em uma hora\n");
    const double tEnvio = segundos(t0);
    const auto& p = execucao->progresso();
    std::printf(
        "[figura] executar pela tela: %.3f s (%s; envio começou em %.3f s), maior trava da interface %.1f "
        "ms; "
        "%lld ok, %lld erro\n",
        tEnvio, ui::TelaExecucao::textoEstado(execucao->estado()).toStdString().c_str(), tPreparo,
        sondaEnvio.maximoMs(), p ? static_cast<long long>(p->contagem.ok) : -1LL,
        p ? static_cast<long long>(p->contagem.erro) : -1LL);
  }
  banco.reset();
  std::error_code e;
  fs::remove(db, e);
  return 0;
}
