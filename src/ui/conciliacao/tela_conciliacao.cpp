/*
 * Builds the screen that gathers several loads into one reconciliation area, checks the links
 * between them and imports them together. Database work runs in background tasks, and their
 * handlers write the results into the member state and then into the widgets. The usual path is
 * recarregar, which reads the areas and settles the selection, then carregarArea, which reads and
 * analyses one area, then aplicarArea, which fills the panels. Changes go to the database first
 * and are followed by a fresh read, so the widgets are not patched by hand. Two generation
 * counters discard late replies, and atualizarControles derives the button states from the current
 * area, analysis and import flag.
 */
#include "ui/conciliacao/tela_conciliacao.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QShowEvent>
#include <QStackedWidget>
#include <QStyle>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

#include "nucleo/banco/conciliacoes.h"
#include "nucleo/banco/linhas_job.h"
#include "nucleo/catalogo/catalogo.h"
#include "nucleo/comum/texto.h"
#include "nucleo/execucao/conciliacao_importacao.h"
#include "nucleo/execucao/editor_registro.h"
#include "ui/kit/barra_progresso.h"
#include "ui/kit/caixas.h"
#include "ui/kit/cores.h"
#include "ui/kit/delegado_tag.h"
#include "ui/kit/dialogo_modal.h"
#include "ui/kit/estilo.h"
#include "ui/kit/etiquetas.h"
#include "ui/kit/figura.h"
#include "ui/kit/icones.h"
#include "ui/kit/notificacoes.h"
#include "ui/kit/painel.h"
#include "ui/kit/segundo_plano.h"
#include "ui/kit/tabela.h"
#include "ui/kit/texto.h"
#include "ui/shell/regras_exibicao.h"

namespace quarvo::ui {

namespace {

using Json = nlohmann::ordered_json;

using kit::milhares;
using kit::q;

// The hint above the rows table spells out this limit as "até 500 linhas", so the two have to
// change together.
constexpr int kMaximoRegistros = 500;
constexpr int kJanelaRegistros = 100;
// Label of the first item in each link combo. The item carries an empty string as data, which is
// how the other methods recognise that nothing was chosen.
const QString kSelecione = QStringLiteral("Selecione…");

// The first five fields of a payload as "campo: valor · …", or "JSON inválido".
QString resumoPayload(const std::optional<std::string>& payload) {
  // A row without a payload gives an empty cell, while a payload that cannot be read as an object
  // gives the error text.
  if (!payload) return {};
  // The last argument turns exceptions off: malformed text yields a discarded value, which then
  // fails the is_object test below. Valid JSON that is an array or a plain value ends there too.
  // ordered_json keeps the fields in the order of the text, so the five shown are the first five
  // written, not the first five by name.
  const Json j = Json::parse(*payload, nullptr, false);
  if (!j.is_object()) return QStringLiteral("JSON inválido");
  QStringList partes;
  for (const auto& [k, v] : j.items()) {
    if (partes.size() == 5) break;
    partes << q(k) + QStringLiteral(": ") + q(execucao::textoDoValor(v));
  }
  return partes.join(QStringLiteral(" · "));
}

// Builds the small cross buttons for deleting and removing, which is why the icon takes the error
// colour. The button has no text, so the tooltip doubles as the accessible name for screen
// readers.
QToolButton* botaoIcone(kit::Icone icone, const QString& dica, QWidget* pai) {
  auto* b = new QToolButton(pai);
  b->setProperty("variante", "icone");
  b->setCursor(Qt::PointingHandCursor);
  b->setToolTip(dica);
  b->setAccessibleName(dica);
  kit::iconeNoTema(b, icone, kit::Cor::Erro, 16);
  return b;
}

QTableView* novaTabela(QAbstractItemModel* modelo, const QString& nome, QWidget* pai) {
  auto* t = new QTableView(pai);
  kit::estilizarTabela(t);
  t->setModel(modelo);
  // setItemDelegate does not take ownership, so the delegate gets the table as its parent and is
  // destroyed with it. The model is not owned by the view either; the callers create it as a child
  // of the screen.
  t->setItemDelegate(new kit::DelegadoTag(t));
  t->setAccessibleName(nome);
  t->verticalHeader()->setDefaultSectionSize(40);
  return t;
}

QLabel* rotuloCampo(const QString& texto, QWidget* pai) {
  auto* l = new QLabel(texto, pai);
  l->setProperty("papel", "secao");
  return l;
}

}  // namespace

// Maps a status to the label and tone of its tag. The switch has no default, so a compiler that
// checks enum switches can point out a new status left without a case; until then it falls through
// to the stored text in a neutral tone.
RotuloStatus rotuloStatus(banco::StatusConciliacao status) {
  switch (status) {
    case banco::StatusConciliacao::Rascunho:
      return {QStringLiteral("Rascunho"), kit::Tom::Neutro};
    case banco::StatusConciliacao::Pronta:
      return {QStringLiteral("Pronta"), kit::Tom::Sucesso};
    case banco::StatusConciliacao::Importando:
      return {QStringLiteral("Importando"), kit::Tom::Aviso};
    case banco::StatusConciliacao::Concluida:
      return {QStringLiteral("Concluída"), kit::Tom::Sucesso};
    case banco::StatusConciliacao::Erro:
      return {QStringLiteral("Erro"), kit::Tom::Erro};
  }
  return {q(std::string(banco::texto(status))), kit::Tom::Neutro};
}

RotuloStatus rotuloStatus(banco::StatusJob status) {
  switch (status) {
    case banco::StatusJob::Rascunho:
      return {QStringLiteral("Rascunho"), kit::Tom::Neutro};
    case banco::StatusJob::Pronto:
      return {QStringLiteral("Preparada"), kit::Tom::Sucesso};
    case banco::StatusJob::Executando:
      return {QStringLiteral("Executando"), kit::Tom::Aviso};
    case banco::StatusJob::Concluido:
      return {QStringLiteral("Concluída"), kit::Tom::Sucesso};
    // These three have no wording of their own here and leave the switch on purpose, to be shown
    // with the text that banco::texto gives and a neutral tone.
    case banco::StatusJob::Validando:
    case banco::StatusJob::Pausado:
    case banco::StatusJob::Cancelado:
      break;
  }
  return {q(std::string(banco::texto(status))), kit::Tom::Neutro};
}

// Labels are worded for someone checking rows before an import: a pending row reads "Pronto" with
// the success tone, because pending here means waiting to be sent and not faulty. A value outside
// the enum gives an empty label.
RotuloStatus rotuloStatus(banco::StatusLinha status) {
  switch (status) {
    case banco::StatusLinha::Pendente:
      return {QStringLiteral("Pronto"), kit::Tom::Sucesso};
    case banco::StatusLinha::Ok:
      return {QStringLiteral("Importado"), kit::Tom::Sucesso};
    case banco::StatusLinha::Duplicado:
      return {QStringLiteral("Duplicado"), kit::Tom::Aviso};
    case banco::StatusLinha::Erro:
      return {QStringLiteral("Erro"), kit::Tom::Erro};
    case banco::StatusLinha::Ignorado:
      return {QStringLiteral("Ignorado"), kit::Tom::Neutro};
  }
  return {};
}

// Everything one reading of an area produces. The background task fills it and hands it over
// whole, so the area, its analysis and its loads on screen come from the same task. The area is
// optional because it may no longer exist when it is read.
struct TelaConciliacao::DadosArea {
  std::int64_t id = 0;
  std::optional<banco::Conciliacao> area;
  std::optional<execucao::AnaliseConciliacao> analise;
  std::vector<banco::Carga> cargas;
};

// Creates all the widgets once, with the tables still empty; later readings only replace their
// contents. The area name dialog and the record editor are left out and built on first use.
TelaConciliacao::TelaConciliacao(Servicos servicos, QWidget* pai)
    : QWidget(pai), m_servicos(std::move(servicos)) {
  setObjectName(QStringLiteral("TelaConciliacao"));
  setProperty("papel", "fundo");
  setAttribute(Qt::WA_StyledBackground);
  auto* externo = new QVBoxLayout(this);
  externo->setContentsMargins(32, 28, 32, 24);
  externo->setSpacing(18);

  auto* topo = new QHBoxLayout();
  auto* titulos = new QVBoxLayout();
  titulos->setSpacing(6);
  auto* titulo = new QLabel(QStringLiteral("Conciliação de dados"), this);
  titulo->setProperty("papel", "titulo");
  titulos->addWidget(titulo);
  auto* sub = new QLabel(
      QStringLiteral(
          "Reúna várias tabelas, confira os vínculos e importe somente quando tudo estiver consistente."),
      this);
  sub->setProperty("papel", "suave");
  sub->setWordWrap(true);
  titulos->addWidget(sub);
  topo->addLayout(titulos, 1);
  m_nova = new QPushButton(QStringLiteral("Nova conciliação"), this);
  m_nova->setProperty("variante", "primario");
  m_nova->setCursor(Qt::PointingHandCursor);
  kit::iconeNoTema(m_nova, kit::Icone::Mais, kit::Cor::SobreMarca, 16);
  connect(m_nova, &QPushButton::clicked, this, [this] { abrirNovaArea(); });
  topo->addWidget(m_nova, 0, Qt::AlignVCenter);
  externo->addLayout(topo);

  auto* corpo = new QHBoxLayout();
  corpo->setSpacing(18);
  externo->addLayout(corpo, 1);

  // Left column: the areas.
  auto* esquerda = new kit::Painel(QStringLiteral("Áreas de trabalho"), this);
  esquerda->setObjectName(QStringLiteral("PainelAreas"));
  esquerda->setFixedWidth(290);
  auto* rolagemAreas = new QScrollArea(esquerda);
  rolagemAreas->setWidgetResizable(true);
  rolagemAreas->setFrameShape(QFrame::NoFrame);
  auto* listaAreas = new QWidget(rolagemAreas);
  m_listaAreas = new QVBoxLayout(listaAreas);
  m_listaAreas->setContentsMargins(0, 0, 0, 0);
  m_listaAreas->setSpacing(8);
  // The stretch stays as the last item of this layout and pushes the buttons to the top.
  // aplicarAreas counts on it: it removes items until one is left and inserts the new ones before
  // it.
  m_listaAreas->addStretch(1);
  rolagemAreas->setWidget(listaAreas);
  m_semAreas = new QLabel(QStringLiteral("Crie uma conciliação para começar."), esquerda);
  m_semAreas->setProperty("papel", "suave");
  m_semAreas->setWordWrap(true);
  esquerda->conteudo()->addWidget(m_semAreas);
  esquerda->conteudo()->addWidget(rolagemAreas, 1);
  corpo->addWidget(esquerda);

  // Main column.
  m_principal = new QStackedWidget(this);
  auto* vazio = new QLabel(QStringLiteral("Selecione ou crie uma área de conciliação."), m_principal);
  vazio->setObjectName(QStringLiteral("SemSelecao"));
  vazio->setProperty("papel", "suave");
  vazio->setAlignment(Qt::AlignCenter);
  m_vazioPrincipal = vazio;
  // Page order matters: atualizarControles switches by index, with this message as page 0 and the
  // scrolling content as page 1.
  m_principal->addWidget(vazio);
  auto* rolagem = new QScrollArea(m_principal);
  rolagem->setWidgetResizable(true);
  rolagem->setFrameShape(QFrame::NoFrame);
  m_conteudo = new QWidget(rolagem);
  rolagem->setWidget(m_conteudo);
  m_principal->addWidget(rolagem);
  corpo->addWidget(m_principal, 1);
  auto* v = new QVBoxLayout(m_conteudo);
  v->setContentsMargins(0, 0, 8, 0);
  v->setSpacing(16);

  // 1. The area's panel.
  auto* cabecalho = new kit::Painel(QString(), m_conteudo);
  auto* linhaNome = new QHBoxLayout();
  linhaNome->setSpacing(10);
  m_tituloArea = new QLabel(cabecalho);
  m_tituloArea->setProperty("papel", "subtitulo");
  linhaNome->addWidget(m_tituloArea);
  m_tagStatus = new kit::Tag(QString(), kit::Tom::Neutro, cabecalho);
  linhaNome->addWidget(m_tagStatus, 0, Qt::AlignVCenter);
  linhaNome->addStretch(1);
  m_conferir = new QPushButton(QStringLiteral("Conferir"), cabecalho);
  m_adicionar = new QPushButton(QStringLiteral("Adicionar carga"), cabecalho);
  m_importar = new QPushButton(QStringLiteral("Importar tudo"), cabecalho);
  m_importar->setProperty("variante", "primario");
  kit::iconeNoTema(m_conferir, kit::Icone::Check, kit::Cor::TextoSuave, 16);
  kit::iconeNoTema(m_adicionar, kit::Icone::Mais, kit::Cor::TextoSuave, 16);
  kit::iconeNoTema(m_importar, kit::Icone::Importar, kit::Cor::SobreMarca, 16);
  for (auto* b : {m_conferir, m_adicionar, m_importar}) {
    b->setCursor(Qt::PointingHandCursor);
    linhaNome->addWidget(b);
  }
  m_excluir = botaoIcone(kit::Icone::Fechar, QStringLiteral("Excluir conciliação"), cabecalho);
  linhaNome->addWidget(m_excluir);
  connect(m_conferir, &QPushButton::clicked, this, [this] { conferir(); });
  connect(m_adicionar, &QPushButton::clicked, this, [this] { adicionarCarga(); });
  connect(m_importar, &QPushButton::clicked, this, [this] { importarTudo(); });
  connect(m_excluir, &QToolButton::clicked, this, [this] { excluirArea(); });
  cabecalho->conteudo()->addLayout(linhaNome);
  m_descricao = new QLabel(cabecalho);
  m_descricao->setProperty("papel", "suave");
  m_descricao->setWordWrap(true);
  cabecalho->conteudo()->addWidget(m_descricao);

  // 2. The analysis.
  m_aviso = new QLabel(cabecalho);
  m_aviso->setObjectName(QStringLiteral("AvisoAnalise"));
  m_aviso->setWordWrap(true);
  cabecalho->conteudo()->addWidget(m_aviso);
  auto* figuras = new QHBoxLayout();
  figuras->setSpacing(20);
  // The order of these labels is the order of the valores array in aplicarArea, which fills the
  // figures by position. Positions 4 and 5 are also coloured there, so moving a label means
  // changing both places.
  const char* rotulos[] = {"Cargas",   "Registros temporários", "Prontos",
                           "Com erro", "Vínculos pendentes",    "Duplicados entre cargas"};
  for (int i = 0; i < 6; ++i) {
    m_figuras[i] = new kit::Figura(QStringLiteral("-"), QString::fromUtf8(rotulos[i]), cabecalho);
    figuras->addWidget(m_figuras[i]);
  }
  figuras->addStretch(1);
  cabecalho->conteudo()->addLayout(figuras);

  // 3. Progress of the final import.
  m_progresso = new QWidget(cabecalho);
  auto* vp = new QVBoxLayout(m_progresso);
  vp->setContentsMargins(0, 4, 0, 0);
  vp->setSpacing(6);
  m_textoProgresso = new QLabel(m_progresso);
  m_textoProgresso->setProperty("papel", "forte");
  vp->addWidget(m_textoProgresso);
  m_barraProgresso = new kit::BarraProgresso(m_progresso);
  vp->addWidget(m_barraProgresso);
  // Shown by importarTudo while an import runs and hidden again when it ends, whether it succeeded
  // or failed.
  m_progresso->hide();
  cabecalho->conteudo()->addWidget(m_progresso);
  v->addWidget(cabecalho);

  auto banco = m_servicos.banco;

  // 4. The loads.
  m_painelCargas = new kit::Painel(QStringLiteral("Cargas temporárias"), m_conteudo);
  m_painelCargas->setObjectName(QStringLiteral("PainelCargas"));
  m_modeloCargas = new kit::ModeloJanelas<banco::Carga>(
      {QStringLiteral("Ordem"), QStringLiteral("Tabela / destino"), QStringLiteral("Arquivo"),
       QStringLiteral("Registros"), QStringLiteral("Situação"), QString()},
      [](std::int64_t, std::int64_t) { return std::vector<banco::Carga>{}; },
      [](const banco::Carga& c, int coluna, int papel) -> QVariant {
        // The tag delegate's tone role is answered for the status column alone, and before the
        // general test, which turns away every role other than the displayed text.
        if (coluna == 4 && papel == kit::kPapelTom) return static_cast<int>(rotuloStatus(c.job.status).tom);
        if (papel != Qt::DisplayRole) return {};
        switch (coluna) {
          case 0:
            return QVariant::fromValue<qlonglong>(c.ordem);
          case 1:
            return q(c.job.destinoNome.value_or(c.job.destino));
          case 2:
            return q(c.job.arquivoNome.value_or(""));
          case 3:
            return milhares(c.job.totalLinhas);
          case 4:
            return rotuloStatus(c.job.status).rotulo;
          default:
            return {};
        }
      },
      1000, 0, this);
  m_pilhaCargas = new QStackedWidget(m_painelCargas);
  m_tabelaCargas = novaTabela(m_modeloCargas, QStringLiteral("Cargas temporárias"), m_pilhaCargas);
  m_tabelaCargas->setMinimumHeight(150);
  m_tabelaCargas->horizontalHeader()->setStretchLastSection(false);
  m_tabelaCargas->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);
  m_tabelaCargas->horizontalHeader()->setSectionResizeMode(2, QHeaderView::Stretch);
  m_tabelaCargas->setColumnWidth(0, 70);
  m_tabelaCargas->setColumnWidth(3, 90);
  m_tabelaCargas->setColumnWidth(4, 120);
  m_tabelaCargas->setColumnWidth(5, 130);
  // Page 0 is the table and page 1 the text for an area without loads; aplicarArea picks one by
  // index.
  m_pilhaCargas->addWidget(m_tabelaCargas);
  auto* semCargas = new QLabel(
      QStringLiteral("Nenhum dado foi adicionado. Use “Adicionar carga” e conclua a simulação do arquivo."),
      m_pilhaCargas);
  semCargas->setProperty("papel", "suave");
  semCargas->setWordWrap(true);
  m_pilhaCargas->addWidget(semCargas);
  m_painelCargas->conteudo()->addWidget(m_pilhaCargas);
  v->addWidget(m_painelCargas);

  // 5. A load's rows.
  m_painelRegistros = new kit::Painel(QString(), m_conteudo);
  m_painelRegistros->setObjectName(QStringLiteral("PainelRegistros"));
  auto* dica = new QLabel(QStringLiteral("erros aparecem primeiro · até 500 linhas"), m_painelRegistros);
  dica->setProperty("papel", "fraco");
  m_painelRegistros->acoes()->addWidget(dica);
  m_registros = new kit::ModeloJanelas<banco::JobLinha>(
      {QStringLiteral("Linha"), QStringLiteral("Situação"), QStringLiteral("Dados temporários"),
       QStringLiteral("Problema"), QString()},
      [](std::int64_t, std::int64_t) { return std::vector<banco::JobLinha>{}; },
      [](const banco::JobLinha& l, int coluna, int papel) -> QVariant {
        if (coluna == 1 && papel == kit::kPapelTom) return static_cast<int>(rotuloStatus(l.status).tom);
        if (papel == Qt::ToolTipRole) {
          // The cell shows a shortened summary and may cut off a long error, so the tooltip gives
          // the full payload or message.
          if (coluna == 2) return q(l.payloadJson.value_or(""));
          if (coluna == 3) return q(l.erro.value_or(""));
          return {};
        }
        if (papel != Qt::DisplayRole) return {};
        switch (coluna) {
          case 0:
            return QVariant::fromValue<qlonglong>(l.linha);
          case 1:
            return rotuloStatus(l.status).rotulo;
          case 2:
            return resumoPayload(l.payloadJson);
          case 3:
            return q(l.erro.value_or(""));
          default:
            return {};
        }
      },
      kJanelaRegistros, kMaximoRegistros, this);
  m_tabelaRegistros = novaTabela(m_registros, QStringLiteral("Registros"), m_painelRegistros);
  m_tabelaRegistros->setMinimumHeight(260);
  m_tabelaRegistros->setColumnWidth(0, 70);
  m_tabelaRegistros->setColumnWidth(1, 110);
  m_tabelaRegistros->setColumnWidth(2, 380);
  m_tabelaRegistros->setColumnWidth(3, 220);
  // Runs after a load of rows, with an empty text when it went well. It walks over all the rows
  // present, since each new window adds rows that still need their "Editar" button.
  m_registros->aoCarregar = [this](const QString& falha) {
    if (!falha.isEmpty()) notificar(falha, "error");
    for (int i = 0; i < m_registros->rowCount(); ++i) {
      const QModelIndex indice = m_registros->index(i, 4);
      // Rows from an earlier window keep the button they have; replacing it would destroy a widget
      // that might have the focus.
      if (m_tabelaRegistros->indexWidget(indice)) continue;
      const banco::JobLinha& l = m_registros->linha(i);
      auto* editar = new QPushButton(QStringLiteral("Editar"), m_tabelaRegistros);
      editar->setProperty("variante", "link");
      editar->setCursor(Qt::PointingHandCursor);
      // The same condition is repeated in atualizarControles for buttons that already exist. This
      // one covers rows that arrive later, for example while an import is running.
      editar->setEnabled(l.payloadJson.has_value() && !fechada() && !m_importando);
      // The click carries the line number stored with the row and not its position in the table,
      // so editarLinha can look the row up again among those loaded at that moment.
      const std::int64_t linha = l.linha;
      connect(editar, &QPushButton::clicked, this, [this, linha] { editarLinha(linha); });
      m_tabelaRegistros->setIndexWidget(indice, editar);
    }
  };
  m_painelRegistros->conteudo()->addWidget(m_tabelaRegistros);
  m_painelRegistros->hide();
  v->addWidget(m_painelRegistros);

  // 6. Links.
  m_painelVinculos = new kit::Painel(QStringLiteral("Vínculos entre cargas"), m_conteudo);
  m_painelVinculos->setObjectName(QStringLiteral("PainelVinculos"));
  m_novoVinculo = new QPushButton(QStringLiteral("Novo vínculo"), m_painelVinculos);
  m_novoVinculo->setCursor(Qt::PointingHandCursor);
  kit::iconeNoTema(m_novoVinculo, kit::Icone::Mais, kit::Cor::TextoSuave, 16);
  connect(m_novoVinculo, &QPushButton::clicked, this, [this] { abrirNovoVinculo(); });
  m_painelVinculos->acoes()->addWidget(m_novoVinculo);
  m_form = montarFormularioVinculo(m_painelVinculos);
  // The form starts hidden; "Novo vínculo" opens it, and cancelling, saving or losing the
  // conditions for a new link closes it.
  m_form->hide();
  m_painelVinculos->conteudo()->addWidget(m_form);
  m_modeloVinculos = new kit::ModeloJanelas<execucao::TotaisVinculo>(
      {QStringLiteral("Vínculo"), QStringLiteral("Dependente"), QStringLiteral("Referência"),
       QStringLiteral("Resultado"), QString()},
      [](std::int64_t, std::int64_t) { return std::vector<execucao::TotaisVinculo>{}; },
      [this](const execucao::TotaisVinculo& t, int coluna, int papel) -> QVariant {
        // Both a missing match and an ambiguous one leave the link unresolved, so they count
        // together. With 2 ausentes and 1 ambiguos the cell reads "3 pendência(s)" in the error
        // tone; with both at zero it shows the number of matched records in the success tone.
        const std::int64_t pendencias = t.ausentes + t.ambiguos;
        if (coluna == 3 && papel == kit::kPapelTom)
          return static_cast<int>(pendencias > 0 ? kit::Tom::Erro : kit::Tom::Sucesso);
        if (papel != Qt::DisplayRole) return {};
        switch (coluna) {
          case 0:
            // The name and the pair of fields go on two lines of one cell, which is why this table
            // has word wrap and taller rows, 52 instead of the 40 set by novaTabela.
            return q(t.vinculo.nome) + QStringLiteral("\n") + q(t.vinculo.campoOrigem) +
                   QStringLiteral(" → ") + q(t.vinculo.campoDestino);
          case 1:
            // Names are looked up in m_cargas when the cell is drawn, so aplicarArea has to store
            // the loads before it hands the links to this model.
            return nomeCarga(t.vinculo.jobDependenteId);
          case 2:
            return nomeCarga(t.vinculo.jobReferenciaId) + QStringLiteral(" · ") +
                   q(t.vinculo.campoReferencia);
          case 3:
            return pendencias > 0 ? QStringLiteral("%1 pendência(s)").arg(milhares(pendencias))
                                  : QStringLiteral("%1 conciliados").arg(milhares(t.conciliados));
          default:
            return {};
        }
      },
      1000, 0, this);
  m_pilhaVinculos = new QStackedWidget(m_painelVinculos);
  m_tabelaVinculos = novaTabela(m_modeloVinculos, QStringLiteral("Vínculos entre cargas"), m_pilhaVinculos);
  m_tabelaVinculos->setMinimumHeight(130);
  m_tabelaVinculos->verticalHeader()->setDefaultSectionSize(52);
  m_tabelaVinculos->setWordWrap(true);
  m_tabelaVinculos->setColumnWidth(0, 240);
  m_tabelaVinculos->setColumnWidth(1, 160);
  m_tabelaVinculos->setColumnWidth(2, 220);
  m_tabelaVinculos->setColumnWidth(3, 140);
  m_pilhaVinculos->addWidget(m_tabelaVinculos);
  auto* semVinculos = new QLabel(
      QStringLiteral("Crie vínculos quando uma tabela precisar do ID gerado por outra."), m_pilhaVinculos);
  semVinculos->setProperty("papel", "suave");
  semVinculos->setWordWrap(true);
  m_pilhaVinculos->addWidget(semVinculos);
  m_painelVinculos->conteudo()->addWidget(m_pilhaVinculos);
  v->addWidget(m_painelVinculos);
  v->addStretch(1);

  // Has to wait until every widget exists, because it touches the form, the tables and the
  // buttons. With no area yet it shows the empty page and disables the area's buttons until the
  // first reading arrives.
  atualizarControles();
  recarregar();
}

// Spontaneous show events come from the window system, such as a minimised window being restored,
// and do not cause a new reading.
void TelaConciliacao::showEvent(QShowEvent* e) {
  QWidget::showEvent(e);
  // A load prepared in the wizard returns to its area: read the area again when coming back.
  if (!e->spontaneous() && m_geracaoAreas > 1) recarregar();
}

// Sends a message to the notifier given in the services or, without one, to the one found from
// this widget. With neither the message is dropped. Only "error" and "success" are told apart; any
// other type is shown as information.
void TelaConciliacao::notificar(const QString& texto, const std::string& tipo) {
  kit::Notificacoes* n = m_servicos.notificacoes ? m_servicos.notificacoes : kit::Notificacoes::de(this);
  if (!n) return;
  n->notificar(texto, tipo == "error"     ? kit::TipoNotificacao::Erro
                      : tipo == "success" ? kit::TipoNotificacao::Sucesso
                                          : kit::TipoNotificacao::Info);
}

// A concluded area accepts no more loads, links or edits. With no area read the answer is false,
// so callers that need an area have to test m_area as well.
bool TelaConciliacao::fechada() const {
  return m_area && m_area->status == banco::StatusConciliacao::Concluida;
}

// Prefers the destination's name, then its key, skipping either when empty. A load that has
// neither, or is not in m_cargas, still gets a usable label: job 12 becomes "Carga 12".
QString TelaConciliacao::nomeCarga(std::int64_t jobId) const {
  for (const auto& c : m_cargas)
    if (c.job.id == jobId) {
      if (c.job.destinoNome && !c.job.destinoNome->empty()) return q(*c.job.destinoNome);
      if (!c.job.destino.empty()) return q(c.job.destino);
    }
  return QStringLiteral("Carga %1").arg(jobId);
}

// Reads the list of areas again and then the selected area. It is called at the start, after every
// change made through alterar, after creating an area and at the end of an import.
void TelaConciliacao::recarregar() {
  // Each call takes a new number and its reply is used only if that number is still the latest. If
  // calls 3 and 4 overlap, the reply to 3 is dropped even when it arrives last, so an old list
  // cannot replace a newer one.
  const int geracao = ++m_geracaoAreas;
  auto banco = m_servicos.banco;
  const std::int64_t tenant = m_servicos.tenantId;
  // Counts the background work under way. Each success or failure handler has to take one off, on
  // its early exits too, or the count would never return to zero.
  ++m_leituras;
  emSegundoPlano(
      this, [banco, tenant] { return banco::listarConciliacoes(banco(), tenant); },
      [this, geracao](std::vector<banco::Conciliacao> areas) {
        --m_leituras;
        if (geracao != m_geracaoAreas) return;
        m_areas = std::move(areas);
        // The selection survives a reload while its area is still in the list. If it was deleted,
        // or nothing was selected, the first area takes its place; with an empty list there is no
        // selection. This has to be settled before aplicarAreas, which marks the selected button.
        bool existe = false;
        for (const auto& a : m_areas) existe |= m_selecionada && a.id == *m_selecionada;
        if (!existe)
          m_selecionada = m_areas.empty() ? std::nullopt : std::optional<std::int64_t>(m_areas.front().id);
        aplicarAreas();
        emit areasCarregadas();
        if (m_selecionada)
          carregarArea();
        else {
          // With no area left, the old one and its analysis are forgotten so that the controls
          // fall back to the empty page.
          m_area.reset();
          m_analise.reset();
          atualizarControles();
        }
      },
      [this](const QString& falha) {
        --m_leituras;
        notificar(falha, "error");
      });
}

// Rebuilds the buttons of the left column from m_areas. The button at position i always stands for
// m_areas[i], and selecionar relies on that to mark the right one.
void TelaConciliacao::aplicarAreas() {
  while (m_listaAreas->count() > 1) {
    // takeAt hands over the layout item but not its widget, so both are released separately.
    // deleteLater waits for the event loop, which spares a button that is still handling an event.
    QLayoutItem* it = m_listaAreas->takeAt(0);
    if (it->widget()) it->widget()->deleteLater();
    delete it;
  }
  m_semAreas->setVisible(m_areas.empty());
  int i = 0;
  for (const auto& a : m_areas) {
    auto* item = new QPushButton(m_listaAreas->parentWidget());
    item->setObjectName(QStringLiteral("ItemArea"));
    item->setProperty("variante", "opcao");
    item->setCheckable(true);
    item->setChecked(m_selecionada && a.id == *m_selecionada);
    item->setCursor(Qt::PointingHandCursor);
    item->setAccessibleName(q(a.nome));
    // A QPushButton works out its size from its own text and icon, both empty here, and not from
    // the layout put inside it. Without a minimum height the labels would be squeezed.
    item->setMinimumHeight(62);
    auto* h = new QHBoxLayout(item);
    h->setContentsMargins(12, 8, 12, 8);
    auto* textos = new QVBoxLayout();
    textos->setSpacing(2);
    auto* nome = new QLabel(q(a.nome), item);
    nome->setProperty("papel", "forte");
    textos->addWidget(nome);
    auto* data = new QLabel(q(dataCurta(a.atualizadoEm)), item);
    data->setProperty("papel", "fraco");
    textos->addWidget(data);
    h->addLayout(textos, 1);
    const RotuloStatus r = rotuloStatus(a.status);
    h->addWidget(new kit::Tag(r.rotulo, r.tom, item), 0, Qt::AlignVCenter);
    // The labels cover most of the button, so they let mouse events through to it; the button is
    // what handles the click and shows the hover state.
    for (auto* l : item->findChildren<QLabel*>()) l->setAttribute(Qt::WA_TransparentForMouseEvents);
    // The id is copied because the loop's reference into m_areas would not outlive this rebuild,
    // while the click comes much later.
    const std::int64_t id = a.id;
    connect(item, &QPushButton::clicked, this, [this, id] { selecionar(id); });
    m_listaAreas->insertWidget(i++, item);
  }
}

// Switches to another area without rebuilding the list. The reviewed load is forgotten because it
// belongs to the area being left.
void TelaConciliacao::selecionar(std::int64_t id) {
  m_selecionada = id;
  m_cargaRevisada.reset();
  // Checkable buttons toggle on their own when clicked, so all are cleared first and the right one
  // is then set. Clicking the area already selected therefore leaves it marked instead of turning
  // it off.
  for (auto* b : m_listaAreas->parentWidget()->findChildren<QPushButton*>(QStringLiteral("ItemArea")))
    b->setChecked(false);
  int i = 0;
  for (const auto& a : m_areas) {
    if (auto* it = m_listaAreas->itemAt(i++); it && it->widget())
      static_cast<QPushButton*>(it->widget())->setChecked(a.id == id);
  }
  carregarArea();
}

// Reads one area in the background and passes it to aplicarArea. Callers that have just changed a
// link or a record pass true, so that the stored status is worked out anew as well.
void TelaConciliacao::carregarArea(bool analisar) {
  if (!m_selecionada) return;
  // A counter apart from the one for the list. Clicking area A and then area B gives, say, numbers
  // 4 and 5; when the reply for A arrives with 4 it only updates the count and the controls, and B
  // stays on screen.
  const int geracao = ++m_geracaoArea;
  const std::int64_t id = *m_selecionada;
  auto banco = m_servicos.banco;
  ++m_leituras;
  atualizarControles();
  emSegundoPlano(
      this,
      [banco, id, analisar] {
        DadosArea d;
        d.id = id;
        banco::Banco& b = banco();
        // Loading an area analyses it, and stores "pronta" or "rascunho" from the analysis.
        if (analisar) d.analise = execucao::conferirConciliacao(b, id);
        // Read after conferirConciliacao on purpose: that call may store a new status, and reading
        // the area earlier would show the old one in the tag and the list.
        d.area = banco::buscarConciliacao(b, id);
        d.cargas = banco::listarCargas(b, id);
        if (!analisar) d.analise = execucao::analisarConciliacao(b, id);
        return d;
      },
      [this, geracao](DadosArea d) {
        --m_leituras;
        if (geracao != m_geracaoArea) {
          atualizarControles();
          return;
        }
        aplicarArea(d);
        emit areaCarregada();
      },
      [this](const QString& falha) {
        --m_leituras;
        atualizarControles();
        notificar(falha, "error");
      });
}

// Copies the result into the members first and then fills the panels, since the links table, the
// combos and atualizarControles read those members and not the parameter.
void TelaConciliacao::aplicarArea(const DadosArea& d) {
  m_area = d.area;
  m_analise = d.analise;
  m_cargas = d.cargas;
  m_totaisVinculos = m_analise ? m_analise->vinculos : std::vector<execucao::TotaisVinculo>{};
  // The area's status may have changed with the analysis: the list shows it too.
  if (m_area)
    for (auto& a : m_areas)
      if (a.id == m_area->id && a.status != m_area->status) {
        a = *m_area;
        aplicarAreas();
      }
  if (m_area) {
    m_tituloArea->setText(q(m_area->nome));
    const RotuloStatus r = rotuloStatus(m_area->status);
    m_tagStatus->setText(r.rotulo);
    m_tagStatus->definirTom(r.tom);
    m_tagStatus->adjustSize();
    m_descricao->setText(q(m_area->descricao.value_or("")));
    m_descricao->setVisible(m_area->descricao.has_value() && !m_area->descricao->empty());
  }
  if (m_analise) {
    const auto& a = *m_analise;
    // Records with errors and records with unreadable payloads both need correcting, so they form
    // a single number: 3 erros and 1 payloadsInvalidos are shown as 4, in the warning and in the
    // "Com erro" figure.
    const std::int64_t comErro = a.erros + a.payloadsInvalidos;
    QString aviso;
    const char* papel = "marca";
    if (a.pronta) {
      aviso = QStringLiteral("Conciliação completa. Todas as cargas podem ser importadas com segurança.");
    } else if (comErro > 0 || a.pendenciasVinculo > 0 || a.duplicadosEntreCargas > 0) {
      aviso = QStringLiteral(
                  "A importação está bloqueada: corrija %1 registro(s), %2 vínculo(s) e %3 "
                  "duplicidade(s) entre cargas.")
                  .arg(milhares(comErro), milhares(a.pendenciasVinculo), milhares(a.duplicadosEntreCargas));
      papel = "caixaErro";
    }
    kit::definirPropriedadeEstilo(m_aviso, "papel", QString::fromLatin1(papel));
    m_aviso->setText(aviso);
    m_aviso->setVisible(!m_aviso->text().isEmpty());
    // Same order as the labels set in the constructor, with comErro in the fourth place.
    const long long valores[] = {a.cargas, a.registros,         a.prontos,
                                 comErro,  a.pendenciasVinculo, a.duplicadosEntreCargas};
    for (int i = 0; i < 6; ++i) m_figuras[i]->definirValor(milhares(valores[i]));
    for (int i : {4, 5}) m_figuras[i]->definirTom(valores[i] > 0 ? kit::Tom::Erro : kit::Tom::Sucesso);
  }
  m_painelCargas->titulo()->setText(QStringLiteral("Cargas temporárias (%1)").arg(m_cargas.size()));
  // The rows have to be in the model before the loop below, because setIndexWidget needs a valid
  // index to attach each pair of buttons to. The view owns those widgets and replaces any earlier
  // one at the same index.
  m_modeloCargas->definir(m_cargas);
  m_pilhaCargas->setCurrentIndex(m_cargas.empty() ? 1 : 0);
  for (int i = 0; i < static_cast<int>(m_cargas.size()); ++i) {
    // The buttons capture the job id and not the row number, so a click still means the same load
    // if the order changes.
    const std::int64_t job = m_cargas[static_cast<std::size_t>(i)].job.id;
    auto* caixa = new QWidget(m_tabelaCargas);
    auto* h = new QHBoxLayout(caixa);
    h->setContentsMargins(4, 0, 4, 0);
    h->setSpacing(4);
    auto* revisar = new QPushButton(QStringLiteral("Revisar"), caixa);
    // atualizarControles and the lookup methods find these buttons by object name; renaming one
    // here without changing them would leave it out of the enabling rules.
    revisar->setObjectName(QStringLiteral("BotaoRevisar"));
    revisar->setProperty("variante", "link");
    revisar->setCursor(Qt::PointingHandCursor);
    connect(revisar, &QPushButton::clicked, this, [this, job] { revisarCarga(job); });
    h->addWidget(revisar);
    auto* retirar = botaoIcone(kit::Icone::Fechar, QStringLiteral("Retirar carga"), caixa);
    retirar->setObjectName(QStringLiteral("BotaoRetirar"));
    connect(retirar, &QToolButton::clicked, this, [this, job] { retirarCarga(job); });
    h->addWidget(retirar);
    h->addStretch(1);
    m_tabelaCargas->setIndexWidget(m_modeloCargas->index(i, 5), caixa);
  }
  m_modeloVinculos->definir(m_totaisVinculos);
  m_pilhaVinculos->setCurrentIndex(m_totaisVinculos.empty() ? 1 : 0);
  for (int i = 0; i < static_cast<int>(m_totaisVinculos.size()); ++i) {
    const std::int64_t id = m_totaisVinculos[static_cast<std::size_t>(i)].vinculo.id;
    auto* excluir = botaoIcone(kit::Icone::Fechar, QStringLiteral("Excluir vínculo"), m_tabelaVinculos);
    excluir->setObjectName(QStringLiteral("BotaoExcluirVinculo"));
    connect(excluir, &QToolButton::clicked, this, [this, id] { excluirVinculo(id); });
    m_tabelaVinculos->setIndexWidget(m_modeloVinculos->index(i, 4), excluir);
  }
  // The reviewed load: still a load of the area? Read its rows again.
  bool revisadaExiste = false;
  for (const auto& c : m_cargas) revisadaExiste |= m_cargaRevisada && c.job.id == *m_cargaRevisada;
  if (m_cargaRevisada && revisadaExiste)
    revisarCarga(*m_cargaRevisada);
  else {
    m_cargaRevisada.reset();
    m_painelRegistros->hide();
  }
  // Runs after m_cargas is replaced, since the combos list those loads. The controls come last so
  // that the buttons created above also get their enabled state.
  preencherCombos();
  atualizarControles();
}

// The one place that decides which page is visible and what can be clicked. It works everything
// out from the members, so it can be called at any time after construction and as often as needed;
// code that changes one of those members has to call it afterwards.
void TelaConciliacao::atualizarControles() {
  const bool temArea = m_selecionada.has_value() && m_area.has_value();
  m_principal->setCurrentIndex(temArea ? 1 : 0);
  const bool fechadaAgora = fechada();
  m_importar->setText(m_importando ? QStringLiteral("Importando…") : QStringLiteral("Importar tudo"));
  // Importing needs an analysis that says the area is ready. importarTudo tests the same
  // conditions again, so a call that does not come from the button is held to them too.
  m_importar->setEnabled(temArea && m_analise && m_analise->pronta && !m_importando && !fechadaAgora);
  m_adicionar->setEnabled(temArea && !fechadaAgora && !m_importando);
  // Checking and deleting remain possible for a concluded area, unlike adding loads; only a
  // running import blocks them.
  m_conferir->setEnabled(temArea && !m_importando);
  m_excluir->setEnabled(temArea && !m_importando);
  // A link joins a dependent load to a different reference load, so at least two are needed.
  m_novoVinculo->setEnabled(temArea && m_cargas.size() >= 2 && !fechadaAgora && !m_importando);
  // An open form is closed when a link can no longer be created, for instance after a load is
  // removed and only one remains.
  if (!m_novoVinculo->isEnabled()) m_form->hide();
  m_nova->setEnabled(!m_importando);
  for (auto* b : m_tabelaCargas->findChildren<QToolButton*>(QStringLiteral("BotaoRetirar")))
    b->setEnabled(!fechadaAgora && !m_importando);
  for (auto* b : m_tabelaVinculos->findChildren<QToolButton*>(QStringLiteral("BotaoExcluirVinculo")))
    b->setEnabled(!fechadaAgora && !m_importando);
  // The button in a row also depends on that row having a payload, so each is judged by its own
  // line. Rows whose button has not been created yet are skipped.
  for (int i = 0; i < m_registros->rowCount(); ++i)
    if (auto* b = qobject_cast<QPushButton*>(m_tabelaRegistros->indexWidget(m_registros->index(i, 4))))
      b->setEnabled(m_registros->linha(i).payloadJson.has_value() && !fechadaAgora && !m_importando);
}

// Gives the edit button of a table row, or null when the row does not exist or has no button yet,
// because indexWidget then returns null and the cast passes it on.
QPushButton* TelaConciliacao::botaoEditar(int linha) const {
  return qobject_cast<QPushButton*>(m_tabelaRegistros->indexWidget(m_registros->index(linha, 4)));
}
// The last cell of a load holds a container with two buttons, so the one wanted is searched for by
// name inside it. Null means there is no such row.
QPushButton* TelaConciliacao::botaoRevisar(int carga) const {
  QWidget* w = m_tabelaCargas->indexWidget(m_modeloCargas->index(carga, 5));
  return w ? w->findChild<QPushButton*>(QStringLiteral("BotaoRevisar")) : nullptr;
}
// The second button of the same container, returned by its base type.
QAbstractButton* TelaConciliacao::botaoRetirar(int carga) const {
  QWidget* w = m_tabelaCargas->indexWidget(m_modeloCargas->index(carga, 5));
  return w ? w->findChild<QToolButton*>(QStringLiteral("BotaoRetirar")) : nullptr;
}
// Here the button is the cell's own widget, without a container, so a cast is enough.
QAbstractButton* TelaConciliacao::botaoExcluirVinculo(int vinculo) const {
  return qobject_cast<QAbstractButton*>(m_tabelaVinculos->indexWidget(m_modeloVinculos->index(vinculo, 4)));
}

// ---- changes ----

void TelaConciliacao::alterar(std::function<void(banco::Banco&)> mudanca, QString sucesso) {
  // Runs a change in the background and then reads everything again. The change runs outside the
  // UI thread, so callers capture ids by value instead of touching members. An empty success text
  // means that no message is shown.
  auto banco = m_servicos.banco;
  ++m_leituras;
  atualizarControles();
  emSegundoPlano(
      this, [banco, mudanca] { mudanca(banco()); },
      [this, sucesso] {
        --m_leituras;
        if (!sucesso.isEmpty()) notificar(sucesso, "success");
        recarregar();
      },
      [this](const QString& falha) {
        --m_leituras;
        notificar(falha, "error");
        // A failed change also leads to a reload, because the caller may already have altered the
        // screen: excluirArea clears the selection before the deletion is confirmed by the
        // database.
        recarregar();
      });
}

void TelaConciliacao::abrirNovaArea() {
  // The dialog is built on first use and then kept, and m_nomeArea exists only from that moment,
  // so the order of these lines matters.
  if (!m_dialogoArea) montarNovaArea();
  m_dialogoArea->abrir();
  m_nomeArea->setFocus();
}

void TelaConciliacao::montarNovaArea() {
  m_dialogoArea = new kit::DialogoModal(QStringLiteral("Nova conciliação"), this, 480);
  m_dialogoArea->setObjectName(QStringLiteral("DialogoNovaConciliacao"));
  auto* c = m_dialogoArea->corpo();
  c->addWidget(rotuloCampo(QStringLiteral("Nome"), m_dialogoArea->cartao()));
  m_nomeArea = new QLineEdit(m_dialogoArea->cartao());
  m_nomeArea->setPlaceholderText(QStringLiteral("Ex.: Migração da turma 2026"));
  m_nomeArea->setAccessibleName(QStringLiteral("Nome"));
  c->addWidget(m_nomeArea);
  c->addWidget(rotuloCampo(QStringLiteral("Descrição"), m_dialogoArea->cartao()));
  m_descricaoArea = new QPlainTextEdit(m_dialogoArea->cartao());
  m_descricaoArea->setPlaceholderText(QStringLiteral("Fontes e objetivo desta importação"));
  m_descricaoArea->setAccessibleName(QStringLiteral("Descrição"));
  // Tab moves on to the buttons instead of inserting a tab character in the description.
  m_descricaoArea->setTabChangesFocus(true);
  // Room for three lines of text plus 22 pixels around them: with a line spacing of 17 the field
  // is 73 high.
  m_descricaoArea->setFixedHeight(QFontMetrics(m_descricaoArea->font()).lineSpacing() * 3 + 22);
  c->addWidget(m_descricaoArea);
  auto* nota =
      new QLabel(QStringLiteral("Os dados ficarão somente neste computador até a confirmação final."),
                 m_dialogoArea->cartao());
  nota->setProperty("papel", "fraco");
  nota->setWordWrap(true);
  c->addWidget(nota);
  auto* cancelar = m_dialogoArea->adicionarBotao(QStringLiteral("Cancelar"));
  m_criarArea = m_dialogoArea->adicionarBotao(QStringLiteral("Criar área"), "primario");
  // Stays disabled until the name has something other than spaces; the handler below checks this
  // again on each change of the text.
  m_criarArea->setEnabled(false);
  connect(m_nomeArea, &QLineEdit::textChanged, this,
          [this](const QString& t) { m_criarArea->setEnabled(!t.trimmed().isEmpty()); });
  // Cancelling only closes the dialog. The fields are cleared in criarArea, once an area has
  // really been created.
  connect(cancelar, &QPushButton::clicked, m_dialogoArea, [this] { m_dialogoArea->fechar(); });
  connect(m_criarArea, &QPushButton::clicked, this,
          [this] { criarArea(m_nomeArea->text(), m_descricaoArea->toPlainText()); });
}

void TelaConciliacao::criarArea(const QString& nome, const QString& descricao) {
  banco::NovaConciliacao nova;
  nova.nome = nome.toStdString();
  // A description made only of spaces is left unset, so the area is stored without one. Otherwise
  // the text goes in as typed, without trimming.
  if (!descricao.trimmed().isEmpty()) nova.descricao = descricao.toStdString();
  nova.tenantId = m_servicos.tenantId;
  nova.tenantNome = m_servicos.tenantNome;
  nova.ambiente = "producao";
  auto banco = m_servicos.banco;
  // Blocks a second click while the first creation is under way, which would create two areas. The
  // null test covers a call made before the dialog was ever built.
  if (m_criarArea) m_criarArea->setEnabled(false);
  emSegundoPlano(
      this, [banco, nova] { return execucao::criarAreaConciliacao(banco(), nova); },
      [this](std::int64_t id) {
        if (m_dialogoArea) {
          m_dialogoArea->fechar();
          // Clearing the name triggers textChanged, which keeps the create button disabled for the
          // next time the dialog is opened.
          m_nomeArea->clear();
          m_descricaoArea->clear();
        }
        // Set before the reload, which keeps a selection that it finds in the new list; the area
        // just created is therefore the one that opens.
        m_selecionada = id;
        m_cargaRevisada.reset();
        recarregar();
        notificar(QStringLiteral("Área de conciliação criada"), "success");
      },
      [this](const QString& falha) {
        // The dialog stays open with its text, so the button is enabled again for another try,
        // provided the name is still filled in.
        if (m_criarArea) m_criarArea->setEnabled(!m_nomeArea->text().trimmed().isEmpty());
        notificar(falha, "error");
      });
}

void TelaConciliacao::conferir() {
  if (!m_selecionada || m_importando) return;
  // Passing true asks for the analysis that also stores the resulting status, where false would
  // only analyse.
  carregarArea(true);
}

void TelaConciliacao::adicionarCarga() {
  if (!m_area || fechada() || m_importando) return;
  // Choosing and preparing the file happens outside this screen, through a callback given in the
  // services. Without one the button has no effect.
  if (m_servicos.adicionarCarga) m_servicos.adicionarCarga(m_area->id, q(m_area->nome));
}

void TelaConciliacao::excluirArea() {
  if (!m_area || m_importando) return;
  if (!kit::confirmar(
          this, QStringLiteral("Excluir conciliação"),
          QStringLiteral("Excluir a conciliação “%1”? Os jobs continuarão disponíveis no histórico.")
              .arg(q(m_area->nome))))
    return;
  // The id is copied before m_area is cleared. Clearing the members first makes alterar show the
  // empty page at once, so nobody can act on an area that is being deleted.
  const std::int64_t id = m_area->id;
  m_selecionada.reset();
  m_area.reset();
  m_cargaRevisada.reset();
  alterar([id](banco::Banco& b) { execucao::excluirAreaConciliacao(b, id); }, QString());
}

void TelaConciliacao::retirarCarga(std::int64_t jobId) {
  if (!m_area || fechada() || m_importando) return;
  if (!kit::confirmar(this, QStringLiteral("Retirar carga"),
                      QStringLiteral("Retirar esta carga da conciliação? Ela continuará no histórico.")))
    return;
  // Both ids are taken now and captured by value, since the screen may hold another area by the
  // time the task runs.
  const std::int64_t id = m_area->id;
  alterar([id, jobId](banco::Banco& b) { execucao::retirarCargaConciliacao(b, id, jobId); }, QString());
}

void TelaConciliacao::excluirVinculo(std::int64_t vinculoId) {
  if (!m_area || fechada() || m_importando) return;
  const std::int64_t id = m_area->id;
  alterar([id, vinculoId](banco::Banco& b) { execucao::desvincularCargas(b, id, vinculoId); }, QString());
}

// Opens the rows panel for one load. It is called by the "Revisar" button and again by aplicarArea
// whenever the area is read anew, so it has to work when the panel is already open.
void TelaConciliacao::revisarCarga(std::int64_t jobId) {
  m_cargaRevisada = jobId;
  QString destino;
  for (const auto& c : m_cargas)
    if (c.job.id == jobId) destino = q(c.job.destinoNome.value_or(c.job.destino));
  m_painelRegistros->titulo()->setText(QStringLiteral("Registros · %1").arg(destino));
  m_painelRegistros->titulo()->show();
  m_painelRegistros->show();
  auto banco = m_servicos.banco;
  // Errors first, then pending, then the rest, each by line; at most 500 in windows.
  m_registros->definirBusca([banco, jobId](std::int64_t deslocamento, std::int64_t limite) {
    // The model passes offset and then limit, while paginaLinhas takes the limit first; the swap
    // is deliberate. With windows of 100, the second page asks for limit 100 at offset 100.
    return banco::paginaLinhas(banco(), jobId, limite, deslocamento);
  });
  // Needed after changing the query: it makes the model start over, so the rows of the previous
  // load do not stay mixed with the new ones.
  m_registros->recomecar();
}

// ---- links ----

QWidget* TelaConciliacao::montarFormularioVinculo(QWidget* pai) {
  auto* form = new QFrame(pai);
  form->setObjectName(QStringLiteral("FormularioVinculo"));
  form->setProperty("papel", "vazio");
  auto* g = new QGridLayout(form);
  g->setContentsMargins(16, 14, 16, 14);
  g->setHorizontalSpacing(14);
  g->setVerticalSpacing(6);
  auto combo = [form](const QString& nome) {
    auto* c = new QComboBox(form);
    c->setAccessibleName(nome);
    // The empty data turns into 0 when read as an id and into an empty text when read as a field
    // name, and salvarVinculo uses both to detect a missing choice.
    c->addItem(kSelecione, QString());
    return c;
  };
  m_vNome = new QLineEdit(form);
  m_vNome->setPlaceholderText(QStringLiteral("Ex.: Plano do formando"));
  m_vNome->setAccessibleName(QStringLiteral("Nome"));
  m_vDependente = combo(QStringLiteral("Carga dependente"));
  m_vChaveDep = combo(QStringLiteral("Chave na dependente"));
  m_vReferencia = combo(QStringLiteral("Carga de referência"));
  m_vChaveRef = combo(QStringLiteral("Chave na referência"));
  m_vDestino = combo(QStringLiteral("Campo que receberá o ID"));
  int linha = 0;
  // Puts a label on the current row and its field on the row beneath, which is why linha advances
  // by 2 after each pair. The fields take rows 0 to 5, the checkbox goes on row 6 and the buttons
  // on row 7.
  auto par = [&](const QString& rotulo, QWidget* w, int coluna) {
    g->addWidget(rotuloCampo(rotulo, form), linha, coluna);
    g->addWidget(w, linha + 1, coluna);
  };
  par(QStringLiteral("Nome"), m_vNome, 0);
  par(QStringLiteral("Campo que receberá o ID"), m_vDestino, 1);
  linha += 2;
  par(QStringLiteral("Carga dependente"), m_vDependente, 0);
  par(QStringLiteral("Chave na dependente"), m_vChaveDep, 1);
  linha += 2;
  par(QStringLiteral("Carga de referência"), m_vReferencia, 0);
  par(QStringLiteral("Chave na referência"), m_vChaveRef, 1);
  linha += 2;
  m_vObrigatorio =
      new QCheckBox(QStringLiteral("Bloquear a importação quando não houver correspondência única"), form);
  m_vObrigatorio->setChecked(true);
  g->addWidget(m_vObrigatorio, linha++, 0, 1, 2);
  auto* botoes = new QHBoxLayout();
  botoes->addStretch(1);
  auto* cancelar = new QPushButton(QStringLiteral("Cancelar"), form);
  auto* salvar = new QPushButton(QStringLiteral("Salvar e conferir"), form);
  salvar->setProperty("variante", "primario");
  botoes->addWidget(cancelar);
  botoes->addWidget(salvar);
  g->addLayout(botoes, linha, 0, 1, 2);
  connect(cancelar, &QPushButton::clicked, this, [this] {
    limparFormulario();
    m_form->hide();
  });
  connect(salvar, &QPushButton::clicked, this, [this] { salvarVinculo(); });

  // activated is emitted only when the user picks an item, not when code changes the index.
  // preencherCombos can therefore refill and restore this combo without setting off this handler
  // and wiping the fields.
  connect(m_vDependente, &QComboBox::activated, this, [this] {
    // The fields that depend on the dependent load start over.
    const QVariant dep = m_vDependente->currentData();
    m_vChaveDep->clear();
    m_vChaveDep->addItem(kSelecione, QString());
    m_vDestino->clear();
    m_vDestino->addItem(kSelecione, QString());
    // Takes the load just chosen out of the reference list, since a load is not offered as its own
    // reference.
    preencherCombos();
    if (dep.toString().isEmpty()) return;
    const std::int64_t job = dep.toLongLong();
    // The key can be any field found in the load's payloads, and these arrive later from the
    // background. The field that receives the ID comes from the destination's catalogue entry
    // instead, so it may be one that the file never had.
    lerCamposPayload(job, m_vChaveDep);
    for (const auto& c : m_cargas)
      if (c.job.id == job && m_servicos.catalogo)
        if (const catalogo::Destino* d = catalogo::destinoPorChave(*m_servicos.catalogo, c.job.destino))
          for (const auto& campo : d->campos)
            if (!campo.auxiliar)
              m_vDestino->addItem(q(campo.rotulo) + QStringLiteral(" (") + q(campo.campo) + ")",
                                  q(campo.campo));
  });
  connect(m_vReferencia, &QComboBox::activated, this, [this] {
    m_vChaveRef->clear();
    m_vChaveRef->addItem(kSelecione, QString());
    const QVariant ref = m_vReferencia->currentData();
    if (!ref.toString().isEmpty()) lerCamposPayload(ref.toLongLong(), m_vChaveRef);
  });
  return form;
}

void TelaConciliacao::preencherCombos() {
  // "Carga dependente": every load; "Carga de referência": every load but the dependent.
  const QString dep = m_vDependente->currentData().toString();
  const QString ref = m_vReferencia->currentData().toString();
  m_vDependente->clear();
  m_vDependente->addItem(kSelecione, QString());
  m_vReferencia->clear();
  m_vReferencia->addItem(kSelecione, QString());
  for (const auto& c : m_cargas) {
    const QString id = QString::number(c.job.id);
    m_vDependente->addItem(nomeCarga(c.job.id), id);
    if (id != dep) m_vReferencia->addItem(nomeCarga(c.job.id), id);
  }
  // findData gives -1 when the load is gone, and max turns that into 0, the "Selecione…" item.
  m_vDependente->setCurrentIndex(std::max(0, m_vDependente->findData(dep)));
  const int r = m_vReferencia->findData(ref);
  m_vReferencia->setCurrentIndex(std::max(0, r));
  // The chosen reference is no longer offered, so the key fields listed for it are meaningless.
  // With loads 7 and 9 and 9 as reference, choosing 9 as the dependent leaves only 7 in the list:
  // the reference goes back to "Selecione…" and its keys are cleared.
  if (r < 0 && !ref.isEmpty()) {
    m_vChaveRef->clear();
    m_vChaveRef->addItem(kSelecione, QString());
  }
}

// Adds a load's payload fields to a combo once they have been read. It only appends, so callers
// first reduce the combo to its "Selecione…" item.
void TelaConciliacao::lerCamposPayload(std::int64_t jobId, QComboBox* combo) {
  auto banco = m_servicos.banco;
  // The combo may be destroyed while the reading is under way; the QPointer becomes null in that
  // case and the result is ignored.
  QPointer<QComboBox> alvo(combo);
  emSegundoPlano(
      this, [banco, jobId] { return banco::camposDosPayloads(banco(), jobId); },
      [alvo](std::vector<std::string> campos) {
        if (!alvo) return;
        for (const auto& c : campos) alvo->addItem(q(c), q(c));
      },
      [this](const QString& falha) { notificar(falha, "error"); });
}

void TelaConciliacao::limparFormulario() {
  m_vNome->clear();
  // Setting the index from code does not emit activated, so these combos are not reset by the
  // handlers and have to be emptied here.
  for (auto* c : {m_vChaveDep, m_vChaveRef, m_vDestino}) {
    c->clear();
    c->addItem(kSelecione, QString());
  }
  m_vDependente->setCurrentIndex(0);
  m_vReferencia->setCurrentIndex(0);
  // Comes after both selections return to zero, so that no load counts as the dependent and the
  // reference list offers all of them again.
  preencherCombos();
  m_vObrigatorio->setChecked(true);
}

void TelaConciliacao::abrirNovoVinculo() {
  // atualizarControles has already gathered the conditions for a new link in the button's state,
  // so a direct call is tested against that instead of repeating them.
  if (!m_novoVinculo->isEnabled()) return;
  limparFormulario();
  m_form->show();
  m_vNome->setFocus();
}

void TelaConciliacao::salvarVinculo() {
  if (!m_area) return;
  banco::NovoVinculo v;
  v.conciliacaoId = m_area->id;
  v.nome = m_vNome->text().toStdString();
  // With "Selecione…" still chosen the data is an empty string, which converts to 0 and is caught
  // by the test for ids that are not positive.
  v.jobDependenteId = m_vDependente->currentData().toLongLong();
  v.campoOrigem = m_vChaveDep->currentData().toString().toStdString();
  v.jobReferenciaId = m_vReferencia->currentData().toLongLong();
  v.campoReferencia = m_vChaveRef->currentData().toString().toStdString();
  v.campoDestino = m_vDestino->currentData().toString().toStdString();
  v.obrigatorio = m_vObrigatorio->isChecked();
  // Checked before any database work. The form stays open and filled in, so only what is missing
  // has to be completed.
  if (comum::ehEmBranco(v.nome) || v.jobDependenteId <= 0 || v.jobReferenciaId <= 0 ||
      v.campoOrigem.empty() || v.campoReferencia.empty() || v.campoDestino.empty()) {
    notificar(QStringLiteral("Preencha todos os campos do vínculo"), "error");
    return;
  }
  auto banco = m_servicos.banco;
  emSegundoPlano(
      this, [banco, v] { return execucao::vincularCargas(banco(), v); },
      [this](std::int64_t) {
        limparFormulario();
        m_form->hide();
        notificar(QStringLiteral("Vínculo adicionado e conferido"), "success");
        // A new link changes what counts as pending, so the area is analysed again and its status
        // stored before it is shown.
        carregarArea(true);
      },
      [this](const QString& falha) { notificar(falha, "error"); });
}

// ---- record editor ----

void TelaConciliacao::montarEditor() {
  // One editor serves all the rows. Which row it is editing is held in m_jobEditado and
  // m_linhaEditada, set by editarLinha before each opening.
  m_editor = new kit::DialogoModal(QString(), this, 760);
  m_editor->setObjectName(QStringLiteral("EditorRegistro"));
  m_textoEditor = new QPlainTextEdit(m_editor->cartao());
  m_textoEditor->setAccessibleName(QStringLiteral("Registro"));
  m_textoEditor->setMinimumHeight(300);
  m_textoEditor->setProperty("papel", "codigo");
  m_editor->corpo()->addWidget(m_textoEditor);
  auto* ajuda = new QLabel(
      QStringLiteral("Ao salvar, os campos obrigatórios e formatos do destino serão validados novamente."),
      m_editor->cartao());
  ajuda->setProperty("papel", "fraco");
  ajuda->setWordWrap(true);
  m_editor->corpo()->addWidget(ajuda);
  m_erroEditor = new QLabel(m_editor->cartao());
  m_erroEditor->setProperty("papel", "caixaErro");
  m_erroEditor->setWordWrap(true);
  m_erroEditor->hide();
  m_editor->corpo()->addWidget(m_erroEditor);
  auto* cancelar = m_editor->adicionarBotao(QStringLiteral("Cancelar"));
  m_salvarEditor = m_editor->adicionarBotao(QStringLiteral("Validar e salvar"), "primario");
  connect(cancelar, &QPushButton::clicked, m_editor, [this] { m_editor->fechar(); });
  connect(m_salvarEditor, &QPushButton::clicked, this, [this] {
    if (!m_area) return;
    // Copied at the moment of the click, because the background task must not read members or
    // widgets.
    const std::int64_t area = m_area->id, job = m_jobEditado, linha = m_linhaEditada;
    const std::string texto = m_textoEditor->toPlainText().toStdString();
    auto banco = m_servicos.banco;
    // The catalogue is passed as a plain pointer, so it has to stay alive until the task ends.
    const catalogo::Catalogo* cat = m_servicos.catalogo;
    m_salvarEditor->setEnabled(false);
    emSegundoPlano(
        this,
        [banco, cat, area, job, linha, texto] {
          return execucao::editarRegistroConciliacao(banco(), *cat, area, job, linha, texto);
        },
        [this](execucao::RegistroEditado r) {
          m_salvarEditor->setEnabled(true);
          // The edit was refused by validation, which is an ordinary result and not an exception.
          // The message appears inside the editor, which stays open with the typed text so that it
          // can be corrected.
          if (r.erro) {
            m_erroEditor->setText(q(*r.erro));
            m_erroEditor->show();
            return;
          }
          m_editor->fechar();
          notificar(QStringLiteral("Registro temporário corrigido"), "success");
          // Analyses again because the corrected row may make the area ready. aplicarArea then
          // also reloads the rows of the reviewed load, so the table shows the new values.
          carregarArea(true);
        },
        [this](const QString& falha) {
          m_salvarEditor->setEnabled(true);
          m_erroEditor->setText(falha);
          m_erroEditor->show();
        });
  });
}

// Opens the editor for a line of the reviewed load. It does nothing when no load is under review,
// when the area is concluded, during an import, or when the line is not loaded or has no payload.
void TelaConciliacao::editarLinha(std::int64_t linha) {
  if (!m_cargaRevisada || fechada() || m_importando) return;
  const banco::JobLinha* l = nullptr;
  // Searches the rows already loaded in the model, by line number. The pointer found refers to the
  // model's own list, so it is used up within this method and not kept.
  for (const auto& x : m_registros->linhas())
    if (x.linha == linha) l = &x;
  if (!l || !l->payloadJson) return;
  if (!m_editor) montarEditor();
  m_jobEditado = *m_cargaRevisada;
  m_linhaEditada = linha;
  m_editor->definirTitulo(QStringLiteral("Editar registro · linha %1").arg(linha));
  m_textoEditor->setPlainText(q(execucao::textoParaEdicao(l->payloadJson)));
  // An error left from an earlier edit would otherwise appear over the new record.
  m_erroEditor->hide();
  m_editor->abrir();
  m_textoEditor->setFocus();
}

// ---- final import ----

void TelaConciliacao::importarTudo() {
  // Repeats the conditions of the button, so that an import cannot start twice or from an analysis
  // that is not ready, whatever the caller.
  if (!m_area || !m_analise || !m_analise->pronta || m_importando || fechada()) return;
  if (!kit::confirmar(this, QStringLiteral("Importar tudo"),
                      QStringLiteral("Importar definitivamente %1 registros de %2 carga(s)?")
                          .arg(milhares(m_analise->registros), milhares(m_analise->cargas))))
    return;
  // Set before atualizarControles, which reads it to disable everything that could change the area
  // during the import.
  m_importando = true;
  m_textoProgresso->clear();
  // There is no count to measure against yet, so the bar starts without a fraction until the first
  // progress report that has a total.
  m_barraProgresso->definirIndeterminado(true);
  m_progresso->show();
  atualizarControles();
  auto banco = m_servicos.banco;
  api::ClienteApi* cliente = m_servicos.cliente;
  const catalogo::Catalogo* cat = m_servicos.catalogo;
  const std::int64_t id = m_area->id;
  // The progress function is kept by the background task and may be called after the screen is
  // destroyed; the QPointer lets the queued code find that out.
  QPointer<TelaConciliacao> guarda(this);
  auto progresso = [guarda](const execucao::ProgressoConciliacao& p) {
    // Progress is reported from the background thread, where widgets must not be touched. Queuing
    // the call on the application object moves it to the UI thread, and the screen itself is
    // looked at only there.
    QMetaObject::invokeMethod(
        qApp,
        [guarda, p] {
          // A report may still be in the queue when the import ends. With the flag already off it
          // is dropped, so it cannot write on a progress panel that has been closed.
          if (!guarda || !guarda->m_importando) return;
          const bool concluida = p.etapa == "concluido";
          guarda->m_textoProgresso->setText(
              q(p.destino) + QStringLiteral(" · ") +
              (concluida ? QStringLiteral("carga concluída") : QStringLiteral("enviando registros")));
          // The test for a positive total avoids a division by zero. With a total of 200 and 50
          // pending, 150 have been dealt with and the bar shows 0.75.
          if (p.progresso && p.progresso->contagem.total > 0) {
            const auto& c = p.progresso->contagem;
            guarda->m_barraProgresso->definirFracao(static_cast<double>(c.total - c.pendente) /
                                                    static_cast<double>(c.total));
          }
        },
        Qt::QueuedConnection);
  };
  // Shared ending for success and failure, so the controls are released in both cases. The flag
  // goes off before the controls are updated, and the reload brings the statuses that the import
  // left in the database.
  auto fim = [this] {
    m_importando = false;
    m_progresso->hide();
    atualizarControles();
    recarregar();
    emit importacaoTerminou();
  };
  emSegundoPlano(
      this,
      [banco, cliente, cat, id, progresso] {
        // The client and the catalogue are captured as pointers and used throughout the import, so
        // both have to outlive it.
        execucao::importarConciliacao(banco(), *cliente, id, *cat, progresso);
      },
      [this, fim] {
        notificar(QStringLiteral("Todas as cargas foram importadas com sucesso"), "success");
        fim();
      },
      [this, fim](const QString& falha) {
        notificar(falha, "error");
        fim();
      });
}

}  // namespace quarvo::ui
