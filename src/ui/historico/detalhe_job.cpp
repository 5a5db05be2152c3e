/*
 * Builds the modal that shows one import job and runs its follow-up actions: sending pending rows,
 * pausing, reopening failed rows, exporting a report and undoing the import. The counts feed the
 * figures, the error panel's title and the buttons, while two windowed lists page through error
 * rows and log entries. Counting and the long actions run through emSegundoPlano, whose handlers
 * notify the outcome and update the state. m_continuando and m_desfazendo keep sending, reopening
 * and undoing from starting while a send or an undo is running. When either ends, a reload is
 * started and then jobMudou and acaoTerminou are emitted.
 */
#include "ui/historico/detalhe_job.h"

#include <QApplication>
#include <QDateTime>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QScrollArea>
#include <QTableView>
#include <QTimeZone>
#include <QVBoxLayout>
#include <algorithm>

#include "nucleo/banco/linhas_job.h"
#include "nucleo/banco/log_job.h"
#include "nucleo/catalogo/catalogo.h"
#include "nucleo/comum/texto.h"
#include "nucleo/execucao/continuacao_job.h"
#include "nucleo/execucao/operacoes_job.h"
#include "ui/historico/barra_partes.h"
#include "ui/kit/caixas.h"
#include "ui/kit/cores.h"
#include "ui/kit/delegado_tag.h"
#include "ui/kit/etiquetas.h"
#include "ui/kit/figura.h"
#include "ui/kit/icones.h"
#include "ui/kit/notificacoes.h"
#include "ui/kit/painel.h"
#include "ui/kit/segundo_plano.h"
#include "ui/kit/tabela.h"
#include "ui/kit/texto.h"

namespace quarvo::ui {

namespace {

using kit::milhares;
using kit::q;

// A log line's time in the pt-BR date-and-time form, in local time.
QString dataHora(const std::string& iso) {
  // Text that does not parse as ISO is shown as it came, so an odd timestamp still leaves
  // something to read in the log.
  QDateTime t = QDateTime::fromString(q(iso), Qt::ISODateWithMs);
  if (!t.isValid()) return q(iso);
  return QLocale(QLocale::Portuguese, QLocale::Brazil)
      .toString(t.toLocalTime(), QStringLiteral("dd/MM/yyyy HH:mm:ss"));
}

// Only "erro" and "aviso" are told apart; another level, known or not, gets the neutral tone.
kit::Tom tomNivel(const std::string& nivel) {
  if (nivel == "erro") return kit::Tom::Erro;
  if (nivel == "aviso") return kit::Tom::Aviso;
  return kit::Tom::Neutro;
}

// Error rows per window: a job may hold tens of thousands of them.
constexpr int kJanelaErros = 200;
constexpr int kJanelaLog = 100;
// A run over a job full of failing rows would bury the window under one toast per row.
constexpr int kMaximoNotificacoesLinha = 20;

// Equal minimum and maximum heights pin the table, so a long list scrolls inside it instead of
// stretching the page that holds it.
QTableView* novaTabela(QAbstractItemModel* modelo, int altura, QWidget* pai) {
  auto* t = new QTableView(pai);
  kit::estilizarTabela(t);
  t->setModel(modelo);
  t->setItemDelegate(new kit::DelegadoTag(t));
  t->setMinimumHeight(altura);
  t->setMaximumHeight(altura);
  // Rows of one height: the view places them by arithmetic instead of asking each row.
  t->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  t->verticalHeader()->setDefaultSectionSize(34);
  return t;
}

}  // namespace

DetalheJob::DetalheJob(const banco::Job& job, Servicos servicos, QWidget* qualquer)
    : kit::DialogoModal(QString(), qualquer, 880), m_job(job), m_servicos(std::move(servicos)) {
  setObjectName(QStringLiteral("DetalheJob"));
  // A job without a stored destination name falls back to the destination's key.
  const QString destino = q(m_job.destinoNome.value_or(m_job.destino));
  // The name is inserted last, so a "%1" inside it cannot be taken for a placeholder.
  definirTitulo(QStringLiteral("Importação #%1  %2").arg(m_job.id).arg(destino));

  QString sub = q(m_job.arquivoNome.value_or(""));
  sub += QStringLiteral(" · ") +
         (m_job.tenantNome ? q(*m_job.tenantNome) : QStringLiteral("tenant %1").arg(m_job.tenantId));
  sub += QStringLiteral(" · ") + q(m_job.ambiente);
  if (m_job.turmaNome) sub += QStringLiteral(" · ") + q(*m_job.turmaNome);
  m_subtitulo = new QLabel(sub, cartao());
  m_subtitulo->setProperty("papel", "suave");
  m_subtitulo->setWordWrap(true);
  corpo()->addWidget(m_subtitulo);

  // The body scrolls once it passes two thirds of the window's height.
  auto* rolagem = new QScrollArea(cartao());
  m_rolagem = rolagem;
  // The page follows the width of the scroll area, which lets its labels wrap; with the horizontal
  // bar off, only height can overflow.
  rolagem->setWidgetResizable(true);
  rolagem->setFrameShape(QFrame::NoFrame);
  rolagem->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  auto* pagina = new QWidget(rolagem);
  m_pagina = pagina;
  rolagem->setWidget(pagina);
  auto* v = new QVBoxLayout(pagina);
  v->setContentsMargins(0, 0, 6, 0);
  v->setSpacing(14);
  corpo()->addWidget(rolagem);

  auto* figuras = new QHBoxLayout();
  figuras->setSpacing(24);
  const char* rotulos[] = {"Importados", "Duplicados", "Erros", "Pendentes"};
  for (int i = 0; i < 4; ++i) {
    m_figuras[i] = new kit::Figura(QStringLiteral("-"), QString::fromUtf8(rotulos[i]), pagina);
    figuras->addWidget(m_figuras[i]);
  }
  figuras->addStretch(1);
  v->addLayout(figuras);

  m_progresso = new QWidget(pagina);
  auto* vp = new QVBoxLayout(m_progresso);
  vp->setContentsMargins(0, 0, 0, 0);
  vp->setSpacing(6);
  m_barra = new BarraPartes(m_progresso);
  vp->addWidget(m_barra);
  m_textoProgresso = new QLabel(m_progresso);
  m_textoProgresso->setProperty("papel", "suave");
  vp->addWidget(m_textoProgresso);
  m_progresso->hide();
  v->addWidget(m_progresso);

  auto* acoes = new QHBoxLayout();
  acoes->setSpacing(8);
  // Each call also appends its button to the row, so the order of the calls below is the order on
  // screen from left to right.
  auto botao = [&](const QString& texto, const char* variante, kit::Icone icone, kit::Cor cor) {
    auto* b = new QPushButton(texto, pagina);
    b->setProperty("variante", variante);
    b->setCursor(Qt::PointingHandCursor);
    kit::iconeNoTema(b, icone, cor, 16);
    acoes->addWidget(b);
    return b;
  };
  // Created without text: atualizarBotoes writes the label, because it carries the number of
  // pending rows.
  m_continuar = botao(QString(), "primario", kit::Icone::Retomar, kit::Cor::SobreMarca);
  m_pausar = botao(QStringLiteral("Pausar"), "secundario", kit::Icone::Minimizar, kit::Cor::TextoSuave);
  m_reabrir =
      botao(QStringLiteral("Reabrir erros"), "secundario", kit::Icone::Atualizar, kit::Cor::TextoSuave);
  m_exportar =
      botao(QStringLiteral("Exportar relatório"), "secundario", kit::Icone::Baixar, kit::Cor::TextoSuave);
  m_desfazer = botao(QStringLiteral("Desfazer importação"), "perigo", kit::Icone::Voltar, kit::Cor::Erro);
  acoes->addStretch(1);
  v->addLayout(acoes);
  connect(m_continuar, &QPushButton::clicked, this, [this] { continuar(); });
  connect(m_pausar, &QPushButton::clicked, this, [this] { pausar(); });
  connect(m_reabrir, &QPushButton::clicked, this, [this] { reabrirErros(); });
  connect(m_exportar, &QPushButton::clicked, this, [this] { exportarRelatorio(); });
  connect(m_desfazer, &QPushButton::clicked, this, [this] { desfazer(); });

  m_semExclusao = new QLabel(
      QStringLiteral("Este destino não permite exclusão automática, então não pode ser desfeito."), pagina);
  m_semExclusao->setProperty("papel", "fraco");
  m_semExclusao->setWordWrap(true);
  v->addWidget(m_semExclusao);

  // The fetch functions of both lists capture these two copies, not this object, so they read
  // nothing from the dialog when they run.
  auto banco = m_servicos.banco;
  const std::int64_t id = m_job.id;

  m_painelErros = new kit::Painel(QStringLiteral("Linhas com erro"), pagina);
  m_painelErros->setObjectName(QStringLiteral("PainelErros"));
  m_erros = new kit::ModeloJanelas<banco::JobLinha>(
      {QStringLiteral("Linha"), QStringLiteral("Etapa"), QStringLiteral("Erro")},
      [banco, id](std::int64_t deslocamento, std::int64_t limite) {
        return banco::linhasPorStatus(banco(), id, banco::StatusLinha::Erro, limite, deslocamento);
      },
      [](const banco::JobLinha& l, int coluna, int papel) -> QVariant {
        if (papel == Qt::ToolTipRole && coluna == 2) return q(l.erro.value_or(""));
        if (papel != Qt::DisplayRole) return {};
        switch (coluna) {
          case 0:
            return QVariant::fromValue<qlonglong>(l.linha);
          case 1:
            return q(l.estagio.value_or(""));
          default:
            return q(l.erro.value_or(""));
        }
      },
      kJanelaErros, 0, this);
  m_erros->definirBuscaApos([banco, id](const banco::JobLinha& ultima, std::int64_t limite) {
    return banco::linhasPorStatusApos(banco(), id, banco::StatusLinha::Erro, ultima.linha, limite);
  });
  m_tabelaErros = novaTabela(m_erros, 240, m_painelErros);
  m_tabelaErros->setAccessibleName(QStringLiteral("Linhas com erro"));
  m_tabelaErros->setColumnWidth(0, 80);
  m_tabelaErros->setColumnWidth(1, 120);
  m_painelErros->conteudo()->addWidget(m_tabelaErros);
  m_painelErros->hide();
  v->addWidget(m_painelErros);

  m_painelLog = new kit::Painel(QStringLiteral("Log técnico"), pagina);
  m_painelLog->setObjectName(QStringLiteral("PainelLog"));
  m_log = new kit::ModeloJanelas<banco::EntradaLog>(
      {QStringLiteral("Quando"), QStringLiteral("Nível"), QStringLiteral("Mensagem")},
      [banco, id](std::int64_t deslocamento, std::int64_t limite) {
        return banco::listarLog(banco(), id, limite, deslocamento);
      },
      [](const banco::EntradaLog& e, int coluna, int papel) -> QVariant {
        // The tone travels as an int under its own role and only for the level column; the other
        // cells return an empty value for that role.
        if (coluna == 1 && papel == kit::kPapelTom) return static_cast<int>(tomNivel(e.nivel));
        if (papel == Qt::ToolTipRole && coluna == 2) return q(e.mensagem);
        if (papel != Qt::DisplayRole) return {};
        switch (coluna) {
          case 0:
            return dataHora(e.criadoEm);
          case 1:
            return q(e.nivel);
          default:
            return q(e.mensagem);
        }
      },
      kJanelaLog, 0, this);
  m_tabelaLog = novaTabela(m_log, 220, m_painelLog);
  m_tabelaLog->setAccessibleName(QStringLiteral("Log técnico"));
  m_tabelaLog->setColumnWidth(0, 160);
  m_tabelaLog->setColumnWidth(1, 90);
  m_painelLog->conteudo()->addWidget(m_tabelaLog);
  m_painelLog->hide();
  v->addWidget(m_painelLog);
  v->addStretch(1);

  // The body is measured again only when a panel appears or goes: later windows of a list
  // scroll inside its table, and measuring and laying out the whole modal for each of them
  // held the UI thread while the user scrolled.
  m_erros->aoCarregar = [this](const QString&) {
    // True exactly when the panel's state and the list disagree: hidden with 3 rows shows it,
    // visible with 0 rows hides it, visible with 3 rows does nothing. isHidden reads the panel's
    // own flag, whereas isVisible would also be false while the dialog itself is not yet on
    // screen.
    if (m_painelErros->isHidden() == (m_erros->rowCount() > 0)) {
      m_painelErros->setVisible(m_erros->rowCount() > 0);
      ajustarAltura();
    }
  };
  m_log->aoCarregar = [this](const QString&) {
    if (m_painelLog->isHidden() == (m_log->rowCount() > 0)) {
      m_painelLog->setVisible(m_log->rowCount() > 0);
      ajustarAltura();
    }
  };

  // Puts the buttons in their starting state first, since the count requested by recarregar
  // arrives later and refreshes them again through aplicarContagem.
  atualizarBotoes();
  recarregar();
}

DetalheJob::~DetalheJob() {
  // A run still going on for this job: it stops after its window, the job stays resumable.
  if (m_continuacao) m_continuacao->solicitarPausa();
  // The background rollback holds its own reference to this flag, so the flag can still be read
  // after the dialog is gone.
  if (m_sinalDesfazer) m_sinalDesfazer->store(true);
}

// The notifier given in the services wins over the one found from this widget; with neither, the
// message is dropped. A type other than "error" or "success" is shown as information.
void DetalheJob::notificar(const QString& texto, const std::string& tipo) {
  kit::Notificacoes* n = m_servicos.notificacoes ? m_servicos.notificacoes : kit::Notificacoes::de(this);
  if (!n) return;
  const auto t = tipo == "error"     ? kit::TipoNotificacao::Erro
                 : tipo == "success" ? kit::TipoNotificacao::Sucesso
                                     : kit::TipoNotificacao::Info;
  n->notificar(texto, t);
}

void DetalheJob::recarregar() {
  // Numbers each reload so that a slow count cannot overwrite a newer one: if reload 2 starts
  // while 1 is still reading, the result of 1 finds m_geracao at 2 and is discarded.
  const int geracao = ++m_geracao;
  auto banco = m_servicos.banco;
  const std::int64_t id = m_job.id;
  emSegundoPlano(
      this, [banco, id] { return banco::contarLinhas(banco(), id); },
      [this, geracao](banco::ContagemLinhas c) {
        if (geracao != m_geracao) return;
        aplicarContagem(c);
        emit contagemLida();
      },
      [this](const QString& falha) { notificar(falha, "error"); });
  m_erros->recomecar();
  m_log->recomecar();
}

// Takes counts both from recarregar and straight from the result of reabrirErros. Setting
// m_contagemLida is what lets atualizarBotoes offer the continue and export buttons.
void DetalheJob::aplicarContagem(const banco::ContagemLinhas& c) {
  m_contagem = c;
  m_contagemLida = true;
  m_figuras[0]->definirValor(milhares(c.ok));
  m_figuras[1]->definirValor(milhares(c.duplicado));
  m_figuras[2]->definirValor(milhares(c.erro));
  m_figuras[3]->definirValor(milhares(c.pendente));
  m_painelErros->titulo()->setText(QStringLiteral("Linhas com erro (%1)").arg(milhares(c.erro)));
  atualizarBotoes();
}

// Answers false for an absent catalogue, a destination not found in it, and a delete endpoint that
// is unset or empty.
bool DetalheJob::destinoPermiteExclusao() const {
  const catalogo::Destino* d =
      m_servicos.catalogo ? catalogo::destinoPorChave(*m_servicos.catalogo, m_job.destino) : nullptr;
  return d && d->endpoints.excluir && !d->endpoints.excluir->empty();
}

// Derives the buttons from the counts and the two running flags, so it has to be called after a
// change to any of them. While rows are being sent, Pause takes the place of Continue, and Reopen
// and Undo, where the counts show them, stay visible but disabled.
void DetalheJob::atualizarBotoes() {
  const bool exclusao = destinoPermiteExclusao();
  m_continuar->setText(QStringLiteral("Continuar envio (%1)").arg(milhares(m_contagem.pendente)));
  m_continuar->setVisible(m_contagemLida && m_contagem.pendente > 0 && !m_continuando);
  m_continuar->setEnabled(!m_desfazendo);
  m_pausar->setVisible(m_continuando);
  m_reabrir->setVisible(m_contagem.erro > 0);
  m_reabrir->setEnabled(!m_desfazendo && !m_continuando);
  m_desfazer->setVisible(m_contagem.ok > 0 && exclusao);
  m_desfazer->setEnabled(!m_desfazendo && !m_continuando);
  m_exportar->setVisible(m_contagemLida);
  m_semExclusao->setVisible(!exclusao);
  m_continuar->setAccessibleName(m_continuar->text());
  m_progresso->setVisible(m_continuando);
  // Showing or hiding the buttons, the progress block and the notice changes the height of the
  // page.
  ajustarAltura();
}

void DetalheJob::ajustarAltura() {
  m_pagina->adjustSize();
  // In a window 900 px high the limit is 600: a page of 450 gets 450, one of 1400 gets 600 and
  // scrolls. The floor of 320 applies to low windows, where two thirds of 420 would give 280.
  const int maximo = std::max(320, window()->height() * 2 / 3);
  m_rolagem->setFixedHeight(std::min(maximo, m_pagina->sizeHint().height()));
}

void DetalheJob::aplicarProgresso(const execucao::ProgressoMotor& p) {
  // Updates are queued, so one may arrive after the run has ended; it must not write over the
  // finished state.
  if (!m_continuando) return;
  const auto& c = p.contagem;
  // The total covers all the rows, so what is neither imported nor failed stays as bare track: 600
  // imported and 50 failed of 1000 fill 60% and 5%.
  m_barra->definir(
      {{static_cast<double>(c.ok), kit::Cor::Sucesso}, {static_cast<double>(c.erro), kit::Cor::Erro}},
      static_cast<double>(c.total));
  QString texto = QStringLiteral("Importados: %1 · Pendentes: %2").arg(milhares(c.ok), milhares(c.pendente));
  if (p.linhasPorSegundo > 0)
    texto += QStringLiteral(" · %1 linhas/s")
                 .arg(QLocale(QLocale::Portuguese, QLocale::Brazil).toString(p.linhasPorSegundo, 'f', 1));
  m_textoProgresso->setText(texto);
}

void DetalheJob::continuar() {
  // The flag is raised right after this check and before the work starts, so a second click finds
  // it set and returns.
  if (m_continuando || m_desfazendo || m_contagem.pendente <= 0) return;
  m_continuando = true;
  m_errosNotificados = 0;
  // Clears what an earlier run left behind: with no parts and a total of 0 only the empty track is
  // painted.
  m_barra->definir({}, 0);
  m_textoProgresso->clear();
  atualizarBotoes();

  // Progress and row errors arrive on the engine's threads and are carried to this one; once
  // the detail is gone they are dropped.
  QPointer<DetalheJob> guarda(this);
  execucao::CallbacksMotor callbacks;
  callbacks.onProgresso = [guarda](const execucao::ProgressoMotor& p) {
    // qApp is the receiver because the detail may already be gone when the engine's thread posts
    // the call; the guarded pointer is tested only when the call runs on the UI thread.
    QMetaObject::invokeMethod(
        qApp,
        [guarda, p] {
          if (guarda) guarda->aplicarProgresso(p);
        },
        Qt::QueuedConnection);
  };
  callbacks.onErro = [guarda](std::int64_t linha, const std::string& erro) {
    QMetaObject::invokeMethod(
        qApp,
        [guarda, linha, erro] {
          // The counter restarts with each continuation, so the limit applies per run: the
          // twenty-first failing row raises no toast.
          if (!guarda || !guarda->m_continuando || guarda->m_errosNotificados >= kMaximoNotificacoesLinha)
            return;
          ++guarda->m_errosNotificados;
          guarda->notificar(QStringLiteral("Linha %1: %2").arg(linha).arg(q(erro)), "error");
        },
        Qt::QueuedConnection);
  };
  // The client and the catalogue are dereferenced here, so both must be set in the services before
  // rows can be sent.
  m_continuacao = std::make_shared<execucao::ContinuacaoJob>(
      m_servicos.banco(), *m_servicos.cliente, *m_servicos.catalogo, m_job.id, std::move(callbacks));
  // The task captures this copy, which keeps the continuation alive until executar returns even if
  // the dialog, and its member, are destroyed first.
  auto continuacao = m_continuacao;
  // Shared by success and failure. The flag is lowered before the buttons are refreshed, as they
  // are computed from it, and listeners are told last.
  auto fim = [this] {
    m_continuando = false;
    m_continuacao.reset();
    atualizarBotoes();
    recarregar();
    emit jobMudou();
    emit acaoTerminou();
  };
  emSegundoPlano(
      this, [continuacao] { return continuacao->executar(); },
      [this, fim](execucao::ResultadoContinuacao r) {
        notificar(q(r.mensagem), r.tipo);
        fim();
      },
      [this, fim](const QString& falha) {
        notificar(falha, "error");
        fim();
      });
}

// Only makes the request: m_continuando stays true until executar returns and the closing step of
// continuar runs, so reopening and undoing remain blocked until then.
void DetalheJob::pausar() {
  if (m_continuacao) m_continuacao->solicitarPausa();
  m_pausar->setEnabled(false);
  QMetaObject::invokeMethod(
      this, [this] { m_pausar->setEnabled(true); }, Qt::QueuedConnection);
}

void DetalheJob::reabrirErros() {
  if (m_continuando || m_desfazendo) return;
  auto banco = m_servicos.banco;
  const std::int64_t id = m_job.id;
  m_reabrir->setEnabled(false);
  emSegundoPlano(
      this, [banco, id] { return execucao::reabrirErros(banco(), id, execucao::OrigemReabertura::detalhe); },
      [this](execucao::ResultadoReabertura r) {
        notificar(q(r.mensagem), r.tipo);
        // The result already carries the new counts, so figures and buttons change at once; the
        // reload that follows also restarts the error and log lists.
        aplicarContagem(r.contagem);
        recarregar();
        emit jobMudou();
      },
      [this](const QString& falha) {
        notificar(falha, "error");
        atualizarBotoes();
      });
}

void DetalheJob::exportarRelatorio() {
  const QString caminho = kit::escolherArquivoSalvar(this, q(execucao::nomeRelatorio(m_job.id)),
                                                     QStringLiteral("XLSX"), QStringLiteral("xlsx"));
  if (caminho.isEmpty()) return;  // cancelled: nothing to say
  auto banco = m_servicos.banco;
  const std::int64_t id = m_job.id;
  const std::string destino = caminho.toStdString();
  // Locked while the report is written, so a second export cannot start meanwhile; both handlers
  // below unlock it.
  m_exportar->setEnabled(false);
  emSegundoPlano(
      this, [banco, id, destino] { execucao::exportarRelatorio(banco(), id, destino); },
      [this] {
        m_exportar->setEnabled(true);
        notificar(QStringLiteral("Relatório salvo"), "success");
      },
      [this](const QString& falha) {
        m_exportar->setEnabled(true);
        notificar(falha, "error");
      });
}

void DetalheJob::desfazer() {
  if (m_continuando || m_desfazendo) return;
  const catalogo::Destino* destino =
      m_servicos.catalogo ? catalogo::destinoPorChave(*m_servicos.catalogo, m_job.destino) : nullptr;
  // Checked before the user is asked to confirm, since the rollback needs the destination's
  // definition to run.
  if (!destino) {
    notificar(QStringLiteral("Destino não encontrado no catálogo desta versão"), "error");
    return;
  }
  if (!kit::confirmar(this, QStringLiteral("Desfazer importação"),
                      QStringLiteral("Isto vai EXCLUIR do sistema os registros criados por esta importação. "
                                     "Deseja continuar?")))
    return;
  // Raised only after confirmation, so cancelling leaves the state and the buttons untouched.
  m_desfazendo = true;
  atualizarBotoes();
  m_sinalDesfazer = std::make_shared<std::atomic<bool>>(false);
  auto sinal = m_sinalDesfazer;
  auto banco = m_servicos.banco;
  // A plain pointer: the client must outlive the rollback, which can still be running when the
  // dialog closes.
  api::ClienteApi* cliente = m_servicos.cliente;
  const std::int64_t id = m_job.id;
  // The task works on its own copy of the destination and so does not depend on the catalogue
  // entry staying in place.
  const catalogo::Destino copia = *destino;
  auto fim = [this] {
    m_desfazendo = false;
    m_sinalDesfazer.reset();
    atualizarBotoes();
    recarregar();
    emit jobMudou();
    emit acaoTerminou();
  };
  emSegundoPlano(
      this,
      [banco, cliente, id, copia, sinal] {
        execucao::OpcoesRollback opcoes;
        // The options take a bare pointer; it stays valid because the lambda owns a share of the
        // flag for as long as the task runs.
        opcoes.sinal = sinal.get();
        return execucao::desfazerImportacao(banco(), *cliente, id, copia, opcoes);
      },
      [this, fim](execucao::ResultadoRollback r) {
        // With 12 removed, 3 failures and no rows counted in semId, the text is "12 removido(s), 3
        // falha(s)".
        QString texto = QStringLiteral("%1 removido(s)").arg(milhares(r.removidos));
        if (!r.falhas.empty())
          texto += QStringLiteral(", %1 falha(s)").arg(milhares(static_cast<long long>(r.falhas.size())));
        if (r.semId > 0)
          texto += QStringLiteral(". ") + QString::fromStdString(execucao::mensagemSemId(r.semId));
        // Reported as success only when nothing failed and semId is 0; a partial rollback is shown
        // as information.
        notificar(texto, r.falhas.empty() && r.semId == 0 ? "success" : "info");
        fim();
      },
      [this, fim](const QString& falha) {
        notificar(falha, "error");
        fim();
      });
}

}  // namespace quarvo::ui
