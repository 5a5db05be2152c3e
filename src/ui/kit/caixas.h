#pragma once
// Native yes/no question and message boxes. The guarded action runs only after, and only if,
// the user answers yes. UI thread.
#include <QString>
#include <functional>

class QWidget;

namespace quarvo::ui::kit {

// Asks `pergunta`; runs `acao` only on "Sim". Returns whether the answer was yes.
bool confirmar(QWidget* pai, const QString& titulo, const QString& pergunta,
               const std::function<void()>& acao = {});

// Shows a message with an "OK" button.
void mensagem(QWidget* pai, const QString& titulo, const QString& texto);

}  // namespace quarvo::ui::kit
