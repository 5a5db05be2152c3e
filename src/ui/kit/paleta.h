#pragma once
// The colours of both themes. Everything the screens paint comes from here, so a theme is one
// table and a screen never picks a colour of its own.
#include <QColor>
#include <QString>

namespace quarvo::ui::kit {

enum class Tema { Escuro, Claro };

struct Paleta {
  Tema tema = Tema::Escuro;
  QColor fundo;        // window background
  QColor superficie;   // panels, cards, dialogs
  QColor superficie2;  // inputs, hovered rows, secondary buttons
  QColor superficie3;  // pressed / selected surfaces
  QColor borda;        // hairlines
  QColor bordaForte;   // input borders, focus-less outlines
  QColor texto;        // main text
  QColor textoSuave;   // secondary text
  QColor textoFraco;   // hints, placeholders
  QColor marca;        // brand accent (primary buttons, selection, focus)
  QColor marcaForte;   // brand accent hovered
  QColor marcaSuave;   // brand tint behind selected items
  QColor sobreMarca;   // text on the brand colour
  QColor sucesso, sucessoSuave;
  QColor aviso, avisoSuave;
  QColor erro, erroSuave;
  QColor neutro, neutroSuave;
  QColor sobreposicao;  // the darkened background behind modal dialogs
  QColor sombra;
};

// The palette of a theme. Any thread (pure).
const Paleta& paletaDe(Tema tema);

// "#rrggbb" or "rgba(r,g,b,a)" for style sheets.
QString css(const QColor& cor);

}  // namespace quarvo::ui::kit
