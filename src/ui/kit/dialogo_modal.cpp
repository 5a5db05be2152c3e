#include "ui/kit/dialogo_modal.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <vector>

#include "ui/kit/cores.h"
#include "ui/kit/icones.h"
#include "ui/kit/notificacoes.h"
#include "ui/kit/tema.h"

namespace quarvo::ui::kit {

namespace {

// The card's shadow is painted by the dialog under the card, not by a graphics effect on it:
// an effect renders the whole card off screen and blurs it again for every change inside it,
// so a list scrolling in a dialog cost a full blur per frame.
constexpr int kRaioCartao = 14;     // the card's border-radius
constexpr int kAlcanceSombra = 28;  // how far the shadow spreads past the card
constexpr int kQuedaSombra = 16;    // how far down it falls
const QColor kCorSombra(0, 0, 0, 90);

// One pass of a box blur over the alpha of `a` (w x h), along rows or columns.
void borrar(std::vector<int>& a, int w, int h, int raio, bool linhas) {
  const int n = linhas ? w : h, m = linhas ? h : w;
  std::vector<int> copia(static_cast<std::size_t>(n));
  for (int j = 0; j < m; ++j) {
    auto at = [&](int i) -> int& { return a[static_cast<std::size_t>(linhas ? j * w + i : i * w + j)]; };
    for (int i = 0; i < n; ++i) copia[static_cast<std::size_t>(i)] = at(i);
    int soma = 0;
    for (int i = -raio; i <= raio; ++i) soma += i >= 0 && i < n ? copia[static_cast<std::size_t>(i)] : 0;
    for (int i = 0; i < n; ++i) {
      at(i) = soma / (2 * raio + 1);
      const int sai = i - raio, entra = i + raio + 1;
      if (sai >= 0) soma -= copia[static_cast<std::size_t>(sai)];
      if (entra < n) soma += copia[static_cast<std::size_t>(entra)];
    }
  }
}

// A blurred rounded square whose corners and middle lines are the nine pieces of the shadow of
// a card of any size; made once.
const QImage& moldeSombra() {
  static const QImage molde = [] {
    const int lado = 2 * (kAlcanceSombra + kRaioCartao) + 1;
    std::vector<int> alfa(static_cast<std::size_t>(lado * lado), 0);
    {
      QImage forma(lado, lado, QImage::Format_Alpha8);
      forma.fill(0);
      QPainter p(&forma);
      p.setRenderHint(QPainter::Antialiasing);
      p.setPen(Qt::NoPen);
      p.setBrush(Qt::black);
      p.drawRoundedRect(
          QRectF(kAlcanceSombra, kAlcanceSombra, lado - 2 * kAlcanceSombra, lado - 2 * kAlcanceSombra),
          kRaioCartao, kRaioCartao);
      p.end();
      for (int y = 0; y < lado; ++y)
        for (int x = 0; x < lado; ++x)
          alfa[static_cast<std::size_t>(y * lado + x)] = forma.constScanLine(y)[x];
    }
    // Three box passes each way come close to a gaussian.
    for (int passo = 0; passo < 3; ++passo) {
      borrar(alfa, lado, lado, kAlcanceSombra / 3, true);
      borrar(alfa, lado, lado, kAlcanceSombra / 3, false);
    }
    QImage r(lado, lado, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < lado; ++y) {
      auto* linha = reinterpret_cast<QRgb*>(r.scanLine(y));
      for (int x = 0; x < lado; ++x) {
        const int a = alfa[static_cast<std::size_t>(y * lado + x)] * kCorSombra.alpha() / 255;
        linha[x] = qPremultiply(qRgba(kCorSombra.red(), kCorSombra.green(), kCorSombra.blue(), a));
      }
    }
    return r;
  }();
  return molde;
}

void pintarSombra(QPainter& p, const QRect& cartao) {
  const QImage& m = moldeSombra();
  const int c = kAlcanceSombra + kRaioCartao;  // a corner piece's side
  const QRect fora = cartao.translated(0, kQuedaSombra)
                         .adjusted(-kAlcanceSombra, -kAlcanceSombra, kAlcanceSombra, kAlcanceSombra);
  if (fora.width() < 2 * c || fora.height() < 2 * c) return;
  const int meioL = fora.width() - 2 * c, meioA = fora.height() - 2 * c;
  const int x[] = {fora.left(), fora.left() + c, fora.right() + 1 - c};
  const int y[] = {fora.top(), fora.top() + c, fora.bottom() + 1 - c};
  const int larguras[] = {c, meioL, c}, alturas[] = {c, meioA, c};
  const int mx[] = {0, c, c + 1}, larguraMolde[] = {c, 1, c};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j)
      p.drawImage(QRect(x[j], y[i], larguras[j], alturas[i]), m,
                  QRect(mx[j], mx[i], larguraMolde[j], larguraMolde[i]));
}

}  // namespace

DialogoModal::DialogoModal(const QString& titulo, QWidget* qualquer, int largura)
    : QWidget(qualquer->window()), m_janela(qualquer->window()) {
  setAttribute(Qt::WA_DeleteOnClose, false);
  setFocusPolicy(Qt::StrongFocus);
  m_cartao = new QFrame(this);
  m_cartao->setProperty("papel", "dialogo");
  m_cartao->setFixedWidth(largura);

  auto* v = new QVBoxLayout(m_cartao);
  v->setContentsMargins(0, 0, 0, 0);
  v->setSpacing(0);
  auto* topo = new QHBoxLayout();
  topo->setContentsMargins(22, 18, 14, 6);
  m_titulo = new QLabel(titulo, m_cartao);
  m_titulo->setProperty("papel", "subtitulo");
  topo->addWidget(m_titulo, 1);
  m_fechar = new QToolButton(m_cartao);
  m_fechar->setProperty("variante", "icone");
  m_fechar->setToolTip(QStringLiteral("Fechar"));
  m_fechar->setAccessibleName(QStringLiteral("Fechar"));
  m_fechar->setCursor(Qt::PointingHandCursor);
  iconeNoTema(m_fechar, Icone::Fechar, Cor::TextoSuave, 18);
  connect(m_fechar, &QToolButton::clicked, this, [this] { pedirFechar(); });
  topo->addWidget(m_fechar, 0, Qt::AlignTop);
  v->addLayout(topo);

  m_corpo = new QVBoxLayout();
  m_corpo->setContentsMargins(22, 8, 22, 20);
  m_corpo->setSpacing(12);
  v->addLayout(m_corpo);

  m_rodape = new QFrame(m_cartao);
  m_rodape->setProperty("papel", "rodapeDialogo");
  m_botoes = new QHBoxLayout(m_rodape);
  m_botoes->setContentsMargins(22, 14, 22, 16);
  m_botoes->setSpacing(8);
  m_botoes->addStretch(1);
  m_rodape->hide();
  v->addWidget(m_rodape);

  m_janela->installEventFilter(this);
  m_cartao->installEventFilter(this);
  connect(&GerenciadorTema::instancia(), &GerenciadorTema::temaMudou, this, [this] { update(); });
  hide();
}

void DialogoModal::definirTitulo(const QString& titulo) {
  m_titulo->setText(titulo);
}

QPushButton* DialogoModal::adicionarBotao(const QString& texto, const char* variante) {
  auto* b = new QPushButton(texto, m_rodape);
  b->setProperty("variante", variante);
  b->setCursor(Qt::PointingHandCursor);
  m_botoes->addWidget(b);
  m_rodape->show();
  b->show();  // a layout shows late children of a visible dialog only on the next event loop pass
  return b;
}

void DialogoModal::limparBotoes() {
  for (auto* b : m_rodape->findChildren<QPushButton*>(QString(), Qt::FindDirectChildrenOnly)) {
    b->hide();
    b->deleteLater();
  }
  m_rodape->hide();
}

void DialogoModal::definirBotaoFecharVisivel(bool visivel) {
  m_fechar->setVisible(visivel);
}

void DialogoModal::reajustar() {
  setGeometry(m_janela->rect());
  m_cartao->adjustSize();
  m_cartao->move((width() - m_cartao->width()) / 2, std::max(24, (height() - m_cartao->height()) / 2));
}

void DialogoModal::abrir() {
  reajustar();
  show();
  raise();
  // Notifications stay above dialogs.
  if (auto* n = Notificacoes::de(m_janela); n && n->isVisible()) n->raise();
  setFocus();
}

bool DialogoModal::pedirFechar() {
  if (m_podeFechar && !m_podeFechar()) return false;
  fechar();
  return true;
}

void DialogoModal::fechar() {
  if (!isVisible()) return;
  hide();
  emit fechado();
}

void DialogoModal::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), GerenciadorTema::instancia().paleta().sobreposicao);
  pintarSombra(p, m_cartao->geometry());
}

void DialogoModal::mousePressEvent(QMouseEvent* e) {
  if (!m_cartao->geometry().contains(e->position().toPoint()) && m_fecharFora) pedirFechar();
}

void DialogoModal::keyPressEvent(QKeyEvent* e) {
  if (e->key() == Qt::Key_Escape) {
    if (m_fechar->isVisible()) pedirFechar();
    return;
  }
  QWidget::keyPressEvent(e);
}

bool DialogoModal::eventFilter(QObject* alvo, QEvent* e) {
  if (alvo == m_janela && e->type() == QEvent::Resize && isVisible()) reajustar();
  // The shadow around the card is this widget's: paint it again where the card was and is.
  if (alvo == m_cartao && (e->type() == QEvent::Move || e->type() == QEvent::Resize)) update();
  if (alvo == m_cartao && e->type() == QEvent::LayoutRequest && isVisible()) {
    QMetaObject::invokeMethod(
        this, [this] { reajustar(); }, Qt::QueuedConnection);
  }
  return QWidget::eventFilter(alvo, e);
}

}  // namespace quarvo::ui::kit
