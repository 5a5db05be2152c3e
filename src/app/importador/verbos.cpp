/*
 * Holds the program's table of verbs and the helpers that work on its entries. Each entry ties a
 * name and a one-line summary to a function that takes the arguments after the name and returns an
 * exit code, with an optional function for the usage text. usoDoVerbo builds a usage text from the
 * summary when an entry has no such function, so the wording of a summary is also data. pedeAjuda
 * inspects the arguments without running anything, and imprimirJson gives verbs that print one
 * JSON value a shared ending.
 */
#include "verbos.h"

#include <algorithm>
#include <exception>
#include <iostream>
#include <string_view>

namespace quarvo::cli {

// The table below takes the address of these functions. Each definition must be in quarvo::cli,
// outside an anonymous namespace and with this parameter list, or linking fails.
int verboComando(const std::vector<std::string>& argumentos);
int verboCatalogo(const std::vector<std::string>& argumentos);
int verboLer(const std::vector<std::string>& argumentos);
int verboModelo(const std::vector<std::string>& argumentos);
int verboSimular(const std::vector<std::string>& argumentos);
int verboImportar(const std::vector<std::string>& argumentos);
int verboContinuar(const std::vector<std::string>& argumentos);
int verboDesfazer(const std::vector<std::string>& argumentos);
int verboRelatorio(const std::vector<std::string>& argumentos);
int verboJobs(const std::vector<std::string>& argumentos);
int verboReabrir(const std::vector<std::string>& argumentos);
int verboLog(const std::vector<std::string>& argumentos);
int verboEntrar(const std::vector<std::string>& argumentos);
int verboSair(const std::vector<std::string>& argumentos);
int verboConciliacao(const std::vector<std::string>& argumentos);
int verboTemplates(const std::vector<std::string>& argumentos);
int verboTurmas(const std::vector<std::string>& argumentos);
int verboDiagnostico(const std::vector<std::string>& argumentos);
// The verbs reabrir, log, templates, turmas and diagnostico have no function here; their entries
// leave `uso` null and depend on their summary.
std::string usoComando();
std::string usoCatalogo();
std::string usoLer();
std::string usoModelo();
std::string usoSimular();
std::string usoImportar();
std::string usoContinuar();
std::string usoDesfazer();
std::string usoRelatorio();
std::string usoJobs();
std::string usoEntrar();
std::string usoSair();
std::string usoConciliacao();

// The span points into an array with static storage, so it stays valid after the return; a plain
// local array would leave it dangling.
std::span<const Verbo> verbos() {
  static const Verbo lista[] = {
      {"comando", "executa um comando do host: comando NOME 'JSON'", verboComando, usoComando},
      {"catalogo", "imprime o catálogo embutido em JSON: catalogo [--buscar TEXTO]", verboCatalogo,
       usoCatalogo},
      {"ler", "lê uma origem e imprime config, info, cabeçalhos e linhas: ler --arquivo CAMINHO [...]",
       verboLer, usoLer},
      {"modelo", "grava a planilha modelo de um destino: modelo --destino CHAVE [--saida ARQUIVO.xlsx]",
       verboModelo, usoModelo},
      {"simular",
       "simula uma importação sem gravar nada (JSON): simular --destino CHAVE --arquivo CAMINHO [...]",
       verboSimular, usoSimular},
      {"importar",
       "prepara e envia uma importação à plataforma: importar --destino CHAVE --arquivo CAMINHO [...]",
       verboImportar, usoImportar},
      {"continuar", "envia as linhas pendentes de uma importação: continuar JOB", verboContinuar,
       usoContinuar},
      {"conciliacao",
       "conciliação de cargas dependentes: conciliacao criar|adicionar|vincular|conferir|importar ...",
       verboConciliacao, usoConciliacao},
      {"desfazer", "exclui da plataforma os registros criados por uma importação: desfazer JOB",
       verboDesfazer, usoDesfazer},
      {"relatorio", "grava o relatório de erros e duplicados de uma importação: relatorio JOB ARQUIVO.xlsx",
       verboRelatorio, usoRelatorio},
      {"reabrir", "devolve à fila as linhas com erro de uma importação (sem enviar): reabrir JOB",
       verboReabrir},
      {"log", "imprime o log técnico de uma importação em JSON: log JOB [--limite N]", verboLog},
      {"jobs",
       "imprime o histórico de importações deste computador em JSON: jobs [--limite N]; jobs remover JOB",
       verboJobs, usoJobs},
      {"templates", "imprime os templates salvos neste computador em JSON: templates [--destino CHAVE]",
       verboTemplates},
      {"turmas", "imprime as turmas da plataforma como o seletor mostra (JSON): turmas --destino CHAVE",
       verboTurmas},
      {"diagnostico", "imprime o diagnóstico do catálogo contra as tabelas da base (JSON): diagnostico",
       verboDiagnostico},
      {"entrar", "entra na plataforma e guarda a sessão (senha pedida no terminal): entrar --email E",
       verboEntrar, usoEntrar},
      {"sair", "encerra a sessão salva: sair", verboSair, usoSair},
  };
  return lista;
}

// A summary used this way must end in ": " and the call form. For reabrir, "... (sem enviar):
// reabrir JOB" gives "Uso: importador reabrir JOB" and a line break.
std::string usoDoVerbo(const Verbo& verbo) {
  if (verbo.uso) return verbo.uso();
  const std::string_view resumo = verbo.resumo;
  // The last ": " is taken, so a description may hold earlier ones, but the call form itself must
  // not: its beginning would be cut off.
  const auto doisPontos = resumo.rfind(": ");
  const std::string_view forma =
      doisPontos == std::string_view::npos ? std::string_view(verbo.nome) : resumo.substr(doisPontos + 2);
  return "Uso: importador " + std::string(forma) + "\n";
}

// Matches whole arguments at any position, even one meant as an option's value: {"--destino",
// "-h"} answers true, "--help=x" alone answers false.
bool pedeAjuda(const std::vector<std::string>& argumentos) {
  return std::any_of(argumentos.begin(), argumentos.end(),
                     [](const std::string& a) { return a == "--help" || a == "-h"; });
}

int imprimirJson(const std::function<nlohmann::ordered_json()>& montar) {
  try {
    const nlohmann::ordered_json saida = montar();
    // The text is complete before the stream gets any of it, so a throw from `montar`, or from
    // dump on invalid UTF-8, leaves standard output empty.
    std::cout << saida.dump(2) << '\n';
    return 0;
  } catch (const std::exception& e) {
    std::cerr << e.what() << '\n';
    return 1;
  }
}

}  // namespace quarvo::cli
