#pragma once
// The program's one frameless window: the content area (the neutral splash until the
// application frame puts its screens there, which draw the window buttons and drag regions
// themselves: kit::BotoesJanela, kit::RegiaoArrasto). The frame
// switches between the two window modes with definirModoJanela(). UI thread only.
#include <QWidget>

#include "host/config.h"

class QSizeGrip;
class QVBoxLayout;

namespace quarvo::ui {

class JanelaPrincipal : public QWidget {
  Q_OBJECT
 public:
  explicit JanelaPrincipal(QWidget* pai = nullptr);

  // "login": leave maximized, not resizable, minimum 460 × 700, size 460 × 700, centre.
  // "app": resizable, minimum 1024 × 700, size 1280 × 840, centre.
  void definirModoJanela(host::ModoJanela modo);
  host::ModoJanela modoJanela() const { return m_modo; }
  bool redimensionavel() const { return m_redimensionavel; }

  // Puts a widget in the content area (the window takes ownership; the previous content is
  // deleted).
  void definirConteudo(QWidget* conteudo);
  QWidget* conteudo() const { return m_conteudo; }

 protected:
  void resizeEvent(QResizeEvent* e) override;
  // While an import runs, asks first and closes only after pausing it.
  void closeEvent(QCloseEvent* e) override;

 private:
  void centralizar();

  QVBoxLayout* m_layout;
  QWidget* m_conteudo = nullptr;
  QSizeGrip* m_alca;
  host::ModoJanela m_modo = host::ModoJanela::app;
  bool m_redimensionavel = true;
  bool m_pausandoParaFechar = false;
};

}  // namespace quarvo::ui
