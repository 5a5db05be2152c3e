/*
 * Builds the page that compares the app's catalog with the tables of the current base, and keeps
 * its figures, table and empty page in step with the last answer received. Showing the page or
 * pressing the button starts verificar(), which runs the query and its parsing in the background
 * and passes the outcome to aplicar(). A good answer is stored in m_diagnostico. The rows are then
 * derived again from that stored answer, the current mode and the filter text, so switching mode
 * or typing costs no request. atualizarLinhas() is where these three inputs meet, and it also
 * picks between the table and the empty page.
 */
#include "ui/catalogo/tela_diagnostico.h"

#include <QAbstractTableModel>
#include <QApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QShowEvent>
#include <QStackedWidget>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QVBoxLayout>

#include "nucleo/api/catalogo_servidor.h"
#include "nucleo/comum/texto.h"
#include "ui/kit/acessibilidade.h"
#include "ui/kit/botao.h"
#include "ui/kit/chip.h"
#include "ui/kit/cores.h"
#include "ui/kit/estado_vazio.h"
#include "ui/kit/etiquetas.h"
#include "ui/kit/figura.h"
#include "ui/kit/icones.h"
#include "ui/kit/pagina_rolavel.h"
#include "ui/kit/painel.h"
#include "ui/kit/segundo_plano.h"
#include "ui/kit/tabela.h"
#include "ui/kit/texto.h"
#include "ui/kit/tipografia.h"
#include "ui/shell/moldura.h"

namespace quarvo::ui {

namespace {

using kit::q;

// Matches the exact status text: "ok" gives Sucesso, "tabela ausente" gives Erro, and any other
// text, including an empty one, falls to Aviso. The delegate passes the text shown in the cell, so
// changing how the model words column 2 also changes the colours.
kit::Tom tomSituacao(const QString& situacao) {
  if (situacao == QLatin1String("ok")) return kit::Tom::Sucesso;
  if (situacao == QLatin1String("tabela ausente")) return kit::Tom::Erro;
  return kit::Tom::Aviso;
}

// The "Situação" column drawn as a tag in its tone.
class DelegadoSituacao : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;
  // Works in two passes: the style draws the cell with its text removed, which keeps its
  // background and selection, then the tag is painted over it. The text is saved before the clear
  // because the tag needs it for its width, label and tone.
  void paint(QPainter* p, const QStyleOptionViewItem& opcao, const QModelIndex& indice) const override {
    QStyleOptionViewItem o = opcao;
    initStyleOption(&o, indice);
    const QString texto = o.text;
    o.text.clear();
    // The base paint would fill the option from the index again and draw the text under the tag.
    QStyle* estilo = o.widget ? o.widget->style() : QApplication::style();
    estilo->drawControl(QStyle::CE_ItemViewItem, &o, p, o.widget);
    const QFont f = kit::fonte(11, QFont::DemiBold);
    const QFontMetrics fm(f);
    // The tag is 16 px wider and 6 px taller than its text. With a text 60 px wide and a font
    // height of 14, it measures 76 by 20.
    const QSize tamanho(fm.horizontalAdvance(texto) + 16, fm.height() + 6);
    // Starts 8 px inside the cell and is centred vertically. In a cell 40 px high starting at y 0
    // the centre is 19, so a tag 20 px high starts at y 9.
    const QRect r(opcao.rect.x() + 8, opcao.rect.center().y() - tamanho.height() / 2, tamanho.width(),
                  tamanho.height());
    kit::pintarTag(*p, r, texto, tomSituacao(texto), f);
  }
};

}  // namespace

// Flat, read-only table of four text columns that owns its rows. It sits outside the unnamed
// namespace because the header forward-declares it for m_modelo.
class ModeloDiagnostico : public QAbstractTableModel {
 public:
  using QAbstractTableModel::QAbstractTableModel;
  void definir(std::vector<api::EntradaDiagnostico> linhas) {
    // The swap has to happen between the begin and end calls: the view drops its old indexes there
    // and reads the new row count afterwards.
    beginResetModel();
    m_linhas = std::move(linhas);
    endResetModel();
  }
  // A valid parent has no children, which is how a table model tells views that it isn't a tree.
  int rowCount(const QModelIndex& pai = {}) const override {
    return pai.isValid() ? 0 : static_cast<int>(m_linhas.size());
  }
  int columnCount(const QModelIndex& pai = {}) const override { return pai.isValid() ? 0 : 4; }
  QVariant data(const QModelIndex& i, int papel) const override {
    // The tooltip repeats the cell text, so a value cut off by a narrow column can still be read
    // in full. Other roles return an empty value and leave the view its defaults.
    if (!i.isValid() || (papel != Qt::DisplayRole && papel != Qt::ToolTipRole)) return {};
    const auto& e = m_linhas.at(static_cast<std::size_t>(i.row()));
    switch (i.column()) {
      case 0:
        return q(e.chave);
      case 1:
        return q(e.tabela);
      case 2:
        return q(e.situacao);
      default:
        return q(e.achados);
    }
  }
  QVariant headerData(int secao, Qt::Orientation o, int papel) const override {
    if (o != Qt::Horizontal || papel != Qt::DisplayRole) return {};
    static const char* const titulos[] = {"Destino", "Tabela", "Situação", "O que está fora do lugar"};
    return secao >= 0 && secao < 4 ? QString::fromUtf8(titulos[secao]) : QVariant();
  }

 private:
  std::vector<api::EntradaDiagnostico> m_linhas;
};

// Builds the page from top to bottom: title and button, failure box, results, note. The failure
// box and the results are separate widgets in the same column, so both can be visible at once.
TelaDiagnostico::TelaDiagnostico(Moldura& moldura, QWidget* pai) : QWidget(pai), m_moldura(moldura) {
  setObjectName(QStringLiteral("TelaDiagnostico"));
  const kit::PaginaRolavel corpo = kit::paginaRolavel(this, {32, 28, 32, 32}, 18);
  QWidget* coluna = corpo.coluna;
  QVBoxLayout* v = corpo.layout;

  auto* topo = new QHBoxLayout();
  auto* titulos = new QVBoxLayout();
  titulos->setSpacing(6);
  auto* titulo = new QLabel(QStringLiteral("Diagnóstico"), coluna);
  titulo->setProperty("papel", "titulo");
  titulos->addWidget(titulo);
  auto* subtitulo = new QLabel(
      QStringLiteral("Confere o catálogo do app contra as tabelas que existem nesta base"), coluna);
  subtitulo->setProperty("papel", "suave");
  titulos->addWidget(subtitulo);
  topo->addLayout(titulos, 1);
  m_verificar = new QPushButton(QStringLiteral("Verificar de novo"), coluna);
  m_verificar->setObjectName(QStringLiteral("BotaoVerificar"));
  m_verificar->setCursor(Qt::PointingHandCursor);
  kit::iconeNoTema(m_verificar, kit::Icone::Atualizar, kit::Cor::TextoSuave, 16);
  connect(m_verificar, &QPushButton::clicked, this, [this] { verificar(); });
  topo->addWidget(m_verificar, 0, Qt::AlignTop);
  v->addLayout(topo);

  m_falha = new QFrame(coluna);
  m_falha->setObjectName(QStringLiteral("PainelFalhaDiagnostico"));
  m_falha->setProperty("papel", "caixaErro");
  auto* lf = new QHBoxLayout(m_falha);
  lf->setContentsMargins(14, 12, 14, 12);
  lf->setSpacing(10);
  auto* iconeFalha = new QLabel(m_falha);
  kit::iconeNoTema(iconeFalha, kit::Icone::Erro, kit::Cor::Erro, 20);
  lf->addWidget(iconeFalha, 0, Qt::AlignTop);
  auto* textosFalha = new QVBoxLayout();
  textosFalha->setSpacing(2);
  auto* tituloFalha = new QLabel(QStringLiteral("Não foi possível diagnosticar."), m_falha);
  tituloFalha->setProperty("papel", "tituloCaixa");
  textosFalha->addWidget(tituloFalha);
  auto* textoFalha = new QLabel(QStringLiteral("O servidor não respondeu ao diagnóstico."), m_falha);
  textoFalha->setProperty("papel", "suave");
  textosFalha->addWidget(textoFalha);
  lf->addLayout(textosFalha, 1);
  m_falha->hide();
  v->addWidget(m_falha);

  m_resultado = new QWidget(coluna);
  auto* vr = new QVBoxLayout(m_resultado);
  vr->setContentsMargins(0, 0, 0, 0);
  vr->setSpacing(18);
  auto* figuras = new QHBoxLayout();
  figuras->setSpacing(14);
  // Captures the constructor's locals by reference, so it may only be called while the constructor
  // runs. The parent chain owns the widgets; the returned pointer is kept just to update the
  // number.
  auto figura = [&](const QString& rotulo) {
    auto* p = new kit::Painel(QString(), m_resultado);
    auto* f = new kit::Figura(QStringLiteral("0"), rotulo, p);
    p->conteudo()->addWidget(f);
    figuras->addWidget(p, 1);
    return f;
  };
  m_emOrdem = figura(QStringLiteral("Em ordem"));
  m_comPendencia = figura(QStringLiteral("Com pendência"));
  m_total = figura(QStringLiteral("Destinos"));
  vr->addLayout(figuras);

  m_lista = new kit::Painel(QStringLiteral("Pendências"), m_resultado);
  m_lista->setObjectName(QStringLiteral("PainelDiagnostico"));
  m_filtro = new QLineEdit(m_lista);
  m_filtro->setObjectName(QStringLiteral("FiltroDiagnostico"));
  m_filtro->setPlaceholderText(QStringLiteral("Filtrar por destino ou tabela"));
  kit::nomearPeloPlaceholder(m_filtro);
  kit::ativarBotaoLimpar(m_filtro);
  m_filtro->setFixedWidth(260);
  // The handler uses the model, table and stack created further down, so the filter text must not
  // be set before they exist.
  connect(m_filtro, &QLineEdit::textChanged, this, [this] { atualizarLinhas(); });
  m_lista->acoes()->addWidget(m_filtro);
  m_pendencias = new kit::Chip(QStringLiteral("Só pendências"), m_lista);
  m_todos = new kit::Chip(QStringLiteral("Todos"), m_lista);
  m_pendencias->setFocusPolicy(Qt::StrongFocus);
  m_todos->setFocusPolicy(Qt::StrongFocus);
  connect(m_pendencias, &QPushButton::clicked, this,
          [this] { definirModo(api::ModoDiagnostico::Problemas); });
  connect(m_todos, &QPushButton::clicked, this, [this] { definirModo(api::ModoDiagnostico::Todos); });
  m_lista->acoes()->addWidget(m_pendencias);
  m_lista->acoes()->addWidget(m_todos);

  m_corpoLista = new QStackedWidget(m_lista);
  m_tabela = new QTableView(m_corpoLista);
  m_tabela->setObjectName(QStringLiteral("TabelaDiagnostico"));
  m_tabela->setAccessibleName(QStringLiteral("Destinos diagnosticados"));
  // setModel doesn't take ownership, so the table is made the parent to delete the model with it.
  // The column delegate below follows the same rule.
  m_modelo = new ModeloDiagnostico(m_tabela);
  m_tabela->setModel(m_modelo);
  kit::estilizarTabela(m_tabela);
  // Reachable from the keyboard like every other control.
  m_tabela->setFocusPolicy(Qt::StrongFocus);
  m_tabela->setWordWrap(true);
  m_tabela->setItemDelegateForColumn(2, new DelegadoSituacao(m_tabela));
  // The widths below come after setModel because the header has no sections until a model provides
  // columns. The last column gets no width of its own, since it stretches over the remaining
  // space.
  m_tabela->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
  m_tabela->horizontalHeader()->setStretchLastSection(true);
  m_tabela->setColumnWidth(0, 190);
  m_tabela->setColumnWidth(1, 190);
  m_tabela->setColumnWidth(2, 150);
  m_tabela->setMinimumHeight(380);
  m_corpoLista->addWidget(m_tabela);
  m_vazio = new kit::EstadoVazio(kit::Icone::Sucesso, QString(), QString(), m_corpoLista);
  m_vazio->setObjectName(QStringLiteral("DiagnosticoVazio"));
  m_corpoLista->addWidget(m_vazio);
  m_lista->conteudo()->addWidget(m_corpoLista);
  vr->addWidget(m_lista);
  // Stays hidden until the first good answer, so the zeros in the figures are never shown as a
  // result.
  m_resultado->hide();
  v->addWidget(m_resultado);

  auto* nota = new QHBoxLayout();
  nota->setSpacing(8);
  auto* iconeNota = new QLabel(coluna);
  kit::iconeNoTema(iconeNota, kit::Icone::Info, kit::Cor::TextoFraco, 16);
  nota->addWidget(iconeNota, 0, Qt::AlignTop);
  auto* textoNota = new QLabel(
      QStringLiteral(
          "<span style=\"white-space:pre-wrap\">\"<b>Tabela ausente</b>\" quase sempre significa que o "
          "módulo não foi instalado neste ambiente  o destino some da lista de importação. Campo fora "
          "da tabela é mais sério: ele aparece no mapeamento e não chega ao banco.</span>"),
      coluna);
  textoNota->setObjectName(QStringLiteral("NotaDiagnostico"));
  textoNota->setProperty("papel", "fraco");
  textoNota->setWordWrap(true);
  textoNota->setTextFormat(Qt::RichText);
  nota->addWidget(textoNota, 1);
  v->addLayout(nota);
  v->addStretch(1);

  // Must come last: it touches the chips, the panel title, the filter, the model and the stack.
  // With no diagnosis stored yet it leaves the table without rows.
  definirModo(api::ModoDiagnostico::Problemas);
}

// Defined here because turning a kit::Chip pointer into a QPushButton pointer needs the full
// class, and the header only forward-declares it.
QPushButton* TelaDiagnostico::botaoPendencias() const {
  return m_pendencias;
}
QPushButton* TelaDiagnostico::botaoTodos() const {
  return m_todos;
}

void TelaDiagnostico::showEvent(QShowEvent* e) {
  QWidget::showEvent(e);
  // Spontaneous show events come from the window system, for example when a minimised window is
  // restored, and start no request. Each show made by the program does.
  if (!e->spontaneous()) verificar();
}

void TelaDiagnostico::verificar() {
  // Covers the page being shown again during a request as well as direct calls. The flag is
  // cleared only in terminar, so each outcome has to go through it.
  if (m_verificando) return;
  api::ClienteApi* cliente = m_moldura.contexto().cliente;
  m_verificando = true;
  m_verificar->setEnabled(false);
  m_verificar->setText(QStringLiteral("Verificando…"));
  const int geracao = ++m_geracao;
  // Shared by the answer and the error callback, so the button is restored either way. The signal
  // goes out after aplicar(), so listeners find the widgets already updated.
  auto terminar = [this, geracao](std::optional<api::Diagnostico> d) {
    if (geracao != m_geracao) return;
    m_verificando = false;
    m_verificar->setEnabled(true);
    m_verificar->setText(QStringLiteral("Verificar de novo"));
    const bool respondeu = d.has_value();
    aplicar(std::move(d));
    emit verificado(respondeu);
  };
  // The background function captures only the client pointer, read beforehand on the UI thread,
  // and touches no widget. With no client it returns nullopt, which is handled as a failed
  // request.
  emSegundoPlano(
      this,
      [cliente]() -> std::optional<api::Diagnostico> {
        if (!cliente) return std::nullopt;
        const auto dados = api::consultarDiagnostico(*cliente);
        // A failed request and an empty answer look the same.
        if (!dados || !dados->is_object() || dados->empty()) return std::nullopt;
        return api::lerDiagnostico(*dados);
      },
      terminar, [terminar](const QString&) { terminar(std::nullopt); });
}

void TelaDiagnostico::aplicar(std::optional<api::Diagnostico> diagnostico) {
  // Each outcome sets the box both ways, so a good answer also clears an earlier failure. If the
  // very first request fails, the box appears without results below it.
  m_falha->setVisible(!diagnostico);
  if (!diagnostico) return;  // the previous result, if any, stays under the panel
  m_diagnostico = std::move(diagnostico);
  auto numero = [](std::int64_t n) { return kit::milhares(n); };
  m_emOrdem->definirValor(numero(m_diagnostico->emOrdem));
  m_comPendencia->definirValor(numero(m_diagnostico->comProblema));
  // Passing nullopt removes the tone left by an earlier answer: 3 problems show in Aviso, and a
  // later 0 returns to the plain look.
  m_comPendencia->definirTom(m_diagnostico->comProblema > 0 ? std::optional(kit::Tom::Aviso) : std::nullopt);
  m_total->definirValor(numero(m_diagnostico->total));
  m_resultado->show();
  atualizarLinhas();
}

void TelaDiagnostico::definirModo(api::ModoDiagnostico modo) {
  m_modo = modo;
  // Both chips are set on each call, so exactly one ends up checked even when the active one is
  // clicked again. setChecked doesn't emit clicked, so this can't call itself.
  m_pendencias->setChecked(modo == api::ModoDiagnostico::Problemas);
  m_todos->setChecked(modo == api::ModoDiagnostico::Todos);
  m_lista->titulo()->setText(modo == api::ModoDiagnostico::Problemas ? QStringLiteral("Pendências")
                                                                     : QStringLiteral("Todos os destinos"));
  atualizarLinhas();
}

void TelaDiagnostico::atualizarLinhas() {
  // Holds copies of the entries, so the table's rows don't depend on m_diagnostico, which the next
  // answer replaces. Without a diagnosis the list stays empty.
  std::vector<api::EntradaDiagnostico> linhas;
  if (m_diagnostico)
    for (const auto* e : api::filtrarDiagnostico(*m_diagnostico, m_modo, m_filtro->text().toStdString()))
      linhas.push_back(*e);
  // Read before the move below, which leaves the content of linhas unspecified.
  const bool vazio = linhas.empty();
  m_modelo->definir(std::move(linhas));
  // Findings can wrap over several lines, so row heights are computed again for each new set of
  // rows.
  m_tabela->resizeRowsToContents();
  if (vazio) {
    if (m_modo == api::ModoDiagnostico::Problemas) {
      m_vazio->definirTitulo(QStringLiteral("Nenhuma pendência"));
      m_vazio->definirTexto(QStringLiteral("Todos os campos do catálogo existem nas tabelas desta base."));
    } else {
      m_vazio->definirTitulo(QStringLiteral("Nada encontrado com esse filtro"));
      m_vazio->definirTexto(QStringLiteral("Ajuste o texto da busca."));
    }
  }
  // The cast gives both branches a common type, as the two widget classes are related only through
  // QWidget.
  m_corpoLista->setCurrentWidget(vazio ? static_cast<QWidget*>(m_vazio) : m_tabela);
}

}  // namespace quarvo::ui
