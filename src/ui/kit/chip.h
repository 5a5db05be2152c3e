#pragma once
// A small rounded, checkable choice (filters, options).
#include <QPushButton>

namespace quarvo::ui::kit {

class Chip : public QPushButton {
  Q_OBJECT
 public:
  explicit Chip(const QString& texto, QWidget* pai = nullptr);
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent*) override;
};

}  // namespace quarvo::ui::kit
