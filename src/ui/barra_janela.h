#pragma once
// The window's own title bar: a drag region with the title and the three buttons "Minimizar",
// "Maximizar" and "Fechar". It only asks; the window decides what each button does.
// UI thread only.
#include <QWidget>

class QLabel;
class QToolButton;

namespace quarvo::ui {

class BarraJanela : public QWidget {
  Q_OBJECT
 public:
  explicit BarraJanela(const QString& titulo, QWidget* pai = nullptr);

  QToolButton* botaoMinimizar() const { return m_minimizar; }
  QToolButton* botaoMaximizar() const { return m_maximizar; }
  QToolButton* botaoFechar() const { return m_fechar; }
  // "Maximizar" is shown only where the window can be resized.
  void mostrarMaximizar(bool mostrar);

 signals:
  void minimizarPedido();
  void maximizarPedido();  // toggles
  void fecharPedido();

 protected:
  void mousePressEvent(QMouseEvent* e) override;
  void mouseDoubleClickEvent(QMouseEvent* e) override;

 private:
  QLabel* m_titulo;
  QToolButton* m_minimizar;
  QToolButton* m_maximizar;
  QToolButton* m_fechar;
};

}  // namespace quarvo::ui
