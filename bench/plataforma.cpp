// Throughput of the stand-in platform: single creates (each with its X-Import-Key, as the
// engine sends them) over loopback from several client threads, each on its own keep-alive
// connection. The stand-in must never be the bottleneck of an engine measurement: at least
// 5,000 creates a second.
#include <benchmark/benchmark.h>

#include <atomic>
#include <memory>
#include <mutex>

#include "../tests/apoio/plataforma_teste.h"

using quarvo::teste::Json;
using quarvo::teste::PlataformaTeste;

namespace {

struct Ambiente {
  std::unique_ptr<PlataformaTeste> plataforma;
  quarvo::host::Cabecalhos cabecalhos;
  quarvo::host::PoliticaEnderecos politica;
};

Ambiente& ambiente() {
  static Ambiente a = [] {
    Ambiente x;
    x.plataforma = std::make_unique<PlataformaTeste>();
    x.cabecalhos = PlataformaTeste::cabecalhosDe(x.plataforma->entrar("ana@exemplo.com.br", "senha-ana"));
    x.cabecalhos.emplace_back("Content-Type", "application/json");
    x.politica = x.plataforma->politica();
    return x;
  }();
  return a;
}

std::atomic<long long> g_seq{0};

void BM_CriacoesUnitarias(benchmark::State& state) {
  Ambiente& a = ambiente();
  const std::string url = a.plataforma->url() + "/api/admin/importador/cursos";
  long long erros = 0;
  for (auto _ : state) {
    const long long n = ++g_seq;
    quarvo::host::RequisicaoHttp r;
    r.metodo = "POST";
    r.url = url;
    r.cabecalhos = a.cabecalhos;
    r.cabecalhos.emplace_back("X-Import-Key", "bench:1:" + std::to_string(n));
    r.corpo = Json{{"nome", "Curso " + std::to_string(n)}, {"descricao", "carga de teste"}}.dump();
    const auto resposta = quarvo::host::enviarHttp(r, a.politica);
    if (resposta.status != 201) ++erros;
  }
  state.SetItemsProcessed(state.iterations());
  state.counters["erros"] = static_cast<double>(erros);
}
BENCHMARK(BM_CriacoesUnitarias)->Threads(1)->Threads(4)->Threads(8)->UseRealTime()->MinTime(3.0);

}  // namespace

int main(int argc, char** argv) {
  // The stand-in is started by the main thread: it stops when the thread that started it ends.
  ambiente();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
