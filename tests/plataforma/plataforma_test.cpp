// The stand-in platform itself, over real HTTP: authentication and tenant isolation, required
// fields, natural keys and duplicates, batches, idempotency keys, updates and deletes, jobs,
// fault injection, the request log and the sign-in routes.
#include <gtest/gtest.h>

#include <chrono>

#include "apoio/plataforma_teste.h"

using namespace quarvo;
using teste::Json;
using teste::PlataformaTeste;

namespace {

// The platform starts on first use and serves every test of the Plataforma fixture in this
// process. What one test writes stays there for the next, so each uses its own course names,
// e-mails and import keys. Tests that need other options or a restart create their own instance.
PlataformaTeste& compartilhada() {
  static PlataformaTeste p;
  return p;
}

struct Resposta {
  long status = 0;
  // Null when the body is empty and a discarded value when it is not JSON; bruta keeps the
  // original text and the headers.
  Json corpo;
  host::RespostaHttp bruta;
};

class Plataforma : public ::testing::Test {
 protected:
  void SetUp() override {
    // Clears what the previous test may have left in the shared platform, so that its faults do
    // not hit this one and the log starts empty.
    p.limparFalhas();
    p.limparLog();
    // The sessions are static and begin as null, so signing in happens once and the later tests
    // reuse the tokens. Ana belongs to tenant 1 and Caio to tenant 2, which the isolation tests
    // depend on.
    if (ana.is_null()) {
      ana = p.entrar("ana@exemplo.com.br", "senha-ana");
      caio = p.entrar("caio@exemplo.com.br", "senha-caio");
    }
  }

  // A null session sends no session headers, which is how the sign-in routes and the 401 cases are
  // called. HTTP error statuses come back in the result, whereas a dropped connection throws
  // host::ErroHttp.
  Resposta req(const std::string& metodo, const std::string& caminho, const std::optional<Json>& corpo,
               const Json& sessao, std::optional<std::string> chave = std::nullopt) {
    host::Cabecalhos cab = sessao.is_null() ? host::Cabecalhos{} : PlataformaTeste::cabecalhosDe(sessao);
    if (chave) cab.emplace_back("X-Import-Key", *chave);
    Resposta r;
    r.bruta = p.requisitar(metodo, caminho, corpo, cab);
    r.status = r.bruta.status;
    // Parsing runs with exceptions off because injected failures can answer with HTML; the status
    // and headers must still reach the test.
    r.corpo = r.bruta.corpo.empty() ? Json(nullptr) : Json::parse(r.bruta.corpo, nullptr, false);
    return r;
  }

  // Fills the fields that the catalog requires for this destination, leaving the two natural keys,
  // CPF and e-mail, to the caller.
  static Json formando(const std::string& cpf, const std::string& email) {
    return {{"codigo_turma_id", 42}, {"nome_completo", "Fulano"}, {"email_pessoal", email}, {"cpf", cpf}};
  }

  PlataformaTeste& p = compartilhada();
  static inline Json ana;
  static inline Json caio;
};

// Separates the two refusals: a missing or unknown token gives 401, while a known token with
// another tenant, or with none, gives 403.
TEST_F(Plataforma, TodaRotaAdminExigeTokenETenantDoToken) {
  const std::vector<std::pair<std::string, std::string>> rotas = {
      {"GET", "/api/admin/importador/catalogo"},
      {"GET", "/api/admin/importador/lookups/cursos"},
      {"GET", "/api/admin/importador/diagnostico"},
      {"GET", "/api/admin/turmas"},
      {"POST", "/api/admin/importador/jobs"},
      {"PATCH", "/api/admin/importador/jobs/1"},
      {"POST", "/api/admin/importador/cursos"},
      {"POST", "/api/admin/importador/cursos/lote"},
      {"POST", "/api/admin/importador/cursos/existentes"},
      {"PUT", "/api/admin/importador/cursos/1"},
      {"DELETE", "/api/admin/importador/cursos/1"}};
  // One body fits both kinds of creation: nome for the single route and registros for the batch.
  // Any call that slipped through would leave a record that the final search can find.
  const Json corpo = {{"nome", "Intruso"}, {"registros", {{{"nome", "Intruso"}}}}};
  Json falso = ana;
  // Just the token changes; the tenant stays right, so the 401 can come from nothing else.
  falso["access_token"] = "qp_falso";
  Json outroTenant = ana;
  outroTenant["tenant"]["id"] = 2;
  Json tokenDeOutro = caio;  // a tenant-2 token presented for tenant 1
  tokenDeOutro["tenant"]["id"] = 1;
  for (const auto& [metodo, caminho] : rotas) {
    EXPECT_EQ(req(metodo, caminho, corpo, nullptr).status, 401) << metodo << " " << caminho;
    EXPECT_EQ(req(metodo, caminho, corpo, falso).status, 401) << metodo << " " << caminho;
    EXPECT_EQ(req(metodo, caminho, corpo, outroTenant).status, 403) << metodo << " " << caminho;
    EXPECT_EQ(req(metodo, caminho, corpo, tokenDeOutro).status, 403) << metodo << " " << caminho;
    // Calls the platform directly because req() takes the headers from the session, tenant
    // included; here the token has to travel alone.
    const auto semTenant = p.requisitar(
        metodo, caminho, corpo, {{"Authorization", "Bearer " + ana["access_token"].get<std::string>()}});
    EXPECT_EQ(semTenant.status, 403) << metodo << " " << caminho;
  }
  // The status codes alone would not show a write made before the refusal, so the stored records
  // are searched too.
  EXPECT_EQ(p.registros("cursos").dump().find("Intruso"), std::string::npos);
}

TEST_F(Plataforma, TenantsNaoSeEnxergam) {
  const auto criado = req("POST", "/api/admin/importador/cursos", Json{{"nome", "Física"}}, ana);
  ASSERT_EQ(criado.status, 201);
  const long long id = criado.corpo["id"];
  // The answer maps each key that was found to the id of its record. The key is lower-cased but
  // keeps its accent: Física is looked up as física.
  EXPECT_EQ(req("POST", "/api/admin/importador/cursos/existentes", Json{{"chaves", {"nome:física"}}}, ana)
                .corpo["existentes"]["nome:física"],
            id);
  EXPECT_TRUE(req("POST", "/api/admin/importador/cursos/existentes", Json{{"chaves", {"nome:física"}}}, caio)
                  .corpo["existentes"]
                  .empty());
  // Natural keys are unique inside a tenant, so the same name in another tenant is created and not
  // answered with 409.
  EXPECT_EQ(req("POST", "/api/admin/importador/cursos", Json{{"nome", "Física"}}, caio).status, 201);
  // The reply is 404, not 403, so a caller cannot tell another tenant's record from one that does
  // not exist. The update below behaves the same way.
  EXPECT_EQ(req("DELETE", "/api/admin/importador/cursos/" + std::to_string(id), std::nullopt, caio).status,
            404);
  EXPECT_EQ(
      req("PUT", "/api/admin/importador/cursos/" + std::to_string(id), Json{{"nome", "X"}}, caio).status,
      404);
  // An id from another tenant is left out of the answer without raising an error.
  EXPECT_TRUE(req("POST", "/api/admin/importador/cursos/valores", Json{{"ids", {id}}}, caio)
                  .corpo["valores"]
                  .empty());
  const auto turmas = req("GET", "/api/admin/turmas", std::nullopt, caio).corpo["data"];
  ASSERT_EQ(turmas.size(), 1u);
  EXPECT_EQ(turmas[0]["id"], 90);
}

TEST_F(Plataforma, CamposObrigatoriosDoCatalogo) {
  auto r =
      req("POST", "/api/admin/importador/formandos", Json{{"nome_completo", "Ana"}, {"cpf", "   "}}, ana);
  EXPECT_EQ(r.status, 422);
  Json esperado = {{"codigo_turma_id", {"O campo Codigo turma é obrigatório."}},
                   {"email_pessoal", {"O campo Email pessoal é obrigatório."}},
                   {"cpf", {"O campo CPF é obrigatório."}}};
  for (const auto& [campo, msgs] : esperado.items()) EXPECT_TRUE(r.corpo["errors"].contains(campo)) << campo;
  // Together with the loop above, the size makes the set exact: these three fields and no others.
  // The CPF made of spaces counts as empty.
  EXPECT_EQ(r.corpo["errors"].size(), 3u);
  EXPECT_FALSE(r.corpo["errors"].contains("nome_completo"));
  // An auxiliary required field never travels in the payload, so it is not asked for.
  r = req("POST", "/api/admin/importador/campos_customizados",
          Json{{"pre_cadastro_id", 9}, {"campo_nome", "camiseta"}, {"campo_label", "Camiseta"}}, ana);
  EXPECT_EQ(r.status, 201);
}

TEST_F(Plataforma, ChaveNaturalComoOImportadorEscreveEDuplicados) {
  // The e-mail is sent with outer spaces and capitals on purpose; the lookup below uses the
  // trimmed, lower-cased form.
  auto r = req("POST", "/api/admin/importador/formandos", formando("98765432100", " Bea@Exemplo.com "), ana);
  ASSERT_EQ(r.status, 201);
  const auto id = r.corpo["id"];
  // Every complete alternative finds it; values trimmed and lower-cased.
  const auto e =
      req("POST", "/api/admin/importador/formandos/existentes",
          Json{{"chaves", {"cpf:98765432100", "email_pessoal:bea@exemplo.com", "cpf:00000000000"}}}, ana);
  // A student has two natural keys, and either one finds the record, so one id appears twice. The
  // CPF that nobody has is absent from the map, not null.
  EXPECT_EQ(e.corpo["existentes"], (Json{{"cpf:98765432100", id}, {"email_pessoal:bea@exemplo.com", id}}));
  // The e-mail is new but the CPF is taken. One matching alternative is enough for a conflict, and
  // the reply carries the id of the existing record so that the caller can use it.
  r = req("POST", "/api/admin/importador/formandos", formando("98765432100", "outra@exemplo.com"), ana);
  EXPECT_EQ(r.status, 409);
  EXPECT_EQ(r.corpo["id"], id);
  // A class field plus a name, numbers written as the importer writes them.
  ASSERT_EQ(req("POST", "/api/admin/importador/subturmas", Json{{"turma_id", 42}, {"nome", " Turma A "}}, ana)
                .status,
            201);
  // A compound key joins the field names with + and the values with |, each value normalised
  // first: 42 and " Turma A " become turma_id+nome:42|turma a.
  EXPECT_FALSE(req("POST", "/api/admin/importador/subturmas/existentes",
                   Json{{"chaves", {"turma_id+nome:42|turma a"}}}, ana)
                   .corpo["existentes"]
                   .empty());
  ASSERT_EQ(req("POST", "/api/admin/importador/eventos",
                Json{{"titulo", "Baile"},
                     {"tipo", "festa"},
                     {"data_inicio", "2026-12-01T22:00"},
                     {"valor_inscricao", 1.5}},
                ana)
                .status,
            201);
  // Lower-casing applies to the date as well, so the T between day and time becomes t in the key.
  EXPECT_FALSE(req("POST", "/api/admin/importador/eventos/existentes",
                   Json{{"chaves", {"titulo+data_inicio:baile|2026-12-01t22:00"}}}, ana)
                   .corpo["existentes"]
                   .empty());
}

TEST_F(Plataforma, LoteRespondePorPosicao) {
  // By position: 0 is created, 1 has no name, 2 repeats 0 and 3 is created. The repeat is inside
  // the same batch, so a record must be visible to the ones after it.
  const Json registros = {
      {{"nome", "Lote A"}}, {{"descricao", "sem nome"}}, {{"nome", "Lote A"}}, {{"nome", "Lote B"}}};
  const auto r = req("POST", "/api/admin/importador/cursos/lote", Json{{"registros", registros}}, ana);
  // The batch succeeds as a whole even though one record fails; failures are reported per item.
  ASSERT_EQ(r.status, 200);
  const Json& res = r.corpo["resultados"];
  ASSERT_EQ(res.size(), 4u);
  EXPECT_EQ(res[0]["ok"], true);
  EXPECT_EQ(res[1]["ok"], false);
  EXPECT_EQ(res[1]["erro"], "nome: O campo Nome é obrigatório.");
  EXPECT_EQ(res[2]["duplicado"], true);
  // The repeated item answers with the id of the record that position 0 created, not with a new
  // one.
  EXPECT_EQ(res[2]["id"], res[0]["id"]);
  // The index is zero-based and counts the failed item too, so results line up with the records
  // sent.
  EXPECT_EQ(res[3]["indice"], 3);
  EXPECT_EQ(req("POST", "/api/admin/importador/cursos/lote", Json{{"registros", "x"}}, ana).status, 422);
  // One call may carry a limited number of records: 1001 are refused with 413 before the contents
  // matter, since these are empty objects that would otherwise fail one by one.
  EXPECT_EQ(req("POST", "/api/admin/importador/cursos/lote",
                Json{{"registros", Json(std::vector<Json>(1001, Json::object()))}}, ana)
                .status,
            413);
  // This destination takes no batches, which is told by 405 and not by an empty list of results.
  EXPECT_EQ(
      req("POST", "/api/admin/importador/parcelas_unificadas/lote", Json{{"registros", Json::array()}}, ana)
          .status,
      405);
}

TEST_F(Plataforma, ValoresAtualizacaoEExclusao) {
  const long long id =
      req("POST", "/api/admin/importador/cursos", Json{{"nome", "Química"}, {"codigo", "Q1"}}, ana)
          .corpo["id"];
  const long long outro =
      req("POST", "/api/admin/importador/cursos", Json{{"nome", "Biologia"}}, ana).corpo["id"];
  const std::string sid = std::to_string(id);
  // Ids are accepted as text or as numbers, and the answer is keyed by their text form. The list
  // of fields narrows the answer to those asked for.
  auto v = req("POST", "/api/admin/importador/cursos/valores",
               Json{{"ids", {sid, 999999}}, {"campos", {"nome", "instituicao_id"}}}, ana);
  // The unknown id is skipped, and a requested field that was not filled comes back as null, so
  // the caller can tell an empty field from one that was not asked for.
  EXPECT_EQ(v.corpo["valores"], (Json{{sid, {{"nome", "Química"}, {"instituicao_id", nullptr}}}}));

  // The update is partial: just codigo is sent, and the checks below find nome unchanged.
  EXPECT_EQ(req("PUT", "/api/admin/importador/cursos/" + sid, Json{{"codigo", "Q2"}}, ana).status, 200);
  v = req("POST", "/api/admin/importador/cursos/valores", Json{{"ids", {id}}}, ana);
  EXPECT_EQ(v.corpo["valores"][sid]["codigo"], "Q2");
  EXPECT_EQ(v.corpo["valores"][sid]["nome"], "Química");
  // Taking another record's natural key is a duplicate; emptying a required field is refused.
  EXPECT_EQ(req("PUT", "/api/admin/importador/cursos/" + sid, Json{{"nome", "Biologia"}}, ana).corpo["id"],
            outro);
  EXPECT_EQ(req("PUT", "/api/admin/importador/cursos/" + sid, Json{{"nome", ""}}, ana).status, 422);
  EXPECT_EQ(req("PUT", "/api/admin/importador/cursos/999999", Json{{"nome", "x"}}, ana).status, 404);

  EXPECT_EQ(req("DELETE", "/api/admin/importador/cursos/" + sid, std::nullopt, ana).status, 200);
  // Deleting twice is not idempotent in its status: the second call finds no record and answers
  // 404.
  EXPECT_EQ(req("DELETE", "/api/admin/importador/cursos/" + sid, std::nullopt, ana).status, 404);
  // Deleting also releases the natural key, so the name is no longer reported as existing.
  EXPECT_TRUE(req("POST", "/api/admin/importador/cursos/existentes", Json{{"chaves", {"nome:química"}}}, ana)
                  .corpo["existentes"]
                  .empty());
  // Three refusals that differ: a destination that cannot be deleted from gives 405, one whose
  // module is not installed explains so in its message, and an unknown one gives 404.
  EXPECT_EQ(req("DELETE", "/api/admin/importador/vinculos_foto_formando/1", std::nullopt, ana).status, 405);
  EXPECT_EQ(req("POST", "/api/admin/importador/kids_criancas", Json::object(), ana).corpo["message"],
            "Este módulo não está instalado nesta base.");
  EXPECT_EQ(req("POST", "/api/admin/importador/nao_existe", Json::object(), ana).status, 404);
}

TEST_F(Plataforma, ChaveDeImportacaoRepeteAPrimeiraResposta) {
  const Json corpo = {{"nome", "Idempotente"}};
  const auto primeira = req("POST", "/api/admin/importador/cursos", corpo, ana, "h:1:2");
  ASSERT_EQ(primeira.status, 201);
  const auto segunda = req("POST", "/api/admin/importador/cursos", corpo, ana, "h:1:2");
  // The replay repeats the original 201. Run again as a new request, the same name would be a
  // natural-key conflict, answered with 409; the header is what marks it as a replay.
  EXPECT_EQ(segunda.status, 201);
  EXPECT_EQ(segunda.corpo, primeira.corpo);
  EXPECT_EQ(segunda.bruta.cabecalho("X-Idempotent-Replay"), "true");
  // The key is bound to the body it was first used with. A different body is refused instead of
  // receiving an answer that belongs to something else.
  const auto outra = req("POST", "/api/admin/importador/cursos", Json{{"nome", "Outro"}}, ana, "h:1:2");
  EXPECT_EQ(outra.status, 422);
  EXPECT_EQ(outra.corpo["message"], "Esta X-Import-Key já foi usada por outra requisição.");
  // Counts both names, so neither a second copy from the replay nor a record from the refused
  // request would go unnoticed.
  int quantos = 0;
  for (const auto& r : p.registros("cursos", 1))
    if (r["dados"]["nome"] == "Idempotente" || r["dados"]["nome"] == "Outro") ++quantos;
  EXPECT_EQ(quantos, 1);

  // A refusal is not kept: the corrected request goes through under the same key.
  EXPECT_EQ(req("POST", "/api/admin/importador/cursos", Json{{"descricao", "x"}}, ana, "h:1:3").status, 422);
  EXPECT_EQ(req("POST", "/api/admin/importador/cursos", Json{{"nome", "Corrigido"}}, ana, "h:1:3").status,
            201);

  // Batches too; the key of one tenant means nothing to another.
  const Json lote = {{"registros", {{{"nome", "L1"}}, {{"nome", "L2"}}}}};
  const auto l1 = req("POST", "/api/admin/importador/cursos/lote", lote, ana, "h:1:lote:2");
  EXPECT_EQ(req("POST", "/api/admin/importador/cursos/lote", lote, ana, "h:1:lote:2").corpo, l1.corpo);
  // Had the second batch been processed again, its items would be marked as duplicates. The equal
  // bodies, together with this check, show that the stored answer was sent.
  EXPECT_FALSE(l1.corpo["resultados"][0].contains("duplicado"));
  EXPECT_EQ(
      req("POST", "/api/admin/importador/cursos/lote", lote, caio, "h:1:lote:2").corpo["resultados"][0]["ok"],
      true);
}

TEST_F(Plataforma, Jobs) {
  const Json inicio = {{"jobLocalId", "12"}, {"destino", "cursos"},
                       {"modo", "criar"},    {"arquivoNome", "c.csv"},
                       {"totalLinhas", 3},   {"iniciadoEm", "2026-01-01T00:00:00.000Z"}};
  const auto r = req("POST", "/api/admin/importador/jobs", inicio, ana);
  ASSERT_EQ(r.status, 201);
  // dump() turns the numeric id into the text needed for the path.
  const std::string id = r.corpo["id"].dump();
  // Sends just the counters. The read below still finds destino, so the update is merged into the
  // job and does not replace it.
  EXPECT_EQ(
      req("PATCH", "/api/admin/importador/jobs/" + id, Json{{"importados", 2}, {"erros", 1}}, ana).status,
      200);
  const auto lido = req("GET", "/api/admin/importador/jobs/" + id, std::nullopt, ana).corpo;
  EXPECT_EQ(lido["destino"], "cursos");
  EXPECT_EQ(lido["importados"], 2);
  // As with records, a job of another tenant is answered exactly like one that does not exist.
  EXPECT_EQ(req("PATCH", "/api/admin/importador/jobs/" + id, Json{{"erros", 0}}, caio).status, 404);
  EXPECT_EQ(req("PATCH", "/api/admin/importador/jobs/987654", Json{{"erros", 0}}, ana).status, 404);
}

TEST_F(Plataforma, FalhasInjetadas) {
  // A lookup route writes nothing, so it can be called repeatedly and any status other than 200
  // comes from the injected fault.
  const std::string rota = "/api/admin/importador/cursos/existentes";
  const Json corpo = {{"chaves", Json::array()}};
  struct Caso {
    std::string modo;
    std::optional<std::string> esperado;
  };
  // Covers the forms that Retry-After can take: a number of seconds, zero and no header at all. An
  // absent header has to compare equal to nullopt, not to an empty string.
  for (const Caso& c : {Caso{"segundos:30", "30"}, Caso{"zero", "0"}, Caso{"ausente", std::nullopt}}) {
    p.falhas(Json{{"retryAfter", c.modo}, {"roteiro", {{{"tipo", "429"}}}}});
    const auto r = req("POST", rota, corpo, ana);
    EXPECT_EQ(r.status, 429);
    EXPECT_EQ(r.bruta.cabecalho("Retry-After"), c.esperado) << c.modo;
  }
  // The header may also hold an HTTP date. Its value depends on the clock, so just the GMT ending
  // is checked.
  p.falhas(Json{{"retryAfter", "data:30"}, {"roteiro", {{{"tipo", "429"}}}}});
  EXPECT_TRUE(req("POST", rota, corpo, ana).bruta.cabecalho("Retry-After")->ends_with(" GMT"));

  // The script is used up in order, one step per request: the first call gets 500, the second 503,
  // and the third is delayed by 300 ms and then answered normally.
  p.falhas(
      Json{{"roteiro", {{{"tipo", "500"}}, {{"tipo", "503"}}, {{"tipo", "atraso"}, {"atrasoMs", 300}}}}});
  const auto html = req("POST", rota, corpo, ana);
  EXPECT_EQ(html.status, 500);
  // The 500 carries an HTML page, as a proxy in front of a server might send, so a client cannot
  // count on JSON in an error.
  EXPECT_TRUE(html.bruta.cabecalho("Content-Type")->starts_with("text/html"));
  EXPECT_EQ(req("POST", rota, corpo, ana).status, 503);
  const auto antes = std::chrono::steady_clock::now();
  EXPECT_EQ(req("POST", rota, corpo, ana).status, 200);
  EXPECT_GE(std::chrono::steady_clock::now() - antes, std::chrono::milliseconds(300));
  // Sign-in and catalog routes are not touched by rates.
  p.falhas(Json{{"taxa503", 1.0}});
  EXPECT_EQ(req("GET", "/api/admin/importador/catalogo", std::nullopt, ana).status, 200);
  EXPECT_EQ(req("POST", rota, corpo, ana).status, 503);
}

TEST_F(Plataforma, QuedaDepoisDeGravarERepeticaoComAMesmaChave) {
  p.falhas(Json{{"roteiro", {{{"tipo", "queda"}}}}});
  const Json corpo = {{"nome", "Caiu"}};
  // The connection drops after the record is stored, so the caller gets an exception and cannot
  // know that the write took place.
  EXPECT_THROW(req("POST", "/api/admin/importador/cursos", corpo, ana, "q:1:2"), host::ErroHttp);
  const auto log = p.log();
  // The dropped request is logged all the same, with its fault and its key, although no response
  // reached the client.
  EXPECT_EQ(log.back()["falha"], "queda");
  EXPECT_EQ(log.back()["chave"], "q:1:2");
  // The client never saw the id; trying again with the same key gets it, nothing doubles.
  const auto r = req("POST", "/api/admin/importador/cursos", corpo, ana, "q:1:2");
  EXPECT_EQ(r.status, 201);
  // Proves that the first attempt was stored: a retry that had to create the record would come
  // without the replay header.
  EXPECT_EQ(r.bruta.cabecalho("X-Idempotent-Replay"), "true");
  int quantos = 0;
  for (const auto& reg : p.registros("cursos", 1))
    if (reg["dados"]["nome"] == "Caiu") ++quantos;
  EXPECT_EQ(quantos, 1);
}

TEST_F(Plataforma, TaxasComSementeSeRepetem) {
  auto sequencia = [&] {
    // Both runs start from cleared faults and set the same seed, so the second has to draw the
    // same sequence as the first.
    p.limparFalhas();
    p.falhas(Json{{"taxa429", 0.3}, {"taxa503", 0.2}, {"semente", 7}});
    std::vector<long> s;
    for (int i = 0; i < 40; ++i)
      s.push_back(req("POST", "/api/admin/importador/cursos/existentes", Json{{"chaves", Json::array()}}, ana)
                      .status);
    return s;
  };
  const auto a = sequencia();
  EXPECT_EQ(sequencia(), a);
  // The bounds are loose on purpose: a rate of 0.3 over 40 requests means about 12 answers with
  // 429, and more than 3 are asked for. They just show that both faults and normal answers occur;
  // the exact sequence is covered by the comparison above.
  EXPECT_GT(std::count(a.begin(), a.end(), 429), 3);
  EXPECT_GT(std::count(a.begin(), a.end(), 503), 2);
  EXPECT_GT(std::count(a.begin(), a.end(), 200), 10);
}

TEST_F(Plataforma, RegistroDeRequisicoesSemSegredos) {
  // The key is sent so that the log can be seen to keep it, while the token of the same request
  // must not appear.
  req("POST", "/api/admin/importador/cursos", Json{{"nome", "Logado"}}, ana, "k:9:2");
  p.requisitar("POST", "/api/membership/auth/login",
               Json{{"username", "ana@exemplo.com.br"}, {"password", "senha-ana"}});
  const Json log = p.log();
  ASSERT_EQ(log.size(), 2u);
  EXPECT_EQ(log[0]["metodo"], "POST");
  EXPECT_EQ(log[0]["caminho"], "/api/admin/importador/cursos");
  EXPECT_EQ(log[0]["chave"], "k:9:2");
  EXPECT_EQ(log[0]["status"], 201);
  EXPECT_EQ(log[0]["cabecalhos"]["X-Tenant-Id"], "1");
  // Searches the whole log as text, so the token or the password would be found in whichever field
  // it turned up: headers, body or path.
  const std::string texto = log.dump();
  EXPECT_EQ(texto.find(ana["access_token"].get<std::string>()), std::string::npos);
  EXPECT_EQ(texto.find("senha-ana"), std::string::npos);
}

TEST_F(Plataforma, EntradaPorSenhaCodigoEQr) {
  auto r = req("POST", "/api/membership/auth/login",
               Json{{"username", "ana@exemplo.com.br"}, {"password", "x"}}, nullptr);
  EXPECT_EQ(r.status, 401);
  EXPECT_EQ(r.corpo["message"], "Usuário ou senha inválidos.");
  // The password is right, but the tenant code is not this user's. The reply is the same 401 as
  // for a wrong password.
  r = req("POST", "/api/membership/auth/login",
          Json{{"username", "ana"}, {"password", "senha-ana"}, {"tenant_code", "outra"}}, nullptr);
  EXPECT_EQ(r.status, 401);
  // The user name matches without its domain and without regard to case.
  r = req("POST", "/api/membership/auth/login",
          Json{{"username", "ANA"}, {"password", "senha-ana"}, {"tenant_code", "demo"}}, nullptr);
  EXPECT_EQ(r.status, 200);
  EXPECT_EQ(r.corpo["data"]["tenant"]["id"], 1);

  // An unsupported channel is refused; the next request names none and is accepted.
  EXPECT_EQ(req("POST", "/api/membership/auth/request-code",
                Json{{"identifier", "bia@exemplo.com.br"}, {"channel", "sms"}}, nullptr)
                .status,
            422);
  ASSERT_EQ(
      req("POST", "/api/membership/auth/request-code", Json{{"identifier", "bia@exemplo.com.br"}}, nullptr)
          .status,
      200);
  // Stands in for reading the e-mail: the platform hands the test the code it would have sent.
  const std::string codigo = p.codigoEnviado("bia@exemplo.com.br");
  ASSERT_EQ(codigo.size(), 9u);
  // Five wrong tries burn the code: the right one no longer works.
  for (int i = 0; i < 5; ++i)
    req("POST", "/api/membership/auth/verify-code",
        Json{{"email", "bia@exemplo.com.br"}, {"code", "000000000"}}, nullptr);
  EXPECT_EQ(req("POST", "/api/membership/auth/verify-code",
                Json{{"email", "bia@exemplo.com.br"}, {"code", codigo}}, nullptr)
                .status,
            codigo == "000000000" ? 200 : 401);

  const auto qr = req("POST", "/api/membership/qr-login/generate", Json::object(), nullptr).corpo["data"];
  EXPECT_EQ(qr["expires_in"], 120);
  // The status route is polled with this code and without a session, because the device showing
  // the QR has not signed in yet.
  const std::string c = qr["code"];
  EXPECT_EQ(req("GET", "/api/membership/qr-login/status/" + c, std::nullopt, nullptr).corpo["status"],
            "pending");
  EXPECT_EQ(req("GET", "/api/membership/qr-login/status/naoexiste", std::nullopt, nullptr).status, 404);
  // Plays the part of the signed-in phone and approves on behalf of Caio.
  p.qr(c, "aprovar", Json{{"email", "caio@exemplo.com.br"}});
  const auto aprovado = req("GET", "/api/membership/qr-login/status/" + c, std::nullopt, nullptr).corpo;
  EXPECT_EQ(aprovado["status"], "approved");
  EXPECT_EQ(aprovado["data"]["tenant"]["id"], 2);
  // The data of the approved answer has the shape of a normal session, so it can be passed
  // straight to req() for an admin route.
  EXPECT_EQ(req("GET", "/api/admin/turmas", std::nullopt, aprovado["data"]).status, 200);
}

TEST(PlataformaSozinha, SemTestesNaoHaRotasDeTesteEASementeDemoEntra) {
  teste::OpcoesPlataformaTeste o;
  o.sementeDemo = true;
  o.rotasDeTeste = false;
  // Sets the demo password through the command line. The login attempts below show that the given
  // one works and the other is refused.
  o.argumentos = {"--senha-demo", "outra-senha"};
  PlataformaTeste p(o);
  // Without the test routes, helpers that read codes must be unreachable, so they answer 404 like
  // any unknown path.
  EXPECT_EQ(p.requisitar("GET", "/__teste/saude").status, 404);
  EXPECT_EQ(p.requisitar("GET", "/__teste/codigo?email=demo@exemplo.com.br").status, 404);
  EXPECT_EQ(p.requisitar("POST", "/api/membership/auth/login",
                         Json{{"username", "demo@exemplo.com.br"}, {"password", "quarvo-demo"}})
                .status,
            401);
  const Json d = p.entrar("demo@exemplo.com.br", "outra-senha");
  const Json cat =
      p.json("GET", "/api/admin/importador/catalogo", std::nullopt, PlataformaTeste::cabecalhosDe(d));
  int indisponiveis = 0;
  for (const auto& e : cat["destinos"])
    if (e["disponivel"] == false) ++indisponiveis;
  // The catalog lists destinations that cannot be used and flags them, instead of leaving them
  // out.
  EXPECT_EQ(indisponiveis, 3);
}

// A stand-in that never tells its port fails the test within its deadline, saying what it
// waited for, and the process is not left behind.
TEST(PlataformaSozinha, InicioSemRespostaFalhaNoPrazo) {
  // The process id in the name keeps test runs in parallel from overwriting each other's script.
  const std::filesystem::path script =
      std::filesystem::temp_directory_path() / ("quarvo-mudo-" + std::to_string(::getpid()) + ".sh");
  // The temporary stream closes at the end of the statement, so the script is complete on disk
  // before it is run. With exec, sleep takes over the shell's process, so ending the started
  // process ends the sleep too; without it an orphan could linger for ten minutes.
  std::ofstream(script) << "#!/bin/sh\nexec sleep 600\n";
  std::filesystem::permissions(script, std::filesystem::perms::owner_all);
  teste::OpcoesPlataformaTeste o;
  o.programa = script.string();
  o.prazoInicio = std::chrono::seconds(1);
  const auto inicio = std::chrono::steady_clock::now();
  try {
    // The constructor is expected to throw once the deadline of one second passes, so reaching the
    // next line is itself a failure.
    PlataformaTeste p(o);
    ADD_FAILURE() << "iniciou";
  } catch (const std::runtime_error& e) {
    EXPECT_NE(std::string(e.what()).find("não informou a porta em 1 s"), std::string::npos) << e.what();
  }
  // Generous enough for a slow machine, yet far below the 600 seconds of the script: a constructor
  // or cleanup that waited for the child to finish by itself would fail here.
  EXPECT_LT(std::chrono::steady_clock::now() - inicio, std::chrono::seconds(20));
  std::filesystem::remove(script);
  // The failure of another program is not held against the real stand-in.
  PlataformaTeste real;
  EXPECT_EQ(real.requisitar("GET", "/__teste/saude").status, 200);
}

TEST(PlataformaSozinha, SessoesERespostasSobrevivemAoReinicio) {
  // Uses its own instance because the restart would cut off the tests that share the other one,
  // and because the final count needs a platform without other courses.
  PlataformaTeste p;
  const Json d = p.entrar("ana@exemplo.com.br", "senha-ana");
  // The same headers, token and import key included, are sent before and after the restart, so
  // both the session and the stored answer have to survive it.
  auto cab = PlataformaTeste::cabecalhosDe(d);
  cab.emplace_back("X-Import-Key", "r:1:2");
  const auto primeira =
      p.requisitar("POST", "/api/admin/importador/cursos", Json{{"nome", "Persistente"}}, cab);
  ASSERT_EQ(primeira.status, 201);
  p.reiniciar();
  const auto depois =
      p.requisitar("POST", "/api/admin/importador/cursos", Json{{"nome", "Persistente"}}, cab);
  EXPECT_EQ(depois.status, 201);
  EXPECT_EQ(depois.corpo, primeira.corpo);
  // The equal answer could also come from creating the record anew with the same id; a single
  // stored record rules out a second write.
  EXPECT_EQ(p.registros("cursos").size(), 1u);
}

}  // namespace
