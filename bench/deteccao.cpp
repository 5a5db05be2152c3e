// Detection over a corpus of generated exports with known answers: how often the delimiter and
// the header line that detectarConfigOrigem gives, as the source step runs it on a chosen file,
// are both right. The files stay in DIR with a manifest (manifesto.tsv: file, delimiter,
// header line, trait) for other detectors to read the same corpus (bench/deteccao.sh puts
// DuckDB's sniff_csv beside it).
//
//   bench_deteccao DIR [N] [SEMENTE]      N files (480 by default), fixed seed (2026)
//
// A third of the files is plain; the rest carry one trait each, in equal shares (quoted line
// breaks in the sample, titles above the header, totals below the data, no header).
// Delimiters ";" (half), ",", tab and "|"; 3 to 40 columns; 5 to 300 rows; UTF-8, UTF-8 with
// BOM or windows-1252; CRLF or LF.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include "../tests/apoio/arquivos_exportados.h"
#include "nucleo/leitura/deteccao.h"

using namespace quarvo;

namespace {

struct Placar {
  int arquivos = 0, delimitador = 0, cabecalho = 0, ambos = 0;
};

std::string nomeDelimitador(const std::string& d) {
  return d == "\t" ? "\\t" : d;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "Uso: bench_deteccao DIR [N] [SEMENTE]\n");
    return 2;
  }
  const std::filesystem::path pasta = argv[1];
  const int n = argc > 2 ? std::atoi(argv[2]) : 480;
  const std::uint64_t semente = argc > 3 ? std::strtoull(argv[3], nullptr, 10) : 2026;
  std::filesystem::create_directories(pasta);
  std::ofstream manifesto(pasta / "manifesto.tsv", std::ios::binary);
  teste::exportados::Sorteio s(semente);
  const teste::Traco tracos[] = {teste::Traco::comum,   teste::Traco::comum,  teste::Traco::quebra,
                                 teste::Traco::titulos, teste::Traco::rodape, teste::Traco::semCabecalho};
  const char delimitadores[] = {';', ';', ';', ';', ';', ',', ',', '\t', '\t', '|'};
  const char* encodings[] = {"utf-8",     "utf-8",     "utf-8",        "utf-8",
                             "utf-8-bom", "utf-8-bom", "windows-1252", "windows-1252"};
  std::map<std::string, Placar> porTraco;
  Placar total;
  for (int i = 0; i < n; ++i) {
    teste::PedidoArquivo p;
    // Plain files fill the first two of every six; the four traits one each.
    p.traco = tracos[i % 6];
    p.delimitador = delimitadores[s.ate(10)];
    p.colunas = s.chance(70) ? s.entre(3, 15) : s.entre(16, 40);
    p.linhas = s.entre(5, 300);
    p.encoding = encodings[s.ate(8)];
    p.crlf = s.chance(60);
    p.semente = semente * 100000 + static_cast<std::uint64_t>(i);
    const auto arquivo = teste::gerarArquivoExportado(p);
    const bool texto = p.delimitador == '\t' || p.delimitador == '|';
    char nome[32];
    std::snprintf(nome, sizeof nome, "%04d.%s", i, texto ? "txt" : "csv");
    const std::filesystem::path caminho = pasta / nome;
    std::ofstream(caminho, std::ios::binary) << arquivo.bytes;

    leitura::ConfigOrigem config;
    config.formato = texto ? "txt_delimitado" : "csv";
    config.caminho = caminho.string();
    config.nome = nome;
    config.linhaCabecalho = 1;
    const auto r = leitura::detectarConfigOrigem(config);
    const bool delimitadorCerto = r.delimitador && *r.delimitador == arquivo.delimitador;
    const bool cabecalhoCerto = r.linhaCabecalho && *r.linhaCabecalho == arquivo.linhaCabecalho;
    const std::string traco = teste::nomeDoTraco(p.traco);
    for (Placar* pl : {&porTraco[traco], &total}) {
      ++pl->arquivos;
      pl->delimitador += delimitadorCerto;
      pl->cabecalho += cabecalhoCerto;
      pl->ambos += delimitadorCerto && cabecalhoCerto;
    }
    if (!delimitadorCerto || !cabecalhoCerto)
      std::fprintf(stderr, "errou %s (%s): delimitador %s (certo %s), cabeçalho %lld (certo %lld)\n", nome,
                   traco.c_str(), nomeDelimitador(r.delimitador.value_or("-")).c_str(),
                   nomeDelimitador(arquivo.delimitador).c_str(),
                   static_cast<long long>(r.linhaCabecalho.value_or(-1)), arquivo.linhaCabecalho);
    manifesto << nome << '\t' << nomeDelimitador(arquivo.delimitador) << '\t' << arquivo.linhaCabecalho
              << '\t' << traco << '\n';
  }
  const auto linha = [](const char* rotulo, const Placar& p) {
    const auto pct = [&](int k) { return 100.0 * k / (p.arquivos ? p.arquivos : 1); };
    std::printf("%-14s %5d   %6.1f %%   %6.1f %%   %6.1f %%\n", rotulo, p.arquivos, pct(p.delimitador),
                pct(p.cabecalho), pct(p.ambos));
  };
  std::printf("Detecção do projeto (detectarConfigOrigem), semente %llu\n",
              static_cast<unsigned long long>(semente));
  std::printf("%-14s %5s   %8s   %8s   %8s\n", "traço", "arqs", "delim.", "cabeç.", "ambos");
  for (const auto& [traco, p] : porTraco) linha(traco.c_str(), p);
  linha("total", total);
  return 0;
}
