// Costs of the catalog on the paths a user feels: parsing the embedded catalog (first use),
// and searching it on every keystroke of the destination picker.
#include <benchmark/benchmark.h>

#include "nucleo/catalogo/catalogo.h"

namespace {

using namespace quarvo::catalogo;

// What catalogoEmbutido() does once: parse the embedded JSON and build the records.
void BM_CarregarCatalogoEmbutido(benchmark::State& estado) {
  for (auto _ : estado) {
    Catalogo c = lerCatalogoEmbutido();
    benchmark::DoNotOptimize(c.destinos.data());
  }
}
BENCHMARK(BM_CarregarCatalogoEmbutido)->Unit(benchmark::kMillisecond);

// The same data through the general JSON reader, for comparison.
void BM_CarregarPeloLeitorGeral(benchmark::State& estado) {
  const std::string texto = paraJson(catalogoEmbutido()).dump();
  for (auto _ : estado) {
    Catalogo c = catalogoDeJson(nlohmann::ordered_json::parse(texto));
    benchmark::DoNotOptimize(c.destinos.data());
  }
}
BENCHMARK(BM_CarregarPeloLeitorGeral)->Unit(benchmark::kMillisecond);

// One keystroke: filter the whole catalog and group the result, as the picker does.
void BM_FiltrarCatalogoPorTecla(benchmark::State& estado, const char* busca) {
  const auto& cat = catalogoEmbutido();
  for (auto _ : estado) {
    auto achados = filtrarCatalogo(cat, busca);
    auto grupos = agruparCatalogo(std::span<const Destino* const>(achados));
    benchmark::DoNotOptimize(grupos.data());
  }
}
// A text found nowhere visits every label of every field (the worst case); the others stop early.
BENCHMARK_CAPTURE(BM_FiltrarCatalogoPorTecla, sem_resultado, "zzzz")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_FiltrarCatalogoPorTecla, cpf, "cpf")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_FiltrarCatalogoPorTecla, acentuado, "Formação")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_FiltrarCatalogoPorTecla, vazio, "")->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
