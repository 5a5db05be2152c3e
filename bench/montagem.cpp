// Row assembly and automatic mapping: montarLinha for formandos with 15 mapped fields
// (target: at least 250,000 rows/s on one core) and sugerirMapeamento for 60 columns against
// the largest destination with 200 sample rows (target: under 50 ms).
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <string>
#include <vector>

#include "apoio_formandos.h"
#include "nucleo/catalogo/catalogo.h"
#include "nucleo/mapeamento/normalizacao.h"
#include "nucleo/validacao/mapeamento_automatico.h"
#include "nucleo/validacao/montagem.h"

using namespace quarvo;
using namespace quarvo::bench;

// GCC 12 warns of a mismatch once these replacements are inlined next to library code.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

// Heap allocations of the whole process, so that the assembly reports how many a row costs.
std::atomic<long long> g_alocacoes{0};

void* operator new(std::size_t n) {
  g_alocacoes.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(n ? n : 1)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept {
  std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
  std::free(p);
}

namespace {

std::vector<std::vector<std::string>> linhasFormandos(std::size_t n) {
  const char* cpfs[] = {"123.456.789-09", "52998224725", "111.444.777-35", "987.654.321-00"};
  const char* emails[] = {"Maria.Silva@Gmail.com", " joao@gmial.com ", "ana.lima@escola.com.br",
                          "PEDRO@HOTMAIL.COM"};
  std::vector<std::vector<std::string>> r;
  for (std::size_t i = 0; i < n; ++i) {
    const std::size_t k = i % 4, j = (i / 4) % 4;
    r.push_back({kNomes[k], cpfs[j], emails[(k + j) % 4], kDatas[j], kFones[k], kEstados[(k + 1) % 4],
                 kCeps[j], kValores[k], kCursos[j], kStatus[(i / 3) % 4],
                 "Rua das Flores, " + std::to_string(i), "Campinas", "RA" + std::to_string(100000 + i),
                 "Joana Silva", "12.345.678-9", "F", "@perfil" + std::to_string(i)});
  }
  return r;
}

// state.range(0): 1 builds the payload, 0 leaves it out (as the simulation assembles).
void BM_MontarLinhaFormandos(benchmark::State& state) {
  const catalogo::Destino& d = *catalogo::destinoPorChave(catalogo::catalogoEmbutido(), "formandos");
  const auto ctx = contextoFormandos(d);
  const validacao::MontagemCompilada m(ctx);
  const auto linhas = linhasFormandos(1000);
  std::size_t i = 0;
  const long long alocacoes0 = g_alocacoes.load();
  for (auto _ : state) {
    auto l = m.montar(linhas[i % linhas.size()], static_cast<long long>(i), static_cast<long long>(i) + 2,
                      state.range(0) != 0);
    benchmark::DoNotOptimize(l);
    ++i;
  }
  state.SetItemsProcessed(static_cast<long long>(state.iterations()));
  // Allocations per row, the row's own strings and containers included (17 cells, 15 fields).
  state.counters["alocacoes_por_linha"] =
      static_cast<double>(g_alocacoes.load() - alocacoes0) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_MontarLinhaFormandos)->ArgName("payload")->Arg(1)->Arg(0);

void BM_SugerirMapeamento60x136(benchmark::State& state) {
  const catalogo::Destino* maior = nullptr;
  for (const auto& d : catalogo::catalogoEmbutido().destinos)
    if (!maior || d.campos.size() > maior->campos.size()) maior = &d;
  std::vector<std::string> cab;
  for (int c = 0; c < 60; ++c)
    cab.push_back(c < static_cast<int>(maior->campos.size()) && c % 2 == 0
                      ? maior->campos[c].rotulo
                      : "Coluna extra " + std::to_string(c));
  const auto linhas = linhasFormandos(200);
  std::vector<std::vector<std::string>> amostra;
  for (const auto& l : linhas) {
    std::vector<std::string> r;
    for (int c = 0; c < 60; ++c) r.push_back(l[static_cast<std::size_t>(c) % l.size()]);
    amostra.push_back(std::move(r));
  }
  validacao::OpcoesSugestao op;
  op.amostra = amostra;
  for (auto _ : state) benchmark::DoNotOptimize(validacao::sugerirMapeamento(cab, *maior, op));
  state.counters["campos"] = static_cast<double>(maior->campos.size());
}
BENCHMARK(BM_SugerirMapeamento60x136)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
