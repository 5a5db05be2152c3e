/*
 * Joins the main window to the application, creating the window first because the callbacks given
 * to Aplicacao capture its raw pointer.
 */
#include "ui/shell/programa.h"

#include "ui/janela_principal.h"

namespace quarvo::ui {

Programa::Programa(Aplicacao::Servicos servicos) : m_janela(std::make_unique<JanelaPrincipal>()) {
  JanelaPrincipal* janela = m_janela.get();
  Aplicacao::Janela j;
  j.janela = janela;
  j.definirConteudo = [janela](QWidget* w) { janela->definirConteudo(w); };
  j.modoJanela = [janela](host::ModoJanela m) { janela->definirModoJanela(m); };
  m_aplicacao = new Aplicacao(std::move(j), std::move(servicos));
}

// Defined here because the unique_ptr needs the complete JanelaPrincipal, which the header only
// declares.
Programa::~Programa() = default;

void Programa::abrir() {
  m_janela->show();
  m_aplicacao->iniciar();
}

}  // namespace quarvo::ui
