/*
 * Switches one stacked layout between splash, sign-in screen and application frame according to
 * the session. iniciar restores the saved session in the background and then calls aplicarSessao;
 * later session changes reach the same method through a queued call. That method compares the
 * session with what is on screen, discards the outdated screen, sets the window mode and builds
 * the new one. The services are held as plain pointers, so they must outlive the view.
 */
#include "ui/shell/vista_entrada.h"

#include "ui/kit/segundo_plano.h"

#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QStackedLayout>
#include <QVBoxLayout>

#include "nucleo/api/sessao.h"
#include "ui/kit/marca.h"
#include "ui/kit/spinner.h"
#include "ui/login/tela_login.h"
#include "ui/shell/assistente_provider.h"
#include "ui/shell/moldura.h"

namespace quarvo::ui {

VistaEntrada::VistaEntrada(Servicos servicos, QWidget* pai) : QWidget(pai), m_servicos(std::move(servicos)) {
  setObjectName(QStringLiteral("VistaEntrada"));
  setProperty("papel", "fundo");
  // A QWidget subclass does not paint a style sheet background by itself; this attribute makes it
  // do so.
  setAttribute(Qt::WA_StyledBackground);
  m_pilha = new QStackedLayout(this);
  m_pilha->setContentsMargins(0, 0, 0, 0);

  m_splash = new QWidget(this);
  m_splash->setObjectName(QStringLiteral("Splash"));
  auto* v = new QVBoxLayout(m_splash);
  v->addStretch(1);
  v->addWidget(new kit::Logo(64, m_splash), 0, Qt::AlignHCenter);
  v->addSpacing(24);
  v->addWidget(new kit::Spinner(24, m_splash), 0, Qt::AlignHCenter);
  v->addStretch(1);
  m_pilha->addWidget(m_splash);

  if (!m_servicos.modoJanela) {
    // window() is looked up at each call, so the view may be placed in its final window after
    // construction.
    m_servicos.modoJanela = [this](host::ModoJanela modo) { aplicarModo(window(), modo); };
  }
  // Session changes come from whatever thread made them; they are applied here, on the UI
  // thread, in order.
  QPointer<VistaEntrada> eu(this);
  m_servicos.sessao->aoMudar([eu](const std::optional<api::Sessao>&) {
    QMetaObject::invokeMethod(
        qApp,
        [eu] {
          // The session passed to the callback is ignored: aplicarSessao reads the current one, so
          // several queued changes all lead to the latest state.
          if (eu) eu->aplicarSessao();
        },
        Qt::QueuedConnection);
  });
}

VistaEntrada::~VistaEntrada() {
  // Removes the callback from the session service, which lives longer than this view.
  m_servicos.sessao->aoMudar({});
}

Moldura* VistaEntrada::moldura() const {
  return m_moldura.data();
}
TelaLogin* VistaEntrada::telaLogin() const {
  return m_login.data();
}

void VistaEntrada::iniciar() {
  api::ServicoSessao* sessao = m_servicos.sessao;
  emSegundoPlano(
      this, [sessao] { sessao->restaurar(); },
      [this] {
        // Must be cleared first, or aplicarSessao would return at once. Changes signalled during
        // the restore are dropped there and covered by this call.
        m_carregando = false;
        aplicarSessao();
      });
}

void VistaEntrada::aplicarSessao() {
  if (m_carregando) return;
  const std::optional<api::Sessao> s = m_servicos.sessao->session();
  if (s) {
    // A change that keeps the token keeps the frame and the wizard state in it; a different token
    // builds a new frame.
    if (m_moldura && s->token == m_tokenAtual) return;
    m_tokenAtual = s->token;
    if (m_login) {
      m_pilha->removeWidget(m_login);
      m_login->deleteLater();
    }
    if (m_moldura) {
      m_pilha->removeWidget(m_moldura);
      m_moldura->deleteLater();
    }
    definirModo(host::ModoJanela::app);
    Moldura::Contexto c;
    c.user = s->user;
    c.tenant = s->tenant;
    c.dados = m_servicos.dados;
    c.assistente = m_servicos.criarAssistente ? m_servicos.criarAssistente() : nullptr;
    // Just this implementation supplies a state; with another one, or none, the context keeps its
    // default.
    if (auto* a = dynamic_cast<AssistenteProvider*>(c.assistente.get())) c.estado = a->estado();
    c.atualizacao = m_servicos.atualizacao;
    c.cliente = m_servicos.cliente;
    c.banco = m_servicos.banco;
    c.notificacoes = m_servicos.notificacoes;
    api::ServicoSessao* sessao = m_servicos.sessao;
    // Captures the service and not the view. The frame is replaced later, when the session change
    // arrives.
    c.sair = [sessao] { sessao->signOut(); };
    m_moldura = new Moldura(std::move(c), this);
    m_pilha->addWidget(m_moldura);
    m_pilha->setCurrentWidget(m_moldura);
  } else {
    if (m_login && !m_moldura) return;
    m_tokenAtual.clear();
    // Signing out discards the frame with the wizard state, the section and the palette.
    if (m_moldura) {
      m_pilha->removeWidget(m_moldura);
      m_moldura->deleteLater();
    }
    definirModo(host::ModoJanela::login);
    m_login = new TelaLogin(*m_servicos.cliente, *m_servicos.sessao, this);
    m_pilha->addWidget(m_login);
    m_pilha->setCurrentWidget(m_login);
  }
  emit telaMudou();
}

void VistaEntrada::definirModo(host::ModoJanela modo) {
  // Recorded before the attempt, so modo() tells the mode asked for even when applying it fails.
  m_modo = modo;
  try {
    if (m_servicos.modoJanela) m_servicos.modoJanela(modo);
  } catch (...) {
    // Window-mode failures are ignored.
  }
}

void VistaEntrada::aplicarModo(QWidget* janela, host::ModoJanela modo) {
  if (!janela) return;
  const host::PassosModoJanela p = host::passosModoJanela(modo);
  if (p.sairDeMaximizado && janela->isMaximized()) janela->showNormal();
  // Not resizable: the maximum equals the size. The order keeps minimum <= maximum throughout.
  if (p.redimensionavel) {
    janela->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    janela->setMinimumSize(p.larguraMinima, p.alturaMinima);
  } else {
    janela->setMinimumSize(p.larguraMinima, p.alturaMinima);
    janela->setMaximumSize(p.largura, p.altura);
  }
  janela->resize(p.largura, p.altura);
  if (QScreen* tela = janela->screen() ? janela->screen() : QGuiApplication::primaryScreen()) {
    const QRect area = tela->availableGeometry();
    // Centres on the area free of task bars. For 1920x1040 at the origin the centre is (959, 519),
    // so a 400x600 window goes to (759, 219).
    janela->move(area.center() - QPoint(p.largura / 2, p.altura / 2));
  }
}

}  // namespace quarvo::ui
