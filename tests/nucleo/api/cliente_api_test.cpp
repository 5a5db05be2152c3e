/*
 * Drives api::ClienteApi against a scripted test server and compares its two ways of calling:
 * tentarApi, which reports a failure in its result, and chamarApi, which throws ApiError. A
 * typical test sets credentials, queues answers, makes its calls in the order of those answers,
 * and then looks at the result or at the server's request log. The server is shared between tests,
 * so queued failures and the log are cleared before each one. The last tests call the free
 * functions for error text and URL encoding directly, with no server involved.
 */
#include "nucleo/api/cliente_api.h"

#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "apoio_api.h"

using namespace quarvo;
using api::Json;

namespace {

class ClienteApiTeste : public ::testing::Test {
 protected:
  void SetUp() override {
    p.limparFalhas();
    p.limparLog();
  }

  // The next request to a destination route gets this scripted step.
  void roteiro(std::initializer_list<Json> passos) { p.falhas(Json{{"roteiro", Json(passos)}}); }

  // Works on a copy of the log. The explicit throw turns an empty log into a readable test
  // failure, because calling back() on an empty JSON array is undefined behaviour.
  Json ultimaRequisicao() {
    const Json log = p.log();
    if (log.empty()) throw std::runtime_error("nenhuma requisição chegou");
    return log.back();
  }

  static api::OpcoesRequisicao post(Json corpo) {
    api::OpcoesRequisicao o;
    o.method = "POST";
    o.body = std::move(corpo);
    return o;
  }

  // Must stay declared before cliente: members are initialised in declaration order, and cliente
  // reads its address and policy from p.
  teste::PlataformaTeste& p = teste::plataformaCompartilhada();
  api::ClienteApi cliente{p.url(), p.politica()};
  const std::string rota = "/api/admin/importador/cursos";
};

// A port on loopback where nothing listens.
int portaFechada() {
  const int s = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // The zeroed sin_port asks the kernel to pick a free port. getsockname then reads back which one
  // it chose.
  bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a);
  socklen_t n = sizeof a;
  getsockname(s, reinterpret_cast<sockaddr*>(&a), &n);
  // The socket never listened and is now gone, so a connection to this port finds no server.
  close(s);
  return ntohs(a.sin_port);
}

TEST_F(ClienteApiTeste, ErrorsObjetoViraTextoNoTentarMasNaoNoChamar) {
  cliente.definirCredenciais(teste::credenciaisDe(p, "ana@exemplo.com.br", "senha-ana"));
  const Json corpo = {{"errors", {{"cpf", {"CPF inválido", "CPF já cadastrado"}}}}};
  // Each call uses up one step, so the same answer is queued twice: once for tentarApi and once
  // for chamarApi. Any difference in the text then comes from the methods, not from the server.
  roteiro({{{"tipo", "resposta"}, {"status", 422}, {"corpo", corpo}},
           {{"tipo", "resposta"}, {"status", 422}, {"corpo", corpo}}});

  const auto r = cliente.tentarApi(rota, post({{"nome", "x"}}));
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(r.status, 422);
  // The object form of errors becomes the field name, a colon and its messages joined by commas.
  EXPECT_EQ(r.erro, "cpf: CPF inválido, CPF já cadastrado");
  EXPECT_EQ(r.dados, corpo);
  EXPECT_FALSE(r.aguardar);

  try {
    cliente.chamarApi(rota, post({{"nome", "x"}}));
    FAIL() << "chamarApi deveria falhar";
  } catch (const api::ApiError& e) {
    // chamarApi does not read errors, so with neither message nor error in the body it falls back
    // to a text built from the status.
    EXPECT_STREQ(e.what(), "Erro 422 ao chamar a API");
    EXPECT_EQ(e.status(), 422);
    EXPECT_EQ(api::ApiError::name(), "ApiError");
  }
}

TEST_F(ClienteApiTeste, Erro500ComHtmlEConteudoNaoJson) {
  cliente.definirCredenciais(teste::credenciaisDe(p, "ana@exemplo.com.br", "senha-ana"));
  // The steps are used in order: the first 500 goes to tentarApi, the second to chamarApi, and the
  // plain text "pronto" to the last call.
  roteiro({{{"tipo", "500"}},
           {{"tipo", "500"}},
           {{"tipo", "resposta"}, {"status", 200}, {"corpoTexto", "pronto"}}});
  const auto r = cliente.tentarApi(rota, post({{"nome", "x"}}));
  EXPECT_EQ(r.status, 500);
  EXPECT_EQ(r.erro, "Erro 500");
  EXPECT_TRUE(r.dados.is_null());
  // The inner catch checks the text and then rethrows. Without the rethrow, EXPECT_THROW would see
  // no exception and fail.
  EXPECT_THROW(
      {
        try {
          cliente.chamarApi(rota, post({{"nome", "x"}}));
        } catch (const api::ApiError& e) {
          EXPECT_STREQ(e.what(), "Erro 500 ao chamar a API");
          throw;
        }
      },
      api::ApiError);
  // A 2xx answer that is not JSON still succeeds, with no data.
  const auto ok = cliente.tentarApi(rota, post({{"nome", "x"}}));
  EXPECT_TRUE(ok.ok);
  EXPECT_TRUE(ok.dados.is_null());
}

TEST_F(ClienteApiTeste, RetryAfterSoContaComoNumeroNaoNulo) {
  cliente.definirCredenciais(teste::credenciaisDe(p, "ana@exemplo.com.br", "senha-ana"));
  struct Caso {
    std::string retryAfter;
    std::optional<double> aguardar;
  };
  // Only a number other than zero becomes a wait: 30 and 1.5 come through as they are, while zero,
  // a date, an absent header and "abc" all leave aguardar empty.
  for (const Caso& c :
       {Caso{"segundos:30", 30.0}, Caso{"zero", std::nullopt}, Caso{"data:30", std::nullopt},
        Caso{"ausente", std::nullopt}, Caso{"segundos:1.5", 1.5}, Caso{"segundos:abc", std::nullopt}}) {
    // Calls falhas directly because retryAfter sits beside the script in the same object, and
    // roteiro sends the script alone.
    p.falhas(Json{{"retryAfter", c.retryAfter}, {"roteiro", Json::array({{{"tipo", "429"}}})}});
    const auto r = cliente.tentarApi(rota, post({{"nome", "x"}}));
    EXPECT_EQ(r.status, 429) << c.retryAfter;
    EXPECT_EQ(r.aguardar, c.aguardar) << c.retryAfter;
    EXPECT_EQ(r.erro, "Muitas requisições. Tente novamente em instantes.");
  }
}

TEST_F(ClienteApiTeste, Resposta204SemCorpo) {
  cliente.definirCredenciais(teste::credenciaisDe(p, "ana@exemplo.com.br", "senha-ana"));
  roteiro({{{"tipo", "resposta"}, {"status", 204}}});
  // The options come from a lambda called on the spot, since post() would fix the method to POST.
  const auto r = cliente.tentarApi("/api/admin/importador/cursos/1", [] {
    api::OpcoesRequisicao o;
    o.method = "DELETE";
    return o;
  }());
  EXPECT_TRUE(r.ok);
  EXPECT_EQ(r.status, 204);
  EXPECT_TRUE(r.dados.is_null());
  EXPECT_FALSE(r.erro);
}

TEST_F(ClienteApiTeste, CodigoDoCorpoEMensagemNaOrdemCerta) {
  cliente.definirCredenciais(teste::credenciaisDe(p, "ana@exemplo.com.br", "senha-ana"));
  // Three answers for three calls. The first has message and error, so message wins; the second
  // has only error; the third has only mensagem, which is where the two methods part.
  roteiro(
      {{{"tipo", "resposta"}, {"status", 400}, {"corpo", {{"message", "m"}, {"error", "e"}, {"code", "E1"}}}},
       {{"tipo", "resposta"}, {"status", 400}, {"corpo", {{"error", "e"}, {"codigo", 7}}}},
       {{"tipo", "resposta"}, {"status", 409}, {"corpo", {{"mensagem", "já existe"}, {"codigo", 7}}}}});
  try {
    cliente.chamarApi(rota, post({}));
    FAIL();
  } catch (const api::ApiError& e) {
    EXPECT_STREQ(e.what(), "m");
    EXPECT_EQ(e.code(), "E1");
  }
  const auto r = cliente.tentarApi(rota, post({}));
  EXPECT_EQ(r.erro, "e");
  // Without a code key, tentarApi takes codigo instead and keeps its JSON type: the number 7, not
  // the text "7".
  EXPECT_EQ(r.codigo, 7);
  // chamarApi reads only message and error.
  try {
    cliente.chamarApi(rota, post({}));
    FAIL();
  } catch (const api::ApiError& e) {
    EXPECT_STREQ(e.what(), "Erro 409 ao chamar a API");
    // The body did carry codigo 7, but chamarApi leaves the code null rather than falling back to
    // that key as tentarApi does.
    EXPECT_TRUE(e.code().is_null());
  }
}

TEST_F(ClienteApiTeste, CabecalhosComESemCredenciais) {
  cliente.definirCredenciais(teste::credenciaisDe(p, "ana@exemplo.com.br", "senha-ana"));
  p.limparLog();
  api::OpcoesRequisicao comExtra;
  comExtra.headers = {{"X-Extra", "1"}};
  EXPECT_TRUE(cliente.tentarApi("/api/admin/importador/catalogo", comExtra).ok);
  Json cab = ultimaRequisicao()["cabecalhos"];
  // The log masks the token, so this proves only that the header was sent with the Bearer scheme,
  // not which token it held.
  EXPECT_EQ(cab["Authorization"], "Bearer ***");
  EXPECT_EQ(cab["X-Tenant-Id"], "1");
  EXPECT_EQ(cab["X-Client-App"], "importador");
  EXPECT_EQ(cab["Accept"], "application/json");

  // auth false (the sign-in calls): none of the three, even with credentials set.
  api::OpcoesRequisicao semAuth;
  semAuth.auth = false;
  const auto r = cliente.tentarApi("/api/admin/importador/catalogo", semAuth);
  // The 401 shows that the server really saw a call without credentials, even though the client
  // still holds them.
  EXPECT_EQ(r.status, 401);
  cab = ultimaRequisicao()["cabecalhos"];
  EXPECT_FALSE(cab.contains("Authorization"));
  EXPECT_FALSE(cab.contains("X-Tenant-Id"));
  EXPECT_FALSE(cab.contains("X-Client-App"));

  // Cleared credentials: the call goes out without them.
  cliente.definirCredenciais(std::nullopt);
  EXPECT_EQ(cliente.tentarApi("/api/admin/importador/catalogo").status, 401);
  EXPECT_FALSE(ultimaRequisicao()["cabecalhos"].contains("Authorization"));
}

TEST_F(ClienteApiTeste, FormularioVenceOCorpoJson) {
  cliente.definirCredenciais(teste::credenciaisDe(p, "ana@exemplo.com.br", "senha-ana"));
  api::OpcoesRequisicao o;
  o.method = "POST";
  // Both a JSON body and form parts are set on purpose, to show that the form is what goes out.
  o.body = Json{{"nome", "não deve ir"}};
  o.formData = std::vector<host::ParteFormulario>{
      {"arquivo", "conteúdo", std::string("a.txt"), std::string("text/plain")},
      {"descricao", "doc", std::nullopt, std::nullopt}};
  cliente.tentarApi(rota, o);
  const Json e = ultimaRequisicao();
  EXPECT_TRUE(e["corpo"].is_null());
  ASSERT_EQ(e["formulario"].size(), 2u);
  // Only the start is compared, because a multipart Content-Type continues with a boundary.
  EXPECT_TRUE(e["cabecalhos"]["Content-Type"].get<std::string>().starts_with("multipart/form-data"));

  cliente.tentarApi(rota, post({{"nome", "Medicina"}}));
  const Json j = ultimaRequisicao();
  EXPECT_EQ(j["cabecalhos"]["Content-Type"], "application/json");
  EXPECT_EQ(j["corpo"], (Json{{"nome", "Medicina"}}));
}

TEST_F(ClienteApiTeste, SemConexaoEForaDaListaSaoFalhaDeConexao) {
  const std::string fechado = "http://127.0.0.1:" + std::to_string(portaFechada());
  // The closed address is put on the allow-list, so the failure comes from the connection itself
  // and not from the policy.
  api::ClienteApi semServidor(fechado, host::politicaPorOrigens({fechado}));
  const auto r = semServidor.tentarApi("/api/admin/importador/catalogo");
  EXPECT_FALSE(r.ok);
  // Status 0 means that no HTTP answer arrived. chamarApi reports the same status below, with a
  // longer text.
  EXPECT_EQ(r.status, 0);
  EXPECT_TRUE(r.dados.is_null());
  EXPECT_EQ(r.erro, "Falha de conexão com o servidor");
  try {
    semServidor.chamarApi("/api/admin/importador/catalogo");
    FAIL();
  } catch (const api::ApiError& e) {
    EXPECT_STREQ(e.what(), "Falha de conexão com o servidor. Verifique sua internet.");
    EXPECT_EQ(e.status(), 0);
  }

  // The stand-in is up, but not on the allow-list: nothing reaches it.
  api::ClienteApi foraDaLista(p.url(), host::politicaPorOrigens({"http://127.0.0.1:1"}));
  foraDaLista.definirCredenciais(teste::credenciaisDe(p, "ana@exemplo.com.br", "senha-ana"));
  // Cleared after the credentials are obtained, so the empty log checked below speaks only of the
  // blocked call.
  p.limparLog();
  const auto bloqueada = foraDaLista.tentarApi(rota, post({{"nome", "Vazou"}}));
  EXPECT_EQ(bloqueada.status, 0);
  EXPECT_EQ(bloqueada.erro, "Falha de conexão com o servidor");
  EXPECT_TRUE(p.log().empty());
  // A second proof from the server's data: the name sent in the blocked call must not appear among
  // the stored courses.
  EXPECT_TRUE(p.registros("cursos").dump().find("Vazou") == std::string::npos);
}

TEST_F(ClienteApiTeste, CancelamentoNoMeioDaRequisicao) {
  cliente.definirCredenciais(teste::credenciaisDe(p, "ana@exemplo.com.br", "senha-ana"));
  roteiro({{{"tipo", "atraso"}, {"atrasoMs", 5000}}});
  std::atomic<bool> cancelar{false};
  api::OpcoesRequisicao o = post({{"nome", "Lento"}});
  // The options hold only a pointer to the flag, so the flag has to outlive the call.
  o.signal = &cancelar;
  // The flag must flip while tentarApi is blocked waiting for the delayed answer, which takes a
  // second thread.
  std::thread t([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    cancelar = true;
  });
  const auto inicio = std::chrono::steady_clock::now();
  const auto r = cliente.tentarApi(rota, o);
  const auto duracao = std::chrono::steady_clock::now() - inicio;
  // Joined before the checks: destroying a thread that is still joinable would end the whole
  // program.
  t.join();
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.erro, "Falha de conexão com o servidor");
  // Cancelling happens at about 200 ms and the answer would take 5000 ms, so returning in under
  // 3000 ms shows that the flag ended the wait.
  EXPECT_LT(duracao, std::chrono::milliseconds(3000));
}

TEST(ExtrairMensagemErro, RegrasNaOrdem) {
  struct Caso {
    Json corpo;
    std::optional<std::string> esperado;
  };
  // The keys are tried in the order message, error, mensagem, errors. A value that is not text is
  // skipped, so {"message": 5, "error": "e"} gives "e", and an empty text gives nothing. List
  // items in errors are joined with "; ", each by its own text, its message or its msg, and
  // otherwise as dumped JSON. Numbers and empty objects or lists yield no message.
  const std::vector<Caso> casos = {
      {nullptr, std::nullopt},
      {"", std::nullopt},
      {"falhou", "falhou"},
      {{{"message", "m"}, {"error", "e"}, {"mensagem", "p"}}, "m"},
      {{{"error", "e"}, {"mensagem", "p"}}, "e"},
      {{{"mensagem", "p"}, {"errors", {"x"}}}, "p"},
      {{{"message", 5}, {"error", "e"}}, "e"},
      {{{"errors", {"a", {{"message", "b"}}, {{"msg", "c"}}, {{"x", 1}}}}}, "a; b; c; {\"x\":1}"},
      {{{"errors", Json::array()}}, std::nullopt},
      {{{"errors", {{"cpf", {"inválido", "repetido"}}, {"nome", "curto"}}}},
       "cpf: inválido, repetido; nome: curto"},
      {Json::object(), std::nullopt},
      {42, std::nullopt},
  };
  for (const auto& c : casos) EXPECT_EQ(api::extrairMensagemErro(c.corpo), c.esperado) << c.corpo.dump();
}

TEST(CodificarUrl, SoReservaOsNaoReservados) {
  EXPECT_EQ(api::codificarUrl("abc-_.~XYZ09"), "abc-_.~XYZ09");
  // Encoding works on bytes: "é" is C3 A9 in UTF-8 and becomes two escapes. A space becomes %20,
  // not a plus sign.
  EXPECT_EQ(api::codificarUrl("a b/c?d=é"), "a%20b%2Fc%3Fd%3D%C3%A9");
}

}  // namespace
