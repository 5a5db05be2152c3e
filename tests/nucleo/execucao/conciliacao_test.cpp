// Reconciliation without the platform: analysis counts, duplicates between loads, link totals
// with key normalisation, import order, reference substitution, the area's status rule and the
// record editor, all on a real store in a temporary folder.
#include "nucleo/execucao/conciliacao.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <functional>
#include <memory>

#include "apoio/pasta_temporaria.h"
#include "apoio_conciliacao.h"
#include "nucleo/api/cliente_api.h"
#include "nucleo/banco/conciliacoes.h"
#include "nucleo/banco/jobs.h"
#include "nucleo/banco/linhas_job.h"
#include "nucleo/catalogo/catalogo.h"
#include "nucleo/execucao/conciliacao_importacao.h"
#include "nucleo/execucao/editor_registro.h"

namespace quarvo::execucao {
namespace {

using Json = nlohmann::ordered_json;
using banco::NovaLinha;

// Builds loads, rows and links directly in a store, runs one step of the reconciliation on them
// and reads the result back. The fixture opens a new store and area for each test, while the small
// builders outside it make plain values for the functions that need no database. Row status,
// payload and dedupe key are the inputs that matter: analysis counts them, reference substitution
// reads and rewrites them, and the editor resets them. An analysis describes the store at the
// moment of the call, so tests run it again after each change.
banco::NovaConciliacao novaArea() {
  banco::NovaConciliacao a;
  a.nome = "Área";
  a.tenantId = 1;
  return a;
}

// Id and error are absent unless given, so a caller states only the outcome it needs.
banco::ResultadoLinha resultado(banco::StatusLinha status, std::optional<std::string> id = std::nullopt,
                                std::optional<std::string> erro = std::nullopt) {
  banco::ResultadoLinha r;
  r.status = status;
  r.registroId = std::move(id);
  r.erro = std::move(erro);
  return r;
}

using quarvo::teste::novoVinculo;

// Defaults to a pending row without a dedupe key. Without a payload the row is stored as having
// none, which differs from a payload that is valid JSON but not an object.
NovaLinha linha(std::int64_t n, std::optional<std::string> payload,
                banco::StatusLinha status = banco::StatusLinha::Pendente,
                std::optional<std::string> chave = std::nullopt) {
  NovaLinha l;
  l.linha = n;
  // Exceptions are off in this parse, so a malformed literal gives a discarded value and no throw.
  if (payload) l.payload = Json::parse(*payload, nullptr, false);
  l.status = status;
  l.chaveDedupe = std::move(chave);
  return l;
}

class ConciliacaoTest : public ::testing::Test {
 protected:
  void SetUp() override {
    m_banco = banco::Banco::abrir(m_pasta / "importador.db");
    m_area = banco::criarConciliacao(*m_banco, novaArea());
  }
  void TearDown() override { m_banco.reset(); }

  // A prepared job added to the area as a load.
  std::int64_t carga(const std::string& destino, const std::vector<NovaLinha>& linhas,
                     std::int64_t area = 0) {
    // The name and configuration stay unset, as the functions tested here do not depend on them.
    banco::NovoJob j;
    j.destino = destino;
    j.tenantId = 1;
    j.status = banco::StatusJob::Pronto;
    j.totalLinhas = static_cast<std::int64_t>(linhas.size());
    const auto id = banco::inserirJob(*m_banco, j);
    banco::inserirLinhas(*m_banco, id, linhas);
    // Zero stands for the fixture's own area.
    banco::adicionarCarga(*m_banco, area ? area : m_area, id);
    return id;
  }

  std::int64_t vinculo(std::int64_t dependente, const std::string& origem, std::int64_t referencia,
                       const std::string& campoReferencia, const std::string& destino,
                       bool obrigatorio = true) {
    // All links made here are called V. A test that checks the link name in a message calls
    // criarVinculo itself.
    return banco::criarVinculo(*m_banco, novoVinculo(m_area, "V", dependente, origem, referencia,
                                                     campoReferencia, destino, obrigatorio));
  }

  // Gives JSON null both for a missing row and for a row without payload, so a test comparing with
  // an object fails in either case. Only the first 1000 rows are searched.
  Json payload(std::int64_t job, std::int64_t n) {
    for (const auto& l : banco::paginaLinhas(*m_banco, job, 1000))
      if (l.linha == n) return Json::parse(l.payloadJson.value_or("null"));
    return nullptr;
  }
  banco::JobLinha linhaDe(std::int64_t job, std::int64_t n) {
    for (const auto& l : banco::paginaLinhas(*m_banco, job, 1000))
      if (l.linha == n) return l;
    // A missing row marks the test as failed and returns an empty row, so the remaining checks
    // still run.
    ADD_FAILURE() << "sem a linha " << n;
    return {};
  }

  teste::PastaTemporaria m_pasta{"quarvo-conc"};
  std::unique_ptr<banco::Banco> m_banco;
  std::int64_t m_area = 0;
};

TEST(NormalizarChave, IgnoraAcentosCaixaEEspacos) {
  const Json saoPaulo = "São Paulo";
  const Json numero = 123;
  const Json decimal = 1.5;
  const Json verdadeiro = true;
  const Json nulo = nullptr;
  const Json branco = " \t\u00a0 ";
  EXPECT_EQ(normalizarChave(&saoPaulo), "sao paulo");
  EXPECT_EQ(normalizarChave(std::string_view("  sao  \u00a0PAULO ")), "sao paulo");
  // Numbers and booleans become text, so a numeric 123 in one load can match the string "123" in
  // another.
  EXPECT_EQ(normalizarChave(&numero), "123");
  EXPECT_EQ(normalizarChave(&decimal), "1.5");
  EXPECT_EQ(normalizarChave(&verdadeiro), "true");
  EXPECT_EQ(normalizarChave(&nulo), "");
  // A null pointer, which is what a missing field amounts to, gives the same empty key as null or
  // blank text.
  EXPECT_EQ(normalizarChave(static_cast<const Json*>(nullptr)), "");
  EXPECT_EQ(normalizarChave(&branco), "");
}

// Of the seven rows, 2, 5 and 8 are usable. Row 3 has no payload and row 4 is ignored, so neither
// is returned or counted, while rows 6 and 7 make up the two invalid ones.
TEST_F(ConciliacaoTest, LerPayloadsValidosPulaOQueNaoEntraEContaInvalidos) {
  const auto job =
      carga("cargos", {linha(2, R"({"nome":"a"})"), linha(3, std::nullopt, banco::StatusLinha::Erro),
                       linha(4, R"({"nome":"b"})", banco::StatusLinha::Ignorado),
                       linha(5, R"({"nome":"c"})", banco::StatusLinha::Duplicado), linha(6, "[1]"),
                       linha(7, "5"), linha(8, R"({"nome":"d"})", banco::StatusLinha::Erro)});
  // A "duplicado" row counts only when the platform gave it an id; text that is not JSON is invalid.
  banco::atualizarLinha(*m_banco, job, 5, resultado(banco::StatusLinha::Duplicado, "77"));
  // Raw SQL is needed because linha() passes its text through a JSON value and cannot store text
  // that does not parse.
  m_banco->executarSql("UPDATE job_linhas SET payload_json = 'nao json' WHERE job_id = ? AND linha = 7",
                       {job});
  const auto r = lerPayloadsValidos(*m_banco, job);
  EXPECT_EQ(r.invalidos, 2);
  ASSERT_EQ(r.validos.size(), 3u);
  // The order is not by line number, so callers must not take the position in the list for the
  // line.
  EXPECT_EQ(r.validos[0].linha, 8);  // errors first
  EXPECT_EQ(r.validos[1].linha, 2);
  EXPECT_EQ(r.validos[2].linha, 5);
  // The platform's id travels with the payload, which is how a duplicate can still serve as a
  // reference.
  EXPECT_EQ(r.validos[2].registroId, "77");
  EXPECT_EQ(r.validos[1].payload, Json::parse(R"({"nome":"a"})"));
}

TEST_F(ConciliacaoTest, ProntaSoComCargasLinhasPendentesENadaAConsertar) {
  // An area without loads has nothing wrong in it, yet it is not ready either.
  EXPECT_FALSE(analisarConciliacao(*m_banco, m_area).pronta) << "sem cargas";

  const auto a = carga("cargos", {linha(2, R"({"nome":"a"})", banco::StatusLinha::Ok)});
  auto r = analisarConciliacao(*m_banco, m_area);
  EXPECT_EQ(r.cargas, 1);
  EXPECT_EQ(r.registros, 1);
  // An imported row counts as a record but not as ready work.
  EXPECT_EQ(r.prontos, 0);
  EXPECT_FALSE(r.pronta) << "sem linhas pendentes";

  banco::inserirLinhas(*m_banco, a, {linha(3, R"({"nome":"b"})")});
  // One pending row is enough, and the row already imported beside it does no harm.
  EXPECT_TRUE(analisarConciliacao(*m_banco, m_area).pronta);

  banco::inserirLinhas(*m_banco, a,
                       {linha(4, R"({"nome":"c"})", banco::StatusLinha::Erro), linha(5, "[]"),
                        linha(6, R"({"x":1})", banco::StatusLinha::Ignorado),
                        linha(7, std::nullopt, banco::StatusLinha::Duplicado)});
  r = analisarConciliacao(*m_banco, m_area);
  EXPECT_EQ(r.registros, 6);
  EXPECT_EQ(r.prontos, 2);
  EXPECT_EQ(r.erros, 1);
  EXPECT_EQ(r.ignorados, 1);
  EXPECT_EQ(r.duplicados, 1);
  EXPECT_EQ(r.payloadsInvalidos, 1);
  EXPECT_FALSE(r.pronta);
}

// The count depends on the stored dedupe key together with the destination: equal keys matter only
// in different loads that share a destination.
TEST_F(ConciliacaoTest, DuplicadosEntreCargasDoMesmoDestino) {
  // The same key twice inside one load is preparation's business, not a duplicate between loads.
  carga("cargos", {linha(2, R"({"nome":"a"})", banco::StatusLinha::Pendente, "nome:a"),
                   linha(3, R"({"nome":"a"})", banco::StatusLinha::Pendente, "nome:a"),
                   linha(4, R"({"nome":"b"})", banco::StatusLinha::Pendente, "nome:b")});
  auto r = analisarConciliacao(*m_banco, m_area);
  EXPECT_EQ(r.duplicadosEntreCargas, 0);
  EXPECT_TRUE(r.pronta);

  carga("departamentos",
        {linha(2, R"({"nome":"a"})", banco::StatusLinha::Pendente, "nome:a")});  // other Destino
  EXPECT_EQ(analisarConciliacao(*m_banco, m_area).duplicadosEntreCargas, 0);

  carga("cargos", {linha(2, R"({"nome":"a"})", banco::StatusLinha::Pendente, "nome:a")});
  r = analisarConciliacao(*m_banco, m_area);
  // A key found in two loads counts once: the number of loads holding it, less one.
  EXPECT_EQ(r.duplicadosEntreCargas, 1);
  EXPECT_FALSE(r.pronta);

  carga("cargos", {linha(2, R"({"nome":"a"})", banco::StatusLinha::Pendente, "nome:a"),
                   linha(3, R"({"nome":"b"})", banco::StatusLinha::Pendente, "nome:b")});
  // Key a gives 3 - 1 = 2 and key b gives 2 - 1 = 1, hence 3. The repeated row inside the first
  // load adds nothing.
  EXPECT_EQ(analisarConciliacao(*m_banco, m_area).duplicadosEntreCargas, 3);  // a: 3 loads, b: 2
}

// The reference rows give the keys "sao paulo", "rio" twice and "123". The empty name yields no
// usable key and the ignored row is left out, so a dependent row asking for Natal finds nothing.
TEST_F(ConciliacaoTest, TotaisDosVinculosComChaveNormalizada) {
  const auto ref = carga("instituicoes", {linha(2, R"({"nome":"São Paulo"})"), linha(3, R"({"nome":"Rio"})"),
                                          linha(4, R"({"nome":"rio "})"), linha(5, R"({"nome":""})"),
                                          linha(6, R"({"nome":123})"),
                                          linha(7, R"({"nome":"Natal"})", banco::StatusLinha::Ignorado)});
  const auto dep = carga("cursos", {linha(2, R"({"cidade":"sao  paulo"})"), linha(3, R"({"cidade":"RIO"})"),
                                    linha(4, R"({"cidade":"Recife"})"), linha(5, R"({"cidade":""})"),
                                    linha(6, R"({"cidade":"123"})"), linha(7, R"({"outro":1})"),
                                    linha(8, R"({"cidade":"Natal"})")});
  vinculo(dep, "cidade", ref, "nome", "instituicao_id", true);
  // The same link again, but optional, so any difference between the two totals comes from the
  // obligatory flag alone.
  vinculo(dep, "cidade", ref, "nome", "instituicao_id", false);
  const auto r = analisarConciliacao(*m_banco, m_area);
  ASSERT_EQ(r.vinculos.size(), 2u);
  for (const auto& t : r.vinculos) {
    EXPECT_EQ(t.total, 7);
    EXPECT_EQ(t.conciliados, 2) << "São Paulo and 123";
    EXPECT_EQ(t.ambiguos, 1) << "Rio twice";
  }
  EXPECT_EQ(r.vinculos[0].ausentes, 4) << "Recife, empty, missing field, ignored reference";
  EXPECT_EQ(r.vinculos[1].ausentes, 0) << "not obligatory";
  // The terms are four absent rows of the obligatory link plus one ambiguous row from each link.
  // An ambiguous key is thus a pending issue even when the link is optional.
  EXPECT_EQ(r.pendenciasVinculo, 4 + 1 + 1);
  EXPECT_FALSE(r.pronta);
  const Json j = analiseParaJson(r);
  // The nested link uses the store's names with underscores, while the totals around it use camel
  // case.
  EXPECT_EQ(j["vinculos"][0]["vinculo"]["campo_destino"], "instituicao_id");
  EXPECT_EQ(j["pendenciasVinculo"], 6);
}

TEST_F(ConciliacaoTest, ConferirGravaProntaOuRascunhoSoNessesEstados) {
  const auto a = carga("cargos", {linha(2, R"({"nome":"a"})")});
  EXPECT_TRUE(conferirConciliacao(*m_banco, m_area).pronta);
  EXPECT_EQ(banco::buscarConciliacao(*m_banco, m_area)->status, banco::StatusConciliacao::Pronta);

  banco::inserirLinhas(*m_banco, a, {linha(3, R"({"nome":"b"})", banco::StatusLinha::Erro)});
  // The return value is not needed here: the call matters for the status it writes.
  conferirConciliacao(*m_banco, m_area);
  EXPECT_EQ(banco::buscarConciliacao(*m_banco, m_area)->status, banco::StatusConciliacao::Rascunho);

  // Turns the error row back into a pending one, so the rows alone would make the area ready.
  banco::reabrirErros(*m_banco, a);
  banco::atualizarConciliacao(*m_banco, m_area, {{"status", "erro"}});
  EXPECT_TRUE(conferirConciliacao(*m_banco, m_area).pronta);
  // The analysis says ready but the stored status stays Erro, because the check only switches
  // between Rascunho and Pronta.
  EXPECT_EQ(banco::buscarConciliacao(*m_banco, m_area)->status, banco::StatusConciliacao::Erro);
}

// Sets just the id and the position, the two values that ordering looks at.
banco::Carga cargaDe(std::int64_t id, std::int64_t ordem) {
  banco::Carga c;
  c.job.id = id;
  c.ordem = ordem;
  return c;
}
// The first argument waits for the second: ligacao(2, 1) means that load 1 must be imported before
// load 2.
banco::Vinculo ligacao(std::int64_t dependente, std::int64_t referencia) {
  banco::Vinculo v;
  v.jobDependenteId = dependente;
  v.jobReferenciaId = referencia;
  return v;
}
std::vector<std::int64_t> ids(const std::vector<banco::Carga>& cargas) {
  std::vector<std::int64_t> r;
  for (const auto& c : cargas) r.push_back(c.job.id);
  return r;
}

TEST(OrdenarCargas, DependenciasAntesDaOrdem) {
  struct Caso {
    const char* nome;
    std::vector<banco::Carga> cargas;
    std::vector<banco::Vinculo> vinculos;
    std::vector<std::int64_t> esperado;
  };
  // Position decides only among loads whose references are done, and equal positions keep the
  // input order: 5 stays before 4. Two links between the same pair must both be released by one
  // import, or load 2 would wait for ever. A link with one end outside the list must not hold
  // anything back.
  const std::vector<Caso> casos = {
      {"sem vínculos, por ordem", {cargaDe(1, 3), cargaDe(2, 1), cargaDe(3, 2)}, {}, {2, 3, 1}},
      // B(2) depends on A(1), C(3) on B: A, B, C although the ordem says C, B, A.
      {"cadeia A<-B<-C",
       {cargaDe(1, 3), cargaDe(2, 2), cargaDe(3, 1)},
       {ligacao(3, 2), ligacao(2, 1)},
       {1, 2, 3}},
      {"ordem igual mantém a fila", {cargaDe(5, 1), cargaDe(4, 1), cargaDe(6, 0)}, {}, {6, 5, 4}},
      {"dois vínculos entre as mesmas cargas",
       {cargaDe(1, 2), cargaDe(2, 1)},
       {ligacao(2, 1), ligacao(2, 1)},
       {1, 2}},
      {"vínculo para fora da área é ignorado",
       {cargaDe(1, 2), cargaDe(2, 1)},
       {ligacao(2, 99), ligacao(99, 1)},
       {2, 1}},
      // Once A is taken, B (ordem 5) and D (ordem 1) are freed: D goes first.
      {"liberadas entram por ordem",
       {cargaDe(1, 0), cargaDe(2, 5), cargaDe(3, 9), cargaDe(4, 1)},
       {ligacao(2, 1), ligacao(4, 1)},
       {1, 4, 2, 3}},
  };
  for (const auto& c : casos) EXPECT_EQ(ids(ordenarCargas(c.cargas, c.vinculos)), c.esperado) << c.nome;
}

// Load 3 is free and could go first, but no partial order is returned: a cycle between 1 and 2
// fails the whole call.
TEST(OrdenarCargas, CicloFalhaComAMensagem) {
  try {
    ordenarCargas({cargaDe(1, 1), cargaDe(2, 2), cargaDe(3, 3)}, {ligacao(1, 2), ligacao(2, 1)});
    FAIL() << "sem falha";
  } catch (const ErroConciliacao& e) {
    EXPECT_STREQ(e.what(), "Os vínculos formam um ciclo. Remova a dependência circular antes de importar.");
  }
}

// A number here is an optional minus, digits, and optionally a point followed by more digits.
// Leading zeros are accepted, so 007 becomes 7.
TEST(ValorDoId, NumeroSoQuandoPareceNumero) {
  EXPECT_EQ(valorDoId("123"), Json(123));
  EXPECT_TRUE(valorDoId("123").is_number_integer());
  EXPECT_EQ(valorDoId("-4.5"), Json(-4.5));
  EXPECT_EQ(valorDoId("007"), Json(7));
  // This is 2^53 + 1, which a double would round to 9007199254740992. Whole numbers therefore have
  // to be read as integers.
  EXPECT_EQ(valorDoId("9007199254740993"), Json(9007199254740993LL)) << "exact beyond 2^53";
  // Each text breaks the form in one way, for instance a point without digits, an exponent, a
  // space or a plus sign, and must come back unchanged as a string.
  for (const char* texto : {"abc-9", "1.", ".5", "-", "", "1e3", " 1", "1 ", "+1", "0x10", "1.2.3"})
    EXPECT_EQ(valorDoId(texto), Json(texto)) << texto;
}

TEST_F(ConciliacaoTest, SubstituiIdsNasLinhasPendentes) {
  const auto ref = carga("instituicoes", {linha(2, R"({"nome":"São Paulo"})", banco::StatusLinha::Ok),
                                          linha(3, R"({"nome":"Rio"})", banco::StatusLinha::Ok),
                                          linha(4, R"({"nome":"Natal"})", banco::StatusLinha::Pendente)});
  banco::atualizarLinha(*m_banco, ref, 2, resultado(banco::StatusLinha::Ok, "123"));
  banco::atualizarLinha(*m_banco, ref, 3, resultado(banco::StatusLinha::Ok, "abc-9"));
  const auto dep = carga(
      "cursos", {linha(2, R"({"cidade":"sao  paulo","nome":"x"})", banco::StatusLinha::Pendente, "nome:x"),
                 linha(3, R"({"cidade":"RIO"})"), linha(4, R"({"cidade":"Natal"})"),  // no id yet
                 linha(5, R"({"cidade":"Rio"})", banco::StatusLinha::Ok),
                 linha(6, R"({"cidade":"Rio"})", banco::StatusLinha::Erro)});
  vinculo(dep, "cidade", ref, "nome", "instituicao_id", /*obrigatorio=*/false);
  // Puts a value in a column that substitution has no reason to touch, so the checks below can
  // show that the rewrite of the payload keeps it.
  m_banco->executarSql("UPDATE job_linhas SET erro = 'antes' WHERE job_id = ? AND linha = 2", {dep});

  substituirReferencias(*m_banco, dep, banco::listarVinculos(*m_banco, m_area));

  // The id is added beside the original cidade, which is kept, so the row can be matched again
  // later.
  EXPECT_EQ(payload(dep, 2), Json::parse(R"({"cidade":"sao  paulo","nome":"x","instituicao_id":123})"));
  EXPECT_TRUE(payload(dep, 2)["instituicao_id"].is_number_integer());
  // An id that does not look like a number goes in as text.
  EXPECT_EQ(payload(dep, 3)["instituicao_id"], "abc-9");
  EXPECT_FALSE(payload(dep, 4).contains("instituicao_id")) << "not obligatory: left as it was";
  EXPECT_FALSE(payload(dep, 5).contains("instituicao_id")) << "only pending rows";
  EXPECT_FALSE(payload(dep, 6).contains("instituicao_id"));
  const auto l2 = linhaDe(dep, 2);
  // Status, error and dedupe key must survive, since the row still has to be imported after this
  // step.
  EXPECT_EQ(l2.status, banco::StatusLinha::Pendente);
  EXPECT_EQ(l2.erro, "antes");
  EXPECT_EQ(l2.chaveDedupe, "nome:x");
}

TEST_F(ConciliacaoTest, VinculoObrigatorioSemReferenciaUnicaFalhaNaLinha) {
  const auto ref = carga("instituicoes", {linha(2, R"({"nome":"Rio"})", banco::StatusLinha::Ok),
                                          linha(3, R"({"nome":"São Paulo"})", banco::StatusLinha::Ok),
                                          linha(4, R"({"nome":"sao paulo"})", banco::StatusLinha::Ok)});
  banco::atualizarLinha(*m_banco, ref, 2, resultado(banco::StatusLinha::Ok, "1"));
  banco::atualizarLinha(*m_banco, ref, 3, resultado(banco::StatusLinha::Ok, "2"));
  banco::atualizarLinha(*m_banco, ref, 4, resultado(banco::StatusLinha::Ok, "3"));
  // The line numbers have gaps, so the 7 in the message can only be the stored line and not a
  // position in the list.
  const auto dep = carga("cursos", {linha(2, R"({"cidade":"rio"})"), linha(3, R"({"cidade":"Rio"})"),
                                    linha(7, R"({"cidade":"São Paulo"})"), linha(9, R"({"cidade":"rio"})")});
  banco::criarVinculo(*m_banco, novoVinculo(m_area, "Curso da instituição", dep, "cidade", ref, "nome",
                                            "instituicao_id", true));
  try {
    substituirReferencias(*m_banco, dep, banco::listarVinculos(*m_banco, m_area));
    FAIL() << "sem falha";
  } catch (const ErroConciliacao& e) {
    EXPECT_STREQ(
        e.what(),
        "Vínculo “Curso da instituição”: a linha 7 não possui uma referência única após importar a carga "
        "anterior.");
  }
  EXPECT_EQ(payload(dep, 2)["instituicao_id"], 1) << "rows before the failing one keep their value";
  EXPECT_EQ(payload(dep, 3)["instituicao_id"], 1);
  EXPECT_FALSE(payload(dep, 7).contains("instituicao_id"));
  EXPECT_FALSE(payload(dep, 9).contains("instituicao_id"));
}

TEST_F(ConciliacaoTest, EditorValidaAntesDeGravar) {
  const auto job =
      carga("cargos", {linha(2, R"({"nome":"Analista"})", banco::StatusLinha::Erro, "nome:analista")});
  // Fills the error and the stage so that the checks after the accepted edit prove that both are
  // cleared.
  m_banco->executarSql("UPDATE job_linhas SET erro = 'Erro 422', estagio = 'gravacao' WHERE job_id = ?",
                       {job});
  const auto& cat = catalogo::catalogoEmbutido();
  struct Caso {
    std::string texto;
    std::string erro;
  };
  // Text that does not parse and JSON that is not an object share one message. For a required
  // field, missing, empty and null all count as not filled in.
  const std::vector<Caso> recusas = {
      {"[1]", "O registro deve ser um objeto JSON"},  {"{\"nome\":", "O registro deve ser um objeto JSON"},
      {"null", "O registro deve ser um objeto JSON"}, {R"({"descricao":"sem nome"})", "Nome é obrigatório"},
      {R"({"nome":""})", "Nome é obrigatório"},       {R"({"nome":null})", "Nome é obrigatório"},
  };
  for (const auto& c : recusas) {
    const auto r = salvarRegistroEditado(*m_banco, cat, job, 2, c.texto);
    EXPECT_EQ(r.erro, c.erro) << c.texto;
  }
  const auto antes = linhaDe(job, 2);
  EXPECT_EQ(antes.status, banco::StatusLinha::Erro) << "refused edits change nothing";
  // Compared as JSON values, so the spacing of the stored text does not matter.
  EXPECT_EQ(Json::parse(*antes.payloadJson), Json::parse(R"({"nome":"Analista"})"));

  const auto r = salvarRegistroEditado(*m_banco, cat, job, 2, R"({"nome":"  Gerente ","nivel":"Sênior"})");
  ASSERT_FALSE(r.erro) << *r.erro;
  const auto depois = linhaDe(job, 2);
  // Becoming pending again is what makes the repaired row eligible for the next import.
  EXPECT_EQ(depois.status, banco::StatusLinha::Pendente);
  EXPECT_FALSE(depois.erro);
  EXPECT_FALSE(depois.estagio);
  // The key is rebuilt from the new name, trimmed and in lower case, replacing nome:analista. The
  // payload below keeps the text as typed, spaces included.
  EXPECT_EQ(depois.chaveDedupe, "nome:gerente");
  EXPECT_EQ(Json::parse(*depois.payloadJson), Json::parse(R"({"nome":"  Gerente ","nivel":"Sênior"})"));
}

TEST_F(ConciliacaoTest, EditorJuntaOsCincoPrimeirosProblemas) {
  const auto& cat = catalogo::catalogoEmbutido();
  // veiculos requires placa, marca and modelo; the typed fields below are all invalid.
  const auto r = validarRegistroEditado(
      cat, "veiculos", R"({"ano_fabricacao":"abc","ano_modelo":"x","uf":"ZZ","foto_url":"nao url"})");
  ASSERT_TRUE(r.erro);
  // rfind with position 0 can only match at the start, so this checks the beginning of the message
  // and leaves the wording of the later problems open.
  EXPECT_EQ(r.erro->rfind("Placa é obrigatório | Marca é obrigatório | Modelo é obrigatório | ", 0), 0u)
      << *r.erro;
  std::size_t separadores = 0;
  // Starts again one character after each hit, so each separator is counted once.
  for (std::size_t p = r.erro->find(" | "); p != std::string::npos; p = r.erro->find(" | ", p + 1))
    ++separadores;
  // Three missing fields and four invalid ones make seven problems. Only five are reported, and
  // five messages have four separators between them.
  EXPECT_EQ(separadores, 4u) << *r.erro;

  EXPECT_EQ(validarRegistroEditado(cat, "nao_existe", "{}").erro,
            "Destino da carga não está disponível no catálogo");
  // An auxiliary required field is not asked for; the natural key comes from the values as text.
  const auto ok = validarRegistroEditado(
      cat, "abastecimentos",
      R"({"veiculo_id":12,"data_abastecimento":"2026-01-05","litros":40,"valor_litro":5.5,"valor_total":220,"quilometragem":1000})");
  ASSERT_FALSE(ok.erro) << *ok.erro;
  // The key is the field names joined by +, a colon, then their values joined by |. The numbers 12
  // and 1000 appear in it as plain text.
  EXPECT_EQ(ok.chaveDedupe, "veiculo_id+data_abastecimento+quilometragem:12|2026-01-05|1000");
}

// Valid JSON is indented by two spaces with accented letters left readable. Broken text comes back
// as it is so that it can be repaired in the editor, and a missing payload gives an empty text.
TEST_F(ConciliacaoTest, TextoParaEdicao) {
  EXPECT_EQ(textoParaEdicao(std::string(R"({"a":1,"b":"ç"})")), "{\n  \"a\": 1,\n  \"b\": \"ç\"\n}");
  EXPECT_EQ(textoParaEdicao(std::string("nao json")), "nao json");
  EXPECT_EQ(textoParaEdicao(std::nullopt), "");
}

// Whatever front end asks: the core refuses changes to a concluded area, links with blank
// fields and jobs that are not loads, and the store stays as it was.
TEST_F(ConciliacaoTest, GuardasRecusamPelaApiDoNucleo) {
  const auto a = carga("cargos", {linha(2, R"({"nome":"a"})")});
  const auto b = carga("departamentos", {linha(2, R"({"nome":"b","cargo":"a"})")});
  const auto v = vinculo(b, "cargo", a, "nome", "cargo_id");
  banco::NovoJob solto;
  solto.destino = "cargos";
  solto.tenantId = 1;
  // This job exists in the store but belongs to no area, which separates "not a load of this area"
  // from "job not found".
  const auto fora = banco::inserirJob(*m_banco, solto);

  // Only ErroConciliacao is caught. Another exception type leaves the helper and fails the test,
  // so both the type and the exact message are checked.
  auto refusa = [&](const std::function<void()>& f, const std::string& mensagem) {
    try {
      f();
      ADD_FAILURE() << "aceitou: " << mensagem;
    } catch (const ErroConciliacao& e) {
      EXPECT_EQ(e.what(), mensagem);
    }
  };
  // The other fields are valid, so a refusal can only come from the destination field, the
  // dependent job or the state of the area.
  auto vinculoCom = [&](std::string campoDestino, std::int64_t dependente) {
    return novoVinculo(m_area, "V2", dependente, "cargo", a, "nome", std::move(campoDestino), true);
  };

  // Open area: blank fields and foreign jobs.
  refusa([&] { vincularCargas(*m_banco, vinculoCom("  ", b)); }, "Preencha todos os campos do vínculo");
  refusa([&] { vincularCargas(*m_banco, vinculoCom("cargo_id", fora)); },
         "O job " + std::to_string(fora) + " não é uma carga desta conciliação.");
  refusa([&] { retirarCargaConciliacao(*m_banco, m_area, fora); },
         "O job " + std::to_string(fora) + " não é uma carga desta conciliação.");
  // The fixture's store holds a single link, so an id 100 higher cannot exist.
  refusa([&] { desvincularCargas(*m_banco, m_area, v + 100); },
         "Vínculo " + std::to_string(v + 100) + " não encontrado nesta conciliação.");
  refusa([&] { adicionarCargaConciliacao(*m_banco, m_area, 987654); }, "Job 987654 não encontrado.");
  refusa([&] { criarAreaConciliacao(*m_banco, banco::NovaConciliacao{}); }, "Informe o nome da conciliação.");
  // Reading, checking and importing must all report an unknown area with the same message. The
  // import does so before it needs the client.
  for (const auto& semArea : std::vector<std::function<void()>>{
           [&] { exigirConciliacao(*m_banco, 987654); }, [&] { conferirConciliacao(*m_banco, 987654); },
           [&] {
             importarConciliacao(*m_banco, api::clientePadrao(), 987654, catalogo::catalogoEmbutido());
           }})
    refusa(semArea, "Conciliação 987654 não encontrada.");

  // Concluded area: nothing changes any more.
  banco::atualizarConciliacao(*m_banco, m_area, {{"status", "concluida"}});
  const std::string fechada = "A conciliação “Área” já foi concluída e não pode ser alterada.";
  // From here on the arguments are ones an open area would have no reason to refuse, such as an
  // existing job or link, so the closed state alone explains each refusal.
  refusa([&] { adicionarCargaConciliacao(*m_banco, m_area, fora); }, fechada);
  refusa([&] { retirarCargaConciliacao(*m_banco, m_area, a); }, fechada);
  refusa([&] { vincularCargas(*m_banco, vinculoCom("cargo_id", b)); }, fechada);
  refusa([&] { desvincularCargas(*m_banco, m_area, v); }, fechada);
  refusa(
      [&] {
        editarRegistroConciliacao(*m_banco, catalogo::catalogoEmbutido(), m_area, a, 2, R"({"nome":"x"})");
      },
      fechada);
  // The import has its own, shorter message, because it does not ask to alter the area.
  refusa([&] { importarConciliacao(*m_banco, api::clientePadrao(), m_area, catalogo::catalogoEmbutido()); },
         "A conciliação “Área” já foi concluída.");

  // Two loads, one link and the first payload unchanged show that the refused calls left nothing
  // half done.
  EXPECT_EQ(banco::listarCargas(*m_banco, m_area).size(), 2u);
  ASSERT_EQ(banco::listarVinculos(*m_banco, m_area).size(), 1u);
  EXPECT_EQ(payload(a, 2), Json::parse(R"({"nome":"a"})"));
  EXPECT_EQ(banco::buscarConciliacao(*m_banco, m_area)->status, banco::StatusConciliacao::Concluida);
}

}  // namespace
}  // namespace quarvo::execucao
