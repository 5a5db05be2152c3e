#include "ui/kit/tema.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QPalette>
#include <QStyleHints>

#include "ui/kit/estilo.h"
#include "ui/kit/tipografia.h"

namespace quarvo::ui::kit {

PreferenciaTema lerPreferenciaTema(const std::string& valor) {
  if (valor == "system") return PreferenciaTema::Sistema;
  if (valor == "light") return PreferenciaTema::Claro;
  return PreferenciaTema::Escuro;
}

std::string textoPreferenciaTema(PreferenciaTema p) {
  switch (p) {
    case PreferenciaTema::Sistema:
      return "system";
    case PreferenciaTema::Claro:
      return "light";
    case PreferenciaTema::Escuro:
      break;
  }
  return "dark";
}

QString rotuloPreferenciaTema(PreferenciaTema p) {
  switch (p) {
    case PreferenciaTema::Sistema:
      return QStringLiteral("Sistema");
    case PreferenciaTema::Claro:
      return QStringLiteral("Claro");
    case PreferenciaTema::Escuro:
      break;
  }
  return QStringLiteral("Escuro");
}

GerenciadorTema& GerenciadorTema::instancia() {
  static GerenciadorTema* g = new GerenciadorTema();  // lives as long as the process
  return *g;
}

GerenciadorTema::GerenciadorTema() {
  if (qApp) {
    qApp->installEventFilter(this);
#if QT_VERSION >= QT_VERSION_CHECK(6, 5, 0)
    connect(QGuiApplication::styleHints(), &QStyleHints::colorSchemeChanged, this,
            [this] { sistemaMudou(); });
#endif
  }
}

void GerenciadorTema::iniciar(Leitor ler, Gravador gravar) {
  m_ler = std::move(ler);
  m_gravar = std::move(gravar);
  std::string guardado;
  if (m_ler) {
    try {
      guardado = m_ler();
    } catch (...) {
      guardado.clear();
    }
  }
  m_preferencia = lerPreferenciaTema(guardado);
  carregarFontes();
  aplicar(true);
}

void GerenciadorTema::escolher(PreferenciaTema p) {
  m_preferencia = p;
  if (m_gravar) {
    try {
      m_gravar(textoPreferenciaTema(p));
    } catch (...) {
      // A storage failure leaves the choice for this run only.
    }
  }
  aplicar(false);
}

void GerenciadorTema::definirSondaSistema(std::function<bool()> sonda) {
  m_sonda = std::move(sonda);
}

bool GerenciadorTema::sistemaEscuro() const {
  if (m_sonda) return m_sonda();
#if QT_VERSION >= QT_VERSION_CHECK(6, 5, 0)
  const auto esquema = QGuiApplication::styleHints()->colorScheme();
  if (esquema != Qt::ColorScheme::Unknown) return esquema == Qt::ColorScheme::Dark;
#endif
  // The application palette is never set by us (the look is a style sheet), so it still is
  // the system's.
  const QPalette p = QGuiApplication::palette();
  return p.color(QPalette::Window).lightness() < p.color(QPalette::WindowText).lightness();
}

void GerenciadorTema::sistemaMudou() {
  if (m_preferencia == PreferenciaTema::Sistema) aplicar(false);
}

bool GerenciadorTema::eventFilter(QObject* alvo, QEvent* evento) {
  // While the new sheet is being applied Qt repolishes every widget, resetting and setting
  // each one's font and sending style changes down the tree several times over; each of
  // those makes word-wrapped and rich-text labels lay their text out again and scroll areas
  // re-measure their whole content. Held back here and delivered once per widget afterwards,
  // when every widget already has its final font and palette.
  if (m_aplicando && alvo->isWidgetType() &&
      (evento->type() == QEvent::FontChange || evento->type() == QEvent::StyleChange)) {
    adiar(alvo, evento->type());
    return true;
  }
  if (alvo == qApp && !m_aplicando &&
      (evento->type() == QEvent::ApplicationPaletteChange || evento->type() == QEvent::ThemeChange)) {
    sistemaMudou();
  }
  return QObject::eventFilter(alvo, evento);
}

void GerenciadorTema::adiar(QObject* alvo, QEvent::Type tipo) {
  const auto [it, novo] = m_indiceAdiados.try_emplace(alvo, m_adiados.size());
  if (novo) m_adiados.push_back({QPointer<QObject>(alvo), false, false});
  auto& a = m_adiados[it->second];
  (tipo == QEvent::FontChange ? a.fonte : a.estilo) = true;
}

void GerenciadorTema::entregarAdiados() {
  // In the order first seen (parents before children), font before style, as the widgets
  // would have had them; a widget destroyed meanwhile is skipped.
  auto adiados = std::move(m_adiados);
  m_adiados.clear();
  m_indiceAdiados.clear();
  for (const auto& a : adiados) {
    if (a.fonte && a.widget) {
      QEvent e(QEvent::FontChange);
      QCoreApplication::sendEvent(a.widget, &e);
    }
    if (a.estilo && a.widget) {
      QEvent e(QEvent::StyleChange);
      QCoreApplication::sendEvent(a.widget, &e);
    }
  }
}

void GerenciadorTema::aplicar(bool forcar) {
  QElapsedTimer relogio;
  relogio.start();
  Tema novo = Tema::Escuro;
  switch (m_preferencia) {
    case PreferenciaTema::Sistema:
      novo = sistemaEscuro() ? Tema::Escuro : Tema::Claro;
      break;
    case PreferenciaTema::Claro:
      novo = Tema::Claro;
      break;
    case PreferenciaTema::Escuro:
      novo = Tema::Escuro;
      break;
  }
  if (!forcar && m_aplicado && novo == m_tema) return;
  m_tema = novo;
  m_aplicado = true;
  if (qApp) {
    m_aplicando = true;
    qApp->setStyleSheet(folhaDeEstilo(paletaDe(m_tema)));
    m_aplicando = false;
    entregarAdiados();
  }
  emit temaMudou(m_tema);
  m_ultimaMs = static_cast<double>(relogio.nsecsElapsed()) / 1e6;
}

}  // namespace quarvo::ui::kit
