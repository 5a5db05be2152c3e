/*
 * Exercises api::FluxoQr, sign-in by scanning a QR code: gerar obtains a code and draws it, each
 * consultar checks its status once, and the flow ends approved, denied, expired, invalid or
 * failed. The tests play the phone's part through p.qr. Time is moved by hand on two separate
 * clocks, agora for the flow and avancarRelogio for the server, so nothing has to sleep. Sessions
 * that reach ServicoSessao are counted, to prove that an approval is applied once.
 */
#include "nucleo/api/fluxo_qr.h"

#include <gtest/gtest.h>

#include <set>
#include <thread>

#include "apoio_api.h"

using namespace quarvo;
using api::EstadoQr;
using api::Json;

namespace {

class FluxoQrTeste : public ::testing::Test {
 protected:
  void SetUp() override {
    p.limparFalhas();
    p.limparLog();
    // Registered before restaurar. The listener can also be called without a session, so only
    // calls that carry one are counted.
    servico.aoMudar([this](const std::optional<api::Sessao>& s) {
      if (s) ++sessoesAplicadas;
    });
    servico.restaurar();
  }

  std::size_t consultasDeStatus() {
    std::size_t n = 0;
    for (const auto& e : p.log())
      if (e["caminho"].get<std::string>().starts_with("/api/membership/qr-login/status/")) ++n;
    return n;
  }

  teste::PlataformaTeste& p = teste::plataformaCompartilhada();
  teste::PastaTemporaria pasta;
  api::ClienteApi cliente{p.url(), p.politica()};
  host::ArmazenamentoLocal armazenamento{pasta.caminho() / "a.json", host::protetorComChave("k")};
  api::ServicoSessao servico{cliente, armazenamento};
  // Atomic because the approval test calls consultar from four threads, and the listener may run
  // on any of them.
  std::atomic<int> sessoesAplicadas{0};
  // Stands still unless a test adds to it, so the flow's deadline passes only when a test says so.
  std::chrono::steady_clock::time_point agora = std::chrono::steady_clock::now();
  api::FluxoQr fluxo{cliente, servico, [this] { return agora; }};
};

TEST(DesenharQr, TamanhoCoresEZonaDeSilencio) {
  const api::ImagemQr img = api::desenharQr("QFQR1:abc123");
  ASSERT_EQ(img.largura, 164);
  ASSERT_EQ(img.altura, 164);
  ASSERT_EQ(img.rgba.size(), 164u * 164 * 4);
  std::set<std::uint32_t> cores;
  // Packs each pixel's four bytes into one RRGGBBAA number. The exact match below also rules out
  // blended shades at the module edges.
  for (std::size_t i = 0; i < img.rgba.size(); i += 4)
    cores.insert(img.rgba[i] << 24 | img.rgba[i + 1] << 16 | img.rgba[i + 2] << 8 | img.rgba[i + 3]);
  EXPECT_EQ(cores, (std::set<std::uint32_t>{0x0f172aff, 0xffffffff}));
  // Pixels are stored row by row. Looking at red alone is enough, since the two colours found
  // above differ there: 0x0f against 0xff.
  auto escuro = [&](int x, int y) { return img.rgba[(static_cast<std::size_t>(y) * 164 + x) * 4] == 0x0f; };
  // 21 modules + 2 quiet ones: about 7 px a module. The outer pixels are quiet; the finder
  // patterns start right after them.
  EXPECT_FALSE(escuro(0, 0));
  EXPECT_FALSE(escuro(3, 3));
  // At 164 / 23, about 7.1 px a module, x = 8 lies in module 1, the first of the code, and x = 155
  // in module 21, the last. Pixel 163 falls in module 22, which is quiet again.
  EXPECT_TRUE(escuro(8, 8));
  EXPECT_TRUE(escuro(155, 8));
  EXPECT_FALSE(escuro(163, 163));
}

TEST_F(FluxoQrTeste, LidoAprovadoUmaSoVez) {
  fluxo.gerar();
  ASSERT_EQ(fluxo.estado(), EstadoQr::Aguardando);
  EXPECT_EQ(fluxo.texto(), "Aguardando leitura no celular…");
  EXPECT_TRUE(fluxo.consultando());
  EXPECT_FALSE(fluxo.mostrarBotaoNovo());
  EXPECT_EQ(fluxo.imagem().largura, 164);
  const std::string codigo = *fluxo.codigo();

  fluxo.consultar();
  EXPECT_EQ(fluxo.estado(), EstadoQr::Aguardando);
  p.qr(codigo, "ler");
  fluxo.consultar();
  EXPECT_EQ(fluxo.texto(), "Lido! Confirme no celular para entrar.");
  EXPECT_TRUE(fluxo.consultando());

  p.qr(codigo, "aprovar", Json{{"email", "bia@exemplo.com.br"}});
  // The timer does not wait: several status calls in flight all see "approved".
  std::vector<std::thread> ts;
  // Four concurrent calls and one later call see the same approval, yet the counter below must be
  // 1: a second session would mean that the end of the flow was handled twice.
  for (int i = 0; i < 4; ++i) ts.emplace_back([&] { fluxo.consultar(); });
  for (auto& t : ts) t.join();
  fluxo.consultar();
  EXPECT_EQ(fluxo.estado(), EstadoQr::Aprovado);
  EXPECT_EQ(fluxo.texto(), "Login autorizado! Entrando…");
  EXPECT_FALSE(fluxo.consultando());
  EXPECT_EQ(sessoesAplicadas.load(), 1);
  ASSERT_TRUE(servico.session());
  EXPECT_EQ(servico.session()->user["email"], "bia@exemplo.com.br");
  EXPECT_TRUE(cliente.tentarApi("/api/admin/importador/catalogo").ok);
}

TEST_F(FluxoQrTeste, ExpiraPeloPrazoPadraoSemRespostaExpired) {
  p.configurar(Json{{"validadeQr", 0}});  // generate answers without expires_in
  fluxo.gerar();
  // The setting lives on the shared server, so it is put back at once, before it can affect other
  // tests.
  p.configurar(Json{{"validadeQr", 120}});
  ASSERT_EQ(fluxo.estado(), EstadoQr::Aguardando);
  // With no expires_in the flow uses 120 seconds: at 119 it still asks the server, at 120 it ends.
  agora += std::chrono::seconds(119);
  fluxo.consultar();
  EXPECT_EQ(fluxo.estado(), EstadoQr::Aguardando);
  const std::size_t antes = consultasDeStatus();
  agora += std::chrono::seconds(1);
  fluxo.consultar();
  EXPECT_EQ(fluxo.estado(), EstadoQr::Expirado);
  EXPECT_EQ(fluxo.texto(), "QR Code expirado.");
  EXPECT_TRUE(fluxo.mostrarBotaoNovo());
  EXPECT_FALSE(fluxo.consultando());
  EXPECT_EQ(consultasDeStatus(), antes);  // ended by the client's own deadline
  fluxo.consultar();
  EXPECT_EQ(consultasDeStatus(), antes);
}

TEST_F(FluxoQrTeste, NegadoInvalidoEGerarNovo) {
  fluxo.gerar();
  p.qr(*fluxo.codigo(), "negar");
  fluxo.consultar();
  EXPECT_EQ(fluxo.estado(), EstadoQr::Negado);
  EXPECT_EQ(fluxo.texto(), "Login negado no celular.");
  EXPECT_TRUE(fluxo.mostrarBotaoNovo());

  // "Gerar novo QR Code": a new code; the server forgets codes a minute after expiry (404).
  fluxo.gerar();
  EXPECT_EQ(fluxo.estado(), EstadoQr::Aguardando);
  // The code lasts 120 seconds and is remembered for 60 more, so at 200 the server no longer knows
  // it.
  p.avancarRelogio(200);
  fluxo.consultar();
  EXPECT_EQ(fluxo.estado(), EstadoQr::Invalido);
  EXPECT_EQ(fluxo.texto(), "Sessão de QR inválida.");

  // The server's own "expired" answer ends it too.
  fluxo.gerar();
  // At 121 seconds the code has expired but is still remembered. The flow's own clock has not
  // moved, so this result can only come from the server's answer.
  p.avancarRelogio(121);
  fluxo.consultar();
  EXPECT_EQ(fluxo.estado(), EstadoQr::Expirado);
}

TEST_F(FluxoQrTeste, FalhasAoGerarEEsperaEmOutrasFalhas) {
  // Two different failures with two texts: a 200 answer whose data holds no code, then a 503.
  p.falhas(Json{{"roteiro",
                 {{{"tipo", "resposta"},
                   {"status", 200},
                   {"caminho", "/qr-login/generate"},
                   {"corpo", {{"data", Json::object()}}}},
                  {{"tipo", "503"}, {"caminho", "/qr-login/generate"}}}}});
  fluxo.gerar();
  EXPECT_EQ(fluxo.estado(), EstadoQr::Falhou);
  EXPECT_EQ(fluxo.texto(), "Não foi possível gerar o QR Code.");
  EXPECT_TRUE(fluxo.mostrarBotaoNovo());
  fluxo.gerar();
  EXPECT_EQ(fluxo.texto(), "Falha ao gerar o QR Code. Tente novamente.");
  EXPECT_TRUE(fluxo.mostrarBotaoNovo());

  // A failed status call other than 404, or an unknown status: keep waiting.
  fluxo.gerar();
  // In the second answer "approved" stands at the top level of the body, and the flow does not
  // take that for an approval: it goes on waiting and no session is applied.
  p.falhas(Json{{"roteiro",
                 {{{"tipo", "503"}, {"caminho", "/qr-login/status/"}},
                  {{"tipo", "resposta"},
                   {"status", 200},
                   {"caminho", "/qr-login/status/"},
                   {"corpo", {{"status", "approved"}}}}}}});
  fluxo.consultar();
  fluxo.consultar();
  EXPECT_EQ(fluxo.estado(), EstadoQr::Aguardando);
  EXPECT_TRUE(fluxo.consultando());

  // Leaving the tab stops polling; nothing is asked afterwards.
  fluxo.parar();
  const std::size_t antes = consultasDeStatus();
  fluxo.consultar();
  EXPECT_EQ(consultasDeStatus(), antes);
  EXPECT_EQ(sessoesAplicadas.load(), 0);
}

}  // namespace
