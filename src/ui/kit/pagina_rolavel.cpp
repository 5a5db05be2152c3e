/*
 * Fills a screen with a scroll area and returns the column and layout where its content goes. The
 * screen must have no layout yet, as Qt won't install a second one.
 */
#include "ui/kit/pagina_rolavel.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QScrollArea>
#include <QVBoxLayout>
#include <QWidget>

namespace quarvo::ui::kit {

PaginaRolavel paginaRolavel(QWidget* tela, QMargins margens, int espacamento, int larguraMaxima) {
  auto* externo = new QVBoxLayout(tela);
  externo->setContentsMargins(0, 0, 0, 0);
  auto* rolagem = new QScrollArea(tela);
  rolagem->setWidgetResizable(true);
  rolagem->setFrameShape(QFrame::NoFrame);
  externo->addWidget(rolagem);
  auto* pagina = new QWidget(rolagem);
  rolagem->setWidget(pagina);
  QWidget* coluna = pagina;
  if (larguraMaxima > 0) {
    auto* centro = new QHBoxLayout(pagina);
    centro->setContentsMargins(margens);
    coluna = new QWidget(pagina);
    coluna->setMaximumWidth(larguraMaxima);
    centro->addWidget(coluna);
    // The outer layout has already applied the margins; clearing them keeps the column from adding
    // them again.
    margens = {};
  }
  auto* layout = new QVBoxLayout(coluna);
  layout->setContentsMargins(margens);
  layout->setSpacing(espacamento);
  return {rolagem, coluna, layout};
}

}  // namespace quarvo::ui::kit
