#pragma once
// A tinted box inside a screen: a title line and, optionally, text under it, in the error,
// warning, success or neutral tone (alerts, notes, "nothing to do" messages).
#include <QFrame>

class QLabel;
class QVBoxLayout;

namespace quarvo::ui::kit {

enum class Tom;

class CaixaMensagem : public QFrame {
  Q_OBJECT
 public:
  CaixaMensagem(Tom tom, const QString& titulo, const QString& texto = {}, QWidget* pai = nullptr);
  QString titulo() const;
  QString texto() const;
  Tom tom() const { return m_tom; }
  // Where further lines go (under the text).
  QVBoxLayout* conteudo() const { return m_conteudo; }

 private:
  Tom m_tom;
  QLabel* m_titulo;
  QLabel* m_texto;
  QVBoxLayout* m_conteudo;
};

}  // namespace quarvo::ui::kit
