/*
 * Builds the window's frame, a top bar above a stack of screens, and moves between the sections.
 * Section buttons, palette, home screen and the public navigation methods all end in irPara(),
 * which creates a screen on its first visit, keeps it for later ones and starts a new count for
 * the history badge. Methods that start an import prepare the wizard before they go to its
 * section. Factories registered through registrarTela() must be in place before their section is
 * first visited. As the window narrows, the bar folds its labels away in steps.
 */
#include "ui/shell/moldura.h"

#include "ui/kit/segundo_plano.h"

#include <QEvent>
#include <QFrame>
#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QLabel>
#include <QPushButton>
#include <QShortcut>
#include <QStackedWidget>
#include <QSysInfo>
#include <QTimer>
#include <QVBoxLayout>

#include "nucleo/catalogo/catalogo.h"
#include "ui/kit/avatar.h"
#include "ui/kit/controles_janela.h"
#include "ui/kit/cores.h"
#include "ui/kit/estado_vazio.h"
#include "ui/kit/etiquetas.h"
#include "ui/kit/icones.h"
#include "ui/kit/marca.h"
#include "ui/kit/notificacoes.h"
#include "ui/kit/tema.h"
#include "ui/kit/texto.h"
#include "ui/shell/carregador_avatar.h"
#include "ui/shell/dialogo_configuracoes.h"
#include "ui/shell/paleta_comandos.h"
#include "ui/shell/regras_exibicao.h"
#include "ui/shell/tela_inicio.h"

namespace quarvo::ui {

namespace {

using kit::q;

// Built on first use, so registrarTela() works even during static initialisation, whatever the
// order of the files.
QHash<QString, Moldura::Fabrica>& fabricas() {
  static QHash<QString, Moldura::Fabrica> f;
  return f;
}

// The key serves lookups and navigation and is plain ASCII; the label is UTF-8 and must be read
// with fromUtf8() to keep its accents.
struct InfoSecao {
  const char* chave;
  const char* rotulo;
  kit::Icone icone;
};

// The order here is the order of the buttons in the bar. The "historico" entry must stay, because
// the badge and the folding code look up its button by that key and use it unconditionally.
const InfoSecao kSecoes[] = {
    {"inicio", "Início", kit::Icone::Inicio},
    {"importar", "Importar dados", kit::Icone::Importar},
    {"conciliacao", "Conciliação", kit::Icone::Conciliacao},
    {"historico", "Histórico", kit::Icone::Historico},
    {"diagnostico", "Diagnóstico", kit::Icone::Diagnostico},
};

// Gives an empty string for a missing key, a null or any value that is not a string, so an
// incomplete profile leaves a label blank instead of throwing.
std::string textoDe(const nlohmann::ordered_json& j, const char* chave) {
  if (!j.is_object() || !j.contains(chave) || !j[chave].is_string()) return {};
  return j[chave].get<std::string>();
}

}  // namespace

// Both are deleted here, while the frame's members still exist, because their callbacks capture
// the frame. Deleting a null pointer does nothing, so settings that were never opened need no
// test.
Moldura::~Moldura() {
  delete m_paleta.data();
  delete m_configuracoes.data();
}

PaletaComandos* Moldura::paleta() const {
  return m_paleta.data();
}
DialogoConfiguracoes* Moldura::configuracoes() const {
  return m_configuracoes.data();
}

// A second registration for a section replaces the first. It has no effect on a frame that already
// created that screen, since irPara() reuses the one it keeps.
void Moldura::registrarTela(const QString& secao, Fabrica fabrica) {
  fabricas().insert(secao, std::move(fabrica));
}

// Derived once from kSecoes, so the keys irPara() accepts match the buttons in the bar.
const QStringList& Moldura::secoes() {
  static const QStringList s = [] {
    QStringList r;
    for (const auto& i : kSecoes) r << QString::fromLatin1(i.chave);
    return r;
  }();
  return s;
}

Moldura::Moldura(Contexto contexto, QWidget* pai) : QWidget(pai), m_contexto(std::move(contexto)) {
  setObjectName(QStringLiteral("Moldura"));
  setProperty("papel", "fundo");
  setAttribute(Qt::WA_StyledBackground);
  auto* v = new QVBoxLayout(this);
  v->setContentsMargins(0, 0, 0, 0);
  v->setSpacing(0);
  v->addWidget(montarBarra());
  m_pilha = new QStackedWidget(this);
  v->addWidget(m_pilha, 1);

  m_inicio = new TelaInicio(m_contexto.dados, m_pilha);
  connect(m_inicio, &TelaInicio::novaImportacao, this, [this] { novaImportacao(); });
  connect(m_inicio, &TelaInicio::usarTemplate, this, [this](const QString& id) { usarTemplate(id); });
  connect(m_inicio, &TelaInicio::abrirHistorico, this, [this](const QString& id) { abrirHistorico(id); });
  m_pilha->addWidget(m_inicio);
  // Entered by hand, so irPara() finds the home screen and does not look for a factory.
  m_telas.insert(QStringLiteral("inicio"), m_inicio);

  montarMenu();

  // The function receives the text typed and answers a new list of actions. Only the destinations
  // are filtered by that text here; the new import and the section entries are included in each
  // answer.
  m_paleta = new PaletaComandos(
      [this](const QString& consulta) {
        std::vector<AcaoPaleta> acoes;
        acoes.push_back({QStringLiteral("nova"), QStringLiteral("Ações"), QStringLiteral("Nova importação"),
                         QStringLiteral("Começa do zero"), kit::Icone::Mais, [this] { novaImportacao(); }});
        // Picks three of the sections, in this order; the inner loop finds their label and icon in
        // kSecoes.
        for (const char* s : {"inicio", "importar", "historico"}) {
          for (const auto& i : kSecoes) {
            if (QString::fromLatin1(i.chave) != QLatin1String(s)) continue;
            const QString chave = QString::fromLatin1(i.chave);
            acoes.push_back({QStringLiteral("ir:") + chave, QStringLiteral("Ir para"),
                             QString::fromUtf8(i.rotulo), QString(), i.icone,
                             [this, chave] { irPara(chave); }});
          }
        }
        const auto destinos = catalogo::filtrarCatalogo(catalogo::catalogoEmbutido(), consulta.toStdString());
        // Stops at 30 entries, so an empty or broad query does not fill the palette with the whole
        // catalogue: of 45 matches, the first 30 are offered.
        for (std::size_t k = 0; k < destinos.size() && k < 30; ++k) {
          // Copied, because the action may run after this list of destinations is gone.
          const std::string chave = destinos[k]->chave;
          acoes.push_back({QStringLiteral("destino:") + q(chave), QStringLiteral("Importar para"),
                           q(destinos[k]->nome), q(destinos[k]->grupo), kit::Icone::Destino, [this, chave] {
                             // Chosen before the section changes, so an import screen created by
                             // irPara() already finds the destination in the wizard.
                             if (m_contexto.assistente) m_contexto.assistente->escolherDestino(chave);
                             irPara(QStringLiteral("importar"));
                           }});
        }
        return acoes;
      },
      this);

  // Ctrl+K (Cmd+K on a Mac) anywhere in the window; while open it keeps the palette as it is.
  for (const auto& tecla : {QKeySequence(Qt::CTRL | Qt::Key_K), QKeySequence(Qt::META | Qt::Key_K)}) {
    // On a Mac, Qt takes CTRL as the Command key and META as the Control key, so both combinations
    // open the palette there.
    auto* atalho = new QShortcut(tecla, this);
    atalho->setContext(Qt::WindowShortcut);
    connect(atalho, &QShortcut::activated, this, [this] { abrirPaleta(); });
  }
  // Comes last, because irPara() marks the buttons, shows the screen and starts the badge count,
  // which need the bar and the stack in place.
  irPara(QStringLiteral("inicio"));
}

// Fills the bar from left to right and returns it for the caller's layout. It also sets the button
// maps, the badge and the name label that navigation and folding rely on, so it must run before
// either.
QWidget* Moldura::montarBarra() {
  auto* barra = new QFrame(this);
  m_barra = barra;
  barra->setProperty("papel", "barraTopo");
  barra->setFixedHeight(64);
  auto* h = new QHBoxLayout(barra);
  // Tight enough that every label and the user's name fit at the default 1280 width.
  h->setContentsMargins(16, 0, 10, 0);
  h->setSpacing(2);

  // Brand area and tenant name drag the window.
  auto* marca = new kit::RegiaoArrasto(barra, true);
  auto* hm = new QHBoxLayout(marca);
  hm->setContentsMargins(0, 0, 0, 0);
  hm->setSpacing(8);
  auto* wm = new kit::MarcaPalavra(42, marca);
  // Lets the mouse through to the region below, so the window can be dragged by the logo as well.
  wm->setAttribute(Qt::WA_TransparentForMouseEvents);
  hm->addWidget(wm);
  auto* sep = new QFrame(marca);
  sep->setProperty("papel", "separador");
  sep->setFixedSize(1, 24);
  hm->addWidget(sep);
  auto* tenant = new QLabel(q(textoDe(m_contexto.tenant, "name")), marca);
  tenant->setObjectName(QStringLiteral("NomeTenant"));
  tenant->setProperty("papel", "forte");
  tenant->setAttribute(Qt::WA_TransparentForMouseEvents);
  tenant->setMaximumWidth(180);
  hm->addWidget(tenant);
  h->addWidget(marca);
  h->addSpacing(6);

  for (const auto& i : kSecoes) {
    const QString chave = QString::fromLatin1(i.chave);
    auto* b = new QPushButton(QString::fromUtf8(i.rotulo), barra);
    b->setProperty("variante", "secao");
    b->setCheckable(true);
    b->setCursor(Qt::PointingHandCursor);
    b->setFocusPolicy(Qt::TabFocus);
    kit::iconeNoTema(b, i.icone, kit::Cor::TextoSuave, 16);
    // Checked marks the current section. A press, and the "toggle" of assistive technology
    // (which flips the check without a click), both switch to the section; unchecking the
    // current one puts its mark back.
    connect(b, &QPushButton::toggled, this, [this, chave, b](bool marcado) {
      if (marcado && m_secao != chave)
        irPara(chave);
      else if (!marcado && m_secao == chave)
        b->setChecked(true);
    });
    h->addWidget(b);
    m_botoes.insert(chave, b);
    // Folding empties the button's text, so the full label is kept here to restore it and to serve
    // as the tool tip.
    m_rotulos.insert(b, QString::fromUtf8(i.rotulo));
    if (chave == QLatin1String("historico")) {
      // The badge is a child of the button outside any layout, so it is placed by hand, both when
      // its number changes and when the button is resized.
      m_badge = new kit::Badge(kit::Tom::Marca, b);
      m_badge->setObjectName(QStringLiteral("BadgeHistorico"));
      b->setMinimumWidth(b->sizeHint().width() + 16);  // room for the badge after the label
      b->installEventFilter(this);
    }
  }

  // Takes all the spare width, which pushes the search and user buttons to the right end and
  // leaves an empty stretch to drag the window by.
  auto* livre = new kit::RegiaoArrasto(barra, true);
  livre->setMinimumWidth(4);
  h->addWidget(livre, 1);

  m_busca = new QPushButton(QStringLiteral("Buscar destino ou ação"), barra);
  m_busca->setObjectName(QStringLiteral("BotaoBusca"));
  m_busca->setProperty("variante", "busca");
  m_busca->setCursor(Qt::PointingHandCursor);
  m_busca->setFocusPolicy(Qt::TabFocus);
  kit::iconeNoTema(m_busca, kit::Icone::Buscar, kit::Cor::TextoFraco, 16);
  auto* hb = new QHBoxLayout(m_busca);
  constexpr int kMargemAtalho = 8;
  hb->setContentsMargins(0, 0, kMargemAtalho, 0);
  hb->addStretch(1);
  auto* atalho = new QLabel(textoAtalho(), m_busca);
  atalho->setObjectName(QStringLiteral("AtalhoPaleta"));
  atalho->setProperty("papel", "kbd");
  atalho->setAttribute(Qt::WA_TransparentForMouseEvents);
  atalho->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  hb->addWidget(atalho, 0, Qt::AlignVCenter);
  // The label keeps to the button's right end; the button's text stops short of it. The rule
  // names the button only, so the label's own padding is left alone.
  atalho->ensurePolished();
  // The space kept is the label's width, its margin of 8 and a gap of 10, so a label 50 wide
  // reserves 68 pixels. The label is polished first because its style changes its size.
  const int reservado = atalho->sizeHint().width() + kMargemAtalho + 10;
  m_busca->setStyleSheet(QStringLiteral("QPushButton#BotaoBusca { padding-right: %1px; }").arg(reservado));
  m_busca->ensurePolished();
  // Measured after the new padding is applied; otherwise the minimum would leave out the space
  // reserved for the shortcut.
  m_busca->setMinimumWidth(m_busca->sizeHint().width());
  connect(m_busca, &QPushButton::clicked, this, [this] { abrirPaleta(); });
  h->addWidget(m_busca);

  m_botaoUsuario = new QPushButton(barra);
  m_botaoUsuario->setObjectName(QStringLiteral("BotaoUsuario"));
  m_botaoUsuario->setProperty("variante", "fantasma");
  m_botaoUsuario->setCursor(Qt::PointingHandCursor);
  m_botaoUsuario->setFocusPolicy(Qt::StrongFocus);
  m_botaoUsuario->setFixedHeight(40);
  auto* hu = new QHBoxLayout(m_botaoUsuario);
  hu->setContentsMargins(4, 0, 8, 0);
  hu->setSpacing(6);
  const std::string nome = nomeExibicao(m_contexto.user);
  m_avatar = new kit::Avatar(28, m_botaoUsuario);
  m_avatar->definirIniciais(q(iniciais(nome)));
  m_avatar->setAttribute(Qt::WA_TransparentForMouseEvents);
  carregarAvatar(m_avatar, enderecoAvatar(textoDe(m_contexto.user, "avatar_url"), enderecoPainelWeb()));
  hu->addWidget(m_avatar);
  m_nome = new QLabel(q(nome), m_botaoUsuario);
  m_nome->setAttribute(Qt::WA_TransparentForMouseEvents);
  m_nome->setProperty("papel", "forte");
  m_nome->setMaximumWidth(150);
  hu->addWidget(m_nome);
  // The 48 covers the avatar (28), the margins (4 and 8) and the spacing (6), with 2 to spare; a
  // name 100 wide gives a minimum of 148.
  m_botaoUsuario->setMinimumWidth(m_nome->sizeHint().width() + 48);
  // The name is drawn by a child label; the button itself carries it for screen readers.
  m_botaoUsuario->setAccessibleName(q(nome));
  m_botaoUsuario->setAccessibleDescription(QStringLiteral("Menu do usuário"));
  connect(m_botaoUsuario, &QPushButton::clicked, this, [this] { alternarMenuUsuario(); });
  // Reports when the button loses the focus, which is what closes the user menu.
  m_botaoUsuario->installEventFilter(this);
  h->addWidget(m_botaoUsuario);
  h->addWidget(new kit::BotoesJanela(true, barra));
  return barra;
}

// The menu is a child of the frame, not a window of its own, and belongs to no layout: it starts
// hidden, and alternarMenuUsuario() places it and raises it above the screens.
void Moldura::montarMenu() {
  m_menu = new QFrame(this);
  m_menu->setObjectName(QStringLiteral("MenuUsuario"));
  m_menu->setProperty("papel", "dialogo");
  m_menu->setFixedWidth(250);
  auto* sombra = new QGraphicsDropShadowEffect(m_menu);
  sombra->setBlurRadius(30);
  sombra->setOffset(0, 10);
  sombra->setColor(QColor(0, 0, 0, 80));
  m_menu->setGraphicsEffect(sombra);
  auto* v = new QVBoxLayout(m_menu);
  v->setContentsMargins(8, 12, 8, 8);
  v->setSpacing(2);
  auto* nome = new QLabel(q(nomeExibicao(m_contexto.user)), m_menu);
  nome->setStyleSheet(QStringLiteral("font-weight: 700; padding: 0 8px;"));
  v->addWidget(nome);
  auto* email = new QLabel(q(textoDe(m_contexto.user, "email")), m_menu);
  email->setProperty("papel", "fraco");
  email->setStyleSheet(QStringLiteral("padding: 0 8px 6px 8px;"));
  v->addWidget(email);
  auto* linha = new QFrame(m_menu);
  linha->setProperty("papel", "separador");
  linha->setFixedHeight(1);
  v->addWidget(linha);
  v->addSpacing(4);
  auto item = [this, v](const QString& texto, kit::Icone icone, kit::Cor cor) {
    auto* b = new QPushButton(texto, m_menu);
    b->setProperty("variante", "fantasma");
    b->setStyleSheet(QStringLiteral("text-align: left; padding: 8px 10px;"));
    b->setCursor(Qt::PointingHandCursor);
    // The user button keeps the focus, so pressing an item does not close the menu first.
    b->setFocusPolicy(Qt::NoFocus);
    kit::iconeNoTema(b, icone, cor, 16);
    v->addWidget(b);
    return b;
  };
  connect(item(QStringLiteral("Configurações"), kit::Icone::Ajustes, kit::Cor::TextoSuave),
          &QPushButton::clicked, this, [this] {
            m_menu->hide();
            abrirConfiguracoes();
          });
  connect(item(QStringLiteral("Sair"), kit::Icone::Sair, kit::Cor::Erro), &QPushButton::clicked, this,
          [this] {
            m_menu->hide();
            // Calling an empty std::function throws, hence the test.
            if (m_contexto.sair) m_contexto.sair();
          });
  m_menu->hide();
}

QString Moldura::nomeExibido() const {
  return m_nome->text();
}

// Joins the system's two names and searches them, so "macOS" in any case gives the Command sign
// and "ubuntu" gives Ctrl+K. Only the label depends on this; both shortcuts are registered on
// every system.
QString Moldura::textoAtalho() const {
  const QString plataforma = QSysInfo::prettyProductName() + QSysInfo::productType();
  const bool mac = plataforma.contains(QLatin1String("Mac"), Qt::CaseInsensitive) ||
                   plataforma.contains(QLatin1String("macos"), Qt::CaseInsensitive) ||
                   plataforma.contains(QLatin1String("iPhone")) ||
                   plataforma.contains(QLatin1String("iPad")) || plataforma.contains(QLatin1String("ios"));
  return mac ? QStringLiteral("⌘K") : QStringLiteral("Ctrl+K");
}

// An unknown key is ignored and the current section stays. Going to the section already shown is
// not skipped: the badge is counted again and secaoMudou is emitted, so a repeated
// abrirHistorico() is still announced.
void Moldura::irPara(const QString& secao) {
  if (!secoes().contains(secao)) return;
  QWidget* tela = m_telas.value(secao);
  if (!tela) {
    // A section without a factory yields an empty function here, and a notice takes the place of
    // its screen.
    auto f = fabricas().value(secao);
    if (f) {
      tela = f(*this);
    } else {
      QString titulo;
      kit::Icone icone = kit::Icone::Info;
      for (const auto& i : kSecoes)
        if (secao == QLatin1String(i.chave)) {
          titulo = QString::fromUtf8(i.rotulo);
          icone = i.icone;
        }
      auto* envoltorio = new QWidget(m_pilha);
      auto* l = new QVBoxLayout(envoltorio);
      l->setContentsMargins(32, 28, 32, 32);
      auto* vazio = new kit::EstadoVazio(
          icone, titulo, QStringLiteral("Esta seção ainda não está disponível nesta versão."), envoltorio);
      vazio->setObjectName(QStringLiteral("SecaoIndisponivel"));
      l->addWidget(vazio);
      tela = envoltorio;
    }
    // The stack becomes the screen's parent and owner. The map only keeps the pointer, so each
    // screen is created once and keeps its contents between visits.
    m_pilha->addWidget(tela);
    m_telas.insert(secao, tela);
  }
  // Must be set before the marks change, because setChecked() fires the toggled handlers. Going
  // from "inicio" to "importar", the first is unchecked when it is no longer the current section
  // and the second is checked when it already is, so neither handler acts. In the other order they
  // would call back into irPara() or restore the old mark.
  m_secao = secao;
  for (auto it = m_botoes.begin(); it != m_botoes.end(); ++it) it.value()->setChecked(it.key() == secao);
  m_pilha->setCurrentWidget(tela);
  atualizarBadge();
  emit secaoMudou(secao);
}

void Moldura::atualizarBadge() {
  // Each count takes a new number, and only the answer with the latest number is shown. If count 4
  // is still reading when count 5 starts, a late answer from 4 is dropped instead of replacing the
  // newer one.
  const int geracao = ++m_geracaoBadge;
  // Copied into the task, so the work off the UI thread does not touch the frame. A missing source
  // counts as 0.
  auto dados = m_contexto.dados;
  emSegundoPlano(
      this, [dados] { return dados ? static_cast<int>(dados->jobsRetomaveis().size()) : 0; },
      [this, geracao](int n) { mostrarBadge(geracao, n); },
      // A list that fails to load counts as empty.
      [this, geracao](const QString&) { mostrarBadge(geracao, 0); });
}

void Moldura::mostrarBadge(int geracao, int n) {
  if (geracao != m_geracaoBadge) return;
  m_badge->definirNumero(n);
  QWidget* b = m_botoes.value(QStringLiteral("historico"));
  // The badge's width depends on its digits, so it is resized before it is moved. On a button 120
  // wide, a badge 18 wide goes to x = 100, which leaves 2 pixels at the edge.
  m_badge->adjustSize();
  m_badge->move(b->width() - m_badge->width() - 2, 2);
  emit badgeAtualizado(n);
}

void Moldura::novaImportacao() {
  // Reset before the section changes, so an import screen created by irPara() starts from the
  // reset wizard. Without a wizard the section still opens.
  if (m_contexto.assistente) m_contexto.assistente->reiniciar();
  irPara(QStringLiteral("importar"));
}

// Changes section only when the template was applied. When it is refused, the user stays where
// they are and is told the reason, if there is one and somewhere to show it. Without a wizard
// nothing happens.
void Moldura::usarTemplate(const QString& id) {
  if (!m_contexto.assistente) return;
  std::string motivo;
  if (m_contexto.assistente->aplicarTemplate(id.toStdString(), motivo)) {
    irPara(QStringLiteral("importar"));
  } else if (m_contexto.notificacoes && !motivo.empty()) {
    m_contexto.notificacoes->notificar(q(motivo), kit::TipoNotificacao::Erro);
  }
}

void Moldura::abrirHistorico(const QString& jobId) {
  // Stored before the section changes, because the screen's factory and the listeners of
  // secaoMudou run inside irPara() and must be able to find the job asked for.
  m_jobPedido = jobId;
  irPara(QStringLiteral("historico"));
}

void Moldura::adicionarCargaConciliacao(const QString& id, const QString& nome) {
  if (m_contexto.assistente) {
    // The reset comes first, so it cannot undo the link to the reconciliation area set right after
    // it.
    m_contexto.assistente->reiniciar();
    m_contexto.assistente->definirConciliacao(id.toStdString(), nome.toStdString());
  }
  irPara(QStringLiteral("importar"));
}

void Moldura::abrirPaleta() {
  m_paleta->abrir();
}

void Moldura::abrirConfiguracoes() {
  // Created on first use and reused afterwards, so its connection is made once and a sign-out
  // request is not handled twice.
  if (!m_configuracoes) {
    m_configuracoes =
        new DialogoConfiguracoes(m_contexto.user, m_contexto.tenant, m_contexto.atualizacao, this);
    connect(m_configuracoes, &DialogoConfiguracoes::sairPedido, this, [this] {
      if (m_contexto.sair) m_contexto.sair();
    });
  }
  m_configuracoes->abrir();
}

void Moldura::alternarMenuUsuario() {
  if (m_menu->isVisible()) {
    m_menu->hide();
    return;
  }
  posicionarMenu();
  m_menu->show();
  m_menu->raise();
  // The menu closes when this button loses the focus, so the button must have it while the menu is
  // open.
  m_botaoUsuario->setFocus();
}

// Lines the menu's right edge up with the button's, 8 pixels below it, and keeps at least 8 pixels
// from the window's left side. With the button ending at 1200, a menu 250 wide starts at 950; with
// it ending at 200, the menu starts at 8.
void Moldura::posicionarMenu() {
  m_menu->adjustSize();
  const QPoint p = m_botaoUsuario->mapTo(this, QPoint(m_botaoUsuario->width(), m_botaoUsuario->height()));
  m_menu->move(std::max(8, p.x() - m_menu->width()), p.y() + 8);
}

void Moldura::resizeEvent(QResizeEvent* e) {
  QWidget::resizeEvent(e);
  // The bar is folded before the menu is placed, because folding changes the button the menu is
  // aligned with.
  ajustarBarra();
  if (m_menu && m_menu->isVisible()) posicionarMenu();
}

// Starts again from level 0 on each resize, so the labels come back when the window widens. If
// level 0 needs 1300 pixels and level 1 needs 1180, a window of 1200 stops at level 1. When no
// level fits, the bar stays at level 3.
void Moldura::ajustarBarra() {
  // The least folding whose natural width fits; the window buttons must never be pushed out.
  for (int nivel = 0; nivel <= 3; ++nivel) {
    // Applied before measuring, since the layout's size hint depends on the labels now shown.
    aplicarCompactacao(nivel);
    if (m_barra->layout()->sizeHint().width() <= width()) return;
  }
}

// The levels add up: 1 hides the user's name, 2 also reduces the section buttons to icons, and 3
// also drops the search text. Asking for the level already in force changes nothing.
void Moldura::aplicarCompactacao(int nivel) {
  if (nivel == m_compactacao) return;
  m_compactacao = nivel;
  m_nome->setVisible(nivel < 1);
  // The button's own size hint ignores its inner layout: the avatar and margins set it.
  m_botaoUsuario->setMinimumWidth(nivel < 1 ? m_nome->sizeHint().width() + 48 : m_avatar->width() + 14);
  for (auto it = m_rotulos.begin(); it != m_rotulos.end(); ++it) {
    QPushButton* b = it.key();
    b->setText(nivel < 2 ? it.value() : QString());
    // The tool tip gives the label only while the button shows just its icon; the accessible name
    // keeps it at every level.
    b->setToolTip(nivel < 2 ? QString() : it.value());
    b->setAccessibleName(it.value());
  }
  QPushButton* historico = m_botoes.value(QStringLiteral("historico"));
  historico->setMinimumWidth(0);
  historico->setMinimumWidth(historico->sizeHint().width() + 16);  // room for the badge
  m_busca->setText(nivel < 3 ? QStringLiteral("Buscar destino ou ação") : QString());
  m_busca->setToolTip(nivel < 3 ? QString() : QStringLiteral("Buscar destino ou ação"));
  m_busca->setMinimumWidth(0);
  m_busca->setMinimumWidth(m_busca->sizeHint().width());
  // Drops the cached size hint, so ajustarBarra() measures the level just applied and not the
  // previous one.
  m_barra->layout()->invalidate();
}

// Watches the user button for the loss of focus and the history button for a new size. It consumes
// neither event; both go on to the base class.
bool Moldura::eventFilter(QObject* alvo, QEvent* e) {
  if (alvo == m_botaoUsuario && e->type() == QEvent::FocusOut) {
    // Closes a little after the focus leaves, so a press on an item still lands.
    QTimer::singleShot(120, this, [this] {
      // Tested again after the delay, because the focus may have come back to the button in the
      // meantime and the menu should then stay.
      if (!m_botaoUsuario->hasFocus()) m_menu->hide();
    });
  }
  // The button's width changes with folding and layout, and the badge would otherwise stay at the
  // old right edge.
  if (alvo == m_botoes.value(QStringLiteral("historico")) && e->type() == QEvent::Resize && m_badge) {
    m_badge->move(static_cast<QWidget*>(alvo)->width() - m_badge->width() - 2, 2);
  }
  return QWidget::eventFilter(alvo, e);
}

}  // namespace quarvo::ui
