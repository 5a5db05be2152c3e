// Row assembly and automatic mapping: montarLinha for formandos with 15 mapped fields
// (target: at least 250,000 rows/s on one core) and sugerirMapeamento for 60 columns against
// the largest destination with 200 sample rows (target: under 50 ms).
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "apoio_formandos.h"
#include "nucleo/catalogo/catalogo.h"
#include "nucleo/mapeamento/normalizacao.h"
#include "nucleo/validacao/mapeamento_automatico.h"
#include "nucleo/validacao/montagem.h"

using namespace quarvo;
using namespace quarvo::bench;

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

void BM_MontarLinhaFormandos(benchmark::State& state) {
  const catalogo::Destino& d = *catalogo::destinoPorChave(catalogo::catalogoEmbutido(), "formandos");
  const auto ctx = contextoFormandos(d);
  const validacao::MontagemCompilada m(ctx);
  const auto linhas = linhasFormandos(1000);
  std::size_t i = 0;
  for (auto _ : state) {
    auto l = m.montar(linhas[i % linhas.size()], static_cast<long long>(i), static_cast<long long>(i) + 2);
    benchmark::DoNotOptimize(l);
    ++i;
  }
  state.SetItemsProcessed(static_cast<long long>(state.iterations()));
}
BENCHMARK(BM_MontarLinhaFormandos);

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
