// The program's window as app_importador opens it, against the stand-in platform with its
// demo data: one title bar, the window modes, and the demo user signing in by password, code
// and QR code to the home screen, signing out in between. Also the wizard operations the
// frame calls, over a real wizard state and store.
#include "ui/shell/programa.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QThreadPool>
#include <QToolButton>
#include <filesystem>

#include "../apoio/apoio_ui.h"
#include "apoio/pasta_temporaria.h"
#include "apoio/plataforma_teste.h"
#include "host/armazenamento_local.h"
#include "nucleo/api/cliente_api.h"
#include "nucleo/api/sessao.h"
#include "nucleo/banco/banco.h"
#include "nucleo/banco/templates.h"
#include "nucleo/catalogo/catalogo.h"
#include "nucleo/shell/importacao_provider.h"
#include "ui/janela_principal.h"
#include "ui/kit/botao.h"
#include "ui/login/tela_login.h"
#include "ui/shell/assistente_provider.h"
#include "ui/shell/moldura.h"
#include "ui/shell/servico_atualizacao.h"
#include "ui/shell/vista_entrada.h"

using namespace quarvo::ui;
using quarvo::host::ModoJanela;
using quarvo::teste::esperar;

namespace {

constexpr const char* kEmailDemo = "demo@exemplo.com.br";
constexpr const char* kSenhaDemo = "quarvo-demo";

// Holds everything the program borrows: platform, client, local storage and database. The program
// is built last and destroyed first, because its services point back into this fixture.
class ProgramaDemo : public ::testing::Test {
 protected:
  void SetUp() override {
    quarvo::teste::iniciarTemaTeste();
    quarvo::teste::OpcoesPlataformaTeste o;
    o.sementeDemo = true;
    m_plataforma = std::make_unique<quarvo::teste::PlataformaTeste>(o);
    m_cliente = std::make_unique<quarvo::api::ClienteApi>(m_plataforma->url(), m_plataforma->politica());
    m_armazenamento = std::make_unique<quarvo::host::ArmazenamentoLocal>(std::nullopt, nullptr);
    m_pasta.emplace("quarvo-programa");
    m_banco = quarvo::banco::Banco::abrir(*m_pasta / "importador.db");
    Aplicacao::Servicos s;
    // These are plain pointers, so the client and the storage must outlive the program; the
    // fixture owns them.
    s.cliente = m_cliente.get();
    s.armazenamento = m_armazenamento.get();
    // The database is looked up at each call, not captured now, so m_banco must stay set until the
    // last screen has finished reading.
    s.banco = [this]() -> quarvo::banco::Banco& { return *m_banco; };
    s.atualizador = [] { return std::unique_ptr<FacilidadeAtualizacao>(); };  // no updater section
    m_programa = std::make_unique<Programa>(std::move(s));
  }
  void TearDown() override {
    // The program goes first so that no screen starts new reads; after that the pool can be
    // drained for good.
    m_programa.reset();
    // Screens read the store on pool threads that may outlive them; the program's store lives
    // as long as the process, this test's does not.
    QThreadPool::globalInstance()->waitForDone();
    // The database file lies in the temporary folder, so the database is closed before the folder
    // is given up.
    m_banco.reset();
    m_pasta.reset();
  }

  JanelaPrincipal& janela() { return m_programa->janela(); }
  VistaEntrada& entrada() { return *m_programa->aplicacao().entrada(); }
  // Null while the frame is on display, so callers wait for the login screen before using the
  // result.
  TelaLogin* login() { return entrada().telaLogin(); }

  bool naTelaLogin() {
    // Both conditions are needed: the login screen must exist and the frame must be gone,
    // otherwise a switch still in progress would pass.
    return esperar([&] { return login() != nullptr && entrada().moldura() == nullptr; });
  }
  bool noInicio() {
    // Tests the frame for null first, since this condition is polled while the login screen is
    // still open.
    return esperar([&] {
      return entrada().moldura() != nullptr && entrada().moldura()->secao() == QStringLiteral("inicio");
    });
  }

  // The visible "Fechar" buttons of the window: one means one title bar.
  int botoesFecharVisiveis() {
    int n = 0;
    // Visibility is asked relative to the window, so a button on a hidden page does not count,
    // whatever the state of the window itself.
    for (auto* b : janela().findChildren<QToolButton*>())
      if (b->isVisibleTo(&janela()) && b->accessibleName() == QStringLiteral("Fechar")) ++n;
    return n;
  }

  void conferirModoLogin() {
    EXPECT_EQ(janela().modoJanela(), ModoJanela::login);
    EXPECT_EQ(janela().size(), QSize(460, 700));
    // Maximum size and current size are equal, so the login window cannot be enlarged.
    EXPECT_EQ(janela().maximumSize(), QSize(460, 700));
    EXPECT_EQ(botoesFecharVisiveis(), 1);
  }
  void conferirModoApp() {
    EXPECT_EQ(janela().modoJanela(), ModoJanela::app);
    EXPECT_EQ(janela().size(), QSize(1280, 840));
    EXPECT_EQ(janela().minimumSize(), QSize(1024, 700));
    EXPECT_EQ(botoesFecharVisiveis(), 1);
    // A failed ASSERT leaves only this helper and the calling test goes on; here it keeps the
    // frame from being used when it is null.
    ASSERT_NE(entrada().moldura(), nullptr);
    EXPECT_EQ(entrada().moldura()->nomeExibido(), QStringLiteral("Ana Demo"));
    // The frame holds a wizard state.
    auto* acoes = dynamic_cast<AssistenteProvider*>(entrada().moldura()->contexto().assistente.get());
    ASSERT_NE(acoes, nullptr);
    // This runs after each sign-in, so it also shows that the wizard is back on its first step
    // when the user returns.
    EXPECT_EQ(acoes->estado()->passo(), quarvo::shell::ChavePasso::Destino);
  }
  void sair() {
    Moldura* m = entrada().moldura();
    ASSERT_NE(m, nullptr);
    // This call toggles the menu, so the helper expects it to be closed on entry.
    m->alternarMenuUsuario();
    QPushButton* botaoSair = nullptr;
    for (auto* b : m->menuUsuario()->findChildren<QPushButton*>())
      if (b->text() == QStringLiteral("Sair")) botaoSair = b;
    ASSERT_NE(botaoSair, nullptr);
    QTest::mouseClick(botaoSair, Qt::LeftButton);
    // Waits for the login screen and checks the window mode again, so each sign-out also proves
    // the change back from the large window to the fixed small one.
    ASSERT_TRUE(naTelaLogin());
    conferirModoLogin();
  }

  std::unique_ptr<quarvo::teste::PlataformaTeste> m_plataforma;
  std::unique_ptr<quarvo::api::ClienteApi> m_cliente;
  std::unique_ptr<quarvo::host::ArmazenamentoLocal> m_armazenamento;
  std::optional<quarvo::teste::PastaTemporaria> m_pasta;
  std::unique_ptr<quarvo::banco::Banco> m_banco;
  std::unique_ptr<Programa> m_programa;
};

// One program goes through three sign-ins, with a sign-out after the first two. This also tests
// that the window changes mode repeatedly and that nothing of the previous session blocks the next
// one.
TEST_F(ProgramaDemo, DemoUserSignsInByPasswordCodeAndQrToTheHomeScreen) {
  // The longest UI-thread stall from each sign-in request to the home screen on display.
  std::unique_ptr<quarvo::teste::SondaLatencia> sonda;
  double piorParada = 0;
  // Each sign-in gets a new probe, so stalls caused by sign-outs, screenshots or theme switches
  // between them are not counted.
  auto medir = [&] { sonda = std::make_unique<quarvo::teste::SondaLatencia>(); };
  // Keeps the worst of the three readings: stalls of 12, 30 and 18 ms would be reported as 30.
  auto lerMedida = [&] { piorParada = std::max(piorParada, sonda->maximoMs()); };
  m_programa->abrir();
  // The size and visibility checks that follow need a window that is really on screen.
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&janela()));
  EXPECT_EQ(janela().conteudo(), &entrada());
  ASSERT_TRUE(naTelaLogin());
  conferirModoLogin();
  quarvo::teste::salvarCapturas(&janela(), QStringLiteral("programa-login"));

  // Password.
  login()->campoEmailSenha()->setText(QString::fromLatin1(kEmailDemo));
  login()->campoSenha()->setText(QString::fromLatin1(kSenhaDemo));
  // Started right before the click, so filling in the fields is not part of the measurement.
  medir();
  QTest::mouseClick(login()->botaoEntrarSenha(), Qt::LeftButton);
  ASSERT_TRUE(noInicio());
  lerMedida();
  conferirModoApp();
  quarvo::teste::salvarCapturas(&janela(), QStringLiteral("programa-inicio"));
  {
    // At the default size the top bar shows every label (the user's name only when it fits);
    // at the minimum it folds further, and the window buttons stay inside the window.
    Moldura* m = entrada().moldura();
    EXPECT_LE(m->compactacaoBarra(), 1);
    // Takes the right edge of the first visible close button in window coordinates and compares it
    // with the window width. Returns false if there is no such button, so a missing one fails as
    // well.
    auto fecharDentro = [&] {
      for (auto* b : janela().findChildren<QToolButton*>())
        if (b->isVisibleTo(&janela()) && b->accessibleName() == QStringLiteral("Fechar"))
          return b->mapTo(&janela(), QPoint(b->width(), 0)).x() <= janela().width();
      return false;
    };
    EXPECT_TRUE(fecharDentro());
    janela().resize(1024, 700);
    // The layout follows the resize later, so the test waits for the frame's own width before it
    // reads how far the bar has folded.
    ASSERT_TRUE(esperar([&] { return m->width() == 1024; }));
    EXPECT_GT(m->compactacaoBarra(), 0);
    EXPECT_TRUE(fecharDentro());
    quarvo::teste::salvarCapturas(&janela(), QStringLiteral("programa-inicio-1024"));
    janela().resize(1280, 840);
    ASSERT_TRUE(esperar([&] { return m->width() == 1280; }));
    EXPECT_LE(m->compactacaoBarra(), 1);
    // Folding must be undone when the space returns: the full label is back, not a shortened one
    // or an icon alone.
    EXPECT_EQ(m->botaoSecao(QStringLiteral("importar"))->text(), QStringLiteral("Importar dados"));
  }
  {
    // Theme switch on the open home screen: style sheet, repolish and a full repaint.
    using quarvo::ui::kit::PreferenciaTema;
    double pior = 0;
    // Light and dark alternate, so from the second switch on the theme really changes; choosing
    // the same one twice would measure next to nothing.
    for (auto p :
         {PreferenciaTema::Claro, PreferenciaTema::Escuro, PreferenciaTema::Claro, PreferenciaTema::Escuro}) {
      QElapsedTimer t;
      t.start();
      auto& g = quarvo::ui::kit::GerenciadorTema::instancia();
      g.escolher(p);
      // The timer counts nanoseconds, so 25,000,000 becomes 25.0 ms. This first reading covers the
      // switch without the repaint.
      const double aplicacao = t.nsecsElapsed() / 1e6;
      // repaint draws at once, whereas update would only queue the drawing and leave it out of the
      // total.
      janela().repaint();
      const double total = t.nsecsElapsed() / 1e6;
      std::printf("  troca: folha %.1f ms, aplicação com ícones %.1f ms, com repintura %.1f ms\n",
                  g.duracaoUltimaAplicacaoMs(), aplicacao, total);
      pior = std::max(pior, total);
    }
    // The figure is printed for comparison and has no limit, so a slow machine does not fail the
    // test.
    std::printf("[figura] troca de tema com a tela inicial aberta (com repintura): %.1f ms\n", pior);
  }
  sair();

  // One-time code: the demo user has three channels; e-mail is chosen.
  login()->escolherAba(TelaLogin::Aba::Codigo);
  login()->campoEmailCodigo()->setText(QString::fromLatin1(kEmailDemo));
  QTest::mouseClick(login()->botaoContinuar(), Qt::LeftButton);
  // Step 1 is the choice of channel and step 2 the entry of the code; each is waited for because
  // the answer comes from the platform.
  ASSERT_TRUE(esperar([&] { return login()->etapaCodigo() == 1; }));
  QPushButton* email = nullptr;
  for (auto* b : login()->paginaCanal()->findChildren<QPushButton*>())
    if (b->text().startsWith(QStringLiteral("E-mail"))) email = b;
  ASSERT_NE(email, nullptr);
  QTest::mouseClick(email, Qt::LeftButton);
  ASSERT_TRUE(esperar([&] { return login()->etapaCodigo() == 2; }));
  login()->campoCodigo()->setText(QString::fromStdString(m_plataforma->codigoEnviado(kEmailDemo)));
  medir();
  QTest::mouseClick(login()->botaoEntrarCodigo(), Qt::LeftButton);
  ASSERT_TRUE(noInicio());
  lerMedida();
  conferirModoApp();
  sair();

  // QR code, read and approved on the "phone".
  login()->definirIntervaloQr(200);
  login()->escolherAba(TelaLogin::Aba::Qr);
  // The code shown on the screen is needed below, so the test first waits until the login screen
  // is polling for it.
  ASSERT_TRUE(esperar([&] { return login()->consultandoQr(); }));
  // The phone's two steps come in their real order: the code is read first and approved afterwards
  // with the user's email.
  m_plataforma->qr(login()->codigoQr().toStdString(), "ler");
  // Approving blocks this thread on the test's own request, so the probe starts after it.
  m_plataforma->qr(login()->codigoQr().toStdString(), "aprovar", {{"email", kEmailDemo}});
  medir();
  ASSERT_TRUE(noInicio());
  lerMedida();
  conferirModoApp();
  // After the last sign-in no sign-out follows, so the client must still hold the credentials.
  EXPECT_TRUE(m_cliente->credenciais().has_value());
  std::printf("[figura] latência máxima do laço de eventos do pedido de login à tela inicial: %.1f ms\n",
              piorParada);
}

// A session saved earlier must lead directly to the home screen, in the large window mode and
// without a login screen.
TEST_F(ProgramaDemo, SavedSessionOpensStraightOnTheFrame) {
  // SetUp has already built a program. It is dropped unopened, so that the session can be saved
  // before the program under test is created.
  m_programa.reset();
  {
    // Writes the session through the same client and storage that the new program receives. The
    // block ends the service before the program starts.
    quarvo::api::ServicoSessao sessao(*m_cliente, *m_armazenamento);
    sessao.applySession(m_plataforma->entrar(kEmailDemo, kSenhaDemo));
  }
  // The services from SetUp were moved into the first program, so a second set is put together
  // here.
  Aplicacao::Servicos s;
  s.cliente = m_cliente.get();
  s.armazenamento = m_armazenamento.get();
  s.banco = [this]() -> quarvo::banco::Banco& { return *m_banco; };
  s.atualizador = [] { return std::unique_ptr<FacilidadeAtualizacao>(); };
  m_programa = std::make_unique<Programa>(std::move(s));
  m_programa->abrir();
  ASSERT_TRUE(noInicio());
  // With the frame open there must be no login screen at all, not merely a hidden one.
  EXPECT_EQ(login(), nullptr);
  conferirModoApp();
}

// The wizard operations of the frame over a real wizard state and store.
class Assistente : public ::testing::Test {
 protected:
  void SetUp() override {
    m_pasta.emplace("quarvo-assistente");
    m_banco = quarvo::banco::Banco::abrir(*m_pasta / "importador.db");
    // The state is shared with the provider, so the tests can read directly what each operation
    // changed.
    m_estado = std::make_shared<quarvo::shell::ImportacaoProvider>();
    m_acoes = std::make_unique<AssistenteProvider>(m_estado,
                                                   [this]() -> quarvo::banco::Banco& { return *m_banco; });
  }
  void TearDown() override {
    // The provider reaches the database through a lambda on this fixture, so it goes before the
    // database, and the database before its folder.
    m_acoes.reset();
    m_banco.reset();
    m_pasta.reset();
  }
  // A destination with a required class and one without any class scope.
  static std::pair<std::string, std::string> destinosComESemTurma() {
    // The keys are picked from the embedded catalog, first match of each kind, so the tests do not
    // depend on particular destinations. A kind that does not exist stays empty, and the first
    // test asserts that neither is.
    std::string com, sem;
    for (const auto& d : quarvo::catalogo::catalogoEmbutido().destinos) {
      if (d.escopo && d.escopo->turma == "obrigatorio" && com.empty()) com = d.chave;
      if (!d.escopo && sem.empty()) sem = d.chave;
    }
    return {com, sem};
  }

  std::optional<quarvo::teste::PastaTemporaria> m_pasta;
  std::unique_ptr<quarvo::banco::Banco> m_banco;
  std::shared_ptr<quarvo::shell::ImportacaoProvider> m_estado;
  std::unique_ptr<AssistenteProvider> m_acoes;
};

// The landing step depends on the destination: without a class scope the wizard can go on to the
// file, while a required class keeps it on the destination step.
TEST_F(Assistente, DestinationFromThePaletteResetsAndLandsOnTheRightStep) {
  const auto [comTurma, semTurma] = destinosComESemTurma();
  ASSERT_FALSE(comTurma.empty());
  ASSERT_FALSE(semTurma.empty());
  // Leaves a class in the state from before, so that its absence afterwards proves the reset.
  m_estado->definirTurma(42, "Medicina 2026");
  m_acoes->escolherDestino(semTurma);
  EXPECT_EQ(m_estado->destino()->chave, semTurma);
  EXPECT_EQ(m_estado->passo(), quarvo::shell::ChavePasso::Arquivo);
  EXPECT_FALSE(m_estado->turmaId().has_value());  // reset first

  m_acoes->escolherDestino(comTurma);
  EXPECT_EQ(m_estado->destino()->chave, comTurma);
  EXPECT_EQ(m_estado->passo(), quarvo::shell::ChavePasso::Destino);

  // An unknown key changes nothing.
  m_acoes->escolherDestino("nao_existe");
  // An unknown key must be rejected before the reset; otherwise the destination chosen above would
  // be gone.
  EXPECT_EQ(m_estado->destino()->chave, comTurma);
}

TEST_F(Assistente, TemplatesAppliedByIdAndConciliationAreas) {
  const auto [comTurma, semTurma] = destinosComESemTurma();
  quarvo::banco::DadosTemplate t;
  t.nome = "Carga mensal";
  // This destination needs no class, which is why the applied template goes straight to the file
  // step.
  t.destino = semTurma;
  const auto id = quarvo::banco::salvarTemplate(*m_banco, t);

  std::string motivo;
  // Covers an empty id, letters, digits with a trailing letter and a number that was not saved.
  // "12x" must be refused as a whole, not read as 12.
  for (const char* invalido : {"", "abc", "12x", "999999"}) {
    // Cleared on each round, so a message left by the previous id cannot satisfy the check.
    motivo.clear();
    EXPECT_FALSE(m_acoes->aplicarTemplate(invalido, motivo)) << invalido;
    EXPECT_EQ(motivo, "Este template não existe mais.") << invalido;
    EXPECT_FALSE(m_estado->destino().has_value()) << invalido;
  }
  // A template whose destination left the catalog: not applied, and the reason names it.
  quarvo::banco::DadosTemplate orfao;
  orfao.nome = "Antigo";
  orfao.destino = "destino_removido";
  // Saving does not check the destination against the catalog, so such a template can exist and
  // has to be caught when it is applied.
  const auto idOrfao = quarvo::banco::salvarTemplate(*m_banco, orfao);
  EXPECT_FALSE(m_acoes->aplicarTemplate(std::to_string(idOrfao), motivo));
  EXPECT_EQ(
      motivo,
      "O template \"Antigo\" não foi aplicado: o destino \"destino_removido\" não está mais no catálogo.");
  // The refusal comes before any change, so the wizard still has no destination.
  EXPECT_FALSE(m_estado->destino().has_value());
  ASSERT_TRUE(m_acoes->aplicarTemplate(std::to_string(id), motivo));
  EXPECT_EQ(m_estado->destino()->chave, semTurma);
  EXPECT_EQ(m_estado->templateNome(), "Carga mensal");
  EXPECT_EQ(m_estado->passo(), quarvo::shell::ChavePasso::Arquivo);

  // Removes the destination set by the template; the last check can then show that choosing a
  // conciliation does not set one.
  m_acoes->reiniciar();
  m_acoes->definirConciliacao("17", "Turma 2026");
  // The id arrives as text and is kept as a number: "17" becomes 17.
  EXPECT_EQ(m_estado->conciliacaoId(), 17);
  EXPECT_EQ(m_estado->conciliacaoNome(), "Turma 2026");
  EXPECT_FALSE(m_estado->destino().has_value());
}

}  // namespace
