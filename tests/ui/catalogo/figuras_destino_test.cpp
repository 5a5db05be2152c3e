// Figures of the destination step, printed as "[figura]" lines for bench/ui.sh (a release
// build gives the real numbers; a sanitizer build only shows the trend). Nothing is asserted
// about time here.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>
#include <cstdio>

#include "../apoio/ambiente_assistente.h"
#include "semente_catalogo.h"
#include "ui/assistente/tela_assistente.h"
#include "ui/catalogo/lista_destinos.h"
#include "ui/catalogo/tela_destino.h"

using namespace quarvo;
using namespace quarvo::ui;
using quarvo::teste::Json;

namespace {

TEST(FigurasDestino, FirstPaintKeystrokeAndStallsWithASlowPlatform) {
  auto amb =
      std::make_unique<teste::AmbienteAssistente>(teste::plataformaAssistente(teste::sementeCatalogo()));
  // The platform answers the catalog and the classes after 2 s.
  amb->plataforma().falhas(
      Json{{"roteiro",
            {{{"tipo", "atraso"}, {"caminho", "/importador/catalogo"}, {"atrasoMs", 2000}},
             {{"tipo", "atraso"}, {"caminho", "/api/admin/turmas"}, {"atrasoMs", 2000}}}}});
  QTest::qWait(100);
  teste::SondaLatencia sonda;
  QElapsedTimer relogio;
  relogio.start();
  amb->moldura->irPara(QStringLiteral("importar"));
  amb->janela->repaint();
  const double primeiraPintura = static_cast<double>(relogio.nsecsElapsed()) / 1e6;
  auto* tela = qobject_cast<TelaDestino*>(
      amb->moldura->findChild<TelaAssistente*>()->telaPasso(QStringLiteral("destino")));
  ASSERT_NE(tela, nullptr);
  QSignalSpy lida(tela, &TelaDestino::disponibilidadeAplicada);
  ASSERT_TRUE(lida.wait(15000));
  QSignalSpy turmas(tela, &TelaDestino::turmasAplicadas);
  ListaDestinos* lista = tela->listaDestinos();
  QTest::mouseClick(lista->viewport(), Qt::LeftButton, {},
                    lista->visualRect(tela->indiceDestino(QStringLiteral("formandos"))).center());
  ASSERT_TRUE(turmas.wait(15000));
  const double travamento = sonda.maximoMs();

  // Each keystroke of a search, list rebuilt and painted.
  double pior = 0;
  for (const QString& busca : {QStringLiteral("formando"), QStringLiteral("cpf")}) {
    tela->campoBusca()->clear();
    for (const QChar c : busca) {
      relogio.restart();
      QTest::keyClick(tela->campoBusca(), c.toLatin1());
      amb->janela->repaint();
      pior = std::max(pior, static_cast<double>(relogio.nsecsElapsed()) / 1e6);
    }
    relogio.restart();
    tela->campoBusca()->clear();  // back to the whole catalog: the largest rebuild
    amb->janela->repaint();
    pior = std::max(pior, static_cast<double>(relogio.nsecsElapsed()) / 1e6);
  }
  std::printf("[figura] passo destino até a primeira pintura: %.1f ms\n", primeiraPintura);
  std::printf("[figura] maior parada do laço de eventos com a plataforma respondendo em 2 s: %.1f ms\n",
              travamento);
  std::printf("[figura] busca no catálogo, tecla com a lista refeita e pintada (pior): %.1f ms\n", pior);
}

}  // namespace
