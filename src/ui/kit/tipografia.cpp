#include "ui/kit/tipografia.h"

#include <QApplication>
#include <QFontDatabase>

#include "ui/kit/medidas.h"

// The packed assets live in this static library; nothing references them by symbol, so they
// are registered by hand (outside any namespace, as Qt requires).
static void registrarRecursos() {
  Q_INIT_RESOURCE(assets);
}

namespace quarvo::ui::kit {

namespace {
bool g_carregadas = false;
bool g_ok = false;
}  // namespace

bool carregarFontes() {
  if (g_carregadas) return g_ok;
  g_carregadas = true;
  g_ok = true;
  registrarRecursos();
  for (const char* face : {":/fontes/Inter-Regular.otf", ":/fontes/Inter-Medium.otf",
                           ":/fontes/Inter-SemiBold.otf", ":/fontes/Inter-Bold.otf"}) {
    if (QFontDatabase::addApplicationFont(QString::fromLatin1(face)) < 0) g_ok = false;
  }
  QApplication::setFont(fonte(tamanhoTexto::corpo));
  return g_ok;
}

QFont fonte(int pixels, QFont::Weight peso) {
  QFont f(QStringLiteral("Inter"));
  f.setStyleHint(QFont::SansSerif);
  f.setPixelSize(pixels);
  f.setWeight(peso);
  f.setHintingPreference(QFont::PreferNoHinting);
  return f;
}

}  // namespace quarvo::ui::kit
