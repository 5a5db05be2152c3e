#pragma once
// What a list or a screen shows when there is nothing in it: an icon, a title, a line of text
// and, optionally, one action.
#include <QFrame>

class QLabel;
class QPushButton;

namespace quarvo::ui::kit {

enum class Icone;

class EstadoVazio : public QFrame {
  Q_OBJECT
 public:
  EstadoVazio(Icone icone, const QString& titulo, const QString& texto = {}, QWidget* pai = nullptr);
  // Adds the action button and returns it.
  QPushButton* definirAcao(const QString& texto);
  QString titulo() const;
  QString texto() const;
  void definirTitulo(const QString& titulo);
  // An empty text hides the line.
  void definirTexto(const QString& texto);

 private:
  QLabel* m_titulo;
  QLabel* m_texto;
  QPushButton* m_acao = nullptr;
};

}  // namespace quarvo::ui::kit
