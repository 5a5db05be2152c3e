#pragma once
// A surface with a hairline border and rounded corners; optional title row.
#include <QFrame>

class QVBoxLayout;
class QHBoxLayout;
class QLabel;

namespace quarvo::ui::kit {

class Painel : public QFrame {
  Q_OBJECT
 public:
  explicit Painel(const QString& titulo = {}, QWidget* pai = nullptr);
  // Where the panel's content goes (under the title).
  QVBoxLayout* conteudo() const { return m_conteudo; }
  // Right side of the title row, for actions.
  QHBoxLayout* acoes() const { return m_acoes; }
  QLabel* titulo() const { return m_titulo; }

 private:
  QVBoxLayout* m_conteudo;
  QHBoxLayout* m_acoes;
  QLabel* m_titulo;
};

}  // namespace quarvo::ui::kit
