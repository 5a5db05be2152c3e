#pragma once
// A small rotating arc shown while something runs.
#include <QWidget>

class QVariantAnimation;

namespace quarvo::ui::kit {

class Spinner : public QWidget {
  Q_OBJECT
 public:
  explicit Spinner(int tamanho = 18, QWidget* pai = nullptr);
  // Draws on the brand colour (default) or in a given colour (e.g. inside a primary button).
  void definirCor(const QColor& cor);
  QSize sizeHint() const override { return {m_tamanho, m_tamanho}; }

 protected:
  void paintEvent(QPaintEvent*) override;
  void showEvent(QShowEvent*) override;
  void hideEvent(QHideEvent*) override;

 private:
  int m_tamanho;
  QColor m_cor;
  qreal m_angulo = 0;
  QVariantAnimation* m_animacao;
};

}  // namespace quarvo::ui::kit
