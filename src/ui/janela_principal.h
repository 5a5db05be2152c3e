#pragma once
#include <QWidget>

namespace quarvo::ui {

// The program's one frameless window.
class JanelaPrincipal : public QWidget {
  Q_OBJECT
 public:
  explicit JanelaPrincipal(QWidget* pai = nullptr);
};

}  // namespace quarvo::ui
