// The destination step against the stand-in platform and a real store: search, availability,
// the class selector in every answer shape, the warning, the model spreadsheet, the templates
// of the destination, and a platform that is down or answers garbage.
#include "ui/catalogo/tela_destino.h"

#include <gtest/gtest.h>

#include <QAccessible>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QToolTip>
#include <filesystem>
#include <fstream>

#include "../apoio/ambiente_assistente.h"
#include "nucleo/banco/templates.h"
#include "nucleo/catalogo/catalogo.h"
#include "nucleo/comum/texto.h"
#include "semente_catalogo.h"
#include "ui/assistente/tela_assistente.h"
#include "ui/catalogo/lista_destinos.h"
#include "ui/kit/estado_vazio.h"
#include "ui/kit/painel.h"
#include "ui/leitura/botao_baixar_modelo.h"

using namespace quarvo;
using namespace quarvo::ui;
using quarvo::teste::esperar;
using quarvo::teste::Json;

namespace {

class Destino : public ::testing::Test {
 protected:
  // A fatal assertion inside abrir only leaves abrir, but googletest then skips the test body, so
  // no test runs with a null tela.
  void SetUp() override { abrir(); }
  void TearDown() override {
    amb.reset();
    // The path chooser is static and outlives the fixture. Tests install lambdas that capture
    // their locals by reference, so one left behind would read dead variables in a later test. The
    // empty path put here is what a cancelled dialog gives.
    BotaoBaixarModelo::definirEscolhaCaminho([](QWidget*, const QString&) { return QString(); });
  }

  // Opens the wizard on its first step and waits for the availability answer.
  void abrir() {
    // The old environment is destroyed before the next is built. The assignment below alone would
    // build the new one first, and two windows would be alive together for a moment.
    amb.reset();
    amb = std::make_unique<teste::AmbienteAssistente>(teste::plataformaAssistente(teste::sementeCatalogo()));
    // The old screen went with its window; cleared here, the pointer stays null instead of
    // dangling if an assertion below leaves early.
    tela = nullptr;
    amb->moldura->irPara(QStringLiteral("importar"));
    auto* assistente = amb->moldura->findChild<TelaAssistente*>();
    ASSERT_NE(assistente, nullptr);
    tela = qobject_cast<TelaDestino*>(assistente->telaPasso(QStringLiteral("destino")));
    ASSERT_NE(tela, nullptr);
    QSignalSpy lida(tela, &TelaDestino::disponibilidadeAplicada);
    // wait runs the event loop for up to 15 s. The spy counts only signals emitted after it was
    // attached, so this relies on the answer being delivered from the event loop and not inside
    // irPara.
    ASSERT_TRUE(lida.count() > 0 || lida.wait(15000));
  }

  ListaDestinos* lista() const { return tela->listaDestinos(); }
  // Looked up anew for each use, because a QModelIndex should not be kept across changes to the
  // model such as those a search makes.
  QModelIndex indice(const char* chave) const { return tela->indiceDestino(QString::fromLatin1(chave)); }
  // An invalid index gives an empty QVariant, which converts to 0 and so reads as not marked.
  static bool marcado(const QModelIndex& i) { return i.data(Qt::CheckStateRole).toInt() == Qt::Checked; }
  // What a screen reader finds for the item.
  QAccessibleInterface* acessivel(const QModelIndex& i) const {
    QAccessibleInterface* l = QAccessible::queryAccessibleInterface(lista());
    // The list has a single column, so the row alone picks the cell. The result is null when the
    // list offers no table interface, and Qt keeps ownership of it.
    return l && l->tableInterface() ? l->tableInterface()->cellAt(i.row(), 0) : nullptr;
  }

  // Pressed with the mouse, where the card is drawn.
  void escolher(const char* chave) {
    const QModelIndex i = indice(chave);
    // This only leaves escolher; the calling test goes on and fails at its own checks. The key in
    // the message tells which call it was.
    ASSERT_TRUE(i.isValid()) << chave;
    // visualRect is in viewport coordinates, so the click has to go to the viewport and not to the
    // list widget itself. It is sent to disabled cards too, which lets a test check that pressing
    // them has no effect.
    QTest::mouseClick(lista()->viewport(), Qt::LeftButton, {}, lista()->visualRect(i).center());
  }

  // Includes the "Selecione a turma…" entry at index 0, so the size is the number of classes plus
  // one.
  QStringList opcoesTurma() const {
    QStringList r;
    for (int i = 0; i < tela->seletorTurma()->count(); ++i) r << tela->seletorTurma()->itemText(i);
    return r;
  }

  shell::ImportacaoProvider& estado() { return *amb->estado; }

  // Owns the window, the store access and the state that the helpers above reach into.
  std::unique_ptr<teste::AmbienteAssistente> amb;
  TelaDestino* tela = nullptr;
};

// The expected figures and keys are computed with the core's own catalog functions, so a larger
// catalog does not break the test; what it checks is that the screen agrees with the core.
TEST_F(Destino, SearchFiltersOnEveryKeystrokeAndUnavailableDestinationsCannotBeChosen) {
  EXPECT_TRUE(tela->campoBusca()->hasFocus());
  const auto est = catalogo::estatisticasCatalogo(catalogo::catalogoEmbutido());
  EXPECT_EQ(tela->subtitulo()->text(),
            QStringLiteral("%1 destinos em %2 módulos, %3 campos mapeáveis")
                .arg(est.destinos)
                .arg(est.modulos)
                .arg(QString::fromStdString(comum::agruparMilhares(static_cast<long long>(est.campos)))));
  // Before anything is typed the list holds every destination, unavailable ones included: they are
  // shown disabled, not hidden.
  EXPECT_EQ(tela->destinosVisiveis().size(), static_cast<qsizetype>(est.destinos));

  // The unavailable module: disabled, tagged, with its tooltip shown over it and read out;
  // pressing it chooses nothing.
  const QModelIndex kids = indice("kids_criancas");
  ASSERT_TRUE(kids.isValid());
  EXPECT_FALSE(kids.flags() & Qt::ItemIsEnabled);
  EXPECT_EQ(kids.data(ModeloDestinos::PapelEtiqueta).toString(), QStringLiteral("Indisponível"));
  const QPoint sobreKids = lista()->visualRect(kids).center();
  // The help event is built by hand and sent directly, which avoids hovering and waiting for the
  // tooltip delay. sendEvent is synchronous, so the text can be read on the next line.
  QHelpEvent dica(QEvent::ToolTip, sobreKids, lista()->viewport()->mapToGlobal(sobreKids));
  QApplication::sendEvent(lista()->viewport(), &dica);
  EXPECT_EQ(QToolTip::text(), QStringLiteral("Este módulo não está instalado nesta base"));
  // The tooltip belongs to the whole application, so it is put away before the remaining checks.
  QToolTip::hideText();
  QAccessibleInterface* lido = acessivel(kids);
  ASSERT_NE(lido, nullptr);
  EXPECT_EQ(lido->text(QAccessible::Name), QStringLiteral("Crianças"));
  // The tag and the reason must come first in what is read out; startsWith leaves the rest of the
  // description free.
  EXPECT_TRUE(lido->text(QAccessible::Description)
                  .startsWith(QStringLiteral("Indisponível. Este módulo não está instalado nesta base. ")));
  EXPECT_FALSE(lido->state().selectable);
  escolher("kids_criancas");
  EXPECT_FALSE(estado().destino().has_value());
  // The counterpart: an available card is enabled and carries no tooltip at all.
  EXPECT_TRUE(indice("formandos").flags() & Qt::ItemIsEnabled);
  EXPECT_TRUE(indice("formandos").data(Qt::ToolTipRole).toString().isEmpty());

  // Typed one key at a time, as a user does: the list follows the core's search.
  QTest::keyClicks(tela->campoBusca(), QStringLiteral("parcela"));
  QStringList esperado;
  // Grouping after filtering matters, because the screen lists the cards group by group and the
  // comparison below is sensitive to order.
  for (const auto& g :
       catalogo::agruparCatalogo(catalogo::filtrarCatalogo(catalogo::catalogoEmbutido(), "parcela")))
    for (const auto* d : g.destinos) esperado << QString::fromStdString(d->chave);
  EXPECT_EQ(tela->destinosVisiveis(), esperado);
  // Guards against the comparison above passing with two empty lists.
  EXPECT_TRUE(tela->destinosVisiveis().contains(QStringLiteral("parcelas")));
  EXPECT_FALSE(tela->estadoVazio()->isVisible());
  // keyClicks adds to what is already there, so the search text is now "parcelazzz", which matches
  // nothing.
  QTest::keyClicks(tela->campoBusca(), QStringLiteral("zzz"));
  EXPECT_TRUE(tela->destinosVisiveis().isEmpty());
  EXPECT_TRUE(tela->gruposVisiveis().isEmpty());
  EXPECT_TRUE(tela->estadoVazio()->isVisible());
  EXPECT_EQ(tela->estadoVazio()->titulo(), QStringLiteral("Nenhum destino encontrado"));
  tela->campoBusca()->clear();
  EXPECT_EQ(tela->destinosVisiveis().size(), static_cast<qsizetype>(est.destinos));
}

// Covers the ways of choosing a card without a mouse. Moving and choosing are kept apart: arrows
// change the current index only, while Enter, Space and the accessible action change the import
// state.
TEST_F(Destino, CardsAreReadByNameAndChosenFromTheKeyboardOrTheirAccessibleAction) {
  const auto grupos = catalogo::agruparCatalogo(catalogo::catalogoEmbutido().destinos);
  // One of the key cases below crosses into the second group, so it must exist before grupos[1] is
  // read.
  ASSERT_GE(grupos.size(), 2u);
  const auto& primeiro = grupos[0].destinos;
  ASSERT_EQ(primeiro.size(), 7u);  // rows of 3, 3 and 1 cards
  auto chave = [](const catalogo::Destino* d) { return QString::fromStdString(d->chave); };

  // A screen reader finds a list of headings and cards, each named as it is shown.
  QAccessibleInterface* l = QAccessible::queryAccessibleInterface(lista());
  ASSERT_NE(l, nullptr);
  EXPECT_EQ(l->role(), QAccessible::List);
  EXPECT_EQ(l->text(QAccessible::Name), QStringLiteral("Destinos"));
  // Headings are children of the list as well as cards, one per group, so the count is groups plus
  // destinations.
  EXPECT_EQ(l->childCount(), static_cast<int>(grupos.size() + catalogo::catalogoEmbutido().destinos.size()));
  EXPECT_EQ(l->child(0)->text(QAccessible::Name), QString::fromStdString(grupos[0].grupo));
  EXPECT_FALSE(l->child(0)->state().focusable);
  QAccessibleInterface* cartao = acessivel(tela->indiceDestino(chave(primeiro[1])));
  ASSERT_NE(cartao, nullptr);
  EXPECT_EQ(cartao->text(QAccessible::Name), QString::fromStdString(primeiro[1]->nome));
  EXPECT_TRUE(
      cartao->text(QAccessible::Description).startsWith(QString::fromStdString(primeiro[1]->descricao)));
  EXPECT_TRUE(cartao->state().focusable);

  // Tab from the search enters the list on its first card; the arrows move over the grid the
  // way it is drawn, and never choose.
  QTest::keyClick(tela->campoBusca(), Qt::Key_Tab);
  ASSERT_TRUE(lista()->hasFocus());
  EXPECT_EQ(lista()->currentIndex(), tela->indiceDestino(chave(primeiro[0])));
  // The last card the keyboard may reach: groups are walked in screen order, the unavailable card
  // is skipped, and the last assignment wins. End must stop there even if the unavailable card
  // were drawn last.
  const QString ultimo = [&] {
    QString r;
    for (const auto& g : grupos)
      for (const auto* d : g.destinos)
        if (d->chave != "kids_criancas") r = chave(d);
    return r;
  }();
  struct Caso {
    std::vector<Qt::Key> teclas;
    QString esperado;
  };
  // Positions in the first group are 0 1 2, 3 4 5 and 6. Right, Down, Down goes 0, 1, 4, 6,
  // because the last row has no second column. Three Downs go 0, 3, 6 and then to the first card
  // of the next group. Three Rights go 0, 1, 2, 3, continuing on the next row. Left on the first
  // card stays put.
  const std::vector<Caso> casos = {
      {{Qt::Key_Right}, chave(primeiro[1])},
      {{Qt::Key_Left}, chave(primeiro[0])},
      {{Qt::Key_Down}, chave(primeiro[3])},
      {{Qt::Key_Right, Qt::Key_Down, Qt::Key_Down}, chave(primeiro[6])},           // a shorter row
      {{Qt::Key_Down, Qt::Key_Down, Qt::Key_Down}, chave(grupos[1].destinos[0])},  // past a heading
      {{Qt::Key_Down, Qt::Key_Up}, chave(primeiro[0])},
      {{Qt::Key_Right, Qt::Key_Right, Qt::Key_Right}, chave(primeiro[3])},
      {{Qt::Key_End}, ultimo},
      {{Qt::Key_PageDown, Qt::Key_PageUp}, chave(primeiro[0])},
  };
  for (const Caso& c : casos) {
    // Home puts each case back on the first card, so the cases do not depend on each other's
    // order.
    QTest::keyClick(lista(), Qt::Key_Home);
    for (Qt::Key k : c.teclas) QTest::keyClick(lista(), k);
    EXPECT_EQ(lista()->currentIndex().data(ModeloDestinos::PapelChave).toString(), c.esperado)
        << "teclas: " << c.teclas.size() << " até " << c.esperado.toStdString();
  }
  EXPECT_FALSE(estado().destino().has_value());

  // Enter and Space choose the card with the focus.
  QTest::keyClick(lista(), Qt::Key_Home);
  QTest::keyClick(lista(), Qt::Key_Down);
  QTest::keyClick(lista(), Qt::Key_Return);
  ASSERT_TRUE(estado().destino().has_value());
  EXPECT_EQ(QString::fromStdString(estado().destino()->chave), chave(primeiro[3]));
  EXPECT_TRUE(marcado(tela->indiceDestino(chave(primeiro[3]))));
  QTest::keyClick(lista(), Qt::Key_Right);
  // The current card moved from position 3 to 4, and Space chooses it. Only one destination is
  // held at a time, so the mark on position 3 must go.
  QTest::keyClick(lista(), Qt::Key_Space);
  EXPECT_EQ(QString::fromStdString(estado().destino()->chave), chave(primeiro[4]));
  EXPECT_FALSE(marcado(tela->indiceDestino(chave(primeiro[3]))));

  // The select action of a card chooses it, as a screen reader user does; an unavailable
  // card's does nothing.
  QAccessibleInterface* cursos = acessivel(indice("cursos"));
  ASSERT_NE(cursos, nullptr);
  ASSERT_NE(cursos->actionInterface(), nullptr);
  cursos->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
  // Polled instead of checked at once, so the test does not depend on the action taking effect
  // inside doAction.
  ASSERT_TRUE(esperar([&] { return estado().destino() && estado().destino()->chave == "cursos"; }));
  EXPECT_TRUE(cursos->state().selected);
  EXPECT_TRUE(cursos->state().checked);
  acessivel(indice("kids_criancas"))->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
  // Nothing signals that a choice did not happen, so the event loop gets 50 ms in which a late one
  // would show.
  QTest::qWait(50);
  EXPECT_EQ(estado().destino()->chave, "cursos");
  EXPECT_TRUE(cursos->state().selected);

  // The keyboard does not land on an unavailable card either.
  tela->campoBusca()->setText(QStringLiteral("crian"));
  // The search leaves one available and one unavailable card. Any key that moved away from
  // formandos would have to land on kids_criancas.
  ASSERT_EQ(tela->destinosVisiveis(), (QStringList{"formandos", "kids_criancas"}));
  lista()->setFocus();
  for (Qt::Key k : {Qt::Key_Home, Qt::Key_Right, Qt::Key_Down, Qt::Key_End}) QTest::keyClick(lista(), k);
  EXPECT_EQ(lista()->currentIndex(), indice("formandos"));
  teste::salvarCapturas(amb->janela.get(), QStringLiteral("destino-busca"));
}

// Runs the same choice once for each name of the answer's shape and expects an identical list, so
// the screen must not depend on where in the answer the classes are.
TEST_F(Destino, ClassesInEveryAnswerShapeAreListedCleanedAndChosen) {
  for (const char* formato : {"lista", "turmas", "data", "dados"}) {
    // The checks below sit on the same lines in each pass; this puts the shape's name into any
    // failure message.
    SCOPED_TRACE(formato);
    amb->plataforma().configurar(Json{{"formatoTurmas", formato}});
    abrir();
    // Attached before the choice, because choosing a class-scoped destination is what starts the
    // class read.
    QSignalSpy turmas(tela, &TelaDestino::turmasAplicadas);
    escolher("formandos");
    EXPECT_EQ(estado().destino()->chave, "formandos");
    EXPECT_TRUE(marcado(indice("formandos")));
    // The check mark comes from the model and the selection from the view, so both are verified.
    EXPECT_TRUE(lista()->selectionModel()->isSelected(indice("formandos")));
    ASSERT_TRUE(turmas.wait(15000));
    EXPECT_TRUE(tela->painelEscopo()->isVisible());
    EXPECT_EQ(tela->rotuloTurma()->text(), QStringLiteral("Turma (obrigatória)"));
    EXPECT_EQ(tela->seletorTurma()->accessibleName(), QStringLiteral("Turma (obrigatória)"));
    // Traced from the seed: "Direito — Noturno" loses its dash, and "Engenharia  –  Civil" its
    // dash and extra spaces. The year follows the name after two spaces, whether it came as a
    // number or as "2027", and the institution stands in parentheses when present. The class with
    // only an id becomes "Turma 51". Class 90 belongs to tenant 2 and must not appear.
    EXPECT_EQ(opcoesTurma(),
              (QStringList{"Selecione a turma…", "Medicina 2026  2026 (UFX)", "Direito Noturno  2025",
                           "Engenharia Civil  2027 (Poli)", "Turma 51"}));
  }
  // Looked up only after the loop, since each abrir replaces the window and everything in it.
  auto* assistente = amb->moldura->findChild<TelaAssistente*>();
  EXPECT_EQ(assistente->rotuloMotivo()->text(),
            QStringLiteral("Este destino exige que você selecione a turma"));
  // Chosen from the keyboard, as the selector is operated without a mouse.
  tela->seletorTurma()->setFocus();
  QTest::keyClick(tela->seletorTurma(), Qt::Key_Down);
  // Two presses move from the placeholder at 0 past Medicina at 1 to Direito at 2, which is id 43
  // in the seed.
  QTest::keyClick(tela->seletorTurma(), Qt::Key_Down);
  EXPECT_EQ(estado().turmaId(), std::optional<std::int64_t>(43));
  // The state keeps the cleaned name alone, without the year shown in the selector.
  EXPECT_EQ(estado().turmaNome(), std::optional<std::string>("Direito Noturno"));
  EXPECT_TRUE(assistente->rotuloMotivo()->text().isEmpty());
  teste::salvarCapturas(amb->janela.get(), QStringLiteral("destino-turma"));
  // Back to no class.
  tela->seletorTurma()->activated(0);
  // Picking the placeholder must leave no id at all, not an id of zero. The test emits activated
  // itself, as that is the signal QComboBox reserves for a user's pick.
  EXPECT_EQ(estado().turmaId(), std::nullopt);
  // The class list is kept: another class-scoped destination asks for nothing.
  amb->plataforma().limparLog();
  escolher("contratos");
  // Allows 200 ms for an unwanted request to reach the log, which was emptied just before the
  // choice.
  QTest::qWait(200);
  for (const auto& e : amb->plataforma().log()) EXPECT_NE(e["caminho"], "/api/admin/turmas");
  EXPECT_EQ(opcoesTurma().size(), 5);
}

// Follows one destination through the panels that depend on it. The templates are stored before
// the choice because choosing is what starts their read.
TEST_F(Destino, WarningModelAndTemplatesOfTheChosenDestination) {
  // Two templates for "cursos", one of another destination.
  auto salvar = [&](const char* nome, const char* destinoChave, std::optional<std::string> descricao) {
    banco::DadosTemplate d;
    d.nome = nome;
    d.destino = destinoChave;
    d.descricao = std::move(descricao);
    // The write mode stored here is what the last lines of the test look for in the state once the
    // template is applied.
    d.config = Json::parse(R"({"regras": {"modo": "upsert"}})");
    return banco::salvarTemplate(amb->banco(), d);
  };
  const auto mensal = salvar("Mensal", "cursos", "planilha da secretaria");
  const auto anual = salvar("Anual", "cursos", std::nullopt);
  salvar("Outro", "parcelas", std::nullopt);
  // One template is a favourite and the other has been used once, which gives each a different
  // description and puts the favourite first.
  banco::marcarFavorito(amb->banco(), mensal, true);
  banco::registrarUsoTemplate(amb->banco(), anual);

  escolher("parcelas_unificadas");
  const auto* unificadas = catalogo::destinoPorChave(catalogo::catalogoEmbutido(), "parcelas_unificadas");
  // Fatal, because the optional warning is dereferenced below.
  ASSERT_TRUE(unificadas->aviso);
  EXPECT_TRUE(tela->aviso()->isVisible());
  EXPECT_EQ(tela->aviso()->text(), QString::fromStdString(*unificadas->aviso));
  EXPECT_FALSE(tela->painelEscopo()->isVisible());

  QSignalSpy templates(tela, &TelaDestino::templatesAplicados);
  escolher("cursos");
  // The old warning must vanish with the choice itself, before the templates of the new
  // destination have arrived.
  EXPECT_FALSE(tela->aviso()->isVisible());
  ASSERT_TRUE(templates.wait(15000));
  // The accessor's type does not give access to titulo, so the cast relies on this panel really
  // being a kit::Painel; static_cast does not check it.
  auto* preparo = static_cast<kit::Painel*>(tela->painelPreparo());
  EXPECT_EQ(preparo->titulo()->text(), QStringLiteral("Como preparar o arquivo de Cursos"));
  EXPECT_EQ(tela->botaoModelo()->toolTip(), QStringLiteral("Planilha em branco com as colunas de Cursos"));
  // "Outro" was saved for parcelas and must be left out.
  ASSERT_EQ(tela->botoesTemplates().size(), 2);
  EXPECT_EQ(tela->botoesTemplates()[0]->accessibleName(), QStringLiteral("Mensal"));
  EXPECT_EQ(tela->botoesTemplates()[0]->accessibleDescription(),
            QStringLiteral("Favorito · planilha da secretaria"));
  EXPECT_EQ(tela->botoesTemplates()[1]->accessibleDescription(), QStringLiteral("Usado 1x"));
  teste::salvarCapturas(amb->janela.get(), QStringLiteral("destino"));

  // The model spreadsheet: saved where the dialog says; a folder that cannot take it shows why.
  const std::string caminho = (std::filesystem::path(amb->pasta().toStdString()) / "modelo.xlsx").string();
  // Replaces the file dialog, which would otherwise wait for a person. It captures by reference,
  // so it may only be called while this test's locals are alive.
  BotaoBaixarModelo::definirEscolhaCaminho([&](QWidget*, const QString& sugestao) {
    EXPECT_EQ(sugestao, QStringLiteral("modelo-cursos.xlsx"));
    return QString::fromStdString(caminho);
  });
  QSignalSpy fim(tela->botaoModelo(), &BotaoBaixarModelo::terminado);
  QTest::mouseClick(tela->botaoModelo(), Qt::LeftButton);
  // Checked before the event loop runs again: the work goes on after the click returns, and the
  // disabled button keeps a second click from starting another.
  EXPECT_EQ(tela->botaoModelo()->text(), QStringLiteral("Gerando…"));
  EXPECT_FALSE(tela->botaoModelo()->isEnabled());
  ASSERT_TRUE(fim.wait(15000));
  // The second argument of terminado is the error text; empty means the file was saved.
  EXPECT_TRUE(fim.at(0).at(1).toString().isEmpty());
  // A size over 1000 bytes rules out an empty file, and file_size throws if there is none.
  EXPECT_GT(std::filesystem::file_size(caminho), 1000u);
  EXPECT_TRUE(amb->textosNotificacoes().contains(QStringLiteral("Modelo salvo")));
  EXPECT_EQ(tela->botaoModelo()->text(), QStringLiteral("Baixar modelo (.xlsx)"));
  EXPECT_TRUE(tela->botaoModelo()->isEnabled());

  const std::string arquivo = (std::filesystem::path(amb->pasta().toStdString()) / "arquivo").string();
  // The temporary stream closes at the end of this statement, so the plain file exists before the
  // button is pressed. Using it as a folder makes the save fail.
  std::ofstream(arquivo) << "x";
  BotaoBaixarModelo::definirEscolhaCaminho([&](QWidget*, const QString&) {
    return QString::fromStdString(arquivo + "/modelo.xlsx");  // a folder that is a file
  });
  // Emptied so that at(0) below is the result of this run and not of the successful one.
  fim.clear();
  QTest::mouseClick(tela->botaoModelo(), Qt::LeftButton);
  ASSERT_TRUE(fim.wait(15000));
  const QString erro = fim.at(0).at(1).toString();
  EXPECT_FALSE(erro.isEmpty());
  // The user is shown the very text that the signal carries.
  EXPECT_TRUE(amb->textosNotificacoes().contains(erro));
  EXPECT_TRUE(tela->botaoModelo()->isEnabled());
  // A cancelled dialog ends quietly.
  BotaoBaixarModelo::definirEscolhaCaminho([](QWidget*, const QString&) { return QString(); });
  fim.clear();
  const auto antes = amb->textosNotificacoes().size();
  QTest::mouseClick(tela->botaoModelo(), Qt::LeftButton);
  // terminado is emitted for a cancelled dialog too; without it this wait would run out.
  ASSERT_TRUE(fim.wait(15000));
  // An equal count shows that cancelling reports neither success nor failure.
  EXPECT_EQ(amb->textosNotificacoes().size(), antes);

  // Using a template: applied by the core, the wizard moves to the file step.
  QTest::mouseClick(tela->botoesTemplates()[0], Qt::LeftButton);
  EXPECT_EQ(estado().templateId(), std::optional<std::int64_t>(mensal));
  EXPECT_EQ(estado().passo(), shell::ChavePasso::Arquivo);
  // Comes from the "upsert" in the stored configuration, which shows that the template's rules
  // were applied and not just its id.
  EXPECT_EQ(estado().regras().modo, execucao::ModoEscrita::Upsert);
  EXPECT_EQ(amb->moldura->secao(), QStringLiteral("importar"));
}

// The screen gives the benefit of the doubt: without a readable availability answer nothing is
// blocked, and without classes only the placeholder is offered.
TEST_F(Destino, APlatformDownOrAnsweringGarbageLeavesEverythingAvailableAndNoClass) {
  // Two different kinds of failure: the catalog answers with status 200 but a body that is not
  // JSON, while the class list answers with a server error.
  amb->plataforma().falhas(Json{{"roteiro",
                                 {{{"tipo", "resposta"},
                                   {"caminho", "/importador/catalogo"},
                                   {"status", 200},
                                   {"corpoTexto", "<html>"},
                                   {"tipoConteudo", "text/html"}},
                                  {{"tipo", "500"}, {"caminho", "/api/admin/turmas"}}}}});
  // SetUp has already applied a good answer. Leaving the section and coming back makes the screen
  // ask again, and the spy attached in between sees only the second answer.
  amb->moldura->irPara(QStringLiteral("inicio"));
  QSignalSpy lida(tela, &TelaDestino::disponibilidadeAplicada);
  amb->moldura->irPara(QStringLiteral("importar"));
  ASSERT_TRUE(lida.wait(15000));
  // This card was unavailable after the good answer, so finding it enabled shows that the earlier
  // result is not kept.
  EXPECT_TRUE(indice("kids_criancas").flags() & Qt::ItemIsEnabled);
  EXPECT_TRUE(indice("kids_criancas").data(ModeloDestinos::PapelEtiqueta).toString().isEmpty());
  QSignalSpy turmas(tela, &TelaDestino::turmasAplicadas);
  escolher("formandos");
  // The signal comes after a failed read as well, so waiting on it works in both cases.
  ASSERT_TRUE(turmas.wait(15000));
  EXPECT_EQ(opcoesTurma(), QStringList{QStringLiteral("Selecione a turma…")});
  // Neither failure is announced; the step simply stays usable.
  EXPECT_TRUE(amb->textosNotificacoes().isEmpty());
}

}  // namespace
