#pragma once
// The wizard's step bar: one button per step ("{posição} {título}") with the sign "›" between
// them; done steps carry a check mark, the current one is marked, and steps past the reachable
// one are disabled. Real buttons, so keyboard and screen readers reach every step. Pressing an
// enabled step asks to go there (the owner moves). UI thread.
#include <QList>
#include <QStringList>
#include <QWidget>

class QPushButton;

namespace quarvo::ui::kit {

class BarraPassos : public QWidget {
  Q_OBJECT
 public:
  explicit BarraPassos(const QStringList& passos, QWidget* pai = nullptr);
  void definirAtual(int indice);
  int atual() const { return m_atual; }
  // Steps up to this index (exclusive) are shown done (the current one stays current).
  void definirConcluidos(int ate);
  // Steps up to this index (inclusive) are enabled; the others are disabled. -1: all enabled.
  void definirAlcance(int ultimo);
  QPushButton* botao(int indice) const { return m_botoes.value(indice); }
  int quantidade() const { return static_cast<int>(m_botoes.size()); }

 signals:
  void passoEscolhido(int indice);

 private:
  void atualizar();
  QList<QPushButton*> m_botoes;
  int m_atual = 0;
  int m_concluidos = 0;
  int m_alcance = -1;
};

}  // namespace quarvo::ui::kit
