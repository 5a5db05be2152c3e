#pragma once
// The one application style sheet, generated from a palette. Screens choose looks through
// dynamic properties (`variante` on buttons, `papel` on labels and frames) instead of styling
// themselves.
#include <QString>
#include <QVariant>

#include "ui/kit/paleta.h"

class QWidget;

namespace quarvo::ui::kit {

// The style sheet for a palette. Any thread (pure).
QString folhaDeEstilo(const Paleta& p);

// Sets a widget's look property (`papel`, `variante`, ...) after it is shown: the style sheet
// is applied to it again and it measures itself anew (a label that gains a box's padding
// would otherwise keep its old height and be cut). UI thread.
void definirPropriedadeEstilo(QWidget* w, const char* nome, const QVariant& valor);

}  // namespace quarvo::ui::kit
