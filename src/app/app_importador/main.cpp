#include <QApplication>

#include "ui/janela_principal.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  quarvo::ui::JanelaPrincipal janela;
  janela.show();
  return app.exec();
}
