// Throughput of the per-value work of row assembly: the default chains plus the type
// normalisation, and one typical formula per row.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "nucleo/mapeamento/cadeia_tratativas.h"
#include "nucleo/mapeamento/formula.h"
#include "nucleo/mapeamento/normalizacao.h"

using namespace quarvo::mapeamento;

namespace {

// Times the work done on single cell values. Five sample columns, each pairing a field type with
// its default chain, feed two benchmarks: one runs the compiled chain and then the type
// normalisation, the other applies the same steps through aplicarTratativas. A third evaluates one
// compiled formula over four rows. Samples, chains and formula are prepared before the timed
// loops.
struct Coluna {
  TipoCampo tipo;
  CadeiaTratativas cadeia;
  std::vector<std::string> valores;
};

std::vector<Coluna> colunasTipicas() {
  auto coluna = [](std::string_view tipo, std::vector<std::string> valores) {
    // One type name selects both the field type and the default chain, so the two can't drift
    // apart.
    return Coluna{tipoCampoDe(tipo), CadeiaTratativas(tratativasPadrao(tipo)), std::move(valores)};
  };
  return {
      coluna("cpf", {"123.456.789-09", "12345678909", "987.654.321-00", "1234567890"}),
      coluna("email",
             {"Maria.Silva@Gmail.com", " joao@gmial.com ", "ana.lima@escola.com.br", "PEDRO@HOTMAIL.COM"}),
      coluna("data", {"15/08/2026", "2026-08-15", "1/2/98", "31/12/2025"}),
      coluna("telefone", {"(11) 98765-4321", "11987654321", "(21) 3456-7890", "+55 11 91234-5678"}),
      coluna("moeda", {"R$ 1.234,56", "1500,00", "(150,00)", "R$ 12.345.678,90"}),
  };
}

void BM_CadeiaPadraoENormalizacao(benchmark::State& estado) {
  const auto colunas = colunasTipicas();
  std::size_t valores = 0;
  for (auto _ : estado) {
    for (const auto& c : colunas) {
      for (const auto& v : c.valores) {
        std::string r = normalizarPorTipo(c.cadeia.aplicar(v), c.tipo);
        benchmark::DoNotOptimize(r);
        ++valores;
      }
    }
  }
  // Counts values, not passes: 5 columns of 4 values make 20 items per iteration.
  estado.SetItemsProcessed(static_cast<int64_t>(valores));
}
BENCHMARK(BM_CadeiaPadraoENormalizacao);

// The same with the per-step record the editor's preview asks for.
void BM_AplicarTratativasComPassos(benchmark::State& estado) {
  const auto colunas = colunasTipicas();
  std::vector<std::vector<Tratativa>> cadeias;
  // Must list the types in the order of colunasTipicas, because cadeias[k] is applied to the
  // values of colunas[k].
  for (const auto* tipo : {"cpf", "email", "data", "telefone", "moeda"})
    cadeias.push_back(tratativasPadrao(tipo));
  std::size_t valores = 0;
  for (auto _ : estado) {
    for (std::size_t k = 0; k < colunas.size(); ++k) {
      for (const auto& v : colunas[k].valores) {
        auto r = aplicarTratativas(v, cadeias[k]);
        benchmark::DoNotOptimize(r);
        ++valores;
      }
    }
  }
  estado.SetItemsProcessed(static_cast<int64_t>(valores));
}
BENCHMARK(BM_AplicarTratativasComPassos);

void BM_FormulaPorLinha(benchmark::State& estado) {
  const std::vector<std::string> cabecalhos = {"Nome", "status", "Qtd", "Preço", "Obs"};
  // Compiled once against the headers, so the loop times evaluation alone. The cells of each row
  // below must follow the order of cabecalhos.
  const auto f = Formula::compilar("SE({status} == 'ATIVO'; {Qtd} * {Preço}; 0)", cabecalhos);
  // The rows vary the case and spacing of the status and the way the price is written, so the
  // passes don't repeat a single input shape.
  const std::vector<std::vector<std::string>> linhas = {
      {"Ana Lima", "ativo", "3", "10,50", ""},
      {"João Souza", "INATIVO", "1", "1.234,56", "obs"},
      {"Maria", " Ativo ", "12", "99.90", ""},
      {"Pedro", "ativo", "7", "R$ 5,00", "x"},
  };
  std::size_t n = 0;
  for (auto _ : estado) {
    for (const auto& l : linhas) {
      std::string r = f.avaliar(l);
      benchmark::DoNotOptimize(r);
      ++n;
    }
  }
  estado.SetItemsProcessed(static_cast<int64_t>(n));
}
BENCHMARK(BM_FormulaPorLinha);

}  // namespace

BENCHMARK_MAIN();
