#pragma once
// The body every section and step screen starts from: the screen filled by a frameless scroll
// area whose page holds one column, at most `larguraMaxima` wide and centred between the margins
// (0: the column is the whole page). UI thread.
#include <QMargins>

class QScrollArea;
class QVBoxLayout;
class QWidget;

namespace quarvo::ui::kit {

struct PaginaRolavel {
  QScrollArea* rolagem;
  QWidget* coluna;      // the parent of the screen's content
  QVBoxLayout* layout;  // where the screen adds its content
};

PaginaRolavel paginaRolavel(QWidget* tela, QMargins margens, int espacamento, int larguraMaxima = 1120);

}  // namespace quarvo::ui::kit
