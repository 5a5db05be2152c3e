#pragma once
// A whole-number box that commits its value when the user presses Enter, leaves the box or
// steps it (not on every key), and reads an emptied box as its minimum.
#include <QSpinBox>

namespace quarvo::ui::kit {

class CaixaNumero : public QSpinBox {
  Q_OBJECT
 public:
  explicit CaixaNumero(int minimo = 0, QWidget* pai = nullptr);

 protected:
  void fixup(QString& texto) const override;
};

}  // namespace quarvo::ui::kit
