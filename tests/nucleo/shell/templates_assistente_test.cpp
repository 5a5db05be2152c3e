/*
 * Follows a template through its whole life: serializarConfig turns the wizard state into JSON,
 * salvarTemplateAssistente stores it, and aplicarTemplate loads it into a provider. Mappings are
 * not applied at once; they stay pending until a file is open, when casarMapeamentos finds their
 * columns by the header names saved beside the positions. The provider also remembers the id of
 * its template, which makes a later save an update. Tests that need a configuration the save path
 * would not write put it straight into the table through gravar.
 */
#include "nucleo/shell/templates_assistente.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <random>

#include "apoio/pasta_temporaria.h"
#include "nucleo/banco/templates.h"

// Mappings are written as aggregates naming only what a case needs.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

namespace quarvo::shell {
namespace {

using Json = nlohmann::ordered_json;
namespace fs = std::filesystem;

// The two destinations differ in class scope: "pagamentos" requires a class and "formandos" does
// not, which decides the step where an applied template lands.
catalogo::Catalogo catalogoTeste() {
  catalogo::Catalogo cat;
  cat.versao = "teste";
  catalogo::Destino formandos;
  formandos.chave = "formandos";
  formandos.nome = "Formandos";
  catalogo::Campo nome;
  nome.campo = "nome";
  nome.rotulo = "Nome";
  nome.tipo = "texto";
  nome.obrigatorio = true;
  formandos.campos = {nome};
  catalogo::Destino pagamentos;
  pagamentos.chave = "pagamentos";
  pagamentos.nome = "Pagamentos";
  pagamentos.escopo = catalogo::EscopoTurma{"obrigatorio", "turma_id"};
  cat.destinos = {formandos, pagamentos};
  return cat;
}

std::shared_ptr<leitura::Origem> origemCom(std::vector<std::string> cabecalhos) {
  leitura::InfoOrigem info;
  info.nome = "alunos.csv";
  info.totalLinhas = 1;
  // Built before cabecalhos is moved away below, so that the single row has one cell for each
  // header.
  std::vector<leitura::Linha> linhas{leitura::Linha(cabecalhos.size(), "x")};
  return std::make_shared<leitura::OrigemEmMemoria>(info, std::move(cabecalhos), std::move(linhas));
}

class Templates : public ::testing::Test {
 protected:
  void SetUp() override { m_banco = banco::Banco::abrir(m_pasta / "importador.db"); }
  // Closes the database while its temporary folder still exists.
  void TearDown() override { m_banco.reset(); }
  // The EXPECT records a wrong count without stopping; at(0) then throws on an empty list, so the
  // test ends there instead of reading past the end.
  banco::Template unico() {
    auto lista = banco::listarTemplates(*m_banco);
    EXPECT_EQ(lista.size(), 1u);
    return lista.at(0);
  }
  // Saves a row by the normal route to get a valid id, then overwrites its configuration.
  std::int64_t gravar(const std::string& destino, const std::string& configJson) {
    banco::DadosTemplate d;
    d.nome = "Modelo";
    d.destino = destino;
    std::int64_t id = banco::salvarTemplate(*m_banco, d);
    // The raw text goes in as it is, even when it is not JSON.
    m_banco->executarSql("UPDATE templates SET config_json = ? WHERE id = ?", {configJson, id});
    return id;
  }
  // Fetches the row afresh at each call, so a test can see counters changed in the database after
  // it took an earlier copy. A missing id is recorded as a failure and an empty template is
  // returned, which lets the test continue.
  banco::Template ler(std::int64_t id) {
    for (auto& t : banco::listarTemplates(*m_banco))
      if (t.id == id) return t;
    ADD_FAILURE() << "template " << id << " ausente";
    return {};
  }

  quarvo::teste::PastaTemporaria m_pasta{"quarvo-shell"};
  std::unique_ptr<banco::Banco> m_banco;
  catalogo::Catalogo m_cat = catalogoTeste();
  ImportacaoProvider m_estado{m_cat};
};

TEST_F(Templates, SerializarConcatComPosicaoSemCabecalho) {
  m_estado.selecionarDestino(m_cat.destinos[0]);
  m_estado.setOrigem(origemCom({"Nome", "Sobrenome", "CPF"}));
  mapeamento::Mapeamento concat;
  concat.campo = "nome";
  concat.origem.tipo = "concat";
  // Position 5 has no header in a file of three columns. Its name is saved as empty text instead
  // of being left out, so names and positions stay paired by index.
  concat.origem.indices = {0, 5};
  concat.origem.separador = " ";
  mapeamento::Mapeamento coluna{.campo = "cpf", .origem = mapeamento::OrigemMapeamento::coluna(2)};
  mapeamento::Mapeamento foraDoCabecalho{.campo = "email", .origem = mapeamento::OrigemMapeamento::coluna(9)};
  mapeamento::Mapeamento constante{.campo = "ativo", .origem = mapeamento::OrigemMapeamento::constante("1")};
  m_estado.setMapeamentos({concat, coluna, foraDoCabecalho, constante});
  Json j = serializarConfig(m_estado);
  EXPECT_EQ(j["destino"], "formandos");
  // Reading options come from setConfigOrigem, which this test does not call; an open source alone
  // leaves "origem" null.
  EXPECT_TRUE(j["origem"].is_null());
  const auto& m = j["mapeamentos"];
  EXPECT_EQ(m[0]["nomesColunas"], Json({"Nome", ""}));
  EXPECT_TRUE(m[0]["nomeColuna"].is_null());
  EXPECT_EQ(m[1]["nomeColuna"], "CPF");
  // The singular name belongs to column origins and the plural list to concat; the one that does
  // not apply is null, as are names for a position past the headers and for a constant.
  EXPECT_TRUE(m[1]["nomesColunas"].is_null());
  EXPECT_TRUE(m[2]["nomeColuna"].is_null());
  EXPECT_TRUE(m[3]["nomeColuna"].is_null());
  EXPECT_EQ(m[0]["origem"]["indices"], Json({0, 5}));
  // The job's configuration carries no header names.
  EXPECT_FALSE(m_estado.configJob()["mapeamentos"][0].contains("nomesColunas"));
}

TEST_F(Templates, SerializarSemDestinoESoOpcoesDeLeitura) {
  leitura::ConfigOrigem c;
  c.formato = "csv";
  c.caminho = "/home/u/alunos.csv";
  c.nome = "alunos.csv";
  c.tamanho = 10;
  c.delimitador = ";";
  c.linhaCabecalho = 2;
  m_estado.setConfigOrigem(c);
  Json j = serializarConfig(m_estado);
  EXPECT_FALSE(j.contains("destino"));
  // Path, name and size describe one particular file, so only the options that can serve another
  // file are kept. Comparing the dump also fixes the key order.
  EXPECT_EQ(j["origem"].dump(), R"({"formato":"csv","delimitador":";","linhaCabecalho":2})");
  // The first ten characters show that "origem" leads the object when there is no destination, so
  // the key is absent and not written as null.
  EXPECT_EQ(j.dump().substr(0, 10), R"({"origem":)");
}

TEST_F(Templates, NomePadrao) {
  struct Caso {
    bool destino;
    std::optional<std::string> arquivo;
    std::optional<std::string> templateNome;
    std::string esperado;
  } casos[] = {
      {true, "alunos.csv", std::nullopt, "Formandos  alunos.csv"},
      {true, std::nullopt, std::nullopt, "Formandos"},
      {false, "alunos.csv", std::nullopt, "Importação  alunos.csv"},
      {false, std::nullopt, std::nullopt, "Importação"},
      {true, "alunos.csv", "Mensal", "Mensal"},
  };
  for (const auto& c : casos) {
    // A new provider for each case keeps the file or template name of one case from leaking into
    // the next.
    ImportacaoProvider e{m_cat};
    if (c.destino) e.selecionarDestino(m_cat.destinos[0]);
    if (c.arquivo) {
      leitura::ConfigOrigem cfg;
      cfg.nome = c.arquivo;
      e.setConfigOrigem(cfg);
    }
    // A template name already in the state wins over the destination and file names. No row with
    // this id exists; the default name is derived from the state alone.
    if (c.templateNome) e.definirTemplate(1, c.templateNome);
    EXPECT_EQ(nomeTemplatePadrao(e), c.esperado);
  }
}

TEST_F(Templates, SalvarDuasVezesAtualizaOMesmo) {
  m_estado.selecionarDestino(m_cat.destinos[0]);
  auto id = salvarTemplateAssistente(m_estado, *m_banco, "  Mensal ", " planilha da secretaria ", 3);
  EXPECT_EQ(m_estado.templateId(), id);
  EXPECT_EQ(m_estado.templateNome(), "Mensal");
  // Favorite mark and use count are set between the two saves to prove that the second one updates
  // the row in place; deleting and inserting again would lose them.
  banco::marcarFavorito(*m_banco, id, true);
  banco::registrarUsoTemplate(*m_banco, id);
  auto primeiro = unico();
  EXPECT_EQ(primeiro.descricao, "planilha da secretaria");
  EXPECT_EQ(primeiro.tenantId, 3);
  // The stored version is that of the embedded catalog, not the "teste" version of the catalog
  // given to the provider.
  EXPECT_EQ(primeiro.versaoCatalogo, catalogo::catalogoEmbutido().versao);

  Regras upsert;
  upsert.modo = execucao::ModoEscrita::Upsert;
  m_estado.setRegras(upsert);
  // The id left in the state by the first save directs this one to the same row. The empty
  // description is stored as absent.
  auto id2 = salvarTemplateAssistente(m_estado, *m_banco, "Mensal 2", "", 3);
  EXPECT_EQ(id2, id);
  auto segundo = unico();
  EXPECT_EQ(segundo.nome, "Mensal 2");
  EXPECT_FALSE(segundo.descricao);
  EXPECT_TRUE(segundo.favorito);
  EXPECT_EQ(segundo.usos, 1);
  EXPECT_EQ(Json::parse(segundo.configJson)["regras"]["modo"], "upsert");
}

// A save can be refused for a missing destination, for a name that is blank once trimmed, or by
// the database.
TEST_F(Templates, SalvarRecusadoNaoMudaOEstado) {
  EXPECT_THROW(salvarTemplateAssistente(m_estado, *m_banco, "X", "", 1), std::invalid_argument);
  m_estado.selecionarDestino(m_cat.destinos[0]);
  EXPECT_THROW(salvarTemplateAssistente(m_estado, *m_banco, " \t", "", 1), std::invalid_argument);
  m_estado.definirTemplate(424242, "Sumido");  // no such row: the store refuses nothing but...
  // With a valid name and destination, the failure now comes from the database itself. The state
  // must still show the old name, so it may be updated only after the write succeeds.
  m_banco->executarSql("DROP TABLE templates");
  EXPECT_THROW(salvarTemplateAssistente(m_estado, *m_banco, "Novo", "", 1), banco::ErroBanco);
  EXPECT_EQ(m_estado.templateNome(), "Sumido");
}

// Keys missing from the saved rules take their default values: the expected rules are a default
// Regras with only the mode changed.
TEST_F(Templates, AplicarComSoModoMantemOsOutrosPadroes) {
  auto id = gravar(
      "formandos",
      R"({"regras":{"modo":"atualizar"},"filtros":[{"indice":1,"operador":"vazio","valor":"","acao":"descartar"}],"mapeamentos":[{"campo":"nome","origem":{"tipo":"coluna","indice":0},"nomeColuna":"Nome"}]})");
  // Gives the state an open source, so the test can see that applying a template closes it.
  m_estado.setOrigem(origemCom({"a"}));
  int vezes = 0;
  m_estado.assinar([&] { ++vezes; });
  ASSERT_TRUE(aplicarTemplate(m_estado, ler(id), *m_banco));
  // The whole template arrives in a single notification, so an observer does not get to see a
  // half-applied state.
  EXPECT_EQ(vezes, 1);
  Regras esperado;
  esperado.modo = execucao::ModoEscrita::Atualizar;
  EXPECT_EQ(m_estado.regras(), esperado);
  EXPECT_EQ(m_estado.filtros().size(), 1u);
  EXPECT_FALSE(m_estado.origem());
  EXPECT_TRUE(m_estado.mapeamentos().empty());
  // With no file open there are no headers to match, so the mappings wait in their saved JSON form
  // while the active list stays empty.
  ASSERT_TRUE(m_estado.mapeamentosPendentes());
  EXPECT_EQ(mapeamento::mapeamentosDeJson(*m_estado.mapeamentosPendentes()).at(0).origem,
            mapeamento::OrigemMapeamento::coluna(0));
  EXPECT_EQ(m_estado.templateId(), id);
  EXPECT_EQ(m_estado.templateNome(), "Modelo");
  EXPECT_EQ(m_estado.passo(), ChavePasso::Arquivo);
  EXPECT_EQ(ler(id).usos, 1);
}

// A required class scope sends the user to the destination step, because a template does not bring
// a class with it; otherwise the file step comes next. The class chosen earlier is cleared in both
// cases.
TEST_F(Templates, AplicarAterrissaPeloEscopoDeTurma) {
  struct Caso {
    const char* destino;
    ChavePasso passo;
  } casos[] = {{"formandos", ChavePasso::Arquivo}, {"pagamentos", ChavePasso::Destino}};
  for (const auto& c : casos) {
    ImportacaoProvider e{m_cat};
    e.definirTurma(8, "Antiga");
    ASSERT_TRUE(aplicarTemplate(e, ler(gravar(c.destino, "{}")), *m_banco));
    EXPECT_EQ(e.passo(), c.passo) << c.destino;
    EXPECT_FALSE(e.turmaId());
  }
}

TEST_F(Templates, DestinoForaDoCatalogoNaoMudaNada) {
  auto id = gravar("sumiu", R"({"regras":{"modo":"upsert"}})");
  // Destination and step are given values other than those of a new provider, so that any reset by
  // the failed call would show.
  m_estado.selecionarDestino(m_cat.destinos[0]);
  m_estado.irPara(ChavePasso::Mapeamento);
  int vezes = 0;
  m_estado.assinar([&] { ++vezes; });
  // The destination is checked before anything else changes: observers are not notified, the
  // template's upsert rule is not taken over and the use is not counted.
  EXPECT_FALSE(aplicarTemplate(m_estado, ler(id), *m_banco));
  EXPECT_EQ(vezes, 0);
  EXPECT_EQ(m_estado.destino()->chave, "formandos");
  EXPECT_EQ(m_estado.passo(), ChavePasso::Mapeamento);
  EXPECT_EQ(m_estado.regras(), Regras{});
  EXPECT_EQ(ler(id).usos, 0);
}

// Text that does not parse, and valid JSON that is not an object, both act like a configuration
// with no keys, so a damaged row still opens on its destination.
TEST_F(Templates, ConfigIlegivelAplicaComoVazia) {
  for (const char* texto : {"{nao é json", "[1,2]", ""}) {
    ImportacaoProvider e{m_cat};
    Regras upsert;
    // Starting from upsert makes it visible that the rules return to their defaults instead of
    // keeping what the state had.
    upsert.modo = execucao::ModoEscrita::Upsert;
    e.setRegras(upsert);
    ASSERT_TRUE(aplicarTemplate(e, ler(gravar("formandos", texto)), *m_banco)) << texto;
    EXPECT_EQ(e.destino()->chave, "formandos");
    EXPECT_EQ(e.regras(), Regras{});
    EXPECT_FALSE(e.mapeamentosPendentes());
    EXPECT_EQ(e.passo(), ChavePasso::Arquivo);
  }
}

TEST_F(Templates, IdaEVoltaReproduzAConfiguracao) {
  m_estado.selecionarDestino(m_cat.destinos[0]);
  m_estado.setOrigem(origemCom({"Nome", "CPF"}));
  m_estado.atualizarMapeamento("nome", {{"origem", {{"tipo", "coluna"}, {"indice", 0}}}});
  m_estado.atualizarMapeamento("cpf",
                               {{"origem", {{"tipo", "concat"}, {"indices", {1, 0}}, {"separador", "-"}}}});
  m_estado.setFiltros({{1, "vazio", "", "descartar"}});
  Regras r;
  r.modo = execucao::ModoEscrita::Upsert;
  r.paralelismo = 5;
  r.camposAtualizaveis = std::vector<std::string>{"nome"};
  m_estado.setRegras(r);
  salvarTemplateAssistente(m_estado, *m_banco, "Ida", "", std::nullopt);
  Json antes = serializarConfig(m_estado);

  ImportacaoProvider novo{m_cat};
  ASSERT_TRUE(aplicarTemplate(novo, unico(), *m_banco));
  // The mapping step consumes the pending mappings once the same file is opened again.
  novo.setOrigem(origemCom({"Nome", "CPF"}));
  // The headers are those of the saved file, so each mapping must come back at its old position.
  novo.setMapeamentos(casarMapeamentos(*novo.mapeamentosPendentes(), {"Nome", "CPF"}).mapeamentos);
  novo.setMapeamentosPendentes(std::nullopt);
  // Equal dumps mean that values and key order both survived saving, applying and matching.
  EXPECT_EQ(serializarConfig(novo).dump(), antes.dump());

  // Another file with the same columns in another order: the names find them.
  ImportacaoProvider outro{m_cat};
  ASSERT_TRUE(aplicarTemplate(outro, unico(), *m_banco));
  outro.setOrigem(origemCom({"cpf ", "Extra", "NOME"}));
  const auto casados = casarMapeamentos(*outro.mapeamentosPendentes(), {"cpf ", "Extra", "NOME"});
  EXPECT_EQ(casados.semColuna, 0);
  ASSERT_EQ(casados.mapeamentos.size(), 2u);
  // "nome" was saved at 0 and is found under "NOME" at 2. The concat was saved as {1, 0}, CPF then
  // Nome, and becomes {0, 2}: each part moves to its new column while the order of the parts is
  // kept.
  EXPECT_EQ(casados.mapeamentos[0].origem.indice, 2);
  EXPECT_EQ(casados.mapeamentos[1].origem.indices, (std::vector<int>{0, 2}));
}

}  // namespace
}  // namespace quarvo::shell
