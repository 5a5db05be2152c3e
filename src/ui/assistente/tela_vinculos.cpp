/*
 * Lets the user tie sample values of the spreadsheet to records of the system, one panel per link
 * field. Showing the screen starts a background load, whose result fills m_registros, adds
 * automatic links to the shared import state and rebuilds the panels. A choice made by hand goes
 * from the combo through DelegadoVinculos and ModeloVinculos::setData into that state, and the
 * subscription brings the change back to estadoMudou, which reloads or redraws. The models hold no
 * links themselves: they look each one up in the state. A generation counter lets a late
 * background result be recognised and dropped.
 */
#include "ui/assistente/tela_vinculos.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QStringListModel>
#include <QTableView>
#include <QVBoxLayout>

#include "nucleo/shell/importacao_provider.h"
#include "ui/kit/etiquetas.h"
#include "ui/kit/medidas.h"
#include "ui/kit/pagina_rolavel.h"
#include "ui/kit/painel.h"
#include "ui/kit/paleta.h"
#include "ui/kit/segundo_plano.h"
#include "ui/kit/spinner.h"
#include "ui/kit/tabela.h"
#include "ui/kit/tema.h"
#include "ui/kit/texto.h"
#include "ui/shell/moldura.h"

namespace quarvo::ui {

namespace {

using kit::q;
// Option 0 of each selector. The spaces at both ends belong to the text shown.
const QString kSemVinculo = QStringLiteral(" sem vínculo ");

// Without a destination the result is empty, which callers handle like a destination with no link
// fields. The order is the one camposVinculo returns, and assinaturaCampos and montar build their
// comparison strings from it.
std::vector<std::string> chavesCampos(const shell::ImportacaoProvider& e) {
  std::vector<std::string> r;
  if (e.destino())
    for (const auto* c : shell::camposVinculo(*e.destino(), e.mapeamentos())) r.push_back(c->campo);
  return r;
}

}  // namespace

// ---------------------------------------------------------------------------------------------

ModeloVinculos::ModeloVinculos(std::shared_ptr<shell::ImportacaoProvider> estado, std::string campo,
                               std::vector<shell::ValorAmostra> valores,
                               std::shared_ptr<const shell::RegistrosVinculo> registros, QObject* pai)
    : QAbstractTableModel(pai),
      m_estado(std::move(estado)),
      m_campo(std::move(campo)),
      m_valores(std::move(valores)),
      m_registros(std::move(registros)),
      m_opcoes(new QStringListModel(this)) {
  // The unlinked label takes position 0, so record i sits at i + 1. With two records the options
  // are 0 (none), 1 and 2; escolha, setData and the combo's current index all depend on this
  // offset.
  QStringList rotulos{kSemVinculo};
  rotulos.reserve(static_cast<int>(m_registros->registros.size()) + 1);
  m_posicaoPorId.reserve(m_registros->registros.size());
  for (std::size_t i = 0; i < m_registros->registros.size(); ++i) {
    const auto& r = m_registros->registros[i];
    rotulos << q(r.rotulo);
    // A record whose id has no text form still gets its label, which keeps labels and positions
    // aligned, but no stored link can resolve to it.
    if (auto id = shell::idComoTexto(r.id)) m_posicaoPorId.emplace(std::move(*id), static_cast<int>(i) + 1);
  }
  m_opcoes->setStringList(rotulos);
}

// The values are fixed at construction, so the row count does not change during the model's life
// and no row insertion or removal is ever signalled. A valid parent has no children, as a flat
// table requires.
int ModeloVinculos::rowCount(const QModelIndex& pai) const {
  return pai.isValid() ? 0 : static_cast<int>(m_valores.size());
}
int ModeloVinculos::columnCount(const QModelIndex& pai) const {
  return pai.isValid() ? 0 : 3;
}

QVariant ModeloVinculos::headerData(int secao, Qt::Orientation o, int papel) const {
  if (o != Qt::Horizontal || papel != Qt::DisplayRole) return {};
  static const QStringList t{QStringLiteral("Valor na planilha"), QStringLiteral("Linhas"),
                             QStringLiteral("Registro no sistema")};
  return t.value(secao);
}

// No column is selectable, so a click opens the editor in column 2 without highlighting a row.
Qt::ItemFlags ModeloVinculos::flags(const QModelIndex& i) const {
  return i.column() == 2 ? Qt::ItemIsEnabled | Qt::ItemIsEditable : Qt::ItemIsEnabled;
}

// Follows the link through three lookups: field, value key, record id, then the id's position. A
// miss at any step gives 0, also when a stored id matches none of the loaded records: the row then
// looks unlinked while the link stays in the state. For example, a link to id 42 with records 40
// and 42 gives 2. The row must be in range; it is not checked here.
int ModeloVinculos::escolha(int linha) const {
  const auto& lookups = m_estado->lookups();
  const auto it = lookups.find(m_campo);
  if (it == lookups.end()) return 0;
  const auto v = it->second.find(m_valores[static_cast<std::size_t>(linha)].chave);
  if (v == it->second.end()) return 0;
  const auto p = m_posicaoPorId.find(v->second);
  return p == m_posicaoPorId.end() ? 0 : p->second;
}

// Adds each comparison as 0 or 1. Since it goes through escolha, a link to a record that was not
// loaded counts as missing.
int ModeloVinculos::semVinculo() const {
  int n = 0;
  for (int i = 0; i < rowCount(); ++i) n += escolha(i) == 0;
  return n;
}

QVariant ModeloVinculos::data(const QModelIndex& i, int papel) const {
  if (!i.isValid() || i.row() >= rowCount()) return {};
  const auto& v = m_valores[static_cast<std::size_t>(i.row())];
  if (papel == Qt::DisplayRole || papel == Qt::AccessibleTextRole) {
    switch (i.column()) {
      case 0:
        return q(v.valor);
      case 1:
        // Brazilian digit grouping whatever the system locale: 12345 reads 12.345.
        return QLocale(QLocale::Portuguese, QLocale::Brazil).toString(v.linhas);
      case 2:
        return m_opcoes->stringList().value(escolha(i.row()));
    }
  }
  // The edit value is the option's position, not its label; the delegate reads it as an integer
  // both to paint the cell and to preset the combo.
  if (papel == Qt::EditRole && i.column() == 2) return escolha(i.row());
  if (papel == Qt::TextAlignmentRole && i.column() == 1) return int(Qt::AlignRight | Qt::AlignVCenter);
  return {};
}

// Edits a copy of the links and hands it back whole through setLookups, so the state's subscribers
// learn of it. No dataChanged is emitted here: the repaint comes from the subscription, by way of
// montar, atualizarContagens and repintar. Links are not part of what makes montar rebuild, so
// this model survives its own call.
bool ModeloVinculos::setData(const QModelIndex& i, const QVariant& valor, int papel) {
  if (i.column() != 2 || papel != Qt::EditRole || i.row() >= rowCount()) return false;
  const int e = valor.toInt();
  shell::Lookups lookups = m_estado->lookups();
  // Creates the field's entry when it is missing, so choosing no link on an untouched field leaves
  // an empty map for it in the state.
  auto& links = lookups[m_campo];
  const std::string& chave = m_valores[static_cast<std::size_t>(i.row())].chave;
  const auto& regs = m_registros->registros;
  std::optional<std::string> id;
  // Turns the option position back into a record: option 2 is regs[1]. Position 0, a position out
  // of range and a record without a textual id all leave id empty, which removes the link below.
  if (e > 0 && e <= static_cast<int>(regs.size()))
    id = shell::idComoTexto(regs[static_cast<std::size_t>(e - 1)].id);
  if (id)
    links[chave] = *id;
  else
    links.erase(chave);
  m_estado->setLookups(std::move(lookups));
  return true;
}

// The links live outside the model, so it cannot tell which rows changed and announces all of
// them. Without rows the last index would be invalid, hence the guard.
void ModeloVinculos::repintar() {
  if (rowCount() > 0) emit dataChanged(index(0, 0), index(rowCount() - 1, 2));
}

// Draws column 2 as a closed selector, so a row needs a real combo only while it is being edited.
// The painter is shared with the other cells, so pen, brush and render hint are restored at the
// end.
void DelegadoVinculos::paint(QPainter* p, const QStyleOptionViewItem& opcao, const QModelIndex& i) const {
  if (i.column() != 2) {
    QStyledItemDelegate::paint(p, opcao, i);
    return;
  }
  const kit::Paleta& cores = kit::GerenciadorTema::instancia().paleta();
  const bool livre = i.data(Qt::EditRole).toInt() == 0;
  p->save();
  p->setRenderHint(QPainter::Antialiasing);
  const QRect caixa = opcao.rect.adjusted(6, 5, -6, -5);
  // An unlinked value is outlined in the error colour.
  p->setPen(livre ? cores.erro : cores.bordaForte);
  p->setBrush(cores.superficie2);
  p->drawRoundedRect(caixa, kit::raio::pequeno, kit::raio::pequeno);
  p->setPen(livre ? cores.textoFraco : cores.texto);
  // The text keeps 10 px free on the left and 24 on the right for the arrow, and elision uses the
  // same 34. A 320 px cell gives a 308 px box and 274 px of text; changing one inset means
  // changing the elision width too.
  p->drawText(caixa.adjusted(10, 0, -24, 0), Qt::AlignVCenter | Qt::AlignLeft,
              p->fontMetrics().elidedText(i.data().toString(), Qt::ElideRight, caixa.width() - 34));
  p->setPen(cores.textoSuave);
  p->drawText(caixa.adjusted(0, 0, -8, 0), Qt::AlignVCenter | Qt::AlignRight, QStringLiteral("▾"));
  p->restore();
}

// The combo shares the option list owned by the model instead of copying the labels for each
// edited row. With another kind of model it would stay empty.
QWidget* DelegadoVinculos::createEditor(QWidget* pai, const QStyleOptionViewItem&,
                                        const QModelIndex& i) const {
  auto* combo = new QComboBox(pai);
  combo->setAccessibleName(QStringLiteral("Registro no sistema"));
  if (const auto* m = qobject_cast<const ModeloVinculos*>(i.model())) combo->setModel(m->opcoes());
  // The signal fires on a user's pick and not on setCurrentIndex, so presetting the combo in
  // setEditorData commits nothing. A pick is stored and the editor closed at once, without waiting
  // for the focus to leave. The casts are needed because this method is const and the signals are
  // not.
  connect(combo, &QComboBox::activated, this, [this, combo] {
    emit const_cast<DelegadoVinculos*>(this)->commitData(combo);
    emit const_cast<DelegadoVinculos*>(this)->closeEditor(combo);
  });
  return combo;
}

void DelegadoVinculos::setEditorData(QWidget* editor, const QModelIndex& i) const {
  if (auto* c = qobject_cast<QComboBox*>(editor)) c->setCurrentIndex(i.data(Qt::EditRole).toInt());
}

// Passes the position under the default edit role. A combo with nothing current gives -1, which
// setData takes as no link.
void DelegadoVinculos::setModelData(QWidget* editor, QAbstractItemModel* modelo, const QModelIndex& i) const {
  if (auto* c = qobject_cast<QComboBox*>(editor)) modelo->setData(i, c->currentIndex());
}

// ---------------------------------------------------------------------------------------------

TelaVinculos::TelaVinculos(Moldura& moldura, QWidget* pai)
    : QWidget(pai), m_moldura(moldura), m_estado(moldura.contexto().estado) {
  setObjectName(QStringLiteral("TelaVinculos"));
  const kit::PaginaRolavel corpo = kit::paginaRolavel(
      this, {kit::espaco::xl, kit::espaco::xl, kit::espaco::xl, kit::espaco::lg}, kit::espaco::lg, 0);
  corpo.coluna->setProperty("papel", "fundo");
  QVBoxLayout* v = corpo.layout;
  auto* titulo = new QLabel(QStringLiteral("De → Para"));
  titulo->setProperty("papel", "titulo");
  m_subtitulo = new QLabel;
  m_subtitulo->setProperty("papel", "suave");
  v->addWidget(titulo);
  v->addWidget(m_subtitulo);
  m_semCampos =
      new QLabel(QStringLiteral("Este destino não tem campos que precisem de vínculo com registros "
                                "existentes. Pode seguir para as regras."));
  m_semCampos->setProperty("papel", "caixaSucesso");
  m_semCampos->setWordWrap(true);
  v->addWidget(m_semCampos);
  m_caixaCarregando = new QFrame;
  m_caixaCarregando->setProperty("papel", "painel");
  auto* hc = new QHBoxLayout(m_caixaCarregando);
  hc->addWidget(new kit::Spinner(18));
  hc->addWidget(new QLabel(QStringLiteral("Carregando os registros do sistema…")), 1);
  m_caixaCarregando->hide();
  v->addWidget(m_caixaCarregando);
  // The panels have a layout of their own, so montar can empty it without touching the title, the
  // notices or the footer around it.
  m_lista = new QVBoxLayout;
  m_lista->setSpacing(kit::espaco::lg);
  v->addLayout(m_lista);
  m_rodape = new QLabel;
  m_rodape->setProperty("papel", "fraco");
  m_rodape->setWordWrap(true);
  v->addWidget(m_rodape);
  v->addStretch(1);

  // Subscribed after the widgets exist, because a notification reaches montar, which writes to
  // them. The first montar sets the texts; loading waits for showEvent.
  m_assinatura = m_estado->assinar([this] { estadoMudou(); });
  montar();
}

// The state is shared and can outlive the screen, while the callback captures this.
TelaVinculos::~TelaVinculos() {
  m_estado->cancelarAssinatura(m_assinatura);
}

// Names what the loaded records depend on. Fields a and b with class 7 give "a|b|#7", and without
// a class "a|b|#". A different string makes estadoMudou load again.
std::string TelaVinculos::assinaturaCampos() const {
  std::string s;
  for (const auto& c : chavesCampos(*m_estado)) s += c + "|";
  s += "#" + (m_estado->turmaId() ? std::to_string(*m_estado->turmaId()) : std::string());
  return s;
}

// Records are fetched afresh on each showing; nothing is kept from the previous one.
void TelaVinculos::showEvent(QShowEvent* e) {
  QWidget::showEvent(e);
  carregar();
}

// The counter is shared with relacionar, so raising it also discards an automatic link still being
// computed.
void TelaVinculos::hideEvent(QHideEvent* e) {
  QWidget::hideEvent(e);
  // Leaving the screen drops whatever is still loading.
  ++m_geracao;
  m_carregando = false;
  // A signature contains at least "#", so the empty string matches none.
  m_camposCarregados.clear();
}

void TelaVinculos::carregar() {
  const auto& estado = *m_estado;
  // Stored before anything can notify: state changes made during or by this load then compare
  // equal and do not start another one.
  m_camposCarregados = assinaturaCampos();
  // The old records go at once, so panels never offer them under new fields. Until new ones
  // arrive, relacionar finds no entry for its field and does nothing.
  m_registros.clear();
  // With nothing to ask for, the screen is drawn without records and carregado is emitted
  // directly, so whoever waits for it is not left waiting.
  if (!estado.destino() || chavesCampos(estado).empty() || !m_moldura.contexto().cliente) {
    m_carregando = false;
    montar();
    emit carregado();
    return;
  }
  m_carregando = true;
  montar();
  const int geracao = ++m_geracao;
  // Copies: the worker must not read the state, which belongs to this thread.
  auto destino = *estado.destino();
  auto mapeamentos = estado.mapeamentos();
  auto amostra = estado.amostra();
  std::vector<std::string> cabecalhos =
      estado.origem() ? estado.origem()->cabecalhos() : std::vector<std::string>{};
  auto lookups = estado.lookups();
  auto turma = estado.turmaId();
  // Unlike the copies above, the client is passed as a pointer and has to stay alive while the
  // worker runs.
  const api::ClienteApi* cliente = m_moldura.contexto().cliente;
  // Carries the links the worker started from beside those it arrived at, so the UI thread can
  // tell whether the state moved on in between.
  struct Resultado {
    shell::RegistrosPorCampo registros;
    shell::Lookups antes;
    shell::Lookups depois;
  };
  // The work function uses the local copies alone. Naming a member in it would capture this and
  // read screen data from the other thread.
  emSegundoPlano(
      this,
      [=]() {
        Resultado r;
        r.registros = shell::carregarRegistrosVinculo(destino, mapeamentos, turma, *cliente);
        r.antes = lookups;
        r.depois = shell::vinculosDeEntrada(destino, mapeamentos, amostra, cabecalhos, lookups, r.registros);
        return r;
      },
      [this, geracao](Resultado r) {
        if (geracao != m_geracao) return;
        // Lowered before setLookups below, and the records are stored before it too: the
        // notification calls montar, which would otherwise show the loading box or build panels
        // without records.
        m_carregando = false;
        // Cleared first: the links set below rebuild the panels once, through the subscription.
        m_desenhado.clear();
        // Held as shared constant data, so a model or a running relacionar keeps its records even
        // after a reload clears this map.
        for (auto& [campo, regs] : r.registros)
          m_registros[campo] = std::make_shared<const shell::RegistrosVinculo>(std::move(regs));
        // The state still holds the links the worker began with, so its result can replace them
        // whole. An equal result is not set, which spares subscribers a notification.
        if (m_estado->lookups() == r.antes) {
          if (r.depois != r.antes) m_estado->setLookups(std::move(r.depois));
        } else {
          // The links changed meanwhile: link again over what is there now.
          shell::RegistrosPorCampo regs;
          for (const auto& [campo, p] : m_registros) regs[campo] = *p;
          shell::vincularCamposSemEntrada(*m_estado, regs);
        }
        // Needed when no link was set, as nothing else has redrawn the screen then. After a
        // notification the panels already match and this only refreshes the counts.
        montar();
        emit carregado();
      },
      [this, geracao](const QString&) {
        if (geracao != m_geracao) return;
        // A failed load means no records: every field then shows its warning.
        m_carregando = false;
        m_desenhado.clear();
        montar();
        // Emitted after a failure too: it tells that loading ended, not that records came.
        emit carregado();
      });
}

// Recomputes one field's links in the background, starting from those it has. It returns silently
// without loaded records, a destination or an active mapping, and a failure of the work leaves the
// links as they are.
void TelaVinculos::relacionar(const std::string& campo) {
  const auto it = m_registros.find(campo);
  if (it == m_registros.end() || !m_estado->destino()) return;
  const auto* m = [&]() -> const mapeamento::Mapeamento* {
    const mapeamento::Mapeamento* r = nullptr;
    // When a field has several active mappings the last one counts, the same choice montar makes,
    // so the values linked are the values shown.
    for (const auto& x : m_estado->mapeamentos())
      if (x.campo == campo && x.ativo) r = &x;
    return r;
  }();
  const auto* c = m_estado->destino()->campo(campo);
  if (!m || !c) return;
  std::vector<std::string> cabecalhos =
      m_estado->origem() ? m_estado->origem()->cabecalhos() : std::vector<std::string>{};
  auto valores = shell::valoresDistintos(*m, *c, m_estado->amostra(), cabecalhos);
  shell::VinculosCampo atuais;
  if (const auto l = m_estado->lookups().find(campo); l != m_estado->lookups().end()) atuais = l->second;
  auto registros = it->second;
  // The counter is read, not raised: several fields can be linked at the same time, while a reload
  // or leaving the screen still cancels them.
  const int geracao = m_geracao;
  emSegundoPlano(
      this, [=]() { return shell::vincularAutomaticamente(atuais, valores, *registros); },
      [this, campo, geracao](shell::VinculosCampo novos) {
        if (geracao != m_geracao) return;
        // The links are read again on arrival and just this field's entry is replaced, so changes
        // made meanwhile to other fields are kept.
        auto lookups = m_estado->lookups();
        lookups[campo] = std::move(novos);
        m_estado->setLookups(std::move(lookups));
        emit relacionado(q(campo));
      },
      [](const QString&) {});
}

// A change of fields or class needs other records and starts a load; any other change only
// redraws. A hidden screen does not load, since showEvent will.
void TelaVinculos::estadoMudou() {
  if (isVisible() && assinaturaCampos() != m_camposCarregados) {
    carregar();
    return;
  }
  montar();
}

void TelaVinculos::montar() {
  const auto& estado = *m_estado;
  const auto campos = chavesCampos(estado);
  const bool sem = campos.empty();
  m_subtitulo->setText(
      sem ? QStringLiteral("Relacionamento de valores da planilha com registros do sistema")
          : QStringLiteral("Relacione os valores da planilha com os registros já cadastrados no sistema"));
  m_semCampos->setVisible(sem);
  m_caixaCarregando->setVisible(!sem && m_carregando);
  m_rodape->setVisible(!sem);
  m_rodape->setText(
      QStringLiteral("Os valores foram extraídos das primeiras %1 linhas. Valores que só aparecerem "
                     "mais adiante no arquivo serão apontados na simulação.")
          .arg(estado.amostra().size()));
  // The panels are rebuilt only when the fields, their mappings or the records change.
  std::string desenho = m_carregando ? std::string("carregando") : std::string();
  // Links are left out of this string, so an edit keeps the tables and their scroll position. The
  // records are left out as well: carregar clears m_desenhado when they arrive, which forces the
  // rebuild.
  for (const auto& c : campos) desenho += c + "|";
  for (const auto& m : estado.mapeamentos()) desenho += mapeamento::mapeamentoParaJson(m).dump();
  desenho += std::to_string(estado.amostra().size());
  if (desenho == m_desenhado) {
    atualizarContagens();
    return;
  }
  m_desenhado = desenho;
  // takeAt hands over the layout item, so it is deleted here. The widget is deleted later because
  // this can run inside a signal sent by one of its own buttons or editors. Each model is a child
  // of its panel and goes with it.
  while (QLayoutItem* item = m_lista->takeAt(0)) {
    if (item->widget()) item->widget()->deleteLater();
    delete item;
  }
  // Emptied straight away, since its pointers refer to widgets now waiting for deletion.
  m_paineis.clear();
  if (sem || m_carregando) return;
  std::vector<std::string> cabecalhos =
      estado.origem() ? estado.origem()->cabecalhos() : std::vector<std::string>{};
  for (const auto* c : shell::camposVinculo(*estado.destino(), estado.mapeamentos())) {
    PainelCampo pc;
    pc.campo = c->campo;
    auto* painel = new kit::Painel(q(c->rotulo) + (c->obrigatorio ? QStringLiteral(" *") : QString()));
    pc.painel = painel;
    const mapeamento::Mapeamento* m = nullptr;
    for (const auto& x : estado.mapeamentos())
      if (x.campo == c->campo && x.ativo) m = &x;
    // Relies on camposVinculo returning just fields that have an active mapping.
    auto valores = shell::valoresDistintos(*m, *c, estado.amostra(), cabecalhos);
    const auto it = m_registros.find(c->campo);
    auto registros = it != m_registros.end() ? it->second : std::make_shared<const shell::RegistrosVinculo>();
    pc.contagem = new QLabel(QStringLiteral("%1 valor(es) na amostra · %2 no sistema")
                                 .arg(valores.size())
                                 .arg(registros->registros.size()));
    pc.contagem->setProperty("papel", "suave");
    painel->conteudo()->addWidget(pc.contagem);
    pc.semVinculo = new kit::Tag(QString(), kit::Tom::Aviso);
    painel->acoes()->addWidget(pc.semVinculo);
    pc.relacionar = new QPushButton(QStringLiteral(" Relacionar automaticamente"));
    pc.relacionar->setAccessibleName(QStringLiteral("Relacionar automaticamente"));
    painel->acoes()->addWidget(pc.relacionar);
    // Copied for the click handler, which outlives this loop and the catalog pointer read in it.
    const std::string chave = c->campo;
    connect(pc.relacionar, &QPushButton::clicked, this, [this, chave] { relacionar(chave); });
    if (registros->registros.empty()) {
      pc.relacionar->setEnabled(false);
      pc.aviso =
          new QLabel(QStringLiteral("Nenhum registro encontrado no sistema para %1. Cadastre-os antes, ou "
                                    "importe primeiro o destino correspondente.")
                         .arg(q(c->rotulo)));
      pc.aviso->setProperty("papel", "caixaAviso");
      pc.aviso->setWordWrap(true);
      painel->conteudo()->addWidget(pc.aviso);
      // The model exists even without a table, so a panel always has one to ask for its rows.
      pc.modelo = new ModeloVinculos(m_estado, c->campo, std::move(valores), registros, painel);
    } else {
      pc.modelo = new ModeloVinculos(m_estado, c->campo, std::move(valores), registros, painel);
      pc.tabela = new QTableView;
      pc.tabela->setAccessibleName(QStringLiteral("Valores de %1").arg(q(c->rotulo)));
      pc.tabela->setModel(pc.modelo);
      // A view does not own its delegate; the table as parent removes it with the table.
      pc.tabela->setItemDelegate(new DelegadoVinculos(pc.tabela));
      kit::estilizarTabela(pc.tabela);
      pc.tabela->verticalHeader()->hide();
      pc.tabela->verticalHeader()->setDefaultSectionSize(40);
      // Any trigger opens the selector, a single click included.
      pc.tabela->setEditTriggers(QAbstractItemView::AllEditTriggers);
      pc.tabela->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
      pc.tabela->horizontalHeader()->resizeSection(1, 80);
      pc.tabela->horizontalHeader()->resizeSection(2, 320);
      // Room for one to eight rows of 40 px plus 40 for the header: 3 rows give 160, 20 rows give
      // 360 and scroll inside the table.
      pc.tabela->setMinimumHeight(std::min(8, std::max(1, pc.modelo->rowCount())) * 40 + 40);
      painel->conteudo()->addWidget(pc.tabela);
    }
    m_lista->addWidget(painel);
    m_paineis.push_back(pc);
  }
  atualizarContagens();
}

void TelaVinculos::atualizarContagens() {
  for (auto& pc : m_paineis) {
    if (!pc.modelo) continue;
    pc.modelo->repintar();
    // A field without records counts as 0, so its tag stays hidden and the warning speaks for it.
    const int u = pc.tabela ? pc.modelo->semVinculo() : 0;
    pc.semVinculo->setText(QStringLiteral("%1 sem vínculo").arg(u));
    pc.semVinculo->setVisible(u > 0);
  }
}

}  // namespace quarvo::ui
