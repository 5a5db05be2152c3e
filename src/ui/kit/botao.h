#pragma once
// A push button that can show a spinner and stay disabled while its action runs.
#include <QPushButton>

namespace quarvo::ui::kit {

class Spinner;

class Botao : public QPushButton {
  Q_OBJECT
 public:
  // `variante`: "primario", "secundario", "fantasma", "perigo", "link".
  explicit Botao(const QString& texto, const char* variante = "secundario", QWidget* pai = nullptr);
  void definirOcupado(bool ocupado);
  bool ocupado() const { return m_ocupado; }

 protected:
  void resizeEvent(QResizeEvent* e) override;

 private:
  Spinner* m_spinner;
  bool m_ocupado = false;
};

}  // namespace quarvo::ui::kit
