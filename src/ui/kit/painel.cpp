/*
 * Builds a title row above an empty content layout, both left for the caller to fill. A stretch
 * between title and actions pushes the actions right.
 */
#include "ui/kit/painel.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "ui/kit/medidas.h"

namespace quarvo::ui::kit {

Painel::Painel(const QString& titulo, QWidget* pai) : QFrame(pai) {
  setProperty("papel", "painel");
  auto* v = new QVBoxLayout(this);
  v->setContentsMargins(espaco::xl - 4, espaco::lg + 2, espaco::xl - 4, espaco::lg + 2);
  v->setSpacing(espaco::md);
  auto* topo = new QHBoxLayout();
  topo->setSpacing(espaco::sm);
  m_titulo = new QLabel(titulo, this);
  m_titulo->setProperty("papel", "subtitulo");
  // Visibility is decided only here: giving an untitled panel some text later also requires
  // showing the label.
  m_titulo->setVisible(!titulo.isEmpty());
  topo->addWidget(m_titulo);
  topo->addStretch(1);
  m_acoes = new QHBoxLayout();
  m_acoes->setSpacing(espaco::sm);
  topo->addLayout(m_acoes);
  v->addLayout(topo);
  m_conteudo = new QVBoxLayout();
  m_conteudo->setSpacing(espaco::md);
  v->addLayout(m_conteudo);
}

}  // namespace quarvo::ui::kit
