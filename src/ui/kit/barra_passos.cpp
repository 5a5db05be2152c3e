/*
 * Shows a row of numbered step buttons whose look derives from three numbers: the current step,
 * the done count and the reachable limit. The setters store one number and recompute all the
 * buttons through atualizar(). A click just emits the step's index; the highlight moves when the
 * owner calls definirAtual().
 */
#include "ui/kit/barra_passos.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStyle>

#include "ui/kit/cores.h"
#include "ui/kit/estilo.h"
#include "ui/kit/icones.h"
#include "ui/kit/tema.h"

namespace quarvo::ui::kit {

BarraPassos::BarraPassos(const QStringList& passos, QWidget* pai) : QWidget(pai) {
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  auto* h = new QHBoxLayout(this);
  h->setContentsMargins(0, 0, 0, 0);
  h->setSpacing(4);
  for (int i = 0; i < passos.size(); ++i) {
    if (i > 0) {
      auto* sinal = new QLabel(QStringLiteral("›"), this);
      sinal->setProperty("papel", "fraco");
      sinal->setAccessibleName(QString());
      h->addWidget(sinal);
    }
    auto* b = new QPushButton(QStringLiteral("%1 %2").arg(i + 1).arg(passos[i]), this);
    b->setProperty("variante", "passo");
    b->setCursor(Qt::PointingHandCursor);
    b->setAccessibleName(b->text());
    // The zero-based index is captured by value, while the button text counts from 1.
    connect(b, &QPushButton::clicked, this, [this, i] { emit passoEscolhido(i); });
    h->addWidget(b);
    m_botoes << b;
  }
  h->addStretch(1);
  atualizar();
  // The check icon is drawn in a theme colour, so it must be made again when the theme changes.
  connect(&GerenciadorTema::instancia(), &GerenciadorTema::temaMudou, this, [this] { atualizar(); });
}

void BarraPassos::definirAtual(int indice) {
  m_atual = indice;
  atualizar();
}

void BarraPassos::definirConcluidos(int ate) {
  m_concluidos = ate;
  atualizar();
}

void BarraPassos::definirAlcance(int ultimo) {
  m_alcance = ultimo;
  atualizar();
}

void BarraPassos::atualizar() {
  for (int i = 0; i < m_botoes.size(); ++i) {
    QPushButton* b = m_botoes[i];
    const bool atual = i == m_atual;
    // Current wins over done: with m_atual = 1 and m_concluidos = 3, steps 0 and 2 are done, 1 is
    // current and 3 is plain.
    const bool feito = !atual && i < m_concluidos;
    const char* estado = atual ? "atual" : (feito ? "feito" : "");
    definirPropriedadeEstilo(b, "estadoPasso", QString::fromLatin1(estado));
    b->setIcon(feito ? iconeDe(Icone::Check, corDe(Cor::Marca), 14) : QIcon());
    b->setIconSize(QSize(14, 14));
    b->setAccessibleDescription(atual ? QStringLiteral("Passo atual")
                                      : (feito ? QStringLiteral("Concluído") : QString()));
    b->setEnabled(m_alcance < 0 || i <= m_alcance);
  }
}

}  // namespace quarvo::ui::kit
