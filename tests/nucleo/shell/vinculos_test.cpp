/*
 * Covers how source values are linked to existing records for lookup fields. camposVinculo picks
 * the fields to link, valoresDistintos reduces the sample to distinct values with counts, and
 * vincularAutomaticamente matches those to prepared records by similarity.
 * vincularCamposSemEntrada joins these on entering the step and stores the links in the provider,
 * keyed by field and then by normalized value. A field that already has an entry, even an empty
 * one, must be left alone.
 */
#include "nucleo/shell/vinculos.h"

#include <gtest/gtest.h>

#include "nucleo/mapeamento/similaridade.h"

// Mappings are written as aggregates naming only what a case needs.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

namespace quarvo::shell {
namespace {

using Json = nlohmann::ordered_json;

catalogo::Destino destinoComVinculos() {
  catalogo::Destino d;
  d.chave = "matriculas";
  d.nome = "Matrículas";
  const auto campo = [](const char* chave, const char* rotulo, const char* tipo) {
    catalogo::Campo c;
    c.campo = chave;
    c.rotulo = rotulo;
    c.tipo = tipo;
    return c;
  };
  catalogo::Campo nome = campo("nome", "Nome", "texto");
  catalogo::Campo curso = campo("curso_id", "Curso", "lookup");
  curso.lookup = catalogo::LookupCampo{"cursos", std::nullopt};
  catalogo::Campo turma = campo("turma_id", "Turma", "lookup");
  turma.lookup = catalogo::LookupCampo{"turmas", "turma"};
  catalogo::Campo unidade = campo("unidade_id", "Unidade", "lookup");
  unidade.lookup = catalogo::LookupCampo{"unidades", std::nullopt};
  d.campos = {nome, curso, turma, unidade};
  return d;
}

// Each of the other fields fails one condition: nome is not a lookup, turma_id has an inactive
// mapping and unidade_id has no mapping.
TEST(Vinculos, CamposSoComLookupEMapeamentoAtivo) {
  const auto d = destinoComVinculos();
  std::vector<mapeamento::Mapeamento> ms{{"nome", mapeamento::OrigemMapeamento::coluna(0)},
                                         {"curso_id", mapeamento::OrigemMapeamento::coluna(1)},
                                         {"turma_id", mapeamento::OrigemMapeamento::coluna(2), {}, false}};
  const auto campos = camposVinculo(d, ms);
  ASSERT_EQ(campos.size(), 1u);
  EXPECT_EQ(campos[0]->campo, "curso_id");
}

TEST(Vinculos, ValoresDistintosComContagemEOrdem) {
  const auto d = destinoComVinculos();
  const std::vector<leitura::Linha> amostra{{"Direito"}, {" Medicina "}, {""},        {"DIREITO"},
                                            {"Artes"},   {"medicina"},   {"Direito"}, {"  "}};
  mapeamento::Mapeamento m{"curso_id", mapeamento::OrigemMapeamento::coluna(0)};
  const auto v = valoresDistintos(m, *d.campo("curso_id"), amostra, std::vector<std::string>{"Curso"});
  // Same chaveLookup counts as one value (first spelling); ties keep the order of appearance.
  ASSERT_EQ(v.size(), 3u);
  // Rows 1, 4 and 7 share the key "direito", which gives the count of 3. The text shown is the
  // first spelling, trimmed, and blank rows produce no value.
  EXPECT_EQ(v[0], (ValorAmostra{"Direito", "direito", 3}));
  EXPECT_EQ(v[1], (ValorAmostra{"Medicina", "medicina", 2}));
  EXPECT_EQ(v[2], (ValorAmostra{"Artes", "artes", 1}));

  // The chain runs, the value table does not; a broken formula skips rows instead of failing.
  m.transformacoes = {mapeamento::Tratativa{"maiusculas"}};
  m.dePara = {{{"Direito", "Arquitetura"}}};
  // The result is "DIREITO", not "Arquitetura", so links are made on the value as it stands before
  // the value table. The empty header list does no harm, because a column origin reads by
  // position.
  EXPECT_EQ(valoresDistintos(m, *d.campo("curso_id"), amostra, {})[0].valor, "DIREITO");
  m.origem.tipo = "expressao";
  m.origem.expressao = "{Curso";
  EXPECT_TRUE(valoresDistintos(m, *d.campo("curso_id"), amostra, std::vector<std::string>{"Curso"}).empty());
}

TEST(Vinculos, IdComoTexto) {
  // Ids are kept as plain text whatever their JSON type; a text id must come out without the
  // quotes that dump would add. Null and objects give no id, so their records cannot be linked.
  struct Caso {
    Json id;
    std::optional<std::string> esperado;
  } casos[] = {{Json(7), "7"},
               {Json("c9f1-ab"), "c9f1-ab"},
               {Json(12.5), "12.5"},
               {Json(nullptr), std::nullopt},
               {Json::object(), std::nullopt}};
  for (const auto& c : casos) EXPECT_EQ(idComoTexto(c.id), c.esperado) << c.id.dump();
}

TEST(Vinculos, VinculoAutomaticoPorSimilaridade) {
  const auto registros = prepararRegistros({{Json(1), "Direito"},
                                            {Json("med-2"), "MEDICINA  Veterinária"},
                                            {Json(3), "Engenharia Civil"},
                                            {Json(nullptr), "Artes"}});
  const std::vector<ValorAmostra> valores{{"direito", "direito", 4},
                                          {"Medicina veterinaria", "medicina veterinaria", 2},
                                          {"Fisioterapia", "fisioterapia", 1},
                                          {"Artes", "artes", 1},
                                          {"Zootecnia", "zootecnia", 1}};
  // These links exist beforehand. The result starts from them, and a value replaces its own link
  // only when some record scores high enough.
  VinculosCampo atuais{{"zootecnia", "99"}, {"direito", "500"}};
  const auto r = vincularAutomaticamente(atuais, valores, registros);
  EXPECT_EQ(r.at("direito"), "1");                   // a hand-made link of a value that scores is replaced
  EXPECT_EQ(r.at("medicina veterinaria"), "med-2");  // accents, case and spacing ignored; text id kept
  EXPECT_EQ(r.at("zootecnia"), "99");                // nothing close: the earlier link stays
  EXPECT_FALSE(r.contains("artes"));                 // its record has no id
  // Checks the premise of the next expectation: no record reaches the threshold for this value, so
  // it is the score that leaves it without a link.
  for (const auto& rotulo : registros.rotulosNormalizados)
    EXPECT_LT(mapeamento::similaridade("fisioterapia", rotulo), kLimiarVinculo);
  EXPECT_FALSE(r.contains("fisioterapia"));
}

TEST(Vinculos, EntradaVinculaSoCamposSemEntradaEComRegistros) {
  catalogo::Catalogo cat;
  cat.destinos = {destinoComVinculos()};
  ImportacaoProvider estado{cat};
  estado.selecionarDestino(cat.destinos[0]);
  leitura::InfoOrigem info;
  std::vector<leitura::Linha> linhas{{"Ana", "Direito", "3A", "Centro"}};
  estado.setOrigem(std::make_shared<leitura::OrigemEmMemoria>(
      info, std::vector<std::string>{"Nome", "Curso", "Turma", "Unidade"}, linhas));
  estado.setAmostra(linhas);
  estado.setMapeamentos({{"curso_id", mapeamento::OrigemMapeamento::coluna(1)},
                         {"turma_id", mapeamento::OrigemMapeamento::coluna(2)},
                         {"unidade_id", mapeamento::OrigemMapeamento::coluna(3)}});
  // The class field was linked by hand (to nothing): entering the step leaves it alone.
  estado.setLookups({{"turma_id", {}}});
  // Subscribed after the setup calls, so only notifications from the linking itself are counted.
  int avisos = 0;
  estado.assinar([&] { ++avisos; });

  std::map<std::string, RegistrosVinculo, std::less<>> registros;
  registros["curso_id"] = prepararRegistros({{Json(10), "direito"}});
  // This record would match the "3A" in the sample, so the empty result below can only come from
  // the entry that was already there.
  registros["turma_id"] = prepararRegistros({{Json(20), "3A"}});
  registros["unidade_id"] = prepararRegistros({});
  vincularCamposSemEntrada(estado, registros);

  // Results for all the fields are stored together, with one notification for the whole entry.
  EXPECT_EQ(avisos, 1);
  // "Direito" in the sample is linked under its normalized key, and the numeric id 10 is stored as
  // text.
  EXPECT_EQ(estado.lookups().at("curso_id").at("direito"), "10");
  EXPECT_TRUE(estado.lookups().at("turma_id").empty());
  EXPECT_FALSE(estado.lookups().contains("unidade_id"));  // no records: nothing stored
}

}  // namespace
}  // namespace quarvo::shell
