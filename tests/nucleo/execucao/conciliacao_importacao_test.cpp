// The final import of a reconciliation area against the stand-in platform over real HTTP, with
// a real store in a temporary folder: dependency order, ids carried into dependent records,
// failures before anything changes, and a failed import resumed after the fix.
#include "nucleo/execucao/conciliacao_importacao.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <map>
#include <memory>
#include <mutex>

#include "apoio/pasta_temporaria.h"
#include "apoio/plataforma_teste.h"
#include "apoio_conciliacao.h"
#include "nucleo/banco/conciliacoes.h"
#include "nucleo/banco/jobs.h"
#include "nucleo/banco/linhas_job.h"
#include "nucleo/catalogo/catalogo.h"
#include "nucleo/execucao/conciliacao.h"
#include "nucleo/execucao/editor_registro.h"

namespace quarvo::execucao {
namespace {

using Json = nlohmann::ordered_json;

using quarvo::teste::novoVinculo;

// Drives the whole import path: a test stores loads and links, has conferirConciliacao judge them,
// runs importarConciliacao, then compares the local store with what the platform recorded. The
// platform lives for the whole suite, while the store, area and client are new for each test.
// Because platform records outlive a test, names pass through n() and registros() filters by the
// same prefix. Tests that count requests clear the shared log after their preparation and before
// the import.
class ConciliacaoImportacaoTest : public ::testing::Test {
 protected:
  // One platform serves all tests of the suite, so its records and log carry over from one test to
  // the next.
  static void SetUpTestSuite() { s_plataforma = new teste::PlataformaTeste(); }
  static void TearDownTestSuite() {
    delete s_plataforma;
    s_plataforma = nullptr;
  }

  void SetUp() override {
    m_banco = banco::Banco::abrir(m_pasta / "importador.db");
    banco::NovaConciliacao area;
    area.nome = "Migração";
    // The same tenant is used by carga() and by registros(), which looks for records of tenant 1.
    area.tenantId = 1;
    m_area = banco::criarConciliacao(*m_banco, area);
    m_cliente = std::make_unique<api::ClienteApi>(p().url(), p().politica());
    const Json dados = p().entrar("ana@exemplo.com.br", "senha-ana");
    m_cliente->definirCredenciais(
        api::Credenciais{dados["access_token"].get<std::string>(), dados["tenant"]["id"]});
    // Each test has its own names, so records of earlier tests never collide on natural keys.
    m_prefixo = ::testing::UnitTest::GetInstance()->current_test_info()->name();
  }
  // Closes the store while the temporary folder that holds its file still exists.
  void TearDown() override { m_banco.reset(); }

  static teste::PlataformaTeste& p() { return *s_plataforma; }

  std::string n(const std::string& nome) const { return m_prefixo + " " + nome; }

  // A prepared load: one pending row per payload, lines from 2, with the Destino's name and
  // the given rules.
  std::int64_t carga(const std::string& destino, const std::vector<Json>& payloads,
                     const Json& regras = Json::object()) {
    banco::NovoJob j;
    j.destino = destino;
    // The lookup result is dereferenced unchecked, so destino must be a key of the embedded
    // catalogue. Tests that need an unknown destination change the row afterwards by SQL.
    j.destinoNome = catalogo::destinoPorChave(catalogo::catalogoEmbutido(), destino)->nome;
    j.tenantId = 1;
    j.status = banco::StatusJob::Pronto;
    j.totalLinhas = static_cast<std::int64_t>(payloads.size());
    j.configJson = Json{{"regras", regras}}.dump();
    // As a prepared file's fingerprint would, keeps the idempotency keys of this test's loads
    // apart from those of the other tests on the same platform.
    j.arquivoHash = m_prefixo + "-" + destino;
    // The job goes in first because both its rows and its place in the area refer to the id
    // returned here.
    const auto id = banco::inserirJob(*m_banco, j);
    std::vector<banco::NovaLinha> linhas;
    for (std::size_t i = 0; i < payloads.size(); ++i) {
      banco::NovaLinha l;
      l.linha = static_cast<std::int64_t>(i) + 2;
      l.payload = payloads[i];
      linhas.push_back(std::move(l));
    }
    banco::inserirLinhas(*m_banco, id, linhas);
    banco::adicionarCarga(*m_banco, m_area, id);
    return id;
  }

  void vinculo(std::int64_t dependente, const std::string& origem, std::int64_t referencia,
               const std::string& chave, const std::string& destino) {
    // The origin field also serves as the link's name, and the link is obligatory. A dependent row
    // without exactly one match therefore keeps the area from being ready.
    banco::criarVinculo(*m_banco,
                        novoVinculo(m_area, origem, dependente, origem, referencia, chave, destino, true));
  }

  // Stored records of a destination created by this test: value of `campo` -> record.
  std::map<std::string, Json> registros(const std::string& destino, const std::string& campo) {
    // Two records with the same value share one map entry, so the size counts distinct values. The
    // tests give each row its own name to make it a record count as well.
    std::map<std::string, Json> r;
    for (const auto& reg : p().registros(destino, 1))
      if (reg["dados"].contains(campo) && reg["dados"][campo].is_string() &&
          reg["dados"][campo].get<std::string>().starts_with(m_prefixo))
        r[reg["dados"][campo].get<std::string>()] = reg;
    return r;
  }

  // Reads the store again on each call, so it shows what an import or a check has just written.
  banco::StatusConciliacao status() { return banco::buscarConciliacao(*m_banco, m_area)->status; }

  static inline teste::PlataformaTeste* s_plataforma = nullptr;
  // Declared before m_banco because members are destroyed in reverse order: the folder must
  // outlast the open database.
  teste::PastaTemporaria m_pasta{"quarvo-conc-imp"};
  std::unique_ptr<banco::Banco> m_banco;
  std::unique_ptr<api::ClienteApi> m_cliente;
  std::int64_t m_area = 0;
  std::string m_prefixo;
};

TEST_F(ConciliacaoImportacaoTest, ImportaNaOrdemDosVinculosComOsIdsCriados) {
  // Added C, B, A: ordem says C first, the links say A, B, C.
  const auto c = carga("cargos", {Json{{"nome", n("Professor")}, {"curso", n("medicina")}},
                                  Json{{"nome", n("Monitor")}, {"curso", n("DIREITO")}}});
  // Both courses name the same institution, the second without accent or capitals and with a
  // double space, so they meet only through the normalised key. The rules attached to this load
  // are checked by the request counts at the end.
  const auto b = carga("cursos",
                       {Json{{"nome", n("Medicina")}, {"instituicao", n("Universidade São Paulo")}},
                        Json{{"nome", n("Direito")}, {"instituicao", n("universidade  sao paulo")}}},
                       Json{{"usarLote", false}, {"paralelismo", 1}});
  const auto a = carga("instituicoes", {Json{{"nome", n("Universidade São Paulo")}}});
  vinculo(c, "curso", b, "nome", "curso_id");
  vinculo(b, "instituicao", a, "nome", "instituicao_id");
  // The check needs no platform ids: at this point each key only has to find one row in the
  // referenced load.
  ASSERT_TRUE(conferirConciliacao(*m_banco, m_area).pronta);

  // The lock keeps etapas whole even if progress is reported from more than one thread.
  std::mutex m;
  std::vector<std::pair<std::int64_t, std::string>> etapas;
  p().limparLog();
  importarConciliacao(*m_banco, *m_cliente, m_area, catalogo::catalogoEmbutido(),
                      [&](const ProgressoConciliacao& pr) {
                        std::lock_guard t(m);
                        // Intermediate progress reports are dropped, so the list holds just the
                        // start and end of each load and can be compared exactly.
                        if (pr.etapa != "progresso")
                          etapas.emplace_back(pr.jobId, pr.etapa + " " + pr.destino);
                        if (pr.etapa == "concluido") {
                          // When a load reports its end, all of its rows must be ok, since the
                          // next load takes its ids from them.
                          EXPECT_EQ(pr.progresso->contagem.ok, pr.progresso->contagem.total);
                        }
                      });
  const std::vector<std::pair<std::int64_t, std::string>> esperadas = {
      {a, "iniciando Instituições"}, {a, "concluido Instituições"}, {b, "iniciando Cursos"},
      {b, "concluido Cursos"},       {c, "iniciando Cargos"},       {c, "concluido Cargos"}};
  EXPECT_EQ(etapas, esperadas);

  const auto inst = registros("instituicoes", "nome");
  const auto cursos = registros("cursos", "nome");
  const auto cargos = registros("cargos", "nome");
  ASSERT_EQ(inst.size(), 1u);
  ASSERT_EQ(cursos.size(), 2u);
  ASSERT_EQ(cargos.size(), 2u);
  // The platform chose this id during the first load, so finding it in the courses proves that it
  // was read back and put into their payloads before they were sent.
  const Json idInst = inst.begin()->second["id"];
  for (const auto& [_, curso] : cursos) EXPECT_EQ(curso["dados"]["instituicao_id"], idInst) << curso.dump();
  EXPECT_EQ(cargos.at(n("Professor"))["dados"]["curso_id"], cursos.at(n("Medicina"))["id"]);
  EXPECT_EQ(cargos.at(n("Monitor"))["dados"]["curso_id"], cursos.at(n("Direito"))["id"]);

  const auto area = banco::buscarConciliacao(*m_banco, m_area);
  EXPECT_EQ(area->status, banco::StatusConciliacao::Concluida);
  EXPECT_TRUE(area->finalizadoEm);

  // Each load has its platform job record, completed; the load's rules picked the requests.
  int criados = 0, finalizados = 0, cursosUm = 0;
  // The log was cleared just before the import, so these totals cover the three loads of this run
  // alone.
  for (const auto& e : p().log()) {
    const std::string caminho = e["caminho"];
    if (e["metodo"] == "POST" && caminho == "/api/admin/importador/jobs") ++criados;
    if (e["metodo"] == "PATCH" && caminho.starts_with("/api/admin/importador/jobs/")) ++finalizados;
    if (e["metodo"] == "POST" && caminho == "/api/admin/importador/cursos/lote") ++cursosUm;
    if (e["metodo"] == "POST" && caminho == "/api/admin/importador/cursos/lote") {
      EXPECT_EQ(e["corpo"]["registros"].size(), 1u) << "usarLote false: batches of one";
    }
  }
  EXPECT_EQ(criados, 3);
  EXPECT_EQ(finalizados, 3);
  // Two course rows with batching off give two calls to the batch endpoint, each with one record.
  EXPECT_EQ(cursosUm, 2);
}

// Covers refusals that come before the first request. The area's status, the pending rows and the
// platform log must all be as they were.
TEST_F(ConciliacaoImportacaoTest, FalhasAntesDeComecarNaoMudamNada) {
  const auto a = carga("instituicoes", {Json{{"nome", n("A")}, {"par", n("B")}}});
  const auto b = carga("cursos", {Json{{"nome", n("B")}, {"par", n("A")}}});
  // Each load refers to the other and both keys match, so the rows are fine one by one and only
  // the order is impossible.
  vinculo(b, "par", a, "nome", "instituicao_id");
  vinculo(a, "par", b, "nome", "curso_id");
  // The readiness check looks at rows and keys but not at cycles, so the area passes here and the
  // import itself has to refuse it.
  ASSERT_TRUE(conferirConciliacao(*m_banco, m_area).pronta);
  p().limparLog();
  try {
    importarConciliacao(*m_banco, *m_cliente, m_area, catalogo::catalogoEmbutido());
    FAIL() << "sem falha";
  } catch (const ErroConciliacao& e) {
    EXPECT_STREQ(e.what(), "Os vínculos formam um ciclo. Remova a dependência circular antes de importar.");
  }
  // The status is still Pronta, not Erro: a cycle is found before the area is marked as started.
  EXPECT_EQ(status(), banco::StatusConciliacao::Pronta);
  EXPECT_EQ(banco::contarLinhas(*m_banco, a).pendente, 1);
  EXPECT_EQ(banco::contarLinhas(*m_banco, b).pendente, 1);
  EXPECT_EQ(p().log().size(), 0u);

  // Not ready: an error row blocks, with the area as it was.
  banco::ResultadoLinha erro;
  erro.status = banco::StatusLinha::Erro;
  erro.erro = "x";
  banco::atualizarLinha(*m_banco, b, 2, erro);
  // This check, not the refused import, moves the area to Rascunho. The import below then leaves
  // that status alone.
  conferirConciliacao(*m_banco, m_area);
  try {
    importarConciliacao(*m_banco, *m_cliente, m_area, catalogo::catalogoEmbutido());
    FAIL() << "sem falha";
  } catch (const ErroConciliacao& e) {
    EXPECT_STREQ(e.what(),
                 "A conciliação ainda possui pendências. Confira as linhas e os vínculos antes de importar.");
  }
  EXPECT_EQ(status(), banco::StatusConciliacao::Rascunho);
  EXPECT_EQ(p().log().size(), 0u);
}

TEST_F(ConciliacaoImportacaoTest, FalhaNumaCargaERetomadaEnviaSoORestante) {
  const auto a = carga("instituicoes", {Json{{"nome", n("UFX")}}, Json{{"nome", n("UFY")}}});
  // Line 3 lacks the required name: the platform refuses it.
  const auto b = carga("cursos", {Json{{"nome", n("Medicina")}, {"inst", n("ufx")}},
                                  Json{{"descricao", "sem nome"}, {"inst", n("ufy")}},
                                  Json{{"nome", n("Direito")}, {"inst", n("ufy")}}});
  vinculo(b, "inst", a, "nome", "instituicao_id");
  // The row without a name still counts as ready, because its link key matches and required fields
  // are not part of this check. The refusal comes from the platform during the import.
  ASSERT_TRUE(conferirConciliacao(*m_banco, m_area).pronta);
  try {
    importarConciliacao(*m_banco, *m_cliente, m_area, catalogo::catalogoEmbutido());
    FAIL() << "sem falha";
  } catch (const ErroConciliacao& e) {
    EXPECT_STREQ(e.what(), "A carga “Cursos” terminou com 1 erro(s).");
  }
  // Unlike the refusals before the start, a failure during a load leaves the area in Erro.
  EXPECT_EQ(status(), banco::StatusConciliacao::Erro);
  EXPECT_EQ(banco::contarLinhas(*m_banco, a).ok, 2) << "loads before the failure stay imported";
  EXPECT_EQ(registros("instituicoes", "nome").size(), 2u);
  EXPECT_EQ(registros("cursos", "nome").size(), 2u);
  // The refused row now has status Erro, which blocks readiness until it is edited.
  EXPECT_FALSE(conferirConciliacao(*m_banco, m_area).pronta);

  // The editor refuses an edit that still lacks the name, then takes the fix.
  const auto& cat = catalogo::catalogoEmbutido();
  EXPECT_EQ(salvarRegistroEditado(*m_banco, cat, b, 3, R"({"descricao":"sem nome"})").erro,
            "Nome é obrigatório");
  const Json corrigido{{"nome", n("Enfermagem")}, {"inst", n("UFY")}};
  // A successful edit makes the row pending again, and that is what lets the next check pass and
  // the next import pick it up.
  ASSERT_FALSE(salvarRegistroEditado(*m_banco, cat, b, 3, corrigido.dump()).erro);
  ASSERT_TRUE(conferirConciliacao(*m_banco, m_area).pronta);
  EXPECT_EQ(status(), banco::StatusConciliacao::Erro)
      << "an area in error keeps its state until imported again";

  // Without this, the requests of the first import would be counted as if the second one had sent
  // them.
  p().limparLog();
  importarConciliacao(*m_banco, *m_cliente, m_area, catalogo::catalogoEmbutido());
  EXPECT_EQ(status(), banco::StatusConciliacao::Concluida);
  int enviados = 0;
  for (const auto& e : p().log()) {
    const std::string caminho = e["caminho"];
    // The institutions were all imported in the first run, so their load must cause no request at
    // all.
    EXPECT_FALSE(caminho.starts_with("/api/admin/importador/instituicoes")) << caminho;
    if (caminho == "/api/admin/importador/cursos/lote")
      enviados += static_cast<int>(e["corpo"]["registros"].size());
    // A record may go out in a batch or alone, so both endpoints add to the count and the check
    // does not depend on the choice.
    if (caminho == "/api/admin/importador/cursos") ++enviados;
  }
  EXPECT_EQ(enviados, 1) << "only the fixed row is sent";
  const auto inst = registros("instituicoes", "nome");
  const auto cursos = registros("cursos", "nome");
  ASSERT_EQ(inst.size(), 2u);
  ASSERT_EQ(cursos.size(), 3u);
  // The id of UFY comes from the first run, which shows that links are resolved from ids kept in
  // the store and not just from records created in this run.
  EXPECT_EQ(cursos.at(n("Enfermagem"))["dados"]["instituicao_id"], inst.at(n("UFY"))["id"]);
  EXPECT_EQ(cursos.at(n("Medicina"))["dados"]["instituicao_id"], inst.at(n("UFX"))["id"]);
}

// No institution is called Outra. An obligatory link would block the area, but an optional one
// lets it pass and the course is sent without instituicao_id.
TEST_F(ConciliacaoImportacaoTest, VinculoOpcionalSemReferenciaImportaSemOCampo) {
  const auto a = carga("instituicoes", {Json{{"nome", n("UFX")}}});
  const auto b = carga("cursos", {Json{{"nome", n("Livre")}, {"inst", n("Outra")}}});
  banco::criarVinculo(*m_banco,
                      novoVinculo(m_area, "opcional", b, "inst", a, "nome", "instituicao_id", false));
  ASSERT_TRUE(conferirConciliacao(*m_banco, m_area).pronta);
  importarConciliacao(*m_banco, *m_cliente, m_area, catalogo::catalogoEmbutido());
  const auto cursos = registros("cursos", "nome");
  ASSERT_EQ(cursos.size(), 1u);
  EXPECT_FALSE(cursos.begin()->second["dados"].contains("instituicao_id"));
  EXPECT_EQ(status(), banco::StatusConciliacao::Concluida);
}

TEST_F(ConciliacaoImportacaoTest, ConfiguracaoInvalidaOuDestinoAusenteDeixamErro) {
  const auto a = carga("cargos", {Json{{"nome", n("X")}}});
  // SQL is used because carga() writes its configuration from a JSON object and so cannot produce
  // broken text.
  m_banco->executarSql("UPDATE jobs SET config_json = '{quebrado' WHERE id = ?", {a});
  try {
    importarConciliacao(*m_banco, *m_cliente, m_area, catalogo::catalogoEmbutido());
    FAIL() << "sem falha";
  } catch (const ErroConciliacao& e) {
    EXPECT_STREQ(e.what(), "A configuração da carga “Cargos” está inválida.");
  }
  // The bad configuration is found once the import is under way, so the area ends in Erro and does
  // not keep its earlier status.
  EXPECT_EQ(status(), banco::StatusConciliacao::Erro);

  // The configuration is emptied so that it no longer fails first and the missing destination is
  // reached. The area is in Erro at this point, and that status does not prevent a new import.
  m_banco->executarSql("UPDATE jobs SET config_json = NULL, destino = 'sumiu' WHERE id = ?", {a});
  try {
    importarConciliacao(*m_banco, *m_cliente, m_area, catalogo::catalogoEmbutido());
    FAIL() << "sem falha";
  } catch (const ErroConciliacao& e) {
    EXPECT_STREQ(e.what(), "Destino “sumiu” não existe no catálogo atual.");
  }
  EXPECT_EQ(status(), banco::StatusConciliacao::Erro);
  // Neither attempt got as far as creating a record.
  EXPECT_TRUE(registros("cargos", "nome").empty());
}

}  // namespace
}  // namespace quarvo::execucao
