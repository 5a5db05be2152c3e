#pragma once
// Helpers of the screen tests: a theme without stored state, screenshots in both themes under
// QUARVO_BIN_DIR/capturas (each also checked for controls without an accessible name), waiting
// on a condition while the event loop runs, and an event-loop latency probe (the longest time
// the UI thread went without serving a timer).
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QAccessible>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTest>
#include <QTextEdit>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <string>

#include "ui/kit/tema.h"

namespace quarvo::teste {

// The theme manager over an in-memory value (no per-user file is touched).
inline std::string& temaGuardado() {
  static std::string v;
  return v;
}

inline void iniciarTemaTeste(const std::string& inicial = "dark") {
  temaGuardado() = inicial;
  ui::kit::GerenciadorTema::instancia().definirSondaSistema([] { return true; });
  ui::kit::GerenciadorTema::instancia().iniciar([] { return temaGuardado(); },
                                                [](const std::string& v) { temaGuardado() = v; });
}

// The controls shown in `w`'s window that a screen reader would announce without a name (no
// accessible name, visible label, buddy label or text), as "Class#objectName 'tooltip'".
inline QStringList controlesSemNome(QWidget* w) {
  QStringList r;
  QWidget* janela = w->window();
  for (QWidget* c : janela->findChildren<QWidget*>()) {
    if (!c->isVisible()) continue;
    const bool controle = qobject_cast<QAbstractButton*>(c) || qobject_cast<QLineEdit*>(c) ||
                          qobject_cast<QComboBox*>(c) || qobject_cast<QAbstractSpinBox*>(c) ||
                          (qobject_cast<QAbstractItemView*>(c) && !qobject_cast<QHeaderView*>(c)) ||
                          qobject_cast<QPlainTextEdit*>(c) || qobject_cast<QTextEdit*>(c) ||
                          (qobject_cast<QAbstractSlider*>(c) && !qobject_cast<QScrollBar*>(c));
    if (!controle) continue;
    // Parts of a composite control are announced through it.
    QWidget* pai = c->parentWidget();
    if (pai && (qobject_cast<QComboBox*>(pai) || qobject_cast<QAbstractSpinBox*>(pai) ||
                qobject_cast<QScrollBar*>(pai) || qobject_cast<QAbstractItemView*>(pai->parentWidget())))
      continue;
    QAccessibleInterface* i = QAccessible::queryAccessibleInterface(c);
    if (i && !i->text(QAccessible::Name).trimmed().isEmpty()) continue;
    r << QStringLiteral("%1#%2 '%3'")
             .arg(QString::fromLatin1(c->metaObject()->className()), c->objectName(), c->toolTip());
  }
  return r;
}

// Saves `w` as capturas/<tela>-<tema>.png in both themes ("escuro", "claro") and returns to
// the dark theme. `preparar` runs after each theme change (e.g. to open a dialog).
inline void salvarCapturas(QWidget* w, const QString& tela, const std::function<void()>& preparar = {}) {
  using ui::kit::PreferenciaTema;
  QDir().mkpath(QStringLiteral(QUARVO_BIN_DIR "/capturas"));
  // Every state a test shows is also checked for controls a screen reader could not name.
  const QStringList semNome = controlesSemNome(w);
  EXPECT_TRUE(semNome.isEmpty()) << tela.toStdString() << ": "
                                 << semNome.join(QStringLiteral(" | ")).toStdString();
  for (auto [pref, nome] :
       {std::pair{PreferenciaTema::Escuro, "escuro"}, std::pair{PreferenciaTema::Claro, "claro"}}) {
    ui::kit::GerenciadorTema::instancia().escolher(pref);
    if (preparar) preparar();
    QTest::qWait(60);
    w->window()->grab().save(
        QStringLiteral(QUARVO_BIN_DIR "/capturas/%1-%2.png").arg(tela, QLatin1String(nome)));
  }
  ui::kit::GerenciadorTema::instancia().escolher(PreferenciaTema::Escuro);
}

// The figures (kit::Figura) under `w` as "label=value", read from their accessible names
// ("Com erro: 30" gives "Com erro=30").
inline QStringList figuras(QWidget* w) {
  QStringList r;
  for (auto* f : w->findChildren<QWidget*>(QStringLiteral("Figura")))
    if (!f->accessibleName().isEmpty())
      r << f->accessibleName().replace(QStringLiteral(": "), QStringLiteral("="));
  return r;
}

inline bool esperar(const std::function<bool()>& condicao, int ms = 15000) {
  return QTest::qWaitFor(condicao, ms);
}

// Ticks every 5 ms on the UI thread and keeps the longest gap between ticks. The gaps from
// its creation to the first tick and from the last tick to the reading count too: a block
// that starts at once and ends before the first tick would otherwise read as 0 ms.
class SondaLatencia : public QObject {
 public:
  SondaLatencia() {
    m_timer.setInterval(5);
    m_timer.setTimerType(Qt::PreciseTimer);
    QObject::connect(&m_timer, &QTimer::timeout, this, [this] {
      const qint64 agora = m_relogio.nsecsElapsed();
      m_maximoNs = std::max(m_maximoNs, agora - m_ultimo);
      m_ultimo = agora;
    });
    m_relogio.start();
    m_timer.start();
  }
  double maximoMs() const {
    return static_cast<double>(std::max(m_maximoNs, m_relogio.nsecsElapsed() - m_ultimo)) / 1e6;
  }

 private:
  QTimer m_timer;
  QElapsedTimer m_relogio;
  qint64 m_ultimo = 0;
  qint64 m_maximoNs = 0;
};

}  // namespace quarvo::teste
