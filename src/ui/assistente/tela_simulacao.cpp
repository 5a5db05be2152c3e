/*
 * Simulates the whole import on a worker thread, stores the result in the shared wizard state and
 * rebuilds the page from that state. A run goes from snapshot to worker to state, and then to
 * aoMudarEstado(), which decides which parts to redraw. Comparing with existing records is a
 * separate job, started by its own button, and its result stays in the screen. Both jobs carry a
 * generation number, and a reply whose number is out of date is dropped. Widgets are touched on
 * the UI thread only; workers get copies or shared pointers.
 */
#include "ui/assistente/tela_simulacao.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QHideEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QTableView>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "host/arquivos.h"
#include "nucleo/comum/texto.h"
#include "nucleo/shell/execucao_assistente.h"
#include "nucleo/validacao/relatorio_erros.h"
#include "ui/assistente/modelo_tabela_texto.h"
#include "ui/kit/botao.h"
#include "ui/kit/caixa_mensagem.h"
#include "ui/kit/caixas.h"
#include "ui/kit/chip.h"
#include "ui/kit/cores.h"
#include "ui/kit/estado_vazio.h"
#include "ui/kit/etiquetas.h"
#include "ui/kit/figura.h"
#include "ui/kit/icones.h"
#include "ui/kit/medidas.h"
#include "ui/kit/notificacoes.h"
#include "ui/kit/pagina_rolavel.h"
#include "ui/kit/painel.h"
#include "ui/kit/segundo_plano.h"
#include "ui/kit/tabela.h"
#include "ui/kit/texto.h"

namespace quarvo::ui {

namespace {

using validacao::ResultadoSimulacao;

using kit::milhares;
using kit::q;

// Removes every item of a layout, deleting its widgets and nested layouts.
void esvaziar(QLayout* l) {
  // takeAt(0) detaches the first item and moves the rest up, so index 0 is the next one each time
  // and a null return means the layout is empty.
  while (QLayoutItem* it = l->takeAt(0)) {
    // Deferred deletion keeps a widget alive until control is back in the event loop, so a rebuild
    // started from a child's own signal does not destroy an object still on the call stack.
    if (QWidget* w = it->widget()) w->deleteLater();
    // A nested layout is its own layout item, so the delete below destroys it; its contents have
    // to be emptied before that.
    if (QLayout* filho = it->layout()) esvaziar(filho);
    delete it;
  }
}

// A null papel leaves the property unset. Wrapping is on by default, and a caller that needs a
// single line turns it off afterwards.
QLabel* rotulo(const QString& texto, const char* papel, QWidget* pai) {
  auto* l = new QLabel(texto, pai);
  if (papel) l->setProperty("papel", papel);
  l->setWordWrap(true);
  return l;
}

// A table that shows all its rows (the page scrolls, not the table).
QTableView* tabelaCompleta(QAbstractItemModel* modelo, QWidget* pai) {
  auto* t = new QTableView(pai);
  t->setModel(modelo);
  kit::estilizarTabela(t);
  t->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  t->horizontalHeader()->setStretchLastSection(true);
  // Fixes the height to the header plus 2 pixels plus the height of each row. A header of 28 and
  // three rows of 30 give 28 + 2 + 90 = 120.
  auto ajustar = [t] {
    int altura = t->horizontalHeader()->sizeHint().height() + 2;
    for (int i = 0; i < t->model()->rowCount(); ++i) altura += t->rowHeight(i);
    t->setFixedHeight(altura);
  };
  // The height is measured again only on a model reset. Passing the table as context ends the
  // connection when the table is destroyed.
  QObject::connect(modelo, &QAbstractItemModel::modelReset, t, ajustar);
  // Covers rows that were already in the model before the connection, as with the corrections
  // table.
  ajustar();
  return t;
}

// Each pair is value first, caption second. The accessible name turns them round, so ("120", "Com
// erro") is read as "Com erro: 120".
QWidget* linhaFiguras(const std::vector<std::pair<QString, QString>>& figuras, QWidget* pai) {
  auto* w = new QWidget(pai);
  auto* h = new QHBoxLayout(w);
  h->setContentsMargins(0, 0, 0, 0);
  h->setSpacing(kit::espaco::xxl);
  for (const auto& [valor, texto] : figuras) {
    auto* f = new kit::Figura(valor, texto, w);
    f->setObjectName(QStringLiteral("Figura"));
    f->setAccessibleName(texto + QStringLiteral(": ") + valor);
    h->addWidget(f);
  }
  h->addStretch(1);
  return w;
}

// A missing old value and an empty one look the same: both give "(vazio) → Ana" for the new value
// "Ana". The new value is shown as it is, even when empty.
QString exemploDePara(const std::optional<std::string>& de, const std::string& para) {
  const QString antes = de && !de->empty() ? q(*de) : QStringLiteral("(vazio)");
  return antes + QStringLiteral(" → ") + q(para);
}

}  // namespace

// Builds the fixed widgets once; later refreshes fill or hide them. The state, the client and the
// notifier may each be null, so the methods test them before use. The client is a plain pointer
// the screen does not own, while the notifier's QPointer turns null if that object is deleted.
TelaSimulacao::TelaSimulacao(Moldura& moldura, QWidget* pai)
    : QWidget(pai),
      m_estado(moldura.contexto().estado),
      m_cliente(moldura.contexto().cliente),
      m_notificacoes(moldura.contexto().notificacoes) {
  setObjectName(QStringLiteral("TelaSimulacao"));
  setProperty("papel", "fundo");
  setAttribute(Qt::WA_StyledBackground, true);
  const kit::PaginaRolavel corpo = kit::paginaRolavel(
      this, {kit::espaco::xxl, kit::espaco::xl, kit::espaco::xxl, kit::espaco::xxl}, kit::espaco::lg + 2, 0);
  QWidget* pagina = corpo.coluna;
  QVBoxLayout* v = corpo.layout;

  auto* topo = new QHBoxLayout();
  auto* titulos = new QVBoxLayout();
  titulos->setSpacing(kit::espaco::xs);
  titulos->addWidget(rotulo(QStringLiteral("Simulação"), "titulo", pagina));
  titulos->addWidget(
      rotulo(QStringLiteral("Processa o arquivo inteiro sem gravar nada, para você conferir antes"), "suave",
             pagina));
  topo->addLayout(titulos, 1);
  m_botaoExportar = new kit::Botao(QStringLiteral("Exportar erros"), "secundario", pagina);
  m_botaoExportar->setAccessibleName(QStringLiteral("Exportar erros"));
  kit::iconeNoTema(m_botaoExportar, kit::Icone::Baixar, kit::Cor::Texto, 16);
  topo->addWidget(m_botaoExportar, 0, Qt::AlignTop);
  m_botaoSimular = new kit::Botao(QStringLiteral("Iniciar simulação"), "primario", pagina);
  topo->addWidget(m_botaoSimular, 0, Qt::AlignTop);
  v->addLayout(topo);
  connect(m_botaoSimular, &QPushButton::clicked, this, &TelaSimulacao::simular);
  connect(m_botaoExportar, &QPushButton::clicked, this, &TelaSimulacao::exportarErros);

  m_vazio = new kit::EstadoVazio(
      kit::Icone::Camadas, QStringLiteral("Nada simulado ainda"),
      QStringLiteral("A simulação é obrigatória antes de executar: ela mostra exatamente o "
                     "que seria gravado."),
      pagina);
  v->addWidget(m_vazio);

  // Stays an empty container until montarResultado() fills it, and is emptied again on each
  // rebuild of the result.
  m_resultado = new QWidget(pagina);
  m_layoutResultado = new QVBoxLayout(m_resultado);
  m_layoutResultado->setContentsMargins(0, 0, 0, 0);
  m_layoutResultado->setSpacing(kit::espaco::lg);
  v->addWidget(m_resultado);

  // "O que muda nos registros existentes"
  m_comparacao = new kit::Painel(QStringLiteral("O que muda nos registros existentes"), pagina);
  m_comparacao->setObjectName(QStringLiteral("PainelComparacao"));
  m_botaoConferir = new kit::Botao(QStringLiteral("Conferir agora"), "secundario", m_comparacao);
  m_comparacao->acoes()->addWidget(m_botaoConferir);
  connect(m_botaoConferir, &QPushButton::clicked, this, &TelaSimulacao::conferir);
  m_corpoComparacao = new QWidget(m_comparacao);
  m_layoutComparacao = new QVBoxLayout(m_corpoComparacao);
  m_layoutComparacao->setContentsMargins(0, 0, 0, 0);
  m_layoutComparacao->setSpacing(kit::espaco::md);
  m_comparacao->conteudo()->addWidget(m_corpoComparacao);
  m_modeloMudancas =
      new ModeloTabelaTexto({QStringLiteral("Grava"), QStringLiteral("Campo"), QStringLiteral("Registros"),
                             QStringLiteral("Exemplos (de → para)")},
                            this);
  // A click on a box changes the rules through alternarCampo(); montarComparacao() works out the
  // marks from those rules, so the rules remain the source of truth.
  m_modeloMudancas->definirMarcavel([this](int linha) { alternarCampo(linha); });
  m_tabelaMudancas = tabelaCompleta(m_modeloMudancas, m_comparacao);
  m_tabelaMudancas->setObjectName(QStringLiteral("TabelaMudancas"));
  m_tabelaMudancas->setAccessibleName(QStringLiteral("Campos que mudariam"));
  m_comparacao->conteudo()->addWidget(m_tabelaMudancas);
  v->addWidget(m_comparacao);

  // "O que será enviado"
  m_preview = new kit::Painel(QStringLiteral("O que será enviado"), pagina);
  m_seletor = new QComboBox(m_preview);
  m_seletor->setPlaceholderText(QStringLiteral("Escolha uma linha…"));
  m_seletor->setAccessibleName(QStringLiteral("Escolha uma linha…"));
  m_seletor->setMinimumWidth(220);
  m_preview->acoes()->addWidget(m_seletor);
  m_dicaPreview =
      rotulo(QStringLiteral("Escolha uma linha para ver exatamente o JSON que seria enviado ao servidor."),
             "suave", m_preview);
  m_preview->conteudo()->addWidget(m_dicaPreview);
  m_json = new QPlainTextEdit(m_preview);
  m_json->setReadOnly(true);
  m_json->setProperty("papel", "json");
  m_json->setAccessibleName(QStringLiteral("JSON que seria enviado"));
  m_json->setMinimumHeight(220);
  m_preview->conteudo()->addWidget(m_json);
  // The same method serves the user's choice and direct calls from code, which is why it brings
  // the selector into line itself.
  connect(m_seletor, &QComboBox::currentIndexChanged, this, &TelaSimulacao::escolherLinhaPreview);
  v->addWidget(m_preview);
  v->addStretch(1);

  // Subscribing comes last because the callback touches widgets created above. The direct call
  // after it paints the first state, and with no state at all it shows the empty page.
  if (m_estado) m_assinatura = m_estado->assinar([this] { aoMudarEstado(); });
  aoMudarEstado();
}

// The subscription holds a raw this, so it is cancelled before the members go away. The worker
// owns a share of the stop flag, so raising it is valid even while the worker is still running.
TelaSimulacao::~TelaSimulacao() {
  if (m_estado && m_assinatura) m_estado->cancelarAssinatura(m_assinatura);
  if (m_sinal) m_sinal->store(true);
}

// Defined here because turning a kit::Painel pointer into a QWidget pointer needs the full class,
// which the header itself only forward-declares.
QWidget* TelaSimulacao::painelComparacao() const {
  return m_comparacao;
}

// The type travels as an int and is cast back here. With no notifier left, the message is silently
// skipped.
void TelaSimulacao::notificar(const QString& texto, int tipo) {
  if (m_notificacoes) m_notificacoes->notificar(texto, static_cast<kit::TipoNotificacao>(tipo));
}

void TelaSimulacao::hideEvent(QHideEvent* e) {
  // Leaving the step (or the section) stops the run; minimising the window does not.
  if (!e->spontaneous()) abortar();
  QWidget::hideEvent(e);
}

// Stops a run in two ways: the flag tells the worker to give up, and the new generation makes
// replies already on their way stale. If run 4 is aborted the counter becomes 5, and a late error
// carrying 4 is ignored. Since that reply will no longer reset anything, the button, the
// percentage and the end signal are handled here.
void TelaSimulacao::abortar() {
  // With no run active nothing is emitted, so hiding an idle screen does not announce an end.
  if (!m_simulando) return;
  if (m_sinal) m_sinal->store(true);
  ++m_geracao;
  m_simulando = false;
  m_percentual = 0;
  atualizarCabecalho();
  emit simulacaoTerminou();
}

void TelaSimulacao::simular() {
  if (!m_estado || m_simulando) return;
  // The worker reads this snapshot and never m_estado, so the user can go on editing the wizard
  // during the run.
  auto retrato = shell::retratoImportacao(*m_estado);
  if (!retrato) {
    // Shows the state's own reason for blocking the file step, and the fixed text only when it
    // gives none.
    notificar(QString::fromStdString(
                  m_estado->motivoBloqueio(shell::ChavePasso::Arquivo).value_or("Escolha um arquivo válido")),
              static_cast<int>(kit::TipoNotificacao::Erro));
    return;
  }
  if (m_sinal) m_sinal->store(true);
  // Each run gets a new flag. Setting the old one back to false could revive an aborted worker
  // that had not looked at it yet.
  auto sinal = std::make_shared<std::atomic<bool>>(false);
  m_sinal = sinal;
  const int geracao = ++m_geracao;
  m_simulando = true;
  m_percentual = 0;
  // Kept only to compare addresses in aoMudarEstado(); it is never dereferenced.
  m_origemSimulada = retrato->origem.get();
  atualizarCabecalho();

  auto canal = criarCanal();
  // Progress posted by the worker may arrive after the screen is gone; the QPointer is null by
  // then, where a raw this would dangle.
  QPointer<TelaSimulacao> eu(this);
  emSegundoPlano(
      this,
      [retrato, sinal, canal, eu, geracao] {
        validacao::OpcoesSimulacao o;
        // The options take a plain pointer; the shared_ptr captured by this lambda keeps the flag
        // alive for the whole call.
        o.sinal = sinal.get();
        o.onProgresso = [&](long long feitas, long long total) {
          // The channel decides whether this report goes out, given a 100 ms interval and a flag
          // that is true once the last row is done. A refusal just skips the report.
          if (!canal->aVez(std::chrono::milliseconds(100), feitas >= total)) return;
          // Rounds to the nearest whole percentage: 1 of 3 gives 33 and 2 of 3 gives 67. A total
          // of zero gives 0 instead of a division by zero.
          const int p = total > 0 ? static_cast<int>(std::lround(100.0 * static_cast<double>(feitas) /
                                                                 static_cast<double>(total)))
                                  : 0;
          canal->postar([eu, geracao, p] {
            // The generation alone is not enough: a run that ends normally keeps its number, so
            // m_simulando is what stops a late report from bringing the percentage back.
            if (!eu || eu->m_geracao != geracao || !eu->m_simulando) return;
            eu->m_percentual = p;
            eu->atualizarCabecalho();
          });
        };
        return shell::simularRetrato(*retrato, o);
      },
      [this, geracao, sinal](ResultadoSimulacao r) {
        if (geracao != m_geracao || sinal->load()) return;  // aborted or superseded
        m_simulando = false;
        m_percentual = 0;
        // A comparison belongs to the simulation it was made from. Raising its generation drops a
        // pending reply, and the flag is reset by hand because that reply will no longer do it.
        // This comes before setSimulacao(), whose notification may redraw the comparison.
        ++m_geracaoConferencia;
        m_conferindo = false;
        m_conferencia.reset();
        // Has to be set before the result is stored: when a result was already on screen, its mere
        // presence would not show that it has been replaced.
        m_novo = true;
        m_estado->setSimulacao(std::move(r));
        // aoMudarEstado() clears m_novo, so if the state has already notified the screen this is
        // skipped and the result is not built twice.
        if (m_novo) aoMudarEstado();
        emit simulacaoTerminou();
      },
      [this, geracao](const QString& erro) {
        // A failed run leaves the earlier result in the state and on the page; only the button
        // goes back to idle and the error is shown. After an abort the number no longer matches
        // and nothing happens.
        if (geracao != m_geracao) return;
        m_simulando = false;
        m_percentual = 0;
        atualizarCabecalho();
        notificar(erro, static_cast<int>(kit::TipoNotificacao::Erro));
        emit simulacaoTerminou();
      });
}

void TelaSimulacao::aoMudarEstado() {
  // Another file (or a new import, which closes the source) makes the running pass worthless.
  if (m_simulando && (!m_estado || m_estado->origem().get() != m_origemSimulada)) abortar();
  const bool tem = m_estado && m_estado->simulacao().has_value();
  // Result and preview are rebuilt only when a result appears, disappears or is replaced. A change
  // of rules that keeps the simulation therefore leaves the chosen preview row alone.
  if (tem != m_mostrando || m_novo) {
    m_mostrando = tem;
    m_novo = false;
    // Without a simulation the comparison has no basis, so it is discarded and a pending reply is
    // made stale.
    if (!tem) {
      ++m_geracaoConferencia;
      m_conferindo = false;
      m_conferencia.reset();
    }
    montarResultado();
    montarPreview();
  }
  // Runs on each notification because the comparison also depends on the mode, the duplicates rule
  // and the fields allowed to be overwritten, which can change while the result stays the same.
  montarComparacao();
  atualizarCabecalho();
}

void TelaSimulacao::atualizarCabecalho() {
  const bool tem = m_estado && m_estado->simulacao().has_value();
  if (m_simulando) {
    // At 42 percent the text reads "Simulando… 42%". The leading space is trimmed below for the
    // accessible name.
    m_botaoSimular->setText(QStringLiteral(" Simulando… %1%").arg(m_percentual));
  } else {
    m_botaoSimular->setText(tem ? QStringLiteral("Simular de novo") : QStringLiteral("Iniciar simulação"));
  }
  m_botaoSimular->setAccessibleName(m_botaoSimular->text().trimmed());
  m_botaoSimular->definirOcupado(m_simulando);
  // tem comes first, so neither the state nor its optional result is read when absent.
  m_botaoExportar->setVisible(tem && !m_estado->simulacao()->linhasComErro.empty());
  // The empty notice also goes away during a first run, when there is no result yet but the button
  // is already showing progress.
  m_vazio->setVisible(!tem && !m_simulando);
}

void TelaSimulacao::montarResultado() {
  // Emptied before the early return, so no widget of a removed result stays behind in the hidden
  // container.
  esvaziar(m_layoutResultado);
  m_resultado->setVisible(m_mostrando);
  if (!m_mostrando) return;
  const ResultadoSimulacao& r = *m_estado->simulacao();
  // Null when no destination is chosen; pending values are then listed under the field's key
  // instead of its label.
  const catalogo::Destino* destino = m_estado->destino() ? &*m_estado->destino() : nullptr;
  QWidget* w = m_resultado;

  std::vector<std::pair<QString, QString>> figuras = {
      {milhares(r.validas), QStringLiteral("Prontas para importar")},
      {milhares(r.comAviso), QStringLiteral("Com aviso")},
      {milhares(r.comErro), QStringLiteral("Com erro")},
      {milhares(r.duplicadasNoArquivo), QStringLiteral("Repetidas no arquivo")},
      {milhares(r.ignoradas), QStringLiteral("Descartadas por filtro")},
  };
  if (r.totalCorrecoes > 0)
    figuras.emplace_back(milhares(r.totalCorrecoes), QStringLiteral("Valores corrigidos"));
  // Milliseconds become seconds with one decimal: 2340 gives "2.3s". QString::number uses a point
  // whatever the locale.
  figuras.emplace_back(milhares(r.total),
                       QStringLiteral("Linhas analisadas em %1s")
                           .arg(QString::number(static_cast<double>(r.duracaoMs) / 1000.0, 'f', 1)));
  auto* painelFiguras = new kit::Painel({}, w);
  painelFiguras->conteudo()->addWidget(linhaFiguras(figuras, painelFiguras));
  m_layoutResultado->addWidget(painelFiguras);

  for (const auto& a : r.alertas) {
    auto* caixa =
        new kit::CaixaMensagem(a.tipo == "obrigatorio_sem_coluna" ? kit::Tom::Erro : kit::Tom::Aviso,
                               q(a.mensagem), a.detalhe ? q(*a.detalhe) : QString(), w);
    caixa->setObjectName(QStringLiteral("Alerta"));
    m_layoutResultado->addWidget(caixa);
  }

  if (!r.lookupsPendentes.empty()) {
    auto* caixa =
        new kit::CaixaMensagem(kit::Tom::Aviso, QStringLiteral("Valores sem vínculo definido"), {}, w);
    caixa->setObjectName(QStringLiteral("LookupsPendentes"));
    for (const auto& p : r.lookupsPendentes) {
      const catalogo::Campo* c = destino ? destino->campo(p.campo) : nullptr;
      QStringList primeiros;
      // Lists at most ten values for each field. With 13, ten are named and " e mais 3" follows;
      // the subtraction runs only above ten, so the unsigned size cannot wrap around.
      for (std::size_t i = 0; i < p.valores.size() && i < 10; ++i) primeiros << q(p.valores[i]);
      QString linha =
          (c ? q(c->rotulo) : q(p.campo)) + QStringLiteral(": ") + primeiros.join(QStringLiteral(", "));
      if (p.valores.size() > 10)
        linha += QStringLiteral(" e mais %1").arg(milhares(static_cast<long long>(p.valores.size() - 10)));
      caixa->conteudo()->addWidget(rotulo(linha, nullptr, caixa));
    }
    caixa->conteudo()->addWidget(
        rotulo(QStringLiteral("Volte ao passo De → Para para relacioná-los."), "suave", caixa));
    m_layoutResultado->addWidget(caixa);
  }

  if (r.grupos.empty()) {
    auto* ok = new kit::CaixaMensagem(
        kit::Tom::Sucesso, QStringLiteral("Nenhum problema encontrado. Tudo pronto para importar."), {}, w);
    ok->setObjectName(QStringLiteral("SemProblemas"));
    m_layoutResultado->addWidget(ok);
  } else {
    auto* painel =
        new kit::Painel(QStringLiteral("Problemas encontrados (%1 tipos)").arg(r.grupos.size()), w);
    painel->setObjectName(QStringLiteral("PainelProblemas"));
    for (const auto& g : r.grupos) {
      auto* item = new QFrame(painel);
      item->setObjectName(QStringLiteral("GrupoProblema"));
      item->setProperty("papel", "caixaNeutra");
      auto* iv = new QVBoxLayout(item);
      iv->setContentsMargins(kit::espaco::md, kit::espaco::sm + 2, kit::espaco::md, kit::espaco::sm + 2);
      iv->setSpacing(kit::espaco::xs + 2);
      auto* cab = new QHBoxLayout();
      cab->setSpacing(kit::espaco::sm);
      auto* nome = rotulo(q(g.rotulo), "tituloCaixa", item);
      // Undoes the wrapping set by rotulo(), so the name stays on one line beside its tags.
      nome->setWordWrap(false);
      cab->addWidget(nome);
      const bool erro = g.severidade == "erro";
      auto* tag = new kit::Tag(g.ocorrencias == 1 ? QStringLiteral("1 linha")
                                                  : QStringLiteral("%1 linhas").arg(milhares(g.ocorrencias)),
                               erro ? kit::Tom::Erro : kit::Tom::Aviso, item);
      tag->setObjectName(QStringLiteral("TagOcorrencias"));
      cab->addWidget(tag);
      if (g.corrigiveis > 0) {
        auto* c =
            new kit::Tag(QStringLiteral("%1 corrigível(is) automaticamente").arg(milhares(g.corrigiveis)),
                         kit::Tom::Marca, item);
        c->setObjectName(QStringLiteral("TagCorrigiveis"));
        cab->addWidget(c);
      }
      cab->addStretch(1);
      iv->addLayout(cab);
      auto* msg = rotulo(q(g.mensagem), "suave", item);
      msg->setObjectName(QStringLiteral("MensagemGrupo"));
      iv->addWidget(msg);
      if (!g.exemplos.empty()) {
        auto* chips = new QHBoxLayout();
        chips->setSpacing(kit::espaco::xs + 2);
        for (const auto& e : g.exemplos) {
          auto* chip = new kit::Chip(q(e), item);
          // The chips only display examples: they cannot be checked, and without focus the Tab key
          // passes over them.
          chip->setCheckable(false);
          chip->setFocusPolicy(Qt::NoFocus);
          chip->setAccessibleName(q(e));
          chips->addWidget(chip);
        }
        chips->addStretch(1);
        iv->addLayout(chips);
      }
      QStringList linhas;
      for (long long n : g.linhas) linhas << QString::number(n);
      QString texto = QStringLiteral("Linhas: ") + linhas.join(QStringLiteral(", "));
      // The ellipsis says that the list is partial: 57 occurrences with 20 listed numbers end in
      // "…", while 20 with 20 do not.
      if (g.ocorrencias > static_cast<long long>(g.linhas.size())) texto += QStringLiteral("…");
      auto* l = rotulo(texto, "fraco", item);
      l->setObjectName(QStringLiteral("LinhasGrupo"));
      iv->addWidget(l);
      painel->conteudo()->addWidget(item);
    }
    m_layoutResultado->addWidget(painel);
  }

  if (r.totalCorrecoes > 0) {
    auto* painel = new kit::Painel(QStringLiteral("Correções aplicadas automaticamente (%1 em %2 linha(s))")
                                       .arg(milhares(r.totalCorrecoes), milhares(r.linhasCorrigidas)),
                                   w);
    painel->setObjectName(QStringLiteral("PainelCorrecoes"));
    // Model and table are both children of the panel, so they go with it when esvaziar() removes
    // the panel on the next rebuild.
    auto* modelo = new ModeloTabelaTexto(
        {QStringLiteral("Campo"), QStringLiteral("Linhas"), QStringLiteral("Exemplos (antes → depois)")},
        painel);
    std::vector<QStringList> linhas;
    for (const auto& c : r.correcoes) {
      QStringList exemplos;
      for (const auto& e : c.exemplos) exemplos << exemploDePara(e.de, e.para);
      linhas.push_back({q(c.rotulo), milhares(c.ocorrencias), exemplos.join(QStringLiteral("  ·  "))});
    }
    // The rows go in before the table is created, so tabelaCompleta() measures the full height at
    // once.
    modelo->definirLinhas(std::move(linhas));
    auto* t = tabelaCompleta(modelo, painel);
    t->setObjectName(QStringLiteral("TabelaCorrecoes"));
    t->setAccessibleName(QStringLiteral("Correções aplicadas automaticamente"));
    t->setColumnWidth(0, 220);
    t->setColumnWidth(1, 90);
    painel->conteudo()->addWidget(t);
    m_layoutResultado->addWidget(painel);
  }
}

// Redraws the comparison panel from the rules and m_conferencia, going through its stages in turn:
// unavailable, not compared yet, nothing to change, and a table of changes. The earlier stages
// return early, and those that leave the panel visible hide the table first.
void TelaSimulacao::montarComparacao() {
  const catalogo::Destino* d = m_estado && m_estado->destino() ? &*m_estado->destino() : nullptr;
  const bool disponivel =
      m_mostrando && d &&
      execucao::comparacaoDisponivel(*d, m_estado->regras().modo, m_estado->regras().aoDuplicar);
  m_comparacao->setVisible(disponivel);
  if (!disponivel) return;
  // A running comparison takes precedence over an earlier result, so a repeat shows " Conferindo…"
  // and not "Conferir de novo".
  m_botaoConferir->setText(m_conferindo    ? QStringLiteral(" Conferindo…")
                           : m_conferencia ? QStringLiteral("Conferir de novo")
                                           : QStringLiteral("Conferir agora"));
  m_botaoConferir->setAccessibleName(m_botaoConferir->text().trimmed());
  m_botaoConferir->definirOcupado(m_conferindo);
  m_botaoConferir->setEnabled(!m_conferindo && m_cliente);

  // Clears only the texts and figures above the table. The table sits directly in the panel's
  // content, outside this layout, and survives each redraw.
  esvaziar(m_layoutComparacao);
  QWidget* w = m_corpoComparacao;
  if (!m_conferencia) {
    m_layoutComparacao->addWidget(rotulo(
        QStringLiteral(
            "Antes de sobrescrever, veja campo a campo o que a planilha mudaria em cada registro que já "
            "está no sistema. Nada é gravado nesta conferência."),
        "suave", w));
    m_tabelaMudancas->hide();
    return;
  }
  const execucao::ResultadoConferencia& c = *m_conferencia;
  m_layoutComparacao->addWidget(
      linhaFiguras({{milhares(c.existentes), QStringLiteral("Já existem no sistema")},
                    {milhares(c.mudariam()), QStringLiteral("Registros que mudariam")},
                    {milhares(c.iguais()), QStringLiteral("Já iguais (nada a fazer)")},
                    {milhares(c.comparados), QStringLiteral("Registros comparados")}},
                   w));
  // With 1200 existing records and 500 compared, the note says that the details cover the first
  // 500. When both numbers match it is left out.
  if (c.existentes > c.comparados) {
    auto* nota =
        rotulo(QStringLiteral("A comparação detalhada usa os primeiros %1 registros existentes. A execução "
                              "vale para todos, com as mesmas regras de campo escolhidas aqui.")
                   .arg(milhares(c.comparados)),
               "fraco", w);
    nota->setObjectName(QStringLiteral("NotaComparacao"));
    m_layoutComparacao->addWidget(nota);
  }
  // An empty summary has two meanings: records exist but already match the sheet, or none exists
  // and all would be created. The count of existing records picks the message.
  if (c.resumo.empty()) {
    m_tabelaMudancas->hide();
    auto* ok = new kit::CaixaMensagem(
        kit::Tom::Sucesso,
        c.existentes > 0
            ? QStringLiteral("Os registros existentes já estão iguais à planilha: nada seria alterado.")
            : QStringLiteral("Nenhum registro da planilha existe no sistema: tudo seria criado."),
        {}, w);
    ok->setObjectName(QStringLiteral("ComparacaoSemMudancas"));
    m_layoutComparacao->addWidget(ok);
    return;
  }
  // Created directly and not through rotulo() because the sentence needs rich text for its bold
  // word.
  auto* instrucao = new QLabel(w);
  instrucao->setTextFormat(Qt::RichText);
  instrucao->setWordWrap(true);
  instrucao->setObjectName(QStringLiteral("InstrucaoGrava"));
  instrucao->setText(
      QStringLiteral("Desmarque um campo para que ele <b>não</b> sobrescreva o que está no sistema. O "
                     "que ficar marcado é o que a execução vai gravar."));
  m_layoutComparacao->addWidget(instrucao);

  // The table keeps its rows while only the boxes change.
  std::vector<std::string> campos;
  for (const auto& r : c.resumo) campos.push_back(r.campo);
  // The field keys, in summary order, stand for the table's contents. If they are unchanged only
  // the marks are refreshed; conferir() clears the list when a new result arrives, because the
  // same fields may come with other counts and examples.
  if (campos != m_camposTabela) {
    m_camposTabela = campos;
    std::vector<QStringList> linhas;
    for (const auto& r : c.resumo) {
      QStringList exemplos;
      for (const auto& e : r.exemplos) exemplos << exemploDePara(e.de, e.para);
      // The first cell is left blank because that column holds the check box.
      linhas.push_back({QString(), q(r.rotulo), milhares(r.linhas), exemplos.join(QStringLiteral("  ·  "))});
    }
    m_modeloMudancas->definirLinhas(std::move(linhas));
    m_tabelaMudancas->setColumnWidth(0, 70);
    m_tabelaMudancas->setColumnWidth(1, 200);
    m_tabelaMudancas->setColumnWidth(2, 90);
  }
  // An unset list means that all fields may be overwritten, while an empty one means none. For the
  // rows nome and email, a list holding only email gives false, true.
  const auto& permitidos = m_estado->regras().camposAtualizaveis;
  std::vector<bool> marcas;
  for (const auto& campo : m_camposTabela)
    marcas.push_back(!permitidos ||
                     std::find(permitidos->begin(), permitidos->end(), campo) != permitidos->end());
  m_modeloMudancas->definirMarcas(std::move(marcas));
  m_tabelaMudancas->show();
}

void TelaSimulacao::alternarCampo(int linha) {
  // The row is an index into m_camposTabela, which has the same order as the table, so anything
  // outside it is ignored.
  if (!m_estado || linha < 0 || linha >= static_cast<int>(m_camposTabela.size())) return;
  // Works on a copy and hands it back through setRegras(), so the state receives the change as a
  // whole. The full list of fields goes along because an unset permission names no field of its
  // own.
  shell::Regras regras = m_estado->regras();
  regras.camposAtualizaveis =
      validacao::alternarCampoAtualizavel(regras.camposAtualizaveis, m_camposTabela[linha], m_camposTabela);
  m_estado->setRegras(std::move(regras));
}

void TelaSimulacao::conferir() {
  // Needs a client, a destination and a finished simulation, and ignores a second click while a
  // comparison is running.
  if (!m_estado || !m_cliente || m_conferindo || !m_estado->simulacao() || !m_estado->destino()) return;
  // Only what the comparison reads travels to the worker.
  auto sim = std::make_shared<ResultadoSimulacao>();
  sim->chavesDedupe = m_estado->simulacao()->chavesDedupe;
  sim->amostraComparacao = m_estado->simulacao()->amostraComparacao;
  // Destination and rules are copied now, so edits made during the comparison do not reach the
  // worker.
  auto destino = std::make_shared<catalogo::Destino>(*m_estado->destino());
  const validacao::OpcoesAtualizacao regras{m_estado->regras().camposAtualizaveis,
                                            m_estado->regras().naoSobrescreverComVazio};
  // Copied to a local so that the worker does not capture this; the client itself has to outlive
  // the job.
  api::ClienteApi* cliente = m_cliente;
  // There is no stop flag for this job. An outdated comparison runs to its end and only its reply
  // is ignored.
  const int geracao = ++m_geracaoConferencia;
  m_conferindo = true;
  montarComparacao();
  emSegundoPlano(
      this,
      [cliente, destino, sim, regras] {
        execucao::OpcoesBusca o;
        o.bloco = 500;
        return execucao::conferirExistentes(*cliente, *destino, *sim, regras, o);
      },
      [this, geracao](execucao::ResultadoConferencia c) {
        // Nothing needs resetting on this path: the code that raised the generation has already
        // cleared m_conferindo.
        if (geracao != m_geracaoConferencia) return;
        m_conferindo = false;
        m_conferencia = std::move(c);
        // Forces montarComparacao() to write the rows again even if the same fields changed as
        // last time.
        m_camposTabela.clear();
        montarComparacao();
        emit conferenciaTerminou();
      },
      [this, geracao](const QString& erro) {
        // An earlier comparison, if there is one, is kept on failure and shown again when the
        // panel is redrawn.
        if (geracao != m_geracaoConferencia) return;
        m_conferindo = false;
        montarComparacao();
        notificar(erro, static_cast<int>(kit::TipoNotificacao::Erro));
        emit conferenciaTerminou();
      });
}

void TelaSimulacao::montarPreview() {
  m_preview->setVisible(m_mostrando);
  // Clearing and filling the selector would fire currentIndexChanged and run
  // escolherLinhaPreview() halfway through the rebuild.
  const QSignalBlocker bloqueio(m_seletor);
  m_seletor->clear();
  m_seletor->setCurrentIndex(-1);
  m_json->clear();
  m_json->hide();
  m_dicaPreview->show();
  if (!m_mostrando) return;
  const auto& amostra = m_estado->simulacao()->amostra;
  // Offers at most 30 sample rows, in their original order, so a position in the selector is also
  // the index into the sample that escolherLinhaPreview() uses.
  for (std::size_t i = 0; i < amostra.size() && i < 30; ++i) {
    QString texto = QStringLiteral("Linha %1").arg(amostra[i].numeroLinha);
    if (validacao::temErro(amostra[i])) texto += QStringLiteral(" (com erro)");
    m_seletor->addItem(texto);
  }
  // Adding items to an empty selector can select the first one; going back to -1 leaves the choice
  // to the user and matches the hint shown above.
  m_seletor->setCurrentIndex(-1);
}

void TelaSimulacao::escolherLinhaPreview(int posicao) {
  // A direct call has not moved the selector yet, so it is moved here, with signals blocked to
  // keep this method from being entered a second time.
  if (m_seletor->currentIndex() != posicao) {
    const QSignalBlocker bloqueio(m_seletor);
    m_seletor->setCurrentIndex(posicao);
  }
  // -1 or a position beyond the sample brings back the hint and hides the JSON. m_mostrando is
  // tested first, so the result is not read when none is shown.
  const bool valida =
      m_mostrando && posicao >= 0 && posicao < static_cast<int>(m_estado->simulacao()->amostra.size());
  m_dicaPreview->setVisible(!valida);
  m_json->setVisible(valida);
  if (!valida) return;
  const auto& linha = m_estado->simulacao()->amostra[static_cast<std::size_t>(posicao)];
  // Indents by two spaces and keeps accented letters as they are. Invalid UTF-8 becomes a
  // replacement character; the library's default handling would throw instead.
  m_json->setPlainText(
      q(linha.payload.dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace)));
}

// Works in three stages: a worker builds the workbook in memory, the UI thread asks where to save
// it, and a second worker writes the file. The button stays busy from the start until the file is
// saved, the user cancels or either worker fails.
void TelaSimulacao::exportarErros() {
  if (!m_estado || !m_estado->simulacao() || m_estado->simulacao()->linhasComErro.empty()) return;
  // Copies just the error rows and the groups, so the report does not depend on a state that may
  // change meanwhile.
  auto copia = std::make_shared<ResultadoSimulacao>();
  copia->linhasComErro = m_estado->simulacao()->linhasComErro;
  copia->grupos = m_estado->simulacao()->grupos;
  const QString nome = q(validacao::nomeRelatorioErros(
      m_estado->destino() ? std::optional<std::string_view>(m_estado->destino()->chave) : std::nullopt));
  m_botaoExportar->definirOcupado(true);
  // Shared by both background jobs, so a failure in either one frees the button and shows the
  // error.
  auto falhou = [this](const QString& erro) {
    m_botaoExportar->definirOcupado(false);
    notificar(erro, static_cast<int>(kit::TipoNotificacao::Erro));
  };
  emSegundoPlano(
      this, [copia] { return validacao::relatorioErros(*copia); },
      [this, nome, falhou](std::string bytes) {
        // The dialog opens in the reply, which is on the UI thread, and only once the workbook has
        // been built without error.
        const QString caminho =
            kit::escolherArquivoSalvar(this, nome, QStringLiteral("XLSX"), QStringLiteral("xlsx"));
        // An empty path means the user cancelled: the bytes are dropped without a message.
        if (caminho.isEmpty()) {
          m_botaoExportar->definirOcupado(false);
          return;
        }
        // Holding the bytes in a shared_ptr means that copying the worker's lambda copies a
        // pointer and not the whole workbook.
        auto dados = std::make_shared<std::string>(std::move(bytes));
        const std::string destino = caminho.toStdString();
        emSegundoPlano(
            this, [dados, destino] { host::arquivoSalvarBytes(destino, *dados); },
            [this] {
              m_botaoExportar->definirOcupado(false);
              notificar(QStringLiteral("Relatório salvo"), static_cast<int>(kit::TipoNotificacao::Sucesso));
            },
            falhou);
      },
      falhou);
}

}  // namespace quarvo::ui
