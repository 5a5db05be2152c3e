#include "ui/kit/sobreposicao.h"

#include <QEvent>
#include <QFrame>
#include <QImage>
#include <QMouseEvent>
#include <QPainter>
#include <vector>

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

Sobreposicao::Sobreposicao(QWidget* qualquer) : QWidget(qualquer->window()), m_janela(qualquer->window()) {
  m_cartao = new QFrame(this);
  m_cartao->setProperty("papel", "dialogo");
  m_janela->installEventFilter(this);
  m_cartao->installEventFilter(this);
  connect(&GerenciadorTema::instancia(), &GerenciadorTema::temaMudou, this, [this] { update(); });
  hide();
}

void Sobreposicao::cobrirJanela() {
  setGeometry(m_janela->rect());
  posicionarCartao();
}

void Sobreposicao::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), GerenciadorTema::instancia().paleta().sobreposicao);
  pintarSombra(p, m_cartao->geometry());
}

void Sobreposicao::mousePressEvent(QMouseEvent* e) {
  if (!m_cartao->geometry().contains(e->position().toPoint())) pressionadoFora();
}

bool Sobreposicao::eventFilter(QObject* alvo, QEvent* e) {
  if (alvo == m_janela && e->type() == QEvent::Resize && isVisible()) cobrirJanela();
  // The shadow around the card is this widget's: paint it again where the card was and is.
  if (alvo == m_cartao && (e->type() == QEvent::Move || e->type() == QEvent::Resize)) update();
  return QWidget::eventFilter(alvo, e);
}

}  // namespace quarvo::ui::kit
