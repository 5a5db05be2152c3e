// The history, job detail and reconciliation screens over big stores, in the offscreen
// platform, each on a store of its own in a temporary folder:
//
//   historico    10,000 jobs: the history's first painted frame holding its first rows
//                (target: at most 100 ms from the screen's creation)
//   detalhe      a 1,000,000-row job with 50,000 error rows: the detail's first painted frame
//                holding its counts and first error rows (at most 150 ms from the click), then
//                its error rows scrolled to the last one and jumped through at random; the
//                longest UI-thread stall meanwhile (at most 16 ms)
//   conciliacao  an area of three 100,000-row loads analysed from the screen ("Conferir"): the
//                longest UI-thread stall (at most 50 ms) and the time to the analysis on screen
//                against `importador conciliacao conferir` on the same area (at most 1.2x)
//
// Run from a release build: build/release/bench/bench_telas [historico|detalhe|conciliacao]...
// (all when none is named). QUARVO_BENCH_PASTA picks the folder of the stores (the system's
// temporary folder by default). Prints one "[figura]" line per figure, with the target.
#include <QApplication>
#include <QElapsedTimer>
#include <QPointer>
#include <QScrollBar>
#include <QTableView>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "../apoio_conciliacao.h"
#include "host/http.h"
#include "nucleo/api/cliente_api.h"
#include "nucleo/banco/banco.h"
#include "nucleo/banco/conciliacoes.h"
#include "nucleo/banco/jobs.h"
#include "nucleo/banco/linhas_job.h"
#include "nucleo/banco/log_job.h"
#include "nucleo/catalogo/catalogo.h"
#include "ui/conciliacao/tela_conciliacao.h"
#include "ui/historico/detalhe_job.h"
#include "ui/historico/tela_historico.h"
#include "ui/kit/notificacoes.h"
#include "ui/kit/tema.h"

namespace {

using namespace quarvo;
using Json = nlohmann::ordered_json;
using Relogio = std::chrono::steady_clock;

double ms(Relogio::time_point desde) {
  return std::chrono::duration<double, std::milli>(Relogio::now() - desde).count();
}

void figura(const char* nome, double valor, const char* unidade, const char* alvo) {
  std::printf("[figura] %s: %.1f %s (alvo: %s)\n", nome, valor, unidade, alvo);
  std::fflush(stdout);
}

// Runs the event loop until `pronto` holds (checked at least every millisecond) or `limiteMs`
// passes.
bool esperar(const std::function<bool()>& pronto, int limiteMs = 600000) {
  QElapsedTimer t;
  t.start();
  QTimer despertador;  // the wait below wakes at least every millisecond
  despertador.start(1);
  while (!pronto()) {
    if (t.elapsed() > limiteMs) return false;
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
  }
  return true;
}

// Ticks every 2 ms on the UI thread and keeps the longest time between ticks, minus the tick
// itself: what the UI thread spent on one piece of work without serving its timers.
class Sonda : public QObject {
 public:
  Sonda() {
    m_timer.setInterval(2);
    m_timer.setTimerType(Qt::PreciseTimer);
    connect(&m_timer, &QTimer::timeout, this, [this] {
      const qint64 agora = m_relogio.nsecsElapsed();
      m_maximoNs = std::max(m_maximoNs, agora - m_ultimo);
      m_ultimo = agora;
    });
    m_relogio.start();
    m_timer.start();
  }
  double paradaMs() const {
    const qint64 fim = std::max(m_maximoNs, m_relogio.nsecsElapsed() - m_ultimo);
    return std::max(0.0, static_cast<double>(fim) / 1e6 - 2.0);
  }

 private:
  QTimer m_timer;
  QElapsedTimer m_relogio;
  qint64 m_ultimo = 0;
  qint64 m_maximoNs = 0;
};

// Notes the end of the first frame of `janela` in which `alvo` was painted while `pronto`
// held: the whole frame (every widget painted in it) runs inside the filter.
class PrimeiraPintura : public QObject {
 public:
  PrimeiraPintura(QWidget* janela, QWidget* alvo, std::function<bool()> pronto)
      : m_janela(janela), m_alvo(alvo), m_pronto(std::move(pronto)) {
    janela->installEventFilter(this);
    alvo->installEventFilter(this);
  }
  bool feita() const { return m_fim.has_value(); }
  Relogio::time_point fim() const { return *m_fim; }

 protected:
  bool eventFilter(QObject* o, QEvent* e) override {
    if (o == m_alvo && e->type() == QEvent::Paint && m_pronto()) m_pintou = true;
    if (o == m_janela && e->type() == QEvent::UpdateRequest && !m_dentro && !m_fim) {
      m_dentro = true;
      static_cast<QObject*>(m_janela)->event(e);  // public on QObject, same override
      m_dentro = false;
      if (m_pintou) m_fim = Relogio::now();
      return true;
    }
    return false;
  }

 private:
  QWidget* m_janela;
  QWidget* m_alvo;
  std::function<bool()> m_pronto;
  bool m_dentro = false;
  bool m_pintou = false;
  std::optional<Relogio::time_point> m_fim;
};

// Processor time of the calling thread: an event much longer than it waited for a core.
double cpuMs() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

// The longest single event handled by the UI thread (outermost deliveries only), with what it
// was: tells work done on the UI thread apart from the thread merely waiting for a core.
class AplicacaoMedida : public QApplication {
 public:
  using QApplication::QApplication;
  bool notify(QObject* o, QEvent* e) override {
    if (m_profundidade > 0) return QApplication::notify(o, e);
    ++m_profundidade;
    QElapsedTimer t;
    t.start();
    const double cpu0 = cpuMs();
    const int tipo = e->type();
    const char* classe = o->metaObject()->className();  // o may be deleted by its event
    const bool r = QApplication::notify(o, e);
    const double ms = static_cast<double>(t.nsecsElapsed()) / 1e6;
    --m_profundidade;
    if (ms > 16 && m_detalhar)
      std::printf("  evento de %.1f ms (%.1f ms de processador): %s %d\n", ms, cpuMs() - cpu0, classe, tipo);
    if (ms > m_maiorMs) {
      m_maiorMs = ms;
      m_qual = std::string(classe) + " evento " + std::to_string(tipo);
    }
    return r;
  }
  void zerar() {
    m_maiorMs = 0;
    m_qual.clear();
  }
  double maiorMs() const { return m_maiorMs; }
  const std::string& qual() const { return m_qual; }

 private:
  int m_profundidade = 0;
  const bool m_detalhar = std::getenv("QUARVO_BENCH_DETALHES") != nullptr;  // each event over 16 ms
  double m_maiorMs = 0;
  std::string m_qual;
};

AplicacaoMedida* aplicacao() {
  return static_cast<AplicacaoMedida*>(QCoreApplication::instance());
}

struct Pasta {
  std::filesystem::path caminho;
  Pasta() {
    const char* base = std::getenv("QUARVO_BENCH_PASTA");
    std::string modelo =
        ((base ? std::filesystem::path(base) : std::filesystem::temp_directory_path()) / "bench-telas-XXXXXX")
            .string();
    if (!mkdtemp(modelo.data())) std::abort();
    caminho = modelo;
  }
  ~Pasta() {
    std::error_code ec;
    std::filesystem::remove_all(caminho, ec);
  }
};

banco::NovoJob novoJob(std::int64_t i, std::int64_t linhas, banco::StatusJob status) {
  banco::NovoJob j;
  j.destino = "cargos";
  j.destinoNome = "Cargos";
  j.tenantId = 1;
  j.tenantNome = "Demo";
  j.arquivoNome = "cargos-" + std::to_string(i) + ".csv";
  j.arquivoHash = "hash-" + std::to_string(i);
  j.totalLinhas = linhas;
  j.status = status;
  j.configJson = R"({"mapeamentos":[],"filtros":[],"regras":{"tamanhoLote":100}})";
  return j;
}

double mediana(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

// The screens need a client; nothing here reaches the platform.
api::ClienteApi& clienteSemPlataforma() {
  static api::ClienteApi c("http://127.0.0.1:9", host::politicaPorOrigens({"http://127.0.0.1:9"}));
  return c;
}

void historico() {
  Pasta pasta;
  auto db = banco::Banco::abrir(pasta.caminho / "importador.db");
  const banco::StatusJob status[] = {banco::StatusJob::Concluido, banco::StatusJob::Executando,
                                     banco::StatusJob::Pausado, banco::StatusJob::Cancelado,
                                     banco::StatusJob::Pronto};
  db->emTransacao([&] {
    for (std::int64_t i = 0; i < 10'000; ++i)
      banco::inserirJob(*db, novoJob(i, 100 + i % 900, status[i % 5]));
  });
  ui::DetalheJob::Servicos s{&clienteSemPlataforma(), [&]() -> banco::Banco& { return *db; },
                             &catalogo::catalogoEmbutido(), nullptr};
  std::vector<double> tempos;
  for (int r = 0; r < 5; ++r) {
    const auto inicio = Relogio::now();
    auto t = std::make_unique<ui::TelaHistorico>(s, std::function<QString()>{});
    new ui::kit::Notificacoes(t.get());
    t->resize(1280, 780);
    PrimeiraPintura p(t.get(), t->tabela()->viewport(), [&] { return t->modelo()->rowCount() > 0; });
    t->show();
    if (!esperar([&] { return p.feita(); })) std::abort();
    tempos.push_back(std::chrono::duration<double, std::milli>(p.fim() - inicio).count());
  }
  figura("historico com 10.000 jobs, primeira pintura (primeira vez)", tempos.front(), "ms", "<= 100 ms");
  figura("historico com 10.000 jobs, primeira pintura (mediana de 5)", mediana(tempos), "ms", "<= 100 ms");
}

void detalhe() {
  Pasta pasta;
  auto db = banco::Banco::abrir(pasta.caminho / "importador.db");
  constexpr std::int64_t kTotal = 1'000'000, kBloco = 10'000;
  const auto job = banco::inserirJob(*db, novoJob(1, kTotal, banco::StatusJob::Concluido));
  // One row in 20 failed at the platform (50,000); the rest were imported.
  for (std::int64_t inicio = 0; inicio < kTotal; inicio += kBloco) {
    std::vector<banco::NovaLinha> linhas;
    linhas.reserve(kBloco);
    for (std::int64_t i = inicio; i < inicio + kBloco; ++i) {
      banco::NovaLinha l;
      l.linha = i + 2;
      l.payload = Json{{"nome", "Cargo número " + std::to_string(i)},
                       {"descricao", "Cargo importado na migração do sistema anterior"},
                       {"codigo", i}};
      l.chaveDedupe = "nome:cargo número " + std::to_string(i);
      if (i % 20 == 0) {
        l.status = banco::StatusLinha::Erro;
        l.erro = "Erro 422: o campo nome já está em uso por outro cargo deste tenant (linha " +
                 std::to_string(i + 2) + ")";
        l.estagio = "gravacao";
      } else {
        l.status = banco::StatusLinha::Ok;
      }
      linhas.push_back(std::move(l));
    }
    banco::inserirLinhas(*db, job, linhas);
  }
  db->emTransacao([&] {
    for (int i = 0; i < 2'000; ++i)
      banco::registrarLog(*db, job, i % 7 == 0 ? "erro" : "info", "Lote " + std::to_string(i) + " enviado");
  });
  std::printf("loja do detalhe: %lld linhas, %lld com erro\n", static_cast<long long>(kTotal),
              static_cast<long long>(banco::contarLinhas(*db, job).erro));

  ui::DetalheJob::Servicos s{&clienteSemPlataforma(), [&]() -> banco::Banco& { return *db; },
                             &catalogo::catalogoEmbutido(), nullptr};
  ui::TelaHistorico t(s, {});
  new ui::kit::Notificacoes(&t);
  t.resize(1280, 900);
  t.show();
  if (!esperar([&] { return t.modelo()->rowCount() == 1 && !t.modelo()->buscando(); })) std::abort();
  esperar([] { return false; }, 200);  // the list's own frames are done

  std::vector<double> tempos;
  QPointer<ui::DetalheJob> d;
  for (int r = 0; r < 5; ++r) {
    if (d) {
      d->fechar();
      esperar([] { return false; }, 100);
    }
    std::unique_ptr<PrimeiraPintura> p;
    const auto inicio = Relogio::now();
    d = t.abrirDetalhe(job);
    if (!d) std::abort();
    p = std::make_unique<PrimeiraPintura>(&t, d->tabelaErros()->viewport(), [&] {
      return d->modeloErros()->rowCount() > 0 && d->contagem().total == kTotal;
    });
    if (!esperar([&] { return p->feita(); })) std::abort();
    tempos.push_back(std::chrono::duration<double, std::milli>(p->fim() - inicio).count());
  }
  figura("detalhe de 1.000.000 de linhas, primeira pintura com contagens e erros (primeira vez)",
         tempos.front(), "ms", "<= 150 ms");
  figura("detalhe de 1.000.000 de linhas, primeira pintura com contagens e erros (mediana de 5)",
         mediana(tempos), "ms", "<= 150 ms");

  // Down to the last error row, ten screens per frame, the windows read as the view reaches
  // the end of what it holds; then 300 jumps to random places.
  esperar([&] { return !d->modeloLog()->buscando() && !d->modeloErros()->buscando(); });
  QScrollBar* barra = d->tabelaErros()->verticalScrollBar();
  Sonda sonda;
  aplicacao()->zerar();
  const auto inicio = Relogio::now();
  QTimer passo;
  passo.setInterval(16);
  QObject::connect(&passo, &QTimer::timeout,
                   [&] { barra->setValue(barra->value() + 10 * barra->pageStep()); });
  passo.start();
  if (!esperar([&] { return d->modeloErros()->completo() && barra->value() == barra->maximum(); }))
    std::abort();
  const double descida = ms(inicio);
  passo.stop();
  std::mt19937 gerador(7);
  int saltos = 0;
  QObject::disconnect(&passo, nullptr, nullptr, nullptr);
  QObject::connect(&passo, &QTimer::timeout, [&] {
    barra->setValue(std::uniform_int_distribution<int>(0, barra->maximum())(gerador));
    ++saltos;
  });
  passo.start();
  esperar([&] { return saltos >= 300; });
  passo.stop();
  std::printf("linhas com erro na tabela: %d (descida até a última em %.0f ms)\n",
              d->modeloErros()->rowCount(), descida);
  figura("detalhe, maior parada da thread de interface rolando as 50.000 linhas com erro", sonda.paradaMs(),
         "ms", "<= 16 ms");
  figura("detalhe, evento mais longo da thread de interface na rolagem", aplicacao()->maiorMs(), "ms",
         "<= 16 ms");
  std::printf("  (%s)\n", aplicacao()->qual().c_str());
}

// Wall time of `importador conciliacao conferir ID` over the store in `pasta`.
double tempoConferirCli(const std::filesystem::path& pasta, std::int64_t id) {
  const std::string comando = "QUARVO_PASTA_DADOS='" + pasta.string() +
                              "' '" QUARVO_BIN_DIR "/importador' conciliacao conferir " + std::to_string(id) +
                              " > /dev/null";
  const auto inicio = Relogio::now();
  const int r = std::system(comando.c_str());
  const double t = ms(inicio);
  if (r != 0) {
    std::fprintf(stderr, "falhou: %s\n", comando.c_str());
    std::exit(1);
  }
  return t;
}

void conciliacao() {
  quarvo::bench::AreaConciliacao area;
  std::vector<double> cli;
  for (int r = 0; r < 3; ++r) cli.push_back(tempoConferirCli(area.pasta, area.id));

  ui::TelaConciliacao::Servicos s;
  s.cliente = &clienteSemPlataforma();
  s.banco = [&]() -> banco::Banco& { return *area.banco; };
  s.catalogo = &catalogo::catalogoEmbutido();
  s.tenantId = 1;
  ui::TelaConciliacao t(s);
  new ui::kit::Notificacoes(&t);
  t.resize(1280, 900);
  Sonda sonda;
  aplicacao()->zerar();
  std::optional<Relogio::time_point> carregada;
  QObject::connect(&t, &ui::TelaConciliacao::areaCarregada, [&] { carregada = Relogio::now(); });
  auto inicio = Relogio::now();
  t.show();
  if (!esperar([&] { return carregada && !t.ocupado(); })) std::abort();
  std::vector<double> tela{std::chrono::duration<double, std::milli>(*carregada - inicio).count()};
  for (int r = 0; r < 2; ++r) {
    carregada.reset();
    inicio = Relogio::now();
    t.conferir();
    if (!esperar([&] { return carregada && !t.ocupado(); })) std::abort();
    tela.push_back(std::chrono::duration<double, std::milli>(*carregada - inicio).count());
  }
  if (!t.analise() || !t.analise()->pronta || t.analise()->registros != 3 * quarvo::bench::kLinhasCarga) {
    std::fprintf(stderr, "análise inesperada\n");
    std::exit(1);
  }
  std::printf(
      "conferir na linha de comando: %.0f ms (mediana de 3); análise na tela: %.0f ms (mediana de 3)\n",
      mediana(cli), mediana(tela));
  figura("conciliacao de 3 x 100.000 linhas, maior parada da thread de interface", sonda.paradaMs(), "ms",
         "<= 50 ms");
  figura("conciliacao de 3 x 100.000 linhas, evento mais longo da thread de interface",
         aplicacao()->maiorMs(), "ms", "<= 50 ms");
  std::printf("  (%s)\n", aplicacao()->qual().c_str());
  figura("conciliacao de 3 x 100.000 linhas, análise na tela / conferir na linha de comando",
         mediana(tela) / mediana(cli), "x", "<= 1,2 x");
}

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  AplicacaoMedida app(argc, argv);
  // The theme from memory: nothing per-user is read or written.
  static std::string tema = "dark";
  ui::kit::GerenciadorTema::instancia().definirSondaSistema([] { return true; });
  ui::kit::GerenciadorTema::instancia().iniciar([] { return tema; }, [](const std::string& v) { tema = v; });

  std::vector<std::string> pedidos(argv + 1, argv + argc);
  if (pedidos.empty()) pedidos = {"historico", "detalhe", "conciliacao"};
  std::printf("carga: %s", [] {
    static char linha[64] = "?\n";
    if (FILE* f = std::fopen("/proc/loadavg", "r")) {
      if (!std::fgets(linha, sizeof linha, f)) linha[0] = 0;
      std::fclose(f);
    }
    return linha;
  }());
  for (const auto& p : pedidos) {
    if (p == "historico")
      historico();
    else if (p == "detalhe")
      detalhe();
    else if (p == "conciliacao")
      conciliacao();
    else {
      std::fprintf(stderr, "Uso: bench_telas [historico|detalhe|conciliacao]...\n");
      return 2;
    }
  }
  return 0;
}
