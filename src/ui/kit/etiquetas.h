#pragma once
// Tags (a short word on a tinted pill) and badges (a count in a small solid bubble), in the
// four tones every screen uses.
#include <QLabel>

class QPainter;

namespace quarvo::ui::kit {

enum class Tom { Sucesso, Aviso, Erro, Neutro, Marca };

// Paints a tag (tinted pill and text in the tone) into `r`: what Tag draws, for places that
// are not widgets (table cells). UI thread.
void pintarTag(QPainter& p, const QRect& r, const QString& texto, Tom tom, const QFont& fonte);

class Tag : public QLabel {
  Q_OBJECT
 public:
  Tag(const QString& texto, Tom tom = Tom::Neutro, QWidget* pai = nullptr);
  void definirTom(Tom tom);
  Tom tom() const { return m_tom; }
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override { return sizeHint(); }

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  Tom m_tom;
};

class Badge : public QLabel {
  Q_OBJECT
 public:
  explicit Badge(Tom tom = Tom::Marca, QWidget* pai = nullptr);
  // Shows the number; hidden at 0 or below.
  void definirNumero(int n);
  int numero() const { return m_numero; }
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override { return sizeHint(); }

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  Tom m_tom;
  int m_numero = 0;
};

}  // namespace quarvo::ui::kit
