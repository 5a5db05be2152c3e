/*
 * Lists stored jobs in a table and opens or removes them one at a time. A reload restarts the
 * model, whose reader queries the database; when the read ends, aoCarregar builds the row buttons,
 * picks the table or the empty page and serves a pending request for a job. Double clicks, row
 * buttons and that request meet in abrirDetalhe, which looks the id up in the loaded rows, so a
 * list must have been read first. m_detalhe holds the current detail and m_ocupados those replaced
 * while still working; between them they decide when a detail is deleted.
 */
#include "ui/historico/tela_historico.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QShowEvent>
#include <QStackedWidget>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

#include "nucleo/banco/jobs.h"
#include "nucleo/comum/texto.h"
#include "ui/kit/caixas.h"
#include "ui/kit/cores.h"
#include "ui/kit/delegado_tag.h"
#include "ui/kit/estado_vazio.h"
#include "ui/kit/etiquetas.h"
#include "ui/kit/icones.h"
#include "ui/kit/notificacoes.h"
#include "ui/kit/segundo_plano.h"
#include "ui/kit/tabela.h"
#include "ui/kit/texto.h"
#include "ui/shell/regras_exibicao.h"

namespace quarvo::ui {

namespace {

using kit::q;

// The order must match the header titles passed to the model in the constructor. cAcoes has an
// empty title and no text of its own: its cells are covered by the button widgets.
enum Coluna { cId, cDestino, cArquivo, cModo, cStatus, cLinhas, cQuando, cAcoes };

// Rows whose action buttons are made beyond those in view, and the rows taken as in view
// while the table has no size yet.
constexpr int kMargemAcoes = 10;
constexpr int kAcoesSemTamanho = 30;

// Running and paused share the warning tone, as neither has ended; a status not named here falls
// back to neutral.
kit::Tom tomStatus(banco::StatusJob status) {
  switch (status) {
    case banco::StatusJob::Concluido:
      return kit::Tom::Sucesso;
    case banco::StatusJob::Cancelado:
      return kit::Tom::Erro;
    case banco::StatusJob::Pausado:
    case banco::StatusJob::Executando:
      return kit::Tom::Aviso;
    default:
      return kit::Tom::Neutro;
  }
}

// Answers one cell for one role. The special roles come first, because the display check below
// returns empty for whatever is not text. A job outside "producao" gets its environment as a tag
// beside the destination, so a production row shows none. The file tooltip prefers the full path,
// then the file name, then an empty string.
QVariant apresentarJob(const banco::Job& j, int coluna, int papel) {
  if (papel == kit::kPapelTom && coluna == cStatus) return static_cast<int>(tomStatus(j.status));
  if (papel == kit::kPapelEtiqueta && coluna == cDestino && j.ambiente != "producao") return q(j.ambiente);
  if (papel == Qt::ToolTipRole && coluna == cArquivo)
    return q(j.arquivoCaminho.value_or(j.arquivoNome.value_or("")));
  if (papel != Qt::DisplayRole) return {};
  switch (coluna) {
    case cId:
      return QVariant::fromValue<qlonglong>(j.id);
    case cDestino:
      return q(j.destinoNome.value_or(j.destino));
    case cArquivo:
      return q(j.arquivoNome.value_or(""));
    case cModo:
      return q(j.modo);
    case cStatus:
      return q(std::string(banco::texto(j.status)));
    case cLinhas:
      return kit::milhares(j.totalLinhas);
    case cQuando:
      return q(dataCurta(j.criadoEm));
    default:
      return {};
  }
}

}  // namespace

TelaHistorico::TelaHistorico(DetalheJob::Servicos servicos, std::function<QString()> pedido, QWidget* pai)
    : QWidget(pai), m_servicos(std::move(servicos)), m_pedido(std::move(pedido)) {
  setObjectName(QStringLiteral("TelaHistorico"));
  setProperty("papel", "fundo");
  setAttribute(Qt::WA_StyledBackground);
  auto* v = new QVBoxLayout(this);
  v->setContentsMargins(32, 28, 32, 32);
  v->setSpacing(18);

  auto* topo = new QHBoxLayout();
  auto* titulos = new QVBoxLayout();
  titulos->setSpacing(6);
  auto* titulo = new QLabel(QStringLiteral("Histórico"), this);
  titulo->setProperty("papel", "titulo");
  titulos->addWidget(titulo);
  auto* sub = new QLabel(QStringLiteral("Execuções feitas neste computador"), this);
  sub->setProperty("papel", "suave");
  titulos->addWidget(sub);
  topo->addLayout(titulos, 1);
  m_atualizar = new QPushButton(QStringLiteral("Atualizar"), this);
  m_atualizar->setCursor(Qt::PointingHandCursor);
  kit::iconeNoTema(m_atualizar, kit::Icone::Atualizar, kit::Cor::TextoSuave, 16);
  connect(m_atualizar, &QPushButton::clicked, this, [this] { recarregar(); });
  topo->addWidget(m_atualizar, 0, Qt::AlignVCenter);
  v->addLayout(topo);

  m_pilha = new QStackedWidget(this);
  auto* painel = new QFrame(m_pilha);
  painel->setProperty("papel", "painel");
  auto* vp = new QVBoxLayout(painel);
  vp->setContentsMargins(8, 8, 8, 8);
  // A local copy for the lambda to capture, so the reader does not go through this screen to reach
  // the database.
  auto banco = m_servicos.banco;
  m_modelo = new kit::ModeloJanelas<banco::Job>(
      {QStringLiteral("#"), QStringLiteral("Destino"), QStringLiteral("Arquivo"), QStringLiteral("Modo"),
       QStringLiteral("Status"), QStringLiteral("Linhas"), QStringLiteral("Quando"), QString()},
      [banco](std::int64_t deslocamento, std::int64_t limite) {
        // One window: the newest 200 are all the history shows.
        if (deslocamento > 0) return std::vector<banco::Job>{};
        // No offset is passed on, so without the check above a second window would repeat the
        // first rows.
        return banco::listarJobs(banco(), limite);
      },
      apresentarJob, kLimiteJobs, kLimiteJobs, this);
  m_modelo->aoCarregar = [this](const QString& falha) { aoCarregar(falha); };
  m_tabela = new QTableView(painel);
  m_tabela->setObjectName(QStringLiteral("TabelaHistorico"));
  m_tabela->setAccessibleName(QStringLiteral("Importações"));
  kit::estilizarTabela(m_tabela);
  m_tabela->setModel(m_modelo);
  m_tabela->setItemDelegate(new kit::DelegadoTag(m_tabela));
  m_tabela->verticalHeader()->setDefaultSectionSize(44);
  auto* cab = m_tabela->horizontalHeader();
  cab->setStretchLastSection(false);
  cab->setSectionResizeMode(QHeaderView::Interactive);
  // The two stretched columns share the width left over by the fixed ones.
  cab->setSectionResizeMode(cDestino, QHeaderView::Stretch);
  cab->setSectionResizeMode(cArquivo, QHeaderView::Stretch);
  m_tabela->setColumnWidth(cId, 60);
  m_tabela->setColumnWidth(cModo, 90);
  m_tabela->setColumnWidth(cStatus, 120);
  m_tabela->setColumnWidth(cLinhas, 90);
  m_tabela->setColumnWidth(cQuando, 160);  // "30 de set. de 2026" whole
  m_tabela->setColumnWidth(cAcoes, 150);
  connect(m_tabela, &QTableView::doubleClicked, this, [this](const QModelIndex& i) {
    if (i.isValid()) abrirDetalhe(m_modelo->linha(i.row()).id);
  });
  connect(m_tabela->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { criarAcoesVisiveis(); });
  // A taller viewport uncovers rows without moving the scroll bar, so its resizes are watched too.
  m_tabela->viewport()->installEventFilter(this);
  vp->addWidget(m_tabela);
  // Must be added first: aoCarregar shows the table as widget 0 of the stack.
  m_pilha->addWidget(painel);
  m_vazio = new kit::EstadoVazio(kit::Icone::Historico, QStringLiteral("Nenhuma importação registrada"),
                                 QStringLiteral("As execuções aparecem aqui assim que a primeira for feita."),
                                 m_pilha);
  m_vazio->setObjectName(QStringLiteral("HistoricoVazio"));
  m_pilha->addWidget(m_vazio);
  v->addWidget(m_pilha, 1);
}

void TelaHistorico::showEvent(QShowEvent* e) {
  QWidget::showEvent(e);
  // Spontaneous events come from the window system, such as restoring a minimized window, and do
  // not trigger a read.
  if (!e->spontaneous()) recarregar();
}

void TelaHistorico::recarregar() {
  // The frame's request is taken when the screen is shown for it; it is kept until the list
  // that may hold the job has been read.
  if (m_pedido) {
    // Asking consumes the request, so the answer is stored at once. An empty answer does not
    // overwrite an earlier request still waiting for its list.
    const QString pedido = m_pedido();
    if (!pedido.isEmpty()) m_jobPedido = pedido;
  }
  m_modelo->recomecar();
}

void TelaHistorico::notificar(const QString& texto, bool erro) {
  // The message is dropped when no notifier is found either way.
  kit::Notificacoes* n = m_servicos.notificacoes ? m_servicos.notificacoes : kit::Notificacoes::de(this);
  if (n) n->notificar(texto, erro ? kit::TipoNotificacao::Erro : kit::TipoNotificacao::Sucesso);
}

// Runs at the end of each read, with an empty text on success. A failure is notified but the rest
// still runs, so the page shown depends on the rows the model holds. The requested job is opened
// last, since abrirDetalhe searches the loaded rows.
void TelaHistorico::aoCarregar(const QString& falha) {
  if (!falha.isEmpty()) notificar(falha, true);
  criarAcoesVisiveis();
  m_pilha->setCurrentWidget(m_modelo->rowCount() > 0 ? static_cast<QWidget*>(m_pilha->widget(0)) : m_vazio);
  if (!m_jobPedido.isEmpty()) {
    const std::int64_t id = m_jobPedido.toLongLong();
    m_jobPedido.clear();  // consumed, found or not
    abrirDetalhe(id);
  }
  emit recarregado();
}

bool TelaHistorico::eventFilter(QObject* o, QEvent* e) {
  if (o == m_tabela->viewport() && e->type() == QEvent::Resize) criarAcoesVisiveis();
  return QWidget::eventFilter(o, e);
}

// Each row's buttons are a few styled widgets: made for the rows in view (and a margin) as they
// come into view, a full list does not build hundreds of them before its first frame.
void TelaHistorico::criarAcoesVisiveis() {
  const int total = m_modelo->rowCount();
  if (total == 0) return;
  // rowAt gives -1 where there is no row, hence the clamp to 0. Example: 200 rows of 44 pixels, a
  // 440 pixel viewport and row 20 at the top give de = 20 and ate = 29, so buttons are made for
  // rows 10 to 39. With 3 rows the bottom lookup fails, ate becomes 30 and the total cuts the
  // range to rows 0 to 2.
  const int de = std::max(0, m_tabela->rowAt(0));
  const int altura = m_tabela->viewport()->height();
  int ate = altura > 0 ? m_tabela->rowAt(altura - 1) : -1;
  if (ate < 0) ate = de + kAcoesSemTamanho;  // no size yet, or the rows end above the bottom
  criarAcoes(std::max(0, de - kMargemAcoes), std::min(total, ate + kMargemAcoes + 1));
}

// Covers the half-open range from de up to, but not including, ate.
void TelaHistorico::criarAcoes(int de, int ate) {
  for (int linha = de; linha < ate; ++linha) {
    if (m_tabela->indexWidget(m_modelo->index(linha, cAcoes))) continue;
    // The buttons capture the job id rather than the row number, so a click does not depend on the
    // row's position.
    const std::int64_t id = m_modelo->linha(linha).id;
    auto* caixa = new QWidget(m_tabela);
    auto* h = new QHBoxLayout(caixa);
    h->setContentsMargins(4, 0, 4, 0);
    h->setSpacing(4);
    auto* detalhes = new QPushButton(QStringLiteral("Detalhes"), caixa);
    detalhes->setObjectName(QStringLiteral("BotaoDetalhes"));
    detalhes->setProperty("variante", "link");
    detalhes->setCursor(Qt::PointingHandCursor);
    connect(detalhes, &QPushButton::clicked, this, [this, id] { abrirDetalhe(id); });
    h->addWidget(detalhes);
    auto* apagar = new QPushButton(caixa);
    apagar->setObjectName(QStringLiteral("BotaoRemover"));
    apagar->setProperty("variante", "fantasma");
    apagar->setCursor(Qt::PointingHandCursor);
    apagar->setToolTip(QStringLiteral("Remover do histórico"));
    apagar->setAccessibleName(QStringLiteral("Remover do histórico"));
    kit::iconeNoTema(apagar, kit::Icone::Fechar, kit::Cor::Erro, 14);
    connect(apagar, &QPushButton::clicked, this, [this, id] { remover(id); });
    h->addWidget(apagar);
    h->addStretch(1);
    // The view takes ownership of the box, and the lookup above finds it next time, so repeated
    // scrolling does not rebuild it.
    m_tabela->setIndexWidget(m_modelo->index(linha, cAcoes), caixa);
  }
}

// Null while the row's buttons have not been made.
QPushButton* TelaHistorico::botaoDetalhes(int linha) const {
  QWidget* w = m_tabela->indexWidget(m_modelo->index(linha, cAcoes));
  return w ? w->findChild<QPushButton*>(QStringLiteral("BotaoDetalhes")) : nullptr;
}

QPushButton* TelaHistorico::botaoRemover(int linha) const {
  QWidget* w = m_tabela->indexWidget(m_modelo->index(linha, cAcoes));
  return w ? w->findChild<QPushButton*>(QStringLiteral("BotaoRemover")) : nullptr;
}

// Returns the detail shown, or null when the id is not in the loaded list; in that case the
// current detail is left untouched. There are three ways to show one: reload and reopen the
// current detail, bring back a parked one, or create a new one.
DetalheJob* TelaHistorico::abrirDetalhe(std::int64_t jobId) {
  const banco::Job* job = nullptr;
  for (const auto& j : m_modelo->linhas())
    if (j.id == jobId) job = &j;
  if (!job) return nullptr;
  if (m_detalhe && m_detalhe->jobId() == jobId) {
    m_detalhe->recarregar();
    m_detalhe->abrir();
    return m_detalhe;
  }
  // The current detail goes away, unless an action of it still runs: then it stays hidden
  // until that ends, and opening its job again shows it.
  if (m_detalhe) {
    m_detalhe->fechar();
    if (m_detalhe->ocupado())
      m_ocupados.insert(m_detalhe->jobId(), m_detalhe);
    else
      m_detalhe->deleteLater();
  }
  // take removes the entry and gives null for an unknown id. A detail brought back is current
  // again, so the handler below will not delete it when its action ends.
  if (auto ocupado = m_ocupados.take(jobId); ocupado) {
    m_detalhe = ocupado;
    m_detalhe->abrir();
    return m_detalhe;
  }
  auto* d = new DetalheJob(*job, m_servicos, this);
  connect(d, &DetalheJob::jobMudou, this, [this] { recarregar(); });
  // Deletes a detail whose action ends after it was replaced or its job was removed. The current
  // one is kept even if closed, because it can be opened again.
  connect(d, &DetalheJob::acaoTerminou, this, [this, d] {
    if (d != m_detalhe && !d->ocupado()) {
      m_ocupados.remove(d->jobId());
      d->deleteLater();
    }
  });
  m_detalhe = d;
  d->abrir();
  return d;
}

void TelaHistorico::remover(std::int64_t jobId) {
  if (!kit::confirmar(
          this, QStringLiteral("Remover importação"),
          QStringLiteral("Remover o registro local desta importação? Os dados já gravados no sistema "
                         "não são afetados.")))
    return;
  auto banco = m_servicos.banco;
  // The deletion runs in the background; the screen changes in the success callback, so a failure
  // leaves the list and the detail as they were and just notifies.
  emSegundoPlano(
      this, [banco, jobId] { banco::excluirJob(banco(), jobId); },
      [this, jobId] {
        if (m_detalhe && m_detalhe->jobId() == jobId) {
          m_detalhe->fechar();
          // A busy detail is not deleted here: once m_detalhe is cleared it is no longer current,
          // and the acaoTerminou handler deletes it when its action ends.
          if (!m_detalhe->ocupado()) m_detalhe->deleteLater();
          // deleteLater does not null the pointer until the object is destroyed, so it is cleared
          // by hand to keep abrirDetalhe from reusing a detail about to go.
          m_detalhe.clear();
        }
        recarregar();
        notificar(QStringLiteral("Registro removido do histórico"), false);
      },
      [this](const QString& falha) { notificar(falha, true); });
}

}  // namespace quarvo::ui
