// `--help` and `-h`: the program's verb list, and every verb's usage on standard output with
// exit 0, without running the verb; a usage error keeps its exit 2 and the usage on standard
// error.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "apoio_cli.h"

namespace quarvo::teste {
namespace {

// The verb names as `importador --help` lists them ("  nome   resumo" lines).
std::vector<std::string> verbosListados(const std::string& ajuda) {
  std::vector<std::string> nomes;
  std::istringstream linhas(ajuda);
  bool naLista = false;
  for (std::string linha; std::getline(linhas, linha);) {
    if (linha == "Verbos:") {
      naLista = true;
    } else if (naLista && linha.empty()) {
      break;  // the general options follow
    } else if (naLista && linha.rfind("  ", 0) == 0) {
      std::istringstream campos(linha);
      std::string nome;
      campos >> nome;
      nomes.push_back(nome);
    }
  }
  return nomes;
}

TEST(AjudaCli, CadaVerboMostraSeuUsoSemExecutar) {
  CasaTemporaria casa;
  const SaidaCli geral = casa.rodar({"--help"});
  ASSERT_EQ(geral.codigo, 0) << geral.erro;
  const auto nomes = verbosListados(geral.saida);
  ASSERT_GE(nomes.size(), 10u) << geral.saida;
  for (const auto& nome : nomes) {
    const SaidaCli s = casa.rodar({nome, "--help"});
    SCOPED_TRACE(nome);
    EXPECT_EQ(s.codigo, 0) << s.erro;
    EXPECT_EQ(s.saida.rfind("Uso: importador " + nome, 0), 0u) << s.saida;
    EXPECT_EQ(s.erro, "");
  }
  // The short form, and the flag after other arguments, as someone asking halfway through a
  // line types it.
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"ler", "-h"}, {"simular", "--arquivo", "x.csv", "--help"}}) {
    const SaidaCli s = casa.rodar(args);
    EXPECT_EQ(s.codigo, 0) << s.erro;
    EXPECT_EQ(s.saida.rfind("Uso: importador " + args[0], 0), 0u) << s.saida;
  }
  // Asking for help touched nothing: no store was created.
  EXPECT_FALSE(fs::exists(casa.pastaDados() / "importador.db"));
}

TEST(AjudaCli, ErroDeUsoSaiComDoisEUsoNaSaidaDeErro) {
  CasaTemporaria casa;
  struct Caso {
    std::vector<std::string> args;
    std::string inicioErro;
  };
  const std::vector<Caso> casos = {
      {{"ler", "--nada"}, "Opção desconhecida: --nada\nUso: importador ler --arquivo CAMINHO"},
      {{"ler"}, "Informe --arquivo CAMINHO\nUso: importador ler"},
      {{"simular", "--arquivo", "x.csv", "--limite", "0"},
       "Valor inválido para --limite: 0\nUso: importador simular"},
      {{"desfazer"}, "Uso: importador desfazer JOB"},
      {{"jobs", "--limite", "x"}, "Uso: importador jobs"},
      {{"verbo-que-nao-existe"}, "Verbo desconhecido: verbo-que-nao-existe"},
      {{}, "Uso: importador VERBO"},
  };
  for (const auto& c : casos) {
    const SaidaCli s = casa.rodar(c.args);
    SCOPED_TRACE(c.inicioErro);
    EXPECT_EQ(s.codigo, 2);
    EXPECT_EQ(s.saida, "");
    EXPECT_EQ(s.erro.rfind(c.inicioErro, 0), 0u) << s.erro;
  }
}

}  // namespace
}  // namespace quarvo::teste
