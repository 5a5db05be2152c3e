#pragma once
// A big number with its label under it (counts, totals).
#include <QFrame>
#include <optional>

#include "ui/kit/etiquetas.h"

class QLabel;

namespace quarvo::ui::kit {

class Figura : public QFrame {
  Q_OBJECT
 public:
  Figura(const QString& valor, const QString& rotulo, QWidget* pai = nullptr);
  void definirValor(const QString& valor);
  // Draws the number in a tone (a figure that calls for attention); nullopt: the text colour.
  void definirTom(std::optional<Tom> tom);
  std::optional<Tom> tom() const { return m_tom; }
  QString valor() const;
  QString rotulo() const;

 private:
  QLabel* m_valor;
  QLabel* m_rotulo;
  std::optional<Tom> m_tom;
};

}  // namespace quarvo::ui::kit
