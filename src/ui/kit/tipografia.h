#pragma once
// Inter, shipped inside the program, is the only typeface.
#include <QFont>

namespace quarvo::ui::kit {

// Registers the packed Inter faces (once) and makes Inter the application font. UI thread,
// after the QApplication exists. Returns false when a face could not be loaded (the system's
// sans-serif is used then).
bool carregarFontes();

// Inter at a pixel size and weight.
QFont fonte(int pixels, QFont::Weight peso = QFont::Normal);

}  // namespace quarvo::ui::kit
