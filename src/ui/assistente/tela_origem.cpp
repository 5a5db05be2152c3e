/*
 * Lets the user pick a data file by dialog or drop, adjust how it is read and see its first rows
 * as understood. A pick runs two background jobs in turn: one yields a configuration and raw
 * lines, the other opens the source and its sample. Both take a number from m_geracao, and a
 * result whose number is no longer the latest is dropped. Edits in the controls go through
 * mudarOpcao, which stores a new configuration in the shared wizard state and reopens. State
 * notifications arrive at estadoMudou, and atualizar redraws the widgets from the state with the
 * reading controls' signals blocked, so a redraw is not taken for an edit.
 */
#include "ui/assistente/tela_origem.h"
#include "ui/leitura/botao_baixar_modelo.h"

#include <QComboBox>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QStyle>
#include <QTableView>
#include <QUrl>
#include <QVBoxLayout>
#include <algorithm>

#include "nucleo/comum/tamanho.h"
#include "nucleo/comum/texto.h"
#include "nucleo/leitura/formatos.h"
#include "nucleo/shell/fluxo_importacao.h"
#include "nucleo/shell/importacao_provider.h"
#include "ui/assistente/editor_layout_posicional.h"
#include "ui/assistente/modelo_amostra.h"
#include "ui/kit/caixa_numero.h"
#include "ui/kit/cores.h"
#include "ui/kit/estilo.h"
#include "ui/kit/icones.h"
#include "ui/kit/notificacoes.h"
#include "ui/kit/pagina_rolavel.h"
#include "ui/kit/painel.h"
#include "ui/kit/segundo_plano.h"
#include "ui/kit/spinner.h"
#include "ui/kit/tabela.h"
#include "ui/kit/texto.h"

namespace quarvo::ui {

namespace {

using kit::q;

// Returns a reference to one function-local static, so definirDialogoAbrir can replace the dialog
// by assignment and each TelaOrigem in the process sees the replacement.
TelaOrigem::DialogoAbrir& dialogoAbrir() {
  static TelaOrigem::DialogoAbrir d = [](QWidget* pai, const QString& filtro) {
    return QFileDialog::getOpenFileNames(pai, QStringLiteral("Escolher arquivo"), QString(), filtro);
  };
  return d;
}

// The separator choices, in menu order.
struct OpcaoSeparador {
  const char* valor;
  const char* rotulo;
};
// The values go into ConfigOrigem::delimitador as they are. "auto" must stay in the list, because
// atualizarLeitura selects it when the configuration has no delimiter or an empty one.
constexpr OpcaoSeparador kSeparadores[] = {
    {"auto", "Detectar"}, {";", "Ponto e vírgula ( ; )"}, {",", "Vírgula ( , )"},
    {"\t", "Tabulação"},  {"|", "Barra vertical ( | )"},
};

// Selects the item holding `valor`; a value the list lacks is added, so that what is shown is
// what the settings hold.
void selecionar(QComboBox* c, const QString& valor, const QString& rotuloNovo = {}) {
  int i = c->findData(valor);
  if (i < 0) {
    // The new item stays in the list, so later calls find it. With the five separators above, a
    // configured "~" is added at index 5 and selected there; the next redraw gets 5 straight from
    // findData.
    c->addItem(rotuloNovo.isEmpty() ? valor : rotuloNovo, valor);
    i = c->count() - 1;
  }
  c->setCurrentIndex(i);
}

// Reads the stored value, not the visible label. With nothing selected the data is an invalid
// QVariant, which gives an empty string.
QString dadoAtual(const QComboBox* c) {
  return c->currentData().toString();
}

}  // namespace

// The large choose area: a click, Enter (or Space) or a file dropped on it chooses a file.
class AreaEscolha : public QFrame {
 public:
  explicit AreaEscolha(QWidget* pai) : QFrame(pai) {
    setObjectName(QStringLiteral("AreaEscolha"));
    setProperty("papel", "areaEscolha");
    setCursor(Qt::PointingHandCursor);
    // Strong focus lets the area be reached by Tab as well as by click; without it keyPressEvent
    // would not get Enter or Space.
    setFocusPolicy(Qt::StrongFocus);
    setAcceptDrops(true);
    setAccessibleName(QStringLiteral("Escolher arquivo"));
    setAccessibleDescription(
        QStringLiteral("Abre a escolha do arquivo; também aceita um arquivo arrastado até aqui"));
    setMinimumHeight(190);
    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(24, 28, 24, 28);
    v->setSpacing(10);
    v->addStretch(1);
    auto* icone = new QLabel(this);
    icone->setAlignment(Qt::AlignCenter);
    kit::iconeNoTema(icone, kit::Icone::Enviar, kit::Cor::Marca, 34);
    v->addWidget(icone);
    auto* linha = new QHBoxLayout();
    linha->addStretch(1);
    m_spinner = new kit::Spinner(18, this);
    m_spinner->hide();
    linha->addWidget(m_spinner);
    auto* titulo = new QLabel(QStringLiteral("Escolher arquivo"), this);
    titulo->setProperty("papel", "subtitulo");
    linha->addWidget(titulo);
    linha->addStretch(1);
    v->addLayout(linha);
    auto* nota = new QLabel(
        QStringLiteral("Arquivos grandes são lidos por partes, sem carregar tudo na memória"), this);
    nota->setProperty("papel", "suave");
    nota->setAlignment(Qt::AlignCenter);
    nota->setWordWrap(true);
    v->addWidget(nota);
    v->addStretch(1);
  }

  // Set by TelaOrigem after construction. Either may be empty, so the event handlers test them
  // before calling.
  std::function<void()> aoEscolher;
  std::function<void(const QString&)> aoSoltar;

  void definirOcupado(bool sim) { m_spinner->setVisible(sim); }

 protected:
  void mouseReleaseEvent(QMouseEvent* e) override {
    // Acting on release inside the area, not on press, lets the user back out by dragging the
    // pointer off before letting go.
    if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint()) && aoEscolher) aoEscolher();
  }
  void keyPressEvent(QKeyEvent* e) override {
    if ((e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter || e->key() == Qt::Key_Space) &&
        aoEscolher) {
      aoEscolher();
      return;
    }
    // Other keys go to the base class, which ignores them so that they can travel on to the parent
    // widget.
    QFrame::keyPressEvent(e);
  }
  // Qt delivers a drop only to a widget that accepted the drag, so a drag without a local file is
  // left unaccepted and gets no highlight.
  void dragEnterEvent(QDragEnterEvent* e) override {
    if (!primeiroArquivo(e->mimeData()).isEmpty()) {
      e->acceptProposedAction();
      destacar(true);
    }
  }
  void dragLeaveEvent(QDragLeaveEvent*) override { destacar(false); }
  void dropEvent(QDropEvent* e) override {
    // A drop ends the drag without a leave event, so the highlight has to be cleared here too,
    // before the early return.
    destacar(false);
    const QString caminho = primeiroArquivo(e->mimeData());
    if (caminho.isEmpty()) return;
    e->acceptProposedAction();
    if (aoSoltar) aoSoltar(caminho);
  }

 private:
  // Takes the first local file and ignores the rest: a drag holding a web link followed by two
  // files yields the path of the first of those files. An empty result means there is nothing
  // usable.
  static QString primeiroArquivo(const QMimeData* dados) {
    if (!dados || !dados->hasUrls()) return {};
    for (const QUrl& u : dados->urls())
      if (u.isLocalFile()) return u.toLocalFile();
    return {};
  }
  void destacar(bool sim) { kit::definirPropriedadeEstilo(this, "arrastando", sim); }
  kit::Spinner* m_spinner;
};

// Replaces the dialog for every instance of the screen, not just one. The function must be
// callable, since escolherArquivo calls it without testing it; returning an empty list stands for
// a cancelled dialog.
void TelaOrigem::definirDialogoAbrir(DialogoAbrir dialogo) {
  dialogoAbrir() = std::move(dialogo);
}

// Builds the name filter in the form Qt expects, patterns split by spaces inside parentheses:
// extensions "csv" and "txt" would give "Arquivos de dados (*.csv *.txt)".
QString TelaOrigem::filtroArquivos() {
  QStringList padroes;
  for (const auto& e : leitura::extensoesAceitas()) padroes << QStringLiteral("*.") + q(e);
  return QStringLiteral("Arquivos de dados (%1)").arg(padroes.join(QLatin1Char(' ')));
}

// Builds every widget once; later only visibility and contents change. A null state is replaced by
// a private one, so m_estado can be used without null tests. m_vigente is held by shared_ptr
// because background jobs keep reading it after the screen may be gone.
TelaOrigem::TelaOrigem(std::shared_ptr<shell::ImportacaoProvider> estado, kit::Notificacoes* notificacoes,
                       QWidget* pai)
    : QWidget(pai),
      m_estado(estado ? std::move(estado) : std::make_shared<shell::ImportacaoProvider>()),
      m_notificacoes(notificacoes),
      m_vigente(std::make_shared<std::atomic<int>>(0)) {
  setObjectName(QStringLiteral("TelaOrigem"));
  const kit::PaginaRolavel corpo = kit::paginaRolavel(this, {32, 24, 32, 32}, 16);
  QWidget* coluna = corpo.coluna;
  QVBoxLayout* v = corpo.layout;

  // Title row.
  auto* topo = new QHBoxLayout();
  auto* titulos = new QVBoxLayout();
  titulos->setSpacing(4);
  auto* titulo = new QLabel(QStringLiteral("De onde vêm os dados"), coluna);
  titulo->setProperty("papel", "titulo");
  titulos->addWidget(titulo);
  m_subtitulo =
      new QLabel(QStringLiteral("CSV, TXT (delimitado ou posicional), Excel, ODS, JSON e JSONL"), coluna);
  m_subtitulo->setProperty("papel", "suave");
  titulos->addWidget(m_subtitulo);
  topo->addLayout(titulos, 1);
  m_trocar = new QPushButton(QStringLiteral("Trocar arquivo"), coluna);
  m_trocar->setObjectName(QStringLiteral("BotaoTrocarArquivo"));
  m_trocar->setAccessibleName(QStringLiteral("Trocar arquivo"));
  m_trocar->setCursor(Qt::PointingHandCursor);
  kit::iconeNoTema(m_trocar, kit::Icone::Arquivo, kit::Cor::Texto, 16);
  connect(m_trocar, &QPushButton::clicked, this, &TelaOrigem::escolherArquivo);
  topo->addWidget(m_trocar, 0, Qt::AlignTop);
  v->addLayout(topo);

  // Without a file: the choose area and, with a destination, the model's information box.
  m_area = new AreaEscolha(coluna);
  m_area->aoEscolher = [this] { escolherArquivo(); };
  m_area->aoSoltar = [this](const QString& caminho) { abrirArquivo(caminho); };
  v->addWidget(m_area);

  m_caixaInfo = new QFrame(coluna);
  m_caixaInfo->setObjectName(QStringLiteral("CaixaModelo"));
  m_caixaInfo->setProperty("papel", "caixaInfo");
  auto* info = new QHBoxLayout(m_caixaInfo);
  info->setContentsMargins(16, 12, 12, 12);
  info->setSpacing(12);
  auto* iconeInfo = new QLabel(m_caixaInfo);
  kit::iconeNoTema(iconeInfo, kit::Icone::Info, kit::Cor::Marca, 18);
  info->addWidget(iconeInfo, 0, Qt::AlignTop);
  m_textoInfo = new QLabel(m_caixaInfo);
  m_textoInfo->setTextFormat(Qt::RichText);
  m_textoInfo->setWordWrap(true);
  info->addWidget(m_textoInfo, 1);
  m_botaoModelo = new BotaoBaixarModelo(m_caixaInfo);
  info->addWidget(m_botaoModelo, 0, Qt::AlignVCenter);
  v->addWidget(m_caixaInfo);

  // With a file: the file line.
  m_linhaArquivo = new QFrame(coluna);
  m_linhaArquivo->setObjectName(QStringLiteral("LinhaArquivo"));
  m_linhaArquivo->setProperty("papel", "painel");
  auto* linha = new QHBoxLayout(m_linhaArquivo);
  linha->setContentsMargins(16, 12, 16, 12);
  linha->setSpacing(12);
  auto* iconeArquivo = new QLabel(m_linhaArquivo);
  kit::iconeNoTema(iconeArquivo, kit::Icone::Arquivo, kit::Cor::Marca, 22);
  linha->addWidget(iconeArquivo);
  auto* textos = new QVBoxLayout();
  textos->setSpacing(2);
  m_nome = new QLabel(m_linhaArquivo);
  m_nome->setObjectName(QStringLiteral("NomeArquivo"));
  m_nome->setProperty("papel", "forte");
  m_nome->setTextInteractionFlags(Qt::TextSelectableByMouse);
  textos->addWidget(m_nome);
  m_detalhes = new QLabel(m_linhaArquivo);
  m_detalhes->setObjectName(QStringLiteral("DetalhesArquivo"));
  m_detalhes->setProperty("papel", "suave");
  textos->addWidget(m_detalhes);
  linha->addLayout(textos, 1);
  m_spinner = new kit::Spinner(18, m_linhaArquivo);
  m_spinner->setAccessibleName(QStringLiteral("Lendo o arquivo"));
  m_spinner->hide();
  linha->addWidget(m_spinner);
  v->addWidget(m_linhaArquivo);

  m_caixaErro = new QLabel(coluna);
  m_caixaErro->setObjectName(QStringLiteral("CaixaErro"));
  m_caixaErro->setProperty("papel", "caixaErro");
  m_caixaErro->setWordWrap(true);
  m_caixaErro->setTextInteractionFlags(Qt::TextSelectableByMouse);
  v->addWidget(m_caixaErro);

  montarLeitura(coluna);
  v->addWidget(m_painelLeitura);

  m_editor = new EditorLayoutPosicional(coluna);
  // The positional layout takes the same path as the other options. The lambda given to mudarOpcao
  // captures by reference, which holds because mudarOpcao calls it before returning.
  m_editor->aoMudar = [this](const std::vector<leitura::ColunaPosicional>& layout) {
    mudarOpcao([&](leitura::ConfigOrigem& c) { c.colunasPosicionais = layout; });
  };
  v->addWidget(m_editor);

  m_painelAmostra = new kit::Painel(QString(), coluna);
  m_painelAmostra->setObjectName(QStringLiteral("PainelAmostra"));
  m_modelo = new ModeloAmostra(this);
  m_tabela = new QTableView(m_painelAmostra);
  m_tabela->setObjectName(QStringLiteral("TabelaAmostra"));
  m_tabela->setAccessibleName(QStringLiteral("Primeiras linhas do arquivo"));
  kit::estilizarTabela(m_tabela);
  // atualizarAmostra reads this size back to compute the table's height, so the rows have to keep
  // it for the sample to fit.
  m_tabela->verticalHeader()->setDefaultSectionSize(32);
  m_tabela->setTextElideMode(Qt::ElideRight);
  m_tabela->setSelectionMode(QAbstractItemView::NoSelection);
  m_tabela->setModel(m_modelo);
  m_painelAmostra->conteudo()->addWidget(m_tabela);
  v->addWidget(m_painelAmostra);
  v->addStretch(1);

  // Subscribed last, because estadoMudou touches all the widgets made above. The direct call to
  // atualizar gives the first drawing without waiting for a change in the state.
  m_assinatura = m_estado->assinar([this] { estadoMudou(); });
  atualizar();
}

TelaOrigem::~TelaOrigem() {
  // Work still running gives up at its next step; its result is dropped with this screen.
  m_vigente->store(-1);
  // The subscribed callback holds a raw `this`, and the state is shared and can outlive the
  // screen, so the subscription must end here.
  m_estado->cancelarAssinatura(m_assinatura);
}

QWidget* TelaOrigem::areaEscolha() const {
  return m_area;
}

// Prefers the object given to the constructor, else looks one up from this widget. The caller
// tests the result for null.
kit::Notificacoes* TelaOrigem::notificacoes() {
  return m_notificacoes ? m_notificacoes : kit::Notificacoes::de(this);
}

// Wraps a control with its label and optional help text, taking it over as a child of the new
// wrapper. The wrapper is only recorded in m_campos, not placed: atualizarLeitura lays out the
// visible ones in the order of these calls. The label text is also the key used by campo() and by
// the visibility rules there, so a label changed in one place must be changed in the other.
QWidget* TelaOrigem::novoCampo(const QString& rotulo, QWidget* controle, const QString& ajuda, QWidget* pai) {
  auto* campo = new QWidget(pai);
  campo->setObjectName(QStringLiteral("Campo ") + rotulo);
  auto* v = new QVBoxLayout(campo);
  v->setContentsMargins(0, 0, 0, 0);
  v->setSpacing(5);
  auto* l = new QLabel(rotulo, campo);
  l->setProperty("papel", "rotuloCampo");
  l->setBuddy(controle);
  v->addWidget(l);
  controle->setParent(campo);
  controle->setAccessibleName(rotulo);
  v->addWidget(controle);
  if (!ajuda.isEmpty()) {
    auto* a = new QLabel(ajuda, campo);
    a->setProperty("papel", "fraco");
    a->setWordWrap(true);
    controle->setAccessibleDescription(ajuda);
    v->addWidget(a);
  }
  v->addStretch(1);
  m_campos.emplace_back(rotulo, campo);
  return campo;
}

// Searches by the exact label text given to novoCampo and returns null when no field has it.
QWidget* TelaOrigem::campo(const QString& rotulo) const {
  for (const auto& [r, w] : m_campos)
    if (r == rotulo) return w;
  return nullptr;
}

// Creates the reading controls and their handlers but leaves the grid empty; atualizarLeitura
// fills it according to the format. The order of creation here is the order on screen.
void TelaOrigem::montarLeitura(QWidget* pai) {
  m_painelLeitura = new kit::Painel(QStringLiteral("Como ler o arquivo"), pai);
  m_painelLeitura->setObjectName(QStringLiteral("PainelLeitura"));
  auto* grade = new QWidget(m_painelLeitura);
  m_gradeLeitura = new QGridLayout(grade);
  m_gradeLeitura->setContentsMargins(0, 0, 0, 0);
  m_gradeLeitura->setHorizontalSpacing(16);
  m_gradeLeitura->setVerticalSpacing(14);
  for (int c = 0; c < 3; ++c) m_gradeLeitura->setColumnStretch(c, 1);
  m_painelLeitura->conteudo()->addWidget(grade);

  m_formato = new QComboBox(grade);
  for (const auto& f : leitura::formatos())
    m_formato->addItem(QString::fromUtf8(f.rotulo), QString::fromUtf8(f.valor));
  novoCampo(QStringLiteral("Formato"), m_formato, {}, grade);
  // QComboBox::activated fires only for a choice made by the user, so selecting an item from code
  // does not reopen the file. The other combo boxes here use it for the same reason.
  connect(m_formato, &QComboBox::activated, this, [this] {
    const std::string v = dadoAtual(m_formato).toStdString();
    mudarOpcao([&](leitura::ConfigOrigem& c) { c.formato = v; });
  });

  m_separador = new QComboBox(grade);
  for (const auto& s : kSeparadores)
    m_separador->addItem(QString::fromUtf8(s.rotulo), QString::fromUtf8(s.valor));
  novoCampo(QStringLiteral("Separador"), m_separador, {}, grade);
  connect(m_separador, &QComboBox::activated, this, [this] {
    const std::string v = dadoAtual(m_separador).toStdString();
    mudarOpcao([&](leitura::ConfigOrigem& c) { c.delimitador = v; });
  });

  m_aba = new QComboBox(grade);
  novoCampo(QStringLiteral("Aba"), m_aba, {}, grade);
  connect(m_aba, &QComboBox::activated, this, [this] {
    const std::string v = dadoAtual(m_aba).toStdString();
    mudarOpcao([&](leitura::ConfigOrigem& c) { c.aba = v; });
  });

  m_codificacao = new QComboBox(grade);
  for (const auto& e : leitura::encodingsOferecidos())
    m_codificacao->addItem(QString::fromUtf8(e.rotulo), QString::fromUtf8(e.valor));
  novoCampo(QStringLiteral("Codificação"), m_codificacao,
            QStringLiteral("Se os acentos aparecerem errados, troque para Windows-1252"), grade);
  connect(m_codificacao, &QComboBox::activated, this, [this] {
    const std::string v = dadoAtual(m_codificacao).toStdString();
    // An empty value is stored as an absent encoding, and atualizarLeitura does the reverse,
    // looking up an absent encoding as the empty string.
    mudarOpcao([&](leitura::ConfigOrigem& c) {
      if (v.empty())
        c.encoding.reset();
      else
        c.encoding = v;
    });
  });

  // The pointer to member lets one handler serve the three number boxes. Unlike activated,
  // valueChanged also fires when code sets the value, so atualizarLeitura must block signals, or
  // each redraw that changes a number would start another opening.
  const auto numero = [&](QSpinBox*& caixa, const QString& rotulo, const QString& ajuda,
                          std::optional<std::int64_t> leitura::ConfigOrigem::*membro) {
    caixa = new kit::CaixaNumero(0, grade);
    novoCampo(rotulo, caixa, ajuda, grade);
    connect(caixa, &QSpinBox::valueChanged, this,
            [this, membro](int v) { mudarOpcao([&](leitura::ConfigOrigem& c) { c.*membro = v; }); });
  };
  numero(m_linhaCabecalho, QStringLiteral("Linha do cabeçalho"), QStringLiteral("0 = arquivo sem cabeçalho"),
         &leitura::ConfigOrigem::linhaCabecalho);
  numero(m_pularApos, QStringLiteral("Ignorar após o cabeçalho"), {}, &leitura::ConfigOrigem::pularApos);
  numero(m_pularFim, QStringLiteral("Ignorar no fim"), QStringLiteral("Linhas de totalização no rodapé"),
         &leitura::ConfigOrigem::pularFim);

  // Builds a text box tied to an optional string of the configuration. The inner handler copies
  // the pointer in `caixa`, not the reference, so it does not depend on this parameter after the
  // call.
  const auto texto = [&](QLineEdit*& caixa, const QString& rotulo, const QString& exemplo,
                         const QString& ajuda, std::optional<std::string> leitura::ConfigOrigem::*membro) {
    caixa = new QLineEdit(grade);
    caixa->setProperty("papel", "mono");
    caixa->setPlaceholderText(exemplo);
    novoCampo(rotulo, caixa, ajuda, grade);
    // Applied when committed (Enter or leaving the box): a half-typed range or path is not
    // worth an opening.
    connect(caixa, &QLineEdit::editingFinished, this, [this, caixa, membro] {
      const auto& config = m_estado->configOrigem();
      if (!config) return;
      const std::string v = caixa->text().trimmed().toStdString();
      // editingFinished also fires when the box loses focus with nothing changed, and again after
      // Enter. Comparing with the state avoids a needless reopening; an absent setting and an
      // empty box count as equal.
      if (v == ((*config).*membro).value_or(std::string())) return;
      // Clearing the box removes the setting instead of storing an empty string. For "Caminho do
      // array" that is the documented way to ask for detection.
      mudarOpcao([&](leitura::ConfigOrigem& c) {
        if (v.empty())
          (c.*membro).reset();
        else
          c.*membro = v;
      });
    });
  };
  texto(m_intervalo, QStringLiteral("Intervalo"), QStringLiteral("A1:AZ9999"), {},
        &leitura::ConfigOrigem::intervalo);
  texto(m_caminhoArray, QStringLiteral("Caminho do array"), QStringLiteral("dados.registros"),
        QStringLiteral("Vazio = detecta o maior array"), &leitura::ConfigOrigem::caminhoArray);
}

void TelaOrigem::escolherArquivo() {
  const QStringList escolhidos = dialogoAbrir()(this, filtroArquivos());
  // A cancelled dialog gives an empty list and leaves the current file as it is. Of several chosen
  // files only the first is opened.
  if (escolhidos.isEmpty() || escolhidos.front().isEmpty()) return;
  abrirArquivo(escolhidos.front());
}

// First of the two stages for a new file: the background job works out a configuration and raw
// lines, then the result handler stores them and calls abrirOrigem for the second. The state is
// not touched until the first stage succeeds.
void TelaOrigem::abrirArquivo(const QString& caminho) {
  const int geracao = ++m_geracao;
  // The same number goes into the atomic for the worker threads, since m_geracao itself belongs to
  // the UI thread. An opening still running sees the mismatch at its next check and stops.
  m_vigente->store(geracao);
  m_escolhendo = true;
  atualizar();
  // The first function runs off the UI thread, so it captures only its own copy of the path; the
  // two handlers use members and widgets and belong to the UI thread.
  emSegundoPlano(
      this,
      [c = caminho.toStdString()] {
        // The sheet names come with the opening that follows; no second read of a workbook here.
        return shell::escolherArquivo(c, {.formato = {}, .listarAbas = false});
      },
      [this, geracao](shell::ArquivoEscolhido escolhido) {
        if (geracao != m_geracao) return;
        m_escolhendo = false;
        // The raw lines are kept beyond this handler: mudarOpcao passes them to
        // shell::mudarOpcoes, and the positional layout editor displays them.
        m_linhasBrutas = std::move(escolhido.linhasBrutas);
        m_abas.clear();
        m_erro.clear();
        // The previous file's source goes now: nothing may read it as the new file's.
        const auto anterior = m_estado->origem();
        // The configuration goes in first because estadoMudou reads a missing configuration beside
        // filled m_linhasBrutas as a restarted wizard, and would throw away the lines just stored.
        m_estado->emLote([&] {
          m_estado->setConfigOrigem(std::move(escolhido.config));
          m_estado->setOrigem(nullptr);
          m_estado->setAmostra({});
        });
        // The copy taken above keeps the old source alive after the state lets go of it. Closing
        // it only now means the state never holds a closed source.
        if (anterior) anterior->fechar();
        abrirOrigem();
      },
      [this, geracao](const QString& erro) {
        if (geracao != m_geracao) return;
        m_escolhendo = false;
        atualizar();
        // The message goes to a notification, not to the error box: the box belongs to the file in
        // the state, and this file never got there.
        if (auto* n = notificacoes()) n->notificar(erro, kit::TipoNotificacao::Erro);
      });
}

// The single way for a control to change the configuration. It edits a copy, lets
// shell::mudarOpcoes adjust it with the raw lines, stores the result and reopens the source.
// Without a file it does nothing, so handlers need no check of their own.
void TelaOrigem::mudarOpcao(const std::function<void(leitura::ConfigOrigem&)>& mudanca) {
  if (!m_estado->configOrigem()) return;
  leitura::ConfigOrigem config = *m_estado->configOrigem();
  mudanca(config);
  config = shell::mudarOpcoes(config, {}, m_linhasBrutas);
  m_estado->setConfigOrigem(std::move(config));
  abrirOrigem();
}

// Second stage, also run after each option change. The job gets its own copy of the configuration,
// and the handlers pass that same copy on, so the result is stored with the settings it was read
// with even if the state has moved on.
void TelaOrigem::abrirOrigem() {
  if (!m_estado->configOrigem()) return;
  const leitura::ConfigOrigem config = *m_estado->configOrigem();
  const int geracao = ++m_geracao;
  m_vigente->store(geracao);
  m_ocupado = true;
  m_erro.clear();
  atualizar();
  // The job holds the counter itself and not `this`, so its check still works while the screen is
  // being destroyed.
  auto vigente = m_vigente;
  emSegundoPlano(
      this,
      [config, vigente, geracao] {
        // The callback tells the reader whether to go on. If opening 4 is running and an option
        // change stores 5, the check for 4 turns false and it can stop early.
        return shell::abrirOrigem(config, true, [&] { return vigente->load() == geracao; });
      },
      [this, geracao, config](shell::OrigemAberta aberta) {
        if (geracao != m_geracao) {
          // Superseded: a newer opening owns the screen.
          if (aberta.origem) aberta.origem->fechar();
          return;
        }
        m_ocupado = false;
        if (!aberta.origem) return;
        // Taken before definirOrigem, which receives `aberta` by move and may cause a redraw that
        // already needs the sheet names. Other formats leave m_abas as it was.
        if (aberta.origem->info().formato == "planilha") m_abas = aberta.origem->info().abas;
        const auto anterior = m_estado->origem();
        const auto nova = aberta.origem;
        shell::definirOrigem(*m_estado, config, std::move(aberta));
        // Closed only once the state holds the new source. The comparison prevents closing the
        // source just installed should both be the same object.
        if (anterior && anterior != nova) anterior->fechar();
        emit origemAtualizada();
      },
      [this, geracao, config](const QString& erro) {
        if (geracao != m_geracao) return;
        m_ocupado = false;
        // Set before the state changes, so a redraw caused by origemFalhou already shows it. It
        // stays until another opening, another file or a restarted wizard clears it.
        m_erro = erro;
        const auto anterior = m_estado->origem();
        shell::origemFalhou(*m_estado, config);
        if (anterior) anterior->fechar();
        atualizar();
        emit origemAtualizada();
      });
}

void TelaOrigem::estadoMudou() {
  // A missing configuration alone also describes an idle screen. Only together with running work
  // or leftovers does it mean a restart; then the new generation number makes late results be
  // dropped.
  if (!m_estado->configOrigem() &&
      (m_ocupado || m_escolhendo || !m_linhasBrutas.empty() || !m_erro.isEmpty())) {
    // The wizard started over: whatever is running belongs to the old import.
    m_vigente->store(++m_geracao);
    m_ocupado = m_escolhendo = false;
    m_erro.clear();
    m_linhasBrutas.clear();
    m_abas.clear();
  }
  atualizar();
}

// Redraws the whole screen from the state and the local flags. It runs on every notification, so
// it must be repeatable and must not start an opening.
void TelaOrigem::atualizar() {
  const auto& config = m_estado->configOrigem();
  const bool temArquivo = config.has_value();
  const auto& destino = m_estado->destino();

  m_trocar->setVisible(temArquivo);
  m_trocar->setEnabled(!m_escolhendo);
  m_area->setVisible(!temArquivo);
  m_area->definirOcupado(m_escolhendo);
  m_caixaInfo->setVisible(!temArquivo && destino.has_value());
  if (destino) {
    // The label is rich text, so the destination's name is escaped; a name containing "<" or "&"
    // would otherwise be read as markup.
    m_textoInfo->setText(
        QStringLiteral("Não tem o arquivo montado? Baixe o modelo de <b>%1</b>: vem com as colunas "
                       "certas, uma linha de exemplo e as instruções de formato de cada campo.")
            .arg(q(destino->nome).toHtmlEscaped()));
  }
  // Copied only when it changes: the state notifies for every change of every step.
  const std::string chave = destino ? destino->chave : std::string();
  // Compared by key alone, with no destination counting as the empty key. A destination that keeps
  // its key is not handed over again.
  if (chave != m_chaveDestino) {
    m_chaveDestino = chave;
    m_botaoModelo->definirDestino(destino);
  }

  m_linhaArquivo->setVisible(temArquivo);
  m_spinner->setVisible(temArquivo && ocupado());
  m_caixaErro->setVisible(temArquivo && !m_erro.isEmpty());
  m_caixaErro->setText(m_erro);
  m_painelLeitura->setVisible(temArquivo);
  // temArquivo must be tested first, as it guards the dereference of an optional that may be
  // empty.
  m_editor->setVisible(temArquivo && config->formato == "txt_posicional");
  // Everything below reads the configuration, so it must stay after this return.
  if (!temArquivo) {
    m_painelAmostra->hide();
    return;
  }

  const auto& origem = m_estado->origem();
  m_nome->setText(q(config->nome.value_or(config->caminho.value_or(std::string()))));
  QString detalhes =
      q(comum::formatarTamanho(config->tamanho ? std::optional<double>(*config->tamanho) : std::nullopt));
  if (origem) {
    const auto& info = origem->info();
    detalhes += QStringLiteral(" · %1 linhas de dados").arg(kit::milhares(info.totalLinhas));
    // An encoding of "n/a" is left out like an empty one. A tab delimiter is shown by name, so the
    // line ends in: separador "Tab".
    if (!info.encoding.empty() && info.encoding != "n/a")
      detalhes += QStringLiteral(" · ") + q(info.encoding);
    if (info.delimitador)
      detalhes += QStringLiteral(" · separador \"%1\"")
                      .arg(*info.delimitador == "\t" ? QStringLiteral("Tab") : q(*info.delimitador));
  }
  m_detalhes->setText(detalhes);

  atualizarLeitura(*config);
  if (config->formato == "txt_posicional")
    m_editor->definir(config->colunasPosicionais.value_or(std::vector<leitura::ColunaPosicional>{}),
                      m_linhasBrutas);
  atualizarAmostra();
}

// Copies the configuration into the controls and then lays out the fields that apply to the
// format. Each write sits under a QSignalBlocker limited to its own block, so signals work again
// as soon as the control is set.
void TelaOrigem::atualizarLeitura(const leitura::ConfigOrigem& config) {
  const QString formato = q(config.formato);
  {
    const QSignalBlocker b(m_formato);
    selecionar(m_formato, formato);
  }
  {
    const QSignalBlocker b(m_separador);
    const std::string d = config.delimitador.value_or("auto");
    selecionar(m_separador, q(d.empty() ? std::string("auto") : d));
  }
  {
    const QSignalBlocker b(m_aba);
    QStringList nomes;
    for (const auto& a : m_abas) nomes << q(a);
    QStringList atuais;
    for (int i = 0; i < m_aba->count(); ++i) atuais << m_aba->itemData(i).toString();
    // The list is rebuilt only when the names differ, so ordinary redraws do not clear it and its
    // selection.
    if (atuais != nomes) {
      m_aba->clear();
      for (const auto& n : nomes) m_aba->addItem(n, n);
    }
    // An absent sheet, or one the workbook no longer has, reads as the first.
    const int i = config.aba ? m_aba->findData(q(*config.aba)) : -1;
    // With sheets "Jan" and "Fev", a configured "Mar" is not found and index 0 is shown; with no
    // sheets the box stays at -1. Only the display falls back, the configuration is not changed.
    m_aba->setCurrentIndex(i >= 0 ? i : (m_aba->count() > 0 ? 0 : -1));
  }
  {
    const QSignalBlocker b(m_codificacao);
    selecionar(m_codificacao, q(config.encoding.value_or(std::string())));
  }
  const auto numero = [](QSpinBox* caixa, std::int64_t valor) {
    // Setting the value again would rewrite the text under the user's cursor, so a focused box
    // that already holds it is left alone.
    if (caixa->hasFocus() && caixa->value() == valor) return;
    const QSignalBlocker b(caixa);
    // The limit is applied in 64 bits before the cast: 5,000,000,000 becomes the box's maximum
    // instead of overflowing an int.
    caixa->setValue(static_cast<int>(std::min<std::int64_t>(valor, caixa->maximum())));
  };
  numero(m_linhaCabecalho, config.linhaCabecalho.value_or(config.formato == "txt_posicional" ? 0 : 1));
  numero(m_pularApos, config.pularApos.value_or(0));
  numero(m_pularFim, config.pularFim.value_or(0));
  const auto texto = [](QLineEdit* caixa, const std::optional<std::string>& valor) {
    if (caixa->hasFocus()) return;  // the user is typing; the commit brings it back here
    const QSignalBlocker b(caixa);
    caixa->setText(q(valor.value_or(std::string())));
  };
  texto(m_intervalo, config.intervalo);
  texto(m_caminhoArray, config.caminhoArray);

  // Only the fields whose condition holds, in their order, three to a row.
  const bool delimitado = config.formato == "csv" || config.formato == "txt_delimitado";
  const bool planilha = config.formato == "planilha";
  const bool json = config.formato == "json" || config.formato == "jsonl";
  // Matches on the label texts given to novoCampo. A label not named here is shown for every
  // format, which is what a newly added field gets by default.
  const auto visivel = [&](const QString& rotulo) {
    if (rotulo == QStringLiteral("Separador")) return delimitado;
    // The sheet choice appears only when there is more than one to choose from.
    if (rotulo == QStringLiteral("Aba")) return planilha && m_abas.size() > 1;
    if (rotulo == QStringLiteral("Codificação")) return !json;
    if (rotulo == QStringLiteral("Intervalo")) return planilha;
    if (rotulo == QStringLiteral("Caminho do array")) return config.formato == "json";
    return true;
  };
  while (m_gradeLeitura->count() > 0) delete m_gradeLeitura->takeAt(0);
  // Emptying the grid deleted only its layout items; the field widgets still exist and are placed
  // again from the first cell, so hidden fields leave no gaps.
  int n = 0;
  for (const auto& [rotulo, campo] : m_campos) {
    const bool mostrar = visivel(rotulo);
    campo->setVisible(mostrar);
    if (!mostrar) continue;
    // For a CSV, "Formato", "Separador" and "Codificação" fill row 0, and "Linha do cabeçalho",
    // with n = 3, goes to row 1, column 0.
    m_gradeLeitura->addWidget(campo, n / 3, n % 3);
    ++n;
  }
}

// Shows the sample of the open source, or hides the panel when there is no source or no sample
// row. Resetting m_amostraMostrada in that case makes the next source fill the table again.
void TelaOrigem::atualizarAmostra() {
  const auto& origem = m_estado->origem();
  const auto& amostra = m_estado->amostra();
  if (!origem || amostra.empty()) {
    m_painelAmostra->hide();
    m_modelo->definir({}, {});
    m_amostraMostrada.reset();
    return;
  }
  const auto& cabecalhos = origem->cabecalhos();
  m_painelAmostra->titulo()->setText(
      QStringLiteral("Como o app entendeu (%1 colunas)").arg(cabecalhos.size()));
  m_painelAmostra->titulo()->show();  // built without a title, hidden until it has one
  m_painelAmostra->show();
  // When neither pointer orders before the other, both share one owner, so this source is already
  // on display and the refill and column sizing are skipped. The sample is therefore redrawn only
  // when the source object changes. m_amostraMostrada does not keep the source alive.
  if (!m_amostraMostrada.owner_before(origem) && !origem.owner_before(m_amostraMostrada) &&
      !m_amostraMostrada.expired())
    return;
  m_amostraMostrada = origem;
  m_modelo->definir(cabecalhos, amostra);
  // Each column fits its texts up to a limit; longer cells are cut with an ellipsis.
  m_tabela->resizeColumnsToContents();
  // A column measured at 500 is cut to 240; one measured at 30 becomes 44 if it is the first and
  // 80 otherwise.
  for (int c = 0; c < m_modelo->columnCount(); ++c)
    m_tabela->setColumnWidth(c, std::clamp(m_tabela->columnWidth(c), c == 0 ? 44 : 80, 240));
  // Eight rows of 32 take 256 pixels, to which the header's height and 14 more are added.
  const int altura = m_tabela->horizontalHeader()->sizeHint().height() +
                     m_modelo->rowCount() * m_tabela->verticalHeader()->defaultSectionSize() + 14;
  m_tabela->setFixedHeight(altura);  // every sample row in sight (there are at most 8)
}

}  // namespace quarvo::ui
