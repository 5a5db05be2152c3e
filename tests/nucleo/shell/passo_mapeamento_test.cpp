/*
 * Exercises the mapping step end to end: the pass that runs when the step opens, the remap that
 * discards edits, the choice of a column for one field, and the listing, counting and preview
 * helpers. In most tests abrir loads the destination, source and sample into the provider, the
 * test plants current or saved mappings there, calls a step function and reads the outcome back
 * through de. The provider is the shared state the step functions change. The database matters
 * because the automatic pass reads learned aliases from it, and a failure there must leave the
 * provider as it was.
 */
#include "nucleo/shell/passo_mapeamento.h"

#include <gtest/gtest.h>

#include "../../apoio/pasta_temporaria.h"
#include "nucleo/banco/banco.h"
#include "nucleo/mapeamento/normalizacao.h"
#include "nucleo/shell/fluxo_importacao.h"

// Mappings are written as aggregates naming only what a case needs.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

namespace quarvo::shell {
namespace {

using Json = nlohmann::ordered_json;

catalogo::Campo campo(std::string chave, std::string rotulo, std::string tipo, bool obrigatorio = false) {
  catalogo::Campo c;
  c.campo = std::move(chave);
  c.rotulo = std::move(rotulo);
  c.tipo = std::move(tipo);
  c.obrigatorio = obrigatorio;
  return c;
}

// The eight fields are chosen as edge cases: two are auxiliary, one of them required; "ativo" is
// required but has a default; the label of "cpf_aluno" does not contain its key. The listing test
// depends on this exact order and number of fields, so a new field here changes its expected
// values.
catalogo::Catalogo catalogoTeste() {
  catalogo::Catalogo cat;
  cat.versao = "teste";
  catalogo::Destino d;
  d.chave = "formandos";
  d.nome = "Formandos";
  auto aux = campo("turma_codigo", "Código da turma", "texto");
  aux.auxiliar = true;
  auto auxObrig = campo("contrato_ref", "Referência do contrato", "texto", true);
  auxObrig.auxiliar = true;
  auto ativo = campo("ativo", "Ativo", "booleano", true);
  ativo.padrao = Json(true);
  auto curso = campo("curso_id", "Curso", "lookup");
  curso.lookup = catalogo::LookupCampo{"cursos", std::nullopt};
  d.campos = {campo("email", "E-mail", "email"),
              campo("nome", "Nome completo", "texto", true),
              campo("cpf_aluno", "Documento", "cpf", true),
              aux,
              auxObrig,
              ativo,
              campo("telefone", "Celular", "telefone"),
              curso};
  cat.destinos = {d};
  return cat;
}

std::shared_ptr<leitura::Origem> origemCom(std::vector<std::string> cabecalhos,
                                           std::vector<leitura::Linha> linhas) {
  leitura::InfoOrigem info;
  info.nome = "alunos.csv";
  // Counted before linhas is moved into the source on the next line, since a moved-from vector no
  // longer has a dependable size.
  info.totalLinhas = static_cast<long long>(linhas.size());
  return std::make_shared<leitura::OrigemEmMemoria>(info, std::move(cabecalhos), std::move(linhas));
}

class PassoMapeamento : public ::testing::Test {
 protected:
  void abrir(std::vector<std::string> cabecalhos, std::vector<leitura::Linha> linhas) {
    m_estado.selecionarDestino(m_cat.destinos[0]);
    // linhas is copied here and moved only into the sample below, so source and sample hold the
    // same rows.
    auto origem = origemCom(std::move(cabecalhos), linhas);
    m_estado.setOrigem(origem);
    m_estado.setAmostra(std::move(linhas));
  }
  // Returns null when the field has no mapping, which tests use to show that a field was dropped
  // or cleared.
  const mapeamento::Mapeamento* de(std::string_view campo) {
    return mapeamentoDoCampo(m_estado.mapeamentos(), campo);
  }

  // Declaration order matters: m_estado is built from m_cat, and m_banco opens its file inside
  // m_pasta. Members are destroyed in reverse, so the database closes before the folder object
  // goes away.
  catalogo::Catalogo m_cat = catalogoTeste();
  ImportacaoProvider m_estado{m_cat};
  teste::PastaTemporaria m_pasta;
  std::unique_ptr<banco::Banco> m_banco = banco::Banco::abrir(m_pasta / "importador.db");
};

// Columns are found again by normalized header, not by saved position: "nome" was saved at 0 and
// moves to 1 because it matches "NOME ", while "email" goes from 1 to 0.
TEST_F(PassoMapeamento, TemplatePorNomeDeCabecalhoMantemFatiaECondicional) {
  // Saved from a file with "Nome;E-mail"; the new file has the columns the other way round.
  abrir({"E-mail", "NOME ", "Extra"}, {{"a@b.com", "Ana", "x"}});
  Json lista = Json::array();
  lista.push_back(
      {{"campo", "nome"}, {"origem", {{"tipo", "coluna"}, {"indice", 0}}}, {"nomeColuna", "nome"}});
  lista.push_back(
      {{"campo", "email"}, {"origem", {{"tipo", "coluna"}, {"indice", 1}}}, {"nomeColuna", "E-mail"}});
  // A slice carries no header name to match, so it is kept as saved and still counts as recovered,
  // even though position 7 lies past the three columns of this file.
  lista.push_back({{"campo", "telefone"},
                   {"origem", {{"tipo", "fatia"}, {"indice", 7}, {"separador", " "}, {"parte", -1}}}});
  // Position 2 exists in the new file, but it is "Extra". With no header equal to "CPF" the
  // mapping is dropped instead of falling back on its old position.
  lista.push_back(
      {{"campo", "cpf_aluno"}, {"origem", {{"tipo", "coluna"}, {"indice", 2}}}, {"nomeColuna", "CPF"}});
  m_estado.setMapeamentosPendentes(lista);

  const auto r = mapearAoAbrir(m_estado, *m_banco);
  EXPECT_TRUE(r.doTemplate);
  // The three recovered are nome, email and telefone; the one without a column is cpf_aluno.
  EXPECT_EQ(r.mensagem,
            "Template aplicado: 3 campo(s) recuperado(s), 1 sem coluna correspondente neste arquivo.");
  EXPECT_FALSE(m_estado.mapeamentosPendentes());
  ASSERT_TRUE(de("nome") && de("email") && de("telefone"));
  EXPECT_EQ(de("nome")->origem.indice, 1);
  EXPECT_EQ(de("email")->origem.indice, 0);
  EXPECT_EQ(de("telefone")->origem.indice, 7);  // positions of a slice are not matched again
  EXPECT_EQ(de("cpf_aluno"), nullptr);
}

// Both saved positions are valid here, yet neither saved name matches a header. The template then
// contributes nothing, and the automatic pass maps "nome" from the header that equals its label.
// The pending list is still consumed and no template message is given.
TEST_F(PassoMapeamento, TemplateSemNenhumaColunaCaiNoAutomatico) {
  abrir({"Nome completo", "E-mail"}, {{"Ana Lima", "ana@x.com"}});
  Json lista = Json::array();
  lista.push_back(
      {{"campo", "nome"}, {"origem", {{"tipo", "coluna"}, {"indice", 0}}}, {"nomeColuna", "Aluno"}});
  lista.push_back(
      {{"campo", "email"}, {"origem", {{"tipo", "coluna"}, {"indice", 1}}}, {"nomeColuna", "Correio"}});
  m_estado.setMapeamentosPendentes(lista);

  const auto r = mapearAoAbrir(m_estado, *m_banco);
  EXPECT_TRUE(r.executado);
  EXPECT_FALSE(r.doTemplate);
  EXPECT_FALSE(r.mensagem);
  EXPECT_FALSE(m_estado.mapeamentosPendentes());
  ASSERT_TRUE(de("nome"));
  EXPECT_EQ(de("nome")->origem.indice, 0);
  // A confidence is the mark of an automatic match; a column chosen by hand has none, as the test
  // of escolherColuna shows.
  EXPECT_TRUE(de("nome")->confianca);
}

// Mappings already present mean the step was visited before, so opening it again neither runs the
// automatic pass nor consumes the pending list.
TEST_F(PassoMapeamento, AbrirComMapeamentosNaoMexe) {
  abrir({"Nome completo"}, {{"Ana"}});
  m_estado.setMapeamentos({mapeamento::Mapeamento{"email", mapeamento::OrigemMapeamento::coluna(0)}});
  // An empty array is still a set value, so the check below can tell a kept pending list from a
  // cleared one.
  m_estado.setMapeamentosPendentes(Json::array());
  EXPECT_FALSE(mapearAoAbrir(m_estado, *m_banco).executado);
  EXPECT_TRUE(m_estado.mapeamentosPendentes());
  EXPECT_EQ(m_estado.mapeamentos().size(), 1u);
}

// The aliases have to be read before the provider is touched. If the pending list were cleared
// first, this exception would lose the saved template and a second attempt could not recover it.
TEST_F(PassoMapeamento, FalhaAoLerAliasesNaoMudaOEstado) {
  abrir({"Nome completo"}, {{"Ana"}});
  m_estado.setMapeamentosPendentes(Json::array());
  m_banco->executarSql("DROP TABLE aliases_aprendidos");
  EXPECT_THROW(mapearAoAbrir(m_estado, *m_banco), banco::ErroBanco);
  EXPECT_TRUE(m_estado.mapeamentosPendentes());
  EXPECT_TRUE(m_estado.mapeamentos().empty());
}

TEST_F(PassoMapeamento, RemapearDescartaEdicoesManuaisESimulacao) {
  abrir({"Nome completo", "Celular"}, {{"Ana", "11 99999-0000"}});
  mapearAoAbrir(m_estado, *m_banco);
  // auto makes a copy here, so the edits below do not change the reference result.
  const auto automatico = m_estado.mapeamentos();
  // One edit alters a field the automatic pass had mapped, the other adds a field with no column
  // in this file. The remap must restore the first and remove the second for the two lists to be
  // equal.
  m_estado.atualizarMapeamento("nome", Json{{"transformacoes", Json::array({{{"tipo", "maiusculas"}}})}});
  m_estado.atualizarMapeamento("email", Json{{"origem", {{"tipo", "constante"}, {"valor", "x@y.z"}}}});
  m_estado.setSimulacao(validacao::ResultadoSimulacao{});
  remapearAutomaticamente(m_estado, *m_banco);
  EXPECT_EQ(mapeamento::mapeamentosParaJson(m_estado.mapeamentos()),
            mapeamento::mapeamentosParaJson(automatico));
  EXPECT_FALSE(m_estado.simulacao());
}

TEST_F(PassoMapeamento, EscolherColunaGuardaPassosOuDaOsPadroes) {
  abrir({"Doc", "Fone"}, {{"123", "11"}});
  // The mapping starts inactive, with its own step and a confidence of 0.7. Choosing a column must
  // keep the step, switch the mapping on and drop the confidence, because the choice is now the
  // user's.
  m_estado.setMapeamentos({mapeamento::Mapeamento{"cpf_aluno",
                                                  mapeamento::OrigemMapeamento::constante("x"),
                                                  {mapeamento::Tratativa{"maiusculas"}},
                                                  false,
                                                  0.7}});
  m_estado.setSimulacao(validacao::ResultadoSimulacao{});

  EXPECT_EQ(escolherColuna(m_estado, "cpf_aluno", 0), "Doc");
  EXPECT_FALSE(m_estado.simulacao());
  const auto* doc = de("cpf_aluno");
  ASSERT_TRUE(doc);
  EXPECT_EQ(doc->origem, mapeamento::OrigemMapeamento::coluna(0));
  EXPECT_TRUE(doc->ativo);
  EXPECT_FALSE(doc->confianca);
  ASSERT_EQ(doc->transformacoes.size(), 1u);
  EXPECT_EQ(doc->transformacoes[0].tipo, "maiusculas");

  // "telefone" has no mapping yet, so there are no steps to keep and it receives the default chain
  // for its type.
  EXPECT_EQ(escolherColuna(m_estado, "telefone", 1), "Fone");
  const auto padrao = mapeamento::tratativasPadrao("telefone");
  // Without this guard two empty chains would compare equal and the next check would prove
  // nothing.
  ASSERT_FALSE(padrao.empty());
  EXPECT_EQ(mapeamento::tratativasParaJson(de("telefone")->transformacoes),
            mapeamento::tratativasParaJson(padrao));

  // Set again because the earlier choice discarded it; removing a mapping must invalidate the
  // simulation too.
  m_estado.setSimulacao(validacao::ResultadoSimulacao{});
  EXPECT_EQ(escolherColuna(m_estado, "telefone", std::nullopt), std::nullopt);
  EXPECT_EQ(de("telefone"), nullptr);
  EXPECT_FALSE(m_estado.simulacao());
}

TEST_F(PassoMapeamento, ListagemFiltroEOrdem) {
  const auto& d = m_cat.destinos[0];
  // telefone comes before email here but after it in the catalog, so the expected lists show that
  // the catalog decides the order among mapped fields.
  std::vector<mapeamento::Mapeamento> ms{
      {"telefone", mapeamento::OrigemMapeamento::coluna(0)},
      {"email", mapeamento::OrigemMapeamento{}},  // "vazio": counts as mapped for the order only
  };
  auto chaves = [&](std::string_view filtro, bool so) {
    std::vector<std::string> r;
    for (const auto* c : camposListados(d, ms, filtro, so)) r.push_back(c->campo);
    return r;
  };
  struct Caso {
    std::string filtro;
    bool soNaoMapeados;
    std::vector<std::string> esperado;
  } casos[] = {
      // required (the required auxiliary one included), then mapped, then catalog order;
      // the optional auxiliary field never shows
      {"", false, {"nome", "cpf_aluno", "contrato_ref", "ativo", "email", "telefone", "curso_id"}},
      {"  CPF ", false, {"cpf_aluno"}},  // by the key, though the label lacks it
      {"DOCUM", false, {"cpf_aluno"}},   // by the label
      {"_id", false, {"curso_id"}},      // by the key only
      {"", true, {"nome", "cpf_aluno", "contrato_ref", "ativo", "email", "curso_id"}},
  };
  for (const auto& c : casos) EXPECT_EQ(chaves(c.filtro, c.soNaoMapeados), c.esperado) << c.filtro;

  const auto n = contarMapeamento(d, ms);
  // Only telefone counts as mapped, since an empty origin supplies no value. The total of 8
  // includes turma_codigo, the optional auxiliary field that the listing hides.
  EXPECT_EQ(n.mapeados, 1);
  EXPECT_EQ(n.total, 8);
  EXPECT_EQ(n.pendentes, 3);  // "ativo" has a default
  EXPECT_EQ(n.obrigatoriosSemOrigem,
            (std::vector<std::string>{"Nome completo", "Documento", "Referência do contrato"}));
}

TEST_F(PassoMapeamento, PreviaEAmostra) {
  const std::vector<leitura::Linha> amostra{{"", " "},    {"  ana  ", "1"}, {"ANA", "2"},  {"ana", "3"},
                                            {"Bia", "4"}, {"Caio", "5"},    {"Duda", "6"}, {"Eva", "7"}};
  const std::vector<std::string> cab{"Nome", "N"};
  // The first row is blank in this column and is skipped; the next value comes back trimmed.
  EXPECT_EQ(amostraDaColuna(amostra, 0), "ana");
  // A column beyond the end of the rows gives empty text, not an error.
  EXPECT_EQ(amostraDaColuna(amostra, 5), "");

  mapeamento::Mapeamento m{
      "nome", mapeamento::OrigemMapeamento::coluna(0), {mapeamento::Tratativa{"maiusculas"}}};
  const auto nome = m_cat.destinos[0].campo("nome");
  const auto p = previaCampo(m, nome, amostra, cab);
  // Trimmed, non-blank values without exact repeats are ana, ANA, Bia, Caio, Duda and Eva, and the
  // preview stops at four. Case keeps ana and ANA apart. If the second "ana" were not dropped,
  // p[3] would be Bia.
  ASSERT_EQ(p.size(), 4u);
  EXPECT_EQ(p[0], (std::pair<std::string, std::string>{"ana", "ANA"}));
  EXPECT_EQ(p[1].first, "ANA");
  EXPECT_EQ(p[3].first, "Caio");

  // A broken formula skips every row instead of failing the preview.
  m.origem = mapeamento::OrigemMapeamento{};
  m.origem.tipo = "expressao";
  m.origem.expressao = "{Nome} +";
  EXPECT_TRUE(previaCampo(m, nome, amostra, cab).empty());
}

}  // namespace
}  // namespace quarvo::shell
