/*
 * Builds the fixed parts of the home screen once and refills its two lists, interrupted imports
 * and recent templates, on each reading. recarregar starts two background reads that share one
 * result holder; when both have answered, aplicar empties the grids and fills them again. A
 * generation number makes callbacks of an overtaken reading do nothing. User actions leave as
 * signals carrying ids, so the screen itself neither navigates nor imports.
 */
#include "ui/shell/tela_inicio.h"

#include "ui/kit/pagina_rolavel.h"
#include "ui/kit/segundo_plano.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollArea>
#include <QShowEvent>
#include <QVBoxLayout>
#include <memory>
#include <optional>

#include "nucleo/catalogo/catalogo.h"
#include "nucleo/comum/texto.h"
#include "ui/kit/cores.h"
#include "ui/kit/etiquetas.h"
#include "ui/kit/icones.h"
#include "ui/kit/painel.h"
#include "ui/kit/texto.h"
#include "ui/shell/regras_exibicao.h"

namespace quarvo::ui {

namespace {

using kit::milhares;
using kit::q;

// A card that runs an action when pressed.
class Cartao : public QFrame {
 public:
  Cartao(kit::Icone icone, const QString& titulo, const QString& texto, bool clicavel, QWidget* pai)
      : QFrame(pai), m_clicavel(clicavel) {
    // The style role and the hand cursor follow the same flag that mouseReleaseEvent tests, so a
    // card that looks pressable is one that can react.
    setProperty("papel", clicavel ? "cartao" : "painel");
    if (clicavel) setCursor(Qt::PointingHandCursor);
    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(20, 18, 20, 20);
    v->setSpacing(8);
    auto* ic = new QLabel(this);
    ic->setFixedSize(38, 38);
    ic->setAlignment(Qt::AlignCenter);
    ic->setObjectName(QStringLiteral("IconeCartao"));
    kit::iconeNoTema(ic, icone, kit::Cor::Marca, 20);
    v->addWidget(ic);
    v->addSpacing(4);
    auto* t = new QLabel(titulo, this);
    t->setProperty("papel", "destaque");
    v->addWidget(t);
    m_texto = new QLabel(texto, this);
    m_texto->setProperty("papel", "suave");
    m_texto->setWordWrap(true);
    // Rich text lets the coverage card set a number in bold with <b>. Card texts are therefore
    // read as markup: a literal "<" or "&" has to be escaped.
    m_texto->setTextFormat(Qt::RichText);
    v->addWidget(m_texto);
    v->addStretch(1);
    setMinimumHeight(170);
  }
  std::function<void()> aoClicar;
  QLabel* texto() const { return m_texto; }

 protected:
  void mouseReleaseEvent(QMouseEvent* e) override {
    // Acts on release and just when the pointer is still inside the card, so dragging off it
    // before letting go cancels the press. A card without an action ignores it.
    if (m_clicavel && aoClicar && rect().contains(e->position().toPoint())) aoClicar();
  }

 private:
  bool m_clicavel;
  QLabel* m_texto;
};

QLabel* cabecalho(const QString& t, QWidget* pai) {
  auto* l = new QLabel(t, pai);
  l->setProperty("papel", "secao");
  return l;
}

void limpar(QGridLayout* g) {
  // Taking index 0 repeatedly works because the remaining items move down, and takeAt returns null
  // once the grid is empty. takeAt also hands over the layout item, hence the delete; the widget
  // is a separate object and goes through deleteLater, which is safe even if one of its own
  // signals is being handled.
  while (QLayoutItem* it = g->takeAt(0)) {
    if (it->widget()) it->widget()->deleteLater();
    delete it;
  }
}

}  // namespace

TelaInicio::TelaInicio(std::shared_ptr<DadosInicio> dados, QWidget* pai)
    : QWidget(pai), m_dados(std::move(dados)) {
  setObjectName(QStringLiteral("TelaInicio"));
  const kit::PaginaRolavel corpo = kit::paginaRolavel(this, {32, 28, 32, 32}, 22);
  QWidget* coluna = corpo.coluna;
  QVBoxLayout* v = corpo.layout;

  // Counted once from the embedded catalog; recarregar does not touch these figures.
  const auto est = catalogo::estatisticasCatalogo(catalogo::catalogoEmbutido());
  const QString destinos = milhares(static_cast<long long>(est.destinos));
  const QString modulos = milhares(static_cast<long long>(est.modulos));
  const QString campos = milhares(static_cast<long long>(est.campos));

  auto* topo = new QHBoxLayout();
  auto* titulos = new QVBoxLayout();
  titulos->setSpacing(6);
  auto* titulo = new QLabel(QStringLiteral("Importador de dados"), coluna);
  titulo->setProperty("papel", "titulo");
  titulos->addWidget(titulo);
  m_estatisticas = new QLabel(
      QStringLiteral("%1 destinos em %2 módulos · CSV, TXT, Excel, ODS e JSON").arg(destinos, modulos),
      coluna);
  m_estatisticas->setProperty("papel", "suave");
  titulos->addWidget(m_estatisticas);
  topo->addLayout(titulos, 1);
  auto* nova = new QPushButton(QStringLiteral("Nova importação"), coluna);
  nova->setProperty("variante", "primario");
  nova->setCursor(Qt::PointingHandCursor);
  nova->setMinimumHeight(40);
  kit::iconeNoTema(nova, kit::Icone::Mais, kit::Cor::SobreMarca, 16);
  connect(nova, &QPushButton::clicked, this, &TelaInicio::novaImportacao);
  topo->addWidget(nova, 0, Qt::AlignVCenter);
  v->addLayout(topo);

  m_interrompidas = new kit::Painel(QStringLiteral("Importações interrompidas"), coluna);
  m_interrompidas->setObjectName(QStringLiteral("PainelInterrompidas"));
  m_gradeJobs = new QGridLayout();
  m_gradeJobs->setHorizontalSpacing(18);
  m_gradeJobs->setVerticalSpacing(10);
  m_interrompidas->conteudo()->addLayout(m_gradeJobs);
  // Hidden until a reading brings rows, so no empty panel shows while the lists load. The
  // templates panel starts the same way.
  m_interrompidas->hide();
  v->addWidget(m_interrompidas);

  auto* cartoes = new QHBoxLayout();
  cartoes->setSpacing(16);
  auto* c1 = new Cartao(
      kit::Icone::Importar, QStringLiteral("Nova importação"),
      QStringLiteral("Escolha o destino, o arquivo e siga o passo a passo com simulação antes de gravar."),
      true, coluna);
  c1->aoClicar = [this] { emit novaImportacao(); };
  auto* c2 =
      new Cartao(kit::Icone::Historico, QStringLiteral("Histórico"),
                 QStringLiteral("Todas as execuções, com relatório de erros, reprocessamento e desfazer."),
                 true, coluna);
  // The empty id asks for the history as a whole; the "Retomar" buttons send the same signal with
  // a job id.
  c2->aoClicar = [this] { emit abrirHistorico(QString()); };
  auto* c3 = new Cartao(kit::Icone::Camadas, QStringLiteral("Cobertura"),
                        QStringLiteral("%1 destinos em %2 módulos, somando <b>%3</b> campos mapeáveis.")
                            .arg(destinos, modulos, campos),
                        false, coluna);
  c3->setObjectName(QStringLiteral("CartaoCobertura"));
  cartoes->addWidget(c1, 1);
  cartoes->addWidget(c2, 1);
  cartoes->addWidget(c3, 1);
  v->addLayout(cartoes);

  m_templates = new kit::Painel(QStringLiteral("Templates recentes"), coluna);
  m_templates->setObjectName(QStringLiteral("PainelTemplates"));
  m_gradeTemplates = new QGridLayout();
  m_gradeTemplates->setHorizontalSpacing(12);
  m_gradeTemplates->setVerticalSpacing(12);
  m_templates->conteudo()->addLayout(m_gradeTemplates);
  m_templates->hide();
  v->addWidget(m_templates);
  v->addStretch(1);
  // Must come last, since aplicar writes to the panels and grids created above.
  recarregar();
}

QString TelaInicio::linhaEstatisticas() const {
  return m_estatisticas->text();
}

void TelaInicio::showEvent(QShowEvent* e) {
  QWidget::showEvent(e);
  // Spontaneous show events come from the window system, for example when a minimized window is
  // restored; they do not trigger a new reading. Showing the screen from the program does, even if
  // the reading begun in the constructor is still running.
  if (!e->spontaneous()) recarregar();
}

void TelaInicio::recarregar() {
  // Identifies this reading. If reading 1 is still running when the screen is shown, the counter
  // becomes 2 and the late callbacks of reading 1 find 1 != 2 and stop.
  const int geracao = ++m_geracao;
  // The worker lambdas hold this copy, so they use neither the screen nor its member from another
  // thread.
  auto dados = m_dados;
  struct Leitura {
    // An empty optional means "no answer yet", an empty vector "answered, nothing to list"; chegou
    // depends on the difference.
    std::optional<std::vector<JobRetomavel>> jobs;
    std::optional<std::vector<TemplateResumo>> templates;
  };
  // Shared by the callbacks of both reads, and alive until the last of them is released.
  auto leitura = std::make_shared<Leitura>();
  auto chegou = [this, geracao, leitura] {
    if (geracao != m_geracao) return;  // a newer reading is on its way
    // Runs after each answer, in whichever order they come: the first finds the other list missing
    // and returns, the second applies both. The grids are thus rebuilt once per reading.
    if (!leitura->jobs || !leitura->templates) return;
    aplicar(*leitura->jobs, *leitura->templates);
    emit recarregado();
  };
  // Each list that fails to load shows as empty on its own; home still shows the other one.
  emSegundoPlano(
      this, [dados] { return dados ? dados->jobsRetomaveis() : std::vector<JobRetomavel>{}; },
      [leitura, chegou](std::vector<JobRetomavel> jobs) {
        leitura->jobs = std::move(jobs);
        chegou();
      },
      [leitura, chegou](const QString&) {
        // A failure still has to count as an answer. Without this empty list the reading would
        // never complete, and the other list would not be shown either.
        leitura->jobs.emplace();
        chegou();
      });
  emSegundoPlano(
      this, [dados] { return dados ? dados->templates() : std::vector<TemplateResumo>{}; },
      [leitura, chegou](std::vector<TemplateResumo> templates) {
        leitura->templates = std::move(templates);
        chegou();
      },
      [leitura, chegou](const QString&) {
        leitura->templates.emplace();
        chegou();
      });
}

void TelaInicio::aplicar(const std::vector<JobRetomavel>& jobs,
                         const std::vector<TemplateResumo>& templates) {
  limpar(m_gradeJobs);
  m_interrompidas->setVisible(!jobs.empty());
  if (!jobs.empty()) {
    QWidget* pai = m_interrompidas;
    const QStringList cab = {QStringLiteral("Destino"), QStringLiteral("Arquivo"), QStringLiteral("Linhas"),
                             QStringLiteral("Iniciada em")};
    for (int c = 0; c < cab.size(); ++c) m_gradeJobs->addWidget(cabecalho(cab[c], pai), 0, c);
    // Row 0 holds the headings. The button column, 4, has none.
    int linha = 1;
    for (const auto& j : jobs) {
      // The key stands in for a destination without a name.
      auto* destino = new QLabel(q(j.destinoNome.empty() ? j.destinoChave : j.destinoNome), pai);
      destino->setProperty("papel", "forte");
      auto* arquivo = new QLabel(q(j.arquivo), pai);
      arquivo->setProperty("papel", "suave");
      auto* linhas = new QLabel(milhares(j.totalLinhas), pai);
      // A job with no start time shows its creation date; if both are empty, dataCurta gives "-".
      auto* data = new QLabel(q(dataCurta(j.iniciadoEm.empty() ? j.criadoEm : j.iniciadoEm)), pai);
      data->setProperty("papel", "suave");
      auto* retomar = new QPushButton(QStringLiteral("Retomar"), pai);
      retomar->setCursor(Qt::PointingHandCursor);
      kit::iconeNoTema(retomar, kit::Icone::Retomar, kit::Cor::Marca, 14);
      // Copied for the click handler, which runs long after the reference to the job has ended.
      const QString id = q(j.id);
      connect(retomar, &QPushButton::clicked, this, [this, id] { emit abrirHistorico(id); });
      m_gradeJobs->addWidget(destino, linha, 0);
      m_gradeJobs->addWidget(arquivo, linha, 1);
      m_gradeJobs->addWidget(linhas, linha, 2);
      m_gradeJobs->addWidget(data, linha, 3);
      m_gradeJobs->addWidget(retomar, linha, 4, Qt::AlignRight);
      ++linha;
    }
    // Spare width is shared 2 to 3 between destination and file; the other columns have no stretch
    // of their own.
    m_gradeJobs->setColumnStretch(0, 2);
    m_gradeJobs->setColumnStretch(1, 3);
  }

  limpar(m_gradeTemplates);
  m_templates->setVisible(!templates.empty());
  // Shows at most the first six, in the order received: 8 templates give 6 buttons, 2 give 2.
  const int n = std::min<int>(6, static_cast<int>(templates.size()));
  for (int i = 0; i < n; ++i) {
    const auto& t = templates[static_cast<size_t>(i)];
    auto* item = new QPushButton(m_templates);
    item->setProperty("variante", "opcao");
    item->setCursor(Qt::PointingHandCursor);
    item->setMinimumHeight(64);
    auto* h = new QHBoxLayout(item);
    h->setContentsMargins(14, 10, 14, 10);
    auto* ic = new QLabel(item);
    kit::iconeNoTema(ic, kit::Icone::Arquivo, kit::Cor::Marca, 20);
    h->addWidget(ic);
    auto* textos = new QVBoxLayout();
    textos->setSpacing(2);
    auto* nomeLinha = new QHBoxLayout();
    nomeLinha->setSpacing(8);
    auto* nome = new QLabel(q(t.nome), item);
    nome->setProperty("papel", "forte");
    nomeLinha->addWidget(nome);
    if (t.favorito) nomeLinha->addWidget(new kit::Tag(QStringLiteral("Favorito"), kit::Tom::Aviso, item));
    nomeLinha->addStretch(1);
    textos->addLayout(nomeLinha);
    // Both values go in with a single arg call, so a "%2" inside a description is kept as text and
    // not replaced by the use count.
    auto* desc = new QLabel(QStringLiteral("%1 · usado %2x")
                                .arg(q(t.descricao.empty() ? t.destinoChave : t.descricao), milhares(t.usos)),
                            item);
    desc->setProperty("papel", "fraco");
    textos->addWidget(desc);
    h->addLayout(textos, 1);
    // Lets presses on the texts and the icon reach the button beneath. Has to follow the creation
    // of the labels, because findChildren sees just those that exist by now.
    for (auto* l : item->findChildren<QLabel*>()) l->setAttribute(Qt::WA_TransparentForMouseEvents);
    const QString id = q(t.id);
    connect(item, &QPushButton::clicked, this, [this, id] { emit usarTemplate(id); });
    // Three per row, filled from the left: index 4 lands in row 1, column 1.
    m_gradeTemplates->addWidget(item, i / 3, i % 3);
  }
  // Equal stretch for all three columns, used or not, so a lone template keeps a third of the
  // width.
  for (int c = 0; c < 3; ++c) m_gradeTemplates->setColumnStretch(c, 1);
}

}  // namespace quarvo::ui
