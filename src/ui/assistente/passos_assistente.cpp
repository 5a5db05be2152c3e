#include "ui/assistente/passos_assistente.h"

#include <QHash>

#include "ui/assistente/tela_assistente.h"
#include "ui/assistente/tela_mapeamento.h"
#include "ui/assistente/tela_origem.h"
#include "ui/catalogo/tela_destino.h"
#include "ui/shell/moldura.h"

namespace quarvo::ui {

namespace {
QHash<QString, FabricaPasso>& fabricas() {
  static QHash<QString, FabricaPasso> f;
  return f;
}
}  // namespace

void registrarPasso(const QString& chave, FabricaPasso fabrica) {
  fabricas().insert(chave, std::move(fabrica));
}

FabricaPasso fabricaPasso(const QString& chave) {
  return fabricas().value(chave);
}

void registrarTelasAssistente() {
  static bool feito = false;
  if (feito) return;
  feito = true;
  // Each screen registers itself here, one line per step, in the order of the steps.

  // destino
  registrarPasso(QStringLiteral("destino"), [](Moldura& m, QWidget* pai) -> QWidget* { return new TelaDestino(m, pai); });

  // arquivo
  registrarPasso(QStringLiteral("arquivo"), [](Moldura& moldura, QWidget* pai) -> QWidget* {
    return new TelaOrigem(moldura.contexto().estado, moldura.contexto().notificacoes, pai);
  });

  // mapeamento, vinculos, regras
  registrarPassosMapeamento();

  // simulacao, execucao

  // the wizard frame itself (section "importar")
  Moldura::registrarTela(QStringLiteral("importar"), [](Moldura& m) -> QWidget* { return new TelaAssistente(m); });
}

}  // namespace quarvo::ui
