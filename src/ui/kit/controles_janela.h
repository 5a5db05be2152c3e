#pragma once
// The window's own title-bar parts (the window has no system title bar): regions that drag the
// window, and the buttons "Minimizar", "Maximizar" (optional) and "Fechar".
#include <QWidget>
#include <functional>

class QToolButton;

namespace quarvo::ui::kit {

// Pressing and moving on this widget drags the window; a double click toggles the maximised
// state when `maximizavel`. Put it (or derive from it) behind the brand area and free spaces.
class RegiaoArrasto : public QWidget {
  Q_OBJECT
 public:
  explicit RegiaoArrasto(QWidget* pai = nullptr, bool maximizavel = false);
  void definirMaximizavel(bool sim) { m_maximizavel = sim; }

 protected:
  void mousePressEvent(QMouseEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;
  void mouseDoubleClickEvent(QMouseEvent* e) override;

 private:
  bool m_maximizavel;
  bool m_arrastando = false;
  QPoint m_inicio;
};

class BotoesJanela : public QWidget {
  Q_OBJECT
 public:
  explicit BotoesJanela(bool comMaximizar, QWidget* pai = nullptr);

  QToolButton* minimizar() const { return m_minimizar; }
  QToolButton* maximizar() const { return m_maximizar; }
  QToolButton* fechar() const { return m_fechar; }

  // How "Fechar" ends the program. By default: leave the event loop with code 0 and close the
  // window (the window closes also when no loop runs). Replaced by the host or by tests.
  static void definirEncerramento(std::function<void(QWidget* janela)> encerrar);

 private:
  void atualizarIconeMaximizar();
  bool eventFilter(QObject* alvo, QEvent* e) override;
  QToolButton* m_minimizar;
  QToolButton* m_maximizar = nullptr;
  QToolButton* m_fechar;
};

}  // namespace quarvo::ui::kit
