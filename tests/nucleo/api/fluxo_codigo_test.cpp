/*
 * Walks api::FluxoCodigo through sign-in with a one-time code: request it, choose a channel if the
 * account has several, type it and enter. A step that fails returns false and leaves its text in
 * erro(), while etapa() tells where the flow stands. The tests fetch the sent code from the shared
 * server and use its log to prove which requests went out, or that none did. A successful entry
 * ends up in the ServicoSessao that the fixture also holds.
 */
#include "nucleo/api/fluxo_codigo.h"

#include <gtest/gtest.h>

#include "apoio_api.h"

using namespace quarvo;
using api::EtapaCodigo;
using api::Json;

namespace {

class FluxoCodigoTeste : public ::testing::Test {
 protected:
  void SetUp() override {
    p.limparFalhas();
    p.limparLog();
    servico.restaurar();
  }

  // Counts by path prefix, so other logged calls do not disturb the total. Comparing it before and
  // after a step shows whether that step reached the server.
  std::size_t pedidosDeCodigo() {
    std::size_t n = 0;
    for (const auto& e : p.log())
      if (e["caminho"].get<std::string>().starts_with("/api/membership/auth/")) ++n;
    return n;
  }

  teste::PlataformaTeste& p = teste::plataformaCompartilhada();
  // Declaration order matters from here on: armazenamento builds its path from pasta, and servico
  // needs both cliente and armazenamento to exist.
  teste::PastaTemporaria pasta;
  api::ClienteApi cliente{p.url(), p.politica()};
  host::ArmazenamentoLocal armazenamento{pasta.caminho() / "a.json", host::protetorComChave("k")};
  api::ServicoSessao servico{cliente, armazenamento};
};

TEST(EmailValido, FormaMinima) {
  for (const char* ok : {"a@b.c", "ana@exemplo.com.br", "x.y@sub.dominio.org", "é@ç.br"})
    EXPECT_TRUE(api::emailValido(ok)) << ok;
  // Each entry breaks one rule: exactly one @ with text before it, a domain with a dot that has
  // text on both sides, and no spaces, the non-breaking one (U+00A0) included.
  for (const char* ruim :
       {"", "ana", "ana@", "@b.c", "a@b", "a@.c", "a@b.", "a b@c.d", "a@b@c.d", "a@b\u00a0c.d"})
    EXPECT_FALSE(api::emailValido(ruim)) << ruim;
}

TEST(CodigoDigitado, SoDigitosAteNoveEmGruposDeTres) {
  EXPECT_EQ(api::digitosCodigo("123-456-789"), "123456789");
  EXPECT_EQ(api::formatarCodigo(api::digitosCodigo("123-456-789")), "123 456 789");
  // The tenth digit is dropped, not rejected.
  EXPECT_EQ(api::digitosCodigo("1 2 3 4 5 6 7 8 9 0"), "123456789");
  // An incomplete last group is shown as it is, with no trailing space.
  EXPECT_EQ(api::formatarCodigo("1234"), "123 4");
  EXPECT_EQ(api::formatarCodigo(""), "");
  EXPECT_EQ(api::rotuloCanal("whatsapp"), "WhatsApp");
  // A channel without a known label is shown under its own name.
  EXPECT_EQ(api::rotuloCanal("telegram"), "telegram");
}

TEST_F(FluxoCodigoTeste, EmailInvalidoNaoEnviaNada) {
  api::FluxoCodigo fluxo(cliente, servico);
  // Trimming leaves "ana@exemplo", which still has no dot in its domain, so the flow stops before
  // any request.
  fluxo.definirEmail("  ana@exemplo ");
  EXPECT_FALSE(fluxo.solicitar());
  EXPECT_EQ(fluxo.erro(), "Informe um e-mail válido.");
  EXPECT_EQ(fluxo.etapa(), EtapaCodigo::Pedido);
  EXPECT_EQ(pedidosDeCodigo(), 0u);
}

TEST_F(FluxoCodigoTeste, VariosCanaisEscolhaCodigoCurtoEEntrada) {
  api::FluxoCodigo fluxo(cliente, servico);
  fluxo.definirEmail(" ana@exemplo.com.br ");
  ASSERT_TRUE(fluxo.solicitar()) << fluxo.erro().value_or("");
  ASSERT_EQ(fluxo.etapa(), EtapaCodigo::Canal);
  // Three channels are on offer, so the flow stops and waits for a choice.
  ASSERT_EQ(fluxo.opcoes().size(), 3u);
  EXPECT_EQ(fluxo.opcoes()[1].type, "sms");
  EXPECT_EQ(fluxo.opcoes()[1].masked, "(**) *****-7777");
  // The address goes out trimmed, and this first request names no channel. The request sent after
  // the choice adds it.
  EXPECT_EQ(p.log().back()["corpo"], (Json{{"identifier", "ana@exemplo.com.br"}}));

  ASSERT_TRUE(fluxo.escolherCanal("sms"));
  EXPECT_EQ(fluxo.etapa(), EtapaCodigo::Verificacao);
  EXPECT_EQ(fluxo.dicaEnvio(), "Enviado por SMS ((**) *****-7777). Válido por 10 minutos.");
  EXPECT_EQ(p.log().back()["corpo"], (Json{{"identifier", "ana@exemplo.com.br"}, {"channel", "sms"}}));

  const std::string codigo = p.codigoEnviado("ana@exemplo.com.br");
  const std::size_t antes = pedidosDeCodigo();
  // Eight of the nine digits: entrar refuses on its own, and the unchanged request count proves
  // that the server was not asked.
  fluxo.definirCodigo(codigo.substr(0, 8));
  EXPECT_FALSE(fluxo.entrar());
  EXPECT_EQ(fluxo.erro(), "Digite o código de 9 dígitos.");
  EXPECT_EQ(pedidosDeCodigo(), antes);

  // Typed with hyphens, the code is kept as bare digits and shown in groups separated by spaces.
  fluxo.definirCodigo(codigo.substr(0, 3) + "-" + codigo.substr(3, 3) + "-" + codigo.substr(6));
  EXPECT_EQ(fluxo.codigo(), codigo);
  EXPECT_EQ(fluxo.codigoExibido(), codigo.substr(0, 3) + " " + codigo.substr(3, 3) + " " + codigo.substr(6));
  ASSERT_TRUE(fluxo.entrar()) << fluxo.erro().value_or("");
  ASSERT_TRUE(servico.session());
  EXPECT_EQ(servico.session()->user["email"], "ana@exemplo.com.br");
  EXPECT_EQ(servico.emailLembrado(), "ana@exemplo.com.br");
  EXPECT_EQ(p.log().back()["corpo"]["remember_me"], true);
}

TEST_F(FluxoCodigoTeste, UmCanalVaiDiretoCodigoErradoEReenvio) {
  api::FluxoCodigo fluxo(cliente, servico);
  fluxo.definirEmail("bia@exemplo.com.br");
  ASSERT_TRUE(fluxo.solicitar());
  EXPECT_EQ(fluxo.etapa(), EtapaCodigo::Verificacao);
  // With a single channel there is nothing to choose, so one call to solicitar leads straight to
  // typing the code.
  EXPECT_EQ(fluxo.canal(), "email");
  EXPECT_EQ(fluxo.dicaEnvio(), "Enviado por E-mail (b***@exemplo.com.br). Válido por 10 minutos.");

  const std::string primeiro = p.codigoEnviado("bia@exemplo.com.br");
  // Picks a code that is sure to be wrong, even if the server happened to send nine zeros.
  fluxo.definirCodigo(primeiro == "000000000" ? "111111111" : "000000000");
  EXPECT_FALSE(fluxo.entrar());
  EXPECT_EQ(fluxo.erro(), "Código inválido ou expirado.");

  fluxo.definirCodigo("12");
  ASSERT_TRUE(fluxo.reenviar());
  // Sending again empties the field, so the "12" typed before does not mix with the new code.
  EXPECT_EQ(fluxo.codigo(), "");
  EXPECT_EQ(p.log().back()["corpo"], (Json{{"identifier", "bia@exemplo.com.br"}, {"channel", "email"}}));
  // The code is read from the server again, because the earlier one was fetched before the resend.
  fluxo.definirCodigo(p.codigoEnviado("bia@exemplo.com.br"));
  EXPECT_TRUE(fluxo.entrar());

  fluxo.trocarEmail();
  EXPECT_EQ(fluxo.etapa(), EtapaCodigo::Pedido);
}

TEST_F(FluxoCodigoTeste, CodigoExpiradoEContaDesconhecida) {
  api::FluxoCodigo fluxo(cliente, servico);
  fluxo.definirEmail("bia@exemplo.com.br");
  ASSERT_TRUE(fluxo.solicitar());
  fluxo.definirCodigo(p.codigoEnviado("bia@exemplo.com.br"));
  // One second past the 600 seconds (10 minutes) that the hint announces.
  p.avancarRelogio(601);
  EXPECT_FALSE(fluxo.entrar());
  EXPECT_EQ(fluxo.erro(), "Código inválido ou expirado.");
  EXPECT_FALSE(servico.session());

  fluxo.trocarEmail();
  fluxo.definirEmail("ninguem@exemplo.com.br");
  EXPECT_FALSE(fluxo.solicitar());
  EXPECT_EQ(fluxo.erro(), "Nenhuma conta encontrada com este e-mail.");

  // A failure without an API message falls back to the step's own text.
  api::ClienteApi desligado("http://127.0.0.1:1", host::politicaPorOrigens({"http://127.0.0.1:9"}));
  // This client's address is not on its own allow-list, so the request fails as a connection error
  // without any server. The session service is the fixture's.
  api::FluxoCodigo semRede(desligado, servico);
  semRede.definirEmail("bia@exemplo.com.br");
  EXPECT_FALSE(semRede.solicitar());
  EXPECT_EQ(semRede.erro(), "Falha de conexão com o servidor. Verifique sua internet.");
  // The step names a path, which ties the failure to the request for a code. Its empty body has no
  // message to show, so the text is built from the status.
  p.falhas(Json{
      {"roteiro",
       {{{"tipo", "resposta"}, {"status", 500}, {"caminho", "/request-code"}, {"corpo", Json::object()}}}}});
  fluxo.definirEmail("bia@exemplo.com.br");
  EXPECT_FALSE(fluxo.solicitar());
  EXPECT_EQ(fluxo.erro(), "Erro 500 ao chamar a API");
}

}  // namespace
