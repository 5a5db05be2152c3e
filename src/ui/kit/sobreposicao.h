#pragma once
// The darkened layer an in-window dialog or the command palette sits on: it covers the top-level
// window and follows its size, paints the dimmed background and its card's shadow, and hears a
// press outside the card. Subclasses fill the card and place it. UI thread.
#include <QWidget>

class QFrame;

namespace quarvo::ui::kit {

class Sobreposicao : public QWidget {
  Q_OBJECT
 public:
  QFrame* cartao() const { return m_cartao; }

 protected:
  // Over the top-level window of `qualquer`, hidden until shown.
  explicit Sobreposicao(QWidget* qualquer);
  QWidget* janela() const { return m_janela; }
  // Covers the window again and places the card.
  void cobrirJanela();
  virtual void posicionarCartao() = 0;
  virtual void pressionadoFora() {}

  void paintEvent(QPaintEvent*) override;
  void mousePressEvent(QMouseEvent* e) override;
  bool eventFilter(QObject* alvo, QEvent* e) override;

 private:
  QWidget* m_janela;
  QFrame* m_cartao;
};

}  // namespace quarvo::ui::kit
