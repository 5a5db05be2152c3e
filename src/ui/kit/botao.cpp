/*
 * Adds a busy state to a push button: it disables the button and shows a spinner placed by hand to
 * the left of the centred text.
 */
#include "ui/kit/botao.h"

#include <cstring>

#include "ui/kit/spinner.h"
#include "ui/kit/tema.h"

namespace quarvo::ui::kit {

Botao::Botao(const QString& texto, const char* variante, QWidget* pai) : QPushButton(texto, pai) {
  setProperty("variante", variante);
  setCursor(Qt::PointingHandCursor);
  m_spinner = new Spinner(16, this);
  if (std::strcmp(variante, "primario") == 0) m_spinner->definirCor(paletaDe(Tema::Escuro).sobreMarca);
  m_spinner->hide();
}

void Botao::definirOcupado(bool ocupado) {
  m_ocupado = ocupado;
  setEnabled(!ocupado);
  m_spinner->setVisible(ocupado);
  // Called without an event just to place the spinner again, as the text may have changed since
  // the last resize.
  resizeEvent(nullptr);
}

void Botao::resizeEvent(QResizeEvent* e) {
  if (e) QPushButton::resizeEvent(e);
  const QFontMetrics fm(font());
  const int larguraTexto = fm.horizontalAdvance(text());
  // With width 160 and text 60, x is 50 - 28 = 22; narrow buttons stop at 10.
  const int x = std::max(10, (width() - larguraTexto) / 2 - 28);
  m_spinner->move(x, (height() - m_spinner->height()) / 2);
}

}  // namespace quarvo::ui::kit
