#pragma once
// Names and descriptions screen readers read. A field is named by its visible label (tied to it
// as its buddy, so the label's mnemonic and a click reach the field too); a placeholder that
// says something (not a row of dots) is offered as the field's description, since Qt does not
// expose placeholders by itself. UI thread.
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QWidget;

namespace quarvo::ui::kit {

// Ties `rotulo` to `campo`: buddy, accessible name = the label's text, and the placeholder (of
// a line or text edit) as description.
void nomearCampo(QLabel* rotulo, QWidget* campo);

// For a field without a visible label: the placeholder names it, or `nome` when given.
void nomearPeloPlaceholder(QLineEdit* campo, const char* nome = nullptr);

// Turns on the field's clear button, named "Limpar" (Qt leaves it nameless).
void ativarBotaoLimpar(QLineEdit* campo);

}  // namespace quarvo::ui::kit
