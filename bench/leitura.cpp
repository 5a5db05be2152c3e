// Reading text sources through lerBloco: a big delimited file in blocks (UTF-8 and
// windows-1252), the host's file information on the same file for comparison, and JSON Lines.
//
//   bench_leitura                      benchmarks over files generated in /tmp (64 MiB by default,
//                                      QUARVO_BENCH_MIB to change; QUARVO_BENCH_CSV / _JSONL to
//                                      use files of your own)
//   bench_leitura --gerar-csv F MiB [windows-1252]   writes a test CSV (used by bench/leitura.sh)
//   bench_leitura --gerar-jsonl F MiB                writes a test JSON Lines file
//   bench_leitura --ler F [bloco] [formato]          reads every row once; prints rows, seconds
//                                                    and peak memory (for side-by-side timing)
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "host/arquivos.h"
#include "nucleo/leitura/origem.h"
#include "nucleo/leitura/registros.h"

using namespace quarvo;

namespace {

// Writes repeatable CSV and JSON Lines files and measures how fast they are read back. main picks
// a mode: generate one file, read one file once, or run the benchmarks. The benchmarks get their
// path from arquivoDeTeste, which generates a file on first use and reuses it later, and the
// reading ones go through lerTudo, which walks a source block by block until it gets an empty
// block. The splitting benchmark keeps its lines in memory, so its loop touches no file.
const char* kNomes[] = {"Ana",  "Bruno", "Carla", "Daniel", "Érica",  "Fábio", "Gustavo", "Helena",
                        "Íris", "João",  "Karla", "Lúcia",  "Márcio", "Nádia", "Otávio",  "Patrícia"};
const char* kSobrenomes[] = {"Silva",     "Souza",   "Conceição", "Araújo",
                             "Gonçalves", "Pereira", "Simões",    "Lima"};
const char* kCidades[] = {"São Paulo", "Florianópolis", "Belém",  "Goiânia",
                          "Maceió",    "Vitória",       "Cuiabá", "Niterói"};

// Rows of about 215 bytes: quoted fields, ";" inside quotes, doubled quotes, accents, and now
// and then a quoted line break.
void gerarCsv(const std::string& caminho, std::uint64_t bytes, bool windows1252) {
  std::ofstream f(caminho, std::ios::binary);
  // The fixed seed makes runs of the same build produce the same file. The order in which the g()
  // calls among the snprintf arguments run is unspecified, so another compiler may give different
  // rows.
  std::mt19937_64 g(42);
  std::string buf = "id;nome;email;cpf;endereco;cidade;uf;nascimento;valor;situacao;observacao\n";
  std::uint64_t escritos = 0;
  // escritos grows only when a chunk is written, so the file ends on a whole chunk, somewhat past
  // the requested size, and no rows are left in buf when the loop stops. A request of 0 bytes
  // never enters the loop and leaves an empty file without a header.
  for (std::uint64_t i = 1; escritos < bytes; ++i) {
    const char* nome = kNomes[g() % 16];
    const char* sobrenome = kSobrenomes[g() % 8];
    char linha[512];
    // The row must fit in linha: snprintf returns the full length even when it truncates, and the
    // append below trusts that length. Lengthening the template or the names means checking the
    // 512 bytes again.
    const int n = std::snprintf(
        linha, sizeof linha,
        "%llu;\"%s %s %s\";%s.%llu@exemplo.com.br;%03llu.%03llu.%03llu-%02llu;\"Rua %s, %llu - apto "
        "%llu\";\"%s\";SP;%02llu/%02llu/%04llu;"
        "\"%llu,%02llu\";\"ativo; em dia\";\"%s\"\n",
        static_cast<unsigned long long>(i), nome, kNomes[g() % 16], sobrenome, "aluno",
        static_cast<unsigned long long>(i), static_cast<unsigned long long>(g() % 1000),
        static_cast<unsigned long long>(g() % 1000), static_cast<unsigned long long>(g() % 1000),
        static_cast<unsigned long long>(g() % 100), kSobrenomes[g() % 8],
        static_cast<unsigned long long>(1 + g() % 3000), static_cast<unsigned long long>(1 + g() % 400),
        kCidades[g() % 8], static_cast<unsigned long long>(1 + g() % 28),
        static_cast<unsigned long long>(1 + g() % 12), static_cast<unsigned long long>(1960 + g() % 50),
        static_cast<unsigned long long>(g() % 100000), static_cast<unsigned long long>(g() % 100),
        i % 1000 == 0 ? "observação com \"\"aspas\"\" e\nquebra de linha"
                      : "matrícula regular, turma de formatura 2025");
    buf.append(linha, static_cast<std::size_t>(n));
    if (buf.size() > (1 << 20)) {
      if (windows1252) {
        // The generator writes UTF-8; the few accented letters map to single bytes.
        std::string w;
        w.reserve(buf.size());
        for (std::size_t k = 0; k < buf.size(); ++k) {
          const auto c = static_cast<unsigned char>(buf[k]);
          // In UTF-8, 0xC3 leads the characters U+00C0 to U+00FF, whose windows-1252 byte is the
          // second byte plus 0x40: É is C3 89 and becomes C9. Other bytes are copied unchanged, so
          // a name or text with characters outside that range would need its own mapping. Since
          // buf holds whole rows, a pair is never split between two chunks.
          if (c == 0xC3 && k + 1 < buf.size()) {
            w.push_back(static_cast<char>(static_cast<unsigned char>(buf[k + 1]) + 0x40));
            ++k;
          } else {
            w.push_back(static_cast<char>(c));
          }
        }
        // Swapping before the write makes escritos count converted bytes, so the size asked for is
        // that of the windows-1252 file.
        buf.swap(w);
      }
      f.write(buf.data(), static_cast<std::streamsize>(buf.size()));
      escritos += buf.size();
      buf.clear();
    }
  }
}

// Uses the same chunked writing as gerarCsv. Each record holds a nested object, a two-element
// array, a boolean, an unquoted decimal and a null, so that reading it exercises flattening as
// well as line splitting.
void gerarJsonl(const std::string& caminho, std::uint64_t bytes) {
  std::ofstream f(caminho, std::ios::binary);
  std::mt19937_64 g(7);
  std::string buf;
  std::uint64_t escritos = 0;
  for (std::uint64_t i = 1; escritos < bytes; ++i) {
    char linha[512];
    const int n = std::snprintf(
        linha, sizeof linha,
        "{\"id\":%llu,\"nome\":\"%s %s\",\"ativo\":%s,\"valor\":%llu.%02llu,\"endereco\":{\"cidade\":\"%s\","
        "\"uf\":\"SP\"},\"fones\":[\"11 9%04llu-%04llu\",\"11 3%03llu-%04llu\"],\"obs\":null}\n",
        static_cast<unsigned long long>(i), kNomes[g() % 16], kSobrenomes[g() % 8],
        g() % 2 ? "true" : "false", static_cast<unsigned long long>(g() % 10000),
        static_cast<unsigned long long>(g() % 100), kCidades[g() % 8],
        static_cast<unsigned long long>(g() % 10000), static_cast<unsigned long long>(g() % 10000),
        static_cast<unsigned long long>(g() % 1000), static_cast<unsigned long long>(g() % 10000));
    buf.append(linha, static_cast<std::size_t>(n));
    if (buf.size() > (1 << 20)) {
      f.write(buf.data(), static_cast<std::streamsize>(buf.size()));
      escritos += buf.size();
      buf.clear();
    }
  }
}

// Size in MiB, used both in the generated file's name and for its length. Text that doesn't start
// with a number gives 0, for which the generators create an empty file.
std::uint64_t megas() {
  const char* v = std::getenv("QUARVO_BENCH_MIB");
  return v ? std::strtoull(v, nullptr, 10) : 64;
}

// A path from the environment variable wins and is returned without checking that it exists.
// Otherwise the size is part of the file name, so 64 and 128 MiB runs keep separate files. An
// existing file is reused without looking at its content: after changing a generator, delete the
// old files in /tmp or the benchmarks keep reading them.
std::string arquivoDeTeste(const char* variavel, const std::string& nome,
                           void (*gerar)(const std::string&, std::uint64_t)) {
  if (const char* v = std::getenv(variavel)) return v;
  const std::string caminho = "/tmp/quarvo_bench_" + std::to_string(megas()) + "_" + nome;
  if (!std::filesystem::exists(caminho)) gerar(caminho, megas() << 20);
  return caminho;
}

std::string csvUtf8() {
  return arquivoDeTeste("QUARVO_BENCH_CSV", "utf8.csv",
                        [](const std::string& c, std::uint64_t b) { gerarCsv(c, b, false); });
}
// Has its own variable, QUARVO_BENCH_CSV_1252, so replacing the UTF-8 file doesn't affect this
// one.
std::string csvWindows() {
  return arquivoDeTeste("QUARVO_BENCH_CSV_1252", "1252.csv",
                        [](const std::string& c, std::uint64_t b) { gerarCsv(c, b, true); });
}
std::string jsonl() {
  return arquivoDeTeste("QUARVO_BENCH_JSONL", "dados.jsonl", gerarJsonl);
}

// Opens a new source on each call, so the opening cost is part of what callers time. The delimiter
// is set only for "csv"; other formats keep the configuration's default.
std::size_t lerTudo(const std::string& caminho, std::size_t bloco, const std::string& formato) {
  leitura::ConfigOrigem c;
  c.formato = formato;
  c.caminho = caminho;
  if (formato == "csv") c.delimitador = ";";
  auto origem = leitura::lerOrigem(c);
  std::vector<leitura::Linha> linhas;
  std::size_t total = 0;
  // The step uses the size of the block just read, not the size asked for, so a short block skips
  // no rows. With 2,500 rows and full blocks of 1,000, the starts are 0, 1000, 2000 and 2500, and
  // the last one returns nothing and ends the loop.
  for (std::size_t i = 0;; i += linhas.size()) {
    // The same vector is passed for every block, and the loop relies on lerBloco leaving it empty
    // past the end.
    origem->lerBloco(i, bloco, linhas);
    if (linhas.empty()) break;
    total += linhas.size();
  }
  return total;
}

// The path arrives already resolved, so generating the file is never timed. The benchmark's
// argument is the block size in rows, and throughput is counted in bytes on disk, whatever the
// encoding.
void lerCsv(benchmark::State& estado, const std::string& caminho) {
  const auto bloco = static_cast<std::size_t>(estado.range(0));
  std::size_t linhas = 0;
  for (auto _ : estado) linhas = lerTudo(caminho, bloco, "csv");
  estado.counters["linhas"] = static_cast<double>(linhas);
  estado.SetBytesProcessed(static_cast<std::int64_t>(estado.iterations()) *
                           static_cast<std::int64_t>(std::filesystem::file_size(caminho)));
}

void BM_LerCsvUtf8(benchmark::State& estado) {
  lerCsv(estado, csvUtf8());
}
void BM_LerCsvWindows1252(benchmark::State& estado) {
  lerCsv(estado, csvWindows());
}

// Uses the same file and byte count as the UTF-8 reading benchmark, so the two throughputs can be
// compared directly.
void BM_ArquivoInfo(benchmark::State& estado) {
  const std::string caminho = csvUtf8();
  for (auto _ : estado) benchmark::DoNotOptimize(host::arquivoInfo(caminho, std::nullopt));
  estado.SetBytesProcessed(static_cast<std::int64_t>(estado.iterations()) *
                           static_cast<std::int64_t>(std::filesystem::file_size(caminho)));
}

// The block is fixed at 1000 rows, so this registration takes no Arg, unlike the CSV ones.
void BM_LerJsonl(benchmark::State& estado) {
  const std::string caminho = jsonl();
  std::size_t linhas = 0;
  for (auto _ : estado) linhas = lerTudo(caminho, 1000, "jsonl");
  estado.counters["linhas"] = static_cast<double>(linhas);
  estado.SetBytesProcessed(static_cast<std::int64_t>(estado.iterations()) *
                           static_cast<std::int64_t>(std::filesystem::file_size(caminho)));
}

// Splitting lines already in memory (the first 16 MiB of the CSV, no file reading): the part
// of reading a delimited file that is this program's own work.
void BM_DividirLinhas(benchmark::State& estado) {
  // Google Benchmark may call this function several times while it settles the iteration count;
  // the static keeps the file from being read again each time.
  static const std::vector<std::string> linhas = [] {
    std::vector<std::string> v;
    host::LeitorLinhas leitor(csvUtf8(), "UTF-8");
    std::string l;
    // Every line is stored with kFolgaVista zero bytes after it, which the timed loop leaves out
    // of its view but which stay readable in memory behind it. The extra 1 stands for the line
    // break.
    for (std::size_t bytes = 0; bytes < (16u << 20) && leitor.proximaBruta(l); bytes += l.size() + 1)
      v.push_back(l + std::string(host::LeitorLinhas::kFolgaVista, '\0'));
    return v;
  }();
  leitura::MontadorRegistros montador(";", "\"", true);
  leitura::Linha linha;
  std::size_t bytes = 0;
  for (auto _ : estado) {
    bytes = 0;
    for (const auto& l : linhas) {
      const std::string_view v(l.data(), l.size() - host::LeitorLinhas::kFolgaVista);
      // A line that leaves a record open is closed at once instead of being joined to the next.
      // Every line thus starts from a fresh record, and nothing carries over into the next pass.
      if (!montador.alimentar(v, linha, true)) montador.encerrar(linha);
      bytes += v.size() + 1;
    }
    benchmark::DoNotOptimize(linha.data());
  }
  // bytes is reset on each pass and ends with the same total every time, so the last value times
  // the iterations is the whole amount.
  estado.SetBytesProcessed(static_cast<std::int64_t>(estado.iterations() * bytes));
}

BENCHMARK(BM_ArquivoInfo)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DividirLinhas)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LerCsvUtf8)->Arg(1000)->Arg(2000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LerCsvWindows1252)->Arg(1000)->Arg(2000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LerJsonl)->Unit(benchmark::kMillisecond);

}  // namespace

// The program's own modes are handled before Google Benchmark sees the arguments. A mode given too
// few arguments falls through to the benchmarks.
int main(int argc, char** argv) {
  const std::string modo = argc > 1 ? argv[1] : "";
  if (modo == "--gerar-csv" && argc >= 4) {
    gerarCsv(argv[2], std::strtoull(argv[3], nullptr, 10) << 20,
             argc > 4 && std::string(argv[4]) == "windows-1252");
    return 0;
  }
  if (modo == "--gerar-jsonl" && argc >= 4) {
    gerarJsonl(argv[2], std::strtoull(argv[3], nullptr, 10) << 20);
    return 0;
  }
  if (modo == "--ler" && argc >= 3) {
    const auto inicio = std::chrono::steady_clock::now();
    const std::size_t linhas =
        lerTudo(argv[2], argc > 3 ? std::strtoull(argv[3], nullptr, 10) : 1000, argc > 4 ? argv[4] : "csv");
    const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - inicio).count();
    // On Linux ru_maxrss is in KiB, hence the division by 1024. It is the peak of the whole
    // process, which is why this mode reads one file and exits.
    rusage uso{};
    getrusage(RUSAGE_SELF, &uso);
    std::printf("linhas=%zu segundos=%.3f memoria_pico_mib=%.1f\n", linhas, s, uso.ru_maxrss / 1024.0);
    return 0;
  }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
