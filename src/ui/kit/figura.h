#pragma once
// A big number with its label under it (counts, totals).
#include <QFrame>

class QLabel;

namespace quarvo::ui::kit {

class Figura : public QFrame {
  Q_OBJECT
 public:
  Figura(const QString& valor, const QString& rotulo, QWidget* pai = nullptr);
  void definirValor(const QString& valor);
  QString valor() const;
  QString rotulo() const;

 private:
  QLabel* m_valor;
  QLabel* m_rotulo;
};

}  // namespace quarvo::ui::kit
