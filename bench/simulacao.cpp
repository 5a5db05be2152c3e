// Simulation of a big delimited file against only reading its rows: a CSV of 1,000,000 rows
// (QUARVO_BENCH_LINHAS to change) with the 15-field formandos mapping. Target: the simulation
// takes at most 2.5 times as long as reading the rows with lerBloco, with a peak under 256 MiB.
//
//   bench_simulacao                 writes the CSV in a temporary folder, then runs each phase in
//                                   a process of its own (so each peak is its own), best of 3
//   bench_simulacao --ler F         reads every row of F in blocks of 2000; prints seconds
//   bench_simulacao --simular F     simularImportacao of F; prints seconds and counts
//                                   (QUARVO_BENCH_THREADS: assembly threads, 0 = machine's)
//   bench_simulacao --montar F      row assembly alone on one thread, nothing aggregated
//   bench_simulacao --gerar F N     writes a CSV of N rows to F
//
// Each phase prints one line: fase, wall seconds, CPU seconds, peak resident MiB.
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "apoio_formandos.h"
#include "nucleo/catalogo/catalogo.h"
#include "nucleo/leitura/origem.h"
#include "nucleo/mapeamento/normalizacao.h"
#include "nucleo/validacao/simulacao.h"

extern char** environ;

using namespace quarvo;
using namespace quarvo::bench;

namespace {

namespace fs = std::filesystem;

const char* kCabecalho =
    "Nome;CPF;Email;Nascimento;Celular;Estado;CEP;Valor;Curso;Situacao;Endereco;Cidade;Matricula;Mae;RG;Sexo;"
    "Instagram\n";

// Formandos rows with distinct CPFs and e-mails; now and then a wrong check digit, a misspelt
// or invalid e-mail, a CPF repeated from the row before, and one row in four discarded by the
// status filter.
void gerar(const std::string& caminho, long long n) {
  const char* dominios[] = {"@gmail.com", "@escola.com.br", "@gmial.com", "@hotmail.com"};
  std::ofstream f(caminho, std::ios::binary);
  std::string buf = kCabecalho;
  for (long long i = 0; i < n; ++i) {
    const long long k = i % 4, j = (i / 4) % 4;
    std::string cpf = cpfDe(100000000 + (i % 100 == 99 ? i - 1 : i) * 7);
    if (i % 50 == 7) cpf.back() = cpf.back() == '9' ? '0' : static_cast<char>(cpf.back() + 1);
    buf += kNomes[k];
    buf += ';';
    buf += cpf;
    buf += ";aluno" + std::to_string(i) + (i % 33 == 5 ? "" : dominios[(i / 5) % 4]) + ";";
    buf += kDatas[j];
    buf += ';';
    buf += kFones[k];
    buf += ';';
    buf += kEstados[(k + 1) % 4];
    buf += ';';
    buf += kCeps[j];
    buf += ';';
    buf += kValores[k];
    buf += ';';
    buf += kCursos[j];
    buf += ';';
    buf += kStatus[(i / 3) % 4];
    buf += ";Rua das Flores, " + std::to_string(i) + ";Campinas;RA" + std::to_string(100000 + i) +
           ";Joana Silva;12.345.678-9;F;@perfil" + std::to_string(i) + "\n";
    if (buf.size() > (1 << 20)) {
      f << buf;
      buf.clear();
    }
  }
  f << buf;
}

std::unique_ptr<leitura::Origem> abrir(const std::string& caminho) {
  leitura::ConfigOrigem c;
  c.formato = "csv";
  c.caminho = caminho;
  c.nome = fs::path(caminho).filename().string();
  c.tamanho = fs::file_size(caminho);
  c.encoding = "utf-8";
  c.delimitador = ";";
  c.linhaCabecalho = 1;
  return leitura::lerOrigem(c);
}

double segundosCpu() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
         static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

double picoMiB() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return static_cast<double>(u.ru_maxrss) / 1024.0;
}

int fase(const std::string& nome, const std::string& caminho) {
  const auto inicio = std::chrono::steady_clock::now();
  const double cpu0 = segundosCpu();
  std::string extra;
  if (nome == "--ler") {
    auto o = abrir(caminho);
    std::vector<leitura::Linha> bloco;
    std::size_t total = 0;
    for (std::size_t pos = 0;; pos += bloco.size()) {
      o->lerBloco(pos, 2000, bloco);
      if (bloco.empty()) break;
      total += bloco.size();
    }
    extra = " linhas=" + std::to_string(total);
  } else if (nome == "--montar") {
    // Assembly alone, one thread, nothing aggregated: what the row assembly itself costs.
    auto o = abrir(caminho);
    const catalogo::Destino& d = *catalogo::destinoPorChave(catalogo::catalogoEmbutido(), "formandos");
    const auto ctx = contextoFormandos(d);
    const validacao::MontagemCompilada m(ctx);
    std::vector<leitura::Linha> bloco;
    long long erros = 0;
    for (std::size_t pos = 0;; pos += bloco.size()) {
      o->lerBloco(pos, 2000, bloco);
      if (bloco.empty()) break;
      for (std::size_t i = 0; i < bloco.size(); ++i) {
        const auto indice = static_cast<long long>(pos + i);
        erros += validacao::temErro(m.montar(bloco[i], indice, indice + 2));
      }
    }
    extra = " erros=" + std::to_string(erros);
  } else {
    auto o = abrir(caminho);
    const catalogo::Destino& d = *catalogo::destinoPorChave(catalogo::catalogoEmbutido(), "formandos");
    const auto ctx = contextoFormandos(d);
    validacao::OpcoesSimulacao op;
    if (const char* t = std::getenv("QUARVO_BENCH_THREADS")) op.threads = static_cast<unsigned>(std::atoi(t));
    const auto r = validacao::simularImportacao(*o, ctx, op);
    extra = " total=" + std::to_string(r.total) + " validas=" + std::to_string(r.validas) +
            " comErro=" + std::to_string(r.comErro) + " ignoradas=" + std::to_string(r.ignoradas) +
            " duplicadas=" + std::to_string(r.duplicadasNoArquivo) +
            " grupos=" + std::to_string(r.grupos.size());
  }
  const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - inicio).count();
  std::printf("%s %.3f %.3f %.1f%s\n", nome.c_str() + 2, s, segundosCpu() - cpu0, picoMiB(), extra.c_str());
  return 0;
}

struct Medida {
  double parede = 0, cpu = 0, pico = 0;
  std::string linha;
};

Medida rodar(const std::string& programa, const std::string& modo, const std::string& caminho) {
  const fs::path saida = fs::path(caminho).parent_path() / "saida.txt";
  std::vector<std::string> args = {programa, modo, caminho};
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t acoes;
  posix_spawn_file_actions_init(&acoes);
  posix_spawn_file_actions_addopen(&acoes, STDOUT_FILENO, saida.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  pid_t pid = -1;
  if (posix_spawn(&pid, programa.c_str(), &acoes, nullptr, argv.data(), environ) != 0) std::exit(1);
  posix_spawn_file_actions_destroy(&acoes);
  int status = 0;
  waitpid(pid, &status, 0);
  std::ifstream in(saida);
  Medida m;
  std::getline(in, m.linha);
  std::istringstream ss(m.linha);
  std::string nome;
  ss >> nome >> m.parede >> m.cpu >> m.pico;
  return m;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 4 && std::string(argv[1]) == "--gerar") {
    gerar(argv[2], std::atoll(argv[3]));
    return 0;
  }
  if (argc == 3) return fase(argv[1], argv[2]);

  const long long n =
      std::getenv("QUARVO_BENCH_LINHAS") ? std::atoll(std::getenv("QUARVO_BENCH_LINHAS")) : 1000000;
  std::string modelo = (fs::temp_directory_path() / "quarvo-bench-sim-XXXXXX").string();
  if (!mkdtemp(modelo.data())) return 1;
  const std::string csv = modelo + "/formandos.csv";
  gerar(csv, n);
  std::printf("%lld linhas, %.1f MiB\n", n, static_cast<double>(fs::file_size(csv)) / (1 << 20));
  const std::string eu = fs::read_symlink("/proc/self/exe").string();
  Medida ler, simular;
  ler.parede = simular.parede = 1e9;
  for (int i = 0; i < 3; ++i) {
    const Medida a = rodar(eu, "--ler", csv), b = rodar(eu, "--simular", csv);
    std::printf("  %s\n  %s\n", a.linha.c_str(), b.linha.c_str());
    if (a.parede < ler.parede) ler = a;
    if (b.parede < simular.parede) simular = b;
  }
  std::printf("ler: %.3f s (cpu %.3f s, pico %.1f MiB)\n", ler.parede, ler.cpu, ler.pico);
  std::printf("simular: %.3f s (cpu %.3f s, pico %.1f MiB)\n", simular.parede, simular.cpu, simular.pico);
  std::printf("razao (parede): %.2f  razao (cpu): %.2f  alvo: <= 2.5 e pico < 256 MiB\n",
              simular.parede / ler.parede, simular.cpu / ler.cpu);
  fs::remove_all(modelo);
  return 0;
}
