// The local store under the sizes of a big import: 1,000,000 job rows written in calls of 1,000
// (as job preparation does), then the engine's hot statements on that job: counting rows,
// taking the next pending window and writing outcomes from several workers at once.
//
// Targets: inserirLinhas >= 150,000 rows/s with peak memory independent of the row count;
// contarLinhas < 150 ms; proximasPendentes(300) < 5 ms; atualizarLinha >= 20,000/s from 4
// threads. Run: build/<dir>/bench/bench_banco (QUARVO_BENCH_PASTA picks the folder of the
// database file; the system's temporary folder by default).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "nucleo/banco/banco.h"
#include "nucleo/banco/jobs.h"
#include "nucleo/banco/linhas_job.h"

namespace {

using namespace quarvo::banco;
using Relogio = std::chrono::steady_clock;

constexpr std::int64_t kLinhas = 1'000'000;
constexpr std::int64_t kPorChamada = 1'000;

// Resident memory now, in bytes.
std::int64_t memoriaResidente() {
  std::ifstream f("/proc/self/statm");
  long long total = 0, residentes = 0;
  f >> total >> residentes;
  return residentes * sysconf(_SC_PAGESIZE);
}

// One database for the whole run, removed at exit.
struct Ambiente {
  std::filesystem::path pasta;
  std::unique_ptr<Banco> banco;
  std::int64_t jobGrande = 0;  // the 1,000,000-row job, once written

  Ambiente() {
    const char* base = std::getenv("QUARVO_BENCH_PASTA");
    std::string modelo =
        ((base ? std::filesystem::path(base) : std::filesystem::temp_directory_path()) / "bench-banco-XXXXXX")
            .string();
    if (!mkdtemp(modelo.data())) std::abort();
    pasta = modelo;
    banco = Banco::abrir(pasta / "importador.db");
  }
  ~Ambiente() {
    banco.reset();
    std::error_code ec;
    std::filesystem::remove_all(pasta, ec);
  }
};

Ambiente& ambiente() {
  static Ambiente a;
  return a;
}

std::int64_t novoJob(Banco& b) {
  NovoJob j;
  j.destino = "formandos";
  j.tenantId = 1;
  j.status = StatusJob::Validando;
  return inserirJob(b, j);
}

// A realistic record of about 300 bytes. Its dedupe key comes in no particular order (a CPF
// column), or in line order (a sequential registration number).
NovaLinha linhaDeExemplo(std::int64_t i, bool chavesAleatorias = true) {
  const std::uint64_t cpf = chavesAleatorias
                                ? (static_cast<std::uint64_t>(i) * 2654435761ULL) % 100000000000ULL
                                : static_cast<std::uint64_t>(i);
  char cpfTexto[16];
  std::snprintf(cpfTexto, sizeof cpfTexto, "%011llu", static_cast<unsigned long long>(cpf));
  NovaLinha l;
  l.linha = i + 2;
  l.chaveDedupe = std::string("cpf:") + cpfTexto;
  l.payload = nlohmann::ordered_json{
      {"nome", "Formando " + std::to_string(i) + " da Silva Santos Oliveira"},
      {"cpf", cpfTexto},
      {"email", "formando" + std::to_string(i) + "@escola-exemplo.com.br"},
      {"telefone", "(11) 91234-5678"},
      {"data_nascimento", "2001-04-12"},
      {"turma_id", 1234},
      {"curso", "Engenharia Civil"},
      {"endereco", "Rua das Flores, 123, Apto 45, Jardim Paulista"},
      {"cidade", "São Paulo"},
      {"uf", "SP"},
      {"valor_contrato", 15432.5},
      {"observacao", "Importado da planilha de matrículas"},
  };
  return l;
}

double cpuDaThread() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

double cpuDoProcesso() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

struct Medida {
  double segundos = 0;
  double segundosCpu = 0;        // CPU of the calls alone: the figure on a machine nobody else is using
  std::int64_t picoMemoria = 0;  // above the memory at the start
};

// Writes `total` rows into a new job in calls of kPorChamada; times only the store calls.
Medida inserir(Banco& b, std::int64_t job, std::int64_t total, bool chavesAleatorias = true) {
  Medida m;
  const auto base = memoriaResidente();
  std::vector<NovaLinha> lote;
  lote.reserve(kPorChamada);
  for (std::int64_t i = 0; i < total; i += kPorChamada) {
    lote.clear();
    for (std::int64_t k = i; k < std::min(total, i + kPorChamada); ++k)
      lote.push_back(linhaDeExemplo(k, chavesAleatorias));
    const auto t0 = Relogio::now();
    const double c0 = cpuDaThread();
    inserirLinhas(b, job, lote);
    m.segundosCpu += cpuDaThread() - c0;
    m.segundos += std::chrono::duration<double>(Relogio::now() - t0).count();
    m.picoMemoria = std::max(m.picoMemoria, memoriaResidente() - base);
  }
  return m;
}

std::int64_t jobGrande() {
  auto& a = ambiente();
  if (!a.jobGrande) {
    a.jobGrande = novoJob(*a.banco);
    inserir(*a.banco, a.jobGrande, kLinhas);
  }
  return a.jobGrande;
}

void BM_InserirLinhas(benchmark::State& state) {
  auto& a = ambiente();
  const std::int64_t total = state.range(0);
  const bool chavesAleatorias = state.range(1) != 0;
  Medida m;
  for (auto _ : state) {
    const auto job = novoJob(*a.banco);
    m = inserir(*a.banco, job, total, chavesAleatorias);
    state.SetIterationTime(m.segundos);
    if (total == kLinhas && chavesAleatorias && !a.jobGrande) a.jobGrande = job;
  }
  state.counters["linhas_por_s"] = static_cast<double>(total) / m.segundos;
  state.counters["linhas_por_s_cpu"] = static_cast<double>(total) / m.segundosCpu;
  state.counters["pico_memoria_MB"] = static_cast<double>(m.picoMemoria) / (1024.0 * 1024.0);
}
// 100,000 and 1,000,000 rows (the peak memory of the two must be alike); dedupe keys in no
// order (1) or in line order (0).
BENCHMARK(BM_InserirLinhas)
    ->Args({100'000, 1})
    ->Args({kLinhas, 1})
    ->Args({kLinhas, 0})
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kSecond);

void BM_ContarLinhas(benchmark::State& state) {
  auto& b = *ambiente().banco;
  const auto job = jobGrande();
  for (auto _ : state) benchmark::DoNotOptimize(contarLinhas(b, job));
}
BENCHMARK(BM_ContarLinhas)->Unit(benchmark::kMillisecond);

void BM_ProximasPendentes(benchmark::State& state) {
  auto& b = *ambiente().banco;
  const auto job = jobGrande();
  for (auto _ : state) benchmark::DoNotOptimize(proximasPendentes(b, job, 300));
}
BENCHMARK(BM_ProximasPendentes)->Unit(benchmark::kMillisecond);

// Four workers writing outcomes at once, each its own statement (as the engine does).
void BM_AtualizarLinha(benchmark::State& state) {
  auto& b = *ambiente().banco;
  const auto job = jobGrande();
  std::int64_t linha = state.thread_index();
  static double cpuInicio = 0;
  if (state.thread_index() == 0) cpuInicio = cpuDoProcesso();
  for (auto _ : state) {
    atualizarLinha(b, job, linha + 2,
                   {.status = StatusLinha::Ok,
                    .registroId = std::to_string(linha),
                    .erro = {},
                    .estagio = {},
                    .incrementaTentativa = true});
    linha = (linha + state.threads()) % kLinhas;
  }
  state.SetItemsProcessed(state.iterations());
  // The statements run one at a time on the one connection: the CPU of the whole process per
  // update bounds the rate a machine to itself reaches.
  if (state.thread_index() == 0)
    state.counters["cpu_por_atualizacao_us"] =
        (cpuDoProcesso() - cpuInicio) * 1e6 / static_cast<double>(state.iterations() * state.threads());
}
BENCHMARK(BM_AtualizarLinha)->Threads(4)->UseRealTime()->MinTime(3.0);

// The same window read when the first half of the job is already sent: every finished row
// before the first pending one is in the way of the plain query; the windowed form skips them.
void BM_ProximasPendentesMetadeEnviada(benchmark::State& state) {
  auto& b = *ambiente().banco;
  const auto job = jobGrande();
  static bool preparado = false;
  if (!preparado) {
    b.executarSql("UPDATE job_linhas SET status = 'ok' WHERE job_id = ? AND linha < ?",
                  {job, kLinhas / 2 + 2});
    preparado = true;
  }
  const bool janela = state.range(0) != 0;
  for (auto _ : state) {
    if (janela)
      benchmark::DoNotOptimize(proximasPendentes(b, job, 300, kLinhas / 2 + 2));
    else
      benchmark::DoNotOptimize(proximasPendentes(b, job, 300));
  }
}
BENCHMARK(BM_ProximasPendentesMetadeEnviada)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// The errors of a big job (the job detail reads 300 of them): 50 error rows among 1,000,000.
void BM_LinhasPorStatusErros(benchmark::State& state) {
  auto& b = *ambiente().banco;
  const auto job = jobGrande();
  static bool preparado = false;
  if (!preparado) {
    b.executarSql("UPDATE job_linhas SET status = 'erro' WHERE job_id = ? AND linha % 20000 = 7", {job});
    preparado = true;
  }
  for (auto _ : state) benchmark::DoNotOptimize(linhasPorStatus(b, job, StatusLinha::Erro, 300));
}
BENCHMARK(BM_LinhasPorStatusErros)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
