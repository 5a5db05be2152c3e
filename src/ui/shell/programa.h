#pragma once
// The program's window with the application in it: the frameless main window with its generic
// title bar hidden (the sign-in screen and the frame draw their own), the entry view as its
// content and the window modes applied to it. What app_importador runs and what the screen
// tests open. UI thread only.
#include <memory>

#include "ui/shell/aplicacao.h"

namespace quarvo::ui {

class JanelaPrincipal;

class Programa {
 public:
  explicit Programa(Aplicacao::Servicos servicos = {});
  ~Programa();
  Programa(const Programa&) = delete;
  Programa& operator=(const Programa&) = delete;

  // Shows the window (splash first) and starts looking for the saved session and the
  // start-up update check.
  void abrir();

  JanelaPrincipal& janela() const { return *m_janela; }
  Aplicacao& aplicacao() const { return *m_aplicacao; }

 private:
  std::unique_ptr<JanelaPrincipal> m_janela;
  Aplicacao* m_aplicacao;  // owned by the window
};

}  // namespace quarvo::ui
