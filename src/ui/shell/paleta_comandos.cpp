/*
 * Shows the actions matching a typed query in a card over the window and runs the chosen one. An
 * edit of the field reaches atualizar, which asks the source for actions, filters them into
 * m_visiveis and hands the list a pointer to that vector. The palette owns the selection and the
 * list keeps a copy for drawing. Keys come through an event filter on the field and the mouse
 * through the list's two callbacks, and both end in selecionar or executar. Screen readers get one
 * accessible item per action, made on demand and discarded when the results change.
 */
#include "ui/shell/paleta_comandos.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <algorithm>

#include "nucleo/comum/texto.h"
#include "ui/kit/acessibilidade.h"
#include "ui/kit/cores.h"
#include "ui/kit/tema.h"
#include "ui/kit/tipografia.h"

namespace quarvo::ui {

namespace {

constexpr int kMaximo = 40;
// Row heights in pixels. definir turns them into stored positions that painting, hit testing and
// areaItem all read, so a change here reaches the three together.
constexpr int kAlturaItem = 44;
constexpr int kAlturaGrupo = 30;

std::string chave(const QString& s) {
  return comum::chaveSemAcentos(s.toStdString());
}

}  // namespace

// Keeps the order of the input and stops scanning once the cap is reached. The whole query must
// occur inside a single field: words split between label and group do not match.
std::vector<AcaoPaleta> filtrarAcoes(const std::vector<AcaoPaleta>& acoes, const QString& consulta) {
  std::vector<AcaoPaleta> r;
  const std::string q = chave(consulta);
  // Judged on the raw text, so a query of spaces alone lists everything whatever key it produces.
  const bool vazia = comum::ehEmBranco(consulta.toStdString());
  for (const auto& a : acoes) {
    if (static_cast<int>(r.size()) >= kMaximo) break;
    if (vazia || chave(a.rotulo).find(q) != std::string::npos ||
        chave(a.grupo).find(q) != std::string::npos || chave(a.descricao).find(q) != std::string::npos) {
      r.push_back(a);
    }
  }
  return r;
}

// The list: a heading before each run of actions of the same group, then the actions. Drawn
// by hand so typing stays instant; screen readers see each action as a list item (below).
class ListaAcoesPaleta : public QWidget {
 public:
  explicit ListaAcoesPaleta(QWidget* pai) : QWidget(pai) {
    setMouseTracking(true);
    setAccessibleName(QStringLiteral("Resultados"));
  }
  // The registered items belong to Qt's accessibility registry, not to this widget, so they must
  // be deleted here or they would outlive it.
  ~ListaAcoesPaleta() override { esquecerItensAcessiveis(); }

  int quantidade() const { return m_acoes ? static_cast<int>(m_acoes->size()) : 0; }
  // No range check: callers must have a list set and an index below quantidade().
  const AcaoPaleta& acao(int i) const { return (*m_acoes)[static_cast<std::size_t>(i)]; }
  int selecionada() const { return m_sel; }
  // The accessible item of action i, made on first request and kept until the list changes.
  QAccessible::Id itemAcessivel(int i);
  void esquecerItensAcessiveis() {
    for (QAccessible::Id id : m_itensAcessiveis)
      if (id) QAccessible::deleteAccessibleInterface(id);
    m_itensAcessiveis.clear();
  }

  // Stores the pointer, not a copy, so the vector must stay alive and this must be called again
  // whenever it changes, since the rows hold indices into it. Two actions of one group give a
  // heading at y 4, rows at 34 and 78, and a height of 126.
  void definir(const std::vector<AcaoPaleta>* acoes, int selecionada) {
    esquecerItensAcessiveis();
    m_acoes = acoes;
    m_sel = selecionada;
    m_linhas.clear();
    int y = 4;
    QString grupo;
    for (int i = 0; i < static_cast<int>(acoes->size()); ++i) {
      // The i == 0 test gives the first action a heading even when its group is empty and so
      // equals the initial value of grupo. Groups are not merged: A, B, A yields three headings.
      if (i == 0 || (*acoes)[i].grupo != grupo) {
        grupo = (*acoes)[i].grupo;
        m_linhas.push_back({-1, y, kAlturaGrupo, grupo});
        y += kAlturaGrupo;
      }
      m_linhas.push_back({i, y, kAlturaItem, {}});
      y += kAlturaItem;
    }
    // The fixed height is what gives the surrounding scroll area something to scroll.
    setFixedHeight(y + 4);
    update();
    // Sent after the old items are gone, so that assistive technology asks for the children again;
    // the selection is announced after that.
    QAccessibleEvent mudou(this, QAccessible::ObjectReorder);
    QAccessible::updateAccessibility(&mudou);
    anunciarSelecao();
  }
  void selecionar(int i) {
    m_sel = i;
    update();
    anunciarSelecao();
  }
  // A screen reader follows the selection while the focus stays in the query field.
  void anunciarSelecao() {
    // The range check covers an empty result, where the selection is still 0 but no child 0
    // exists.
    if (m_sel < 0 || m_sel >= quantidade() || !QAccessible::isActive()) return;
    QAccessibleEvent selecao(this, QAccessible::Selection);
    selecao.setChild(m_sel);
    QAccessible::updateAccessibility(&selecao);
  }
  // Meant for action indices: -1 would find the first heading. An index without a row gives a null
  // rectangle.
  QRect areaItem(int i) const {
    for (const auto& l : m_linhas)
      if (l.indice == i) return {0, l.y, width(), l.altura};
    return {};
  }
  // Ranges are half open, so touching rows never both match: with rows at 34 and 78, y 77 is the
  // first and y 78 the second. Headings and the padding give -1.
  int itemEm(const QPoint& p) const {
    for (const auto& l : m_linhas)
      if (l.indice >= 0 && p.y() >= l.y && p.y() < l.y + l.altura) return l.indice;
    return -1;
  }
  std::function<void(int)> aoPassar;
  std::function<void(int)> aoClicar;

 protected:
  void mouseMoveEvent(QMouseEvent* e) override {
    const int i = itemEm(e->position().toPoint());
    // Moving within the selected row is ignored; otherwise each pixel would select, scroll and
    // announce it again.
    if (i >= 0 && i != m_sel && aoPassar) aoPassar(i);
  }
  void mousePressEvent(QMouseEvent* e) override {
    const int i = itemEm(e->position().toPoint());
    if (i >= 0 && aoClicar) aoClicar(i);
  }
  void paintEvent(QPaintEvent*) override {
    if (!m_acoes) return;
    const kit::Paleta& pal = kit::GerenciadorTema::instancia().paleta();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    for (const auto& l : m_linhas) {
      if (l.indice < 0) {
        p.setPen(pal.textoFraco);
        p.setFont(kit::fonte(11, QFont::DemiBold));
        p.drawText(QRect(20, l.y, width() - 40, l.altura), Qt::AlignLeft | Qt::AlignBottom,
                   l.grupo.toUpper());
        continue;
      }
      const AcaoPaleta& a = (*m_acoes)[l.indice];
      const QRect r(8, l.y + 2, width() - 16, l.altura - 4);
      const bool sel = l.indice == m_sel;
      if (sel) {
        p.setPen(Qt::NoPen);
        p.setBrush(pal.marcaSuave);
        p.drawRoundedRect(r, 8, 8);
      }
      p.drawPixmap(r.x() + 12, r.y() + (r.height() - 18) / 2,
                   kit::pixmapIcone(a.icone, sel ? pal.marca : pal.textoSuave, 18));
      const int x = r.x() + 42;
      p.setFont(kit::fonte(13, QFont::Medium));
      p.setPen(pal.texto);
      const QFontMetrics fm = p.fontMetrics();
      // The label gets at most half the row, which leaves room for the description.
      const QString rotulo = fm.elidedText(a.rotulo, Qt::ElideRight, r.width() / 2);
      p.drawText(QRect(x, r.y(), r.width(), r.height()), Qt::AlignLeft | Qt::AlignVCenter, rotulo);
      if (!a.descricao.isEmpty()) {
        // Measured with the label's metrics, taken before the font changes below, so the
        // description starts 10 pixels after the label as drawn.
        const int xd = x + fm.horizontalAdvance(rotulo) + 10;
        p.setFont(kit::fonte(12));
        p.setPen(pal.textoFraco);
        // The 36 pixels on the right are kept free in every row, selected or not, so the text does
        // not shift when the arrow appears.
        p.drawText(QRect(xd, r.y(), r.right() - xd - 36, r.height()), Qt::AlignLeft | Qt::AlignVCenter,
                   p.fontMetrics().elidedText(a.descricao, Qt::ElideRight, r.right() - xd - 36));
      }
      if (sel) {
        p.drawPixmap(r.right() - 30, r.y() + (r.height() - 16) / 2,
                     kit::pixmapIcone(kit::Icone::Seta, pal.marca, 16));
      }
    }
  }

 private:
  struct Linha {
    // Position in m_acoes, or -1 for a heading; only headings fill in grupo.
    int indice;
    int y;
    int altura;
    QString grupo;
  };
  const std::vector<AcaoPaleta>* m_acoes = nullptr;
  std::vector<Linha> m_linhas;
  // Copy of the palette's selection, set through definir and selecionar; the mouse handlers never
  // change it directly.
  int m_sel = 0;
  // One slot per action once the first item is requested; 0 means not made yet.
  std::vector<QAccessible::Id> m_itensAcessiveis;
};

// One action of the list for assistive technology: its label as name, its group and
// description as description, selected when it is the palette's selection, and a press
// action that runs it.
class ItemAcessivelPaleta : public QAccessibleInterface, public QAccessibleActionInterface {
 public:
  ItemAcessivelPaleta(ListaAcoesPaleta* lista, int indice) : m_lista(lista), m_indice(indice) {}
  // The QPointer turns null when the widget is destroyed, and the index can fall outside a shorter
  // list, so both are checked before the list is read.
  bool isValid() const override { return m_lista && m_indice < m_lista->quantidade(); }
  // A drawn row has no QObject, which is why items are registered explicitly and found by id.
  QObject* object() const override { return nullptr; }
  QWindow* window() const override { return m_lista ? m_lista->window()->windowHandle() : nullptr; }
  QList<std::pair<QAccessibleInterface*, QAccessible::Relation>> relations(
      QAccessible::Relation) const override {
    return {};
  }
  QAccessibleInterface* focusChild() const override { return nullptr; }
  QAccessibleInterface* childAt(int, int) const override { return nullptr; }
  QAccessibleInterface* parent() const override {
    return QAccessible::queryAccessibleInterface(m_lista.data());
  }
  QAccessibleInterface* child(int) const override { return nullptr; }
  int childCount() const override { return 0; }
  int indexOfChild(const QAccessibleInterface*) const override { return -1; }
  QString text(QAccessible::Text t) const override {
    if (!isValid()) return {};
    const AcaoPaleta& a = m_lista->acao(m_indice);
    if (t == QAccessible::Name) return a.rotulo;
    if (t == QAccessible::Description)
      return a.descricao.isEmpty() ? a.grupo : a.grupo + QStringLiteral(" · ") + a.descricao;
    return {};
  }
  void setText(QAccessible::Text, const QString&) override {}
  // Screen coordinates, as accessibility clients expect; areaItem answers in the list's own.
  QRect rect() const override {
    if (!isValid()) return {};
    const QRect r = m_lista->areaItem(m_indice);
    return QRect(m_lista->mapToGlobal(r.topLeft()), r.size());
  }
  QAccessible::Role role() const override { return QAccessible::ListItem; }
  QAccessible::State state() const override {
    QAccessible::State s;
    s.selectable = true;
    if (isValid() && m_indice == m_lista->selecionada()) s.selected = true;
    if (!m_lista || !m_lista->isVisible()) s.invisible = true;
    return s;
  }
  // Without this answer Qt would not find the press action, even though the class implements it.
  void* interface_cast(QAccessible::InterfaceType tipo) override {
    return tipo == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface*>(this) : nullptr;
  }
  QStringList actionNames() const override { return {pressAction()}; }
  void doAction(const QString& nome) override {
    // Takes the same callback as a mouse click, so a press from a screen reader also closes the
    // palette before the action runs.
    if (nome == pressAction() && isValid() && m_lista->aoClicar) m_lista->aoClicar(m_indice);
  }
  QStringList keyBindingsForAction(const QString&) const override { return {}; }

 private:
  QPointer<ListaAcoesPaleta> m_lista;
  int m_indice;
};

// Needs i between 0 and quantidade() - 1, which child() checks. The resize comes before the
// reference is taken because growing the vector can move its elements. The registry takes
// ownership of the new item.
QAccessible::Id ListaAcoesPaleta::itemAcessivel(int i) {
  if (m_itensAcessiveis.size() < static_cast<std::size_t>(quantidade()))
    m_itensAcessiveis.resize(static_cast<std::size_t>(quantidade()), 0);
  QAccessible::Id& id = m_itensAcessiveis[static_cast<std::size_t>(i)];
  if (!id) id = QAccessible::registerAccessibleInterface(new ItemAcessivelPaleta(this, i));
  return id;
}

// The list itself: one child per action, in order (the group headings are read with them).
class ListaAcessivelPaleta : public QAccessibleWidget {
 public:
  explicit ListaAcessivelPaleta(ListaAcoesPaleta* lista) : QAccessibleWidget(lista, QAccessible::List) {}
  int childCount() const override { return lista()->quantidade(); }
  QAccessibleInterface* child(int i) const override {
    if (i < 0 || i >= childCount()) return nullptr;
    return QAccessible::accessibleInterface(lista()->itemAcessivel(i));
  }
  // Comparing pointers works because child() returns the same cached interface for an index until
  // the next definir.
  int indexOfChild(const QAccessibleInterface* filho) const override {
    for (int i = 0; i < childCount(); ++i)
      if (child(i) == filho) return i;
    return -1;
  }
  QAccessibleInterface* childAt(int x, int y) const override {
    const int i = lista()->itemEm(lista()->mapFromGlobal(QPoint(x, y)));
    return i >= 0 ? child(i) : nullptr;
  }

 private:
  // The cast holds because the factory below builds this class only for a ListaAcoesPaleta.
  ListaAcoesPaleta* lista() const { return static_cast<ListaAcoesPaleta*>(widget()); }
};

// The type is tested with dynamic_cast because the list has no Q_OBJECT, so the class name Qt
// passes is that of its base. Null lets Qt try the other factories.
QAccessibleInterface* fabricaAcessivelPaleta(const QString&, QObject* objeto) {
  if (auto* l = dynamic_cast<ListaAcoesPaleta*>(objeto)) return new ListaAcessivelPaleta(l);
  return nullptr;
}

PaletaComandos::PaletaComandos(FonteAcoes fonte, QWidget* janela)
    : kit::Sobreposicao(janela), m_fonte(std::move(fonte)) {
  // Runs once per process, on the first palette, and before its list exists, so the first
  // accessibility query for the list already finds the factory.
  static const bool fabricaInstalada = [] {
    QAccessible::installFactory(fabricaAcessivelPaleta);
    return true;
  }();
  (void)fabricaInstalada;
  setObjectName(QStringLiteral("PaletaComandos"));
  QFrame* c = cartao();
  c->setFixedWidth(640);
  auto* v = new QVBoxLayout(c);
  v->setContentsMargins(0, 0, 0, 0);
  v->setSpacing(0);

  auto* topo = new QHBoxLayout();
  topo->setContentsMargins(18, 12, 14, 12);
  topo->setSpacing(10);
  auto* lupa = new QLabel(c);
  kit::iconeNoTema(lupa, kit::Icone::Buscar, kit::Cor::TextoFraco, 20);
  topo->addWidget(lupa);
  m_campo = new QLineEdit(c);
  m_campo->setProperty("papel", "busca");
  m_campo->setPlaceholderText(QStringLiteral("Buscar destino, seção ou ação…"));
  kit::nomearPeloPlaceholder(m_campo);
  // The filter sees keys before the field does, so the arrows and Enter drive the list while the
  // focus stays on typing.
  m_campo->installEventFilter(this);
  topo->addWidget(m_campo, 1);
  auto* esc = new QLabel(QStringLiteral("ESC"), c);
  esc->setProperty("papel", "kbd");
  topo->addWidget(esc);
  v->addLayout(topo);
  auto* linha = new QFrame(c);
  linha->setProperty("papel", "separador");
  linha->setFixedHeight(1);
  v->addWidget(linha);

  m_rolagem = new QScrollArea(c);
  // The list follows the viewport's width, while its own fixed height decides the scroll range.
  m_rolagem->setWidgetResizable(true);
  m_rolagem->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  m_rolagem->setFixedHeight(400);
  m_lista = new ListaAcoesPaleta(m_rolagem);
  m_lista->aoPassar = [this](int i) { selecionar(i); };
  m_lista->aoClicar = [this](int i) { executar(i); };
  m_rolagem->setWidget(m_lista);
  v->addWidget(m_rolagem);

  m_vazio = new QWidget(c);
  auto* vv = new QVBoxLayout(m_vazio);
  vv->setContentsMargins(24, 40, 24, 40);
  vv->setSpacing(6);
  auto* nada = new QLabel(QStringLiteral("Nada encontrado"), m_vazio);
  nada->setObjectName(QStringLiteral("NadaEncontrado"));
  nada->setProperty("papel", "subtitulo");
  nada->setAlignment(Qt::AlignCenter);
  vv->addWidget(nada);
  auto* dica =
      new QLabel(QStringLiteral("Tente \"formando\", \"parcela\", \"produto\" ou \"histórico\"."), m_vazio);
  dica->setObjectName(QStringLiteral("DicaNadaEncontrado"));
  dica->setProperty("papel", "suave");
  dica->setAlignment(Qt::AlignCenter);
  vv->addWidget(dica);
  // Same height as the scroll area it replaces, so the card does not jump when the results run
  // out.
  m_vazio->setFixedHeight(400);
  m_vazio->hide();
  v->addWidget(m_vazio);

  auto* rodapeLinha = new QFrame(c);
  rodapeLinha->setProperty("papel", "separador");
  rodapeLinha->setFixedHeight(1);
  v->addWidget(rodapeLinha);
  auto* rodape = new QHBoxLayout();
  rodape->setContentsMargins(18, 10, 18, 10);
  rodape->setSpacing(6);
  auto tecla = [c, rodape](const QString& t) {
    auto* l = new QLabel(t, c);
    l->setProperty("papel", "kbd");
    rodape->addWidget(l);
  };
  auto texto = [c, rodape](const QString& t) {
    auto* l = new QLabel(t, c);
    l->setProperty("papel", "fraco");
    rodape->addWidget(l);
  };
  tecla(QStringLiteral("↑"));
  tecla(QStringLiteral("↓"));
  texto(QStringLiteral(" navegar"));
  rodape->addSpacing(10);
  tecla(QStringLiteral("↵"));
  texto(QStringLiteral(" abrir"));
  rodape->addStretch(1);
  m_contagem = new QLabel(c);
  m_contagem->setProperty("papel", "fraco");
  rodape->addWidget(m_contagem);
  v->addLayout(rodape);

  connect(m_campo, &QLineEdit::textChanged, this, [this] {
    // Reset first, because atualizar passes this index to the list: a new query starts at its best
    // placed result, the first.
    m_selecionada = 0;
    atualizar();
  });
}

void PaletaComandos::abrir() {
  if (isVisible()) return;
  // Blocked so that clearing does not refresh through textChanged. The explicit atualizar below
  // runs once in either case, also when the field was already empty and would emit nothing.
  m_campo->blockSignals(true);
  m_campo->clear();
  m_campo->blockSignals(false);
  m_selecionada = 0;
  atualizar();
  cobrirJanela();
  show();
  raise();
  m_campo->setFocus();
}

void PaletaComandos::fechar() {
  hide();
}

void PaletaComandos::posicionarCartao() {
  cartao()->adjustSize();
  // Centred across, and an eighth of the height from the top up to 110 pixels: a height of 800
  // gives 100, and from 880 on it stays at 110.
  cartao()->move((width() - cartao()->width()) / 2, std::min(110, height() / 8));
}

void PaletaComandos::atualizar() {
  // The source receives the query, but its answer is filtered too: an action it builds for the
  // query is still dropped unless its label, group or description contains the text. A null source
  // gives no results.
  m_visiveis = filtrarAcoes(m_fonte ? m_fonte(m_campo->text()) : std::vector<AcaoPaleta>{}, m_campo->text());
  if (m_selecionada >= static_cast<int>(m_visiveis.size())) m_selecionada = 0;
  // Must follow every assignment to m_visiveis, because the list reads the vector through a
  // pointer and its rows still describe the previous contents.
  m_lista->definir(&m_visiveis, m_selecionada);
  const bool vazio = m_visiveis.empty();
  m_rolagem->setVisible(!vazio);
  m_vazio->setVisible(vazio);
  m_contagem->setText(QStringLiteral("%1 resultado(s)").arg(m_visiveis.size()));
  m_rolagem->verticalScrollBar()->setValue(0);
}

QString PaletaComandos::textoRodape() const {
  return m_contagem->text();
}
bool PaletaComandos::mostrandoNadaEncontrado() const {
  // Asked relative to the card, so the answer does not depend on whether the palette itself is
  // open.
  return m_vazio->isVisibleTo(cartao());
}

void PaletaComandos::selecionar(int i) {
  if (m_visiveis.empty()) return;
  // Clamped, with no wrap-around: with 5 results, Down on index 4 asks for 5 and stays on 4, and
  // Up on 0 stays on 0.
  m_selecionada = std::clamp(i, 0, static_cast<int>(m_visiveis.size()) - 1);
  m_lista->selecionar(m_selecionada);
  const QRect r = m_lista->areaItem(m_selecionada);
  // The margin counts from the row's centre: 44 / 2 + 4 = 26 pixels each way, which shows the
  // whole row plus 4 pixels.
  m_rolagem->ensureVisible(r.center().x(), r.center().y(), 0, r.height() / 2 + 4);
}

void PaletaComandos::executar(int i) {
  // Enter with no results arrives here as index 0 and leaves the palette open.
  if (i < 0 || i >= static_cast<int>(m_visiveis.size())) return;
  // Copied out before anything runs, since the action may lead to a refresh of m_visiveis and
  // destroy the stored function during its own call. Closing first means the action runs with the
  // overlay already hidden.
  auto f = m_visiveis[i].executar;
  fechar();
  if (f) f();
}

void PaletaComandos::pressionadoFora() {
  fechar();
}

// Returning true consumes the key before the field sees it; other keys, such as Left or Home, go
// on to edit the query.
bool PaletaComandos::eventFilter(QObject* alvo, QEvent* e) {
  if (alvo == m_campo && e->type() == QEvent::KeyPress) {
    auto* k = static_cast<QKeyEvent*>(e);
    switch (k->key()) {
      case Qt::Key_Escape:
        fechar();
        return true;
      case Qt::Key_Down:
        selecionar(m_selecionada + 1);
        return true;
      case Qt::Key_Up:
        selecionar(m_selecionada - 1);
        return true;
      case Qt::Key_Return:
      case Qt::Key_Enter:
        executar(m_selecionada);
        return true;
      default:
        break;
    }
  }
  return kit::Sobreposicao::eventFilter(alvo, e);
}

}  // namespace quarvo::ui
