/*
 * Shows destinations as cards in three columns under module headings, using a list view that
 * replaces the base class's layout. ModeloDestinos flattens the groups into rows, the delegate
 * measures and paints them, and calcular turns the heights into rectangles that painting, hit
 * testing and keyboard movement share. The list does not scroll: it reports its full height and an
 * enclosing scroll area moves it. Resets and data changes raise m_versao, which outdates the kept
 * geometries. A click or key only emits destinoAcionado; the choice returns as the model's check
 * state, and the selection is copied from there.
 */
#include "ui/catalogo/lista_destinos.h"

#include <QAbstractItemDelegate>
#include <QHash>
#include <QHoverEvent>
#include <QKeyEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <algorithm>
#include <cstdlib>

#include "nucleo/api/catalogo_servidor.h"
#include "nucleo/comum/texto.h"
#include "ui/kit/etiquetas.h"
#include "ui/kit/medidas.h"
#include "ui/kit/tema.h"
#include "ui/kit/texto.h"
#include "ui/kit/tipografia.h"

namespace quarvo::ui {

namespace {

using kit::milhares;
using kit::q;

// Built from pointer and length, so the source text needs no terminator.
const QString kIndisponivel = QString::fromUtf8(api::kDestinoIndisponivel.data(),
                                                static_cast<qsizetype>(api::kDestinoIndisponivel.size()));

// With a scope and natural keys the line reads "N campos · exige turma · deduplica"; each suffix
// is left out when it does not apply.
QString linhaDestino(const catalogo::Destino& d) {
  QString t = QStringLiteral("%1 campos").arg(milhares(d.campos.size()));
  if (d.escopo) t += QStringLiteral(" · exige turma");
  if (!d.chavesNaturais.empty()) t += QStringLiteral(" · deduplica");
  return t;
}

// The measures of the list (the same as the page's own spacing).
constexpr int kColunas = 3;
constexpr int kEspaco = 10;       // between cards, and between a heading and its cards
constexpr int kEntreGrupos = 18;  // between a module's last cards and the next heading
constexpr int kMargemX = 12;      // inside a card
constexpr int kMargemY = 10;
constexpr int kEntreLinhas = 4;    // between the lines of a card
constexpr int kAntesEtiqueta = 8;  // between a card's title and its tag
constexpr int kEntreCabecalho = 10;

struct Fontes {
  QFont titulo = kit::fonte(kit::tamanhoTexto::corpo, QFont::DemiBold);
  QFont descricao = kit::fonte(kit::tamanhoTexto::corpo);
  QFont linha = kit::fonte(kit::tamanhoTexto::pequeno);
  QFont etiqueta = kit::fonte(kit::tamanhoTexto::corpo, QFont::DemiBold);  // the page's tags
  QFont grupo = [] {
    QFont f = kit::fonte(kit::tamanhoTexto::legenda, QFont::DemiBold);
    f.setLetterSpacing(QFont::AbsoluteSpacing, 0.6);
    return f;
  }();
  QFont contagem = kit::fonte(kit::tamanhoTexto::pequeno);
};
// Created on first use, since fonts need the application object to exist. They then stay the same
// for the whole run, so measures taken with them can be kept.
const Fontes& fontes() {
  static const Fontes f;
  return f;
}

// Heading and count share one line, so the taller font sets its height.
int alturaCabecalho() {
  const Fontes& f = fontes();
  return std::max(QFontMetrics(f.grupo).height(), QFontMetrics(f.contagem).height());
}

// Padding of 8 px at each side and 3 above and below: a text of 60 by 17 gives a tag of 76 by 23.
QSize tamanhoEtiqueta(const QString& texto) {
  const QFontMetrics fm(fontes().etiqueta);
  return {fm.horizontalAdvance(texto) + 16, fm.height() + 6};
}

// The heights of a card's three lines at a card width; the card is their sum with its margins.
struct Medidas {
  int titulo = 0;
  int descricao = 0;
  int linha = 0;
  // Lines of 20, 34 and 15 give 20 + 20 + 4 + 34 + 4 + 15 = 97.
  int total() const { return 2 * kMargemY + titulo + kEntreLinhas + descricao + kEntreLinhas + linha; }
};

// Paints a heading (module name, a rule, the count) and the cards (title with its tag,
// description, line) as the page's labels and option buttons look.
class DelegadoDestino : public QAbstractItemDelegate {
 public:
  using QAbstractItemDelegate::QAbstractItemDelegate;

  // Used by both sizeHint and pintarCartao, so the height the list reserves and the lines painted
  // in it come from the same numbers. The inner width is kept at 1 or more for very narrow cards.
  Medidas medir(const QModelIndex& i, int largura) const {
    const Fontes& f = fontes();
    Medidas m;
    m.titulo = QFontMetrics(f.titulo).height();
    const QString etiqueta = i.data(ModeloDestinos::PapelEtiqueta).toString();
    // The tag can be taller than the title's font, so a card may grow when it becomes unavailable.
    if (!etiqueta.isEmpty()) m.titulo = std::max(m.titulo, tamanhoEtiqueta(etiqueta).height());
    m.descricao = alturaDescricao(i, std::max(1, largura - 2 * kMargemX));
    m.linha = QFontMetrics(f.linha).height();
    return m;
  }

  // Only the width of the option's rectangle counts; its height is ignored, and alturaCartao
  // passes 0.
  QSize sizeHint(const QStyleOptionViewItem& o, const QModelIndex& i) const override {
    if (i.data(ModeloDestinos::PapelGrupo).toBool()) return {o.rect.width(), alturaCabecalho()};
    return {o.rect.width(), medir(i, o.rect.width()).total()};
  }

  void paint(QPainter* p, const QStyleOptionViewItem& o, const QModelIndex& i) const override {
    p->save();
    if (i.data(ModeloDestinos::PapelGrupo).toBool())
      pintarCabecalho(p, o, i);
    else
      pintarCartao(p, o, i);
    p->restore();
  }

 private:
  // The description's height as a word-wrapped label of that width shows it. Laying text out
  // is the costly part of measuring the list, and the same cards are measured again on every
  // search and at every width the page asks about: each measure is kept, and a description
  // that fits on one line is measured once for all widths.
  int alturaDescricao(const QModelIndex& i, int largura) const {
    // The key is the destination's address. The kept measures hold only while that address stands
    // for the same destination with the same description.
    const auto id = i.data(ModeloDestinos::PapelId).value<quintptr>();
    auto livre = m_livres.constFind(id);
    if (livre == m_livres.constEnd()) {
      const QString texto = i.data(ModeloDestinos::PapelDescricao).toString();
      // Measured in a practically unlimited box, which gives the natural size without wrapping.
      livre = m_livres.insert(id, QFontMetrics(fontes().descricao)
                                      .boundingRect(QRect(0, 0, 100000, 100000), Qt::TextWordWrap, texto)
                                      .size());
    }
    // A description 300 px wide naturally is answered from here for any width of 300 or more; at
    // 218 it needs a wrapped measure of its own.
    if (livre->width() <= largura) return livre->height();
    // Resizing adds an entry per card and width, so the cache is emptied when it grows past 4000.
    // This comes before the lookup, because clearing invalidates iterators.
    if (m_quebradas.size() > 4000) m_quebradas.clear();
    const QPair<quintptr, int> chave(id, largura);
    auto quebrada = m_quebradas.constFind(chave);
    if (quebrada == m_quebradas.constEnd()) {
      const QString texto = i.data(ModeloDestinos::PapelDescricao).toString();
      quebrada =
          m_quebradas.insert(chave, QFontMetrics(fontes().descricao)
                                        .boundingRect(QRect(0, 0, largura, 100000), Qt::TextWordWrap, texto)
                                        .height());
    }
    return quebrada.value();
  }

  static void pintarCabecalho(QPainter* p, const QStyleOptionViewItem& o, const QModelIndex& i) {
    const kit::Paleta& cores = kit::GerenciadorTema::instancia().paleta();
    const Fontes& f = fontes();
    // Upper case is applied in painting alone; the model and screen readers keep the name as
    // written.
    const QString nome = i.data().toString().toUpper();
    const QString conta = milhares(static_cast<std::size_t>(i.data(ModeloDestinos::PapelContagem).toInt()));
    const QRect r = o.rect;
    // Each text as wide as a label sized to it.
    const int wn = QFontMetrics(f.grupo).boundingRect(QRect(0, 0, 2000, 2000), 0, nome).width();
    const int wc = QFontMetrics(f.contagem).boundingRect(QRect(0, 0, 2000, 2000), 0, conta).width();
    p->setPen(cores.textoFraco);
    p->setFont(f.grupo);
    p->drawText(QRect(r.left(), r.top(), wn + 1, r.height()), Qt::AlignLeft | Qt::AlignVCenter, nome);
    p->setFont(f.contagem);
    // QRect::right() is left + width - 1, hence the + 1: in a row of width 100 a count 20 px wide
    // starts at 80.
    p->drawText(QRect(r.right() + 1 - wc, r.top(), wc, r.height()), Qt::AlignLeft | Qt::AlignVCenter, conta);
    const int x0 = r.left() + wn + kEntreCabecalho;
    const int x1 = r.right() + 1 - wc - kEntreCabecalho;
    // When name and count leave no gap between them, the rule is omitted.
    if (x1 > x0) p->fillRect(QRect(x0, r.top() + (r.height() - 1) / 2, x1 - x0, 1), cores.borda);
  }

  void pintarCartao(QPainter* p, const QStyleOptionViewItem& o, const QModelIndex& i) const {
    const kit::Paleta& cores = kit::GerenciadorTema::instancia().paleta();
    const Fontes& f = fontes();
    const bool ativo = o.state & QStyle::State_Enabled;
    const bool escolhido = i.data(Qt::CheckStateRole).toInt() == Qt::Checked;
    // The chosen card stands out even when disabled, while hover and focus mark enabled cards
    // only.
    const bool destaque =
        escolhido || (ativo && (o.state & (QStyle::State_MouseOver | QStyle::State_HasFocus)));
    p->setRenderHint(QPainter::Antialiasing);
    p->setPen(QPen(destaque ? cores.marca : cores.borda, 1));
    p->setBrush(escolhido ? cores.marcaSuave : cores.superficie2);
    // Half a pixel inward puts the 1 px outline on pixel centres, which keeps it sharp with
    // antialiasing.
    const QRectF caixa = QRectF(o.rect).adjusted(0.5, 0.5, -0.5, -0.5);
    p->drawRoundedRect(caixa, kit::raio::medio, kit::raio::medio);

    // A card taller than its own lines (a neighbour in its row is taller) spreads the rest
    // over the three lines, as a box layout does.
    const Medidas m = medir(i, o.rect.width());
    // The last line takes the rounding remainder: 10 spare pixels split into 3, 3 and 4.
    const int resto = std::max(0, o.rect.height() - m.total());
    const int r1 = resto / 3;
    const int r2 = resto / 3;
    const int r3 = resto - r1 - r2;
    const QRect r = o.rect.adjusted(kMargemX, kMargemY, -kMargemX, -kMargemY);
    const QRect blocoTitulo(r.left(), r.top(), r.width(), m.titulo + r1);
    const QRect blocoDescricao(r.left(), blocoTitulo.bottom() + 1 + kEntreLinhas, r.width(),
                               m.descricao + r2);
    const QRect blocoLinha(r.left(), blocoDescricao.bottom() + 1 + kEntreLinhas, r.width(), m.linha + r3);

    const QString etiqueta = i.data(ModeloDestinos::PapelEtiqueta).toString();
    const QSize te = etiqueta.isEmpty() ? QSize() : tamanhoEtiqueta(etiqueta);
    const QFontMetrics ft(f.titulo);
    // The title is shortened by the tag's width and gap first, so a long name cannot push the tag
    // out of the card. An invalid size stands for no tag.
    const QString titulo =
        ft.elidedText(i.data().toString(), Qt::ElideRight,
                      std::max(0, r.width() - (te.isValid() ? te.width() + kAntesEtiqueta : 0)));
    p->setFont(f.titulo);
    p->setPen(cores.texto);
    p->drawText(blocoTitulo, Qt::AlignLeft | Qt::AlignVCenter, titulo);
    if (te.isValid()) {
      // Placed after the title as drawn, so the tag follows the text instead of sitting at the
      // right edge.
      const QRect area(blocoTitulo.left() + ft.horizontalAdvance(titulo) + kAntesEtiqueta,
                       blocoTitulo.top() + (blocoTitulo.height() - te.height()) / 2, te.width(), te.height());
      kit::pintarTag(*p, area, etiqueta, kit::Tom::Aviso, f.etiqueta);
    }
    p->setFont(f.descricao);
    p->setPen(cores.textoSuave);
    // Same wrap flag and same inner width as in alturaDescricao; a difference here would make the
    // text need another height than was reserved.
    p->drawText(blocoDescricao, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextWordWrap,
                i.data(ModeloDestinos::PapelDescricao).toString());
    p->setFont(f.linha);
    p->setPen(cores.textoFraco);
    p->drawText(blocoLinha, Qt::AlignLeft | Qt::AlignVCenter,
                QFontMetrics(f.linha).elidedText(i.data(ModeloDestinos::PapelLinha).toString(),
                                                 Qt::ElideRight, r.width()));
  }

  mutable QHash<quintptr, QSize> m_livres;               // the description on one line
  mutable QHash<QPair<quintptr, int>, int> m_quebradas;  // wrapped, by width
};

}  // namespace

// ---------------------------------------------------------------------------------------------
// Model

ModeloDestinos::ModeloDestinos(QObject* pai) : QAbstractListModel(pai) {}

// Replaces the rows with each group's heading followed by its cards: groups of two and one cards
// give heading, card, card, heading, card. The groups hold pointers, so the destinations must
// outlive their rows. The chosen key and the unavailable set are kept, so a card that a search
// hides and brings back has the same state.
void ModeloDestinos::mostrar(std::vector<catalogo::GrupoCatalogo> grupos) {
  beginResetModel();
  m_grupos = std::move(grupos);
  m_linhas.clear();
  for (std::size_t g = 0; g < m_grupos.size(); ++g) {
    // A null destination marks a heading row; data, destino and the key lookups tell rows apart by
    // it.
    m_linhas.push_back({g, nullptr});
    for (const catalogo::Destino* d : m_grupos[g].destinos) m_linhas.push_back({g, d});
  }
  endResetModel();
}

void ModeloDestinos::definirIndisponiveis(std::set<std::string, std::less<>> chaves) {
  m_indisponiveis = std::move(chaves);
  avisarMudanca();
}

// Setting the same key again stops here, which spares the view a new layout.
void ModeloDestinos::definirEscolhido(std::optional<std::string> chave) {
  if (chave == m_escolhido) return;
  m_escolhido = std::move(chave);
  avisarMudanca();
}

// Either change can affect any card, so the whole range is announced. An empty model has no last
// index to give.
void ModeloDestinos::avisarMudanca() {
  if (!m_linhas.empty()) emit dataChanged(index(0), index(rowCount() - 1));
}

bool ModeloDestinos::indisponivel(const catalogo::Destino& d) const {
  return m_indisponiveis.count(d.chave) > 0;
}

// Searches the rows shown at the moment, so a destination filtered out gives an invalid index.
QModelIndex ModeloDestinos::indiceDestino(std::string_view chave) const {
  for (std::size_t i = 0; i < m_linhas.size(); ++i)
    if (m_linhas[i].destino && m_linhas[i].destino->chave == chave) return index(static_cast<int>(i));
  return {};
}

// Gives null for headings, for rows out of range and for indexes of another model, so callers need
// just one test.
const catalogo::Destino* ModeloDestinos::destino(const QModelIndex& indice) const {
  if (!indice.isValid() || indice.model() != this ||
      static_cast<std::size_t>(indice.row()) >= m_linhas.size())
    return nullptr;
  return m_linhas[static_cast<std::size_t>(indice.row())].destino;
}

QStringList ModeloDestinos::grupos() const {
  QStringList r;
  for (const auto& g : m_grupos) r << q(g.grupo);
  return r;
}

QStringList ModeloDestinos::chaves() const {
  QStringList r;
  for (const auto& l : m_linhas)
    if (l.destino) r << q(l.destino->chave);
  return r;
}

int ModeloDestinos::rowCount(const QModelIndex& pai) const {
  return pai.isValid() ? 0 : static_cast<int>(m_linhas.size());
}

QVariant ModeloDestinos::data(const QModelIndex& indice, int papel) const {
  if (!indice.isValid() || static_cast<std::size_t>(indice.row()) >= m_linhas.size()) return {};
  const Linha& l = m_linhas[static_cast<std::size_t>(indice.row())];
  const catalogo::GrupoCatalogo& g = m_grupos[l.grupo];
  if (!l.destino) {
    switch (papel) {
      case Qt::DisplayRole:
      case Qt::AccessibleTextRole:
        return q(g.grupo);
      case Qt::AccessibleDescriptionRole:
        return milhares(g.destinos.size());
      case PapelGrupo:
        return true;
      case PapelContagem:
        return static_cast<int>(g.destinos.size());
      default:
        return {};
    }
  }
  const catalogo::Destino& d = *l.destino;
  const bool fora = indisponivel(d);
  switch (papel) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole:
      return q(d.nome);
    case Qt::AccessibleDescriptionRole: {
      const QString base = q(d.descricao) + QStringLiteral(" · ") + linhaDestino(d);
      // The unavailable notice comes first, so a screen reader says it before the description.
      return fora ? QStringLiteral("Indisponível. ") + kIndisponivel + QStringLiteral(". ") + base : base;
    }
    case Qt::ToolTipRole:
      return fora ? QVariant(kIndisponivel) : QVariant();
    case Qt::CheckStateRole:
      // The check state carries the choice to the view: the delegate paints from it, moveCursor
      // enters the list by it and sincronizarSelecao copies it. With no key chosen, no card
      // compares equal.
      return m_escolhido == d.chave ? Qt::Checked : Qt::Unchecked;
    case PapelGrupo:
      return false;
    case PapelChave:
      return q(d.chave);
    case PapelId:
      return QVariant::fromValue(reinterpret_cast<quintptr>(l.destino));
    case PapelDescricao:
      return q(d.descricao);
    case PapelLinha:
      return linhaDestino(d);
    case PapelEtiqueta:
      return fora ? QStringLiteral("Indisponível") : QString();
    default:
      return {};
  }
}

Qt::ItemFlags ModeloDestinos::flags(const QModelIndex& indice) const {
  // Headings are read, not chosen; an unavailable destination is disabled.
  const catalogo::Destino* d = destino(indice);
  if (!d || indisponivel(*d)) return Qt::NoItemFlags;
  return Qt::ItemIsEnabled | Qt::ItemIsSelectable;
}

// ---------------------------------------------------------------------------------------------
// View

ListaDestinos::ListaDestinos(QWidget* pai) : QListView(pai) {
  setItemDelegate(new DelegadoDestino(this));
  setFrameShape(QFrame::NoFrame);
  // The list is given its full height by the page, so its own scroll bars have nothing to do.
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setSelectionMode(QAbstractItemView::SingleSelection);
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  setMouseTracking(true);
  // viewportEvent tracks the card under the pointer through hover events, which are sent only with
  // this attribute.
  viewport()->setAttribute(Qt::WA_Hover);
  QSizePolicy politica(QSizePolicy::Expanding, QSizePolicy::Preferred);
  // Without this flag a layout would not call heightForWidth, and the list would not grow when its
  // cards wrap.
  politica.setHeightForWidth(true);
  setSizePolicy(politica);
  connect(this, &QAbstractItemView::clicked, this, [this](const QModelIndex& i) { acionar(i); });
  // Colours are read from the theme while painting, so a repaint is enough and the measures stay
  // valid.
  connect(&kit::GerenciadorTema::instancia(), &kit::GerenciadorTema::temaMudou, viewport(),
          [this] { viewport()->update(); });
}

// The base call installs a new selection model, so the choice has to be copied into it again. The
// version is raised first, because kept geometries do not record which model they came from.
void ListaDestinos::setModel(QAbstractItemModel* modelo) {
  QListView::setModel(modelo);
  ++m_versao;
  refazer();
  sincronizarSelecao();
}

int ListaDestinos::alturaCartao(int linha, int largura) const {
  const QModelIndex i = model()->index(linha, 0, rootIndex());
  QStyleOptionViewItem o;
  initViewItemOption(&o);
  o.rect = QRect(0, 0, largura, 0);
  return itemDelegateForIndex(i)->sizeHint(o, i).height();
}

// Computes every rectangle for one width without touching the layout in use, so it also answers
// questions about widths the list never takes. Without a model or a positive width the geometry
// stays empty.
ListaDestinos::Geometria ListaDestinos::calcular(int largura) const {
  Geometria g;
  g.largura = largura;
  g.versao = m_versao;
  if (!model() || largura <= 0) return g;
  const int n = model()->rowCount(rootIndex());
  g.retangulos.assign(static_cast<std::size_t>(n), QRect());
  // Three equal columns, as a grid with equal stretch gives them; the spacing only counts
  // between columns a module fills (one with a single card has none).
  int usadas = kColunas;
  // The helpers below capture usadas by reference, so the column widths change with each module.
  // The minimum leaves at least one pixel per column.
  auto util = [&] { return std::max(kColunas, largura - (usadas - 1) * kEspaco); };
  // Column edges rounded to the nearest pixel, the remainder carried to the next column.
  auto borda = [&](int c) { return (2 * c * util() + kColunas) / (2 * kColunas); };
  auto x = [&](int c) { return borda(c) + c * kEspaco; };
  auto w = [&](int c) { return borda(c + 1) - borda(c); };
  auto cabecalho = [&](int linha) {
    return model()->index(linha, 0, rootIndex()).data(ModeloDestinos::PapelGrupo).toBool();
  };
  const int hCabecalho = alturaCabecalho();
  // Running top of the next row. A heading of 15 px with two rows of 90 px cards gives 15 + 10 +
  // 90 + 10 + 90 = 215, with no gap after the last row.
  int y = 0;
  bool aposCabecalho = true;
  for (int i = 0; i < n;) {
    if (cabecalho(i)) {
      if (i > 0) y += kEntreGrupos;
      // Looks ahead for the module's cards, up to three, before any of them is placed, as their
      // widths depend on the count. A single card at width 321 is 107 px wide instead of 100.
      usadas = 0;
      while (usadas < kColunas && i + 1 + usadas < n && !cabecalho(i + 1 + usadas)) ++usadas;
      // A heading without cards would otherwise give a negative number of gaps.
      usadas = std::max(usadas, 1);
      g.retangulos[static_cast<std::size_t>(i)] = QRect(0, y, largura, hCabecalho);
      y += hCabecalho + kEspaco;
      aposCabecalho = true;
      ++i;
      continue;
    }
    // The heading has already added the gap below itself, so only the module's later rows add one.
    if (!aposCabecalho) y += kEspaco;
    aposCabecalho = false;
    // A row: up to three cards of the same module, as tall as the tallest.
    std::vector<int> linha;
    int h = 0;
    for (int j = i; j < n && static_cast<int>(linha.size()) < kColunas && !cabecalho(j); ++j) {
      // The row is measured at its first column's width, and its cards share the greatest height.
      h = std::max(h, alturaCartao(j, w(0)));
      linha.push_back(j);
    }
    for (int c = 0; c < static_cast<int>(linha.size()); ++c)
      g.retangulos[static_cast<std::size_t>(linha[static_cast<std::size_t>(c)])] = QRect(x(c), y, w(c), h);
    y += h;
    // Read before the row is moved into the geometry. The row holds at least card i, so the loop
    // always advances.
    i += static_cast<int>(linha.size());
    g.linhasGrade.push_back(std::move(linha));
  }
  g.altura = y;
  return g;
}

void ListaDestinos::refazer() {
  // A hidden list (the step not shown yet, or the search left nothing) is laid out when shown,
  // at the width it is shown at.
  if (!isVisible()) {
    // Picked up by showEvent, and until then it keeps heightForWidth from answering with the old
    // layout.
    m_sujo = true;
    return;
  }
  m_sujo = false;
  const int largura = viewport()->width();
  // The page has often asked heightForWidth about this very width just before, so that result is
  // reused.
  const Geometria* previa = this->previa(largura);
  Geometria g = previa ? *previa : calcular(largura);
  // The height changes with the rows; the size hint's width follows the list's own.
  const bool mudou = g.altura != m_geo.altura || g.largura != m_geo.largura;
  m_geo = std::move(g);
  // Called on a real change of size only; it makes the parent lay out again, which would otherwise
  // follow every data change.
  if (mudou) updateGeometry();
  viewport()->update();
}

// Entries of an older version simply stop matching, so nothing has to be cleared. The pointer
// refers to a slot that a later heightForWidth may overwrite, which is why refazer copies it.
const ListaDestinos::Geometria* ListaDestinos::previa(int largura) const {
  for (const Geometria& g : m_previas)
    if (g.largura == largura && g.versao == m_versao) return &g;
  return nullptr;
}

int ListaDestinos::heightForWidth(int largura) const {
  // The layout in use answers only while it is neither dirty nor older than the model's data.
  if (largura == m_geo.largura && !m_sujo && m_geo.versao == m_versao) return m_geo.altura;
  // The page asks about a few widths (its hint, its minimum, the one it gives) before and
  // after it resizes the list: the answers are kept.
  if (const Geometria* g = previa(largura)) return g->altura;
  // Slots are reused in turn, the one filled longest ago first.
  Geometria& g = m_previas[m_proximaPrevia];
  m_proximaPrevia = (m_proximaPrevia + 1) % static_cast<int>(m_previas.size());
  g = calcular(largura);
  return g.altura;
}

QSize ListaDestinos::sizeHint() const {
  // Once laid out, the width it has: the page then asks its height at that width, known.
  return {m_geo.largura > 0 ? m_geo.largura : kColunas * 240, m_geo.altura};
}

QSize ListaDestinos::minimumSizeHint() const {
  return {kColunas * 120, 0};
}

void ListaDestinos::doItemsLayout() {
  // The list lays itself out; the base list view's own layout is skipped.
  refazer();
  QAbstractItemView::doItemsLayout();
}

void ListaDestinos::reset() {
  QListView::reset();
  // Raised before the layout, or refazer could take a kept geometry of the old rows.
  ++m_versao;
  // At once, not on the next layout pass: the search paints the new list in the same turn.
  refazer();
  sincronizarSelecao();
}

void ListaDestinos::dataChanged(const QModelIndex& de, const QModelIndex& ate, const QList<int>& papeis) {
  QAbstractItemView::dataChanged(de, ate, papeis);
  ++m_versao;
  refazer();  // a tag makes a card's title line taller
  sincronizarSelecao();
}

void ListaDestinos::updateGeometries() {
  QAbstractItemView::updateGeometries();
  // Zero ranges keep the view from scrolling by itself, so viewport coordinates and the stored
  // rectangles are the same.
  verticalScrollBar()->setRange(0, 0);
  horizontalScrollBar()->setRange(0, 0);
}

void ListaDestinos::resizeEvent(QResizeEvent* e) {
  QAbstractItemView::resizeEvent(e);
  // The height comes from the list's own answer, so a change in height alone needs no new layout.
  if (m_sujo || viewport()->width() != m_geo.largura) refazer();
}

void ListaDestinos::showEvent(QShowEvent* e) {
  QListView::showEvent(e);
  if (m_sujo || viewport()->width() != m_geo.largura) refazer();
}

// Gives an empty rectangle for a row the current layout does not cover yet.
QRect ListaDestinos::visualRect(const QModelIndex& indice) const {
  if (!indice.isValid() || indice.model() != model()) return {};
  const auto linha = static_cast<std::size_t>(indice.row());
  return linha < m_geo.retangulos.size() ? m_geo.retangulos[linha] : QRect();
}

// The gaps between cards give an invalid index. Headings are returned like cards, and callers
// filter them with escolhivel.
QModelIndex ListaDestinos::indexAt(const QPoint& ponto) const {
  if (!model()) return {};
  for (std::size_t i = 0; i < m_geo.retangulos.size(); ++i)
    if (m_geo.retangulos[i].contains(ponto)) return model()->index(static_cast<int>(i), 0, rootIndex());
  return {};
}

// Since the list cannot scroll, this climbs to the nearest scroll area that contains it and
// scrolls that one. Without such an area nothing happens.
void ListaDestinos::scrollTo(const QModelIndex& indice, ScrollHint) {
  const QRect r = visualRect(indice);
  if (r.isEmpty()) return;
  for (QWidget* w = parentWidget(); w; w = w->parentWidget()) {
    auto* area = qobject_cast<QScrollArea*>(w);
    if (!area || !area->widget() || !area->widget()->isAncestorOf(this)) continue;
    const QPoint centro = viewport()->mapTo(area->widget(), r.center());
    // The margins are half the card plus the gap around its centre, so the whole card comes into
    // view: a card of 100 by 90 uses 60 and 55.
    area->ensureVisible(centro.x(), centro.y(), r.width() / 2 + kEspaco, r.height() / 2 + kEspaco);
    return;
  }
}

bool ListaDestinos::escolhivel(const QModelIndex& indice) const {
  return indice.isValid() && (indice.flags() & Qt::ItemIsSelectable) &&
         !indice.data(ModeloDestinos::PapelGrupo).toBool();
}

// Clicks, keys and outside selection requests all pass this test, so headings and unavailable
// cards never emit the signal.
void ListaDestinos::acionar(const QModelIndex& indice) {
  if (escolhivel(indice)) emit destinoAcionado(indice);
}

// Returns the card to become current; returning the current one means no movement. Moving does not
// choose, because selectionCommand leaves the selection alone.
QModelIndex ListaDestinos::moveCursor(CursorAction acao, Qt::KeyboardModifiers) {
  if (!model()) return {};
  auto indice = [&](int linha) { return model()->index(linha, 0, rootIndex()); };
  const auto& grade = m_geo.linhasGrade;
  // Cards in reading order, the unavailable ones skipped (they cannot be chosen).
  std::vector<int> ordem;
  for (const auto& linha : grade)
    for (int i : linha)
      if (escolhivel(indice(i))) ordem.push_back(i);
  if (ordem.empty()) return {};

  const QModelIndex atual = currentIndex();
  int lr = -1;
  int lc = -1;
  // Finds the current card's grid row and column, which the vertical moves start from. Both stay
  // -1 for a heading or when nothing is current.
  for (std::size_t r = 0; r < grade.size() && lr < 0; ++r)
    for (std::size_t c = 0; c < grade[r].size(); ++c)
      if (grade[r][c] == atual.row()) {
        lr = static_cast<int>(r);
        lc = static_cast<int>(c);
      }
  if (!atual.isValid() || lr < 0 || !escolhivel(atual)) {
    // Entering the list: the chosen destination, else the first.
    for (int i : ordem)
      if (indice(i).data(Qt::CheckStateRole).toInt() == Qt::Checked) return indice(i);
    return indice(ordem.front());
  }
  // The choosable card of grid row `r` nearest to column `lc`, or -1.
  auto naLinha = [&](int r) {
    const auto& linha = grade[static_cast<std::size_t>(r)];
    int melhor = -1;
    for (int c = 0; c < static_cast<int>(linha.size()); ++c) {
      if (!escolhivel(indice(linha[static_cast<std::size_t>(c)]))) continue;
      // The strict comparison keeps the left card on a tie: from column 1 with 0 and 2 available,
      // column 0 wins.
      if (melhor < 0 || std::abs(c - lc) < std::abs(melhor - lc)) melhor = c;
    }
    return melhor < 0 ? -1 : linha[static_cast<std::size_t>(melhor)];
  };
  // Moving `passo` rows up or down, at least `linhas` of them (a page moves several).
  auto vertical = [&](int passo, int linhas) {
    int achado = -1;
    // Rows without a choosable card are passed over but still count as steps. If the grid ends
    // first, the last card found is used: four rows down from row 5 of rows 0 to 7 lands on row 7.
    for (int r = lr + passo, andadas = 1; r >= 0 && r < static_cast<int>(grade.size());
         r += passo, ++andadas) {
      const int i = naLinha(r);
      if (i < 0) continue;
      achado = i;
      if (andadas >= linhas) break;
    }
    return achado < 0 ? atual : indice(achado);
  };
  auto pagina = [&] {
    // The list is as tall as its content, so its own height says nothing about a page; half the
    // window is used. In an 800 px window, rows of 90 px with 10 px gaps make a page of four.
    const int alvo = std::max(1, window()->height() / 2);
    int linhas = 0;
    for (int h = 0; h < alvo && linhas < static_cast<int>(grade.size()); ++linhas)
      h += m_geo.retangulos[static_cast<std::size_t>(grade[static_cast<std::size_t>(linhas)].front())]
               .height() +
           kEspaco;
    return std::max(1, linhas);
  };
  // Always found: the current card was placed in the grid and tested as choosable above, and ordem
  // holds exactly such cards.
  const auto pos = std::find(ordem.begin(), ordem.end(), atual.row());
  switch (acao) {
    case MoveNext:
    case MoveRight:
      return pos + 1 < ordem.end() ? indice(*(pos + 1)) : atual;
    case MovePrevious:
    case MoveLeft:
      return pos > ordem.begin() ? indice(*(pos - 1)) : atual;
    case MoveDown:
      return vertical(1, 1);
    case MoveUp:
      return vertical(-1, 1);
    case MovePageDown:
      return vertical(1, pagina());
    case MovePageUp:
      return vertical(-1, pagina());
    case MoveHome:
      return indice(ordem.front());
    case MoveEnd:
      return indice(ordem.back());
  }
  return atual;
}

// Selects the first choosable card that the area touches and stops, as the list allows one
// selection. The list's own presses and keys arrive with NoUpdate and end at the first test.
void ListaDestinos::setSelection(const QRect& area, QItemSelectionModel::SelectionFlags comando) {
  if (comando == QItemSelectionModel::NoUpdate || !selectionModel() || !model()) return;
  const QRect r = area.normalized();
  for (std::size_t i = 0; i < m_geo.retangulos.size(); ++i) {
    const QModelIndex indice = model()->index(static_cast<int>(i), 0, rootIndex());
    if (m_geo.retangulos[i].intersects(r) && escolhivel(indice)) {
      selectionModel()->select(indice, comando);
      return;
    }
  }
}

QRegion ListaDestinos::visualRegionForSelection(const QItemSelection& selecao) const {
  QRegion r;
  for (const QModelIndex& i : selecao.indexes()) r += visualRect(i);
  return r;
}

QItemSelectionModel::SelectionFlags ListaDestinos::selectionCommand(const QModelIndex&, const QEvent*) const {
  // The selection is the chosen destination: pressing, moving and typing never change it by
  // themselves; the choice does (and a screen reader's select action asks for one).
  return QItemSelectionModel::NoUpdate;
}

void ListaDestinos::selectionChanged(const QItemSelection& marcados, const QItemSelection& desmarcados) {
  QListView::selectionChanged(marcados, desmarcados);
  // Changes made by sincronizarSelecao itself are not requests; without this test each one would
  // queue another round.
  if (m_sincronizando) return;
  // Selected from outside (an accessibility client): choose it after this change is done, then
  // show the choice again, whatever came of it.
  QPersistentModelIndex pedido = marcados.indexes().isEmpty() ? QModelIndex() : marcados.indexes().front();
  // Queued, so the selection is not changed again from within its own change signal. The index is
  // persistent: if the model is reset before the call runs, it becomes invalid and only the
  // selection is restored. A pure deselection takes the same path and gets the chosen card
  // selected again.
  QMetaObject::invokeMethod(
      this,
      [this, pedido] {
        if (pedido.isValid()) acionar(pedido);
        sincronizarSelecao();
      },
      Qt::QueuedConnection);
}

// Makes the selection mirror the check state, so accessibility tools see the chosen card as
// selected. When that card is filtered out or unavailable, nothing stays selected.
void ListaDestinos::sincronizarSelecao() {
  QItemSelectionModel* selecao = selectionModel();
  if (!selecao || !model()) return;
  QModelIndex escolhido;
  for (int i = 0, n = model()->rowCount(rootIndex()); i < n && !escolhido.isValid(); ++i) {
    const QModelIndex indice = model()->index(i, 0, rootIndex());
    if (indice.data(Qt::CheckStateRole).toInt() == Qt::Checked && escolhivel(indice)) escolhido = indice;
  }
  m_sincronizando = true;
  if (escolhido.isValid()) {
    // An already correct selection is left alone, so a relayout sends no selection signals.
    if (!selecao->isSelected(escolhido) || selecao->selectedIndexes().size() != 1)
      selecao->select(escolhido, QItemSelectionModel::ClearAndSelect);
  } else if (selecao->hasSelection()) {
    selecao->clearSelection();
  }
  m_sincronizando = false;
}

void ListaDestinos::keyPressEvent(QKeyEvent* e) {
  switch (e->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
    case Qt::Key_Select:
      // On a heading, an unavailable card or no card, the key goes on to the base class.
      if (escolhivel(currentIndex())) {
        acionar(currentIndex());
        e->accept();
        return;
      }
      break;
    default:
      break;
  }
  QListView::keyPressEvent(e);
}

bool ListaDestinos::viewportEvent(QEvent* e) {
  switch (e->type()) {
    case QEvent::HoverEnter:
    case QEvent::HoverMove: {
      const QModelIndex i = indexAt(static_cast<QHoverEvent*>(e)->position().toPoint());
      // Acts only when the pointer reaches another card, and repaints just the one left and the
      // one entered.
      if (i != m_sobre) {
        update(m_sobre);
        m_sobre = i;
        update(i);
        if (escolhivel(i))
          viewport()->setCursor(Qt::PointingHandCursor);
        else
          viewport()->unsetCursor();
      }
      break;
    }
    case QEvent::HoverLeave:
    case QEvent::Leave:
      // Repainted before the index is forgotten, since update needs it to find the card that loses
      // its highlight.
      update(m_sobre);
      m_sobre = QPersistentModelIndex();
      viewport()->unsetCursor();
      break;
    default:
      break;
  }
  return QListView::viewportEvent(e);
}

void ListaDestinos::paintEvent(QPaintEvent* e) {
  if (!model()) return;
  QPainter p(viewport());
  QStyleOptionViewItem base;
  initViewItemOption(&base);
  // The view's general option carries states of the whole widget, so they are removed and set
  // again per row below. The selected state is not set again, because the chosen look comes from
  // the check state.
  base.state &=
      ~(QStyle::State_Enabled | QStyle::State_Selected | QStyle::State_HasFocus | QStyle::State_MouseOver);
  const QModelIndex atual = currentIndex();
  const bool foco = hasFocus();
  const QRect area = e->rect();
  // Between a model change and the next layout the two counts can differ; only rows present in
  // both are painted.
  const int n = std::min(model()->rowCount(rootIndex()), static_cast<int>(m_geo.retangulos.size()));
  for (int linha = 0; linha < n; ++linha) {
    const QRect& r = m_geo.retangulos[static_cast<std::size_t>(linha)];
    if (!r.intersects(area)) continue;
    const QModelIndex i = model()->index(linha, 0, rootIndex());
    QStyleOptionViewItem o = base;
    o.rect = r;
    o.index = i;
    if (i.flags() & Qt::ItemIsEnabled) o.state |= QStyle::State_Enabled;
    if (i == m_sobre) o.state |= QStyle::State_MouseOver;
    if (foco && i == atual) o.state |= QStyle::State_HasFocus;
    itemDelegateForIndex(i)->paint(&p, o, i);
  }
}

}  // namespace quarvo::ui
