// Costs of the catalog on the paths a user feels: parsing the embedded catalog (first use),
// and searching it on every keystroke of the destination picker.
#include <benchmark/benchmark.h>

#include "nucleo/catalogo/catalogo.h"

extern "C" {
extern const unsigned char dados_catalogo[];
extern const unsigned long dados_catalogo_tamanho;
}

namespace {

using namespace quarvo::catalogo;

// What catalogoEmbutido() does once: parse the embedded JSON and build the records.
void BM_CarregarCatalogoEmbutido(benchmark::State& estado) {
  const auto* inicio = reinterpret_cast<const char*>(dados_catalogo);
  for (auto _ : estado) {
    Catalogo c = catalogoDeJson(nlohmann::ordered_json::parse(inicio, inicio + dados_catalogo_tamanho));
    benchmark::DoNotOptimize(c.destinos.data());
  }
  estado.SetBytesProcessed(static_cast<int64_t>(estado.iterations()) *
                           static_cast<int64_t>(dados_catalogo_tamanho));
}
BENCHMARK(BM_CarregarCatalogoEmbutido)->Unit(benchmark::kMillisecond);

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
