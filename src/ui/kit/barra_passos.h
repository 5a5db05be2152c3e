#pragma once
// The wizard's step bar: numbered dots joined by a line, done steps checked, the current one
// marked. Clicking a step asks to go there (the owner decides whether it may).
#include <QStringList>
#include <QWidget>

namespace quarvo::ui::kit {

class BarraPassos : public QWidget {
  Q_OBJECT
 public:
  explicit BarraPassos(const QStringList& passos, QWidget* pai = nullptr);
  void definirAtual(int indice);
  int atual() const { return m_atual; }
  // Steps up to this index (exclusive) are shown done.
  void definirConcluidos(int ate);
  QSize sizeHint() const override;

 signals:
  void passoEscolhido(int indice);

 protected:
  void paintEvent(QPaintEvent*) override;
  void mousePressEvent(QMouseEvent* e) override;

 private:
  QRectF areaPasso(int i) const;
  QStringList m_passos;
  int m_atual = 0;
  int m_concluidos = 0;
};

}  // namespace quarvo::ui::kit
