// JSON forms of the catalog: the data file reads back to itself, keys in the documented order,
// and damaged records are refused with a message naming the member.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "nucleo/catalogo/catalogo.h"

namespace quarvo::catalogo {
namespace {

using Json = nlohmann::ordered_json;

// Objects of ordered_json compare as ordered lists of members, so the same members in another
// order count as different. A plain json type would sort its keys and let a wrong order pass.
TEST(CatalogoJson, ArquivoDeDadosEhExatamenteOQueOModeloEscreve) {
  // Any member the model does not know, or any key out of order, would make these differ.
  std::ifstream in(std::string(QUARVO_FONTE_DIR) + "/dados/catalogo.json");
  ASSERT_TRUE(in);
  const Json arquivo = Json::parse(in);
  EXPECT_TRUE(arquivo == paraJson(catalogoEmbutido()));
}

TEST(CatalogoJson, IdaEVolta) {
  // Both sides are compared as JSON. A member that reader and writer both ignored would go
  // unnoticed here, and the comparison with the data file is what catches it.
  const Json uma = paraJson(catalogoEmbutido());
  EXPECT_TRUE(paraJson(catalogoDeJson(uma)) == uma);
}

TEST(CatalogoJson, OrdemDasChavesEOmissoes) {
  // tamanhoMax stays unset to show that an absent optional leaves no key, while obrigatorio, also
  // not set here, is still written as false. A whole min prints as 1, not 1.0.
  Campo c;
  c.campo = "x";
  c.rotulo = "X";
  c.tipo = "enum";
  c.aliases = {"xis"};
  c.min = 1;
  c.max = 2.5;
  c.sensivel = true;
  c.padrao = Json("a");
  c.enumValores = {"a", "b"};
  c.lookup = LookupCampo{"turmas", "turma"};
  c.regex = "^[ab]$";
  EXPECT_EQ(
      paraJson(c).dump(),
      R"({"campo":"x","rotulo":"X","tipo":"enum","obrigatorio":false,"aliases":["xis"],"min":1,"max":2.5,)"
      R"("sensivel":true,"padrao":"a","enumValores":["a","b"],"lookup":{"fonte":"turmas","escopo":"turma"},)"
      R"("regex":"^[ab]$"})");
  const Campo volta = campoDeJson(paraJson(c));
  EXPECT_EQ(paraJson(volta), paraJson(c));

  Destino d;
  d.chave = "k";
  d.nome = "K";
  d.grupo = "Kids";
  d.descricao = "d";
  d.nivel = "basico";
  // With lote off, the key disappears from the endpoints object instead of being written as null.
  // An empty campos list is still written as [], because the reader requires that member.
  d.endpoints = endpointsPadrao("k", {.lote = false});
  d.escopo = EscopoTurma{"opcional", "turma_id"};
  d.aviso = "cuidado";
  EXPECT_EQ(
      paraJson(d).dump(),
      R"({"chave":"k","nome":"K","grupo":"Kids","descricao":"d","nivel":"basico","endpoints":)"
      R"({"criar":"/api/admin/importador/k","buscar":"/api/admin/importador/k/existentes",)"
      R"("valores":"/api/admin/importador/k/valores","atualizar":"/api/admin/importador/k/:id",)"
      R"("excluir":"/api/admin/importador/k/:id"},"escopo":{"turma":"opcional","campoTurma":"turma_id"},)"
      R"("campos":[],"aviso":"cuidado"})");
}

TEST(CatalogoJson, RegistrosDanificadosSaoRecusados) {
  // Each record has a single fault, paired with the member the message must name. The quotes are
  // part of the searched text, so a longer word containing the name does not match. A broken
  // lookup must name the inner "fonte".
  const std::pair<const char*, const char*> casos[] = {
      {R"({"rotulo":"X","tipo":"texto"})", "\"campo\""},
      {R"({"campo":"x","tipo":"texto"})", "\"rotulo\""},
      {R"({"campo":"x","rotulo":"X","tipo":3})", "\"tipo\""},
      {R"({"campo":"x","rotulo":"X","tipo":"texto","obrigatorio":"sim"})", "\"obrigatorio\""},
      {R"({"campo":"x","rotulo":"X","tipo":"texto","aliases":["a",1]})", "\"aliases\""},
      {R"({"campo":"x","rotulo":"X","tipo":"texto","tamanhoMax":-1})", "\"tamanhoMax\""},
      {R"({"campo":"x","rotulo":"X","tipo":"texto","tamanhoMax":2.5})", "\"tamanhoMax\""},
      {R"({"campo":"x","rotulo":"X","tipo":"texto","padrao":{"a":1}})", "\"padrao\""},
      {R"({"campo":"x","rotulo":"X","tipo":"texto","lookup":{"escopo":"turma"}})", "\"fonte\""},
  };
  for (const auto& [texto, membro] : casos) {
    try {
      campoDeJson(Json::parse(texto));
      // ADD_FAILURE records the failure without throwing, so the remaining cases still run.
      ADD_FAILURE() << "aceitou " << texto;
    } catch (const std::runtime_error& e) {
      EXPECT_NE(std::string(e.what()).find(membro), std::string::npos) << e.what();
    }
  }
  EXPECT_THROW(destinoDeJson(Json::parse(R"({"chave":"k","nome":"K","grupo":"G","descricao":"d"})")),
               std::runtime_error);  // no campos
  // Natural keys are a list of alternatives, each itself a list of fields, so a bare "cpf" in
  // place of ["cpf"] is refused.
  EXPECT_THROW(destinoDeJson(Json::parse(R"({"chave":"k","nome":"K","grupo":"G","descricao":"d","campos":[],)"
                                         R"("chavesNaturais":["cpf"]})")),
               std::runtime_error);
  EXPECT_THROW(catalogoDeJson(Json::parse(R"({"destinos":[]})")), std::runtime_error);  // no versao
  EXPECT_THROW(catalogoDeJson(Json::parse("[]")), std::runtime_error);
}

TEST(CatalogoJson, DestinoSemEndpointsUsaOPadrao) {
  const Destino d =
      destinoDeJson(Json::parse(R"({"chave":"k","nome":"K","grupo":"G","descricao":"d","campos":[]})"));
  EXPECT_EQ(paraJson(d.endpoints), paraJson(endpointsPadrao("k")));
  // An absent nivel reads as "completo".
  EXPECT_EQ(d.nivel, "completo");
}

}  // namespace
}  // namespace quarvo::catalogo
