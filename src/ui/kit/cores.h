#pragma once
// Palette roles that follow the current theme, for icons and painted widgets.
#include <QColor>

class QAbstractButton;
class QLabel;

namespace quarvo::ui::kit {

enum class Icone;

enum class Cor { Texto, TextoSuave, TextoFraco, Marca, SobreMarca, Sucesso, Aviso, Erro, Neutro };

// The colour of a role in the current theme. UI thread.
QColor corDe(Cor cor);

// Gives a button (or a label) an icon in a role's colour, redrawn whenever the theme changes.
void iconeNoTema(QAbstractButton* botao, Icone icone, Cor cor, int tamanho = 18);
void iconeNoTema(QLabel* rotulo, Icone icone, Cor cor, int tamanho = 18);

}  // namespace quarvo::ui::kit
