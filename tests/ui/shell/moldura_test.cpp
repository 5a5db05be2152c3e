// The frame: top bar, user button and menu, the "Histórico" badge, sections and navigation
// requests, the command palette and the home screen.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include "../apoio/apoio_ui.h"
#include "falsos.h"
#include "nucleo/catalogo/catalogo.h"
#include "nucleo/comum/texto.h"
#include "ui/kit/avatar.h"
#include "ui/kit/etiquetas.h"
#include "ui/kit/painel.h"
#include "ui/shell/dialogo_configuracoes.h"
#include "ui/shell/moldura.h"
#include "ui/shell/paleta_comandos.h"
#include "ui/shell/regras_exibicao.h"
#include "ui/shell/tela_inicio.h"

using namespace quarvo::ui;
using nlohmann::ordered_json;
using quarvo::teste::esperar;

namespace {

// Each test fills dados first and then calls criar, because the frame starts reading as soon as it
// is built. The frame lives in the test body as a local, so it is gone before the fixture members
// its callbacks use.
class Frame : public ::testing::Test {
 protected:
  void SetUp() override {
    quarvo::teste::iniciarTemaTeste();
    dados = std::make_shared<quarvo::teste::DadosFalsos>();
    assistente = std::make_shared<quarvo::teste::AssistenteFalso>();
  }

  std::unique_ptr<Moldura> criar(
      ordered_json user =
          ordered_json::parse(R"({"name": "Ana Souza", "username": "ana", "email": "ana@exemplo.com.br"})")) {
    Moldura::Contexto c;
    c.user = std::move(user);
    c.tenant = ordered_json::parse(R"({"id": 1, "name": "Formaturas Demo"})");
    c.dados = dados;
    c.assistente = assistente;
    // Signing out only counts here; no login screen exists in this fixture, so the tests check the
    // number of calls.
    c.sair = [this] { ++saidas; };
    auto m = std::make_unique<Moldura>(std::move(c));
    m->resize(1280, 840);
    m->show();
    // Qt gives keyboard focus only to widgets of the active window; without this the hasFocus
    // check and the focus-loss test would depend on the desktop.
    QApplication::setActiveWindow(m.get());
    esperar([&] { return badgeLido; }, 1);
    return m;
  }

  std::shared_ptr<quarvo::teste::DadosFalsos> dados;
  std::shared_ptr<quarvo::teste::AssistenteFalso> assistente;
  int saidas = 0;
  bool badgeLido = false;
};

// Flattens the visible actions to "group/label", for example "Ir para/Início", so one list
// comparison covers group, label and order together.
QStringList rotulos(const PaletaComandos& p) {
  QStringList r;
  for (const auto& a : p.visiveis()) r << a.grupo + QStringLiteral("/") + a.rotulo;
  return r;
}

// Empty strings and a JSON null both count as no name, and the email is not used in their place.
// The initials come from the fallback word itself: "Usuário" gives "US".
TEST_F(Frame, UserWithoutAnyNameIsUsuarioWithInitialsUS) {
  auto m =
      criar(ordered_json::parse(R"({"name": "", "first_name": null, "username": "", "email": "x@y.com"})"));
  EXPECT_EQ(m->nomeExibido(), QStringLiteral("Usuário"));
  EXPECT_EQ(m->avatar()->iniciais(), QStringLiteral("US"));
  EXPECT_FALSE(m->avatar()->temImagem());
}

// A path that starts with a slash gets the dashboard address in front, while a full https address
// is kept as given. The requested address is read from a property, so the test does not depend on
// an image arriving.
TEST_F(Frame, AvatarPathIsAskedFromTheDashboardAddress) {
  auto m = criar(ordered_json::parse(R"({"name": "Ana", "avatar_url": "/uploads/ana.png"})"));
  EXPECT_EQ(m->avatar()->property("enderecoAvatar").toString().toStdString(),
            enderecoPainelWeb() + "/uploads/ana.png");
  auto m2 = criar(ordered_json::parse(R"({"name": "Ana", "avatar_url": "https://cdn.exemplo.com/a.png"})"));
  EXPECT_EQ(m2->avatar()->property("enderecoAvatar").toString(),
            QStringLiteral("https://cdn.exemplo.com/a.png"));
}

// The badge follows section changes, not the data itself. The test therefore changes the list,
// shows that the number stays, and only then changes section.
TEST_F(Frame, HistoryBadgeIsReadOnEverySectionChangeAndDisappearsAtZero) {
  dados->definirJobs(
      {quarvo::teste::job("7", "Formandos", "formandos"), quarvo::teste::job("8", "", "parcelas")});
  auto m = criar();
  ASSERT_TRUE(esperar([&] { return m->badgeHistorico()->numero() == 2; }));
  EXPECT_TRUE(m->badgeHistorico()->isVisible());
  // The last resumable job is continued to the end; the badge changes with the next section.
  dados->definirJobs({});
  // Leaves time for an unwanted refresh to show itself: the list is already empty, yet the badge
  // must still say 2.
  QTest::qWait(50);
  EXPECT_EQ(m->badgeHistorico()->numero(), 2);
  // The spy is made before the click, so the signal cannot be missed if the read ends quickly.
  QSignalSpy lido(m.get(), &Moldura::badgeAtualizado);
  QTest::mouseClick(m->botaoSecao(QStringLiteral("historico")), Qt::LeftButton);
  ASSERT_TRUE(esperar([&] { return lido.count() > 0; }));
  EXPECT_EQ(m->badgeHistorico()->numero(), 0);
  EXPECT_FALSE(m->badgeHistorico()->isVisible());
  // A failing list counts as zero.
  dados->definirJobs({quarvo::teste::job("9", "Contratos", "contratos")});
  // One job is in the list, so a successful read would give 1; only the failure can give 0.
  dados->falhar = true;
  // Drops the earlier emission. The badge was already at 0, so the new signal is the only proof
  // that a second read has finished.
  lido.clear();
  m->irPara(QStringLiteral("inicio"));
  ASSERT_TRUE(esperar([&] { return lido.count() > 0; }));
  EXPECT_EQ(m->badgeHistorico()->numero(), 0);
}

// Pins the starting section, the order and wording of the section buttons, and what a section
// without a screen shows. Checking that "inicio" is unchecked afterwards makes sure that only the
// section in use looks selected.
TEST_F(Frame, SectionsStartAtHomeAndMissingScreensShowAnEmptyState) {
  auto m = criar();
  EXPECT_EQ(m->secao(), QStringLiteral("inicio"));
  EXPECT_TRUE(m->botaoSecao(QStringLiteral("inicio"))->isChecked());
  QStringList textos;
  for (const auto& s : Moldura::secoes()) textos << m->botaoSecao(s)->text();
  EXPECT_EQ(textos, (QStringList{QStringLiteral("Início"), QStringLiteral("Importar dados"),
                                 QStringLiteral("Conciliação"), QStringLiteral("Histórico"),
                                 QStringLiteral("Diagnóstico")}));
  QTest::mouseClick(m->botaoSecao(QStringLiteral("diagnostico")), Qt::LeftButton);
  EXPECT_EQ(m->secao(), QStringLiteral("diagnostico"));
  EXPECT_TRUE(m->botaoSecao(QStringLiteral("diagnostico"))->isChecked());
  EXPECT_FALSE(m->botaoSecao(QStringLiteral("inicio"))->isChecked());
  // The empty state is found by its object name, so renaming that widget breaks this check
  // although the screen looks the same.
  EXPECT_NE(m->findChild<QWidget*>(QStringLiteral("SecaoIndisponivel")), nullptr);
  EXPECT_EQ(m->botaoBusca()->text(), QStringLiteral("Buscar destino ou ação"));
  EXPECT_EQ(m->textoAtalho(), QStringLiteral("Ctrl+K"));
}

// Each request must both change the section and pass its argument on: to the wizard for templates
// and conciliation loads, or into jobPedido for the history. Looking only at the last recorded
// call lets the requests share one frame.
TEST_F(Frame, NavigationRequests) {
  auto m = criar();
  m->novaImportacao();
  EXPECT_EQ(m->secao(), QStringLiteral("importar"));
  EXPECT_EQ(assistente->chamadas.back(), "reiniciar");

  // Goes home first; otherwise the frame would already be on "importar" and a refused template
  // could not be told from an accepted one.
  m->irPara(QStringLiteral("inicio"));
  assistente->aceitarTemplate = false;
  // A refusal by the wizard must leave the user where they were; the same id is accepted a few
  // lines later and then changes the section.
  m->usarTemplate(QStringLiteral("3"));
  EXPECT_EQ(m->secao(), QStringLiteral("inicio"));
  assistente->aceitarTemplate = true;
  m->usarTemplate(QStringLiteral("3"));
  EXPECT_EQ(m->secao(), QStringLiteral("importar"));
  EXPECT_EQ(assistente->chamadas.back(), "aplicarTemplate:3");

  m->abrirHistorico(QStringLiteral("7"));
  EXPECT_EQ(m->secao(), QStringLiteral("historico"));
  EXPECT_EQ(m->jobPedido(), QStringLiteral("7"));

  m->adicionarCargaConciliacao(QStringLiteral("5"), QStringLiteral("Turmas e formandos"));
  EXPECT_EQ(m->secao(), QStringLiteral("importar"));
  EXPECT_EQ(assistente->chamadas.back(), "definirConciliacao:5:Turmas e formandos");
}

// The button toggles the menu, and losing focus closes it after a delay. Both ways of closing are
// tested in turn, each starting from an open menu.
TEST_F(Frame, UserMenuOpensOnPressAndClosesShortlyAfterTheButtonLosesFocus) {
  auto m = criar();
  QTest::mouseClick(m->botaoUsuario(), Qt::LeftButton);
  ASSERT_TRUE(m->menuUsuario()->isVisible());
  QStringList textos;
  for (auto* l : m->menuUsuario()->findChildren<QLabel*>()) textos << l->text();
  EXPECT_TRUE(textos.contains(QStringLiteral("Ana Souza")));
  EXPECT_TRUE(textos.contains(QStringLiteral("ana@exemplo.com.br")));
  QTest::mouseClick(m->botaoUsuario(), Qt::LeftButton);
  EXPECT_FALSE(m->menuUsuario()->isVisible());

  QTest::mouseClick(m->botaoUsuario(), Qt::LeftButton);
  ASSERT_TRUE(m->menuUsuario()->isVisible());
  m->botaoBusca()->setFocus();  // focus leaves the user button
  // The two waits bracket the delay: the menu must still be open after 60 ms and must close within
  // the 400 ms wait that follows. A change to the delay has to stay inside that window.
  QTest::qWait(60);
  EXPECT_TRUE(m->menuUsuario()->isVisible());
  EXPECT_TRUE(esperar([&] { return !m->menuUsuario()->isVisible(); }, 400));

  // "Sair" signs out.
  QTest::mouseClick(m->botaoUsuario(), Qt::LeftButton);
  // Finds the item by its visible text. The count of exactly 1 then shows that the item was found
  // and that one press signs out once.
  for (auto* b : m->menuUsuario()->findChildren<QPushButton*>())
    if (b->text() == QStringLiteral("Sair")) QTest::mouseClick(b, Qt::LeftButton);
  EXPECT_EQ(saidas, 1);
}

// Ctrl+K opens the palette but must not restart it while it is open. Closing and reopening is what
// empties the query.
TEST_F(Frame, PaletteOpensWithCtrlKAndKeepsItsStateWhenPressedAgain) {
  auto m = criar();
  PaletaComandos* p = m->paleta();
  // The key goes to the user button, not to the palette, so the shortcut has to work while another
  // widget of the frame receives the keys.
  QTest::keyClick(m->botaoUsuario(), Qt::Key_K, Qt::ControlModifier);
  ASSERT_TRUE(p->aberta());
  EXPECT_TRUE(p->campo()->text().isEmpty());
  EXPECT_EQ(p->selecionada(), 0);
  EXPECT_TRUE(p->campo()->hasFocus());
  EXPECT_EQ(p->campo()->placeholderText(), QStringLiteral("Buscar destino, seção ou ação…"));
  // Empty query: the first 40 actions, groups in order.
  ASSERT_EQ(p->visiveis().size(), 34u);  // 1 + 3 + 30 destinations
  // Only the fixed actions are compared by name; the destinations after them come from the catalog
  // and change with it.
  EXPECT_EQ(rotulos(*p).mid(0, 4),
            (QStringList{QStringLiteral("Ações/Nova importação"), QStringLiteral("Ir para/Início"),
                         QStringLiteral("Ir para/Importar dados"), QStringLiteral("Ir para/Histórico")}));
  EXPECT_EQ(p->visiveis()[0].descricao, QStringLiteral("Começa do zero"));
  EXPECT_EQ(p->textoRodape(), QStringLiteral("34 resultado(s)"));

  // Typing and moving down first gives the palette a state that a restart would lose; the text and
  // the row are saved and compared after the second Ctrl+K.
  QTest::keyClicks(p->campo(), QStringLiteral("hist"));
  QTest::keyClick(p->campo(), Qt::Key_Down);
  const QString consulta = p->campo()->text();
  const int selecionada = p->selecionada();
  QTest::keyClick(p->campo(), Qt::Key_K, Qt::ControlModifier);
  EXPECT_TRUE(p->aberta());
  EXPECT_EQ(p->campo()->text(), consulta);
  EXPECT_EQ(p->selecionada(), selecionada);

  QTest::keyClick(p->campo(), Qt::Key_Escape);
  EXPECT_FALSE(p->aberta());
  // Reopening empties the query.
  QTest::mouseClick(m->botaoBusca(), Qt::LeftButton);
  ASSERT_TRUE(p->aberta());
  EXPECT_TRUE(p->campo()->text().isEmpty());
  // A press outside closes it.
  QTest::mouseClick(p, Qt::LeftButton, {}, QPoint(5, p->height() - 5));
  EXPECT_FALSE(p->aberta());
}

// Accents and case are ignored on both sides of the match. The second half makes sure that a
// destination found by the catalog only through one of its fields does not appear without a
// visible reason.
TEST_F(Frame, PaletteMatchesWithoutAccentsAndOnlyOnNameGroupOrDescription) {
  auto m = criar();
  PaletaComandos* p = m->paleta();
  for (const char* consulta : {"histórico", "historico", "HISTORICO"}) {
    m->abrirPaleta();
    p->campo()->setText(QString::fromUtf8(consulta));  // keyClicks is ASCII-only
    EXPECT_TRUE(rotulos(*p).contains(QStringLiteral("Ir para/Histórico"))) << consulta;
    p->fechar();
  }

  // "cpf": the catalog search also matches field labels; the palette keeps only actions whose
  // own texts contain it.
  m->abrirPaleta();
  QTest::keyClicks(p->campo(), QStringLiteral("cpf"));
  const auto& cat = quarvo::catalogo::catalogoEmbutido();
  // The expected count is worked out from the embedded catalog, so adding destinations does not
  // require editing a number here.
  const auto porBusca = quarvo::catalogo::filtrarCatalogo(cat, "cpf");
  std::size_t esperados = 0;
  // The palette offers 30 destinations at most, so hits after the thirtieth are not counted. With
  // 45 catalog hits, for example, only the first 30 would be checked for their own text.
  for (std::size_t i = 0; i < porBusca.size() && i < 30; ++i) {
    // Joins the texts a destination shows: its name, the palette group and the catalog group.
    // Normalizing them matches the accent-free comparison of the palette.
    const std::string texto =
        quarvo::comum::chaveSemAcentos(porBusca[i]->nome + " importar para " + porBusca[i]->grupo);
    if (texto.find("cpf") != std::string::npos) ++esperados;
  }
  // Without at least one hit by field alone, the next check would pass even if the palette did no
  // filtering of its own.
  EXPECT_GT(porBusca.size(), esperados);  // the fixture matters: some match only by a field
  EXPECT_EQ(p->visiveis().size(), esperados);
  for (const auto& a : p->visiveis()) {
    // Checks each row separately, since an equal count could still hide a wrong row that replaced
    // a right one.
    const std::string t = quarvo::comum::chaveSemAcentos((a.rotulo + a.grupo + a.descricao).toStdString());
    EXPECT_NE(t.find("cpf"), std::string::npos) << a.rotulo.toStdString();
  }
  p->fechar();

  m->abrirPaleta();
  // A word that matches nothing brings up the hint with example searches, and the footer still
  // counts, showing zero.
  QTest::keyClicks(p->campo(), QStringLiteral("xyzzy"));
  EXPECT_TRUE(p->visiveis().empty());
  EXPECT_TRUE(p->mostrandoNadaEncontrado());
  EXPECT_EQ(p->findChild<QLabel*>(QStringLiteral("DicaNadaEncontrado"))->text(),
            QStringLiteral("Tente \"formando\", \"parcela\", \"produto\" ou \"histórico\"."));
  EXPECT_EQ(p->textoRodape(), QStringLiteral("0 resultado(s)"));
  p->fechar();
}

// The selection moves one row per key press and does not wrap at either end. Return and the
// keypad's Enter both run the selected action and close the palette.
TEST_F(Frame, PaletteKeysAndMouseRunActions) {
  auto m = criar();
  PaletaComandos* p = m->paleta();
  m->abrirPaleta();
  QTest::keyClick(p->campo(), Qt::Key_Up);  // stops at the top
  EXPECT_EQ(p->selecionada(), 0);
  // From row 0, "Nova importação", two presses pass "Início" and land on row 2, "Importar dados".
  QTest::keyClick(p->campo(), Qt::Key_Down);
  QTest::keyClick(p->campo(), Qt::Key_Down);
  EXPECT_EQ(p->visiveis()[p->selecionada()].rotulo, QStringLiteral("Importar dados"));
  QTest::keyClick(p->campo(), Qt::Key_Return);
  EXPECT_FALSE(p->aberta());
  EXPECT_EQ(m->secao(), QStringLiteral("importar"));

  // A destination: the wizard gets it and the section is "importar".
  m->irPara(QStringLiteral("inicio"));
  m->abrirPaleta();
  QTest::keyClicks(p->campo(), QStringLiteral("formand"));
  const int n = static_cast<int>(p->visiveis().size());
  int destino = -1;
  // Actions of other groups may match the text too, so the first row of the destination group is
  // searched for instead of assuming row 0.
  for (int i = 0; i < n && destino < 0; ++i)
    if (p->visiveis()[i].grupo == QStringLiteral("Importar para")) destino = i;
  // Stops the test here when no destination matched, since the index is used to read a row below.
  ASSERT_GE(destino, 0);
  // Presses more often than there are rows. With 5 rows, 8 presses must end on row 4, and the same
  // number upwards brings the selection back to row 0.
  for (int i = 0; i < n + 3; ++i) QTest::keyClick(p->campo(), Qt::Key_Down);
  EXPECT_EQ(p->selecionada(), n - 1);  // stops at the end
  for (int i = 0; i < n + 3; ++i) QTest::keyClick(p->campo(), Qt::Key_Up);
  for (int i = 0; i < destino; ++i) QTest::keyClick(p->campo(), Qt::Key_Down);
  // The first eight characters of the action id are a prefix and the rest is the destination key.
  // It is read while the palette still lists the row, before Enter closes it.
  const std::string chave = p->visiveis()[destino].id.mid(8).toStdString();
  QTest::keyClick(p->campo(), Qt::Key_Enter);
  EXPECT_FALSE(p->aberta());
  EXPECT_EQ(m->secao(), QStringLiteral("importar"));
  EXPECT_EQ(assistente->chamadas.back(), "escolherDestino:" + chave);
}

// Fills both lists before the frame is built and checks the home screen as the user reads it, with
// numbers and dates in Brazilian format.
TEST_F(Frame, HomeShowsStatisticsInterruptedImportsAndRecentTemplates) {
  dados->definirJobs(
      {quarvo::teste::job("7", "Formandos", "formandos"), quarvo::teste::job("8", "", "parcelas")});
  // Eight templates exceed the limit of six shown. The first is the only favorite and the second
  // has no description, so each special case appears once among the visible ones; usage counts run
  // from 1200 to 1207.
  for (int i = 0; i < 8; ++i) {
    TemplateResumo t;
    t.id = std::to_string(i + 1);
    t.nome = "Modelo " + std::to_string(i + 1);
    t.descricao = i == 1 ? "" : "Carga mensal";
    t.destinoChave = "formandos";
    t.favorito = i == 0;
    t.usos = 1200 + i;
    dados->modelos.push_back(t);
  }
  auto m = criar();
  TelaInicio* inicio = m->inicio();
  // Waits for the panel because the lists arrive after the frame is shown; the checks below would
  // otherwise see an empty screen.
  ASSERT_TRUE(esperar([&] { return inicio->painelTemplates()->isVisible(); }));
  const auto est = quarvo::catalogo::estatisticasCatalogo(quarvo::catalogo::catalogoEmbutido());
  EXPECT_EQ(inicio->linhaEstatisticas(),
            QStringLiteral("%1 destinos em %2 módulos · CSV, TXT, Excel, ODS e JSON")
                .arg(est.destinos)
                .arg(est.modulos));
  EXPECT_TRUE(inicio->painelInterrompidas()->isVisible());
  QStringList textos;
  for (auto* l : inicio->painelInterrompidas()->findChildren<QLabel*>()) textos << l->text();
  EXPECT_TRUE(textos.contains(QStringLiteral("Formandos")));
  EXPECT_TRUE(textos.contains(QStringLiteral("parcelas")));  // no name: the key
  EXPECT_TRUE(textos.contains(QStringLiteral("12.480")));
  EXPECT_TRUE(textos.contains(QStringLiteral("05 de mar. de 2026")));
  // Six templates at most; the line with the key when there is no description.
  int modelos = 0;
  QStringList linhas;
  for (auto* b : inicio->painelTemplates()->findChildren<QPushButton*>()) {
    // The panel may hold other buttons, so only those with the template card's variant are
    // counted.
    if (b->property("variante").toString() != QStringLiteral("opcao")) continue;
    ++modelos;
    for (auto* l : b->findChildren<QLabel*>()) linhas << l->text();
  }
  EXPECT_EQ(modelos, 6);
  EXPECT_TRUE(linhas.contains(QStringLiteral("Carga mensal · usado 1.200x")));
  // Template 2 has no description and 1200 + 1 uses, so its line starts with the destination key
  // and shows 1.201.
  EXPECT_TRUE(linhas.contains(QStringLiteral("formandos · usado 1.201x")));
  // A single tag is expected because only one of the templates is a favorite.
  EXPECT_EQ(inicio->painelTemplates()->findChildren<quarvo::ui::kit::Tag*>().size(), 1);
  quarvo::teste::salvarCapturas(m.get(), QStringLiteral("inicio"));

  // "Retomar" opens the history with that job.
  QPushButton* retomar = nullptr;
  for (auto* b : inicio->painelInterrompidas()->findChildren<QPushButton*>())
    if (b->text() == QStringLiteral("Retomar")) {
      retomar = b;
      // The first button belongs to the first job in the list, which is why job 7 is expected
      // below.
      break;
    }
  ASSERT_NE(retomar, nullptr);
  QTest::mouseClick(retomar, Qt::LeftButton);
  EXPECT_EQ(m->secao(), QStringLiteral("historico"));
  EXPECT_EQ(m->jobPedido(), QStringLiteral("7"));
}

// The two lists are loaded independently: a failure of the jobs hides only the interrupted
// imports, and the templates stay visible.
TEST_F(Frame, HomeShowsEachListThatLoadsAndHidesOneThatFails) {
  dados->definirJobs({quarvo::teste::job("7", "Formandos", "formandos")});
  TemplateResumo t;
  t.id = "1";
  t.nome = "Modelo";
  t.destinoChave = "formandos";
  dados->modelos.push_back(t);
  // The first two fields are the failures to switch on, the last two the panels that must then be
  // visible. Of the four combinations three are listed, since a total failure already includes the
  // jobs.
  struct Caso {
    bool falhaTudo, falhaJobs, interrompidas, templates;
  };
  for (const Caso c :
       {Caso{false, false, true, true}, Caso{false, true, false, true}, Caso{true, false, false, false}}) {
    // Adds the two flags to a failure message; "01" means that only the jobs' list was failing.
    SCOPED_TRACE(::testing::Message() << c.falhaTudo << c.falhaJobs);
    dados->falhar = c.falhaTudo;
    dados->falharJobs = c.falhaJobs;
    // Each case builds a new frame after the flags are set, so nothing loaded in an earlier case
    // can remain on screen.
    auto m = criar();
    QSignalSpy recarregado(m->inicio(), &TelaInicio::recarregado);
    m->inicio()->recarregar();
    // The signal may come from the first load or from the explicit one. Both ran with the same
    // flags, so the result is the same.
    ASSERT_TRUE(esperar([&] { return recarregado.count() > 0; }));
    EXPECT_EQ(m->inicio()->painelInterrompidas()->isVisible(), c.interrompidas);
    EXPECT_EQ(m->inicio()->painelTemplates()->isVisible(), c.templates);
    if (c.falhaTudo) quarvo::teste::salvarCapturas(m.get(), QStringLiteral("inicio-vazio"));
  }
}

// Types a query so that the picture shows a filtered list rather than the full one.
TEST_F(Frame, PaletteScreenshot) {
  auto m = criar();
  m->abrirPaleta();
  QTest::keyClicks(m->paleta()->campo(), QStringLiteral("form"));
  quarvo::teste::salvarCapturas(m.get(), QStringLiteral("paleta"));
}

}  // namespace
