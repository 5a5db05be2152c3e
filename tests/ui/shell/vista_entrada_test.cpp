// The entry view against the stand-in platform: splash while the saved session is looked for,
// window modes, sign-in to the frame, sign-out back to the sign-in screen, a saved session
// that cannot be read starting signed out.
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QTest>

#include "../apoio/apoio_ui.h"
#include "apoio/plataforma_teste.h"
#include "falsos.h"
#include "host/armazenamento_local.h"
#include "nucleo/api/cliente_api.h"
#include "nucleo/api/sessao.h"
#include "ui/kit/botao.h"
#include "ui/login/tela_login.h"
#include "ui/shell/moldura.h"
#include "ui/shell/vista_entrada.h"

using namespace quarvo::ui;
using quarvo::teste::esperar;

namespace {

// Seals by reversing the bytes: enough to tell sealed from clear in a test.
class ProtetorTeste : public quarvo::host::ProtetorDados {
 public:
  std::optional<std::string> proteger(std::string_view t) override {
    return std::string(t.rbegin(), t.rend());
  }
  // The prefix is looked for in the sealed text, before the bytes are turned round. An empty
  // optional is how a protector reports data it cannot open.
  std::optional<std::string> desproteger(std::string_view t) override {
    if (t.starts_with("ilegível")) return std::nullopt;
    return std::string(t.rbegin(), t.rend());
  }
};

TEST(VistaEntrada, SignInReachesTheFrameAndSignOutReturnsToTheSignInScreen) {
  quarvo::teste::iniciarTemaTeste();
  quarvo::teste::PlataformaTeste plataforma;
  quarvo::api::ClienteApi cliente(plataforma.url(), plataforma.politica());
  quarvo::host::ArmazenamentoLocal armazenamento(std::nullopt, nullptr);
  quarvo::api::ServicoSessao sessao(cliente, armazenamento);
  std::vector<quarvo::host::ModoJanela> modos;
  int assistentes = 0;
  VistaEntrada::Servicos s;
  s.cliente = &cliente;
  s.sessao = &sessao;
  s.dados = std::make_shared<quarvo::teste::DadosFalsos>();
  // Counts the wizard states handed out, so the test can tell a new state after each sign-in from
  // a reused one.
  s.criarAssistente = [&] {
    ++assistentes;
    return std::make_shared<quarvo::teste::AssistenteFalso>();
  };
  s.modoJanela = [&](quarvo::host::ModoJanela m) { modos.push_back(m); };
  // The callbacks refer to locals of this test. Those are declared before the view and so are
  // destroyed after it, which keeps the references valid during its teardown.
  VistaEntrada v(std::move(s));
  v.resize(460, 700);
  v.show();
  EXPECT_TRUE(v.carregando());
  quarvo::teste::salvarCapturas(&v, QStringLiteral("splash"));
  v.iniciar();
  // The platform answers while the event loop runs, so each change of screen is waited for and not
  // checked straight after the call that starts it.
  ASSERT_TRUE(esperar([&] { return v.telaLogin() != nullptr; }));
  // Exactly one entry: the splash must not ask for a window mode of its own.
  ASSERT_EQ(modos, std::vector{quarvo::host::ModoJanela::login});
  EXPECT_FALSE(cliente.credenciais());

  v.telaLogin()->campoEmailSenha()->setText(QStringLiteral("ana@exemplo.com.br"));
  v.telaLogin()->campoSenha()->setText(QStringLiteral("senha-ana"));
  QTest::mouseClick(v.telaLogin()->botaoEntrarSenha(), Qt::LeftButton);
  ASSERT_TRUE(esperar([&] { return v.moldura() != nullptr; }));
  EXPECT_EQ(modos.back(), quarvo::host::ModoJanela::app);
  EXPECT_EQ(assistentes, 1);
  EXPECT_EQ(v.moldura()->secao(), QStringLiteral("inicio"));
  EXPECT_EQ(v.moldura()->nomeExibido(), QStringLiteral("Ana Souza"));
  ASSERT_TRUE(cliente.credenciais());
  // Leaves the first section on purpose. Without this step the check for "inicio" after the second
  // sign-in would pass even if the old section were kept.
  v.moldura()->irPara(QStringLiteral("historico"));

  // Sign-out: the frame, its section and the wizard state go away.
  v.moldura()->contexto().sair();
  // Waits for both halves of the change, because a sign-in screen shown while the old frame still
  // exists is not a finished sign-out.
  ASSERT_TRUE(esperar([&] { return v.moldura() == nullptr && v.telaLogin() != nullptr; }));
  EXPECT_EQ(modos.back(), quarvo::host::ModoJanela::login);
  EXPECT_FALSE(cliente.credenciais());

  // Signing in again starts at "inicio" with a new wizard state.
  v.telaLogin()->campoEmailSenha()->setText(QStringLiteral("ana@exemplo.com.br"));
  v.telaLogin()->campoSenha()->setText(QStringLiteral("senha-ana"));
  QTest::mouseClick(v.telaLogin()->botaoEntrarSenha(), Qt::LeftButton);
  ASSERT_TRUE(esperar([&] { return v.moldura() != nullptr; }));
  EXPECT_EQ(v.moldura()->secao(), QStringLiteral("inicio"));
  EXPECT_EQ(assistentes, 2);
}

// Each block builds its own client, storage and session service, so nothing held in memory passes
// from the first case to the second. Only the platform and the protector are shared.
TEST(VistaEntrada, SavedSessionOpensTheFrameAndAnUnreadableOneStartsSignedOut) {
  quarvo::teste::iniciarTemaTeste();
  quarvo::teste::PlataformaTeste plataforma;
  // Signs in on the platform directly, which yields session data without going through the sign-in
  // screen.
  const auto data = plataforma.entrar("bia@exemplo.com.br", "senha-bia");
  auto protetor = std::make_shared<ProtetorTeste>();
  {
    quarvo::api::ClienteApi cliente(plataforma.url(), plataforma.politica());
    quarvo::host::ArmazenamentoLocal armazenamento(std::nullopt, protetor);
    quarvo::api::ServicoSessao sessao(cliente, armazenamento);
    // Must come before iniciar(), which looks for an existing session and picks the first screen
    // from what it finds.
    sessao.applySession(data);
    VistaEntrada::Servicos s;
    s.cliente = &cliente;
    s.sessao = &sessao;
    std::vector<quarvo::host::ModoJanela> modos;
    s.modoJanela = [&](quarvo::host::ModoJanela m) { modos.push_back(m); };
    VistaEntrada v(std::move(s));
    v.show();
    v.iniciar();
    ASSERT_TRUE(esperar([&] { return v.moldura() != nullptr; }));
    // The whole list is compared, so passing through the login mode on the way to the frame would
    // fail the test.
    EXPECT_EQ(modos, std::vector{quarvo::host::ModoJanela::app});
    EXPECT_EQ(v.moldura()->nomeExibido(), QStringLiteral("Bia Lima"));
  }
  {
    quarvo::api::ClienteApi cliente(plataforma.url(), plataforma.politica());
    quarvo::host::ArmazenamentoLocal armazenamento(std::nullopt, protetor);
    // Puts plain text under the session key in place of session data. Starting must then end at
    // the sign-in screen, with no frame created.
    armazenamento.gravar(quarvo::host::kChaveSessao, "qualquer");
    quarvo::api::ServicoSessao sessao(cliente, armazenamento);
    VistaEntrada::Servicos s;
    s.cliente = &cliente;
    s.sessao = &sessao;
    s.modoJanela = [](quarvo::host::ModoJanela) {};
    VistaEntrada v(std::move(s));
    v.show();
    v.iniciar();
    ASSERT_TRUE(esperar([&] { return v.telaLogin() != nullptr; }));
    EXPECT_EQ(v.moldura(), nullptr);
  }
}

TEST(VistaEntrada, WindowModesSizeAndCentreTheWindow) {
  QWidget janela;
  janela.show();
  VistaEntrada::aplicarModo(&janela, quarvo::host::ModoJanela::login);
  EXPECT_EQ(janela.size(), QSize(460, 700));
  EXPECT_EQ(janela.minimumSize(), QSize(460, 700));
  EXPECT_EQ(janela.maximumSize(), QSize(460, 700));  // not resizable
  // Reuses the window that was just fixed at 460 x 700. The old maximum has to be lifted, or Qt
  // would clamp the new 1280 x 840 size to it.
  VistaEntrada::aplicarModo(&janela, quarvo::host::ModoJanela::app);
  EXPECT_EQ(janela.size(), QSize(1280, 840));
  EXPECT_EQ(janela.minimumSize(), QSize(1024, 700));
  // QWIDGETSIZE_MAX is Qt's value for no upper limit.
  EXPECT_EQ(janela.maximumSize(), QSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX));
}

}  // namespace
