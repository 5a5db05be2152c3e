/*
 * Configures a spin box for late commits and out-of-range correction.
 */
#include "ui/kit/caixa_numero.h"

namespace quarvo::ui::kit {

CaixaNumero::CaixaNumero(int minimo, QWidget* pai) : QSpinBox(pai) {
  setRange(minimo, 999'999'999);
  setKeyboardTracking(false);
  setButtonSymbols(QAbstractSpinBox::NoButtons);
  // With a minimum of 5, a typed 3 becomes 5 instead of the previous value.
  setCorrectionMode(QAbstractSpinBox::CorrectToNearestValue);
}

void CaixaNumero::fixup(QString& texto) const {
  if (texto.trimmed().isEmpty()) {
    texto = QString::number(minimum());
    return;
  }
  QSpinBox::fixup(texto);
}

}  // namespace quarvo::ui::kit
