/*
 * Runs an import from the wizard and shows it from preparation to its end, with pause, resume,
 * retry of errors, report and undo. `iniciar` copies what it needs from the wizard state on the UI
 * thread, then a worker thread prepares the job and either adds it to a reconciliation or drives
 * the engine. Worker and screen share an `Execucao`, held by shared pointer so that it can outlive
 * the screen; widgets are touched only in functions posted to the UI thread. `m_estadoTela`
 * decides which panels and actions are available, and `mudarEstado` and `atualizar` redraw from
 * it. `rodarMotor` reuses the engine kept by the last run, so it needs a run that got as far as
 * building one.
 */
#include "ui/assistente/tela_execucao.h"

#include "ui/historico/barra_partes.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLocale>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QTableView>
#include <QVBoxLayout>
#include <mutex>
#include <thread>

#include "host/arquivos.h"
#include "nucleo/banco/conciliacoes.h"
#include "nucleo/banco/linhas_job.h"
#include "nucleo/comum/texto.h"
#include "nucleo/execucao/job_servidor.h"
#include "nucleo/execucao/operacoes_job.h"
#include "nucleo/shell/execucao_assistente.h"
#include "nucleo/shell/textos_execucao.h"
#include "ui/assistente/modelo_tabela_texto.h"
#include "ui/kit/barra_progresso.h"
#include "ui/kit/botao.h"
#include "ui/kit/caixa_mensagem.h"
#include "ui/kit/caixas.h"
#include "ui/kit/etiquetas.h"
#include "ui/kit/figura.h"
#include "ui/kit/medidas.h"
#include "ui/kit/notificacoes.h"
#include "ui/kit/pagina_rolavel.h"
#include "ui/kit/painel.h"
#include "ui/kit/segundo_plano.h"
#include "ui/kit/tabela.h"
#include "ui/kit/tema.h"
#include "ui/kit/texto.h"
#include "ui/shell/execucoes_ativas.h"

namespace quarvo::ui {

namespace {

// Bounds both the list kept during a run and the copy posted with each progress update.
constexpr std::size_t kMaxErros = 40;
constexpr auto kIntervaloProgresso = std::chrono::milliseconds(100);  // at most ~10 paints a second

using kit::milhares;
using kit::q;

// A null `papel` leaves the style property unset, so the label keeps the default look.
QLabel* rotulo(const QString& texto, const char* papel, QWidget* pai) {
  auto* l = new QLabel(texto, pai);
  if (papel) l->setProperty("papel", papel);
  l->setWordWrap(true);
  return l;
}

// Runs `trabalho` on a thread of its own (an engine run lasts minutes: it must not hold one of
// the pool's few threads) and hands its end to the UI thread through `canal`: `depois` with
// the result, or `falhou` with the failure's user text. Both run whether or not the screen
// still exists; they check it themselves.
template <typename Trabalho, typename Depois, typename Falhou>
void emThreadPropria(std::shared_ptr<CanalUi> canal, Trabalho trabalho, Depois depois, Falhou falhou) {
  // The thread is detached, so nothing can join it: whatever it needs must be owned by the
  // captures. The lambda is mutable because the callbacks are moved out of it into the posted
  // functions.
  std::thread([canal, trabalho = std::move(trabalho), depois = std::move(depois),
               falhou = std::move(falhou)]() mutable {
    try {
      auto r = trabalho();
      canal->postar([depois = std::move(depois), r = std::move(r)]() mutable { depois(std::move(r)); });
    } catch (...) {
      // The exception is turned into text here, on the worker, so that just a string crosses to
      // the UI thread.
      const QString texto = textoDaFalha(std::current_exception());
      canal->postar([falhou = std::move(falhou), texto] { falhou(texto); });
    }
  }).detach();
}

}  // namespace

// What the worker thread and the UI thread share about one run. The screen, the worker and the
// `ExecucoesAtivas` callback hold it by shared pointer, so a pause can still reach the engine
// after the screen is gone.
struct TelaExecucao::Execucao {
  std::shared_ptr<CanalUi> canal = criarCanal();
  std::atomic<bool> abortarPreparo{false};
  std::atomic<int> pedido{0};  // 1: pause, 2: cancel; applied once the engine runs
  // Guards `motor` and `erros`, which are written on the worker and read from the UI thread. It
  // isn't recursive and must not be held across `executar()`, whose progress and error callbacks
  // lock it.
  std::mutex m;
  std::unique_ptr<execucao::MotorImportacao> motor;
  std::optional<std::string> idServidor;
  std::deque<std::pair<std::int64_t, std::string>> erros;  // newest first
  int registro = 0;                                        // ExecucoesAtivas id; UI thread

  void pedirPausa() {
    int antes = 0;
    // Writes 1 only over 0, so a pause can't weaken a cancel: with `pedido` at 2 the exchange
    // fails and it stays 2.
    pedido.compare_exchange_strong(antes, 1);
    // Also interrupts a preparation in progress, when there is no engine to ask yet. Cancelling
    // doesn't set this flag.
    abortarPreparo = true;
    std::lock_guard t(m);
    // Without an engine yet, the request stays in `pedido` until the first progress call finds it.
    if (motor) motor->solicitarPausa();
  }
  void pedirCancelamento() {
    // Stored unconditionally, so a cancel overrides a pause asked for earlier.
    pedido = 2;
    std::lock_guard t(m);
    if (motor) motor->solicitarCancelamento();
  }
  // A request made while the engine was being built or before executar() cleared its flags:
  // applied from the engine's own progress call.
  void aplicarPedido() {
    // The request is read but not cleared, so it holds for the rest of the run; `rodarMotor`
    // resets it. Returning on 0 avoids the lock in the usual case.
    const int p = pedido.load();
    if (p == 0) return;
    std::lock_guard t(m);
    if (!motor) return;
    if (p == 2)
      motor->solicitarCancelamento();
    else
      motor->solicitarPausa();
  }
  std::deque<std::pair<std::int64_t, std::string>> copiaErros() {
    // Returns a copy so the caller can use the list after the lock is released, while the engine
    // keeps adding to the original.
    std::lock_guard t(m);
    return erros;
  }
};

QString TelaExecucao::textoEstado(Estado e) {
  switch (e) {
    case Estado::pronto:
      return QStringLiteral("pronto");
    case Estado::preparando:
      return QStringLiteral("preparando");
    case Estado::adicionada:
      return QStringLiteral("adicionada");
    case Estado::executando:
      return QStringLiteral("executando");
    case Estado::pausado:
      return QStringLiteral("pausado");
    case Estado::cancelado:
      return QStringLiteral("cancelado");
    case Estado::concluido:
      return QStringLiteral("concluido");
  }
  // Reached just for a value outside the enumeration. The switch has no default, so a compiler can
  // warn when a new state isn't handled.
  return {};
}

// Builds the panels of all states once, in page order; `atualizar` then shows the ones that fit
// the current state instead of rebuilding the page.
TelaExecucao::TelaExecucao(Moldura& moldura, QWidget* pai) : QWidget(pai), m_ctx(moldura.contexto()) {
  setObjectName(QStringLiteral("TelaExecucao"));
  setProperty("papel", "fundo");
  setAttribute(Qt::WA_StyledBackground, true);
  const kit::PaginaRolavel corpo = kit::paginaRolavel(
      this, {kit::espaco::xxl, kit::espaco::xl, kit::espaco::xxl, kit::espaco::xxl}, kit::espaco::lg + 2, 0);
  QWidget* pagina = corpo.coluna;
  QVBoxLayout* v = corpo.layout;

  auto* topo = new QHBoxLayout();
  auto* titulos = new QVBoxLayout();
  titulos->setSpacing(kit::espaco::xs);
  m_titulo = rotulo(QStringLiteral("Executar importação"), "titulo", pagina);
  m_titulo->setObjectName(QStringLiteral("TituloExecucao"));
  titulos->addWidget(m_titulo);
  m_subtitulo = rotulo({}, "suave", pagina);
  titulos->addWidget(m_subtitulo);
  topo->addLayout(titulos, 1);
  auto botao = [&](const QString& texto, const char* variante) {
    auto* b = new kit::Botao(texto, variante, pagina);
    b->setAccessibleName(texto);
    topo->addWidget(b, 0, Qt::AlignTop);
    return b;
  };
  m_botaoPausar = botao(QStringLiteral("Pausar"), "secundario");
  m_botaoCancelar = botao(QStringLiteral("Cancelar"), "perigo");
  m_botaoRetomar = botao(QStringLiteral("Retomar"), "primario");
  m_botaoIniciar = botao(QStringLiteral("Iniciar importação"), "primario");
  v->addLayout(topo);
  connect(m_botaoPausar, &QPushButton::clicked, this, &TelaExecucao::pausar);
  connect(m_botaoCancelar, &QPushButton::clicked, this, &TelaExecucao::cancelar);
  connect(m_botaoRetomar, &QPushButton::clicked, this, &TelaExecucao::retomar);
  connect(m_botaoIniciar, &QPushButton::clicked, this, &TelaExecucao::iniciar);

  m_semSimulacao = new kit::CaixaMensagem(
      kit::Tom::Aviso,
      QStringLiteral("Rode a simulação antes de executar. É ela que mostra o que será gravado."), {}, pagina);
  m_semSimulacao->setObjectName(QStringLiteral("SemSimulacao"));
  v->addWidget(m_semSimulacao);

  m_resumo = new kit::Painel(QStringLiteral("Resumo do que vai acontecer"), pagina);
  m_resumo->setObjectName(QStringLiteral("PainelResumo"));
  m_figurasResumo = new QWidget(m_resumo);
  m_resumo->conteudo()->addWidget(m_figurasResumo);
  m_linhaResumo = rotulo({}, "suave", m_resumo);
  m_linhaResumo->setObjectName(QStringLiteral("LinhaResumo"));
  m_resumo->conteudo()->addWidget(m_linhaResumo);
  v->addWidget(m_resumo);

  m_adicionada = rotulo({}, nullptr, pagina);
  m_adicionada->setTextFormat(Qt::RichText);
  m_adicionada->setObjectName(QStringLiteral("TextoAdicionada"));
  v->addWidget(m_adicionada);

  m_preparando = new kit::Painel(QStringLiteral("Preparando"), pagina);
  m_preparando->setObjectName(QStringLiteral("PainelPreparando"));
  m_preparando->conteudo()->addWidget(
      rotulo(QStringLiteral("processando e salvando o estado de cada linha"), "suave", m_preparando));
  m_barraPreparo = new kit::BarraProgresso(m_preparando);
  m_barraPreparo->setAccessibleName(QStringLiteral("Preparação"));
  m_preparando->conteudo()->addWidget(m_barraPreparo);
  m_textoPreparo = rotulo({}, "fraco", m_preparando);
  m_preparando->conteudo()->addWidget(m_textoPreparo);
  v->addWidget(m_preparando);

  m_painelProgresso = new kit::Painel(QStringLiteral("Enviando…"), pagina);
  m_painelProgresso->setObjectName(QStringLiteral("PainelProgresso"));
  m_percentual = new QLabel(m_painelProgresso);
  m_percentual->setProperty("papel", "subtitulo");
  m_painelProgresso->acoes()->addWidget(m_percentual);
  m_barra = new BarraPartes(m_painelProgresso);
  m_barra->setAccessibleName(QStringLiteral("Progresso do envio"));
  m_painelProgresso->conteudo()->addWidget(m_barra);
  auto* linhaContagens = new QHBoxLayout();
  linhaContagens->setSpacing(kit::espaco::xl);
  m_contagens = rotulo({}, nullptr, m_painelProgresso);
  m_contagens->setObjectName(QStringLiteral("Contagens"));
  // Wrapping is turned off for the counts, speed and remaining time, which sit side by side in one
  // row and would otherwise be squeezed onto several lines.
  m_contagens->setWordWrap(false);
  linhaContagens->addWidget(m_contagens);
  linhaContagens->addStretch(1);
  m_velocidade = rotulo({}, "suave", m_painelProgresso);
  m_velocidade->setWordWrap(false);
  linhaContagens->addWidget(m_velocidade);
  m_restante = rotulo({}, "suave", m_painelProgresso);
  m_restante->setWordWrap(false);
  m_restante->setObjectName(QStringLiteral("Restante"));
  linhaContagens->addWidget(m_restante);
  m_painelProgresso->conteudo()->addLayout(linhaContagens);
  v->addWidget(m_painelProgresso);

  m_semErros = new kit::CaixaMensagem(kit::Tom::Sucesso, {}, {}, pagina);
  m_semErros->setObjectName(QStringLiteral("SemErros"));
  v->addWidget(m_semErros);

  m_botoesFinais = new QWidget(pagina);
  auto* finais = new QHBoxLayout(m_botoesFinais);
  finais->setContentsMargins(0, 0, 0, 0);
  finais->setSpacing(kit::espaco::sm);
  auto botaoFinal = [&](const QString& texto, const char* variante) {
    auto* b = new kit::Botao(texto, variante, m_botoesFinais);
    b->setAccessibleName(texto);
    finais->addWidget(b);
    return b;
  };
  m_botaoRelatorio = botaoFinal(QStringLiteral("Exportar relatório"), "secundario");
  m_botaoReprocessar = botaoFinal(QStringLiteral("Reprocessar só os erros"), "secundario");
  m_botaoDesfazer = botaoFinal(QStringLiteral("Desfazer importação"), "perigo");
  finais->addStretch(1);
  m_botaoNova = botaoFinal(QStringLiteral("Nova importação"), "primario");
  v->addWidget(m_botoesFinais);
  connect(m_botaoRelatorio, &QPushButton::clicked, this, &TelaExecucao::exportarRelatorio);
  connect(m_botaoReprocessar, &QPushButton::clicked, this, &TelaExecucao::reprocessarErros);
  connect(m_botaoDesfazer, &QPushButton::clicked, this, &TelaExecucao::desfazer);
  connect(m_botaoNova, &QPushButton::clicked, this, &TelaExecucao::novaImportacao);

  m_painelErros = new kit::Painel({}, pagina);
  m_painelErros->setObjectName(QStringLiteral("PainelErros"));
  m_modeloErros = new ModeloTabelaTexto({QStringLiteral("Linha"), QStringLiteral("Erro")}, this);
  m_tabelaErros = new QTableView(m_painelErros);
  m_tabelaErros->setModel(m_modeloErros);
  kit::estilizarTabela(m_tabelaErros);
  m_tabelaErros->setAccessibleName(QStringLiteral("Erros mais recentes"));
  m_tabelaErros->horizontalHeader()->setStretchLastSection(true);
  m_tabelaErros->setColumnWidth(0, 80);
  m_tabelaErros->setMinimumHeight(260);
  m_painelErros->conteudo()->addWidget(m_tabelaErros);
  v->addWidget(m_painelErros);
  v->addStretch(1);

  // The wizard state is optional here: without it the screen still draws, but `iniciar` does
  // nothing.
  if (m_ctx.estado)
    m_assinatura = m_ctx.estado->assinar([this] {
      // "Nova importação" (here or elsewhere) leaves a finished run behind.
      if (m_estadoTela != Estado::preparando && m_estadoTela != Estado::executando && !m_ocupado && m_jobId &&
          m_ctx.estado->jobId() != m_jobId) {
        // Drops the finished run when the wizard no longer points at its job. The guards above
        // keep this from happening while a worker is preparing, sending or busy with an action.
        // Fields are set directly rather than through `mudarEstado`, so `estadoMudou` isn't
        // emitted on this path.
        m_jobId.reset();
        m_progresso.reset();
        m_erros.clear();
        m_execucao.reset();
        m_estadoTela = Estado::pronto;
      }
      atualizar();
    });
  atualizar();
}

TelaExecucao::~TelaExecucao() {
  // The callback captures `this`, so it has to be removed before the screen goes.
  if (m_ctx.estado && m_assinatura) m_ctx.estado->cancelarAssinatura(m_assinatura);
  // The frame goes (sign-out): a run in progress pauses where it can be continued.
  if (m_execucao && (m_estadoTela == Estado::preparando || m_estadoTela == Estado::executando))
    m_execucao->pedirPausa();
}

QLabel* TelaExecucao::tituloProgresso() const {
  return m_painelProgresso->titulo();
}

void TelaExecucao::notificar(const QString& texto, int tipo) {
  if (m_ctx.notificacoes) m_ctx.notificacoes->notificar(texto, static_cast<kit::TipoNotificacao>(tipo));
}

// `m_destino` is the copy taken when the run began, so this is false until a run has started, and
// afterwards ignores a destination changed in the wizard.
bool TelaExecucao::temExclusao() const {
  return m_destino && m_destino->endpoints.excluir && !m_destino->endpoints.excluir->empty();
}

// Redraws before emitting, so a listener that inspects the screen finds it already in the new
// state.
void TelaExecucao::mudarEstado(Estado e) {
  m_estadoTela = e;
  atualizar();
  emit estadoMudou(e);
}

void TelaExecucao::atualizar() {
  const auto* estado = m_ctx.estado.get();
  const bool pronto = m_estadoTela == Estado::pronto;
  const bool conciliacao = estado && estado->conciliacaoId().has_value();
  // The pointer refers into the wizard state's own simulation, so it is used within this call and
  // not kept.
  const validacao::ResultadoSimulacao* sim = estado && estado->simulacao() ? &*estado->simulacao() : nullptr;

  switch (m_estadoTela) {
    case Estado::concluido:
      m_titulo->setText(QStringLiteral("Importação concluída"));
      break;
    case Estado::adicionada:
      m_titulo->setText(QStringLiteral("Carga temporária adicionada"));
      break;
    default:
      m_titulo->setText(conciliacao ? QStringLiteral("Preparar carga para conciliação")
                                    : QStringLiteral("Executar importação"));
  }
  // Once a run has begun, its own destination is shown; before that, or if there is none, the
  // wizard's current one. Changing the wizard therefore doesn't rename a finished run.
  const catalogo::Destino* destino =
      m_destino && !pronto ? &*m_destino : (estado && estado->destino() ? &*estado->destino() : nullptr);
  QStringList sub;
  if (destino) sub << q(destino->nome);
  if (estado && estado->turmaNome()) sub << q(*estado->turmaNome());
  sub << QStringLiteral("Produção");
  m_subtitulo->setText(sub.join(QStringLiteral(" · ")));

  m_botaoPausar->setVisible(m_estadoTela == Estado::executando);
  m_botaoCancelar->setVisible(m_estadoTela == Estado::executando);
  m_botaoRetomar->setVisible(m_estadoTela == Estado::pausado);
  m_botaoRetomar->setEnabled(!m_ocupado);
  m_botaoIniciar->setVisible(pronto);
  m_botaoIniciar->setText(conciliacao ? QStringLiteral("Adicionar à conciliação")
                                      : QStringLiteral("Iniciar importação"));
  m_botaoIniciar->setAccessibleName(m_botaoIniciar->text());
  // A simulation with no valid row leaves the button disabled; `iniciar` makes the same test
  // again.
  m_botaoIniciar->setEnabled(sim && sim->validas > 0);

  m_semSimulacao->setVisible(pronto && !sim);
  m_resumo->setVisible(pronto && sim != nullptr);
  if (pronto && sim) {
    // A widget accepts just one layout, so the old one must go before a new one is set. Deleting
    // it doesn't delete the figures, which belong to the widget and are removed next.
    delete m_figurasResumo->layout();
    qDeleteAll(m_figurasResumo->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly));
    auto* h = new QHBoxLayout(m_figurasResumo);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(kit::espaco::xxl);
    // Rows repeated in the file and rows filtered out share one figure: 3 repeated and 2 ignored
    // show as 5.
    for (auto [n, texto] :
         {std::pair{sim->validas, QStringLiteral("Registros a gravar")},
          std::pair{sim->comErro, QStringLiteral("Serão puladas (erro)")},
          std::pair{sim->duplicadasNoArquivo + sim->ignoradas, QStringLiteral("Repetidas ou filtradas")}}) {
      auto* f = new kit::Figura(milhares(n), texto, m_figurasResumo);
      f->setObjectName(QStringLiteral("Figura"));
      f->setAccessibleName(texto + QStringLiteral(": ") + milhares(n));
      h->addWidget(f);
    }
    h->addStretch(1);
    m_linhaResumo->setText(q(shell::linhaResumoRegras(estado->regras())));
  }

  m_adicionada->setVisible(m_estadoTela == Estado::adicionada);
  if (m_estadoTela == Estado::adicionada) {
    // The name is escaped because it goes into a rich-text label; a name containing `<` would
    // otherwise be read as markup. "atual" stands in when the state has no name.
    const QString nome =
        (estado && estado->conciliacaoNome() ? q(*estado->conciliacaoNome()) : QStringLiteral("atual"))
            .toHtmlEscaped();
    m_adicionada->setText(
        QStringLiteral("Os registros estão salvos localmente em <b>%1</b>. Nenhum dado foi enviado ao "
                       "servidor. Abra a seção Conciliação para conferir, criar vínculos ou importar.")
            .arg(nome));
  }

  m_preparando->setVisible(m_estadoTela == Estado::preparando);
  // A total of 0 gives an empty bar instead of a division by zero; 250 of 1000 gives 0.25.
  m_barraPreparo->definirFracao(
      m_prepTotal > 0 ? static_cast<double>(m_prepFeitas) / static_cast<double>(m_prepTotal) : 0.0);
  m_textoPreparo->setText(
      QStringLiteral("%1 de %2 linhas").arg(milhares(m_prepFeitas), milhares(m_prepTotal)));

  atualizarProgresso();
}

void TelaExecucao::atualizarProgresso() {
  // Progress left over from an earlier state isn't shown before sending begins, and a state that
  // has no progress data hides the panel too.
  const bool tem =
      m_progresso.has_value() && m_estadoTela != Estado::pronto && m_estadoTela != Estado::preparando;
  m_painelProgresso->setVisible(tem);
  const bool fim = m_estadoTela == Estado::concluido || m_estadoTela == Estado::pausado ||
                   m_estadoTela == Estado::cancelado;
  // The final buttons also need a job id, because report, retry and undo all work on the stored
  // job.
  m_botoesFinais->setVisible(fim && m_jobId);
  if (tem) {
    const banco::ContagemLinhas& c = m_progresso->contagem;
    m_painelProgresso->titulo()->setText(m_estadoTela == Estado::executando  ? QStringLiteral("Enviando…")
                                         : m_estadoTela == Estado::pausado   ? QStringLiteral("Pausado")
                                         : m_estadoTela == Estado::cancelado ? QStringLiteral("Cancelado")
                                                                             : QStringLiteral("Concluído"));
    m_percentual->setText(QStringLiteral("%1%").arg(shell::percentualConcluido(c)));
    // Pending rows are not passed as a part, only through the total. With 150 ok, 10 duplicated
    // and 5 failed out of 200, the parts add up to 165 of 200.
    m_barra->definir({{static_cast<double>(c.ok), kit::Cor::Sucesso},
                      {static_cast<double>(c.duplicado), kit::Cor::Aviso},
                      {static_cast<double>(c.erro), kit::Cor::Erro}},
                     static_cast<double>(c.total));
    m_contagens->setText(
        QStringLiteral("Importados: %1    Duplicados: %2    Erros: %3    Pendentes: %4")
            .arg(milhares(c.ok), milhares(c.duplicado), milhares(c.erro), milhares(c.pendente)));
    // The rate is written in Brazilian format with one decimal, so 1234.5 reads "1.234,5
    // linhas/s". A rate of 0 hides the label.
    const double taxa = m_progresso->linhasPorSegundo;
    m_velocidade->setVisible(taxa > 0);
    m_velocidade->setText(QStringLiteral("%1 linhas/s")
                              .arg(QLocale(QLocale::Portuguese, QLocale::Brazil).toString(taxa, 'f', 1)));
    // An estimate may remain from the last progress update, so it is also required that rows are
    // still pending.
    const bool restante = m_progresso->estimativaMs.has_value() && c.pendente > 0;
    m_restante->setVisible(restante);
    if (restante)
      m_restante->setText(QStringLiteral("Restam ") +
                          q(shell::textoTempoRestante(*m_progresso->estimativaMs)));
    // Decided from the counts alone, so after an undo or a retry the buttons follow the new
    // numbers. Undo also needs a destination with a delete endpoint.
    m_botaoReprocessar->setVisible(c.erro > 0);
    m_botaoDesfazer->setVisible(c.ok > 0 && temExclusao());
  }
  // While an action runs in the background the final buttons are disabled together, so two actions
  // can't work on the same job at once.
  for (auto* b : {m_botaoRelatorio, m_botaoReprocessar, m_botaoDesfazer, m_botaoNova})
    b->setEnabled(!m_ocupado);

  // Shown for a completed run only; a paused or cancelled one without errors doesn't get the
  // success message.
  const bool semErro = m_estadoTela == Estado::concluido && m_progresso && m_progresso->contagem.erro == 0;
  m_semErros->setVisible(semErro);
  if (semErro) {
    // The message box is updated through its first label found, and left as it is if it has none.
    auto* titulo = m_semErros->findChild<QLabel*>();
    if (titulo)
      titulo->setText(QStringLiteral("%1 registro(s) importado(s) sem nenhum erro.")
                          .arg(milhares(m_progresso->contagem.ok)));
  }

  // Depends on the list and not on the state, so errors already gathered remain visible when a run
  // pauses, is cancelled or fails.
  m_painelErros->setVisible(!m_erros.empty());
  if (!m_erros.empty()) {
    m_painelErros->titulo()->setText(QStringLiteral("Erros (%1 mais recentes)").arg(m_erros.size()));
    m_painelErros->titulo()->show();
    std::vector<QStringList> linhas;
    for (const auto& [linha, erro] : m_erros) linhas.push_back({QString::number(linha), q(erro)});
    m_modeloErros->definirLinhas(std::move(linhas));
  }
}

// Returns to the ready state so the user can start again. The progress is dropped, but the error
// list isn't.
void TelaExecucao::falhar(const QString& erro) {
  notificar(erro, static_cast<int>(kit::TipoNotificacao::Erro));
  m_progresso.reset();
  mudarEstado(Estado::pronto);
}

void TelaExecucao::encerrarRegistro() {
  if (m_execucao && m_execucao->registro) {
    ExecucoesAtivas::instancia().encerrar(m_execucao->registro);
    m_execucao->registro = 0;
  }
}

void TelaExecucao::iniciar() {
  auto* estado = m_ctx.estado.get();
  // The database and the client are checked here because the worker uses both without checking
  // them.
  if (!estado || m_estadoTela != Estado::pronto || !m_ctx.banco || !m_ctx.cliente) return;
  if (!estado->simulacao() || estado->simulacao()->validas <= 0) return;
  // A snapshot taken on the UI thread: the worker reads this copy, so edits made in the wizard
  // during the run don't affect it.
  auto retrato = shell::retratoImportacao(*estado);
  if (!retrato) return;  // no source or no destination: nothing happens
  const shell::AutorJob usuario = shell::autorDaSessao(m_ctx.tenant, m_ctx.user);
  const auto simulado = estado->simulacao()->arquivo;
  const std::optional<std::int64_t> conciliacao = estado->conciliacaoId();
  const QString nomeConciliacao =
      estado->conciliacaoNome() ? q(*estado->conciliacaoNome()) : QStringLiteral("atual");

  // Each start gets a fresh object, so no request, error or engine from an earlier run carries
  // over.
  auto exec = std::make_shared<Execucao>();
  m_execucao = exec;
  m_destino = retrato->destino();
  m_erros.clear();
  m_progresso.reset();
  m_jobId.reset();
  m_prepFeitas = 0;
  // Gives the preparation panel a total before the first progress call replaces it with the count
  // from preparation.
  m_prepTotal = static_cast<std::int64_t>(retrato->origem->info().totalLinhas);
  // The callback holds `exec`, so the run can be paused from outside this screen until the
  // registration is ended. The end handlers below must end it on success and on failure.
  exec->registro = ExecucoesAtivas::instancia().registrar([exec] { exec->pedirPausa(); });
  mudarEstado(Estado::preparando);

  auto canal = exec->canal;
  // The screen may be destroyed while the worker runs. The pointer is tested inside the posted
  // functions, on the UI thread, where widgets are destroyed, so it can't go null between the test
  // and the use.
  QPointer<TelaExecucao> eu(this);
  auto bancoDe = m_ctx.banco;
  api::ClienteApi* cliente = m_ctx.cliente;
  const catalogo::Catalogo* catalogo = retrato->catalogo;

  // Carries the outcome from the worker to the UI thread by value.
  struct Fim {
    std::optional<banco::StatusJob> estadoMotor;  // nullopt: added to a reconciliation area
    banco::ContagemLinhas contagem;
  };
  emThreadPropria(
      canal,
      [=]() -> Fim {
        // The database is obtained on the thread that uses it, not passed over from the UI thread.
        banco::Banco& loja = bancoDe();
        execucao::OpcoesPreparacao op;
        // A plain pointer into `exec`, valid because this lambda holds `exec` for as long as
        // preparation runs.
        op.sinal = &exec->abortarPreparo;
        op.onProgresso = [&](std::int64_t feitas, std::int64_t total) {
          // A false answer drops this update. The flag marks the last count, for example 500 of
          // 500.
          if (!canal->aVez(kIntervaloProgresso, feitas >= total)) return;
          canal->postar([eu, feitas, total] {
            // A posted update can arrive after the state has moved on; it is then ignored, so it
            // can't overwrite what is shown.
            if (!eu || eu->m_estadoTela != Estado::preparando) return;
            eu->m_prepFeitas = feitas;
            eu->m_prepTotal = total;
            eu->atualizar();
          });
        };
        const auto prep = shell::prepararExecucao(loja, *retrato, simulado, usuario, op);
        canal->postar([eu, jobId = prep.jobId] {
          if (!eu) return;
          // Set before the wizard state gets the same id: setting that one may notify our
          // subscription, which compares the two and would take a difference for a run left
          // behind.
          eu->m_jobId = jobId;
          eu->m_ctx.estado->setJobId(jobId);
        });
        // Stopped while preparing (the window is closing): the job stays as preparation left it.
        if (exec->abortarPreparo.load() && exec->pedido.load() != 0)
          throw std::runtime_error("Preparação interrompida.");
        // With a reconciliation the prepared rows are linked to it and the work ends here: no
        // engine is built and nothing is sent. The empty state tells the end handler which path
        // was taken.
        if (conciliacao) {
          banco::adicionarCarga(loja, *conciliacao, prep.jobId);
          return Fim{{}, banco::contarLinhas(loja, prep.jobId)};
        }
        execucao::CallbacksMotor cb;
        // The engine belongs to `exec`: its callbacks hold a plain pointer (a shared one would
        // keep both alive for ever).
        Execucao* e = exec.get();
        cb.onProgresso = [e, canal, eu](const execucao::ProgressoMotor& p) {
          // Comes before the throttle, so a waiting pause or cancel is applied even on calls that
          // paint nothing.
          e->aplicarPedido();
          if (!canal->aVez(kIntervaloProgresso)) return;
          // The errors are copied here, on the engine's side and under the lock, and travel with
          // the update, so the UI thread never reads the live list.
          canal->postar([eu, p, erros = e->copiaErros()] {
            if (!eu || eu->m_estadoTela != Estado::executando) return;
            eu->m_progresso = p;
            eu->m_erros = erros;
            eu->atualizarProgresso();
          });
        };
        cb.onErro = [e](std::int64_t linha, const std::string& erro) {
          std::lock_guard t(e->m);
          // New errors go to the front and the oldest falls off the back: the 41st error pushes
          // out the first.
          e->erros.emplace_front(linha, erro);
          if (e->erros.size() > kMaxErros) e->erros.pop_back();
        };
        auto envio = shell::prepararEnvio(loja, *cliente, *catalogo, prep.jobId, std::move(cb));
        // Taken before the move below empties `envio.motor`. It stays valid because `exec` owns
        // the engine and this lambda holds `exec`.
        execucao::MotorImportacao* motor = envio.motor.get();
        {
          // The UI thread may be asking for a pause at this moment. Either it sees the engine and
          // asks it directly, or its request is already in `pedido` for `aplicarPedido` to find.
          std::lock_guard t(exec->m);
          exec->motor = std::move(envio.motor);
          exec->idServidor = envio.idServidor;
        }
        // The test keeps a late message from pulling the screen back out of another state.
        canal->postar([eu] {
          if (eu && eu->m_estadoTela == Estado::preparando) eu->mudarEstado(Estado::executando);
        });
        // Blocks this thread for the whole run, without holding the mutex; otherwise a pause would
        // wait for the run to end and the progress callback would deadlock on its own lock.
        const banco::ContagemLinhas c = motor->executar();
        // Done whenever the job has an id on the server, with the counts of this run, however the
        // engine stopped.
        if (exec->idServidor) execucao::finalizarJobServidor(*cliente, *exec->idServidor, c);
        return Fim{motor->getEstado(), c};
      },
      [eu, exec, nomeConciliacao](Fim fim) {
        // Ended before the screen is checked, since the registration must go even when the screen
        // is already gone. Zeroing it marks that nothing is left to end.
        if (exec->registro) {
          ExecucoesAtivas::instancia().encerrar(exec->registro);
          exec->registro = 0;
        }
        if (!eu) return;
        // Nothing was sent, so there is no engine progress; an empty one is created just to hold
        // the row counts.
        if (!fim.estadoMotor) {
          eu->m_progresso = execucao::ProgressoMotor{};
          eu->m_progresso->contagem = fim.contagem;
          eu->notificar(QStringLiteral("Carga adicionada à conciliação “%1”").arg(nomeConciliacao),
                        static_cast<int>(kit::TipoNotificacao::Sucesso));
          eu->mudarEstado(Estado::adicionada);
          return;
        }
        eu->aplicarFinal(*fim.estadoMotor, fim.contagem);
      },
      [eu, exec](const QString& erro) {
        // The failure path ends the registration in the same way, or the run would stay listed as
        // active.
        if (exec->registro) {
          ExecucoesAtivas::instancia().encerrar(exec->registro);
          exec->registro = 0;
        }
        if (eu) eu->falhar(erro);
      });
}

void TelaExecucao::aplicarFinal(banco::StatusJob estadoMotor, const banco::ContagemLinhas& contagem) {
  // A short run may end before any progress update got through the throttle, so there may be
  // nothing to write the counts into yet.
  if (!m_progresso) m_progresso = execucao::ProgressoMotor{};
  m_progresso->contagem = contagem;
  if (contagem.pendente == 0) m_progresso->estimativaMs.reset();
  // The list is read again because the last errors may have come after the last update that was
  // painted.
  if (m_execucao) m_erros = m_execucao->copiaErros();
  // Cancelled and paused are recognised by name; any other engine state counts as concluded, even
  // when rows failed.
  const Estado e = estadoMotor == banco::StatusJob::Cancelado ? Estado::cancelado
                   : estadoMotor == banco::StatusJob::Pausado ? Estado::pausado
                                                              : Estado::concluido;
  mudarEstado(e);
}

void TelaExecucao::pausar() {
  // This merely asks. The state changes when `executar()` returns and `aplicarFinal` reads how the
  // engine ended.
  if (m_estadoTela == Estado::executando && m_execucao) m_execucao->pedirPausa();
}

void TelaExecucao::cancelar() {
  // As with a pause, the buttons stay until the engine has really stopped.
  if (m_estadoTela == Estado::executando && m_execucao) m_execucao->pedirCancelamento();
}

void TelaExecucao::retomar() {
  if (m_estadoTela != Estado::pausado || m_ocupado) return;
  rodarMotor(false);
}

void TelaExecucao::reprocessarErros() {
  // Needs a job that has stopped; while one is running, the engine is still in use by its worker.
  if (m_ocupado || !m_jobId) return;
  if (m_estadoTela != Estado::concluido && m_estadoTela != Estado::pausado &&
      m_estadoTela != Estado::cancelado)
    return;
  rodarMotor(true);
}

// Runs the same engine again (same settings, same existing-record map), after putting the
// error rows back in the queue when asked. A resumed run does not report to the platform.
void TelaExecucao::rodarMotor(bool reabrirAntes) {
  // A local copy, so the worker keeps the engine alive even if the screen resets `m_execucao` or
  // is destroyed.
  auto exec = m_execucao;
  if (!exec || !m_jobId || !m_ctx.banco) return;
  {
    std::lock_guard t(exec->m);
    // Without an engine there is nothing to run again, as when the earlier run stopped before it
    // was built.
    if (!exec->motor) return;
  }
  const std::int64_t jobId = *m_jobId;
  auto bancoDe = m_ctx.banco;
  auto canal = exec->canal;
  QPointer<TelaExecucao> eu(this);
  // The old request must be cleared: after a pause `pedido` is still 1, and the first progress
  // call would pause the resumed run at once.
  exec->pedido = 0;
  exec->abortarPreparo = false;
  // A resume enters the running state immediately. A retry stays in its present state, marked
  // busy, because it isn't known yet whether any row can be reopened.
  if (!reabrirAntes) {
    exec->registro = ExecucoesAtivas::instancia().registrar([exec] { exec->pedirPausa(); });
    mudarEstado(Estado::executando);
  } else {
    m_ocupado = true;
    atualizar();
  }
  struct Fim {
    std::optional<execucao::ResultadoReabertura> reabertura;
    std::optional<banco::StatusJob> estadoMotor;  // nullopt: nothing ran
    banco::ContagemLinhas contagem;
  };
  emThreadPropria(
      canal,
      [=]() -> Fim {
        Fim fim;
        if (reabrirAntes) {
          // Runs on the worker, before the engine starts, so the reopened rows are already in the
          // queue when it does.
          fim.reabertura = execucao::reabrirErros(bancoDe(), jobId, execucao::OrigemReabertura::execucao);
          const auto r = *fim.reabertura;
          canal->postar([eu, r, exec] {
            if (!eu) return;
            eu->notificar(q(r.mensagem), static_cast<int>(r.tipo == "success" ? kit::TipoNotificacao::Sucesso
                                                                              : kit::TipoNotificacao::Info));
            // Rows are back in the queue, so the screen now enters the running state and the run
            // is registered, as a resume did at the start.
            if (r.reabertas > 0) {
              eu->m_ocupado = false;
              exec->registro = ExecucoesAtivas::instancia().registrar([exec] { exec->pedirPausa(); });
              eu->mudarEstado(Estado::executando);
            }
          });
          // With no row reopened the engine isn't started, and the empty state says so to the end
          // handler.
          if (r.reabertas == 0) {
            fim.contagem = r.contagem;
            return fim;
          }
        }
        execucao::MotorImportacao* motor;
        {
          std::lock_guard t(exec->m);
          // The lock covers just the reading of the pointer; the run itself goes on without it, as
          // in `iniciar`.
          motor = exec->motor.get();
        }
        fim.contagem = motor->executar();
        fim.estadoMotor = motor->getEstado();
        return fim;
      },
      [eu, exec](Fim fim) {
        // May find 0, when nothing was reopened and so nothing was registered.
        if (exec->registro) {
          ExecucoesAtivas::instancia().encerrar(exec->registro);
          exec->registro = 0;
        }
        if (!eu) return;
        // Cleared before the redraw that follows in both branches, otherwise the buttons would
        // stay disabled.
        eu->m_ocupado = false;
        if (!fim.estadoMotor) {  // nothing reopened: nothing ran
          // The screen keeps the state it had, for example concluded, and just gets its buttons
          // back.
          eu->atualizar();
          emit eu->acaoTerminou();
          return;
        }
        eu->aplicarFinal(*fim.estadoMotor, fim.contagem);
        emit eu->acaoTerminou();
      },
      [eu, exec](const QString& erro) {
        if (exec->registro) {
          ExecucoesAtivas::instancia().encerrar(exec->registro);
          exec->registro = 0;
        }
        if (!eu) return;
        eu->m_ocupado = false;
        eu->notificar(erro, static_cast<int>(kit::TipoNotificacao::Erro));
        // The engine keeps the job's state; the screen shows it paused so it can go on.
        eu->mudarEstado(Estado::pausado);
        emit eu->acaoTerminou();
      });
}

void TelaExecucao::exportarRelatorio() {
  if (!m_jobId || !m_ctx.banco || m_ocupado) return;
  const std::int64_t jobId = *m_jobId;
  auto bancoDe = m_ctx.banco;
  m_ocupado = true;
  atualizar();
  // The single way out of the export: every path goes through it so that the busy flag is cleared
  // and `acaoTerminou` is emitted. An empty `erro` means there is no failure to tell.
  auto terminar = [this](const QString& erro, bool sucesso) {
    m_ocupado = false;
    atualizar();
    if (!erro.isEmpty()) notificar(erro, static_cast<int>(kit::TipoNotificacao::Erro));
    if (sucesso)
      notificar(QStringLiteral("Relatório salvo"), static_cast<int>(kit::TipoNotificacao::Sucesso));
    emit acaoTerminou();
  };
  // Works in two background steps with the file dialog between them: the report is generated, the
  // user picks a path on the UI thread, then the bytes are written.
  emSegundoPlano(
      this, [bancoDe, jobId] { return execucao::gerarRelatorio(bancoDe(), jobId); },
      [this, jobId, terminar](std::string bytes) {
        const QString caminho = kit::escolherArquivoSalvar(this, q(execucao::nomeRelatorio(jobId)),
                                                           QStringLiteral("XLSX"), QStringLiteral("xlsx"));
        // Closing the dialog without a path isn't an error: the action ends with no message and
        // nothing is written.
        if (caminho.isEmpty()) return terminar({}, false);
        // The bytes are held by shared pointer, so copying the lambda doesn't copy the whole
        // report.
        auto dados = std::make_shared<std::string>(std::move(bytes));
        emSegundoPlano(
            this, [dados, destino = caminho.toStdString()] { host::arquivoSalvarBytes(destino, *dados); },
            [terminar] { terminar({}, true); }, [terminar](const QString& e) { terminar(e, false); });
      },
      [terminar](const QString& e) { terminar(e, false); });
}

void TelaExecucao::desfazer() {
  if (!m_jobId || !m_ctx.banco || !m_ctx.cliente || m_ocupado || !temExclusao()) return;
  const std::int64_t jobId = *m_jobId;
  auto bancoDe = m_ctx.banco;
  api::ClienteApi* cliente = m_ctx.cliente;
  // A copy of its own, so the worker doesn't depend on `m_destino`, which belongs to the screen
  // and is replaced by the next start.
  auto destino = std::make_shared<catalogo::Destino>(*m_destino);
  m_ocupado = true;
  atualizar();
  auto terminar = [this](const QString& erro) {
    m_ocupado = false;
    atualizar();
    if (!erro.isEmpty()) notificar(erro, static_cast<int>(kit::TipoNotificacao::Erro));
    emit acaoTerminou();
  };
  // The number of records is counted first, so the confirmation can say how many would be deleted;
  // nothing is removed before the user agrees.
  emSegundoPlano(
      this, [bancoDe, jobId] { return execucao::registrosADesfazer(bancoDe(), jobId); },
      [this, bancoDe, cliente, destino, jobId, terminar](std::int64_t n) {
        const bool sim = kit::confirmar(this, QStringLiteral("Desfazer importação"),
                                        QStringLiteral("Isto vai EXCLUIR do sistema todos os registros "
                                                       "criados por esta importação (%1 registro(s)). "
                                                       "Deseja continuar?")
                                            .arg(milhares(n)));
        // A refusal ends the action through the same exit, without a message.
        if (!sim) return terminar({});
        struct Fim {
          execucao::ResultadoRollback r;
          banco::ContagemLinhas c;
        };
        // Deleting can take long, so it gets a thread and a channel of its own. `terminar`
        // captures `this`, so both end handlers test `eu` before calling it.
        emThreadPropria(
            criarCanal(),
            [=] {
              Fim f;
              f.r = execucao::desfazerImportacao(bancoDe(), *cliente, jobId, *destino);
              // Counted again from the database after the deletion, so the screen shows what is
              // stored now.
              f.c = banco::contarLinhas(bancoDe(), jobId);
              return f;
            },
            [eu = QPointer<TelaExecucao>(this), terminar](Fim f) {
              if (!eu) return;
              // With 48 removed and 2 failures the text is "48 registro(s) removido(s), 2
              // falha(s)", shown as information; without failures the second part is left out and
              // it is shown as success.
              QString texto = QStringLiteral("%1 registro(s) removido(s)").arg(milhares(f.r.removidos));
              if (!f.r.falhas.empty()) texto += QStringLiteral(", %1 falha(s)").arg(f.r.falhas.size());
              eu->notificar(texto, static_cast<int>(f.r.falhas.empty() ? kit::TipoNotificacao::Sucesso
                                                                       : kit::TipoNotificacao::Info));
              if (!eu->m_progresso) eu->m_progresso = execucao::ProgressoMotor{};
              // Stored before `terminar`, which redraws: if no ok rows are left, the undo button
              // disappears in that same redraw.
              eu->m_progresso->contagem = f.c;
              terminar({});
            },
            [eu = QPointer<TelaExecucao>(this), terminar](const QString& e) {
              if (eu) terminar(e);
            });
      },
      terminar);
}

void TelaExecucao::novaImportacao() {
  if (m_estadoTela == Estado::preparando || m_estadoTela == Estado::executando || m_ocupado) return;
  // The run is forgotten before the wizard is reset. The reset may notify our subscription, which
  // then finds no job here and simply redraws. A worker that still holds `Execucao` keeps it alive
  // on its own.
  m_jobId.reset();
  m_progresso.reset();
  m_erros.clear();
  m_execucao.reset();
  m_estadoTela = Estado::pronto;
  if (m_ctx.estado) m_ctx.estado->reiniciar();
  atualizar();
  // Emitted by hand, because the state was set directly above rather than through `mudarEstado`,
  // after the wizard has been reset and the screen redrawn.
  emit estadoMudou(m_estadoTela);
}

}  // namespace quarvo::ui
