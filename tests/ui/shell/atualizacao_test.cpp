// Self-update end to end against a tiny update server with a package signed in the test: the
// silent start-up check, "Verificar" in the settings panel, the unreachable endpoint, the
// update dialog in every state (indeterminate download, outside clicks while downloading,
// ready and restart, tampered package refused), and the console lines.
#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <iostream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "../apoio/apoio_ui.h"
#include "apoio/minisign_teste.h"
#include "host/http.h"
#include "ui/kit/barra_progresso.h"
#include "ui/kit/notificacoes.h"
#include "ui/shell/dialogo_atualizacao.h"
#include "ui/shell/dialogo_configuracoes.h"
#include "ui/shell/servico_atualizacao.h"

using namespace quarvo::ui;
using quarvo::teste::esperar;
using Estado = ServicoAtualizacao::Estado;

namespace {

// Adapts the real updater to the interface the service expects, so the tests run the actual check,
// download and signature verification. Neither method catches anything: an exception from the
// updater reaches the service as it is.
class Facilidade : public FacilidadeAtualizacao {
 public:
  explicit Facilidade(quarvo::host::ConfigAtualizadorExec c) : m_a(std::move(c)) {}
  std::optional<quarvo::host::Atualizacao> verificar() override { return m_a.verificar(); }
  void baixarEInstalar(const quarvo::host::Atualizacao& a,
                       const std::function<void(const quarvo::host::EventoDownload&)>& p) override {
    m_a.baixarEInstalar(a, p);
  }

 private:
  quarvo::host::Atualizador m_a;
};

// Captures what goes to standard error while alive.
class CapturaErro {
 public:
  // rdbuf(x) installs the new buffer and returns the old one, so a single call both redirects and
  // saves what the destructor puts back.
  CapturaErro() : m_antigo(std::cerr.rdbuf(m_buffer.rdbuf())) {}
  ~CapturaErro() { std::cerr.rdbuf(m_antigo); }
  std::string texto() const { return m_buffer.str(); }

 private:
  // Must stay declared before m_antigo, whose initializer already uses this stream's buffer. The
  // destructor body restores standard error before this member is destroyed.
  std::stringstream m_buffer;
  std::streambuf* m_antigo;
};

// Every test gets its own server, key pair and window. The two counters stand for the install and
// restart actions, which the service reaches through lambdas that capture this fixture, so a
// service must not outlive the test.
class Atualizacao : public ::testing::Test {
 protected:
  void SetUp() override {
    quarvo::teste::iniciarTemaTeste();
    chaves = quarvo::teste::ChavesMinisign::gerar();
    pacote = std::string(300000, 'q');
    servidor.definirPacote(pacote);
    janela.setObjectName(QStringLiteral("Raiz"));
    janela.resize(1280, 840);
    notificacoes = new kit::Notificacoes(&janela);
    janela.show();
  }

  // Describes a release for the current platform only. The path picks how the server sends the
  // package, with or without its length, and the signature is passed in rather than computed here,
  // so a test can publish one that doesn't match the bytes served.
  void publicar(const std::string& versao, const std::string& caminho, const std::string& assinatura) {
    nlohmann::json m = {
        {"version", versao},
        {"notes", "Novidades desta versão:\n- Importação mais rápida\n- Correções"},
        {"pub_date", "2026-01-31T12:00:00Z"},
        {"platforms",
         {{quarvo::host::plataformaAtual(),
           {{"url", servidor.url() + caminho}, {"signature", quarvo::teste::base64(assinatura)}}}}}};
    servidor.definirManifesto(m.dump());
  }

  std::unique_ptr<ServicoAtualizacao> servico(const std::string& endpoint = {}) {
    quarvo::host::ConfigAtualizadorExec c;
    // An empty endpoint means the test server's own.
    c.endpoint = endpoint.empty() ? servidor.endpoint() : endpoint;
    c.chavePublica = chaves.configurada();
    // The version all tests compare against: publishing 0.3.0 means no update, 0.4.0 means one.
    c.versaoAtual = "0.3.0";
    // The second origin is for the unreachable endpoint test: it has to be allowed, so that the
    // failure comes from the connection and not from the policy.
    c.politica = quarvo::host::politicaPorOrigens({servidor.url(), "http://127.0.0.1:9"});
    // Counts instead of installing, so a test can tell both that the install step was reached and
    // that it ran once.
    c.instalar = [this](const std::filesystem::path&) { ++instalacoes; };
    auto s = std::make_unique<ServicoAtualizacao>(std::make_unique<Facilidade>(c));
    s->definirNotificacoes(notificacoes);
    s->definirReinicio([this] { ++reinicios; });
    return s;
  }

  // Gives the whole list, so comparing it with a one-item list also proves that no second notice
  // was shown.
  QStringList avisos() const {
    QStringList r;
    for (const auto& i : notificacoes->itens()) r << i.mensagem;
    return r;
  }

  // Returns null when nothing matches, so callers check the result or rely on a state that
  // guarantees the button. isHidden() is used rather than isVisible() because it looks at the
  // button's own flag and doesn't depend on its ancestors being shown.
  QPushButton* botao(QWidget* w, const QString& texto) {
    // The footer is rebuilt on every state change; the newest button of that text counts.
    QPushButton* achado = nullptr;
    for (auto* b : w->findChildren<QPushButton*>())
      if (b->text() == texto && !b->isHidden()) achado = b;
    return achado;
  }

  quarvo::teste::ServidorAtualizacao servidor;
  quarvo::teste::ChavesMinisign chaves;
  std::string pacote;
  QWidget janela;
  kit::Notificacoes* notificacoes = nullptr;
  int instalacoes = 0;
  int reinicios = 0;
};

TEST_F(Atualizacao, NoUpdateShowsNothingAtStartAndTheSuccessNoticeOnVerificar) {
  publicar("0.3.0", "/pacote", chaves.assinar(pacote));
  auto s = servico();
  DialogoAtualizacao dialogo(*s, &janela);
  s->verificarNoInicio();
  EXPECT_TRUE(s->checking());
  ASSERT_TRUE(esperar([&] { return !s->checking(); }));
  EXPECT_TRUE(avisos().isEmpty());
  EXPECT_FALSE(dialogo.isVisible());
  // The first call set checking() before returning, so finding it false right after this one shows
  // that no second check began.
  s->verificarNoInicio();  // once per run
  EXPECT_FALSE(s->checking());

  DialogoConfiguracoes cfg(nlohmann::ordered_json::parse(R"({"name": "Ana Souza", "username": "ana"})"),
                           nlohmann::ordered_json::parse(R"({"id": 1, "name": "Demo"})"), s.get(), &janela);
  cfg.abrir();
  QTest::mouseClick(cfg.botaoVerificar(), Qt::LeftButton);
  // Text and enabled state are read before the event loop runs again, so the panel must react to
  // the start of the check within the click.
  EXPECT_EQ(cfg.botaoVerificar()->text(), QStringLiteral("Verificando…"));
  EXPECT_FALSE(cfg.botaoVerificar()->isEnabled());
  ASSERT_TRUE(esperar([&] { return !s->checking(); }));
  EXPECT_EQ(cfg.botaoVerificar()->text(), QStringLiteral("Verificar"));
  EXPECT_TRUE(cfg.botaoVerificar()->isEnabled());
  EXPECT_EQ(avisos(), QStringList{QStringLiteral("Você já está na versão mais recente.")});
  EXPECT_EQ(notificacoes->itens()[0].tipo, kit::TipoNotificacao::Sucesso);
}

TEST_F(Atualizacao, UnreachableEndpointIsSilentAtStartAndReportedOnVerificar) {
  // Created before the service and therefore destroyed after it, so the redirection covers
  // everything the service writes during its life.
  CapturaErro erro;
  auto s = servico("http://127.0.0.1:9/importador-updates/latest.json");
  s->verificarNoInicio();
  ASSERT_TRUE(esperar([&] { return !s->checking(); }));
  EXPECT_TRUE(avisos().isEmpty());
  EXPECT_NE(erro.texto().find("[updater] falha ao verificar atualizações:"), std::string::npos);
  // The same failure as above, now asked for by the user: false is the argument that makes the
  // result show up as a notice.
  s->checkNow(false);
  ASSERT_TRUE(esperar([&] { return !s->checking(); }));
  EXPECT_EQ(avisos(), QStringList{QStringLiteral("Não foi possível verificar atualizações.")});
  EXPECT_EQ(notificacoes->itens()[0].tipo, kit::TipoNotificacao::Erro);
  // A failed check goes back to idle; the error state is for failures while downloading or
  // installing.
  EXPECT_EQ(s->estado(), Estado::Ocioso);
}

TEST_F(Atualizacao, UnknownLengthShowsAnIndeterminateBarAndOutsideClicksAreIgnoredWhileDownloading) {
  // This path sends the package without its length, so the total stays unknown until the download
  // ends.
  publicar("0.4.0", "/pacote-sem-tamanho", chaves.assinar(pacote));
  servidor.liberar = false;  // the server holds the package after its first piece
  auto s = servico();
  DialogoAtualizacao d(*s, &janela);
  // Probes cover the check and the download, not the screenshots (their theme switches).
  double pior = 0;
  // Replaced by a new probe for each measured stretch, since one probe would also count the
  // screenshots in between.
  auto sonda = std::make_unique<quarvo::teste::SondaLatencia>();
  s->verificarNoInicio();
  ASSERT_TRUE(esperar([&] { return s->estado() == Estado::Disponivel; }));
  std::printf("[figura] latência máxima do laço de eventos durante a verificação: %.1f ms\n",
              sonda->maximoMs());
  ASSERT_TRUE(d.isVisible());
  EXPECT_EQ(d.linhaVersao()->text(), QStringLiteral("Nova versão <b>0.4.0</b> · você tem 0.3.0"));
  EXPECT_TRUE(botao(&d, QStringLiteral("Depois")));
  EXPECT_TRUE(d.botaoFechar()->isVisible());
  quarvo::teste::salvarCapturas(&janela, QStringLiteral("atualizacao"));

  sonda = std::make_unique<quarvo::teste::SondaLatencia>();
  QTest::mouseClick(botao(&d, QStringLiteral("Atualizar agora")), Qt::LeftButton);
  ASSERT_EQ(s->estado(), Estado::Baixando);
  // With the server holding the rest, the download stays in this half-way state for as long as the
  // checks and screenshots below need.
  ASSERT_TRUE(esperar([&] { return s->baixado() > 0; }));
  pior = sonda->maximoMs();
  EXPECT_TRUE(d.barra()->isVisible());
  EXPECT_TRUE(d.barra()->indeterminado());
  EXPECT_EQ(d.linhaEstado()->text(), QStringLiteral("Baixando atualização…"));
  // The main button stays in the footer with a new text but disabled, so a second download can't
  // be started from it.
  QPushButton* baixando = botao(&d, QStringLiteral("Baixando…"));
  ASSERT_TRUE(baixando);
  EXPECT_FALSE(baixando->isEnabled());
  EXPECT_FALSE(d.botaoFechar()->isVisible());
  quarvo::teste::salvarCapturas(&janela, QStringLiteral("atualizacao-baixando"));
  // A click outside, Escape: nothing closes; checks are ignored while downloading.
  QTest::mouseClick(&d, Qt::LeftButton, {}, QPoint(4, 4));
  QTest::keyClick(&d, Qt::Key_Escape);
  EXPECT_TRUE(d.isVisible());
  // Asks the service directly, without the dialog: the refusal must hold there too, whichever way
  // the request arrives.
  EXPECT_FALSE(s->dispensar());
  s->checkNow(false);
  EXPECT_FALSE(s->checking());

  sonda = std::make_unique<quarvo::teste::SondaLatencia>();
  // Released only after all the checks on the unfinished download; from here it can complete at
  // any moment.
  servidor.liberar = true;
  ASSERT_TRUE(esperar([&] { return s->estado() == Estado::Pronto; }));
  pior = std::max(pior, sonda->maximoMs());
  EXPECT_EQ(s->total(), pacote.size());  // "Finished" set the total
  EXPECT_EQ(d.linhaEstado()->text(), QStringLiteral("Atualização instalada. Reinicie para concluir."));
  EXPECT_EQ(instalacoes, 1);
  QTest::mouseClick(&d, Qt::LeftButton, {}, QPoint(4, 4));
  EXPECT_TRUE(d.isVisible());  // ready stays until the restart
  quarvo::teste::salvarCapturas(&janela, QStringLiteral("atualizacao-pronta"));
  QTest::mouseClick(botao(&d, QStringLiteral("Reiniciar agora")), Qt::LeftButton);
  EXPECT_EQ(reinicios, 1);
  std::printf("[figura] latência máxima do laço de eventos durante o download: %.1f ms\n", pior);
}

TEST_F(Atualizacao, KnownLengthShowsThePercentage) {
  publicar("0.4.0", "/pacote", chaves.assinar(pacote));
  auto s = servico();
  DialogoAtualizacao d(*s, &janela);
  QStringList linhas;
  // Connected after the dialog is built: Qt calls slots in the order they were connected, so a
  // connection made in the dialog's constructor has already updated the line read here.
  QObject::connect(s.get(), &ServicoAtualizacao::mudou, [&] {
    if (s->estado() == Estado::Baixando) linhas << d.linhaEstado()->text();
  });
  s->checkNow(true);
  ASSERT_TRUE(esperar([&] { return s->estado() == Estado::Disponivel; }));
  s->instalar();
  ASSERT_TRUE(esperar([&] { return s->estado() == Estado::Pronto; }));
  // Before the length is known there is nothing to divide by, so the first line has no percentage;
  // the last one is reached with all 300000 bytes in.
  EXPECT_EQ(linhas.first(), QStringLiteral("Baixando atualização…"));  // before "Started"
  EXPECT_EQ(linhas.last(), QStringLiteral("Baixando… 100%"));
  EXPECT_DOUBLE_EQ(s->fracao(), 1.0);
}

TEST_F(Atualizacao, TamperedPackageIsAnInstallFailureAndTheErrorStateCanBeDismissed) {
  publicar("0.4.0", "/pacote", chaves.assinar(pacote));
  // The signature was made over the original package. Dropping the first byte and adding a "Q"
  // keeps the length at 300000, so the size gives nothing away and the signature check has to
  // catch it.
  servidor.definirPacote(pacote.substr(1) + "Q");
  CapturaErro erro;
  auto s = servico();
  DialogoAtualizacao d(*s, &janela);
  s->checkNow(true);
  ASSERT_TRUE(esperar([&] { return s->estado() == Estado::Disponivel; }));
  QTest::mouseClick(botao(&d, QStringLiteral("Atualizar agora")), Qt::LeftButton);
  ASSERT_TRUE(esperar([&] { return s->estado() == Estado::Erro; }));
  // Verification comes before installation: a refused package must never reach the install
  // callback.
  EXPECT_EQ(instalacoes, 0);
  EXPECT_NE(erro.texto().find("[updater] falha ao instalar:"), std::string::npos);
  EXPECT_EQ(d.linhaEstado()->text(),
            QStringLiteral("Não foi possível baixar a atualização. Tente novamente mais tarde."));
  // Only for the failure message below: lists the buttons found, marking the hidden ones, to show
  // what the footer held.
  QStringList textos;
  for (auto* b : d.findChildren<QPushButton*>()) textos << b->text() + (b->isHidden() ? "(oculto)" : "");
  ASSERT_TRUE(botao(&d, QStringLiteral("Tentar novamente")))
      << textos.join(QStringLiteral(", ")).toStdString();
  quarvo::teste::salvarCapturas(&janela, QStringLiteral("atualizacao-erro"));

  // "Tentar novamente" downloads again (the good package now).
  servidor.definirPacote(pacote);
  botao(&d, QStringLiteral("Tentar novamente"))->click();
  ASSERT_TRUE(esperar([&] { return s->estado() == Estado::Pronto; }));
  // One install in total, so it came from the retry and the refused attempt added none.
  EXPECT_EQ(instalacoes, 1);

  // From the error state a click outside forgets the update.
  servidor.definirPacote("x");
  // The first service is now in the ready state, which can't be dismissed, so the error state is
  // reached again with a new one. The one-byte package fails against the signature still
  // published.
  auto s2 = servico();
  DialogoAtualizacao d2(*s2, &janela);
  s2->checkNow(true);
  ASSERT_TRUE(esperar([&] { return s2->estado() == Estado::Disponivel; }));
  s2->instalar();
  ASSERT_TRUE(esperar([&] { return s2->estado() == Estado::Erro; }));
  // The dialog covers the window, so its corner lies outside the panel. Unlike the downloading and
  // ready states, the error state accepts this click: the service returns to idle and drops the
  // update.
  QTest::mouseClick(&d2, Qt::LeftButton, {}, QPoint(4, 4));
  EXPECT_EQ(s2->estado(), Estado::Ocioso);
  EXPECT_FALSE(s2->atualizacao());
  EXPECT_FALSE(d2.isVisible());
}

TEST_F(Atualizacao, WithoutTheUpdaterSectionNothingIsChecked) {
  // A null facility means there is no updater; the start-up check must then return without
  // starting anything or raising a notice.
  ServicoAtualizacao s(nullptr);
  s.definirNotificacoes(notificacoes);
  s.verificarNoInicio();
  EXPECT_FALSE(s.checking());
  EXPECT_EQ(s.estado(), Estado::Ocioso);
  EXPECT_TRUE(avisos().isEmpty());
}

TEST_F(Atualizacao, SettingsPanelScreenshotAndThemeButtons) {
  auto s = servico();
  DialogoConfiguracoes cfg(
      nlohmann::ordered_json::parse(
          R"({"first_name": "Ana", "last_name": "Souza", "username": "ana", "email": "ana@exemplo.com.br"})"),
      nlohmann::ordered_json::parse(R"({"id": 1, "name": "Formaturas Demo"})"), s.get(), &janela);
  cfg.abrir();
  // Here the name is joined from first and last name, while the data in the earlier settings test
  // has a single name field.
  EXPECT_EQ(cfg.textoNome(), QStringLiteral("Ana Souza"));
  EXPECT_EQ(cfg.textoUsuario(), QStringLiteral("@ana"));
  EXPECT_EQ(cfg.valorEmail(), QStringLiteral("ana@exemplo.com.br"));
  EXPECT_EQ(cfg.valorWorkspace(), QStringLiteral("Formaturas Demo"));
  EXPECT_EQ(cfg.valorAplicativo(), QStringLiteral("Quarvo Importador · v0.3.0"));
  EXPECT_TRUE(cfg.botaoTema(2)->isChecked());  // "Escuro"
  QTest::mouseClick(cfg.botaoTema(1), Qt::LeftButton);
  // The choice is stored during the click, with no save step, and the buttons exclude each other.
  EXPECT_EQ(quarvo::teste::temaGuardado(), "light");
  EXPECT_TRUE(cfg.botaoTema(1)->isChecked());
  EXPECT_FALSE(cfg.botaoTema(2)->isChecked());
  quarvo::teste::salvarCapturas(&janela, QStringLiteral("configuracoes"), [&] { cfg.abrir(); });
  QTest::mouseClick(&cfg, Qt::LeftButton, {}, QPoint(4, 4));
  EXPECT_FALSE(cfg.isVisible());

  // With empty data and no service the panel must still be built, using a generic name and dashes
  // for the missing values.
  DialogoConfiguracoes semDados(nlohmann::ordered_json::object(), nlohmann::ordered_json::object(), nullptr,
                                &janela);
  EXPECT_EQ(semDados.textoNome(), QStringLiteral("Usuário"));
  EXPECT_EQ(semDados.valorEmail(), QStringLiteral("-"));
  EXPECT_EQ(semDados.valorWorkspace(), QStringLiteral("-"));
}

}  // namespace
