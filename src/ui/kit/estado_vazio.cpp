/*
 * Stacks an icon, a title, a text line and an optional button between two stretches, which keep
 * the group vertically centred, and hides the text line while it is empty so that it takes no
 * space.
 */
#include "ui/kit/estado_vazio.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "ui/kit/cores.h"
#include "ui/kit/icones.h"

namespace quarvo::ui::kit {

EstadoVazio::EstadoVazio(Icone icone, const QString& titulo, const QString& texto, QWidget* pai)
    : QFrame(pai) {
  setProperty("papel", "vazio");
  auto* v = new QVBoxLayout(this);
  v->setContentsMargins(32, 40, 32, 40);
  v->setSpacing(8);
  v->addStretch(1);
  auto* ic = new QLabel(this);
  iconeNoTema(ic, icone, Cor::TextoFraco, 36);
  ic->setAlignment(Qt::AlignCenter);
  v->addWidget(ic);
  m_titulo = new QLabel(titulo, this);
  m_titulo->setProperty("papel", "subtitulo");
  m_titulo->setAlignment(Qt::AlignCenter);
  v->addWidget(m_titulo);
  m_texto = new QLabel(texto, this);
  m_texto->setProperty("papel", "suave");
  m_texto->setAlignment(Qt::AlignCenter);
  m_texto->setWordWrap(true);
  m_texto->setVisible(!texto.isEmpty());
  v->addWidget(m_texto);
  v->addStretch(1);
}

QPushButton* EstadoVazio::definirAcao(const QString& texto) {
  // The button is made once; later calls only change its text and return the same pointer, so
  // connections made to it earlier stay in force.
  if (!m_acao) {
    m_acao = new QPushButton(texto, this);
    m_acao->setProperty("variante", "primario");
    m_acao->setCursor(Qt::PointingHandCursor);
    auto* v = static_cast<QVBoxLayout*>(layout());
    // Inserts before the closing stretch: the constructor leaves five items, so the button goes in
    // at index 4. The cast holds because the constructor installs a QVBoxLayout.
    v->insertWidget(v->count() - 1, m_acao, 0, Qt::AlignHCenter);
  }
  m_acao->setText(texto);
  return m_acao;
}

QString EstadoVazio::titulo() const {
  return m_titulo->text();
}

QString EstadoVazio::texto() const {
  return m_texto->text();
}

void EstadoVazio::definirTitulo(const QString& titulo) {
  m_titulo->setText(titulo);
}

void EstadoVazio::definirTexto(const QString& texto) {
  m_texto->setText(texto);
  m_texto->setVisible(!texto.isEmpty());
}

}  // namespace quarvo::ui::kit
