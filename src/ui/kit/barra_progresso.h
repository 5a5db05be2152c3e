#pragma once
// A thin rounded progress bar; indeterminate mode shows a sliding segment.
#include <QWidget>

class QVariantAnimation;

namespace quarvo::ui::kit {

class BarraProgresso : public QWidget {
  Q_OBJECT
 public:
  explicit BarraProgresso(QWidget* pai = nullptr);
  // fraction in [0, 1]; leaves the indeterminate mode.
  void definirFracao(double fracao);
  void definirIndeterminado(bool sim);
  bool indeterminado() const { return m_indeterminado; }
  double fracao() const { return m_fracao; }
  QSize sizeHint() const override { return {200, 8}; }

 protected:
  void paintEvent(QPaintEvent*) override;
  void showEvent(QShowEvent*) override;
  void hideEvent(QHideEvent*) override;

 private:
  double m_fracao = 0;
  bool m_indeterminado = false;
  double m_fase = 0;
  QVariantAnimation* m_animacao;
};

}  // namespace quarvo::ui::kit
