#pragma once
// A thin rounded bar split into coloured parts over a total (e.g. rows imported and rows in
// error over all rows of a job). UI thread.
#include <QWidget>
#include <utility>
#include <vector>

#include "ui/kit/cores.h"

namespace quarvo::ui {

class BarraPartes : public QWidget {
  Q_OBJECT
 public:
  explicit BarraPartes(QWidget* pai = nullptr);
  // Each part: its value and colour, drawn left to right; values beyond the total are cut.
  void definir(std::vector<std::pair<double, kit::Cor>> partes, double total);
  double fracao(std::size_t parte) const;
  QSize sizeHint() const override { return {200, 8}; }

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  std::vector<std::pair<double, kit::Cor>> m_partes;
  double m_total = 0;
};

}  // namespace quarvo::ui
