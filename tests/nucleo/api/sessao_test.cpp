/*
 * Checks that ServicoSessao keeps the session in memory, the credentials of ClienteApi and the
 * stored copy in step through sign-in, restore and sign-out. Several tests build a second storage
 * and service over the same file, which plays the next start of the program. Every service has
 * restaurar called on it before anything else is asked of it. Reading the file's raw bytes shows
 * what is written in the clear and what is not.
 */
#include "nucleo/api/sessao.h"

#include <gtest/gtest.h>
#include <sodium.h>

#include <fstream>
#include <sstream>

#include "apoio_api.h"

using namespace quarvo;
using api::Json;

namespace {

// Reads in binary mode, so the searches see the bytes exactly as stored. A file that cannot be
// opened gives an empty string.
std::string lerArquivo(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// The key is fixed, so a protector made for the second run can open what the first one sealed.
std::shared_ptr<host::ProtetorDados> protetorDeTeste() {
  return host::protetorComChave("0123456789abcdef0123456789abcdef");
}

class SessaoTeste : public ::testing::Test {
 protected:
  void SetUp() override { p.limparLog(); }

  std::filesystem::path arquivo() const { return pasta.caminho() / "armazenamento.json"; }

  teste::PlataformaTeste& p = teste::plataformaCompartilhada();
  teste::PastaTemporaria pasta;
  api::ClienteApi cliente{p.url(), p.politica()};
};

TEST_F(SessaoTeste, EntrarGuardaSessaoProtegidaERestauraNaProximaExecucao) {
  std::string token;
  {
    // The inner block is the first run: its service and storage are destroyed before the file is
    // examined.
    host::ArmazenamentoLocal armazenamento(arquivo(), protetorDeTeste());
    api::ServicoSessao servico(cliente, armazenamento);
    servico.restaurar();
    EXPECT_FALSE(servico.loading());
    EXPECT_FALSE(servico.session());
    const api::Sessao s = servico.signIn("ana@exemplo.com.br", "senha-ana");
    token = s.token;
    EXPECT_EQ(s.user["name"], "Ana Souza");
    EXPECT_EQ(s.tenant["id"], 1);
    EXPECT_TRUE(cliente.credenciais());
  }
  // The file never holds the token (nor any part of the session) in the clear.
  const std::string conteudo = lerArquivo(arquivo());
  // The name of the entry is readable in the file; only its value is protected.
  EXPECT_NE(conteudo.find("quarvo_importador_session"), std::string::npos);
  EXPECT_EQ(conteudo.find(token), std::string::npos);
  // Also looks for a piece from the middle of the token, which would reveal a partly readable
  // copy.
  EXPECT_EQ(conteudo.find(token.substr(3, 16)), std::string::npos);
  EXPECT_EQ(conteudo.find("Ana Souza"), std::string::npos);

  // Next start: the session comes back and the client uses it at once.
  api::ClienteApi outro(p.url(), p.politica());
  host::ArmazenamentoLocal armazenamento(arquivo(), protetorDeTeste());
  api::ServicoSessao servico(outro, armazenamento);
  servico.restaurar();
  ASSERT_TRUE(servico.session());
  EXPECT_EQ(servico.session()->token, token);
  EXPECT_TRUE(outro.tentarApi("/api/admin/importador/catalogo").ok);
}

TEST_F(SessaoTeste, SessaoIlegivelOuInvalidaComecaSemSessao) {
  const auto protetor = protetorDeTeste();
  struct Caso {
    std::string nome;
    std::string valorNoArquivo;
  };
  // The first two values are not sealed with this test's key. The other three are, but what they
  // hold is no session: broken JSON, an object without a token, and an array.
  const std::vector<Caso> casos = {
      {"lixo", "não é selado"},
      {"outra chave",
       *host::protetorComChave("ffffffffffffffffffffffffffffffff")->proteger(R"({"token":"t"})")},
      {"json inválido", *protetor->proteger("{token")},
      {"sem token", *protetor->proteger(R"({"user":{},"tenant":{"id":1}})")},
      {"não objeto", *protetor->proteger("[1,2]")},
  };
  for (const auto& c : casos) {
    // The temporary stream closes at the end of this statement, so the content is on disk before
    // the storage is built over it.
    std::ofstream(arquivo()) << Json{{"quarvo_importador_session", c.valorNoArquivo}}.dump();
    host::ArmazenamentoLocal armazenamento(arquivo(), protetor);
    // Old credentials are planted first, so the check below proves that a failed restore removes
    // them and does not merely leave the client as it was.
    cliente.definirCredenciais(api::Credenciais{"velho", 1});
    api::ServicoSessao servico(cliente, armazenamento);
    servico.restaurar();
    EXPECT_FALSE(servico.loading()) << c.nome;
    EXPECT_FALSE(servico.session()) << c.nome;
    EXPECT_FALSE(cliente.credenciais()) << c.nome;
  }
}

TEST_F(SessaoTeste, SemProtecaoASessaoFicaSoNaMemoria) {
  std::string token;
  {
    // Without a protector the session is not written at all, while the remembered e-mail is still
    // stored, in readable form.
    host::ArmazenamentoLocal armazenamento(arquivo(), nullptr);
    api::ServicoSessao servico(cliente, armazenamento);
    servico.restaurar();
    token = servico.signIn("ana@exemplo.com.br", "senha-ana").token;
    servico.lembrarEmail("ana@exemplo.com.br");
    EXPECT_TRUE(servico.session());
  }
  const std::string conteudo = lerArquivo(arquivo());
  EXPECT_EQ(conteudo.find("quarvo_importador_session"), std::string::npos);
  EXPECT_EQ(conteudo.find(token), std::string::npos);
  EXPECT_NE(conteudo.find("ana@exemplo.com.br"), std::string::npos);

  host::ArmazenamentoLocal armazenamento(arquivo(), nullptr);
  api::ServicoSessao servico(cliente, armazenamento);
  servico.restaurar();
  // The second run finds nothing to restore, so the user has to sign in again.
  EXPECT_FALSE(servico.session());
}

TEST_F(SessaoTeste, SenhaErradaPassaOErroDaApiENadaMuda) {
  host::ArmazenamentoLocal armazenamento(arquivo(), protetorDeTeste());
  api::ServicoSessao servico(cliente, armazenamento);
  servico.restaurar();
  try {
    servico.signIn("ana@exemplo.com.br", "errada");
    FAIL();
  } catch (const api::ApiError& e) {
    EXPECT_EQ(e.status(), 401);
    EXPECT_STREQ(e.what(), "Usuário ou senha inválidos.");
  }
  EXPECT_FALSE(servico.session());
  // A refused sign-in leaves neither a session in memory nor an entry in storage.
  EXPECT_FALSE(armazenamento.ler(host::kChaveSessao));

  // tenant_code goes only when given.
  p.limparLog();
  EXPECT_THROW(servico.signIn("ana@exemplo.com.br", "senha-ana", "outra"), api::ApiError);
  servico.signIn("ana@exemplo.com.br", "senha-ana");
  const Json log = p.log();
  // Both attempts reached the server, the refused one first, so index 0 carries the code and index
  // 1 does not.
  ASSERT_EQ(log.size(), 2u);
  EXPECT_EQ(log[0]["corpo"]["tenant_code"], "outra");
  EXPECT_FALSE(log[1]["corpo"].contains("tenant_code"));
  EXPECT_EQ(log[1]["corpo"]["password"], "***");
  EXPECT_FALSE(log[1]["cabecalhos"].contains("Authorization"));
}

TEST_F(SessaoTeste, CaixaDesmarcadaEsqueceEmailLembrado) {
  host::ArmazenamentoLocal armazenamento(arquivo(), protetorDeTeste());
  api::ServicoSessao servico(cliente, armazenamento);
  servico.restaurar();
  // entrarComSenha returns no value on success and the error text on failure, where signIn would
  // throw. The address is remembered without the spaces around it.
  EXPECT_EQ(api::entrarComSenha(servico, "  ana@exemplo.com.br ", "senha-ana", true), std::nullopt);
  EXPECT_EQ(servico.emailLembrado(), "ana@exemplo.com.br");
  servico.signOut();
  EXPECT_EQ(servico.emailLembrado(), "ana@exemplo.com.br");  // sign-out keeps it

  EXPECT_EQ(api::entrarComSenha(servico, "ana@exemplo.com.br", "errada", false),
            "Usuário ou senha inválidos.");
  EXPECT_EQ(servico.emailLembrado(), "ana@exemplo.com.br");  // a failure changes nothing
  EXPECT_EQ(api::entrarComSenha(servico, "ana@exemplo.com.br", "senha-ana", false), std::nullopt);
  EXPECT_EQ(servico.emailLembrado(), "");
  // Forgetting removes the stored entry itself; emailLembrado then answers with an empty text.
  EXPECT_FALSE(armazenamento.ler(host::kChaveEmailLembrado));
}

TEST_F(SessaoTeste, SairLimpaCredenciaisEAProximaChamadaVaiSemAuthorization) {
  host::ArmazenamentoLocal armazenamento(arquivo(), protetorDeTeste());
  api::ServicoSessao servico(cliente, armazenamento);
  int mudancas = 0;
  // Registered before restaurar so that its notice counts too: one each for restaurar, which finds
  // no session, signIn and signOut, three in all.
  servico.aoMudar([&](const std::optional<api::Sessao>&) { ++mudancas; });
  servico.restaurar();
  servico.signIn("ana@exemplo.com.br", "senha-ana");
  servico.signOut();
  EXPECT_EQ(mudancas, 3);
  EXPECT_FALSE(servico.session());
  EXPECT_FALSE(armazenamento.ler(host::kChaveSessao));
  EXPECT_EQ(lerArquivo(arquivo()).find("quarvo_importador_session"), std::string::npos);
  p.limparLog();
  EXPECT_EQ(cliente.tentarApi("/api/admin/importador/catalogo").status, 401);
  EXPECT_FALSE(p.log().back()["cabecalhos"].contains("Authorization"));
}

TEST_F(SessaoTeste, RespostaDeLoginSemTokenOuTenantERecusada) {
  host::ArmazenamentoLocal armazenamento(arquivo(), protetorDeTeste());
  api::ServicoSessao servico(cliente, armazenamento);
  servico.restaurar();
  // The refused answers are a null, one without a token, one whose tenant has no id, and one with
  // an empty token. After each, both the session and the client's credentials must still be
  // absent.
  for (const Json& data : {Json(nullptr), Json{{"user", Json::object()}, {"tenant", {{"id", 1}}}},
                           Json{{"access_token", "t"}, {"tenant", Json::object()}},
                           Json{{"access_token", ""}, {"tenant", {{"id", 1}}}}}) {
    EXPECT_THROW(servico.applySession(data), std::runtime_error) << data.dump();
    EXPECT_FALSE(servico.session());
    EXPECT_FALSE(cliente.credenciais());
  }
  const api::Sessao s =
      servico.applySession({{"access_token", "tk"}, {"user", {{"name", "X"}}}, {"tenant", {{"id", "7"}}}});
  // The tenant id keeps the type it came with: here the text "7", where the sign-in test got the
  // number 1.
  EXPECT_EQ(cliente.credenciais()->tenantId, "7");
  // Writing a session to JSON and reading it back must preserve the user data, because restoring
  // depends on that round trip.
  EXPECT_EQ(api::sessaoDeJson(api::paraJson(s))->user["name"], "X");
}

}  // namespace
