// The command line's templates and the platform's catalog calls end to end: the built
// `importador` in a private home against the stand-in platform (demo seed: kids_criancas,
// kids_diario and pdv_terminais unavailable).
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "apoio_cli.h"

namespace quarvo::teste {
namespace {

constexpr const char* kEmailDemo = "demo@exemplo.com.br";

// Scans in order and returns the address of the first entry whose "campo" matches, or null when
// none does. The pointer leads into `lista`, so the caller must keep that document alive while
// using it and check for null before dereferencing.
const Json* mapeamentoDe(const Json& lista, const std::string& campo) {
  for (const auto& m : lista)
    if (m["campo"] == campo) return &m;
  return nullptr;
}

// Each test gets its own home, so its template list starts empty and the exact counts below hold.
// Runs carry no credentials until a test calls comSessao().
class CliTemplates : public ::testing::Test {
 protected:
  // The temporary stream is closed at the end of its statement, so the whole text is on disk
  // before the path reaches a child process. Binary mode keeps the bytes and line ends exactly as
  // given.
  fs::path escrever(const std::string& nome, const std::string& texto) {
    const fs::path p = casa.raiz() / nome;
    std::ofstream(p, std::ios::binary) << texto;
    return p;
  }
  void comSessao() {
    const Json demo = plataformaDoBuild()->entrar(kEmailDemo, PlataformaDoBuild::kSenhaDemo);
    casa.extras["QUARVO_TOKEN"] = demo["access_token"].get<std::string>();
    casa.extras["QUARVO_TENANT"] = demo["tenant"]["id"].dump();
  }
  CasaTemporaria casa;
};

// Every run is a separate process, and templates pass between them through the shared data folder.
// The steps therefore depend on their order: the counts and the refusals at the end rely on what
// earlier runs saved.
TEST_F(CliTemplates, SavedFromASimulationThenAppliedByNameToAFileWithColumnsMoved) {
  // Column names no automatic mapping knows: only the template can place them.
  const fs::path config = escrever(
      "config.json",
      Json{{"destino", "cargos"},
           {"mapeamentos",
            {{{"campo", "nome"}, {"origem", {{"tipo", "coluna"}, {"indice", 0}}}, {"nomeColuna", "Coluna A"}},
             {{"campo", "nivel"},
              {"origem", {{"tipo", "coluna"}, {"indice", 1}}},
              {"nomeColuna", "Coluna B"}}}}}
          .dump());
  const fs::path primeiro = escrever("primeiro.csv", "Coluna A;Coluna B\nAnalista;Pleno\n");
  // The name is passed with spaces around it and must come back as "Cargos do mês" both in the
  // notice and in the list. The notice is looked for on standard error, up to "(#", so the test
  // does not fix the id.
  SaidaCli s = casa.rodar({"simular", "--arquivo", primeiro.string(), "--config", config.string(),
                           "--salvar-template", "  Cargos do mês "});
  ASSERT_EQ(s.codigo, 0) << s.erro;
  EXPECT_NE(s.erro.find("Template salvo: Cargos do mês (#"), std::string::npos) << s.erro;

  s = casa.rodar({"templates"});
  ASSERT_EQ(s.codigo, 0) << s.erro;
  Json lista = Json::parse(s.saida);
  ASSERT_EQ(lista.size(), 1u);
  EXPECT_EQ(lista[0]["nome"], "Cargos do mês");
  EXPECT_EQ(lista[0]["destino"], "cargos");
  EXPECT_EQ(lista[0]["destino_nome"], "Cargos");
  // Saving a template does not count as using it.
  EXPECT_EQ(lista[0]["usos"], 0);

  // The next file has the columns the other way round and one more in front.
  const fs::path segundo = escrever("segundo.csv", "Extra;Coluna B;Coluna A\nx;Sênior;Gerente\n");
  s = casa.rodar({"simular", "--arquivo", segundo.string(), "--template", "Cargos do mês"});
  ASSERT_EQ(s.codigo, 0) << s.erro;
  const Json j = Json::parse(s.saida);
  const Json* nome = mapeamentoDe(j["mapeamentos"], "nome");
  const Json* nivel = mapeamentoDe(j["mapeamentos"], "nivel");
  ASSERT_TRUE(nome && nivel) << j["mapeamentos"].dump();
  // The template was saved with "Coluna A" at index 0 and "Coluna B" at 1. In the header
  // "Extra;Coluna B;Coluna A" they sit at 2 and 1, so `nome` shows that the match goes by column
  // name: the saved index 0 would have read "x" instead of "Gerente".
  EXPECT_EQ((*nome)["origem"]["indice"], 2);
  EXPECT_EQ((*nivel)["origem"]["indice"], 1);
  EXPECT_EQ(j["resultado"]["amostra"][0]["payload"]["nome"], "Gerente");
  // By id as well; every use is counted.
  s = casa.rodar({"simular", "--arquivo", segundo.string(), "--template", lista[0]["id"].dump()});
  ASSERT_EQ(s.codigo, 0) << s.erro;
  // One use by name plus one by id gives 2.
  EXPECT_EQ(Json::parse(casa.rodar({"templates", "--destino", "cargos"}).saida)[0]["usos"], 2);

  // Saving under the same name updates it; another name makes a second one.
  ASSERT_EQ(casa.rodar({"simular", "--arquivo", segundo.string(), "--template", "Cargos do mês",
                        "--salvar-template", "Cargos do mês"})
                .codigo,
            0);
  EXPECT_EQ(Json::parse(casa.rodar({"templates"}).saida).size(), 1u);
  ASSERT_EQ(casa.rodar({"simular", "--arquivo", segundo.string(), "--template", "Cargos do mês",
                        "--salvar-template", "Outro"})
                .codigo,
            0);
  EXPECT_EQ(Json::parse(casa.rodar({"templates"}).saida).size(), 2u);
  // A destination without templates answers an empty array, not an error.
  EXPECT_EQ(Json::parse(casa.rodar({"templates", "--destino", "formandos"}).saida), Json::array());

  struct Caso {
    std::vector<std::string> args;
    std::string erro;
  };
  // "Outro" was saved above for `cargos`, so the third case fails on the differing destination and
  // not on an unknown template. In the last case a name made of one space counts as no name.
  const Caso recusas[] = {
      {{"--template", "Não existe"}, "Template não encontrado: Não existe"},
      {{"--template", "Outro", "--config", config.string()}, "Use --config ou --template, não os dois"},
      {{"--template", "Outro", "--destino", "formandos"}, "difere de --destino formandos"},
      {{"--template", "Outro", "--salvar-template", " "}, "Informe o nome de --salvar-template"},
  };
  for (const auto& c : recusas) {
    std::vector<std::string> args = {"simular", "--arquivo", segundo.string()};
    args.insert(args.end(), c.args.begin(), c.args.end());
    s = casa.rodar(args);
    EXPECT_EQ(s.codigo, 2) << c.erro;
    EXPECT_NE(s.erro.find(c.erro), std::string::npos) << s.erro;
  }
}

TEST_F(CliTemplates, CatalogClassesAndDiagnosisFromThePlatform) {
  // Keeps three outcomes apart: the flag's value, null when the destination is listed without the
  // flag, and "ausente" when it is not listed at all. A destination missing from the catalog thus
  // cannot pass for an unmarked one. EXPECT is used because ASSERT returns void, which a lambda
  // returning Json cannot do.
  auto disponibilidade = [&](const std::string& chave) -> Json {
    const SaidaCli s = casa.rodar({"catalogo"});
    EXPECT_EQ(s.codigo, 0) << s.erro;
    const Json catalogo = Json::parse(s.saida);
    for (const auto& d : catalogo["destinos"])
      if (d["chave"] == chave) return d.contains("disponivel") ? d["disponivel"] : Json();
    return Json("ausente");
  };
  // Without a session nothing is asked and nothing marked.
  EXPECT_EQ(disponibilidade("kids_criancas"), Json());

  // Must come after the unmarked check, since the session stays in the home for every later run.
  comSessao();
  EXPECT_EQ(disponibilidade("kids_criancas"), false);
  EXPECT_EQ(disponibilidade("cargos"), true);
  const SaidaCli busca = casa.rodar({"catalogo", "--buscar", "crianças"});
  ASSERT_EQ(busca.codigo, 0) << busca.erro;
  // Searches the raw text, so it depends on the space that indented JSON output puts after the
  // colon.
  EXPECT_NE(busca.saida.find("\"disponivel\": false"), std::string::npos);

  // An unavailable destination is refused before the file is read (this one does not exist).
  for (const char* verbo : {"simular", "importar"}) {
    const SaidaCli s = casa.rodar({verbo, "--destino", "kids_criancas", "--arquivo", "/nao/existe.csv"});
    EXPECT_EQ(s.codigo, 2) << verbo;
    EXPECT_NE(s.erro.find("Este módulo não está instalado nesta base"), std::string::npos) << s.erro;
  }

  SaidaCli s = casa.rodar({"turmas", "--destino", "formandos"});
  ASSERT_EQ(s.codigo, 0) << s.erro;
  const Json turmas = Json::parse(s.saida);
  // Without this, an empty list would skip the loop and pass with nothing checked.
  ASSERT_FALSE(turmas.empty());
  for (const auto& t : turmas) {
    EXPECT_TRUE(t["id"].is_number_integer()) << t.dump();
    EXPECT_TRUE(t["rotulo"].is_string()) << t.dump();
    EXPECT_EQ(t["nome"].get<std::string>().find("—"), std::string::npos) << t.dump();
  }
  s = casa.rodar({"turmas", "--destino", "cargos"});
  // A known destination that does not work by class exits 1, while leaving out --destino, below,
  // is a usage error and exits 2.
  EXPECT_EQ(s.codigo, 1);
  EXPECT_EQ(s.erro, "O destino \"Cargos\" não é importado por turma.\n");
  EXPECT_EQ(casa.rodar({"turmas"}).codigo, 2);

  s = casa.rodar({"diagnostico"});
  ASSERT_EQ(s.codigo, 0) << s.erro;
  EXPECT_TRUE(Json::parse(s.saida).is_object());
}

}  // namespace
}  // namespace quarvo::teste
