// Job preparation end to end: a CSV of 1,000,000 formandos rows (15 mapped fields, unique CPF
// and e-mail per row) read in blocks, assembled and written to a fresh store. Target: at least
// 100,000 rows/s. QUARVO_BENCH_LINHAS changes the row count; the CSV is written once to the
// temporary folder and reused.
#include <benchmark/benchmark.h>

#include <time.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "apoio_formandos.h"
#include "nucleo/banco/banco.h"
#include "nucleo/catalogo/catalogo.h"
#include "nucleo/execucao/preparar_job.h"
#include "nucleo/leitura/origem.h"
#include "nucleo/mapeamento/normalizacao.h"
#include "nucleo/validacao/montagem.h"

using namespace quarvo;
using namespace quarvo::bench;
namespace fs = std::filesystem;

namespace {

std::size_t linhasPedidas() {
  const char* v = std::getenv("QUARVO_BENCH_LINHAS");
  return v ? std::stoul(v) : 1000000;
}

fs::path arquivoCsv(std::size_t n) {
  const fs::path p = fs::temp_directory_path() / ("quarvo-bench-formandos-" + std::to_string(n) + ".csv");
  if (fs::exists(p)) return p;
  const fs::path tmp = p.string() + ".tmp";
  {
    std::ofstream f(tmp, std::ios::binary);
    f << "Nome;CPF;Email;Nascimento;Celular;Estado;CEP;Valor;Curso;Situacao;Endereco;Cidade;Matricula;Mae;RG;"
         "Sexo;Instagram\n";
    for (std::size_t i = 0; i < n; ++i) {
      const std::size_t k = i % 4, j = (i / 4) % 4;
      f << kNomes[k] << ';' << cpfDe(100000000 + static_cast<long long>(i)) << ";aluno" << i
        << "@escola.com.br;" << kDatas[j] << ';' << kFones[k] << ';' << kEstados[(k + 1) % 4] << ';'
        << kCeps[j] << ';' << kValores[k] << ';' << kCursos[j] << ";ativo;Rua das Flores, " << i
        << ";Campinas;RA" << 100000 + i << ";Joana Silva;12.345.678-9;F;@perfil" << i << '\n';
    }
  }
  fs::rename(tmp, p);
  return p;
}

double cpu(clockid_t relogio) {
  timespec t{};
  clock_gettime(relogio, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// Preparation reads and assembles on a second thread while the calling one writes: on a
// shared machine the wall time says little, so the CPU of the whole process and of the calling
// thread are given too (with two free cores the wall time is about the larger of the two
// threads' CPU).
void BM_PrepararJobFormandos(benchmark::State& state) {
  const std::size_t n = linhasPedidas();
  const fs::path csv = arquivoCsv(n);
  const catalogo::Destino& d = *catalogo::destinoPorChave(catalogo::catalogoEmbutido(), "formandos");
  const fs::path pasta = fs::temp_directory_path() / "quarvo-bench-preparar";
  double segundos = 0, cpuProcesso = 0, cpuChamador = 0;
  std::int64_t prontas = 0;
  for (auto _ : state) {
    fs::remove_all(pasta);
    fs::create_directories(pasta);
    auto banco = banco::Banco::abrir(pasta / "importador.db");
    const auto inicio = std::chrono::steady_clock::now();
    const double p0 = cpu(CLOCK_PROCESS_CPUTIME_ID), c0 = cpu(CLOCK_THREAD_CPUTIME_ID);
    leitura::ConfigOrigem config;
    config.formato = "csv";
    config.caminho = csv.string();
    config.delimitador = ";";
    config.encoding = "utf-8";
    auto origem = leitura::lerOrigem(config);
    const auto contexto = contextoFormandos(d, origem->cabecalhos());
    execucao::DadosJob dados;
    dados.destino = "formandos";
    dados.tenantId = 1;
    dados.arquivoNome = csv.filename().string();
    const auto r = execucao::prepararJob(*banco, *origem, contexto, dados);
    segundos += std::chrono::duration<double>(std::chrono::steady_clock::now() - inicio).count();
    cpuProcesso += cpu(CLOCK_PROCESS_CPUTIME_ID) - p0;
    cpuChamador += cpu(CLOCK_THREAD_CPUTIME_ID) - c0;
    prontas = r.prontas;
    if (r.total != static_cast<std::int64_t>(n)) state.SkipWithError("linhas a menos");
  }
  fs::remove_all(pasta);
  state.counters["linhas_por_s"] =
      static_cast<double>(n) * static_cast<double>(state.iterations()) / segundos;
  state.counters["prontas"] = static_cast<double>(prontas);
  state.counters["cpu_processo_s"] = cpuProcesso / static_cast<double>(state.iterations());
  state.counters["cpu_chamador_s"] = cpuChamador / static_cast<double>(state.iterations());
}
BENCHMARK(BM_PrepararJobFormandos)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
