// File commands at scale: line counting and the last lines of a large text file, a line of
// 100 MiB without a line feed, and the two fast decoding paths.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "host/arquivos.h"
#include "host/encoding.h"

namespace {

using namespace quarvo::host;

// A CSV-like file of about `tamanho` bytes with lines of varied length, made once and kept in
// the temporary folder between runs.
std::string arquivoDeTeste(const std::string& nome, std::uint64_t tamanho) {
  const auto p = std::filesystem::temp_directory_path() / nome;
  std::error_code ec;
  // On error file_size returns the largest value, which would pass the size test, so ec has to be
  // checked too. A larger file from an earlier run is reused, which is why the benchmarks ask for
  // its real size.
  if (std::filesystem::file_size(p, ec) >= tamanho && !ec) return p.string();
  std::string bloco;
  // The block ends on a full line, so repeating it breaks no line at the joins; the file passes
  // tamanho by less than one block.
  for (int i = 0; bloco.size() < (1 << 20); ++i)
    bloco += std::to_string(i) + ";Nome " + std::to_string(i * 7919 % 10007) + ";S\xC3\xA3o Paulo;" +
             std::string(static_cast<std::size_t>(i % 61), 'x') + ";2024-01-01\n";
  std::ofstream f(p, std::ios::binary | std::ios::trunc);
  for (std::uint64_t escrito = 0; escrito < tamanho; escrito += bloco.size())
    f.write(bloco.data(), static_cast<std::streamsize>(bloco.size()));
  return p.string();
}

// The size is given in MiB and shifted to bytes: 256 becomes 268,435,456.
std::uint64_t tamanhoBench() {
  const char* mb = std::getenv("QUARVO_BENCH_MB");
  return (mb ? std::strtoull(mb, nullptr, 10) : 256) << 20;
}

void BM_ArquivoInfo(benchmark::State& st) {
  const std::string p = arquivoDeTeste("quarvo_bench_arquivos.csv", tamanhoBench());
  const auto bytes = std::filesystem::file_size(p);
  for (auto _ : st) benchmark::DoNotOptimize(arquivoInfo(p, std::nullopt));
  st.SetBytesProcessed(static_cast<int64_t>(bytes) * st.iterations());
}
BENCHMARK(BM_ArquivoInfo)->Unit(benchmark::kMillisecond);

void BM_LerUltimasMilLinhas(benchmark::State& st) {
  const std::string p = arquivoDeTeste("quarvo_bench_arquivos.csv", tamanhoBench());
  const auto bytes = std::filesystem::file_size(p);
  // Counted outside the timed loop. The subtraction below is unsigned, so the file needs at least
  // 1,000 lines; a single block of arquivoDeTeste already has over 10,000.
  const std::uint64_t linhas = *arquivoInfo(p, std::nullopt).linhas;
  for (auto _ : st) {
    const LinhasLidas r = arquivoLerLinhas(p, linhas - 1000, 1000, std::nullopt);
    if (r.linhas.size() != 1000) st.SkipWithError("faltaram linhas");
    benchmark::DoNotOptimize(r);
  }
  // The rate is based on the whole file, not on the 1,000 lines returned.
  st.SetBytesProcessed(static_cast<int64_t>(bytes) * st.iterations());
}
BENCHMARK(BM_LerUltimasMilLinhas)->Unit(benchmark::kMillisecond);

// Bad input: one 100 MiB line without a line feed, counted and read whole.
void BM_LinhaDe100MiB(benchmark::State& st) {
  const auto p = (std::filesystem::temp_directory_path() / "quarvo_bench_linha_longa.txt").string();
  std::error_code ec;
  // The size must match exactly, since the loop below expects a line of 104,857,600 bytes; a
  // missing file or one of another size is written again.
  if (std::filesystem::file_size(p, ec) != (100u << 20) || ec) {
    std::ofstream f(p, std::ios::binary | std::ios::trunc);
    const std::string mega(1 << 20, 'a');
    for (int i = 0; i < 100; ++i) f.write(mega.data(), static_cast<std::streamsize>(mega.size()));
  }
  for (auto _ : st) {
    const InfoArquivo i = arquivoInfo(p, std::nullopt);
    const LinhasLidas r = arquivoLerLinhas(p, 0, 1, std::nullopt);
    if (*i.linhas != 1 || r.linhas.size() != 1 || r.linhas[0].size() != (100u << 20))
      st.SkipWithError("resultado errado");
    benchmark::DoNotOptimize(r);
  }
  // 200 MiB, because each iteration handles the 100 MiB file twice, once to count and once to
  // read.
  st.SetBytesProcessed(static_cast<int64_t>(200u << 20) * st.iterations());
}
BENCHMARK(BM_LinhaDe100MiB)->Unit(benchmark::kMillisecond);

// Repeats one line until 8 MiB are reached, going over by less than a line. The line takes 34
// bytes in windows-1252 and 38 in UTF-8, where its four accented letters need two bytes each, so
// the same volume holds more text in the first.
std::string textoAcentuado(bool cp1252) {
  std::string s;
  while (s.size() < (8 << 20))
    s += cp1252 ? "Jo\xE3o da Concei\xE7\xE3o;S\xE3o Paulo;12,50\n"
                : "Jo\xC3\xA3o da Concei\xC3\xA7\xC3\xA3o;S\xC3\xA3o Paulo;12,50\n";
  return s;
}

void BM_DecodificarUtf8(benchmark::State& st) {
  const std::string s = textoAcentuado(false);
  for (auto _ : st) benchmark::DoNotOptimize(decodificar(s, "UTF-8"));
  st.SetBytesProcessed(static_cast<int64_t>(s.size()) * st.iterations());
}
BENCHMARK(BM_DecodificarUtf8);

void BM_DecodificarWindows1252(benchmark::State& st) {
  const std::string s = textoAcentuado(true);
  for (auto _ : st) benchmark::DoNotOptimize(decodificar(s, "windows-1252"));
  st.SetBytesProcessed(static_cast<int64_t>(s.size()) * st.iterations());
}
BENCHMARK(BM_DecodificarWindows1252);

// Bytes E3 and E7 are letters in ISO-8859-2 too, so the windows-1252 text is still valid input,
// although E3 becomes a different letter; the speed is measured, not the resulting text.
void BM_DecodificarIso88592PorIcu(benchmark::State& st) {
  const std::string s = textoAcentuado(true);
  for (auto _ : st) benchmark::DoNotOptimize(decodificar(s, "ISO-8859-2"));
  st.SetBytesProcessed(static_cast<int64_t>(s.size()) * st.iterations());
}
BENCHMARK(BM_DecodificarIso88592PorIcu);

}  // namespace

BENCHMARK_MAIN();
