/*
 * Draws raw lines in a grid of equal character cells, with the layout's fields as bands above
 * them, and turns mouse actions into layout changes: a click splits, a drag moves a boundary and a
 * double-click on one merges. Painting and hit testing share one column-to-pixel conversion, so
 * they agree. A drag works on the copy m_rascunho and reaches m_layout on release. User changes
 * end in mudou, which calls aoMudar; definirLayout does not call it, so the owner can set the
 * layout from inside the callback without a loop.
 */
#include "ui/assistente/regua_posicional.h"

#include <QFontDatabase>
#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>

#include "nucleo/leitura/edicao_layout.h"
#include "ui/kit/tema.h"

namespace quarvo::ui {

namespace {

// The text as drawn: a tab or another control character takes one cell, shown as a sign, so
// every character stays in its column.
QString visivel(QString linha) {
  for (QChar& c : linha) {
    if (c == QLatin1Char('\t'))
      c = QChar(0x2192);
    else if (c.unicode() < 0x20)
      c = QChar(0x00B7);
  }
  return linha;
}

}  // namespace

ReguaPosicional::ReguaPosicional(QWidget* pai) : QWidget(pai) {
  setObjectName(QStringLiteral("ReguaPosicional"));
  setMouseTracking(true);
  setAccessibleName(QStringLiteral("Régua do layout posicional"));
  setAccessibleDescription(QStringLiteral(
      "Clique entre dois caracteres para dividir um campo; arraste uma divisão para movê-la."));
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void ReguaPosicional::definirLinhas(const std::vector<std::string>& linhas) {
  m_linhas.clear();
  m_larguraLinhas = 0;
  for (const auto& l : linhas) {
    const QString t = QString::fromStdString(l);
    // Measured over all lines, even those beyond the ones kept for drawing, so a longer line
    // further down still widens the ruler. Counted after decoding from UTF-8, so an accented
    // letter stored in two bytes takes one column.
    m_larguraLinhas = std::max<std::int64_t>(m_larguraLinhas, t.size());
    if (m_linhas.size() < kLinhasMostradas) m_linhas << t;
  }
  updateGeometry();
  resize(sizeHint());
  update();
}

void ReguaPosicional::definirLayout(const std::vector<leitura::ColunaPosicional>& layout) {
  if (m_arrasto) return;  // the drag in progress wins; its end hands over the layout
  m_layout = layout;
  updateGeometry();
  resize(sizeHint());
  update();
}

QFont ReguaPosicional::fonte() const {
  QFont f = QFontDatabase::systemFont(QFontDatabase::FixedFont);
  f.setPixelSize(13);
  return f;
}

double ReguaPosicional::larguraCaractere() const {
  return QFontMetricsF(fonte()).horizontalAdvance(QLatin1Char('0'));
}

int ReguaPosicional::alturaLinha() const {
  return static_cast<int>(std::ceil(QFontMetricsF(fonte()).height())) + 2;
}

// Columns needed by the longest line or the furthest field end, whichever is greater. Starts are
// 1-based: a field at 11 with length 10 covers columns 10 to 19 counted from 0, and gives 20.
std::int64_t ReguaPosicional::largura() const {
  std::int64_t w = m_larguraLinhas;
  for (const auto& c : m_layout)
    w = std::max<std::int64_t>(w, std::max<std::int64_t>(0, c.inicio - 1) + c.tamanho);
  return w;
}

int ReguaPosicional::xDaColuna(int coluna) const {
  // The product is rounded, not the cell width, so errors do not add up: with cells of 7.8 pixels,
  // column 10 lies 78 pixels from the margin, not 80.
  return kMargem + static_cast<int>(std::lround(coluna * larguraCaractere()));
}

// Inverse of xDaColuna, giving the nearest edge between characters: with 8-pixel cells, 21 pixels
// past the margin is about 2.6 and gives 3. Left of the margin gives 0.
int ReguaPosicional::colunaMaisProxima(double x) const {
  return std::max(0, static_cast<int>(std::lround((x - kMargem) / larguraCaractere())));
}

std::optional<std::int64_t> ReguaPosicional::fronteiraEm(double x) const {
  std::optional<std::int64_t> melhor;
  double distancia = 5;
  for (auto f : leitura::fronteirasDoLayout(m_layout)) {
    const double d = std::abs(xDaColuna(static_cast<int>(f)) - x);
    // Shrinking the limit at each hit leaves the closest boundary. With boundaries at 80 and 88
    // pixels and the pointer at 85, the first matches at distance 5, then the second wins at 3;
    // beyond 5 pixels nothing matches.
    if (d <= distancia) {
      distancia = d;
      melhor = f;
    }
  }
  return melhor;
}

QSize ReguaPosicional::sizeHint() const {
  // Six spare columns leave room after the last character, and the cap bounds the widget when a
  // line is huge. paintEvent computes the same number and must stay in step.
  const int colunas = static_cast<int>(std::min<std::int64_t>(largura() + 6, 4000));
  const int linhas = std::max<int>(1, static_cast<int>(m_linhas.size()));
  return {2 * kMargem + static_cast<int>(std::ceil(colunas * larguraCaractere())),
          kAlturaRegua + kAlturaFaixa + 6 + linhas * alturaLinha() + 8};
}

void ReguaPosicional::paintEvent(QPaintEvent*) {
  const auto& p = kit::GerenciadorTema::instancia().paleta();
  QPainter g(this);
  g.setRenderHint(QPainter::Antialiasing, false);
  const QFont mono = fonte();
  const double cw = larguraCaractere();
  const auto& layout = m_arrasto ? m_rascunho : m_layout;
  const int colunas = static_cast<int>(std::min<std::int64_t>(largura() + 6, 4000));
  const int topoFaixa = kAlturaRegua;
  const int topoLinhas = kAlturaRegua + kAlturaFaixa + 6;

  g.fillRect(rect(), p.superficie2);

  // Ruler: a tick per character, longer every 5, numbered every 10 (1-based positions).
  QFont numeros = mono;
  numeros.setPixelSize(10);
  g.setFont(numeros);
  for (int c = 0; c <= colunas; ++c) {
    const int x = xDaColuna(c);
    const int posicao = c + 1;
    const int altura = posicao % 10 == 0 ? 9 : posicao % 5 == 0 ? 6 : 3;
    g.setPen(p.bordaForte);
    g.drawLine(x, kAlturaRegua - altura, x, kAlturaRegua - 1);
    if (c < colunas && (posicao % 10 == 0 || posicao == 1)) {
      g.setPen(p.textoFraco);
      g.drawText(QRectF(x + cw / 2 - 20, 1, 40, 12), Qt::AlignCenter, QString::number(posicao));
    }
  }
  g.setPen(p.borda);
  g.drawLine(0, kAlturaRegua, width(), kAlturaRegua);

  // Field bands, alternately tinted, named when there is room.
  QFont nomes = font();
  nomes.setPixelSize(11);
  nomes.setWeight(QFont::DemiBold);
  g.setFont(nomes);
  for (std::size_t i = 0; i < layout.size(); ++i) {
    const auto s = std::max<std::int64_t>(0, layout[i].inicio - 1);
    // The width is the difference of two rounded positions, so touching fields share an edge
    // exactly, with no gap or overlap from rounding.
    const QRect faixa(xDaColuna(static_cast<int>(s)), topoFaixa + 3,
                      xDaColuna(static_cast<int>(s + layout[i].tamanho)) - xDaColuna(static_cast<int>(s)),
                      kAlturaFaixa - 4);
    g.fillRect(faixa, i % 2 == 0 ? p.marcaSuave : p.neutroSuave);
    g.setPen(p.texto);
    const QString nome = QFontMetrics(nomes).elidedText(QString::fromStdString(layout[i].nome),
                                                        Qt::ElideRight, std::max(0, faixa.width() - 6));
    g.drawText(faixa.adjusted(3, 0, -3, 0), Qt::AlignVCenter | Qt::AlignLeft, nome);
  }

  // The raw lines.
  g.setFont(mono);
  g.setPen(p.texto);
  const int lh = alturaLinha();
  for (int i = 0; i < m_linhas.size(); ++i) {
    const QString t = visivel(m_linhas[i]);
    const int y = topoLinhas + i * lh;
    // Character by character, so that a glyph wider than the cell never shifts the columns.
    for (int c = 0; c < t.size() && c < colunas; ++c)
      g.drawText(QRectF(xDaColuna(c), y, cw, lh), Qt::AlignCenter, QString(t[c]));
  }

  // Boundaries over the bands and the lines.
  const auto fronteiras = leitura::fronteirasDoLayout(layout);
  for (auto f : fronteiras) {
    const bool ativa = m_arrasto && *m_arrasto == f;
    g.setPen(QPen(p.marca, ativa ? 2 : 1));
    const int x = xDaColuna(static_cast<int>(f));
    g.drawLine(x, topoFaixa, x, height() - 4);
    // A small handle on the ruler to grab.
    g.fillRect(QRect(x - 2, kAlturaRegua - 8, 5, 8), p.marca);
  }
}

void ReguaPosicional::mousePressEvent(QMouseEvent* e) {
  if (e->button() != Qt::LeftButton) return;
  const double x = e->position().x();
  if (auto f = fronteiraEm(x)) {
    m_arrasto = f;
    m_moveu = false;
    m_rascunho = m_layout;
    update();
  }
}

void ReguaPosicional::mouseMoveEvent(QMouseEvent* e) {
  const double x = e->position().x();
  if (!m_arrasto) {
    setCursor(fronteiraEm(x) ? Qt::SizeHorCursor : Qt::PointingHandCursor);
    return;
  }
  const auto alvo = colunaMaisProxima(x);
  const auto chegou = leitura::moverFronteira(m_rascunho, *m_arrasto, alvo);
  if (chegou != *m_arrasto) {
    // The returned position, not the requested one, becomes the boundary held, since the next move
    // has to name it where it now is.
    m_arrasto = chegou;
    m_moveu = true;
    update();
  }
}

void ReguaPosicional::mouseReleaseEvent(QMouseEvent* e) {
  if (e->button() != Qt::LeftButton) return;
  // Qt sends press, release, double-click, release; this swallows the last one, which could
  // otherwise split a field where two were just merged.
  if (m_duploClique) {
    m_duploClique = false;
    return;
  }
  if (m_arrasto) {
    const bool moveu = m_moveu;
    // Cleared before mudou: the owner may answer with definirLayout, which ignores layouts while a
    // drag is on.
    m_arrasto.reset();
    if (moveu && m_rascunho != m_layout) {
      m_layout = m_rascunho;
      mudou();
    }
    update();
    return;
  }
  // Tried on a copy, so a refused split leaves the layout as it was and nothing is announced.
  auto novo = m_layout;
  if (leitura::adicionarFronteira(novo, colunaMaisProxima(e->position().x()), largura())) {
    m_layout = std::move(novo);
    mudou();
  }
}

void ReguaPosicional::mouseDoubleClickEvent(QMouseEvent* e) {
  if (e->button() != Qt::LeftButton) return;
  m_arrasto.reset();
  m_duploClique = true;  // its release adds nothing
  if (auto f = fronteiraEm(e->position().x())) {
    auto novo = m_layout;
    if (leitura::removerFronteira(novo, *f)) {
      m_layout = std::move(novo);
      mudou();
    }
  }
}

void ReguaPosicional::mudou() {
  updateGeometry();
  resize(sizeHint());
  update();
  // Comes last, once size and layout are settled, because the owner may set the layout again from
  // here.
  if (aoMudar) aoMudar(m_layout);
}

}  // namespace quarvo::ui
