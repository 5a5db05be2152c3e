#include "ui/telas.h"

#include "ui/assistente/passos_assistente.h"

namespace quarvo::ui {

void registrarTelas() {
  static bool feito = false;
  if (feito) return;
  feito = true;
  registrarTelasAssistente();

  // historico

  // conciliacao

  // diagnostico
}

}  // namespace quarvo::ui
