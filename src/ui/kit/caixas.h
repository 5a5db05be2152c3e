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

// The native save dialog proposing `nomeProposto`, with one filter named `nomeFiltro` for the
// extension `extensao` (without the dot). Answers the chosen path, or an empty text when the
// user cancels.
QString escolherArquivoSalvar(QWidget* pai, const QString& nomeProposto, const QString& nomeFiltro,
                              const QString& extensao);
// Replaces the save dialog (tests answer it without a native window); an empty function puts
// the native one back.
void definirDialogoSalvar(std::function<QString(const QString& nomeProposto)> dialogo);

}  // namespace quarvo::ui::kit
