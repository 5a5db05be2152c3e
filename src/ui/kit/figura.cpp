/*
 * Shows a figure as two stacked labels, the bold value over its caption. The labels hold the texts
 * and the getters read them back, while the tone goes to the value label as a style property.
 */
#include "ui/kit/figura.h"

#include <QLabel>
#include <QStyle>
#include <QVBoxLayout>

#include "ui/kit/estilo.h"
#include "ui/kit/medidas.h"

namespace quarvo::ui::kit {

Figura::Figura(const QString& valor, const QString& rotulo, QWidget* pai) : QFrame(pai) {
  auto* v = new QVBoxLayout(this);
  v->setContentsMargins(0, 0, 0, 0);
  v->setSpacing(2);
  m_valor = new QLabel(valor, this);
  m_valor->setStyleSheet(QStringLiteral("font-size: %1px; font-weight: 700;").arg(tamanhoTexto::figura));
  m_rotulo = new QLabel(rotulo, this);
  m_rotulo->setProperty("papel", "suave");
  v->addWidget(m_valor);
  v->addWidget(m_rotulo);
}

void Figura::definirValor(const QString& valor) {
  m_valor->setText(valor);
}
// Aviso, Erro and Sucesso become names for the style sheet. Other tones give the same empty name
// as nullopt, though tom() still returns the one passed in.
void Figura::definirTom(std::optional<Tom> tom) {
  m_tom = tom;
  const char* nome = !tom                   ? ""
                     : *tom == Tom::Aviso   ? "aviso"
                     : *tom == Tom::Erro    ? "erro"
                     : *tom == Tom::Sucesso ? "sucesso"
                                            : "";
  definirPropriedadeEstilo(m_valor, "tomFigura", QString::fromLatin1(nome));
}

QString Figura::valor() const {
  return m_valor->text();
}
QString Figura::rotulo() const {
  return m_rotulo->text();
}

}  // namespace quarvo::ui::kit
