// Reading big workbooks and writing reports.
//   bench_planilhas                      Google Benchmark runs (the xlsx is generated on first
//                                        use; xlsb/ods copies are read when present beside it)
//   bench_planilhas --gerar ARQ.xlsx     writes the 100,000 × 20 workbook (texts, numbers, dates)
//   bench_planilhas --ler ARQ            reads ARQ once as the source step does and prints the
//                                        time and size (for peak-memory measurement from outside)
// QUARVO_BENCH_PLANILHAS names the folder of the files (default: <build>/bench/planilhas).
#include <benchmark/benchmark.h>
#include <xlsxwriter.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>

#include "nucleo/leitura/gerar_planilha.h"
#include "nucleo/leitura/planilha.h"

namespace {

using namespace quarvo::leitura;
namespace fs = std::filesystem;

// Generates a large workbook and times parsing workbooks and producing a report. The xlsx is
// written once and then reused from the folder given by pasta, while the other formats must
// already be there or their benchmarks are skipped. Every reading benchmark goes through
// lerUmaVez, which loads the file first and times only matrizDaPlanilha. The command-line modes in
// main generate or read one file and leave without running benchmarks.
constexpr int kLinhas = 100000;
constexpr int kColunas = 20;

// The default is built from QUARVO_BIN_DIR, a macro the build must define.
fs::path pasta() {
  const char* p = std::getenv("QUARVO_BENCH_PLANILHAS");
  return p ? fs::path(p) : fs::path(QUARVO_BIN_DIR) / "bench" / "planilhas";
}

// A file that can't be opened gives an empty string rather than an error, so lerUmaVez checks for
// existence first.
std::string lerArquivo(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Texts (some repeated, some unique), integers, decimals with two places, currency, dates and
// date-times: what a list of students or instalments looks like.
void gerarXlsx(const fs::path& destino) {
  // The folder must exist before workbook_close writes the file.
  fs::create_directories(destino.parent_path());
  lxw_workbook* wb = workbook_new(destino.string().c_str());
  lxw_worksheet* ws = workbook_add_worksheet(wb, "Dados");
  // A spreadsheet stores a date as a plain number and only the cell's format marks it as a date,
  // so these formats are what give the reader dates and currency to recognise.
  lxw_format* data = workbook_add_format(wb);
  format_set_num_format(data, "dd/mm/yyyy");
  lxw_format* dataHora = workbook_add_format(wb);
  format_set_num_format(dataHora, "dd/mm/yyyy hh:mm");
  lxw_format* moeda = workbook_add_format(wb);
  format_set_num_format(moeda, "\"R$\" #,##0.00");
  lxw_format* dec = workbook_add_format(wb);
  format_set_num_format(dec, "0.00");
  static const char* cidades[] = {"Recife", "São Paulo",    "Curitiba",
                                  "Manaus", "Porto Alegre", "Belo Horizonte"};
  // Row 0 holds the headers, which is why the data rows start at 1 and the sheet has kLinhas + 1
  // rows.
  for (int c = 0; c < kColunas; ++c)
    worksheet_write_string(ws, 0, static_cast<lxw_col_t>(c), ("coluna_" + std::to_string(c + 1)).c_str(),
                           nullptr);
  for (int l = 1; l <= kLinhas; ++l) {
    const auto L = static_cast<lxw_row_t>(l);
    for (int c = 0; c < kColunas; ++c) {
      const auto C = static_cast<lxw_col_t>(c);
      // The ten kinds of content repeat, so columns 0 to 9 and 10 to 19 hold the same mix.
      switch (c % 10) {
        case 0:
          worksheet_write_string(ws, L, C, ("Formando " + std::to_string(l)).c_str(), nullptr);
          break;
        case 1:
          // Adding the column makes the two city columns differ: in row 1, column 1 takes index 2
          // (Curitiba) and column 11 takes index 0 (Recife).
          worksheet_write_string(ws, L, C, cidades[(l + c) % 6], nullptr);
          break;
        case 2:
          worksheet_write_number(ws, L, C, l * 7 + c, nullptr);
          break;
        case 3:
          worksheet_write_number(ws, L, C, (l % 1000) * 1.25 + 0.1, dec);
          break;
        case 4:
          worksheet_write_number(ws, L, C, 1000 + (l % 5000) * 3.5, moeda);
          break;
        case 5:
          worksheet_write_number(ws, L, C, 40000 + l % 9000, data);
          break;
        case 6:
          // The whole part is the day and the fraction is the time: 0.375 of 24 hours is 09:00.
          worksheet_write_number(ws, L, C, 45000 + (l % 700) + 0.375, dataHora);
          break;
        case 7:
          worksheet_write_string(ws, L, C, ("formando" + std::to_string(l) + "@exemplo.com.br").c_str(),
                                 nullptr);
          break;
        case 8:
          // Eleven-digit integers, too large for 32 bits but exact in a double, which the reader
          // has to give back digit by digit.
          worksheet_write_number(ws, L, C, 10000000000.0 + l * 97, nullptr);
          break;
        default:
          worksheet_write_string(ws, L, C, (l % 2) ? "Sim" : "Não", nullptr);
          break;
      }
    }
  }
  workbook_close(wb);
}

// An existing file is used as it is, so delete it after changing gerarXlsx, kLinhas or kColunas.
fs::path xlsxDoBench() {
  const fs::path p = pasta() / "grande.xlsx";
  if (!fs::exists(p)) gerarXlsx(p);
  return p;
}

void lerUmaVez(benchmark::State& estado, const fs::path& p) {
  if (!fs::exists(p)) {
    // Marks only this benchmark as failed; the others still run.
    estado.SkipWithError(("arquivo ausente: " + p.string()).c_str());
    return;
  }
  // Loaded outside the loop, so disk time isn't measured. The matrix is destroyed inside it, so
  // freeing its cells is.
  const std::string bytes = lerArquivo(p);
  for (auto _ : estado) {
    auto m = matrizDaPlanilha(bytes, "", "");
    benchmark::DoNotOptimize(m.linhas.data());
  }
  estado.counters["linhas"] = kLinhas + 1;
}

void BM_LerXlsx100milX20(benchmark::State& estado) {
  lerUmaVez(estado, xlsxDoBench());
}
// Fixed at three iterations because a single pass over two million cells is already long enough to
// time.
BENCHMARK(BM_LerXlsx100milX20)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_LerXlsb100milX20(benchmark::State& estado) {
  lerUmaVez(estado, pasta() / "grande.xlsb");
}
BENCHMARK(BM_LerXlsb100milX20)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_LerOds100milX20(benchmark::State& estado) {
  lerUmaVez(estado, pasta() / "grande.ods");
}
BENCHMARK(BM_LerOds100milX20)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_LerXls65milX20(benchmark::State& estado) {
  // The xls format allows at most 65,536 rows per sheet, so this file can't hold all the rows of
  // the xlsx.
  lerUmaVez(estado, pasta() / "grande.xls");
}
BENCHMARK(BM_LerXls65milX20)->Unit(benchmark::kMillisecond)->Iterations(3);

// A report of 10,000 rows × 25 columns, half texts and half numbers.
void BM_GerarPlanilha10milX25(benchmark::State& estado) {
  FolhaPlanilha f{"Relatório", {}, std::vector<double>(25, 18)};
  for (int l = 0; l < 10000; ++l) {
    std::vector<ValorGerado> linha;
    for (int c = 0; c < 25; ++c) {
      // Odd columns get numbers and even ones texts, 12 and 13 of the 25. Row 2 has 2 * 1.5 + 3 =
      // 6 in column 3 and "texto 2-4" in column 4.
      if (c % 2)
        linha.emplace_back(static_cast<double>(l) * 1.5 + c);
      else
        linha.emplace_back("texto " + std::to_string(l) + "-" + std::to_string(c));
    }
    f.linhas.push_back(std::move(linha));
  }
  for (auto _ : estado) {
    const std::string bytes = gerarPlanilha({f});
    benchmark::DoNotOptimize(bytes.data());
  }
}
BENCHMARK(BM_GerarPlanilha10milX25)->Unit(benchmark::kMillisecond);

}  // namespace

// Each mode needs exactly one file argument; any other count goes on to Google Benchmark.
int main(int argc, char** argv) {
  if (argc == 3 && std::string(argv[1]) == "--gerar") {
    gerarXlsx(argv[2]);
    return 0;
  }
  if (argc == 3 && std::string(argv[1]) == "--ler") {
    // The clock starts before the file is loaded, so this time includes disk reading, unlike the
    // benchmarks.
    const auto t0 = std::chrono::steady_clock::now();
    const std::string bytes = lerArquivo(argv[2]);
    auto m = matrizDaPlanilha(bytes, "", "");
    const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    // The column count comes from the first row, so an empty matrix is reported as 0 columns
    // instead of indexing a missing row.
    std::printf("%s: %zu linhas x %zu colunas em %.3f s\n", argv[2], m.linhas.size(),
                m.linhas.empty() ? 0 : m.linhas[0].size(), s);
    return 0;
  }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
