/*
 * Assembles a framed message from a title, a text and an initially empty layout for more lines.
 * The tone is turned into the frame's "papel" property once, at construction.
 */
#include "ui/kit/caixa_mensagem.h"

#include <QLabel>
#include <QVBoxLayout>

#include "ui/kit/etiquetas.h"
#include "ui/kit/medidas.h"

namespace quarvo::ui::kit {

namespace {
const char* papelDe(Tom tom) {
  switch (tom) {
    case Tom::Erro:
      return "caixaErro";
    case Tom::Aviso:
      return "caixaAviso";
    case Tom::Sucesso:
      return "caixaSucesso";
    // Tones without a case of their own get the neutral box.
    default:
      return "caixaNeutra";
  }
}
}  // namespace

CaixaMensagem::CaixaMensagem(Tom tom, const QString& titulo, const QString& texto, QWidget* pai)
    : QFrame(pai), m_tom(tom) {
  setProperty("papel", papelDe(tom));
  setAccessibleName(titulo);
  auto* v = new QVBoxLayout(this);
  v->setContentsMargins(espaco::md + 2, espaco::md - 2, espaco::md + 2, espaco::md - 2);
  v->setSpacing(espaco::xs);
  m_titulo = new QLabel(titulo, this);
  m_titulo->setProperty("papel", "tituloCaixa");
  m_titulo->setWordWrap(true);
  v->addWidget(m_titulo);
  m_texto = new QLabel(texto, this);
  m_texto->setWordWrap(true);
  m_texto->setProperty("papel", "suave");
  // The label exists even without text, so texto() can read it; while hidden it takes no room in
  // the layout.
  m_texto->setVisible(!texto.isEmpty());
  v->addWidget(m_texto);
  // A nested layout keeps lines added later below the text, whatever their number.
  m_conteudo = new QVBoxLayout();
  m_conteudo->setSpacing(espaco::xs);
  v->addLayout(m_conteudo);
}

QString CaixaMensagem::titulo() const {
  return m_titulo->text();
}
QString CaixaMensagem::texto() const {
  return m_texto->text();
}

}  // namespace quarvo::ui::kit
