/*
 * Runs the wizard step where the user picks the destination of an import and prepares the file for
 * it. A press in the list, or a class picked in the combo box, is written to the shared import
 * state; the subscription made in the constructor then leads to lerEstado, which brings the panels
 * in line with that state. Class, template and availability lookups are handed to emSegundoPlano
 * and come back through callbacks that fill the widgets. Availability and template requests carry
 * a generation number, so an answer overtaken by a newer request is dropped. The search text
 * narrows the list without touching the choice.
 */
#include "ui/catalogo/tela_destino.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QShowEvent>
#include <QTimer>
#include <QVBoxLayout>
#include <charconv>
#include <chrono>

#include "nucleo/banco/templates.h"
#include "nucleo/catalogo/catalogo.h"
#include "nucleo/comum/texto.h"
#include "nucleo/shell/importacao_provider.h"
#include "ui/catalogo/lista_destinos.h"
#include "ui/kit/acessibilidade.h"
#include "ui/kit/cores.h"
#include "ui/kit/estado_vazio.h"
#include "ui/kit/etiquetas.h"
#include "ui/kit/icones.h"
#include "ui/kit/pagina_rolavel.h"
#include "ui/kit/painel.h"
#include "ui/kit/segundo_plano.h"
#include "ui/kit/texto.h"
#include "ui/leitura/botao_baixar_modelo.h"
#include "ui/shell/moldura.h"

namespace quarvo::ui {

namespace {

using kit::milhares;
using kit::q;

// A button whose face is laid out by its own layout (title row, text lines): it is sized by
// that layout, and stays a real button for the keyboard and screen readers.
class BotaoComposto : public QPushButton {
 public:
  // The layout has to be installed here: the size overrides and caixa() dereference it without a
  // check, and caixa() casts it to QVBoxLayout, so replacing it with another kind of layout would
  // break them.
  explicit BotaoComposto(QWidget* pai) : QPushButton(pai) {
    setProperty("variante", "opcao");
    setCursor(Qt::PointingHandCursor);
    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(12, 10, 12, 10);
    v->setSpacing(4);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
  }
  // QPushButton works out its size from its own text and icon, which stay empty here, so without
  // these overrides the labels inside would be cut off. The height-for-width pair lets a wrapped
  // line make the button taller as its column narrows.
  QSize sizeHint() const override { return layout()->sizeHint(); }
  QSize minimumSizeHint() const override { return layout()->minimumSize(); }
  bool hasHeightForWidth() const override { return layout()->hasHeightForWidth(); }
  int heightForWidth(int w) const override { return layout()->totalHeightForWidth(w); }
  QVBoxLayout* caixa() const { return static_cast<QVBoxLayout*>(layout()); }

  // Adds one text line under what is already there. A papel of nullptr leaves the label with the
  // default style; quebra turns on word wrap, which makes the button's height depend on its width.
  QLabel* linha(const QString& texto, const char* papel, bool quebra = false) {
    auto* l = new QLabel(texto, this);
    if (papel) l->setProperty("papel", papel);
    l->setWordWrap(quebra);
    // Lets presses and hovering on the text go to the button underneath instead of stopping at the
    // label.
    l->setAttribute(Qt::WA_TransparentForMouseEvents);
    caixa()->addWidget(l);
    return l;
  }
  // The title in bold with a tag after it (hidden until given a text).
  std::pair<QLabel*, kit::Tag*> titulo(const QString& texto, kit::Tom tom) {
    auto* h = new QHBoxLayout();
    h->setSpacing(8);
    auto* l = new QLabel(texto, this);
    l->setProperty("papel", "forte");
    l->setAttribute(Qt::WA_TransparentForMouseEvents);
    h->addWidget(l);
    auto* tag = new kit::Tag(QString(), tom, this);
    tag->setAttribute(Qt::WA_TransparentForMouseEvents);
    tag->hide();
    h->addWidget(tag);
    // The stretch takes the spare width, keeping the tag right after the title instead of at the
    // far edge.
    h->addStretch(1);
    caixa()->addLayout(h);
    return {l, tag};
  }
};

// Accepts an id sent as a JSON integer or as text that is a whole decimal number. "12" gives 12;
// "12a" gives nothing, because parsing stops before the end of the text; an empty text, a leading
// space or a number too big for 64 bits also gives nothing, as do null and fractional numbers.
std::optional<std::int64_t> idTurma(const nlohmann::ordered_json& id) {
  if (id.is_number_integer()) return id.get<std::int64_t>();
  if (id.is_string()) {
    const std::string s = id.get<std::string>();
    std::int64_t v = 0;
    const auto [fim, erro] = std::from_chars(s.data(), s.data() + s.size(), v);
    if (erro == std::errc() && fim == s.data() + s.size()) return v;
  }
  return std::nullopt;
}

}  // namespace

// Builds the widgets once, with the panels that depend on a destination hidden; lerEstado shows
// and fills them later.
TelaDestino::TelaDestino(Moldura& moldura, QWidget* pai)
    : QWidget(pai), m_moldura(moldura), m_estado(moldura.contexto().estado) {
  setObjectName(QStringLiteral("TelaDestino"));
  // A context without a state gets a private one, so the rest of the class can use m_estado
  // without checking it.
  if (!m_estado) m_estado = std::make_shared<shell::ImportacaoProvider>();
  const kit::PaginaRolavel corpo = kit::paginaRolavel(this, {32, 24, 32, 32}, 16);
  QWidget* coluna = corpo.coluna;
  QVBoxLayout* v = corpo.layout;

  auto* titulo = new QLabel(QStringLiteral("Para onde vão os dados"), coluna);
  titulo->setProperty("papel", "titulo");
  v->addWidget(titulo);
  // These totals describe the whole catalog and are computed once; a search does not change them.
  const auto est = catalogo::estatisticasCatalogo(m_estado->catalogo());
  m_subtitulo = new QLabel(QStringLiteral("%1 destinos em %2 módulos, %3 campos mapeáveis")
                               .arg(milhares(est.destinos), milhares(est.modulos), milhares(est.campos)),
                           coluna);
  m_subtitulo->setProperty("papel", "suave");
  v->addWidget(m_subtitulo);

  m_busca = new QLineEdit(coluna);
  m_busca->setObjectName(QStringLiteral("BuscaDestino"));
  m_busca->setPlaceholderText(
      QStringLiteral("Buscar destino, módulo ou campo (ex.: CPF, parcela, fornecedor)"));
  kit::nomearPeloPlaceholder(m_busca);
  // The clear button only shows once there is text; its icon takes a few ms to make, so it
  // is made a moment after the step opens, in a turn of its own.
  QTimer::singleShot(std::chrono::milliseconds(60), m_busca, [b = m_busca] { kit::ativarBotaoLimpar(b); });
  // Qt draws the magnifier as a button: it needs a name too.
  m_busca->addAction(kit::iconeDe(kit::Icone::Buscar, QColor(128, 128, 140), 16), QLineEdit::LeadingPosition)
      ->setText(QStringLiteral("Buscar"));
  connect(m_busca, &QLineEdit::textChanged, this, [this](const QString& t) { filtrar(t); });
  v->addWidget(m_busca);

  // Class scope of the chosen destination.
  m_escopo = new kit::Painel(QStringLiteral("Escopo da importação"), coluna);
  m_escopo->setObjectName(QStringLiteral("PainelEscopo"));
  m_rotuloTurma = new QLabel(m_escopo);
  m_rotuloTurma->setProperty("papel", "forte");
  m_escopo->conteudo()->addWidget(m_rotuloTurma);
  m_turmas = new QComboBox(m_escopo);
  m_turmas->setObjectName(QStringLiteral("SeletorTurma"));
  m_turmas->setMinimumWidth(360);
  m_turmas->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
  m_rotuloTurma->setBuddy(m_turmas);
  m_escopo->conteudo()->addWidget(m_turmas);
  auto* ajudaTurma =
      new QLabel(QStringLiteral("Todos os registros deste arquivo serão vinculados a esta turma."), m_escopo);
  ajudaTurma->setProperty("papel", "fraco");
  m_escopo->conteudo()->addWidget(ajudaTurma);
  // activated is emitted for the user's picks and not for setCurrentIndex, so sincronizarTurma can
  // move the selection without writing back to the state.
  connect(m_turmas, &QComboBox::activated, this, [this](int i) {
    const QVariant dado = m_turmas->itemData(i);
    // The "Selecione a turma…" row carries no data; picking it clears both the id and the name of
    // the class.
    if (!dado.isValid()) {
      m_estado->definirTurma(std::nullopt, std::nullopt);
      return;
    }
    // The item data is a position in m_listaTurmas, not a combo row: classes without a numeric id
    // are left out of the combo, so the two can differ.
    const auto& t = m_listaTurmas.at(static_cast<std::size_t>(dado.toInt()));
    m_estado->definirTurma(idTurma(t.id), api::limparNomeTurma(t.nome));
  });
  m_escopo->hide();
  v->addWidget(m_escopo);

  m_caixaAviso = new QFrame(coluna);
  m_caixaAviso->setProperty("papel", "caixaAviso");
  auto* la = new QHBoxLayout(m_caixaAviso);
  la->setContentsMargins(12, 10, 12, 10);
  auto* iconeAviso = new QLabel(m_caixaAviso);
  kit::iconeNoTema(iconeAviso, kit::Icone::Aviso, kit::Cor::Aviso, 18);
  la->addWidget(iconeAviso, 0, Qt::AlignTop);
  m_aviso = new QLabel(m_caixaAviso);
  m_aviso->setObjectName(QStringLiteral("AvisoDestino"));
  m_aviso->setWordWrap(true);
  la->addWidget(m_aviso, 1);
  m_caixaAviso->hide();
  v->addWidget(m_caixaAviso);

  // How to prepare the file: the model spreadsheet and the saved templates.
  m_preparo = new kit::Painel(QString(), coluna);
  m_preparo->setObjectName(QStringLiteral("PainelPreparo"));
  auto* linhaModelo = new QHBoxLayout();
  linhaModelo->setSpacing(16);
  m_modelo = new BotaoBaixarModelo(m_preparo);
  linhaModelo->addWidget(m_modelo, 0, Qt::AlignTop);
  m_textoModelo = new QLabel(m_preparo);
  m_textoModelo->setProperty("papel", "suave");
  m_textoModelo->setWordWrap(true);
  linhaModelo->addWidget(m_textoModelo, 1);
  m_preparo->conteudo()->addLayout(linhaModelo);
  m_areaTemplates = new QWidget(m_preparo);
  auto* vt = new QVBoxLayout(m_areaTemplates);
  vt->setContentsMargins(0, 8, 0, 0);
  vt->setSpacing(8);
  auto* rotuloTemplates = new QLabel(QStringLiteral("Templates salvos para este destino"), m_areaTemplates);
  rotuloTemplates->setProperty("papel", "forte");
  vt->addWidget(rotuloTemplates);
  auto* ajudaTemplates = new QLabel(
      QStringLiteral(
          "Um template guarda a configuração inteira de uma importação que já deu certo: de qual "
          "coluna sai cada campo, as regras e os filtros. Serve para a planilha que se repete  a do "
          "mês seguinte entra sem refazer o mapeamento. O vínculo é pelo nome da coluna, então a "
          "ordem pode mudar."),
      m_areaTemplates);
  ajudaTemplates->setProperty("papel", "fraco");
  ajudaTemplates->setWordWrap(true);
  vt->addWidget(ajudaTemplates);
  m_gradeTemplates = new QGridLayout();
  m_gradeTemplates->setSpacing(8);
  vt->addLayout(m_gradeTemplates);
  m_areaTemplates->hide();
  m_preparo->conteudo()->addWidget(m_areaTemplates);
  m_preparo->hide();
  v->addWidget(m_preparo);

  m_destinos = new ModeloDestinos(this);
  m_listaDestinos = new ListaDestinos(coluna);
  m_listaDestinos->setObjectName(QStringLiteral("ListaDestinos"));
  m_listaDestinos->setAccessibleName(QStringLiteral("Destinos"));
  m_listaDestinos->setModel(m_destinos);
  connect(m_listaDestinos, &ListaDestinos::destinoAcionado, this, &TelaDestino::escolher);
  v->addWidget(m_listaDestinos);
  m_vazio = new kit::EstadoVazio(
      kit::Icone::Buscar, QStringLiteral("Nenhum destino encontrado"),
      QStringLiteral("Tente outro termo, como \"formando\", \"parcela\" ou \"produto\"."), coluna);
  m_vazio->setObjectName(QStringLiteral("DestinoVazio"));
  m_vazio->hide();
  v->addWidget(m_vazio);
  v->addStretch(1);

  // Fills the list with the whole catalog. It uses the model, the view and the empty notice, so it
  // has to come after all three are created.
  filtrar(QString());
  // The subscription covers later changes; the direct call after it picks up a destination the
  // state may already hold when the step is built.
  m_assinatura = m_estado->assinar([this] { lerEstado(); });
  lerEstado();
}

TelaDestino::~TelaDestino() {
  // The callback captures this, and the state is shared and can outlive the screen, so the
  // subscription has to end here.
  m_estado->cancelarAssinatura(m_assinatura);
}

QWidget* TelaDestino::painelEscopo() const {
  return m_escopo;
}
QWidget* TelaDestino::painelPreparo() const {
  return m_preparo;
}

// Rebuilds the list at each change of the search text; an empty text is how the constructor asks
// for everything. The list and the "nothing found" notice are switched together so that exactly
// one is set visible.
void TelaDestino::filtrar(const QString& busca) {
  auto grupos =
      catalogo::agruparCatalogo(catalogo::filtrarCatalogo(m_estado->catalogo(), busca.toStdString()));
  const bool vazio = grupos.empty();
  m_destinos->mostrar(std::move(grupos));
  m_listaDestinos->setVisible(!vazio);
  m_vazio->setVisible(vazio);
}

QStringList TelaDestino::gruposVisiveis() const {
  return m_destinos->grupos();
}

QStringList TelaDestino::destinosVisiveis() const {
  return m_destinos->chaves();
}

QModelIndex TelaDestino::indiceDestino(const QString& chave) const {
  return m_destinos->indiceDestino(chave.toStdString());
}

void TelaDestino::escolher(const QModelIndex& indice) {
  // The highlight follows the state (lerEstado), not the press.
  const catalogo::Destino* d = m_destinos->destino(indice);
  // Headings give no destination, and unavailable ones are filtered out through the model's flags.
  if (!d || !(m_destinos->flags(indice) & Qt::ItemIsEnabled)) return;
  // Choosing the current destination again leaves the state alone.
  if (m_estado->destino() && m_estado->destino()->chave == d->chave) return;
  m_estado->selecionarDestino(*d);
}

void TelaDestino::showEvent(QShowEvent* e) {
  QWidget::showEvent(e);
  // A spontaneous show comes from the window system, such as restoring a minimized window.
  // Skipping it avoids stealing the focus and repeating the requests.
  if (e->spontaneous()) return;
  m_busca->setFocus();
  carregarDisponibilidade();
  // lerEstado loads templates only when the destination changes, so coming back to the step with
  // the same one needs this reload to see templates saved meanwhile.
  if (m_estado->destino()) carregarTemplates();
}

// Can run for any change of the state, so the highlight and the class are synced each time, while
// the panels and the template load sit behind a comparison of destination keys. Without it,
// picking a class would clear and reload the templates.
void TelaDestino::lerEstado() {
  const auto& destino = m_estado->destino();
  const std::optional<std::string> chave = destino ? std::optional(destino->chave) : std::nullopt;
  m_destinos->definirEscolhido(chave);

  if (chave != m_destinoMostrado) {
    m_destinoMostrado = chave;
    const bool comEscopo = destino && destino->escopo;
    m_escopo->setVisible(comEscopo);
    if (comEscopo) {
      // Any scope value other than "obrigatorio" is labelled optional.
      m_rotuloTurma->setText(QStringLiteral("Turma ") + (destino->escopo->turma == "obrigatorio"
                                                             ? QStringLiteral("(obrigatória)")
                                                             : QStringLiteral("(opcional)")));
      m_turmas->setAccessibleName(m_rotuloTurma->text());
      // Classes are kept between destinations. A failed or empty load leaves the list empty, so
      // the next destination with a scope tries again.
      if (m_listaTurmas.empty()) carregarTurmas();
    }
    m_caixaAviso->setVisible(destino && destino->aviso);
    m_aviso->setText(destino && destino->aviso ? q(*destino->aviso) : QString());
    m_preparo->setVisible(destino.has_value());
    m_modelo->definirDestino(destino);
    if (destino) {
      m_preparo->titulo()->setText(QStringLiteral("Como preparar o arquivo de %1").arg(q(destino->nome)));
      m_preparo->titulo()->show();
      m_textoModelo->setText(
          QStringLiteral(
              "O modelo é uma planilha em branco com as %1 colunas deste destino, uma linha de "
              "exemplo e uma aba de instruções explicando o formato de cada campo. Preencha, salve e "
              "volte aqui: como os nomes das colunas já são os que o app reconhece, o mapeamento vem "
              "pronto.")
              .arg(milhares(destino->campos.size())));
    }
    // Removes the previous destination's templates at once, so they cannot be clicked while the
    // new list loads, or remain when there is no database to load from.
    aplicarTemplates({});
    if (destino) carregarTemplates();
  }
  sincronizarTurma();
}

// Asks the server which destinations are unavailable, each time the step is shown. Without a
// client the list stays as it is.
void TelaDestino::carregarDisponibilidade() {
  api::ClienteApi* cliente = m_moldura.contexto().cliente;
  if (!cliente) return;
  const int geracao = ++m_geracaoDisponibilidade;
  auto aplicar = [this, geracao](std::set<std::string, std::less<>> indisponiveis) {
    if (geracao != m_geracaoDisponibilidade) return;
    m_destinos->definirIndisponiveis(std::move(indisponiveis));
    emit disponibilidadeAplicada();
  };
  // A failure applies an empty set: no destination is disabled just because the server could not
  // be asked.
  emSegundoPlano(
      this, [cliente] { return api::destinosIndisponiveis(api::consultarCatalogoServidor(*cliente)); },
      aplicar, [aplicar](const QString&) { aplicar({}); });
}

void TelaDestino::carregarTurmas() {
  api::ClienteApi* cliente = m_moldura.contexto().cliente;
  // Switching between two destinations with a scope during a load does not start a second one.
  // aplicarTurmas lowers the flag on success and on failure alike, so a later retry stays
  // possible.
  if (!cliente || m_carregandoTurmas) return;
  m_carregandoTurmas = true;
  emSegundoPlano(
      this, [cliente] { return api::listarTurmas(*cliente); },
      [this](std::vector<api::Turma> turmas) { aplicarTurmas(std::move(turmas)); },
      [this](const QString&) { aplicarTurmas({}); });
}

// Replaces the list and the combo rows together, since each row's data is a position in that list.
// With ids 10, "abc" and 12, rows 1 and 2 carry positions 0 and 2.
void TelaDestino::aplicarTurmas(std::vector<api::Turma> turmas) {
  m_carregandoTurmas = false;
  m_listaTurmas = std::move(turmas);
  m_turmas->clear();
  m_turmas->addItem(QStringLiteral("Selecione a turma…"));
  for (std::size_t i = 0; i < m_listaTurmas.size(); ++i) {
    // A class whose id is not a number cannot be recorded in the wizard.
    if (!idTurma(m_listaTurmas[i].id)) continue;
    m_turmas->addItem(q(api::rotuloTurma(m_listaTurmas[i])), static_cast<int>(i));
  }
  // The state may have held a class before the list arrived; only now can its row be found.
  sincronizarTurma();
  emit turmasAplicadas();
}

// Selects the row of the class in the state. Row 0, the placeholder, stands for no class and also
// for one that is not among the rows, for instance while they are still loading.
void TelaDestino::sincronizarTurma() {
  if (m_turmas->count() == 0) m_turmas->addItem(QStringLiteral("Selecione a turma…"));
  int indice = 0;
  if (const auto& id = m_estado->turmaId()) {
    // Starts at 1 because the placeholder has no position in m_listaTurmas.
    for (int i = 1; i < m_turmas->count(); ++i) {
      const auto& t = m_listaTurmas.at(static_cast<std::size_t>(m_turmas->itemData(i).toInt()));
      if (idTurma(t.id) == id) indice = i;
    }
  }
  if (m_turmas->currentIndex() != indice) m_turmas->setCurrentIndex(indice);
}

void TelaDestino::carregarTemplates() {
  const auto& destino = m_estado->destino();
  auto banco = m_moldura.contexto().banco;
  if (!destino || !banco) return;
  const int geracao = ++m_geracaoTemplates;
  // Copied because the work runs later, when the state may already hold another destination.
  const std::string chave = destino->chave;
  auto aplicar = [this, geracao](std::vector<banco::Template> lista) {
    if (geracao != m_geracaoTemplates) return;
    aplicarTemplates(std::move(lista));
    emit templatesAplicados();
  };
  emSegundoPlano(
      this, [banco, chave] { return banco::listarTemplates(banco(), chave); }, aplicar,
      [aplicar](const QString&) { aplicar({}); });  // a list that fails to load shows none
}

// Rebuilds the template buttons from scratch; an empty list clears the grid and hides the whole
// area.
void TelaDestino::aplicarTemplates(std::vector<banco::Template> templates) {
  m_templates = std::move(templates);
  // deleteLater keeps each button alive until control is back in the event loop, so a rebuild
  // reached from a button's own click does not destroy it in the middle of its signal. The loop
  // below frees only the layout items, not the buttons.
  for (QPushButton* b : m_botoesTemplates) b->deleteLater();
  m_botoesTemplates.clear();
  while (QLayoutItem* it = m_gradeTemplates->takeAt(0)) delete it;
  int i = 0;
  for (const auto& t : m_templates) {
    auto* b = new BotaoComposto(m_areaTemplates);
    b->setObjectName(QStringLiteral("Template_%1").arg(t.id));
    const auto [titulo, tag] = b->titulo(q(t.nome), kit::Tom::Marca);
    if (t.favorito) {
      tag->setText(QStringLiteral("Favorito"));
      tag->show();
    }
    // The description is preferred; a missing or empty one is replaced by the number of uses.
    const QString linha = t.descricao && !t.descricao->empty()
                              ? q(*t.descricao)
                              : QStringLiteral("Usado %1x").arg(milhares(static_cast<std::size_t>(t.usos)));
    b->linha(linha, "fraco", true);
    // The button has no text of its own, so a screen reader would find it nameless without this.
    b->setAccessibleName(q(t.nome));
    b->setAccessibleDescription((t.favorito ? QStringLiteral("Favorito · ") : QString()) + linha);
    const QString id = QString::number(t.id);
    connect(b, &QPushButton::clicked, this, [this, id] { m_moldura.usarTemplate(id); });
    // Fills three columns row by row: the fifth template has i = 4 and lands in row 1, column 1.
    m_gradeTemplates->addWidget(b, i / 3, i % 3);
    m_botoesTemplates << b;
    ++i;
  }
  // Equal stretch on all three columns, even the empty ones, so that a single template takes about
  // a third of the width instead of all of it.
  for (int c = 0; c < 3; ++c) m_gradeTemplates->setColumnStretch(c, 1);
  m_areaTemplates->setVisible(!m_templates.empty());
}

}  // namespace quarvo::ui
