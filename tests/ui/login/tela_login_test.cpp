// The sign-in screen against the stand-in platform: password (wrong and right, remembered
// e-mail), one-time code (channel choice, 8 digits refused, pasted digits grouped, wrong and
// right code) and QR code (scanned, approved, polling stopped when the tab is left).
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "../apoio/apoio_ui.h"
#include "apoio/plataforma_teste.h"
#include "host/armazenamento_local.h"
#include "nucleo/api/cliente_api.h"
#include "nucleo/api/sessao.h"
#include "ui/kit/botao.h"
#include "ui/login/tela_login.h"

using quarvo::teste::esperar;
using quarvo::ui::TelaLogin;

namespace {

// Only the test platform outlives a test: client, storage and session are rebuilt in SetUp, so no
// test starts with another's session object. What the platform records, such as its log, carries
// over between tests, so a test that reads the log must look only at entries added since its own
// start.
class Login : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { s_plataforma = new quarvo::teste::PlataformaTeste(); }
  static void TearDownTestSuite() {
    delete s_plataforma;
    s_plataforma = nullptr;
  }

  // The session is built from the client and the storage, so both must exist first. The members
  // are declared in that same order, which makes destruction run backwards: session, then storage,
  // then client.
  void SetUp() override {
    quarvo::teste::iniciarTemaTeste();
    m_cliente = std::make_unique<quarvo::api::ClienteApi>(s_plataforma->url(), s_plataforma->politica());
    m_armazenamento = std::make_unique<quarvo::host::ArmazenamentoLocal>(std::nullopt, nullptr);
    m_sessao = std::make_unique<quarvo::api::ServicoSessao>(*m_cliente, *m_armazenamento);
    m_sessao->restaurar();
  }

  // Each test keeps the returned screen in a local variable, so it is destroyed when the test body
  // ends, before the fixture's client and session that it was built on.
  std::unique_ptr<TelaLogin> tela() {
    auto t = std::make_unique<TelaLogin>(*m_cliente, *m_sessao);
    t->resize(460, 700);
    t->show();
    return t;
  }

  // Waits for the session to appear. Tests wrap it in ASSERT_TRUE because the lines after it
  // dereference session(), which would be undefined on an empty optional.
  bool entrou() {
    return esperar([&] { return m_sessao->session().has_value(); });
  }

  static quarvo::teste::PlataformaTeste* s_plataforma;
  std::unique_ptr<quarvo::api::ClienteApi> m_cliente;
  std::unique_ptr<quarvo::host::ArmazenamentoLocal> m_armazenamento;
  std::unique_ptr<quarvo::api::ServicoSessao> m_sessao;
};

quarvo::teste::PlataformaTeste* Login::s_plataforma = nullptr;

TEST_F(Login, WrongPasswordShowsThePlatformMessageAndTheRightOneSignsIn) {
  auto t = tela();
  quarvo::teste::SondaLatencia sonda;
  // Focus can be demanded only of an active window, and a test run may leave the window inactive,
  // so that case passes too.
  EXPECT_TRUE(t->campoEmailSenha()->hasFocus() || !t->isActiveWindow());
  // The spaces around the address stay in place for both attempts, so the successful sign-in below
  // also shows that they do no harm.
  t->campoEmailSenha()->setText(QStringLiteral("  ana@exemplo.com.br "));
  t->campoSenha()->setText(QStringLiteral("errada"));
  QTest::mouseClick(t->botaoEntrarSenha(), Qt::LeftButton);
  // No event loop runs between the click and these two checks, so the busy, disabled state must be
  // set inside the click handler itself; this is what keeps a second click from sending a second
  // request.
  EXPECT_TRUE(t->botaoEntrarSenha()->ocupado());
  EXPECT_FALSE(t->botaoEntrarSenha()->isEnabled());
  ASSERT_TRUE(esperar([&] { return !t->erro().isEmpty(); }));
  EXPECT_EQ(t->erro(), QStringLiteral("Usuário ou senha inválidos."));
  EXPECT_FALSE(m_sessao->session());
  EXPECT_TRUE(t->botaoEntrarSenha()->isEnabled());

  t->campoSenha()->setText(QStringLiteral("senha-ana"));
  // The second attempt goes through the Return key in the password field, covering the other way
  // to submit, on the same screen that has just shown an error.
  QTest::keyClick(t->campoSenha(), Qt::Key_Return);
  ASSERT_TRUE(entrou());
  EXPECT_EQ(m_sessao->session()->user["email"], "ana@exemplo.com.br");
  // The client must hold the same token as the session, since the two are separate copies that
  // could drift apart.
  EXPECT_EQ(m_cliente->credenciais()->token, m_sessao->session()->token);
  std::printf("[figura] latência máxima do laço de eventos durante o login por senha: %.1f ms\n",
              sonda.maximoMs());
}

TEST_F(Login, RememberedEmailFillsTheFieldsAndAnUntickedBoxForgetsIt) {
  // Stored before the screen is created, because the fields are checked right after construction
  // with no wait.
  m_sessao->lembrarEmail("bia@exemplo.com.br");
  auto t = tela();
  EXPECT_EQ(t->campoEmailSenha()->text(), QStringLiteral("bia@exemplo.com.br"));
  EXPECT_EQ(t->campoEmailCodigo()->text(), QStringLiteral("bia@exemplo.com.br"));
  EXPECT_TRUE(t->caixaLembrar()->isChecked());
  t->caixaLembrar()->setChecked(false);
  t->campoSenha()->setText(QStringLiteral("senha-bia"));
  QTest::mouseClick(t->botaoEntrarSenha(), Qt::LeftButton);
  ASSERT_TRUE(entrou());
  EXPECT_EQ(m_sessao->emailLembrado(), "");

  // Ticked: the typed e-mail is remembered.
  m_sessao->signOut();
  // The sign-out above is needed: with the earlier session still present, entrou() further down
  // would succeed at once without testing this screen. A new screen is built so that it starts
  // from the now empty remembered address, hence the unticked box.
  auto t2 = tela();
  EXPECT_FALSE(t2->caixaLembrar()->isChecked());
  t2->campoEmailSenha()->setText(QStringLiteral("bia@exemplo.com.br"));
  t2->caixaLembrar()->setChecked(true);
  t2->campoSenha()->setText(QStringLiteral("senha-bia"));
  QTest::mouseClick(t2->botaoEntrarSenha(), Qt::LeftButton);
  ASSERT_TRUE(entrou());
  EXPECT_EQ(m_sessao->emailLembrado(), "bia@exemplo.com.br");
}

TEST_F(Login, CodeWithChannelChoiceRefusesEightDigitsAndWrongCodesThenSignsIn) {
  auto t = tela();
  t->escolherAba(TelaLogin::Aba::Codigo);
  // An invalid e-mail is refused before anything is sent.
  t->campoEmailCodigo()->setText(QStringLiteral("ana@exemplo"));
  QTest::mouseClick(t->botaoContinuar(), Qt::LeftButton);
  ASSERT_TRUE(esperar([&] { return !t->erro().isEmpty(); }));
  EXPECT_EQ(t->erro(), QStringLiteral("Informe um e-mail válido."));

  t->campoEmailCodigo()->setText(QStringLiteral("ana@exemplo.com.br"));
  QTest::mouseClick(t->botaoContinuar(), Qt::LeftButton);
  ASSERT_TRUE(esperar([&] { return t->etapaCodigo() == 1; }));  // ana has three channels
  EXPECT_TRUE(t->erro().isEmpty());
  // Matched by prefix, since the label may go on after the channel's name. The null check comes
  // before the click, which needs a real button.
  QPushButton* sms = nullptr;
  for (auto* b : t->paginaCanal()->findChildren<QPushButton*>())
    if (b->text().startsWith(QStringLiteral("SMS"))) sms = b;
  ASSERT_NE(sms, nullptr);
  quarvo::teste::salvarCapturas(t.get(), QStringLiteral("login-canal"));
  QTest::mouseClick(sms, Qt::LeftButton);
  ASSERT_TRUE(esperar([&] { return t->etapaCodigo() == 2; }));
  EXPECT_TRUE(t->dicaEnvio()->text().startsWith(QStringLiteral("Enviado por SMS")));
  EXPECT_TRUE(t->dicaEnvio()->text().endsWith(QStringLiteral("Válido por 10 minutos.")));

  // Pasted digits with dashes keep the nine digits in groups of three.
  t->campoCodigo()->setFocus();
  t->campoCodigo()->clear();
  // Typed key by key, the dash, the letter and the space are dropped and the digits regrouped: 1,
  // 2, 3, 4, 5 become "123 45".
  QTest::keyClicks(t->campoCodigo(), QStringLiteral("12-3a4 5"));
  EXPECT_EQ(t->campoCodigo()->text(), QStringLiteral("123 45"));
  t->campoCodigo()->clear();
  t->campoCodigo()->insert(QStringLiteral("123-456-789-0"));
  // QLineEdit emits textEdited only for edits by the user, not for insert(), so the signal is sent
  // by hand to run the formatting. The text has ten digits; the tenth is cut, leaving "123 456
  // 789".
  emit t->campoCodigo()->textEdited(t->campoCodigo()->text());
  EXPECT_EQ(t->campoCodigo()->text(), QStringLiteral("123 456 789"));

  // Eight digits: refused, nothing sent.
  const auto antes = s_plataforma->log().size();
  t->campoCodigo()->setText(QStringLiteral("12345678"));
  QTest::mouseClick(t->botaoEntrarCodigo(), Qt::LeftButton);
  ASSERT_TRUE(esperar([&] { return !t->erro().isEmpty(); }));
  EXPECT_EQ(t->erro(), QStringLiteral("Digite o código de 9 dígitos."));
  bool verificou = false;
  // Scanning starts at the size taken before the click, so verify-code entries left by earlier
  // steps or tests don't count.
  const auto log = s_plataforma->log();
  for (std::size_t i = antes; i < log.size(); ++i)
    if (log[i].dump().find("verify-code") != std::string::npos) verificou = true;
  EXPECT_FALSE(verificou);

  // A wrong code: the platform's message.
  const std::string certo = s_plataforma->codigoEnviado("ana@exemplo.com.br");
  std::string errado = certo;
  // Changes just the first digit, so the length stays right and the refusal must come from the
  // platform: a code starting with 5 now starts with 0, and one starting with 0 now starts with 1.
  errado[0] = certo[0] == '0' ? '1' : '0';
  t->campoCodigo()->setText(QString::fromStdString(errado));
  QTest::mouseClick(t->botaoEntrarCodigo(), Qt::LeftButton);
  // Waits for this exact text, because the message about nine digits may still be on screen and
  // would satisfy a mere non-empty check.
  ASSERT_TRUE(esperar([&] { return t->erro() == QStringLiteral("Código inválido ou expirado."); }));
  EXPECT_FALSE(m_sessao->session());

  t->campoCodigo()->setText(QString::fromStdString(certo));
  QTest::mouseClick(t->botaoEntrarCodigo(), Qt::LeftButton);
  ASSERT_TRUE(entrou());
  // The code tab remembers the e-mail whatever the password tab's box says.
  EXPECT_EQ(m_sessao->emailLembrado(), "ana@exemplo.com.br");
}

TEST_F(Login, ChoosingTheCodeTabAgainReturnsToItsFirstStepAndClearsTheError) {
  auto t = tela();
  t->escolherAba(TelaLogin::Aba::Codigo);
  t->campoEmailCodigo()->setText(QStringLiteral("bia@exemplo.com.br"));  // one channel
  QTest::mouseClick(t->botaoContinuar(), Qt::LeftButton);
  // With a single channel there is nothing to choose, so the flow goes from step 0 straight to 2,
  // skipping the channel page at 1.
  ASSERT_TRUE(esperar([&] { return t->etapaCodigo() == 2; }));
  t->campoCodigo()->setText(QStringLiteral("1"));
  QTest::mouseClick(t->botaoEntrarCodigo(), Qt::LeftButton);
  ASSERT_TRUE(esperar([&] { return !t->erro().isEmpty(); }));
  // The error is checked right after each tab change with no wait, so clearing it must be part of
  // escolherAba.
  t->escolherAba(TelaLogin::Aba::Senha);
  EXPECT_TRUE(t->erro().isEmpty());
  t->escolherAba(TelaLogin::Aba::Codigo);
  EXPECT_EQ(t->etapaCodigo(), 0);
  EXPECT_TRUE(t->erro().isEmpty());
}

TEST_F(Login, QrCodeScannedThenApprovedSignsInAndLeavingTheTabStopsPolling) {
  auto t = tela();
  // Set before the tab is chosen, because choosing it starts the generation and then the polling.
  t->definirIntervaloQr(200);
  // Probes cover the code's generation and the sign-in, not the screenshots or this test's
  // own blocking calls to the stand-in.
  auto sonda = std::make_unique<quarvo::teste::SondaLatencia>();
  t->escolherAba(TelaLogin::Aba::Qr);
  EXPECT_EQ(t->statusQr()->text(), QStringLiteral("Gerando QR Code…"));
  ASSERT_TRUE(
      esperar([&] { return t->statusQr()->text() == QStringLiteral("Aguardando leitura no celular…"); }));
  // Read before the screenshots, as the probe goes on measuring until it is replaced.
  double pior = sonda->maximoMs();
  ASSERT_FALSE(t->imagemQr()->pixmap().isNull());
  EXPECT_EQ(t->imagemQr()->pixmap().width(), 164);
  EXPECT_TRUE(t->consultandoQr());
  quarvo::teste::salvarCapturas(t.get(), QStringLiteral("login-qr"));

  // Leaving the tab stops the polling; coming back generates a new code.
  const QString primeiro = t->codigoQr();
  t->escolherAba(TelaLogin::Aba::Senha);
  EXPECT_FALSE(t->consultandoQr());
  t->escolherAba(TelaLogin::Aba::Qr);
  // Both conditions are needed: polling alone doesn't prove that the code changed, and the steps
  // below act on whatever codigoQr() returns.
  ASSERT_TRUE(esperar([&] { return t->consultandoQr() && t->codigoQr() != primeiro; }));

  s_plataforma->qr(t->codigoQr().toStdString(), "ler");
  ASSERT_TRUE(esperar(
      [&] { return t->statusQr()->text() == QStringLiteral("Lido! Confirme no celular para entrar."); }));
  s_plataforma->qr(t->codigoQr().toStdString(), "aprovar", {{"email", "bia@exemplo.com.br"}});
  sonda = std::make_unique<quarvo::teste::SondaLatencia>();
  ASSERT_TRUE(entrou());
  EXPECT_EQ(m_sessao->session()->user["email"], "bia@exemplo.com.br");
  // Waited for separately, since the session may be set before the screen updates its status line.
  EXPECT_TRUE(
      esperar([&] { return t->statusQr()->text() == QStringLiteral("Login autorizado! Entrando…"); }));
  EXPECT_FALSE(t->consultandoQr());
  pior = std::max(pior, sonda->maximoMs());
  std::printf("[figura] latência máxima do laço de eventos durante o login por QR: %.1f ms\n", pior);
}

TEST_F(Login, DeniedQrShowsItsLineAndTheNewCodeButton) {
  auto t = tela();
  t->definirIntervaloQr(200);
  t->escolherAba(TelaLogin::Aba::Qr);
  // Polling implies that a code exists, which the denial on the next line needs.
  ASSERT_TRUE(esperar([&] { return t->consultandoQr(); }));
  s_plataforma->qr(t->codigoQr().toStdString(), "negar");
  ASSERT_TRUE(esperar([&] { return t->statusQr()->text() == QStringLiteral("Login negado no celular."); }));
  EXPECT_TRUE(t->botaoNovoQr()->isVisible());
  EXPECT_FALSE(t->consultandoQr());
  // A denied code is final: only this click starts a new round, which must hide the button again.
  QTest::mouseClick(t->botaoNovoQr(), Qt::LeftButton);
  ASSERT_TRUE(esperar([&] { return t->consultandoQr(); }));
  EXPECT_FALSE(t->botaoNovoQr()->isVisible());
}

TEST_F(Login, Screenshots) {
  auto t = tela();
  t->campoEmailSenha()->setText(QStringLiteral("ana@exemplo.com.br"));
  quarvo::teste::salvarCapturas(t.get(), QStringLiteral("login"));
  t->escolherAba(TelaLogin::Aba::Codigo);
  quarvo::teste::salvarCapturas(t.get(), QStringLiteral("login-codigo"));
}

}  // namespace
