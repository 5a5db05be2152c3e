/*
 * Builds the wizard's frame and keeps it matching a shared wizard state. The step bar, "Voltar"
 * and "Continuar" don't redraw anything themselves: they call the state, which notifies the
 * subscription made in the constructor, and `atualizar` then redraws bar, screen and footer.
 * `telaDoPasso` supplies the screen for a step key, from a cache or by building it. Since a screen
 * may change the state while it is built or shown, `atualizar` refuses to nest and loops until a
 * pass ends with no new change.
 */
#include "ui/assistente/tela_assistente.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

#include "nucleo/shell/importacao_provider.h"
#include "ui/assistente/dialogo_salvar_template.h"
#include "ui/assistente/passos_assistente.h"
#include "ui/kit/barra_passos.h"
#include "ui/kit/botao.h"
#include "ui/kit/cores.h"
#include "ui/kit/estado_vazio.h"
#include "ui/kit/icones.h"
#include "ui/kit/texto.h"
#include "ui/shell/moldura.h"

namespace quarvo::ui {

namespace {

using kit::q;

const char* const kDicaTemplate =
    "Guarda esta configuração inteira (mapeamento, regras e filtros) com um nome. Na próxima "
    "planilha igual, você aplica o template no passo Destino e pula direto para o arquivo.";

}  // namespace

TelaAssistente::TelaAssistente(Moldura& moldura, QWidget* pai)
    : QWidget(pai), m_moldura(moldura), m_estado(moldura.contexto().estado) {
  setObjectName(QStringLiteral("TelaAssistente"));
  // From here on `m_estado` is non-null, which the lambdas, `atualizar` and the destructor rely on
  // without checking.
  if (!m_estado) m_estado = std::make_shared<shell::ImportacaoProvider>();
  auto* v = new QVBoxLayout(this);
  v->setContentsMargins(0, 0, 0, 0);
  v->setSpacing(0);

  auto* topo = new QFrame(this);
  topo->setProperty("papel", "barraPassos");
  auto* ht = new QHBoxLayout(topo);
  ht->setContentsMargins(24, 10, 24, 10);
  QStringList titulos;
  for (const auto& p : shell::passosAssistente()) titulos << q(p.titulo);
  m_barra = new kit::BarraPassos(titulos, topo);
  m_barra->setAccessibleName(QStringLiteral("Passos da importação"));
  connect(m_barra, &kit::BarraPassos::passoEscolhido, this, [this](int i) {
    const auto passos = shell::passosAssistente();
    // The index comes from the bar, so it is checked against the list before use; the sign test
    // comes first because a negative value cast to size_t would become huge.
    if (i < 0 || static_cast<std::size_t>(i) >= passos.size()) return;
    // The state decides again whether the step may be entered, so the bar's own disabled look is
    // not the only barrier.
    if (!m_estado->passoHabilitado(passos[static_cast<std::size_t>(i)].chave)) return;
    m_estado->irPara(passos[static_cast<std::size_t>(i)].chave);
  });
  ht->addWidget(m_barra);
  v->addWidget(topo);

  m_pilha = new QStackedWidget(this);
  v->addWidget(m_pilha, 1);

  auto* rodape = new QFrame(this);
  rodape->setProperty("papel", "rodapeAssistente");
  auto* hr = new QHBoxLayout(rodape);
  hr->setContentsMargins(24, 12, 24, 12);
  hr->setSpacing(10);
  m_salvar = new kit::Botao(QStringLiteral("Salvar como template"), "secundario", rodape);
  m_salvar->setObjectName(QStringLiteral("BotaoSalvarTemplate"));
  m_salvar->setToolTip(QString::fromUtf8(kDicaTemplate));
  m_salvar->setAccessibleDescription(QString::fromUtf8(kDicaTemplate));
  kit::iconeNoTema(m_salvar, kit::Icone::Estrela, kit::Cor::TextoSuave, 16);
  connect(m_salvar, &QPushButton::clicked, this, [this] { abrirSalvarTemplate(); });
  hr->addWidget(m_salvar);
  hr->addStretch(1);
  m_motivo = new QLabel(rodape);
  m_motivo->setObjectName(QStringLiteral("MotivoBloqueio"));
  m_motivo->setProperty("papel", "erro");
  m_motivo->setWordWrap(true);
  m_motivo->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  hr->addWidget(m_motivo, 2);
  m_voltar = new QPushButton(QStringLiteral("Voltar"), rodape);
  m_voltar->setObjectName(QStringLiteral("BotaoVoltar"));
  m_voltar->setCursor(Qt::PointingHandCursor);
  kit::iconeNoTema(m_voltar, kit::Icone::Voltar, kit::Cor::TextoSuave, 16);
  connect(m_voltar, &QPushButton::clicked, this, [this] { m_estado->voltar(); });
  hr->addWidget(m_voltar);
  m_continuar = new QPushButton(QStringLiteral("Continuar"), rodape);
  m_continuar->setObjectName(QStringLiteral("BotaoContinuar"));
  m_continuar->setProperty("variante", "primario");
  m_continuar->setCursor(Qt::PointingHandCursor);
  m_continuar->setLayoutDirection(Qt::RightToLeft);  // the arrow after the text
  kit::iconeNoTema(m_continuar, kit::Icone::Seta, kit::Cor::SobreMarca, 16);
  connect(m_continuar, &QPushButton::clicked, this, [this] {
    // The button is disabled while a reason exists; asked again so a stale press cannot skip it.
    if (!m_estado->motivoBloqueio()) m_estado->avancar();
  });
  hr->addWidget(m_continuar);
  v->addWidget(rodape);

  // Subscribed last, because `atualizar` uses the bar, stack and footer widgets built above. The
  // direct call after it draws the first pass, as no change has been announced yet.
  m_assinatura = m_estado->assinar([this] { atualizar(); });
  atualizar();
}

TelaAssistente::~TelaAssistente() {
  // The callback captures `this` and the state is shared, so it may outlive the frame; without
  // this a later change would call into a destroyed widget.
  m_estado->cancelarAssinatura(m_assinatura);
}

QPushButton* TelaAssistente::botaoSalvarTemplate() const {
  return m_salvar;
}

QWidget* TelaAssistente::telaAtual() const {
  return m_pilha->currentWidget();
}

QWidget* TelaAssistente::telaDoPasso(const QString& chave) {
  // `value` gives nullptr for an unknown key, so a miss falls through to the build below.
  if (QWidget* t = m_telas.value(chave)) return t;
  QWidget* tela = nullptr;
  if (const auto passo = shell::passoDeTexto(chave.toStdString()))
    if (auto fabrica = fabricaPasso(*passo)) tela = fabrica(m_moldura, m_pilha);
  // Reached when the key maps to no step, the step has no factory, or the factory returned
  // nothing. The placeholder starts with the raw key as title and takes the step's own title if
  // one matches.
  if (!tela) {
    QString titulo = chave;
    for (const auto& p : shell::passosAssistente())
      if (q(shell::textoPasso(p.chave)) == chave) titulo = q(p.titulo);
    auto* envoltorio = new QWidget(m_pilha);
    auto* l = new QVBoxLayout(envoltorio);
    l->setContentsMargins(32, 28, 32, 32);
    auto* vazio = new kit::EstadoVazio(kit::Icone::Info, titulo,
                                       QStringLiteral("Este passo ainda não está disponível nesta versão."),
                                       envoltorio);
    vazio->setObjectName(QStringLiteral("PassoIndisponivel"));
    l->addWidget(vazio);
    tela = envoltorio;
  }
  // The placeholder is stacked and cached just like a real screen, so it isn't rebuilt on the next
  // redraw.
  m_pilha->addWidget(tela);
  m_telas.insert(chave, tela);
  return tela;
}

void TelaAssistente::atualizar() {
  // A step screen built or shown here may change the state at once; that change is drawn
  // after this pass instead of inside it.
  if (m_atualizando) {
    // The outer call is still running and will see this flag at the end of its pass; several
    // nested changes collapse into one more pass.
    m_deNovo = true;
    return;
  }
  m_atualizando = true;
  do {
    // Cleared before the state is read, so a change made later in this pass sets it again and
    // isn't lost.
    m_deNovo = false;
    const shell::ImportacaoProvider& e = *m_estado;
    const int atual = shell::posicaoPasso(e.passo());
    const int maximo = shell::posicaoPasso(e.passoMaximo());
    const int ultimo = static_cast<int>(shell::passosAssistente().size()) - 1;
    // Positions count from 0, so `atual` is also the number of steps before the current one. On
    // the third of five steps, `atual` is 2 and `ultimo` is 4: two steps are done, "Voltar" is
    // enabled and "Continuar" is visible.
    m_barra->definirAtual(atual);
    m_barra->definirConcluidos(atual);
    m_barra->definirAlcance(maximo);

    const QString chave = q(shell::textoPasso(e.passo()));
    QWidget* tela = telaDoPasso(chave);
    if (m_pilha->currentWidget() != tela) m_pilha->setCurrentWidget(tela);

    m_salvar->setVisible(e.destino().has_value());
    const auto motivo = e.motivoBloqueio();
    m_motivo->setText(motivo ? q(*motivo) : QString());
    m_voltar->setEnabled(atual > 0);
    m_continuar->setVisible(atual < ultimo);
    m_continuar->setEnabled(!motivo);
    if (chave != m_passoMostrado) {
      // Stored before the signal, so a listener that changes the state during the emit doesn't
      // cause the same step to be announced twice.
      m_passoMostrado = chave;
      emit passoMostrado(chave);
    }
  } while (m_deNovo);
  m_atualizando = false;
}

void TelaAssistente::abrirSalvarTemplate() {
  if (!m_estado->destino()) return;
  // Created on first use and kept as a child of the frame, so later openings reuse the same
  // dialog.
  if (!m_dialogo) m_dialogo = new DialogoSalvarTemplate(m_moldura, m_estado, this);
  m_dialogo->abrir();
}

}  // namespace quarvo::ui
