#pragma once
// The wizard's step screens, each built by a factory registered under its step key
// (shell::ChavePasso). The wizard frame (the
// section "importar") asks for the current step's factory and shows what it builds; a step
// without a factory shows an empty state. A step screen reads and changes the wizard state
// through the frame's context (Moldura::contexto().estado) only, and learns that it was entered
// or left from its show and hide events. UI thread only.
#include <functional>

#include "nucleo/shell/importacao_provider.h"

class QWidget;

namespace quarvo::ui {

class Moldura;

// Builds one step's screen as a child of `pai`; it lives as long as the wizard frame.
using FabricaPasso = std::function<QWidget*(Moldura& moldura, QWidget* pai)>;

void registrarPasso(shell::ChavePasso chave, FabricaPasso fabrica);
// The factory of the step, or an empty function when the step has no screen yet.
FabricaPasso fabricaPasso(shell::ChavePasso chave);

// Registers the section "importar" (the wizard frame) and every step screen the program has.
// Called once by the application before the frame is built; calling it again does nothing.
void registrarTelasAssistente();

}  // namespace quarvo::ui
