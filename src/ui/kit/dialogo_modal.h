#pragma once
// A modal dialog drawn inside the window: a darkened background over everything (Sobreposicao),
// a card with a title and a close button, a body and, when buttons are added, a footer.
// Pressing on the background closes it when `fecharAoClicarFora` is on and the guard allows it.
// UI thread.
#include <functional>

#include "ui/kit/sobreposicao.h"

class QLabel;
class QVBoxLayout;
class QHBoxLayout;
class QToolButton;
class QFrame;
class QPushButton;

namespace quarvo::ui::kit {

class DialogoModal : public Sobreposicao {
  Q_OBJECT
 public:
  // Covers the top-level window of `qualquer`. Call abrir() to show it.
  DialogoModal(const QString& titulo, QWidget* qualquer, int largura = 460);

  void definirTitulo(const QString& titulo);
  QVBoxLayout* corpo() const { return m_corpo; }
  // Adds a footer button (right-aligned, in order). `variante` is the button look.
  QPushButton* adicionarBotao(const QString& texto, const char* variante = "secundario");
  void limparBotoes();

  void definirFecharAoClicarFora(bool sim) { m_fecharFora = sim; }
  // Decides whether the close button, Escape or an outside press may close it now.
  void definirPodeFechar(std::function<bool()> guarda) { m_podeFechar = std::move(guarda); }
  void definirBotaoFecharVisivel(bool visivel);
  QToolButton* botaoFechar() const { return m_fechar; }

  void abrir();
  // Re-centres the card after its content changed size.
  void reajustar();
  // Closes when allowed; returns whether it closed. `fechar()` always closes.
  bool pedirFechar();
  void fechar();

 signals:
  void fechado();

 protected:
  void posicionarCartao() override;
  void pressionadoFora() override;
  void keyPressEvent(QKeyEvent* e) override;
  bool eventFilter(QObject* alvo, QEvent* e) override;

 private:
  QLabel* m_titulo;
  QToolButton* m_fechar;
  QVBoxLayout* m_corpo;
  QFrame* m_rodape;
  QHBoxLayout* m_botoes;
  bool m_fecharFora = true;
  std::function<bool()> m_podeFechar;
};

}  // namespace quarvo::ui::kit
