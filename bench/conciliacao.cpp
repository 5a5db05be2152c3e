// Analysing a reconciliation area of 3 loads x 100,000 rows with 2 links (B refers to A, C to
// B), payloads of about 300 bytes, on a store in a temporary folder.
//
// Target: analisarConciliacao under 3 s with peak resident memory under 512 MiB (counter
// "pico_MiB" is the process's high-water mark, which the analysis sets: the store is filled in
// blocks of 10,000 rows). Run: build/<dir>/bench/bench_conciliacao (QUARVO_BENCH_PASTA picks
// the folder of the database file; the system's temporary folder by default).
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "apoio_conciliacao.h"
#include "nucleo/execucao/conciliacao.h"

namespace {

using namespace quarvo;

constexpr std::int64_t kLinhas = bench::kLinhasCarga;

double picoMiB() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return static_cast<double>(u.ru_maxrss) / 1024.0;  // ru_maxrss is in KiB on Linux
}

void BM_AnalisarConciliacao(benchmark::State& state) {
  static bench::AreaConciliacao area;
  execucao::AnaliseConciliacao a;
  for (auto _ : state) {
    a = execucao::analisarConciliacao(*area.banco, area.id);
    benchmark::DoNotOptimize(a);
  }
  if (!a.pronta || a.registros != 3 * kLinhas || a.vinculos.size() != 2 ||
      a.vinculos[1].conciliados != kLinhas)
    state.SkipWithError("análise inesperada");
  state.counters["linhas"] = static_cast<double>(a.registros);
  state.counters["pico_MiB"] = picoMiB();
}
BENCHMARK(BM_AnalisarConciliacao)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
