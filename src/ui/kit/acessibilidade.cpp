/*
 * Fills in the accessible names and descriptions of form fields from texts they already show.
 * Labels and placeholders are read at the moment of the call, so set them beforehand; later
 * changes are not followed.
 */
#include "ui/kit/acessibilidade.h"

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QToolButton>
#include <algorithm>

namespace quarvo::ui::kit {

namespace {

QString placeholderDe(QWidget* campo) {
  if (auto* l = qobject_cast<QLineEdit*>(campo)) return l->placeholderText();
  if (auto* t = qobject_cast<QPlainTextEdit*>(campo)) return t->placeholderText();
  return {};
}

// One letter or digit is enough: "••••" fails, "8 dígitos" passes.
bool dizAlgo(const QString& texto) {
  return std::any_of(texto.begin(), texto.end(), [](QChar c) { return c.isLetterOrNumber(); });
}

}  // namespace

void nomearCampo(QLabel* rotulo, QWidget* campo) {
  rotulo->setBuddy(campo);
  campo->setAccessibleName(rotulo->text());
  const QString dica = placeholderDe(campo);
  if (dizAlgo(dica)) campo->setAccessibleDescription(dica);
}

void nomearPeloPlaceholder(QLineEdit* campo, const char* nome) {
  const QString dica = campo->placeholderText();
  campo->setAccessibleName(nome ? QString::fromUtf8(nome) : dica);
  // Without `nome` the placeholder is already the name, so it is not repeated as the description.
  if (nome && dizAlgo(dica)) campo->setAccessibleDescription(dica);
}

void ativarBotaoLimpar(QLineEdit* campo) {
  // Taken before enabling, so the comparison singles out the new button; if the clear button was
  // already on, nothing is renamed.
  const auto antes = campo->findChildren<QToolButton*>();
  campo->setClearButtonEnabled(true);
  // The button Qt adds for it is the one tool button that was not there before.
  for (auto* b : campo->findChildren<QToolButton*>())
    if (!antes.contains(b)) b->setAccessibleName(QStringLiteral("Limpar"));
}

}  // namespace quarvo::ui::kit
