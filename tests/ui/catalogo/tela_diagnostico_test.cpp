// The diagnosis section against the stand-in platform: the figures, the modes, the filter,
// the findings in the table, and the failure panel over the previous result.
#include "ui/catalogo/tela_diagnostico.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableView>
#include <QTest>

#include "../apoio/ambiente_assistente.h"
#include "semente_catalogo.h"
#include "ui/kit/estado_vazio.h"
#include "ui/kit/figura.h"
#include "ui/kit/painel.h"

using namespace quarvo;
using namespace quarvo::ui;
using quarvo::teste::Json;

namespace {

class Diagnostico : public ::testing::Test {
 protected:
  void SetUp() override {
    amb = std::make_unique<teste::AmbienteAssistente>(teste::plataformaAssistente(teste::sementeCatalogo()));
  }
  void TearDown() override { amb.reset(); }

  // The returned screen belongs to the window. It comes back while the first check is still
  // running, so callers can see the busy state before they wait.
  TelaDiagnostico* entrar() {
    amb->moldura->irPara(QStringLiteral("diagnostico"));
    return amb->moldura->findChild<TelaDiagnostico*>();
  }
  // Reads the model the table displays, so the rows follow the current mode and filter. Column 0
  // is the key, 2 the situation and 3 the detail.
  QStringList coluna(TelaDiagnostico* t, int c) const {
    QStringList r;
    auto* m = t->tabela()->model();
    for (int i = 0; i < m->rowCount(); ++i) r << m->index(i, c).data().toString();
    return r;
  }

  std::unique_ptr<teste::AmbienteAssistente> amb;
};

TEST_F(Diagnostico, FiguresModesFilterAndFindings) {
  auto* t = entrar();
  ASSERT_NE(t, nullptr);
  QSignalSpy fim(t, &TelaDiagnostico::verificado);
  // Valid only before the wait below: the answer needs the event loop, which has not run since the
  // section was entered.
  EXPECT_EQ(t->botaoVerificar()->text(), QStringLiteral("Verificando…"));
  EXPECT_FALSE(t->botaoVerificar()->isEnabled());
  ASSERT_TRUE(fim.wait(15000));
  EXPECT_TRUE(fim.at(0).at(0).toBool());
  EXPECT_EQ(t->botaoVerificar()->text(), QStringLiteral("Verificar de novo"));
  EXPECT_TRUE(t->botaoVerificar()->isEnabled());
  EXPECT_FALSE(t->painelFalha()->isVisible());

  // kids_criancas (table missing) and the five seeded findings.
  EXPECT_EQ(t->figuraComPendencia()->valor(), QStringLiteral("6"));
  // The three figures must add up: 6 with findings and 88 in order make 94.
  EXPECT_EQ(t->figuraTotal()->valor(), QStringLiteral("94"));
  EXPECT_EQ(t->figuraEmOrdem()->valor(), QStringLiteral("88"));
  EXPECT_EQ(t->figuraComPendencia()->rotulo(), QStringLiteral("Com pendência"));
  EXPECT_EQ(t->painelLista()->titulo()->text(), QStringLiteral("Pendências"));
  EXPECT_TRUE(t->botaoPendencias()->isChecked());
  EXPECT_EQ(coluna(t, 0).size(), 6);
  const int formandos = static_cast<int>(coluna(t, 0).indexOf(QStringLiteral("formandos")));
  ASSERT_GE(formandos, 0);
  // Nine fields are missing but only the first eight are named; the ellipsis stands for c9.
  EXPECT_EQ(coluna(t, 3).at(formandos),
            QStringLiteral("9 de 130 campos não existem: c1, c2, c3, c4, c5, c6, c7, c8…"));
  const int kids = static_cast<int>(coluna(t, 0).indexOf(QStringLiteral("kids_criancas")));
  EXPECT_EQ(coluna(t, 2).at(kids), QStringLiteral("tabela ausente"));
  teste::salvarCapturas(amb->janela.get(), QStringLiteral("diagnostico"));

  // "FORM" finds formandos by its key and cursos by its table FORMANDOS_X.
  QTest::keyClicks(t->campoFiltro(), QStringLiteral("FORM"));
  EXPECT_EQ(coluna(t, 0), (QStringList{"formandos", "cursos"}));
  // Changing the mode keeps the filter text, so "FORM" still applies to the full list.
  QTest::mouseClick(t->botaoTodos(), Qt::LeftButton);
  EXPECT_EQ(t->painelLista()->titulo()->text(), QStringLiteral("Todos os destinos"));
  EXPECT_TRUE(t->botaoTodos()->isChecked());
  EXPECT_FALSE(t->botaoPendencias()->isChecked());
  EXPECT_TRUE(coluna(t, 0).contains(QStringLiteral("formandos")));

  // Nothing left: each mode says it its own way.
  t->campoFiltro()->setText(QStringLiteral("nada com isso"));
  EXPECT_TRUE(t->estadoVazio()->isVisible());
  EXPECT_EQ(t->estadoVazio()->titulo(), QStringLiteral("Nada encontrado com esse filtro"));
  QTest::mouseClick(t->botaoPendencias(), Qt::LeftButton);
  // The filter still matches nothing, but in this mode the title speaks of findings instead of the
  // filter.
  EXPECT_EQ(t->estadoVazio()->titulo(), QStringLiteral("Nenhuma pendência"));
  t->campoFiltro()->clear();
  EXPECT_FALSE(t->estadoVazio()->isVisible());
}

TEST_F(Diagnostico, AFailureShowsThePanelOverThePreviousResult) {
  auto* t = entrar();
  QSignalSpy fim(t, &TelaDiagnostico::verificado);
  ASSERT_TRUE(fim.wait(15000));
  // One server error and one answer with status 200 whose body is unreadable, both for the same
  // path, to go with the two passes of the loop below.
  amb->plataforma().falhas(Json{{"roteiro",
                                 {{{"tipo", "500"}, {"caminho", "/importador/diagnostico"}},
                                  {{"tipo", "resposta"},
                                   {"caminho", "/importador/diagnostico"},
                                   {"status", 200},
                                   {"corpoTexto", "lixo"}}}}});
  for (int tentativa = 0; tentativa < 2; ++tentativa) {
    // Without this, at(0) would still hold the result of the check before.
    fim.clear();
    QTest::mouseClick(t->botaoVerificar(), Qt::LeftButton);
    ASSERT_TRUE(fim.wait(15000));
    EXPECT_FALSE(fim.at(0).at(0).toBool());
    EXPECT_TRUE(t->painelFalha()->isVisible());
    EXPECT_TRUE(t->areaResultado()->isVisible());
    // The total from the first, successful check remains, so a failure never blanks the figures.
    EXPECT_EQ(t->figuraTotal()->valor(), QStringLiteral("94"));
  }
  // The panel is the only report of the failure; no notification repeats it.
  EXPECT_TRUE(amb->textosNotificacoes().isEmpty());
  teste::salvarCapturas(amb->janela.get(), QStringLiteral("diagnostico-falha"));
}

}  // namespace
