/*
 * Two fixed-size widgets paint SVG resources through a renderer each one owns as a child. The word
 * mark picks its resource by theme and reloads it when the theme changes; the logo loads one
 * picture at construction.
 */
#include "ui/kit/marca.h"

#include <QPainter>
#include <QSvgRenderer>
#include <cmath>

#include "ui/kit/tema.h"
#include "ui/kit/tipografia.h"

namespace quarvo::ui::kit {

MarcaPalavra::MarcaPalavra(int altura, QWidget* pai) : QWidget(pai), m_svg(new QSvgRenderer(this)) {
  carregarFontes();  // also registers the packed pictures
  // At the default height of 42 the width is 97.6, rounded to 98.
  setFixedSize(static_cast<int>(std::lround(altura * 2.324)), altura);
  carregar();
  // The reload comes before update() so that the repaint draws the new picture. Passing this as
  // context ends the connection with the widget.
  connect(&GerenciadorTema::instancia(), &GerenciadorTema::temaMudou, this, [this] {
    carregar();
    update();
  });
}

void MarcaPalavra::carregar() {
  m_recurso = GerenciadorTema::instancia().tema() == Tema::Claro ? QStringLiteral(":/wordmark-light.svg")
                                                                 : QStringLiteral(":/wordmark-dark.svg");
  m_svg->load(m_recurso);
}

void MarcaPalavra::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setRenderHint(QPainter::TextAntialiasing);
  m_svg->render(&p, QRectF(rect()));
}

Logo::Logo(int tamanho, QWidget* pai)
    : QWidget(pai), m_svg(new QSvgRenderer(QStringLiteral(":/logo.svg"), this)) {
  setFixedSize(tamanho, tamanho);
}

void Logo::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  m_svg->render(&p, QRectF(rect()));
}

}  // namespace quarvo::ui::kit
