#pragma once
// The one application style sheet, generated from a palette. Screens choose looks through
// dynamic properties (`variante` on buttons, `papel` on labels and frames) instead of styling
// themselves.
#include <QString>

#include "ui/kit/paleta.h"

namespace quarvo::ui::kit {

// The style sheet for a palette. Any thread (pure).
QString folhaDeEstilo(const Paleta& p);

}  // namespace quarvo::ui::kit
