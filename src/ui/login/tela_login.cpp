/*
 * Builds a sign-in card with three tabs (password, access code, QR code) and runs the slow calls
 * through emSegundoPlano. The state of the code and QR sign-ins lives in m_fluxoCodigo and
 * m_fluxoQr; sincronizarCodigo() and sincronizarQr() copy it to the widgets after a step. m_aba is
 * the tab in use, and late answers check it before they show an error or start the QR timer.
 * m_codigoOcupado allows one step at a time on the current code flow. tarefaConcluida is emitted
 * once an answer has been applied to the screen.
 */
#include "ui/login/tela_login.h"

#include "ui/kit/acessibilidade.h"
#include "ui/kit/segundo_plano.h"

#include <QAction>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

#include "host/config.h"
#include "nucleo/api/fluxo_codigo.h"
#include "nucleo/api/fluxo_qr.h"
#include "nucleo/api/sessao.h"
#include "ui/kit/botao.h"
#include "ui/kit/controles_janela.h"
#include "ui/kit/cores.h"
#include "ui/kit/icones.h"
#include "ui/kit/marca.h"
#include "ui/kit/spinner.h"
#include "ui/kit/tema.h"
#include "ui/kit/texto.h"

namespace quarvo::ui {

namespace {

const QString kPlaceholderEmail = QStringLiteral("nome@suaempresa.com.br");

using kit::q;

QLabel* rotuloCampo(const QString& texto, QWidget* pai) {
  auto* l = new QLabel(texto, pai);
  l->setProperty("papel", "rotuloCampo");
  return l;
}

QLabel* dica(const QString& texto, QWidget* pai) {
  auto* l = new QLabel(texto, pai);
  l->setProperty("papel", "fraco");
  l->setWordWrap(true);
  return l;
}

// A type other than "sms" and "whatsapp" gets the e-mail icon, so an unknown channel can still be
// shown.
kit::Icone iconeCanal(const std::string& tipo) {
  if (tipo == "sms") return kit::Icone::Sms;
  if (tipo == "whatsapp") return kit::Icone::Whatsapp;
  return kit::Icone::Email;
}

}  // namespace

// The two flows are held by shared pointers so that a pool task can keep its own copy: destroying
// the screen drops the result callback, but not a task already running, which still needs its
// flow.
TelaLogin::TelaLogin(api::ClienteApi& cliente, api::ServicoSessao& sessao, QWidget* pai)
    : QWidget(pai),
      m_cliente(cliente),
      m_sessao(sessao),
      m_fluxoCodigo(std::make_shared<api::FluxoCodigo>(cliente, sessao)),
      m_fluxoQr(std::make_shared<api::FluxoQr>(cliente, sessao)) {
  setObjectName(QStringLiteral("TelaLogin"));
  setProperty("papel", "fundo");
  setAttribute(Qt::WA_StyledBackground);
  auto* raiz = new QVBoxLayout(this);
  raiz->setContentsMargins(0, 0, 0, 0);
  raiz->setSpacing(0);

  // Title bar: the whole strip drags the window; only "Minimizar" and "Fechar".
  auto* barra = new kit::RegiaoArrasto(this);
  barra->setFixedHeight(40);
  auto* hb = new QHBoxLayout(barra);
  hb->setContentsMargins(8, 4, 6, 0);
  hb->addStretch(1);
  hb->addWidget(new kit::BotoesJanela(false, barra));
  raiz->addWidget(barra);

  auto* conteudo = new QVBoxLayout();
  conteudo->setContentsMargins(30, 4, 30, 18);
  conteudo->setSpacing(0);
  raiz->addLayout(conteudo, 1);

  auto* marca = new kit::MarcaPalavra(52, this);
  conteudo->addWidget(marca, 0, Qt::AlignHCenter);
  conteudo->addSpacing(10);
  auto* linha = new QLabel(QStringLiteral("Importação de dados do Quarvo Formatura"), this);
  linha->setProperty("papel", "suave");
  linha->setAlignment(Qt::AlignCenter);
  conteudo->addWidget(linha);
  conteudo->addSpacing(22);

  auto* cartao = new QFrame(this);
  cartao->setProperty("papel", "painel");
  auto* vc = new QVBoxLayout(cartao);
  vc->setContentsMargins(20, 20, 20, 22);
  vc->setSpacing(16);

  // Tabs with a sliding highlight.
  m_barraAbas = new QWidget(cartao);
  m_barraAbas->setObjectName(QStringLiteral("BarraAbas"));
  m_barraAbas->setAttribute(Qt::WA_StyledBackground);
  m_barraAbas->setFixedHeight(40);
  // Created before the tab buttons so that it stays below them in the stacking order. It is left
  // out of the layout because moverDestaque() sets its geometry by hand.
  m_destaque = new QWidget(m_barraAbas);
  m_destaque->setObjectName(QStringLiteral("DestaqueAba"));
  m_destaque->setAttribute(Qt::WA_StyledBackground);
  auto* ha = new QHBoxLayout(m_barraAbas);
  ha->setContentsMargins(4, 4, 4, 4);
  ha->setSpacing(4);
  const struct {
    const char* rotulo;
    kit::Icone icone;
  } abas[] = {{"Senha", kit::Icone::Cadeado}, {"Código", kit::Icone::Codigo}, {"QR Code", kit::Icone::Qr}};
  // The index i is at once the Aba value, the position in m_abas and the page number in m_paineis,
  // so the order of this table, of the enum and of the three addWidget calls below has to stay the
  // same.
  for (int i = 0; i < 3; ++i) {
    auto* b = new QPushButton(QString::fromUtf8(abas[i].rotulo), m_barraAbas);
    b->setObjectName(QStringLiteral("Aba"));
    b->setCheckable(true);
    b->setCursor(Qt::PointingHandCursor);
    b->setFocusPolicy(Qt::TabFocus);
    kit::iconeNoTema(b, abas[i].icone, kit::Cor::TextoSuave, 16);
    connect(b, &QPushButton::clicked, this, [this, i] { escolherAba(static_cast<Aba>(i)); });
    ha->addWidget(b, 1);
    m_abas.append(b);
  }
  m_abas[0]->setChecked(true);
  // The colours are written into the bar's own sheet as text, so the application's new sheet does
  // not update them and this runs again on temaMudou. That signal comes after the manager has
  // switched its theme, so paleta() already returns the new colours. The selectors rely on the
  // object names set on the bar, the highlight and the buttons.
  auto estiloAbas = [this] {
    const kit::Paleta& p = kit::GerenciadorTema::instancia().paleta();
    m_barraAbas->setStyleSheet(
        QStringLiteral("#BarraAbas { background: %1; border-radius: 10px; }"
                       "#DestaqueAba { background: %2; border: 1px solid %3; border-radius: 7px; }"
                       "QPushButton#Aba { background: transparent; border: none; color: %4; font-weight: 600;"
                       " padding: 6px 8px; }"
                       "QPushButton#Aba:checked { color: %5; }"
                       "QPushButton#Aba:hover { color: %5; }")
            .arg(kit::css(p.superficie2), kit::css(p.superficie), kit::css(p.bordaForte),
                 kit::css(p.textoSuave), kit::css(p.texto)));
  };
  estiloAbas();
  connect(&kit::GerenciadorTema::instancia(), &kit::GerenciadorTema::temaMudou, this, estiloAbas);
  vc->addWidget(m_barraAbas);

  m_caixaErro = new QLabel(cartao);
  m_caixaErro->setObjectName(QStringLiteral("CaixaErro"));
  m_caixaErro->setProperty("papel", "caixaErro");
  m_caixaErro->setWordWrap(true);
  m_caixaErro->hide();
  vc->addWidget(m_caixaErro);

  m_paineis = new QStackedWidget(cartao);
  m_paineis->addWidget(montarAbaSenha());
  m_paineis->addWidget(montarAbaCodigo());
  m_paineis->addWidget(montarAbaQr());
  vc->addWidget(m_paineis);
  conteudo->addWidget(cartao);
  conteudo->addStretch(1);

  QString rodape = QStringLiteral("Quarvo Formatura");
  if (!host::identidade().versao.empty()) rodape += QStringLiteral(" · v") + q(host::identidade().versao);
  auto* r = new QLabel(rodape, this);
  r->setObjectName(QStringLiteral("RodapeLogin"));
  r->setProperty("papel", "fraco");
  r->setAlignment(Qt::AlignCenter);
  conteudo->addWidget(r);

  // Created stopped: iniciarQr() starts it once a code has been generated, and each timeout asks
  // for the code's state once.
  m_timerQr = new QTimer(this);
  m_timerQr->setInterval(static_cast<int>(api::FluxoQr::kIntervaloConsulta.count()));
  connect(m_timerQr, &QTimer::timeout, this, [this] { consultarQr(); });

  // Only the page of the current tab counts for the card's height.
  connect(m_paineis, &QStackedWidget::currentChanged, this, [this](int atual) {
    // A stacked widget sizes itself for its largest page. The Ignored vertical policy takes a page
    // out of that sum, so with the password tab open a taller QR page does not stretch the card.
    for (int i = 0; i < m_paineis->count(); ++i)
      m_paineis->widget(i)->setSizePolicy(QSizePolicy::Preferred,
                                          i == atual ? QSizePolicy::Preferred : QSizePolicy::Ignored);
    m_paineis->adjustSize();
  });
  // The stack already made page 0 current when it was added, before the connection above existed,
  // so the signal is emitted by hand to give the pages their first size policies.
  emit m_paineis->currentChanged(0);
  m_emailSenha->setFocus();
}

TelaLogin::~TelaLogin() {
  // A generate or poll task may outlive the screen, since it holds its own pointer to the flow, so
  // the flow is told to stop here and not just the timer.
  pararQr();
}

QWidget* TelaLogin::montarAbaSenha() {
  auto* w = new QWidget(this);
  auto* v = new QVBoxLayout(w);
  v->setContentsMargins(0, 0, 0, 0);
  v->setSpacing(6);
  const std::string lembrado = m_sessao.emailLembrado();

  auto* rotuloEmail = rotuloCampo(QStringLiteral("E-mail"), w);
  v->addWidget(rotuloEmail);
  m_emailSenha = new QLineEdit(q(lembrado), w);
  m_emailSenha->setPlaceholderText(kPlaceholderEmail);
  kit::nomearCampo(rotuloEmail, m_emailSenha);
  m_emailSenha->setInputMethodHints(Qt::ImhEmailCharactersOnly | Qt::ImhNoAutoUppercase);
  v->addWidget(m_emailSenha);
  v->addSpacing(8);

  auto* rotuloSenha = rotuloCampo(QStringLiteral("Senha"), w);
  v->addWidget(rotuloSenha);
  m_senha = new QLineEdit(w);
  m_senha->setPlaceholderText(QStringLiteral("••••••••"));
  kit::nomearCampo(rotuloSenha, m_senha);
  m_senha->setEchoMode(QLineEdit::Password);
  m_mostrarSenha = m_senha->addAction(QIcon(), QLineEdit::TrailingPosition);
  // Works out icon, text and tooltip from the echo mode, so they cannot disagree with what the
  // field shows. The text names what a click will do: while the password is hidden it reads
  // "Mostrar senha". It also runs on a theme change, because the icon is made with a given colour.
  auto atualizarOlho = [this] {
    const bool oculta = m_senha->echoMode() == QLineEdit::Password;
    m_mostrarSenha->setIcon(kit::iconeDe(oculta ? kit::Icone::Olho : kit::Icone::OlhoFechado,
                                         kit::corDe(kit::Cor::TextoFraco), 18));
    m_mostrarSenha->setText(oculta ? QStringLiteral("Mostrar senha") : QStringLiteral("Ocultar senha"));
    m_mostrarSenha->setToolTip(m_mostrarSenha->text());
  };
  atualizarOlho();
  connect(m_mostrarSenha, &QAction::triggered, this, [this, atualizarOlho] {
    m_senha->setEchoMode(m_senha->echoMode() == QLineEdit::Password ? QLineEdit::Normal
                                                                    : QLineEdit::Password);
    atualizarOlho();
  });
  connect(&kit::GerenciadorTema::instancia(), &kit::GerenciadorTema::temaMudou, this, atualizarOlho);
  v->addWidget(m_senha);
  v->addSpacing(10);

  m_lembrar = new QCheckBox(QStringLiteral("Lembrar meu e-mail neste computador"), w);
  // A remembered e-mail means the user ticked this before, so the box starts ticked whenever the
  // field above starts filled.
  m_lembrar->setChecked(!lembrado.empty());
  v->addWidget(m_lembrar);
  v->addSpacing(12);

  m_entrarSenha = new kit::Botao(QStringLiteral("Entrar"), "primario", w);
  m_entrarSenha->setMinimumHeight(40);
  connect(m_entrarSenha, &QPushButton::clicked, this, [this] { entrarComSenha(); });
  connect(m_emailSenha, &QLineEdit::returnPressed, this, [this] { entrarComSenha(); });
  connect(m_senha, &QLineEdit::returnPressed, this, [this] { entrarComSenha(); });
  v->addWidget(m_entrarSenha);
  v->addStretch(1);
  return w;
}

QWidget* TelaLogin::montarAbaCodigo() {
  // The pages are added in the order request, channel, verification. sincronizarCodigo() uses the
  // flow's stage number as the page index, so this order has to follow the numbering of
  // api::EtapaCodigo.
  m_etapas = new QStackedWidget(this);
  const QString lembrado = q(m_sessao.emailLembrado());

  // Pedido
  auto* pedido = new QWidget(m_etapas);
  auto* v1 = new QVBoxLayout(pedido);
  v1->setContentsMargins(0, 0, 0, 0);
  v1->setSpacing(6);
  auto* rotuloEmail = rotuloCampo(QStringLiteral("E-mail"), pedido);
  v1->addWidget(rotuloEmail);
  m_emailCodigo = new QLineEdit(lembrado, pedido);
  m_emailCodigo->setPlaceholderText(kPlaceholderEmail);
  kit::nomearCampo(rotuloEmail, m_emailCodigo);
  m_emailCodigo->setInputMethodHints(Qt::ImhEmailCharactersOnly | Qt::ImhNoAutoUppercase);
  v1->addWidget(m_emailCodigo);
  v1->addSpacing(12);
  m_continuar = new kit::Botao(QStringLiteral("Continuar"), "primario", pedido);
  m_continuar->setMinimumHeight(40);
  v1->addWidget(m_continuar);
  v1->addSpacing(4);
  auto* d1 = dica(QStringLiteral("Enviaremos um código de acesso de 9 dígitos."), pedido);
  d1->setAlignment(Qt::AlignCenter);
  v1->addWidget(d1);
  v1->addStretch(1);
  auto continuar = [this] { rodarCodigo([](api::FluxoCodigo& f) { return f.solicitar(); }, m_continuar); };
  connect(m_continuar, &QPushButton::clicked, this, continuar);
  connect(m_emailCodigo, &QLineEdit::returnPressed, this, continuar);
  m_etapas->addWidget(pedido);

  // Canal
  m_paginaCanal = new QWidget(m_etapas);
  auto* v2 = new QVBoxLayout(m_paginaCanal);
  v2->setContentsMargins(0, 0, 0, 0);
  v2->setSpacing(8);
  auto* pergunta = new QLabel(QStringLiteral("Como deseja receber o código?"), m_paginaCanal);
  pergunta->setProperty("papel", "forte");
  v2->addWidget(pergunta);
  m_opcoesCanal = new QVBoxLayout();
  m_opcoesCanal->setSpacing(8);
  v2->addLayout(m_opcoesCanal);
  auto* voltar = new QPushButton(QStringLiteral("Voltar"), m_paginaCanal);
  voltar->setProperty("variante", "fantasma");
  voltar->setCursor(Qt::PointingHandCursor);
  kit::iconeNoTema(voltar, kit::Icone::Voltar, kit::Cor::TextoSuave, 16);
  connect(voltar, &QPushButton::clicked, this, [this] {
    // Going back changes the flow directly on the UI thread, so it has to wait while a worker is
    // running a step on that same flow. "Trocar e-mail" below keeps the same rule.
    if (m_codigoOcupado) return;
    m_fluxoCodigo->voltar();
    sincronizarCodigo();
  });
  v2->addWidget(voltar, 0, Qt::AlignLeft);
  v2->addStretch(1);
  m_etapas->addWidget(m_paginaCanal);

  // Verificacao
  auto* verif = new QWidget(m_etapas);
  auto* v3 = new QVBoxLayout(verif);
  v3->setContentsMargins(0, 0, 0, 0);
  v3->setSpacing(6);
  auto* rotuloCodigo = rotuloCampo(QStringLiteral("Código de acesso"), verif);
  v3->addWidget(rotuloCodigo);
  m_codigo = new QLineEdit(verif);
  m_codigo->setProperty("papel", "codigo");
  m_codigo->setAlignment(Qt::AlignCenter);
  m_codigo->setPlaceholderText(QStringLiteral("000 000 000"));
  kit::nomearCampo(rotuloCodigo, m_codigo);
  m_codigo->setInputMethodHints(Qt::ImhDigitsOnly);
  // Reduces the edited text to its digits and writes it back in the display form. setText() does
  // not emit textEdited, so this cannot call itself again. The comparison avoids a needless
  // setText(), which would move the cursor to the end.
  connect(m_codigo, &QLineEdit::textEdited, this, [this](const QString& t) {
    const std::string digitos = api::digitosCodigo(t.toStdString());
    const QString exibido = q(api::formatarCodigo(digitos));
    if (exibido != t) m_codigo->setText(exibido);
  });
  v3->addWidget(m_codigo);
  m_dicaEnvio = dica(QString(), verif);
  v3->addWidget(m_dicaEnvio);
  v3->addSpacing(8);
  m_entrarCodigo = new kit::Botao(QStringLiteral("Entrar"), "primario", verif);
  m_entrarCodigo->setMinimumHeight(40);
  auto entrar = [this] { rodarCodigo([](api::FluxoCodigo& f) { return f.entrar(); }, m_entrarCodigo); };
  connect(m_entrarCodigo, &QPushButton::clicked, this, entrar);
  connect(m_codigo, &QLineEdit::returnPressed, this, entrar);
  v3->addWidget(m_entrarCodigo);
  auto* h3 = new QHBoxLayout();
  m_trocarEmail = new QPushButton(QStringLiteral("Trocar e-mail"), verif);
  m_trocarEmail->setProperty("variante", "link");
  m_trocarEmail->setCursor(Qt::PointingHandCursor);
  connect(m_trocarEmail, &QPushButton::clicked, this, [this] {
    if (m_codigoOcupado) return;
    m_fluxoCodigo->trocarEmail();
    sincronizarCodigo();
  });
  m_reenviar = new kit::Botao(QStringLiteral("Reenviar código"), "link", verif);
  connect(m_reenviar, &QPushButton::clicked, this,
          [this] { rodarCodigo([](api::FluxoCodigo& f) { return f.reenviar(); }, m_reenviar); });
  h3->addWidget(m_trocarEmail);
  h3->addStretch(1);
  h3->addWidget(m_reenviar);
  v3->addLayout(h3);
  v3->addStretch(1);
  m_etapas->addWidget(verif);
  return m_etapas;
}

QWidget* TelaLogin::montarAbaQr() {
  auto* w = new QWidget(this);
  auto* v = new QVBoxLayout(w);
  v->setContentsMargins(0, 0, 0, 0);
  v->setSpacing(10);
  auto* moldura = new QFrame(w);
  moldura->setObjectName(QStringLiteral("MolduraQr"));
  moldura->setFixedSize(188, 188);
  // The frame stays white in both themes, since a QR code is meant to be read on a light ground.
  // The image label is inset by 12 pixels on each side: 188 - 2 * 12 = 164.
  moldura->setStyleSheet(QStringLiteral("#MolduraQr { background: #ffffff; border-radius: 14px; }"));
  m_imagemQr = new QLabel(moldura);
  m_imagemQr->setGeometry(12, 12, 164, 164);
  m_imagemQr->setAlignment(Qt::AlignCenter);
  // Covers the whole frame and is created after the image label, so it lies over it while visible.
  m_carregandoQr = new QWidget(moldura);
  m_carregandoQr->setGeometry(0, 0, 188, 188);
  auto* vc = new QVBoxLayout(m_carregandoQr);
  auto* sp = new kit::Spinner(28, m_carregandoQr);
  sp->definirCor(QColor("#5b4ff5"));
  vc->addWidget(sp, 0, Qt::AlignCenter);
  v->addWidget(moldura, 0, Qt::AlignHCenter);

  m_statusQr = new QLabel(w);
  m_statusQr->setObjectName(QStringLiteral("StatusQr"));
  m_statusQr->setAlignment(Qt::AlignCenter);
  m_statusQr->setProperty("papel", "forte");
  v->addWidget(m_statusQr);
  m_novoQr = new QPushButton(QStringLiteral("Gerar novo QR Code"), w);
  m_novoQr->setCursor(Qt::PointingHandCursor);
  kit::iconeNoTema(m_novoQr, kit::Icone::Atualizar, kit::Cor::Texto, 16);
  m_novoQr->hide();
  connect(m_novoQr, &QPushButton::clicked, this, [this] { iniciarQr(); });
  v->addWidget(m_novoQr, 0, Qt::AlignHCenter);
  auto* d = dica(q(std::string(api::kDicaQr)), w);
  d->setAlignment(Qt::AlignCenter);
  v->addWidget(d);
  v->addStretch(1);
  return w;
}

QString TelaLogin::erro() const {
  // isVisibleTo() tells whether the box would show if this screen were shown, so the error can be
  // read even while the screen itself is hidden; isVisible() would be false then.
  return m_caixaErro->isVisibleTo(this) ? m_caixaErro->text() : QString();
}

void TelaLogin::mostrarErro(const QString& texto) {
  m_caixaErro->setText(texto);
  m_caixaErro->setVisible(!texto.isEmpty());
}

// Choosing the code tab starts that sign-in over, even when it is already the current tab, while
// choosing the QR tab again leaves the running code alone. m_aba is set first because the calls
// below, and answers that arrive later, test it.
void TelaLogin::escolherAba(Aba aba) {
  const Aba antes = m_aba;
  m_aba = aba;
  // A click has already toggled the checkable button, so a click on the current tab would leave it
  // unchecked if the states were not set again here.
  for (int i = 0; i < m_abas.size(); ++i) m_abas[i]->setChecked(i == static_cast<int>(aba));
  mostrarErro({});
  if (antes == Aba::Qr && aba != Aba::Qr) pararQr();
  if (aba == Aba::Codigo) {
    // The worker is still using the old flow, so that one is not restarted in place. Replacing the
    // pointer is enough: rodarCodigo() compares it with its own copy when the answer arrives, and
    // the old flow is freed with its last holder.
    if (m_codigoOcupado) {
      // A request still runs on the old flow; its answer is dropped.
      m_fluxoCodigo = std::make_shared<api::FluxoCodigo>(m_cliente, m_sessao);
      m_codigoOcupado = false;
    }
    m_fluxoCodigo->reiniciar();
    sincronizarCodigo();
  }
  m_paineis->setCurrentIndex(static_cast<int>(aba));
  moverDestaque(true);
  if (aba == Aba::Qr && antes != Aba::Qr) iniciarQr();
  if (aba == Aba::Senha) m_emailSenha->setFocus();
  if (aba == Aba::Codigo) m_emailCodigo->setFocus();
}

// The highlight and the tabs share one parent, so a tab's geometry can be used as it is. Before
// the screen is visible there is nothing to slide, and the highlight jumps to its place.
void TelaLogin::moverDestaque(bool animar) {
  QPushButton* alvo = m_abas[static_cast<int>(m_aba)];
  const QRect destino = alvo->geometry();
  if (!animar || !isVisible()) {
    m_destaque->setGeometry(destino);
    return;
  }
  // The highlight is the animation's parent, so the animation cannot outlive the widget it moves;
  // otherwise it deletes itself when it stops.
  auto* anim = new QPropertyAnimation(m_destaque, "geometry", m_destaque);
  anim->setDuration(180);
  anim->setEasingCurve(QEasingCurve::OutCubic);
  anim->setStartValue(m_destaque->geometry());
  anim->setEndValue(destino);
  anim->start(QAbstractAnimation::DeleteWhenStopped);
}

void TelaLogin::resizeEvent(QResizeEvent* e) {
  QWidget::resizeEvent(e);
  // The tabs sit in nested layouts that may not have their new geometry yet at this point. Waiting
  // for the event loop lets them settle before the highlight reads it, and the context object
  // cancels the call if the screen is destroyed first.
  QTimer::singleShot(0, this, [this] { moverDestaque(false); });
}

void TelaLogin::showEvent(QShowEvent* e) {
  QWidget::showEvent(e);
  moverDestaque(false);
  // Hiding the screen stops the QR flow, so coming back to that tab asks for a new code unless the
  // flow is still polling.
  if (m_aba == Aba::Qr && !m_fluxoQr->consultando()) iniciarQr();
}

void TelaLogin::hideEvent(QHideEvent* e) {
  QWidget::hideEvent(e);
  pararQr();
}

// ---- password ----

void TelaLogin::entrarComSenha() {
  // Enter in either field also leads here, whatever the state of the button, so this flag and not
  // the button is what blocks a second request.
  if (m_senhaOcupada) return;
  const QString email = m_emailSenha->text().trimmed();
  // Both fields are required: an empty one takes the focus and nothing is sent.
  if (email.isEmpty()) return m_emailSenha->setFocus();
  // Only the e-mail is trimmed; the password is tested and sent exactly as typed, since spaces may
  // belong to it.
  if (m_senha->text().isEmpty()) return m_senha->setFocus();
  m_senhaOcupada = true;
  m_entrarSenha->definirOcupado(true);
  mostrarErro({});
  // The worker receives copies of the field values and a plain pointer to the session, so it
  // touches no widget. The session has to outlive the task, which may go on after this screen is
  // closed.
  api::ServicoSessao* sessao = &m_sessao;
  const std::string e = email.toStdString();
  const std::string s = m_senha->text().toStdString();
  const bool lembrar = m_lembrar->isChecked();
  emSegundoPlano(
      this, [sessao, e, s, lembrar] { return api::entrarComSenha(*sessao, e, s, lembrar); },
      [this](std::optional<std::string> erro) {
        // The flag and the button are released whichever tab is open, but the error is shown only
        // on the password tab, because the three tabs share one error box. An empty optional means
        // there is no error to show.
        m_senhaOcupada = false;
        m_entrarSenha->definirOcupado(false);
        if (erro && m_aba == Aba::Senha) mostrarErro(q(*erro));
        emit tarefaConcluida();
      });
}

// ---- code ----

int TelaLogin::etapaCodigo() const {
  return m_etapas->currentIndex();
}

// Every network step of the code sign-in goes through here: request, channel choice, sign-in and
// resend. The fields are copied into the flow on the UI thread, then `passo` runs on the pool with
// the flow alone. Its bool result is ignored, because sincronizarCodigo() reads the outcome from
// the flow. `botao` shows the busy state and has to exist until the answer arrives.
void TelaLogin::rodarCodigo(std::function<bool(api::FluxoCodigo&)> passo, kit::Botao* botao) {
  if (m_codigoOcupado) return;
  m_codigoOcupado = true;
  // This copy keeps the flow alive for the worker and also identifies the request: the callback
  // compares it with m_fluxoCodigo to see whether the flow was replaced.
  auto fluxo = m_fluxoCodigo;
  fluxo->definirEmail(m_emailCodigo->text().toStdString());
  fluxo->definirCodigo(m_codigo->text().toStdString());
  botao->definirOcupado(true);
  for (auto* b : {m_continuar, m_entrarCodigo, m_reenviar})
    if (b != botao) b->setEnabled(false);
  m_trocarEmail->setEnabled(false);
  for (auto* b : m_paginaCanal->findChildren<QPushButton*>()) b->setEnabled(false);
  emSegundoPlano(
      this, [fluxo, passo] { return passo(*fluxo); },
      [this, fluxo, botao](bool) {
        // The buttons are released before the flow is compared, because the old and the new flow
        // share them and a dropped answer would otherwise leave them disabled.
        botao->definirOcupado(false);
        for (auto* b : {m_continuar, m_entrarCodigo, m_reenviar}) b->setEnabled(true);
        m_trocarEmail->setEnabled(true);
        // m_codigoOcupado is not cleared on this path: escolherAba() already reset it, and it may
        // now stand for a step on the new flow. A dropped answer also emits no tarefaConcluida.
        if (fluxo != m_fluxoCodigo) return;  // the tab was chosen again meanwhile
        m_codigoOcupado = false;
        sincronizarCodigo();
        emit tarefaConcluida();
      });
}

// Rebuilds the code tab from the flow: page, error, channel buttons, hint and code field. It reads
// the flow on the UI thread, so it is called only when no worker is running a step on it.
void TelaLogin::sincronizarCodigo() {
  api::FluxoCodigo& f = *m_fluxoCodigo;
  m_etapas->setCurrentIndex(static_cast<int>(f.etapa()));
  // An answer can arrive after the user moved to another tab without the flow being replaced. The
  // page is still updated then, but the shared error box is left to the open tab.
  if (m_aba == Aba::Codigo) mostrarErro(f.erro() ? q(*f.erro()) : QString());
  // Channel options.
  while (QLayoutItem* it = m_opcoesCanal->takeAt(0)) {
    // takeAt() hands over only the layout item. The button is still a child of the page and would
    // stay on it, so it is deleted separately, and later, in case one of its events is still being
    // handled.
    if (it->widget()) it->widget()->deleteLater();
    delete it;
  }
  for (const auto& o : f.opcoes()) {
    QString texto = q(api::rotuloCanal(o.type));
    if (o.masked && !o.masked->empty()) texto += QStringLiteral("   ") + q(*o.masked);
    auto* b = new QPushButton(texto, m_paginaCanal);
    b->setProperty("variante", "opcao");
    b->setCursor(Qt::PointingHandCursor);
    kit::iconeNoTema(b, iconeCanal(o.type), kit::Cor::Marca, 18);
    const std::string tipo = o.type;
    connect(b, &QPushButton::clicked, this, [this, tipo, b] {
      // rodarCodigo() needs a kit::Botao that lasts until the answer, and the channel buttons are
      // plain ones deleted on each rebuild, so m_continuar carries the busy state although it sits
      // on another page.
      rodarCodigo([tipo](api::FluxoCodigo& fl) { return fl.escolherCanal(tipo); }, m_continuar);
      (void)b;
    });
    m_opcoesCanal->addWidget(b);
  }
  m_dicaEnvio->setText(q(f.dicaEnvio()));
  if (f.etapa() == api::EtapaCodigo::Verificacao) {
    // The text is set only when it differs, so a failed attempt that leaves the code unchanged
    // does not move the cursor.
    if (m_codigo->text() != q(f.codigoExibido())) m_codigo->setText(q(f.codigoExibido()));
    m_codigo->setFocus();
  }
}

// ---- QR ----

bool TelaLogin::consultandoQr() const {
  // Tells whether the timer runs, which is not the same as the flow's own consultando(): the flow
  // may be polling while this tab is not on screen and the timer is off.
  return m_timerQr->isActive();
}

QString TelaLogin::codigoQr() const {
  const auto c = m_fluxoQr->codigo();
  return c ? q(*c) : QString();
}

void TelaLogin::definirIntervaloQr(int ms) {
  m_timerQr->setInterval(ms);
}

// Stops whatever was running, puts the tab back to its waiting look and generates a code on the
// pool. Polling begins only in the answer, so no poll is sent before generation has ended.
void TelaLogin::iniciarQr() {
  pararQr();
  m_imagemQr->clear();
  m_carregandoQr->show();
  m_statusQr->setText(QStringLiteral("Gerando QR Code…"));
  m_novoQr->hide();
  auto fluxo = m_fluxoQr;
  emSegundoPlano(
      this, [fluxo] { fluxo->gerar(); },
      [this] {
        sincronizarQr();
        // The user may have changed tab or hidden the screen during generation. pararQr() has
        // already run by then, and starting the timer without these tests would poll for a code
        // nobody sees.
        if (m_aba == Aba::Qr && isVisible() && m_fluxoQr->consultando()) m_timerQr->start();
        emit tarefaConcluida();
      });
}

// Stopping the timer prevents further polls but does not reach a call already on the pool, so the
// flow is told as well. It may be called again when nothing is running.
void TelaLogin::pararQr() {
  if (m_timerQr) m_timerQr->stop();
  if (m_fluxoQr) m_fluxoQr->parar();
}

void TelaLogin::consultarQr() {
  // The flow can leave its polling state between two ticks, so the tick checks first and switches
  // the timer off instead of sending a useless request.
  if (!m_fluxoQr->consultando()) {
    m_timerQr->stop();
    return;
  }
  // Calls may overlap: the flow applies an approval once and ignores late answers.
  auto fluxo = m_fluxoQr;
  emSegundoPlano(
      this, [fluxo] { fluxo->consultar(); },
      [this] {
        sincronizarQr();
        emit tarefaConcluida();
      });
}

void TelaLogin::sincronizarQr() {
  const api::EstadoQr estado = m_fluxoQr->estado();
  const api::ImagemQr img = m_fluxoQr->imagem();
  // QImage trusts the sizes it is given, so the buffer must hold four bytes per pixel: a 100 x 100
  // image needs 40000. During generation an image still held by the flow is not drawn either.
  if (img.largura > 0 && static_cast<int>(img.rgba.size()) >= img.largura * img.altura * 4 &&
      estado != api::EstadoQr::Gerando) {
    QImage i(img.rgba.data(), img.largura, img.altura, img.largura * 4, QImage::Format_RGBA8888);
    // The QImage above only points into img.rgba, which is gone when this function returns; copy()
    // gives the image pixels of its own.
    m_imagemQr->setPixmap(QPixmap::fromImage(i.copy()));
    m_carregandoQr->hide();
  } else if (estado != api::EstadoQr::Gerando) {
    // Generation has ended without a usable image, so the spinner has to go here too or it would
    // turn forever.
    m_carregandoQr->hide();
  }
  m_statusQr->setText(q(m_fluxoQr->texto()));
  const kit::Paleta& p = kit::GerenciadorTema::instancia().paleta();
  QColor cor = p.textoSuave;
  if (estado == api::EstadoQr::Lido || estado == api::EstadoQr::Aprovado) cor = p.sucesso;
  if (estado == api::EstadoQr::Expirado || estado == api::EstadoQr::Negado ||
      estado == api::EstadoQr::Invalido || estado == api::EstadoQr::Falhou)
    cor = p.erro;
  m_statusQr->setStyleSheet(QStringLiteral("font-weight: 600; color: %1;").arg(kit::css(cor)));
  m_novoQr->setVisible(m_fluxoQr->mostrarBotaoNovo());
  // A final state stops the timer at once, without waiting for the next tick to notice it.
  if (!m_fluxoQr->consultando()) m_timerQr->stop();
}

}  // namespace quarvo::ui
