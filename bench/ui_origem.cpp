// The source step's figures, driving the real screen under the offscreen platform (not a
// test): choosing a big CSV (the file line with its count and the preview on screen, against
// the time arquivo_info takes on the same file), changing "Separador" and "Linha do
// cabeçalho" on it, and choosing a 100,000 × 20 workbook (against opening it as the command
// line's `ler` does). For each: the time, the longest UI-thread stall and the window's memory
// growth.
//
//   bench_ui_origem [--linhas N] [--arquivo CSV] [--linhas-planilha N] [--sem-planilha]
//
// Without --arquivo a CSV of N lines (default 5,000,000, about 1 GiB) is written to the
// temporary folder and removed at the end; the workbook likewise.
#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QSpinBox>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "../tests/ui/apoio/apoio_ui.h"
#include "host/arquivos.h"
#include "nucleo/leitura/gerar_planilha.h"
#include "nucleo/shell/fluxo_importacao.h"
#include "nucleo/shell/importacao_provider.h"
#include "ui/assistente/tela_origem.h"
#include "ui/kit/tema.h"
#include "ui/kit/tipografia.h"

namespace fs = std::filesystem;
using namespace quarvo;

namespace {

double rssMiB() {
  std::ifstream f("/proc/self/status");
  std::string chave;
  while (f >> chave) {
    if (chave == "VmRSS:") {
      double kb = 0;
      f >> kb;
      return kb / 1024;
    }
    std::string resto;
    std::getline(f, resto);
  }
  return 0;
}

double segundos(std::chrono::steady_clock::time_point desde) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - desde).count();
}

void gerarCsv(const std::string& caminho, long long linhas) {
  std::ofstream f(caminho, std::ios::binary);
  std::string bloco;
  bloco.reserve(1 << 22);
  bloco += "id;nome;email;cpf;cidade;uf;curso;turma;valor;nascimento\n";
  for (long long i = 0; i < linhas; ++i) {
    bloco += std::to_string(i);
    bloco += ";Pessoa de Teste Número ";
    bloco += std::to_string(i);
    bloco += ";pessoa";
    bloco += std::to_string(i);
    bloco += "@exemplo.com.br;123.456.789-";
    bloco += std::to_string(10 + i % 90);
    bloco += ";São José dos Campos;SP;Engenharia de Produção Mecânica;Turma ";
    bloco += std::to_string(i % 97);
    bloco += " do período noturno;1.234,56;";
    bloco +=
        std::to_string(1 + i % 28) + "/0" + std::to_string(1 + i % 9) + "/19" + std::to_string(70 + i % 30);
    bloco += '\n';
    if (bloco.size() > (1 << 22) - 512) {
      f.write(bloco.data(), static_cast<std::streamsize>(bloco.size()));
      bloco.clear();
    }
  }
  f.write(bloco.data(), static_cast<std::streamsize>(bloco.size()));
}

struct Medida {
  double segundos;
  double travaMs;
  double memoriaMiB;
};

// Runs `acao` on the screen and waits for its opening to end.
Medida medir(ui::TelaOrigem& tela, const std::function<void()>& acao) {
  const double antes = rssMiB();
  teste::SondaLatencia sonda;
  const auto t0 = std::chrono::steady_clock::now();
  acao();
  if (!QTest::qWaitFor([&] { return !tela.ocupado(); }, 600000))
    std::fprintf(stderr, "a abertura não terminou em 10 minutos\n");
  const double s = segundos(t0);
  return {s, sonda.maximoMs(), rssMiB() - antes};
}

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  long long linhas = 5'000'000;
  long long linhasPlanilha = 100'000;
  std::string arquivo;
  bool planilha = true;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--linhas" && i + 1 < argc)
      linhas = std::stoll(argv[++i]);
    else if (a == "--linhas-planilha" && i + 1 < argc)
      linhasPlanilha = std::stoll(argv[++i]);
    else if (a == "--arquivo" && i + 1 < argc)
      arquivo = argv[++i];
    else if (a == "--sem-planilha")
      planilha = false;
  }
  ui::kit::carregarFontes();
  ui::kit::GerenciadorTema::instancia().iniciar([] { return std::string("dark"); },
                                                [](const std::string&) {});

  const fs::path pasta = fs::temp_directory_path() / ("quarvo-bench-origem-" + std::to_string(::getpid()));
  fs::create_directories(pasta);
  const bool gerado = arquivo.empty();
  if (gerado) {
    arquivo = (pasta / "grande.csv").string();
    const auto t = std::chrono::steady_clock::now();
    gerarCsv(arquivo, linhas);
    std::printf("CSV gerado: %lld linhas, %.1f MiB em %.1f s\n", linhas,
                double(fs::file_size(arquivo)) / 1048576, segundos(t));
  }

  // arquivo_info on the same file, page cache warm (the first call warms it).
  host::arquivoInfo(arquivo, std::nullopt);
  auto t = std::chrono::steady_clock::now();
  const auto info = host::arquivoInfo(arquivo, std::nullopt);
  const double tInfo = segundos(t);
  std::printf("arquivo_info: %.3f s (%llu linhas)\n", tInfo,
              static_cast<unsigned long long>(info.linhas.value_or(0)));

  QWidget janela;
  janela.resize(1180, 900);
  auto* l = new QVBoxLayout(&janela);
  auto estado = std::make_shared<shell::ImportacaoProvider>();
  auto* tela = new ui::TelaOrigem(estado, nullptr, &janela);
  l->addWidget(tela);
  janela.show();
  QTest::qWait(100);

  const double limite = 1.5 * tInfo + 0.2;
  auto m = medir(*tela, [&] { tela->abrirArquivo(QString::fromStdString(arquivo)); });
  std::printf(
      "[figura] escolher o CSV: %.3f s (limite %.3f s), maior trava da interface %.1f ms, memória +%.1f MiB; "
      "%s linhas de dados\n",
      m.segundos, limite, m.travaMs, m.memoriaMiB,
      estado->origem() ? std::to_string(estado->origem()->info().totalLinhas).c_str() : "erro");

  m = medir(*tela, [&] {
    const int i = tela->separador()->findData(QStringLiteral(","));
    tela->separador()->setCurrentIndex(i);
    emit tela->separador()->activated(i);
  });
  std::printf("[figura] trocar o Separador: %.3f s (limite %.3f s), maior trava %.1f ms, memória +%.1f MiB\n",
              m.segundos, limite, m.travaMs, m.memoriaMiB);
  m = medir(*tela, [&] { tela->linhaCabecalho()->setValue(2); });
  std::printf(
      "[figura] trocar a Linha do cabeçalho: %.3f s (limite %.3f s), maior trava %.1f ms, memória +%.1f "
      "MiB\n",
      m.segundos, limite, m.travaMs, m.memoriaMiB);
  estado->reiniciar();
  if (gerado) fs::remove(arquivo);

  if (planilha) {
    std::vector<leitura::FolhaPlanilha> folhas(1);
    folhas[0].nome = "Dados";
    std::vector<leitura::ValorGerado> cab;
    for (int c = 0; c < 20; ++c) cab.emplace_back("coluna " + std::to_string(c + 1));
    folhas[0].linhas.push_back(cab);
    for (long long r = 0; r < linhasPlanilha; ++r) {
      std::vector<leitura::ValorGerado> linha;
      for (int c = 0; c < 20; ++c) {
        if (c % 2 == 0)
          linha.emplace_back("texto " + std::to_string(r) + "-" + std::to_string(c));
        else
          linha.emplace_back(double(r * 20 + c));
      }
      folhas[0].linhas.push_back(std::move(linha));
    }
    const std::string xlsx = (pasta / "grande.xlsx").string();
    {
      const std::string bytes = leitura::gerarPlanilha(folhas);
      std::ofstream(xlsx, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }
    folhas.clear();
    // Opening it as `importador ler` does (settings from the choice, then lerOrigem), twice.
    double tLer = 1e9;
    for (int i = 0; i < 2; ++i) {
      t = std::chrono::steady_clock::now();
      auto o = leitura::lerOrigem(shell::escolherArquivo(xlsx, {.formato = {}, .listarAbas = false}).config);
      tLer = std::min(tLer, segundos(t));
    }
    std::printf("abrir a planilha (%lld × 20) como o ler: %.3f s\n", linhasPlanilha, tLer);
    m = medir(*tela, [&] { tela->abrirArquivo(QString::fromStdString(xlsx)); });
    std::printf(
        "[figura] escolher a planilha: %.3f s (limite %.3f s), maior trava %.1f ms, memória +%.1f MiB\n",
        m.segundos, 1.2 * tLer, m.travaMs, m.memoriaMiB);
    estado->reiniciar();
  }
  std::error_code e;
  fs::remove_all(pasta, e);
  return 0;
}
