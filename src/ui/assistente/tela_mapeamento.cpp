/*
 * Shows the destination's fields as a table and lets the user tie each one to a column of the
 * source file. The state behind ImportacaoProvider holds the mapping: the model only reads it and
 * hands choices back, and the delegate paints the cells and supplies the column list. A change to
 * the state reaches the screen through its subscription, which lists the rows at once and
 * refreshes the rest of the screen once per burst. When the step is shown with an empty mapping,
 * aliases and suggestions are computed on another thread from copies, and the result is applied on
 * the UI thread only if it is still current. A column picked by hand also goes to the store as an
 * alias, which later suggestions load.
 */
#include "ui/assistente/tela_mapeamento.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QStackedWidget>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>
#include <cmath>

#include "nucleo/banco/aliases.h"
#include "nucleo/banco/banco.h"
#include "nucleo/shell/fluxo_importacao.h"
#include "nucleo/shell/importacao_provider.h"
#include "nucleo/shell/passo_mapeamento.h"
#include "ui/assistente/editor_campo.h"
#include "ui/assistente/passos_assistente.h"
#include "ui/assistente/tela_regras.h"
#include "ui/assistente/tela_vinculos.h"
#include "ui/kit/acessibilidade.h"
#include "ui/kit/cores.h"
#include "ui/kit/icones.h"
#include "ui/kit/medidas.h"
#include "ui/kit/notificacoes.h"
#include "ui/kit/paleta.h"
#include "ui/kit/segundo_plano.h"
#include "ui/kit/tabela.h"
#include "ui/kit/tema.h"
#include "ui/kit/texto.h"
#include "ui/shell/moldura.h"

namespace quarvo::ui {

namespace {

using kit::q;

// Entry 0 of the column list. Because it takes that place, a column's choice number is its index
// plus one.
const QString kNaoImportar = QStringLiteral(" não importar ");

// Off the UI thread: the learned aliases of the destination, then the automatic mapping. A
// store that fails to answer costs the aliases only (the message is shown; the mapping is made
// without them).
struct Sugestao {
  std::vector<mapeamento::Mapeamento> mapeamentos;
  std::optional<QString> erroAliases;
};
// Runs on the background thread, so it works from the copied dados and gets the store through the
// function, not from the screen. An empty function skips the aliases without an error. Only the
// loading is inside the try: an exception from the automatic mapping leaves this function and no
// suggestion comes back.
Sugestao sugestao(const std::function<banco::Banco&()>& banco, const shell::DadosSugestao& dados) {
  Sugestao s;
  validacao::AliasesAprendidos aliases;
  if (banco) {
    try {
      // If this throws, aliases stays empty and the mapping below goes on without it.
      aliases = validacao::carregarAprendidos(banco(), dados.destino->chave);
    } catch (const std::exception& e) {
      s.erroAliases = QString::fromUtf8(e.what());
    }
  }
  s.mapeamentos = shell::sugerirAutomaticamente(dados, aliases);
  return s;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Model

ModeloMapeamento::ModeloMapeamento(std::shared_ptr<shell::ImportacaoProvider> estado, QObject* pai)
    : QAbstractTableModel(pai), m_estado(std::move(estado)) {
  recarregar();
}

// The table is flat: a valid parent is a cell, and cells have no children, so the answer is 0
// there.
int ModeloMapeamento::rowCount(const QModelIndex& pai) const {
  return pai.isValid() ? 0 : static_cast<int>(m_linhas.size());
}
int ModeloMapeamento::columnCount(const QModelIndex& pai) const {
  return pai.isValid() ? 0 : NColunas;
}

// Returns null outside the list, which also covers the row -1 of an invalid index; data and
// setData rely on that. The pointer belongs to the state's destination and must not be kept across
// a change of destination.
const catalogo::Campo* ModeloMapeamento::campoDaLinha(int linha) const {
  if (linha < 0 || linha >= static_cast<int>(m_linhas.size())) return nullptr;
  return m_linhas[static_cast<std::size_t>(linha)];
}

// Searches the listed rows only, so a field hidden by the filter gives -1 just like an unknown
// key.
int ModeloMapeamento::linhaDoCampo(const QString& chave) const {
  const std::string k = chave.toStdString();
  for (std::size_t i = 0; i < m_linhas.size(); ++i)
    if (m_linhas[i]->campo == k) return static_cast<int>(i);
  return -1;
}

// The order is fixed by the choice numbers: with the headers "Nome" and "CPF" the list has three
// entries and "CPF" is number 2. Without a source only the first entry remains.
QStringList ModeloMapeamento::opcoesColuna() const {
  QStringList r{kNaoImportar};
  if (m_estado->origem())
    for (const auto& c : m_estado->origem()->cabecalhos()) r << q(c);
  return r;
}

QVariant ModeloMapeamento::headerData(int secao, Qt::Orientation orientacao, int papel) const {
  if (orientacao != Qt::Horizontal || papel != Qt::DisplayRole) return {};
  switch (secao) {
    case Campo:
      return QStringLiteral("Campo de destino");
    case ColunaArquivo:
      return QStringLiteral("Coluna do arquivo");
    case Amostra:
      return QStringLiteral("Amostra");
    case Confianca:
      return QStringLiteral("Confiança");
    case Tratativas:
      return QStringLiteral("Tratativas");
    default:
      return QString();
  }
}

// Only a file column cell without a tag can be edited in place. cliqueNaTabela reads this flag to
// decide between the list in the cell and the field editor.
Qt::ItemFlags ModeloMapeamento::flags(const QModelIndex& indice) const {
  Qt::ItemFlags f = Qt::ItemIsEnabled;
  if (indice.column() == ColunaArquivo && data(indice, PapelEtiqueta).toString().isEmpty())
    f |= Qt::ItemIsEditable;
  return f;
}

// The custom roles are answered before the column is looked at, so they work from any cell of the
// row; cliqueNaTabela and flags depend on this. The switch afterwards handles only what differs by
// column.
QVariant ModeloMapeamento::data(const QModelIndex& indice, int papel) const {
  const catalogo::Campo* c = campoDaLinha(indice.row());
  if (!c) return {};
  const mapeamento::Mapeamento* m = shell::mapeamentoDoCampo(m_estado->mapeamentos(), c->campo);
  // A field with no mapping at all is treated like one whose origin is "vazio", so the tests below
  // need no separate case for it.
  const std::string tipo = m ? m->origem.tipo : std::string("vazio");
  if (papel == PapelChave) return q(c->campo);
  if (papel == PapelObrigatorio) return c->obrigatorio;
  if (papel == PapelDetalhe) {
    QString d = q(c->campo) + QStringLiteral(" · ") + q(c->tipo);
    if (c->tamanhoMax) d += QStringLiteral(" (%1)").arg(*c->tamanhoMax);
    return d;
  }
  // An invalid QVariant means that there is no confidence, which differs from a confidence of 0:
  // the delegate then draws no bar.
  if (papel == PapelConfianca) return m && m->confianca ? QVariant(*m->confianca) : QVariant();
  if (papel == PapelEtiqueta) {
    for (const auto& t : shell::tiposOrigem())
      if (t.tipo == tipo) return QString::fromUtf8(t.etiqueta.data(), static_cast<int>(t.etiqueta.size()));
    return QString();
  }
  // Turns a column index into a choice number: index 2 gives 3, and setData turns 3 back into 2.
  // Any other kind of origin gives 0.
  if (papel == PapelEscolha) return m && tipo == "coluna" ? m->origem.indice + 1 : 0;
  const bool texto = papel == Qt::DisplayRole || papel == Qt::AccessibleTextRole;
  switch (indice.column()) {
    case Campo:
      // The delegate cuts exactly these two characters, " *", to paint the asterisk in its own
      // colour; both places must change together.
      if (texto) return q(c->rotulo) + (c->obrigatorio ? QStringLiteral(" *") : QString());
      break;
    case Seta:
      if (texto) return shell::temOrigem(m) && tipo != "vazio" ? QStringLiteral("✓") : QStringLiteral("→");
      break;
    case ColunaArquivo:
      if (texto) {
        const QString etiqueta = data(indice, PapelEtiqueta).toString();
        if (!etiqueta.isEmpty()) return etiqueta;
        const int escolha = data(indice, PapelEscolha).toInt();
        const QStringList opcoes = opcoesColuna();
        // A mapping may hold an index beyond the current headers. It then shows as not imported
        // instead of reading past the end of the list.
        return escolha > 0 && escolha < opcoes.size() ? opcoes[escolha] : kNaoImportar;
      }
      // The editor works with the choice number, not the text, so two columns with the same header
      // stay distinct.
      if (papel == Qt::EditRole) return data(indice, PapelEscolha);
      break;
    case Amostra:
      if (texto && m && tipo == "coluna")
        return q(shell::amostraDaColuna(m_estado->amostra(), m->origem.indice));
      break;
    case Confianca:
      if (m && m->confianca) {
        // Rounds to the nearest whole number: 0.876 becomes 87.6 and shows as 88%.
        if (texto) return QStringLiteral("%1%").arg(static_cast<int>(std::lround(*m->confianca * 100)));
        if (papel == Qt::ToolTipRole) return QStringLiteral("Confiança do mapeamento automático");
      }
      break;
    case Tratativas:
      if (texto)
        return m && !m->transformacoes.empty() ? QStringLiteral("%1 regra(s)").arg(m->transformacoes.size())
                                               : QStringLiteral("Configurar");
      break;
    default:
      break;
  }
  return {};
}

// Writes to the state, not to the model: no dataChanged is emitted here, since the state's
// subscription in TelaMapeamento calls recarregar.
bool ModeloMapeamento::setData(const QModelIndex& indice, const QVariant& valor, int papel) {
  const catalogo::Campo* c = campoDaLinha(indice.row());
  if (!c || indice.column() != ColunaArquivo || papel != Qt::EditRole) return false;
  const int escolha = valor.toInt();
  const std::string campo = c->campo;  // the row list may change under the call
  // Choice 3 selects column 2. Choice 0, or a negative one such as the -1 of a combo without a
  // selection, passes no column.
  const auto cabecalho =
      shell::escolherColuna(*m_estado, campo, escolha > 0 ? std::optional<int>(escolha - 1) : std::nullopt);
  // The signal makes the screen learn the alias, so it is sent only when the call returned a
  // header. It uses the copied key because c may no longer be valid here.
  if (cabecalho) emit colunaEscolhida(q(campo), q(*cabecalho));
  return true;
}

// Keeps both conditions together, so that later reloads caused by the state apply the same filter.
void ModeloMapeamento::definirFiltro(const QString& texto, bool soNaoMapeados) {
  m_filtro = texto;
  m_soNaoMapeados = soNaoMapeados;
  recarregar();
}

// Builds the new row list from the state and picks the lighter notice that fits. If the rows are
// the same, only their contents are announced, and the view keeps its scroll position and any open
// editor; otherwise the model is reset.
void ModeloMapeamento::recarregar() {
  std::vector<const catalogo::Campo*> linhas;
  if (m_estado->destino())
    linhas = shell::camposListados(*m_estado->destino(), m_estado->mapeamentos(), m_filtro.toStdString(),
                                   m_soNaoMapeados);
  // Compares addresses and does not follow the old pointers, whose fields may already have been
  // freed with the previous destination.
  if (linhas == m_linhas) {
    // With no rows the last index would be at row -1, hence the check.
    if (!m_linhas.empty()) emit dataChanged(index(0, 0), index(rowCount() - 1, NColunas - 1));
    return;
  }
  // The list may only be swapped between these two calls, or the view would hold indexes to rows
  // that have changed under it.
  beginResetModel();
  m_linhas = std::move(linhas);
  endResetModel();
}

// ---------------------------------------------------------------------------------------------
// Delegate

namespace {

// Only paints the look of a button; there is no widget, and clicks are handled by the table. It is
// 28 pixels high, centred vertically, and as wide as the text plus 24. In a space 114 wide, 106
// remain after the margins: a text of 70 gives 94, while one of 100 is held at 106.
void pintarBotao(QPainter* p, const QRect& r, const QString& texto, const kit::Paleta& cores) {
  QRect b = r.adjusted(4, 0, -4, 0);
  const int largura = std::min(b.width(), p->fontMetrics().horizontalAdvance(texto) + 24);
  b = QRect(b.left(), r.center().y() - 14, largura, 28);
  p->setPen(cores.borda);
  p->setBrush(cores.superficie2);
  p->drawRoundedRect(b, kit::raio::pequeno, kit::raio::pequeno);
  p->setPen(cores.texto);
  p->drawText(b, Qt::AlignCenter, texto);
}

}  // namespace

void DelegadoMapeamento::paint(QPainter* p, const QStyleOptionViewItem& opcao,
                               const QModelIndex& indice) const {
  const kit::Paleta& cores = kit::GerenciadorTema::instancia().paleta();
  // Paired with the restore at the end. Cases must leave through break, not return, or pen, brush
  // and font would leak into the next cell.
  p->save();
  p->setRenderHint(QPainter::Antialiasing);
  // The margins take 8 pixels off the height, so a row of 52 leaves 44 for the content.
  const QRect r = opcao.rect.adjusted(8, 4, -8, -4);
  switch (indice.column()) {
    case ModeloMapeamento::Campo: {
      const QString rotulo = indice.data().toString();
      const bool obrigatorio = indice.data(ModeloMapeamento::PapelObrigatorio).toBool();
      QFont f = opcao.font;
      f.setWeight(QFont::DemiBold);
      p->setFont(f);
      p->setPen(cores.texto);
      // Removes the " *" that the model appends to a required field; the asterisk is painted
      // separately right after the name.
      const QString nome = obrigatorio ? rotulo.chopped(2) : rotulo;
      const QRect linha1(r.left(), r.top(), r.width(), r.height() / 2);
      p->drawText(linha1, Qt::AlignLeft | Qt::AlignBottom, nome);
      if (obrigatorio) {
        const int x = r.left() + QFontMetrics(f).horizontalAdvance(nome) + 3;
        p->setPen(cores.erro);
        p->drawText(QRect(x, linha1.top(), 20, linha1.height()), Qt::AlignLeft | Qt::AlignBottom,
                    QStringLiteral("*"));
      }
      QFont f2 = opcao.font;
      f2.setPixelSize(kit::tamanhoTexto::legenda);
      p->setFont(f2);
      p->setPen(cores.textoFraco);
      p->drawText(QRect(r.left(), r.center().y() + 2, r.width(), r.height() / 2),
                  Qt::AlignLeft | Qt::AlignTop, indice.data(ModeloMapeamento::PapelDetalhe).toString());
      break;
    }
    case ModeloMapeamento::Seta: {
      // Depends on the exact character that the model returns for this column. Another symbol
      // there would lose the success colour.
      const bool ok = indice.data().toString() == QStringLiteral("✓");
      p->setPen(ok ? cores.sucesso : cores.textoFraco);
      p->drawText(opcao.rect, Qt::AlignCenter, indice.data().toString());
      break;
    }
    case ModeloMapeamento::ColunaArquivo: {
      const QString etiqueta = indice.data(ModeloMapeamento::PapelEtiqueta).toString();
      if (!etiqueta.isEmpty()) {
        // The tag's width follows its text, with 8 pixels on each side. The radius of 11 is half
        // the height of 22, which makes the ends round.
        const int w = p->fontMetrics().horizontalAdvance(etiqueta) + 16;
        const QRect t(r.left(), r.center().y() - 11, w, 22);
        p->setPen(Qt::NoPen);
        p->setBrush(cores.marcaSuave);
        p->drawRoundedRect(t, 11, 11);
        p->setPen(cores.marca);
        p->drawText(t, Qt::AlignCenter, etiqueta);
        // The button gets what the tag leaves free. It is not a separate click area: a click
        // anywhere in the cell opens the field editor.
        pintarBotao(p, QRect(t.right() + 6, r.top(), r.width() - w - 6, r.height()), QStringLiteral("Editar"),
                    cores);
        break;
      }
      const QRect caixa(r.left(), r.center().y() - 15, r.width(), 30);
      p->setPen(cores.bordaForte);
      p->setBrush(cores.superficie2);
      p->drawRoundedRect(caixa, kit::raio::pequeno, kit::raio::pequeno);
      // Choice 0 is painted faint, so fields without a column stand out from the mapped ones.
      const bool nada = indice.data(ModeloMapeamento::PapelEscolha).toInt() == 0;
      p->setPen(nada ? cores.textoFraco : cores.texto);
      // The 34 pixels taken from the width are the 10 on the left plus the 24 kept on the right
      // for the arrow, so a long header is shortened before reaching it.
      p->drawText(caixa.adjusted(10, 0, -24, 0), Qt::AlignVCenter | Qt::AlignLeft,
                  p->fontMetrics().elidedText(indice.data().toString(), Qt::ElideRight, caixa.width() - 34));
      p->setPen(cores.textoSuave);
      p->drawText(caixa.adjusted(0, 0, -8, 0), Qt::AlignVCenter | Qt::AlignRight, QStringLiteral("▾"));
      break;
    }
    case ModeloMapeamento::Amostra:
      p->setPen(cores.textoSuave);
      p->drawText(r, Qt::AlignVCenter | Qt::AlignLeft,
                  p->fontMetrics().elidedText(indice.data().toString(), Qt::ElideRight, r.width()));
      break;
    case ModeloMapeamento::Confianca: {
      const QVariant v = indice.data(ModeloMapeamento::PapelConfianca);
      if (!v.isValid()) break;
      const double c = v.toDouble();
      // Normal from 0.9, medium from 0.8, low below.
      const QColor cor = c >= 0.9 ? cores.sucesso : c >= 0.8 ? cores.aviso : cores.erro;
      // 44 pixels are set aside for the percentage, and the bar never gets narrower than 20. In a
      // column of 120 the content is 104 wide and the bar 60, so a confidence of 0.5 fills 30.
      const QRect barra(r.left(), r.center().y() - 3, std::max(20, r.width() - 44), 6);
      p->setPen(Qt::NoPen);
      p->setBrush(cores.superficie3);
      p->drawRoundedRect(barra, 3, 3);
      p->setBrush(cor);
      // The clamp keeps a value outside 0 to 1 from drawing beyond the track.
      p->drawRoundedRect(QRect(barra.left(), barra.top(),
                               static_cast<int>(barra.width() * std::clamp(c, 0.0, 1.0)), barra.height()),
                         3, 3);
      p->setPen(cor);
      p->drawText(QRect(barra.right() + 6, r.top(), 40, r.height()), Qt::AlignVCenter | Qt::AlignLeft,
                  indice.data().toString());
      break;
    }
    case ModeloMapeamento::Tratativas:
      pintarBotao(p, r, indice.data().toString(), cores);
      break;
    default:
      break;
  }
  p->restore();
}

// Must agree with the default section size set on the table's vertical header, which is also 52.
QSize DelegadoMapeamento::sizeHint(const QStyleOptionViewItem& opcao, const QModelIndex& indice) const {
  QSize s = QStyledItemDelegate::sizeHint(opcao, indice);
  s.setHeight(52);
  return s;
}

// The entries come from the model in choice order, so the combo's index is the choice number. With
// a model of another class, such as a proxy, the list would stay empty.
QWidget* DelegadoMapeamento::createEditor(QWidget* pai, const QStyleOptionViewItem&,
                                          const QModelIndex& indice) const {
  auto* combo = new QComboBox(pai);
  combo->setAccessibleName(QStringLiteral("Coluna do arquivo"));
  if (const auto* m = qobject_cast<const ModeloMapeamento*>(indice.model()))
    combo->addItems(m->opcoesColuna());
  // A choice commits at once: there is no separate confirmation.
  connect(combo, &QComboBox::activated, this, [this, combo] {
    // The commit comes before the close because setModelData still reads the combo. The casts are
    // needed since createEditor is const and these signals are not.
    emit const_cast<DelegadoMapeamento*>(this)->commitData(combo);
    emit const_cast<DelegadoMapeamento*>(this)->closeEditor(combo);
  });
  return combo;
}

void DelegadoMapeamento::setEditorData(QWidget* editor, const QModelIndex& indice) const {
  if (auto* combo = qobject_cast<QComboBox*>(editor))
    combo->setCurrentIndex(indice.data(Qt::EditRole).toInt());
}

void DelegadoMapeamento::setModelData(QWidget* editor, QAbstractItemModel* modelo,
                                      const QModelIndex& indice) const {
  if (auto* combo = qobject_cast<QComboBox*>(editor)) {
    // Picking the entry already set writes nothing, so neither the mapping nor the learned aliases
    // are touched by opening and closing the list.
    if (combo->currentIndex() == indice.data(Qt::EditRole).toInt()) return;
    modelo->setData(indice, combo->currentIndex());
  }
}

// ---------------------------------------------------------------------------------------------
// Screen

TelaMapeamento::TelaMapeamento(Moldura& moldura, QWidget* pai)
    : QWidget(pai), m_moldura(moldura), m_estado(moldura.contexto().estado) {
  // Builds both pages, then connects, subscribes and fills in. The order matters at the end: the
  // subscription callback and atualizar use the model and the labels, so these must exist first.
  setObjectName(QStringLiteral("TelaMapeamento"));
  auto* raiz = new QVBoxLayout(this);
  raiz->setContentsMargins(0, 0, 0, 0);
  m_pilha = new QStackedWidget(this);
  raiz->addWidget(m_pilha);

  m_semDados = new QLabel(QStringLiteral("Escolha o destino e o arquivo primeiro"));
  m_semDados->setAlignment(Qt::AlignCenter);
  m_semDados->setProperty("papel", "suave");
  // Page 0, shown while the destination or the source is missing; atualizar selects pages by
  // number, so the order of insertion counts.
  m_pilha->addWidget(m_semDados);

  auto* pagina = new QWidget;
  auto* v = new QVBoxLayout(pagina);
  v->setContentsMargins(kit::espaco::xl, kit::espaco::xl, kit::espaco::xl, kit::espaco::lg);
  v->setSpacing(kit::espaco::md);
  auto* topo = new QHBoxLayout;
  auto* textos = new QVBoxLayout;
  auto* titulo = new QLabel(QStringLiteral("Para onde vai cada coluna"));
  titulo->setProperty("papel", "titulo");
  m_subtitulo = new QLabel;
  m_subtitulo->setProperty("papel", "suave");
  textos->addWidget(titulo);
  textos->addWidget(m_subtitulo);
  topo->addLayout(textos, 1);
  m_remapear = new QPushButton(QStringLiteral(" Remapear automaticamente"));
  m_remapear->setAccessibleName(QStringLiteral("Remapear automaticamente"));
  kit::iconeNoTema(m_remapear, kit::Icone::Atualizar, kit::Cor::TextoSuave, 16);
  topo->addWidget(m_remapear, 0, Qt::AlignTop);
  v->addLayout(topo);

  m_template = new QLabel;
  m_template->setProperty("papel", "caixaInfo");
  m_template->setWordWrap(true);
  m_template->hide();
  v->addWidget(m_template);
  m_obrigatorios = new QLabel;
  m_obrigatorios->setProperty("papel", "caixaErro");
  m_obrigatorios->setWordWrap(true);
  // Rich text is fixed for the bold heading, which is why atualizar escapes the field labels
  // before putting them in.
  m_obrigatorios->setTextFormat(Qt::RichText);
  m_obrigatorios->hide();
  v->addWidget(m_obrigatorios);

  auto* barra = new QHBoxLayout;
  m_filtro = new QLineEdit;
  m_filtro->setPlaceholderText(QStringLiteral("Filtrar campos…"));
  m_filtro->setAccessibleName(QStringLiteral("Filtrar campos"));
  kit::ativarBotaoLimpar(m_filtro);
  m_filtro->setMaximumWidth(320);
  m_soNaoMapeados = new QCheckBox(QStringLiteral("Mostrar só os não mapeados"));
  m_soNaoMapeados->setAccessibleName(m_soNaoMapeados->text());
  m_colunas = new QLabel;
  m_colunas->setProperty("papel", "fraco");
  barra->addWidget(m_filtro);
  barra->addWidget(m_soNaoMapeados);
  barra->addStretch(1);
  barra->addWidget(m_colunas);
  v->addLayout(barra);

  m_modelo = new ModeloMapeamento(m_estado, this);
  m_tabela = new QTableView;
  m_tabela->setAccessibleName(QStringLiteral("Campos de destino"));
  m_tabela->setModel(m_modelo);
  m_tabela->setItemDelegate(new DelegadoMapeamento(m_tabela));
  kit::estilizarTabela(m_tabela);
  // Turns off the view's own ways of starting an edit; cliqueNaTabela is what opens the list, and
  // it can send tagged cells to the field editor instead.
  m_tabela->setEditTriggers(QAbstractItemView::NoEditTriggers);
  m_tabela->setSelectionMode(QAbstractItemView::NoSelection);
  m_tabela->verticalHeader()->setDefaultSectionSize(52);
  m_tabela->verticalHeader()->hide();
  auto* cab = m_tabela->horizontalHeader();
  cab->setSectionResizeMode(ModeloMapeamento::Campo, QHeaderView::Stretch);
  cab->setSectionResizeMode(ModeloMapeamento::Seta, QHeaderView::Fixed);
  cab->resizeSection(ModeloMapeamento::Seta, 36);
  cab->resizeSection(ModeloMapeamento::ColunaArquivo, 240);
  cab->resizeSection(ModeloMapeamento::Amostra, 180);
  cab->resizeSection(ModeloMapeamento::Confianca, 120);
  cab->resizeSection(ModeloMapeamento::Tratativas, 130);
  v->addWidget(m_tabela, 1);
  m_pilha->addWidget(pagina);

  // Each control sends the other's current value along, because definirFiltro replaces both
  // conditions at once.
  connect(m_filtro, &QLineEdit::textChanged, this,
          [this](const QString& t) { m_modelo->definirFiltro(t, m_soNaoMapeados->isChecked()); });
  connect(m_soNaoMapeados, &QCheckBox::toggled, this,
          [this](bool so) { m_modelo->definirFiltro(m_filtro->text(), so); });
  connect(m_remapear, &QPushButton::clicked, this, &TelaMapeamento::remapear);
  connect(m_tabela, &QTableView::clicked, this, &TelaMapeamento::cliqueNaTabela);
  connect(m_modelo, &ModeloMapeamento::colunaEscolhida, this, &TelaMapeamento::aprenderAlias);

  // Several changes in a row (a template applied, an editor's keystrokes) repaint once.
  // The rows point into the state's destination: they are listed again at once (a new
  // destination frees the old fields); the rest of the screen follows once per burst.
  m_assinatura = m_estado->assinar([this] {
    m_modelo->recarregar();
    agendarAtualizacao();
  });
  atualizar();
}

TelaMapeamento::~TelaMapeamento() {
  // The callback captures this, and the state is shared and can outlive the screen. Without the
  // cancellation a later change would call into a destroyed widget.
  m_estado->cancelarAssinatura(m_assinatura);
}

void TelaMapeamento::showEvent(QShowEvent* e) {
  QWidget::showEvent(e);
  abrir();
}

// Refreshes the screen, then starts the automatic mapping only if there is a destination, a source
// with headers and no mapping yet, so work already done is kept. When there is nothing to compute,
// aberta is emitted at once; while a computation is running, its own end reports instead.
void TelaMapeamento::abrir() {
  atualizar();
  const auto& estado = *m_estado;
  if (!estado.destino() || !estado.origem() || estado.origem()->cabecalhos().empty() ||
      !estado.mapeamentos().empty() || m_abrindo) {
    if (!m_abrindo) emit aberta();
    return;
  }
  // The learned aliases and the automatic mapping (a long computation for a wide file) are
  // made off the UI thread from copies; the core then applies the template or the suggestion
  // here, on the state's thread, if the destination and the source are still the same.
  m_abrindo = true;
  // Marks this request so that a late answer can be recognised. If this one is 1 and remapear then
  // raises the counter to 2, the answer carrying 1 is dropped.
  const int geracao = ++m_geracao;
  auto dados = shell::dadosSugestao(estado);
  auto banco = m_moldura.contexto().banco;
  // The lambda takes the dereferenced copy; the checks above have made sure that a destination and
  // a source exist. The second function runs back on the UI thread and may touch the state.
  emSegundoPlano(
      this, [banco, dados = *dados] { return sugestao(banco, dados); },
      [this, geracao, dados = *dados](Sugestao s) {
        // Cleared before the test for a stale answer; otherwise a dropped result would keep later
        // openings from ever starting again.
        m_abrindo = false;
        // A result that arrives after the user has left the step is not applied. The mapping stays
        // empty, so the next showing computes it again.
        if (geracao != m_geracao || !isVisible() || !shell::sugestaoAtual(*m_estado, dados)) return;
        if (s.erroAliases) falha(*s.erroAliases);
        const auto r = shell::mapearAoAbrir(*m_estado, std::move(s.mapeamentos));
        m_template->setVisible(r.mensagem.has_value());
        if (r.mensagem) m_template->setText(q(*r.mensagem));
        emit aberta();
      },
      [this, geracao](const QString& texto) {
        m_abrindo = false;
        if (geracao != m_geracao) return;
        falha(texto);
        emit aberta();
      });
}

// Unlike abrir, this replaces a mapping that already exists, and the result is applied even if the
// step has been hidden in the meantime.
void TelaMapeamento::remapear() {
  auto dados = shell::dadosSugestao(*m_estado);
  if (!dados) return;
  auto banco = m_moldura.contexto().banco;
  // Prevents a second request while this one runs. Both callbacks enable the button again before
  // anything else, so neither a stale result nor an error leaves it disabled.
  m_remapear->setEnabled(false);
  // Also invalidates a suggestion still being made by abrir, which would otherwise land on top of
  // this one.
  const int geracao = ++m_geracao;
  emSegundoPlano(
      this, [banco, dados = *dados] { return sugestao(banco, dados); },
      [this, geracao, dados = *dados](Sugestao s) {
        m_remapear->setEnabled(true);
        if (geracao != m_geracao || !shell::sugestaoAtual(*m_estado, dados)) return;
        if (s.erroAliases) falha(*s.erroAliases);
        shell::remapearAutomaticamente(*m_estado, std::move(s.mapeamentos));
        // The message described what abrir had applied, which has now been replaced.
        m_template->hide();
      },
      [this](const QString& texto) {
        m_remapear->setEnabled(true);
        falha(texto);
      });
}

// A timer of zero runs when control returns to the event loop, so ten state changes in one handler
// lead to a single atualizar. With this as context, the call is dropped if the screen is destroyed
// first.
void TelaMapeamento::agendarAtualizacao() {
  if (m_atualizacaoAgendada) return;
  m_atualizacaoAgendada = true;
  QTimer::singleShot(0, this, [this] {
    // Reset before the refresh, so that a change made during it can schedule another one.
    m_atualizacaoAgendada = false;
    atualizar();
  });
}

// Recomputes everything shown from the state, with no memory of the previous contents, so it can
// be called at any time and repeatedly. Without a destination or a source it stops after choosing
// the page, since the rest dereferences both.
void TelaMapeamento::atualizar() {
  const auto& estado = *m_estado;
  const bool pronto = estado.destino() && estado.origem();
  m_pilha->setCurrentIndex(pronto ? 1 : 0);
  if (!pronto) return;
  const auto n = shell::contarMapeamento(*estado.destino(), estado.mapeamentos());
  QString sub = QStringLiteral("%1 de %2 campos mapeados").arg(n.mapeados).arg(n.total);
  if (n.pendentes > 0) sub += QStringLiteral(" · %1 obrigatório(s) pendente(s)").arg(n.pendentes);
  m_subtitulo->setText(sub);
  if (n.obrigatoriosSemOrigem.empty()) {
    m_obrigatorios->hide();
  } else {
    QStringList rotulos;
    // The label interprets rich text: without escaping, a field label containing "<" would be read
    // as markup.
    for (const auto& r : n.obrigatoriosSemOrigem) rotulos << q(r).toHtmlEscaped();
    m_obrigatorios->setText(QStringLiteral("<b>Campos obrigatórios sem origem</b><br>") +
                            rotulos.join(QStringLiteral(", ")));
    m_obrigatorios->show();
  }
  m_colunas->setText(QStringLiteral("%1 colunas no arquivo").arg(estado.origem()->cabecalhos().size()));
  m_modelo->recarregar();
}

// The key is read through the clicked cell whatever its column, as PapelChave answers for the
// whole row. Clicks on the other columns do nothing.
void TelaMapeamento::cliqueNaTabela(const QModelIndex& indice) {
  const QString campo = indice.data(ModeloMapeamento::PapelChave).toString();
  if (indice.column() == ModeloMapeamento::Tratativas) {
    abrirEditor(campo);
  } else if (indice.column() == ModeloMapeamento::ColunaArquivo) {
    if (indice.flags() & Qt::ItemIsEditable) {
      // Opening the editor alone would take a second click to see the options, so the list is
      // dropped down right away. The editor is fetched back from the view because edit does not
      // return it.
      m_tabela->edit(indice);
      if (auto* combo = qobject_cast<QComboBox*>(m_tabela->indexWidget(indice))) combo->showPopup();
    } else {
      abrirEditor(campo);
    }
  }
}

// Keeps at most one field editor open: the previous one is closed before its pointer is replaced.
EditorCampo* TelaMapeamento::abrirEditor(const QString& campo) {
  if (m_editor) m_editor->fechar();
  m_editor = new EditorCampo(m_estado, campo.toStdString(), this);
  m_editor->abrir();
  return m_editor;
}

// Saves the header as an alias of the field for this destination. Everything the background thread
// needs is copied first, as the destination may change or go away meanwhile. Without a store
// nothing is saved, and a failure only shows a message: the mapping chosen on screen stays.
void TelaMapeamento::aprenderAlias(const QString& campo, const QString& cabecalho) {
  if (!m_estado->destino()) return;
  auto banco = m_moldura.contexto().banco;
  if (!banco) return;
  const std::string destino = m_estado->destino()->chave;
  emSegundoPlano(
      this,
      [banco, destino, campo = campo.toStdString(), cabecalho = cabecalho.toStdString()] {
        banco::aprenderAlias(banco(), destino, cabecalho, campo);
      },
      [] {}, [this](const QString& texto) { falha(texto); });
}

// The notification area is optional; without it the text is dropped.
void TelaMapeamento::falha(const QString& texto) {
  if (auto* n = m_moldura.contexto().notificacoes) n->notificar(texto, kit::TipoNotificacao::Erro);
}

// Hands over functions that build the screens, not the screens themselves, so nothing is created
// here. The parent passed to each one takes ownership of the widget by Qt's rules.
void registrarPassosMapeamento() {
  registrarPasso(shell::ChavePasso::Mapeamento,
                 [](Moldura& moldura, QWidget* pai) -> QWidget* { return new TelaMapeamento(moldura, pai); });
  registrarPasso(shell::ChavePasso::Tratativas,
                 [](Moldura& moldura, QWidget* pai) -> QWidget* { return new TelaVinculos(moldura, pai); });
  registrarPasso(shell::ChavePasso::Regras,
                 [](Moldura& moldura, QWidget* pai) -> QWidget* { return new TelaRegras(moldura, pai); });
}

}  // namespace quarvo::ui
