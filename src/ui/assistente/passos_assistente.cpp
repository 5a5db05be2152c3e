/*
 * Maps each wizard step key to a function that builds its screen, and fills that map on request.
 * Registering only stores the functions; a screen comes into being when a caller fetches its
 * factory with fabricaPasso and calls it, so registrarTelasAssistente has to run before that.
 */
#include "ui/assistente/passos_assistente.h"

#include <map>

#include "ui/assistente/tela_assistente.h"
#include "ui/assistente/tela_execucao.h"
#include "ui/assistente/tela_mapeamento.h"
#include "ui/assistente/tela_origem.h"
#include "ui/assistente/tela_simulacao.h"
#include "ui/catalogo/tela_destino.h"
#include "ui/shell/moldura.h"

namespace quarvo::ui {

namespace {
std::map<shell::ChavePasso, FabricaPasso>& fabricas() {
  // Created on first use, so a registration works whatever order the program's static objects are
  // built in.
  static std::map<shell::ChavePasso, FabricaPasso> f;
  return f;
}
}  // namespace

void registrarPasso(shell::ChavePasso chave, FabricaPasso fabrica) {
  // A second registration under the same key replaces the first.
  fabricas()[chave] = std::move(fabrica);
}

FabricaPasso fabricaPasso(shell::ChavePasso chave) {
  // Uses find because [] would add an empty factory for an unknown step.
  const auto it = fabricas().find(chave);
  return it == fabricas().end() ? FabricaPasso{} : it->second;
}

void registrarTelasAssistente() {
  static bool feito = false;
  if (feito) return;
  feito = true;
  // Each screen registers itself here, one line per step, in the order of the steps.

  // destino
  registrarPasso(shell::ChavePasso::Destino,
                 [](Moldura& m, QWidget* pai) -> QWidget* { return new TelaDestino(m, pai); });

  // arquivo
  registrarPasso(shell::ChavePasso::Arquivo, [](Moldura& moldura, QWidget* pai) -> QWidget* {
    return new TelaOrigem(moldura.contexto().estado, moldura.contexto().notificacoes, pai);
  });

  // mapeamento, vinculos, regras
  registrarPassosMapeamento();

  // simulacao, execucao
  registrarPasso(shell::ChavePasso::Simulacao,
                 [](Moldura& moldura, QWidget* pai) -> QWidget* { return new TelaSimulacao(moldura, pai); });
  registrarPasso(shell::ChavePasso::Execucao,
                 [](Moldura& moldura, QWidget* pai) -> QWidget* { return new TelaExecucao(moldura, pai); });

  // the wizard frame itself (section "importar")
  Moldura::registrarTela(QStringLiteral("importar"),
                         [](Moldura& m) -> QWidget* { return new TelaAssistente(m); });
}

}  // namespace quarvo::ui
