#pragma once
// The neutral splash shown while the application starts: the program's name, a spinner and
// "Carregando…". UI thread only.
#include <QWidget>

class QTimer;

namespace quarvo::ui {

class TelaAbertura : public QWidget {
  Q_OBJECT
 public:
  explicit TelaAbertura(QWidget* pai = nullptr);

 protected:
  void paintEvent(QPaintEvent* e) override;
  void showEvent(QShowEvent* e) override;
  void hideEvent(QHideEvent* e) override;

 private:
  QTimer* m_timer;
  int m_angulo = 0;
};

}  // namespace quarvo::ui
