#include "ui/janela_principal.h"

namespace quarvo::ui {

JanelaPrincipal::JanelaPrincipal(QWidget* pai) : QWidget(pai) {
  setWindowTitle(QStringLiteral("Quarvo Importador"));
  setWindowFlag(Qt::FramelessWindowHint);
  resize(1280, 820);
  setMinimumSize(1024, 700);
}

}  // namespace quarvo::ui
