/*
 * Turns a palette into style sheet text and restyles single widgets whose look property changes
 * later. folhaDeEstilo() decodes the template and preencher() puts the colours from css() in place
 * of the placeholders; installing the result is left to the caller. The rules choose looks by
 * dynamic properties, which Qt reads when it works out a widget's style, so a later setProperty()
 * does not restyle a polished widget by itself. definirPropriedadeEstilo() covers that case by
 * setting the value, polishing the widget again and then sending it a style change.
 */
#include "ui/kit/estilo.h"

#include <QCoreApplication>
#include <QEvent>
#include <QHash>
#include <QStyle>
#include <QWidget>

namespace quarvo::ui::kit {

namespace {

// Fills ${nome} placeholders from the palette, so the sheet below reads like CSS.
QString preencher(QString modelo, const Paleta& p) {
  // Each key is a placeholder name without its ${ and }, and must match the spelling in the sheet,
  // case included. A new colour in the sheet needs an entry here: a name without one is not
  // replaced and reaches Qt as literal text, while an entry the sheet does not use matches
  // nothing. The values are turned into text before the replacing starts, so a colour used in many
  // rules is formatted once.
  const QHash<QString, QString> v = {
      {"fundo", css(p.fundo)},
      {"superficie", css(p.superficie)},
      {"superficie2", css(p.superficie2)},
      {"superficie3", css(p.superficie3)},
      {"borda", css(p.borda)},
      {"bordaForte", css(p.bordaForte)},
      {"texto", css(p.texto)},
      {"textoSuave", css(p.textoSuave)},
      {"textoFraco", css(p.textoFraco)},
      {"marca", css(p.marca)},
      {"marcaForte", css(p.marcaForte)},
      {"marcaSuave", css(p.marcaSuave)},
      {"sobreMarca", css(p.sobreMarca)},
      {"sucesso", css(p.sucesso)},
      {"sucessoSuave", css(p.sucessoSuave)},
      {"aviso", css(p.aviso)},
      {"avisoSuave", css(p.avisoSuave)},
      {"erro", css(p.erro)},
      {"erroSuave", css(p.erroSuave)},
      {"neutro", css(p.neutro)},
      {"neutroSuave", css(p.neutroSuave)},
  };
  // QHash has no fixed order, and none is needed because the search text includes the closing
  // brace: ${erro} cannot match the start of ${erroSuave}, nor ${superficie} that of
  // ${superficie2}. Without the brace, short names would eat into longer ones depending on the
  // order of the run. This also relies on the values containing no placeholder themselves.
  for (auto it = v.begin(); it != v.end(); ++it) {
    // Replaces every occurrence in the function's own copy, since modelo is passed by value. If
    // css() gives #3366ff for p.marca, "border-color: ${marca};" becomes "border-color: #3366ff;",
    // while ${marcaForte} waits for its own entry.
    modelo.replace(QStringLiteral("${") + it.key() + QLatin1Char('}'), it.value());
  }
  return modelo;
}

// Rule order matters: type selectors also match subclasses, attributes and states such as :hover
// weigh the same, and between equally specific rules the later one wins. The current step,
// [variante="passo"][estadoPasso="atual"], keeps its marcaSuave background under the pointer
// because it follows the passo :hover rule. The passo base rule is as specific as
// QPushButton:focus and comes later with a transparent border, so passo states its own :focus.
// Attribute values compare as text, so a bool true matches arrastando="true". The raw string ends
// at the first )CSS", which leaves quotes and parentheses free inside it.
const char* const kModelo = R"CSS(
QWidget { color: ${texto}; font-family: "Inter"; font-size: 13px; }
QWidget#Raiz, QWidget[papel="fundo"] { background: ${fundo}; }
QToolTip { background: ${superficie3}; color: ${texto}; border: 1px solid ${bordaForte};
  border-radius: 6px; padding: 4px 8px; }

QLabel { background: transparent; }
QLabel[papel="titulo"] { font-size: 24px; font-weight: 700; }
QLabel[papel="subtitulo"] { font-size: 17px; font-weight: 600; }
QLabel[papel="secao"] { font-size: 11px; font-weight: 600; color: ${textoFraco};
  letter-spacing: 0.6px; text-transform: uppercase; }
QLabel[papel="suave"] { color: ${textoSuave}; }
QLabel[papel="fraco"] { color: ${textoFraco}; font-size: 12px; }
QLabel[papel="erro"] { color: ${erro}; }
QLabel[papel="marca"] { color: ${marca}; font-weight: 600; }
QLabel[papel="forte"], QLabel[papel="rotuloCampo"] { font-weight: 600; }
QLabel[papel="destaque"] { font-size: 16px; font-weight: 700; }
QLabel[papel="caixaErro"] { background: ${erroSuave}; color: ${erro}; border: 1px solid ${erro};
  border-radius: 8px; padding: 9px 12px; }
QLabel[tomFigura="aviso"] { color: ${aviso}; }
QLabel[tomFigura="erro"] { color: ${erro}; }
QLabel[tomFigura="sucesso"] { color: ${sucesso}; }
QLabel[papel="caixaInfo"] { background: ${marcaSuave}; color: ${texto}; border: 1px solid ${marca};
  border-radius: 8px; padding: 9px 12px; }
QLabel[papel="caixaSucesso"] { background: ${sucessoSuave}; color: ${texto}; border: 1px solid ${sucesso};
  border-radius: 8px; padding: 9px 12px; }
QLabel[papel="caixaAviso"] { background: ${avisoSuave}; color: ${texto}; border: 1px solid ${aviso};
  border-radius: 8px; padding: 9px 12px; }
QLabel[papel="codigo"], QPlainTextEdit[papel="codigo"] { font-family: "DejaVu Sans Mono", monospace; }
QComboBox[papel="semVinculo"] { border-color: ${erro}; }
QLabel[papel="kbd"] { background: ${superficie2}; color: ${textoSuave}; border: 1px solid ${bordaForte};
  border-radius: 5px; padding: 1px 6px; font-size: 11px; font-weight: 600; }

QFrame[papel="caixaErro"] { background: ${erroSuave}; border: 1px solid ${erro}; border-radius: 8px; }
QFrame[papel="caixaAviso"] { background: ${avisoSuave}; border: 1px solid ${aviso}; border-radius: 8px; }
QFrame[papel="caixaSucesso"] { background: ${sucessoSuave}; border: 1px solid ${sucesso}; border-radius: 8px; }
QFrame[papel="caixaNeutra"] { background: ${superficie2}; border: 1px solid ${borda}; border-radius: 8px; }
QFrame[papel="caixaErro"] QLabel[papel="tituloCaixa"] { color: ${erro}; font-weight: 600; }
QFrame[papel="caixaAviso"] QLabel[papel="tituloCaixa"] { color: ${aviso}; font-weight: 600; }
QFrame[papel="caixaSucesso"] QLabel[papel="tituloCaixa"] { color: ${sucesso}; font-weight: 600; }
QLabel[papel="tituloCaixa"] { font-weight: 600; }
QFrame[papel="painel"] { background: ${superficie}; border: 1px solid ${borda}; border-radius: 14px; }
QFrame[papel="cartao"] { background: ${superficie}; border: 1px solid ${borda}; border-radius: 14px; }
QFrame[papel="cartao"]:hover { border-color: ${marca}; }
QFrame[papel="separador"] { background: ${borda}; border: none; min-width: 1px; min-height: 1px; }
QFrame[papel="dialogo"] { background: ${superficie}; border: 1px solid ${bordaForte}; border-radius: 14px; }
QFrame[papel="rodapeDialogo"] { background: transparent; border: none; border-top: 1px solid ${borda}; }
QFrame[papel="barraTopo"] { background: ${superficie}; border: none; border-bottom: 1px solid ${borda}; }
QFrame[papel="caixaInfo"] { background: ${marcaSuave}; border: 1px solid ${borda}; border-radius: 8px; }
QFrame[papel="caixaAviso"] { background: ${avisoSuave}; border: 1px solid ${aviso}; border-radius: 8px; }
QFrame[papel="vazio"] { background: transparent; border: 1px dashed ${bordaForte}; border-radius: 14px; }
QFrame[papel="areaEscolha"] { background: ${superficie}; border: 2px dashed ${bordaForte}; border-radius: 14px; }
QFrame[papel="areaEscolha"]:hover, QFrame[papel="areaEscolha"]:focus,
QFrame[papel="areaEscolha"][arrastando="true"] { border-color: ${marca}; background: ${marcaSuave}; }
QFrame[papel="caixaInfo"] { background: ${marcaSuave}; border: 1px solid ${borda}; border-radius: 10px; }

QPushButton { background: ${superficie2}; color: ${texto}; border: 1px solid ${bordaForte};
  border-radius: 8px; padding: 8px 14px; font-weight: 600; }
QPushButton:hover { background: ${superficie3}; }
QPushButton:pressed { background: ${superficie3}; border-color: ${marca}; }
QPushButton:disabled { color: ${textoFraco}; }
QPushButton:focus { border-color: ${marca}; }
QPushButton[variante="primario"] { background: ${marca}; color: ${sobreMarca}; border: 1px solid ${marca}; }
QPushButton[variante="primario"]:hover { background: ${marcaForte}; border-color: ${marcaForte}; }
QPushButton[variante="primario"]:disabled { background: ${marcaSuave}; color: ${textoSuave}; border-color: transparent; }
QPushButton[variante="fantasma"] { background: transparent; border: 1px solid transparent; color: ${textoSuave}; }
QPushButton[variante="fantasma"]:hover { background: ${superficie2}; color: ${texto}; }
QPushButton[variante="fantasma"]:checked { background: ${marcaSuave}; color: ${texto}; }
QPushButton[variante="perigo"] { background: transparent; color: ${erro}; border: 1px solid ${erro}; }
QPushButton[variante="perigo"]:hover { background: ${erroSuave}; }
QPushButton[variante="link"] { background: transparent; border: none; color: ${marca}; padding: 2px 4px; }
QPushButton[variante="link"]:hover { color: ${marcaForte}; text-decoration: underline; }
QPushButton[variante="secao"] { background: transparent; border: 1px solid transparent; color: ${textoSuave};
  padding: 7px 6px; border-radius: 8px; font-size: 13px; }
QPushButton[variante="secao"]:hover { background: ${superficie2}; color: ${texto}; }
QPushButton[variante="secao"]:checked { background: ${marcaSuave}; color: ${texto}; }
QPushButton[variante="passo"] { background: transparent; border: 1px solid transparent; color: ${textoSuave};
  padding: 6px 10px; border-radius: 8px; font-weight: 500; }
QPushButton[variante="passo"]:hover { background: ${superficie2}; color: ${texto}; }
QPushButton[variante="passo"]:focus { border-color: ${marca}; }
QPushButton[variante="passo"]:disabled { color: ${textoFraco}; }
QPushButton[variante="passo"][estadoPasso="feito"] { color: ${texto}; }
QPushButton[variante="passo"][estadoPasso="atual"] { background: ${marcaSuave}; color: ${texto};
  border-color: ${marca}; font-weight: 700; }
QFrame[papel="barraPassos"] { background: ${superficie}; border: none; border-bottom: 1px solid ${borda}; }
QFrame[papel="rodapeAssistente"] { background: ${superficie}; border: none; border-top: 1px solid ${borda}; }
QPushButton[variante="opcao"] { background: ${superficie2}; border: 1px solid ${borda}; text-align: left;
  padding: 10px 12px; font-weight: 500; }
QPushButton[variante="opcao"]:hover { border-color: ${marca}; }
QPushButton[variante="opcao"]:checked { border-color: ${marca}; background: ${marcaSuave}; }
QPushButton[variante="busca"] { background: ${superficie2}; border: 1px solid ${borda}; color: ${textoFraco};
  text-align: left; font-weight: 500; font-size: 13px; padding: 7px 10px; }
QPushButton[variante="busca"]:hover { border-color: ${bordaForte}; color: ${textoSuave}; }
QToolButton[variante="janela"] { background: transparent; border: none; border-radius: 6px; }
QToolButton[variante="janela"]:hover { background: ${superficie3}; }
QToolButton[variante="fechar"] { background: transparent; border: none; border-radius: 6px; }
QToolButton[variante="fechar"]:hover { background: ${erro}; }
QToolButton[variante="icone"] { background: transparent; border: none; border-radius: 6px; padding: 4px; }
QToolButton[variante="icone"]:hover { background: ${superficie2}; }

QLineEdit, QPlainTextEdit, QTextEdit, QSpinBox, QComboBox { background: ${superficie2}; color: ${texto};
  border: 1px solid ${bordaForte}; border-radius: 8px; padding: 8px 10px;
  selection-background-color: ${marca}; selection-color: ${sobreMarca}; }
QLineEdit:focus, QPlainTextEdit:focus, QTextEdit:focus, QSpinBox:focus, QComboBox:focus { border-color: ${marca}; }
QLineEdit:disabled { color: ${textoFraco}; }
QPlainTextEdit[papel="json"] { font-family: "DejaVu Sans Mono", monospace; font-size: 12px; }
QLineEdit[papel="codigo"] { font-size: 20px; font-weight: 600; letter-spacing: 2px; padding: 10px 12px; }
QLineEdit[papel="mono"] { font-family: "Consolas", "DejaVu Sans Mono", monospace; }
QLineEdit[papel="busca"] { background: transparent; border: none; font-size: 15px; padding: 4px 2px; }
QComboBox::drop-down { border: none; width: 22px; }
QComboBox QAbstractItemView { background: ${superficie}; border: 1px solid ${bordaForte};
  selection-background-color: ${marcaSuave}; selection-color: ${texto}; }

QCheckBox { spacing: 8px; color: ${textoSuave}; background: transparent; }
QCheckBox::indicator { width: 16px; height: 16px; border-radius: 4px; border: 1px solid ${bordaForte};
  background: ${superficie2}; }
QCheckBox::indicator:checked { background: ${marca}; border-color: ${marca};
  image: url(:/icones/check-branco.svg); }
QCheckBox::indicator:hover { border-color: ${marca}; }

QTableView { background: ${superficie}; alternate-background-color: ${superficie2}; border: none;
  gridline-color: ${borda}; selection-background-color: ${marcaSuave}; selection-color: ${texto}; }
QTableView::item { padding: 6px 8px; border-bottom: 1px solid ${borda}; }
QHeaderView { background: transparent; border: none; }
QHeaderView::section { background: ${superficie}; color: ${textoFraco}; border: none;
  border-bottom: 1px solid ${borda}; padding: 8px; font-size: 11px; font-weight: 600; }
QTableCornerButton::section { background: ${superficie}; border: none; }

QListView, QListWidget { background: transparent; border: none; outline: none; }

QScrollArea { background: transparent; border: none; }
QScrollArea > QWidget > QWidget { background: transparent; }
QScrollBar:vertical { background: transparent; width: 10px; margin: 2px; }
QScrollBar::handle:vertical { background: ${bordaForte}; border-radius: 3px; min-height: 28px; }
QScrollBar::handle:vertical:hover { background: ${textoFraco}; }
QScrollBar:horizontal { background: transparent; height: 10px; margin: 2px; }
QScrollBar::handle:horizontal { background: ${bordaForte}; border-radius: 3px; min-width: 28px; }
QScrollBar::add-line, QScrollBar::sub-line { width: 0; height: 0; }
QScrollBar::add-page, QScrollBar::sub-page { background: transparent; }

QMenu { background: ${superficie}; border: 1px solid ${bordaForte}; border-radius: 10px; padding: 6px; }
QMenu::item { padding: 8px 14px; border-radius: 6px; }
QMenu::item:selected { background: ${superficie2}; }
QMenu::separator { height: 1px; background: ${borda}; margin: 6px 4px; }

QMessageBox { background: ${superficie}; }
QMessageBox QLabel { color: ${texto}; }
)CSS";

}  // namespace

// Builds a new string on each call and keeps nothing, so a changed palette needs another call and
// the new sheet set again.
QString folhaDeEstilo(const Paleta& p) {
  // The template is decoded from UTF-8 into a temporary string that preencher() may alter, while
  // kModelo stays intact for the next palette.
  return preencher(QString::fromUtf8(kModelo), p);
}

// The order of steps matters: the value is set first because the selectors read it during
// polishing, and the event goes last so that the widget measures itself with the new rules. When a
// label goes from papel "suave" to "caixaErro", polishing finds the box rule and the event brings
// its 9 px and 12 px padding into the label's size. Only w is polished; its children are not
// visited. w must not be null.
void definirPropriedadeEstilo(QWidget* w, const char* nome, const QVariant& valor) {
  // Skips the restyle and the new layout when nothing changes, so callers may repeat the same
  // value freely. A property that was never set reads as an invalid QVariant, so its first real
  // value gets through. Passing an invalid QVariant later removes a dynamic property, and the
  // rules that select on it stop matching.
  if (w->property(nome) == valor) return;
  w->setProperty(nome, valor);
  // unpolish() lets the style drop what it holds for the widget under the old value, and polish()
  // then works its rules out again. Polishing must come second, or the widget would be left
  // unstyled.
  w->style()->unpolish(w);
  w->style()->polish(w);
  // A frame (a label is one) takes its border and padding into its margins only on a style
  // change; polishing alone leaves it with the old ones.
  QEvent mudou(QEvent::StyleChange);
  // sendEvent() delivers at once and takes no ownership, so the event can live on the stack.
  // postEvent() would need a heap event and would leave the old margins until the event loop ran.
  QCoreApplication::sendEvent(w, &mudou);
}

}  // namespace quarvo::ui::kit
