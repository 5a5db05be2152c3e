// `importador simular` end to end: the built program on a small CSV, with the automatic
// mapping (a learned alias included) and with a configuration file.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "apoio_cli.h"
#include "nucleo/banco/aliases.h"
#include "nucleo/banco/banco.h"
#include "nucleo/leitura/planilha.h"

namespace quarvo::teste {
namespace {

using Json = nlohmann::ordered_json;

const char* kCsv =
    "Nome;CPF;E-mail;Fone do aluno;Observação\n"
    "Ana Lima;123.456.789-09;ana@x.com;(11) 98765-4321;ok\n"
    "Bia Souza;123.456.789-09;bia@x.com;;\n"     // same CPF: repeated in the file
    "Caio Reis;123.456.789-00;caio@x.com;;\n"    // wrong check digit
    "Dani Alves;529.982.247-25;dani@x.con;;\n";  // misspelt domain: a warning

// googletest builds a new fixture object for each test, so an alias learned or a session variable
// set in one test does not reach the next through `casa`.
class Simular : public ::testing::Test {
 protected:
  CasaTemporaria casa;
  fs::path csv() {
    const fs::path p = casa.raiz() / "alunos.csv";
    // Written once per test, on the first call. The temporary stream is destroyed at the end of
    // the statement, which flushes and closes the file before the program opens it.
    if (!fs::exists(p)) std::ofstream(p, std::ios::binary) << kCsv;
    return p;
  }
  // For runs that must succeed. A nonzero exit is recorded with the program's error text, but the
  // function goes on, since googletest's ASSERT macros cannot be used where a value is returned;
  // output that is not JSON then makes the parse throw, which also fails the test.
  Json rodarOk(const std::vector<std::string>& args) {
    const SaidaCli s = casa.rodar(args);
    EXPECT_EQ(s.codigo, 0) << s.erro;
    return Json::parse(s.saida);
  }
};

// Returns a pointer into `lista`, not a copy, so the list must outlive the result. A field without
// a mapping gives nullptr, which tests also use to prove that a mapping is absent.
const Json* mapeamentoDe(const Json& lista, const std::string& campo) {
  for (const auto& m : lista)
    if (m["campo"] == campo) return &m;
  return nullptr;
}

TEST_F(Simular, MapeamentoAutomaticoComAliasAprendido) {
  {
    // The inner scope closes this connection before the program runs and opens the same database
    // file.
    auto banco = banco::Banco::abrir(casa.pastaDados() / "importador.db");
    // The alias is stored under the destination, and it is what ties the header "Fone do aluno" to
    // the phone field in the run below.
    banco::aprenderAlias(*banco, "formandos", "Fone do aluno", "telefone_celular");
  }
  const Json j = rodarOk({"simular", "--destino", "formandos", "--arquivo", csv().string(), "--turma", "42"});
  const Json& ms = j["mapeamentos"];
  const Json* fone = mapeamentoDe(ms, "telefone_celular");
  ASSERT_NE(fone, nullptr) << ms.dump();
  EXPECT_EQ(fone->at("origem"), (Json{{"tipo", "coluna"}, {"indice", 3}}));
  EXPECT_EQ(fone->at("transformacoes")[0]["tipo"], "telefone_limpar");  // the default chain
  const Json* cpf = mapeamentoDe(ms, "cpf");
  ASSERT_NE(cpf, nullptr);
  EXPECT_EQ(cpf->at("transformacoes")[0]["tipo"], "cpf_limpar");

  const Json& r = j["resultado"];
  // Of the four rows, only Caio's has an error, which leaves three valid. Bia's repeated CPF and
  // Dani's misspelt domain are counted separately and do not make their rows invalid: 3 valid + 1
  // with error = 4.
  EXPECT_EQ(r["total"], 4);
  EXPECT_EQ(r["comErro"], 1);
  EXPECT_EQ(r["validas"], 3);
  EXPECT_EQ(r["comAviso"], 1);
  EXPECT_EQ(r["duplicadasNoArquivo"], 1);
  EXPECT_EQ(r["linhasComErro"][0]["linha"], 4);
  // The class goes into every payload under the destination's class field.
  EXPECT_EQ(r["amostra"][0]["payload"]["codigo_turma_id"], 42);
  // Keys are built from the cleaned CPF digits and keep file order: Ana, Bia, Dani. The repeated
  // key stays in the list, while the row with an error contributes none.
  EXPECT_EQ(r["chavesDedupe"], (Json{"cpf:12345678909", "cpf:12345678909", "cpf:52998224725"}));
}

TEST_F(Simular, ComConfiguracao) {
  const fs::path config = casa.raiz() / "config.json";
  // The filter drops rows whose column 0 starts with "Caio", which is the row with the bad CPF,
  // and the rules turn automatic corrections on.
  std::ofstream(config) << Json{
      {"destino", "formandos"},
      {"origem", {{"formato", "csv"}, {"delimitador", ";"}}},
      {"mapeamentos",
       {{{"campo", "nome_completo"}, {"origem", {{"tipo", "coluna"}, {"indice", 0}}}, {"nomeColuna", "Nome"}},
        {{"campo", "cpf"}, {"origem", {{"tipo", "coluna"}, {"indice", 1}}}},
        {{"campo", "email_pessoal"}, {"origem", {{"tipo", "coluna"}, {"indice", 2}}}}}},
      {"filtros", {{{"indice", 0}, {"operador", "comeca_com"}, {"valor", "Caio"}, {"acao", "descartar"}}}},
      {"regras",
       {{"aplicarCorrecoes",
         true}}}}.dump();
  // Passes the class as `--turma=7`, so the joined form of an option is covered beside the
  // separated one used elsewhere.
  const Json j = rodarOk({"simular", "--config", config.string(), "--arquivo", csv().string(), "--turma=7"});
  EXPECT_EQ(j["mapeamentos"].size(), 3u);
  const Json& r = j["resultado"];
  // The discarded row counts as ignored and no longer as an error: the same CPF that gives one
  // error in the automatic run gives none here.
  EXPECT_EQ(r["ignoradas"], 1);
  EXPECT_EQ(r["comErro"], 0);
  EXPECT_EQ(r["totalCorrecoes"], 1);  // dani@x.con corrected
  // The configuration maps columns 0 to 2, so columns 3 and 4 are left over, and one alert names
  // both in file order.
  EXPECT_EQ(r["alertas"][0]["tipo"], "coluna_ignorada");
  EXPECT_EQ(r["alertas"][0]["detalhe"], "Fone do aluno, Observação");
}

TEST_F(Simular, TemplateSalvoCasaAsColunasPeloNome) {
  // Saved from a file whose columns were in another order: the names, not the positions, count.
  const fs::path config = casa.raiz() / "template.json";
  // Saved positions 2, 0 and 1 disagree with this file on purpose. " nome " and "FONE DO ALUNO"
  // also differ from the headers in spaces and letter case, and must still match.
  std::ofstream(config)
      << Json{{"destino", "formandos"},
              {"mapeamentos",
               {{{"campo", "nome_completo"},
                 {"origem", {{"tipo", "coluna"}, {"indice", 2}}},
                 {"nomeColuna", " nome "}},
                {{"campo", "cpf"}, {"origem", {{"tipo", "coluna"}, {"indice", 0}}}, {"nomeColuna", "CPF"}},
                {{"campo", "email_pessoal"},
                 {"origem", {{"tipo", "coluna"}, {"indice", 1}}},
                 {"nomeColuna", "Email"}},
                {{"campo", "telefone_celular"},
                 {"origem", {{"tipo", "concat"}, {"indices", {5, 6}}, {"separador", " / "}}},
                 {"nomesColunas", {"FONE DO ALUNO", "Sumida"}}}}}}
             .dump();
  const SaidaCli s =
      casa.rodar({"simular", "--config", config.string(), "--arquivo", csv().string(), "--turma", "7"});
  ASSERT_EQ(s.codigo, 0) << s.erro;
  // The notice goes to standard error, which keeps standard output parseable as JSON. Name, CPF
  // and phone are the three recovered; e-mail is the one without a column.
  EXPECT_NE(
      s.erro.find("Template aplicado: 3 campo(s) recuperado(s), 1 sem coluna correspondente neste arquivo."),
      std::string::npos)
      << s.erro;
  const Json ms = Json::parse(s.saida)["mapeamentos"];
  ASSERT_EQ(ms.size(), 3u) << ms.dump();
  EXPECT_EQ(mapeamentoDe(ms, "nome_completo")->at("origem")["indice"], 0);
  EXPECT_EQ(mapeamentoDe(ms, "cpf")->at("origem")["indice"], 1);
  // A concatenation survives when just some of its columns are found: saved index 5 becomes 3 by
  // name, and index 6 ("Sumida") is dropped, leaving a list of one.
  EXPECT_EQ(mapeamentoDe(ms, "telefone_celular")->at("origem")["indices"], Json({3}));
  EXPECT_EQ(mapeamentoDe(ms, "email_pessoal"), nullptr);  // "Email" is not a header of this file
}

TEST_F(Simular, ErrosGravaAPlanilhaDaSimulacao) {
  const fs::path xlsx = casa.raiz() / "erros.xlsx";
  const SaidaCli s = casa.rodar({"simular", "--destino", "formandos", "--arquivo", csv().string(), "--turma",
                                 "42", "--erros", xlsx.string()});
  ASSERT_EQ(s.codigo, 0) << s.erro;
  EXPECT_EQ(Json::parse(s.saida)["resultado"]["comErro"], 1);  // the JSON still goes out
  const std::string bytes = lerArquivoTexto(xlsx);
  EXPECT_EQ(leitura::listarAbas(bytes), (std::vector<std::string>{"Erros", "Resumo"}));
  const auto erros = leitura::matrizDaPlanilha(bytes, "Erros", "").linhas;
  // One header row plus one row for the single failing line of the CSV.
  ASSERT_EQ(erros.size(), 2u);
  EXPECT_EQ(erros[0], (std::vector<std::string>{"Linha", "Erros"}));
  // Cells are read back as text, so the line number is compared as a string.
  EXPECT_EQ(erros[1][0], "4");
  EXPECT_NE(erros[1][1].find("CPF"), std::string::npos) << erros[1][1];
  const auto resumo = leitura::matrizDaPlanilha(bytes, "Resumo", "").linhas;
  ASSERT_GE(resumo.size(), 2u);
  EXPECT_EQ(resumo[0], (std::vector<std::string>{"Tipo", "Campo", "Ocorrências", "Mensagem"}));

  // A folder that cannot take the file: the failure's text, exit 1.
  const SaidaCli ruim =
      casa.rodar({"simular", "--destino", "formandos", "--arquivo", csv().string(), "--turma", "42",
                  "--erros", (casa.raiz() / "nao" / "existe" / "e.xlsx").string()});
  EXPECT_EQ(ruim.codigo, 1);
  EXPECT_FALSE(ruim.erro.empty());
}

// --comparar reads what the platform holds for the rows that exist and prints what an update
// would change; it needs rules that update records.
TEST_F(Simular, CompararMostraOQueMudariaNosRegistrosExistentes) {
  auto& p = *plataformaDoBuild();
  const Json demo = p.entrar("demo@exemplo.com.br", PlataformaDoBuild::kSenhaDemo);
  // The process id keeps this name apart from records that other test processes create on the same
  // platform.
  const std::string nome = "Cargo comparado " + std::to_string(::getpid());
  // The record to compare against has to exist before the run. It differs from the first file row
  // in level (Pleno against Sênior) and has the same CBO.
  p.json("POST", "/api/admin/importador/cargos", Json{{"nome", nome}, {"nivel", "Pleno"}, {"cbo", "2521"}},
         PlataformaTeste::cabecalhosDe(demo));
  casa.extras["QUARVO_TOKEN"] = demo["access_token"].get<std::string>();
  casa.extras["QUARVO_TENANT"] = demo["tenant"]["id"].dump();
  const fs::path arquivo = casa.raiz() / "cargos.csv";
  // The second row names a position that does not exist yet, so it must stay out of the
  // comparison: one existing, one compared, one that would change.
  std::ofstream(arquivo, std::ios::binary)
      << "Nome;Nível;CBO\n"
      << nome << ";Sênior;2521\nNovo cargo " << ::getpid() << ";Júnior;\n";
  const fs::path config = casa.raiz() / "upsert.json";
  // No mappings are given, so the columns are matched automatically; the file supplies the update
  // rule that the comparison needs.
  std::ofstream(config) << Json{{"destino", "cargos"}, {"regras", {{"modo", "upsert"}}}}.dump();

  const SaidaCli s =
      casa.rodar({"simular", "--config", config.string(), "--arquivo", arquivo.string(), "--comparar"});
  ASSERT_EQ(s.codigo, 0) << s.erro;
  const Json c = Json::parse(s.saida)["comparacao"];
  EXPECT_EQ(c["existentes"], 1) << c.dump();
  EXPECT_EQ(c["comparados"], 1);
  EXPECT_EQ(c["mudariam"], 1);
  EXPECT_EQ(c["iguais"], 0);
  ASSERT_EQ(c["resumo"].size(), 1u) << c.dump();  // the CBO is already equal
  EXPECT_EQ(c["resumo"][0]["campo"], "nivel");
  EXPECT_EQ(c["resumo"][0]["exemplos"][0], (Json{{"de", "Pleno"}, {"para", "Sênior"}}));
  EXPECT_NE(s.erro.find("Já existem no sistema: 1"), std::string::npos) << s.erro;

  // Rules that only create records: nothing to compare, said before any file pass.
  const SaidaCli criar =
      casa.rodar({"simular", "--destino", "cargos", "--arquivo", arquivo.string(), "--comparar"});
  // Exit 2 marks a command that cannot be carried out as written, in contrast to the missing
  // session below, which exits 1.
  EXPECT_EQ(criar.codigo, 2);
  EXPECT_NE(criar.erro.find("atualizam registros"), std::string::npos) << criar.erro;
  EXPECT_TRUE(criar.saida.empty());

  // Without a session the comparison cannot run.
  casa.extras.erase("QUARVO_TOKEN");
  casa.extras.erase("QUARVO_TENANT");
  const SaidaCli semSessao =
      casa.rodar({"simular", "--config", config.string(), "--arquivo", arquivo.string(), "--comparar"});
  EXPECT_EQ(semSessao.codigo, 1);
  EXPECT_NE(semSessao.erro.find("QUARVO_TOKEN"), std::string::npos) << semSessao.erro;
}

TEST_F(Simular, TemplateSemNenhumaColunaUsaOMapeamentoAutomatico) {
  const fs::path config = casa.raiz() / "template.json";
  std::ofstream(config) << Json{{"destino", "formandos"},
                                {"mapeamentos",
                                 {{{"campo", "nome_completo"},
                                   {"origem", {{"tipo", "coluna"}, {"indice", 0}}},
                                   {"nomeColuna", "Aluno"}},
                                  {{"campo", "cpf"},
                                   {"origem", {{"tipo", "coluna"}, {"indice", 1}}},
                                   {"nomeColuna", "Documento"}}}}}
                               .dump();
  const SaidaCli s =
      casa.rodar({"simular", "--config", config.string(), "--arquivo", csv().string(), "--turma", "7"});
  ASSERT_EQ(s.codigo, 0) << s.erro;
  // No mapping came from it, so nothing reads "Template aplicado", as on the mapping screen.
  EXPECT_EQ(s.erro.find("Template aplicado"), std::string::npos) << s.erro;
  // A run without the template serves as the reference, so the test compares the two mappings
  // whole instead of repeating the automatic rules here.
  const Json automatico =
      rodarOk({"simular", "--destino", "formandos", "--arquivo", csv().string(), "--turma", "7"});
  const Json j = Json::parse(s.saida);
  EXPECT_EQ(j["mapeamentos"], automatico["mapeamentos"]);
  EXPECT_EQ(j["resultado"]["validas"], 3);
}

TEST_F(Simular, ErrosDeUso) {
  // One command line with the exit code and the piece of the error text it must produce.
  struct Caso {
    std::vector<std::string> args;
    int codigo;
    std::string mensagem;
  };
  // Creates the CSV up front, so the cases that use it are refused for their options and not for a
  // missing file. The last case names a file that was never written and expects 1 instead of 2.
  const std::string arquivo = csv().string();
  const Caso casos[] = {
      {{"simular", "--destino", "formandos"}, 2, "Informe --arquivo CAMINHO"},
      {{"simular", "--destino", "nao_existe", "--arquivo", arquivo}, 2, "Destino desconhecido: nao_existe"},
      {{"simular", "--destino", "formandos", "--arquivo", arquivo},
       2,
       "Este destino exige que você selecione a turma"},
      {{"simular", "--destino", "formandos", "--arquivo", arquivo, "--turma", "x"},
       2,
       "Valor inválido para --turma"},
      {{"simular", "--destino", "formandos", "--arquivo", arquivo, "--xyz"}, 2, "Opção desconhecida: --xyz"},
      {{"simular", "--destino", "formandos", "--arquivo", arquivo, "--erros"}, 2, "Falta o valor de --erros"},
      {{"simular", "--destino", "formandos", "--turma", "1", "--arquivo",
        (casa.raiz() / "falta.csv").string()},
       1,
       ""},
  };
  for (const auto& c : casos) {
    const SaidaCli s = casa.rodar(c.args);
    EXPECT_EQ(s.codigo, c.codigo) << c.args.back() << ": " << s.erro;
    EXPECT_NE(s.erro.find(c.mensagem), std::string::npos) << s.erro;
    // A refused command leaves standard output empty, so whoever reads the JSON never gets a
    // partial result.
    EXPECT_TRUE(s.saida.empty());
  }
}

}  // namespace
}  // namespace quarvo::teste
