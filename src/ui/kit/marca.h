#pragma once
// The product's mark and word mark, drawn from the packed SVG files; the word mark follows the
// theme (light text on the dark theme and the other way round).
#include <QWidget>

class QSvgRenderer;

namespace quarvo::ui::kit {

class MarcaPalavra : public QWidget {
  Q_OBJECT
 public:
  // Height in logical pixels; the width is 2.324 times the height.
  explicit MarcaPalavra(int altura = 42, QWidget* pai = nullptr);
  // The SVG resource currently drawn (":/wordmark-dark.svg" or ":/wordmark-light.svg").
  QString recurso() const { return m_recurso; }

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  void carregar();
  QString m_recurso;
  QSvgRenderer* m_svg;
};

class Logo : public QWidget {
  Q_OBJECT
 public:
  explicit Logo(int tamanho = 40, QWidget* pai = nullptr);

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  QSvgRenderer* m_svg;
};

}  // namespace quarvo::ui::kit
