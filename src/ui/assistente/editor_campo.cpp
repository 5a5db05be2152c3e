/*
 * Edits how one destination field gets its value: the origin, the ordered list of treatments and a
 * preview on sample rows. The widgets hold no draft: each edit copies the current mapping from the
 * shared state, changes the copy and writes it back. The state's subscription then leads to
 * estadoMudou(), which brings title, formula error and preview up to date. It rebuilds the origin
 * or treatment widgets only when their structure differs from what was last drawn, so that typing
 * does not destroy the box being typed in.
 */
#include "ui/assistente/editor_campo.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleValidator>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QToolButton>
#include <QVBoxLayout>

#include "nucleo/comum/numero.h"
#include "nucleo/mapeamento/catalogo_tratativas.h"
#include "nucleo/mapeamento/condicao.h"
#include "nucleo/mapeamento/formula.h"
#include "nucleo/shell/importacao_provider.h"
#include "nucleo/shell/passo_mapeamento.h"
#include "ui/kit/medidas.h"
#include "ui/kit/painel.h"
#include "ui/kit/texto.h"

namespace quarvo::ui {

namespace {

using Json = nlohmann::ordered_json;

using kit::q;

// Created without a parent: the layout it is added to hands it to the owning widget.
QLabel* rotulo(const QString& texto, const char* papel = "suave") {
  auto* l = new QLabel(texto);
  l->setProperty("papel", papel);
  l->setWordWrap(true);
  return l;
}

// Empties a layout before its content is rebuilt, going down into nested rows.
void limpar(QLayout* layout) {
  while (QLayoutItem* item = layout->takeAt(0)) {
    // Deletion is deferred because a rebuild can be set off by a signal from one of these very
    // widgets, such as a remove button, whose handler is still running.
    if (QWidget* w = item->widget()) w->deleteLater();
    if (QLayout* l = item->layout()) {
      limpar(l);
      delete l;
    }
    delete item;
  }
}

// The six operators the conditional rules offer (the row filters have all ten).
const std::vector<std::pair<std::string_view, std::string_view>>& operadoresRegra() {
  static const std::vector<std::pair<std::string_view, std::string_view>> r{
      {"igual", "é igual a"},       {"diferente", "é diferente de"}, {"contem", "contém"},
      {"comeca_com", "começa com"}, {"vazio", "está vazio"},         {"preenchido", "está preenchido"}};
  return r;
}

}  // namespace

// Builds the fixed frame of the three panels; the parts that depend on the mapping stay empty
// until estadoMudou() at the end. The state pointer must not be null, since it is used from the
// first lines on.
EditorCampo::EditorCampo(std::shared_ptr<shell::ImportacaoProvider> estado, std::string campo,
                         QWidget* qualquer)
    : kit::DialogoModal(QString(), qualquer, 760), m_estado(std::move(estado)), m_campo(std::move(campo)) {
  setObjectName(QStringLiteral("EditorCampo"));
  // Null when no destination is chosen or it lacks this field. The title then falls back to the
  // raw field name and the type to "texto".
  const catalogo::Campo* c = campoDestino();
  definirTitulo(c ? q(c->rotulo) : q(m_campo));
  QString detalhe = q(m_campo) + QStringLiteral(" · ") + (c ? q(c->tipo) : QStringLiteral("texto"));
  if (c && c->ajuda) detalhe += QStringLiteral(" · ") + q(*c->ajuda);
  corpo()->addWidget(rotulo(detalhe, "fraco"));

  // Source.
  auto* painelOrigem = new kit::Painel(QStringLiteral("De onde vem o valor"));
  auto* linhaTipo = new QHBoxLayout;
  linhaTipo->addWidget(rotulo(QStringLiteral("Tipo de origem")));
  m_tipo = new QComboBox;
  m_tipo->setAccessibleName(QStringLiteral("Tipo de origem"));
  for (const auto& t : shell::tiposOrigem()) m_tipo->addItem(q(t.rotulo), q(t.tipo));
  linhaTipo->addWidget(m_tipo, 1);
  painelOrigem->conteudo()->addLayout(linhaTipo);
  m_origem = new QWidget;
  m_layoutOrigem = new QVBoxLayout(m_origem);
  m_layoutOrigem->setContentsMargins(0, 0, 0, 0);
  painelOrigem->conteudo()->addWidget(m_origem);
  corpo()->addWidget(painelOrigem);
  // activated fires on a user's choice but not on setCurrentIndex, so estadoMudou() can move this
  // box without writing to the state. Choosing a type replaces the whole origin with a new one of
  // that type, so the settings of the previous type are not carried over.
  connect(m_tipo, &QComboBox::activated, this,
          [this](int i) { gravarOrigem(shell::origemNova(m_tipo->itemData(i).toString().toStdString())); });

  // Steps.
  auto* painelPassos = new kit::Painel(QStringLiteral("Tratativas (0)"));
  // The panel's own title label is kept so that estadoMudou() can put the current count in it.
  m_tituloTratativas = painelPassos->titulo();
  m_adicionar = new QPushButton(QStringLiteral(" Adicionar"));
  m_adicionar->setAccessibleName(QStringLiteral("Adicionar tratativa"));
  m_adicionar->setCheckable(true);
  painelPassos->acoes()->addWidget(m_adicionar);
  m_seletor = new QWidget;
  m_seletor->setObjectName(QStringLiteral("SeletorTratativas"));
  auto* vs = new QVBoxLayout(m_seletor);
  vs->setContentsMargins(0, 0, 0, 0);
  auto* gruposLinha = new QHBoxLayout;
  for (const auto& g : mapeamento::gruposTratativas()) {
    auto* b = new QPushButton(q(g));
    b->setAccessibleName(q(g));
    b->setCheckable(true);
    b->setProperty("variante", "fantasma");
    // g is captured by copy because the click comes long after the loop has ended.
    connect(b, &QPushButton::clicked, this, [this, g] { escolherGrupo(q(g)); });
    m_grupos << b;
    gruposLinha->addWidget(b);
  }
  gruposLinha->addStretch(1);
  vs->addLayout(gruposLinha);
  m_entradasSeletor = new QWidget;
  // The grid is installed here and fetched again by montarEntradasSeletor(), which casts the
  // widget's layout back to QGridLayout.
  new QGridLayout(m_entradasSeletor);
  vs->addWidget(m_entradasSeletor);
  m_seletor->hide();
  painelPassos->conteudo()->addWidget(m_seletor);
  m_tratativas = new QWidget;
  auto* vt = new QVBoxLayout(m_tratativas);
  vt->setContentsMargins(0, 0, 0, 0);
  painelPassos->conteudo()->addWidget(m_tratativas);
  corpo()->addWidget(painelPassos);
  connect(m_adicionar, &QPushButton::clicked, this, &EditorCampo::alternarSeletor);

  // Preview.
  auto* painelPrevia = new kit::Painel(QStringLiteral("Prévia com os dados reais"));
  m_previa = rotulo(QString(), "suave");
  // Preview text comes from the imported data, so it must not be interpreted as markup.
  m_previa->setTextFormat(Qt::PlainText);
  painelPrevia->conteudo()->addWidget(m_previa);
  corpo()->addWidget(painelPrevia);

  m_concluir = adicionarBotao(QStringLiteral("Concluir"), "primario");
  m_concluir->setAccessibleName(QStringLiteral("Concluir"));
  // Nothing is saved here: every edit has already gone to the state, so finishing is just closing.
  connect(m_concluir, &QPushButton::clicked, this, [this] { fechar(); });
  botaoFechar()->setAccessibleName(QStringLiteral("Fechar"));

  escolherGrupo(m_grupo);
  // Subscribed after all widgets exist, since the callback touches the type box, the treatment
  // title and the preview. The explicit call that follows draws the current mapping without
  // waiting for a change.
  m_assinatura = m_estado->assinar([this] { estadoMudou(); });
  estadoMudou();
}

// The subscribed callback captures this, so it has to be withdrawn before the object goes away.
EditorCampo::~EditorCampo() {
  m_estado->cancelarAssinatura(m_assinatura);
}

const catalogo::Campo* EditorCampo::campoDestino() const {
  return m_estado->destino() ? m_estado->destino()->campo(m_campo) : nullptr;
}

// Returns a copy, so callers can change it freely and nothing counts until it is written back. A
// field with no mapping yet gets a blank one carrying just its name, which spares callers a null
// case.
mapeamento::Mapeamento EditorCampo::atual() const {
  if (const auto* m = shell::mapeamentoDoCampo(m_estado->mapeamentos(), m_campo)) return *m;
  mapeamento::Mapeamento m;
  m.campo = m_campo;
  return m;
}

// Sends a partial update that names the origin, a null confianca and ativo as true, so editing the
// origin also makes the mapping active. Treatments are not part of the update.
void EditorCampo::gravarOrigem(const mapeamento::OrigemMapeamento& origem) {
  Json parcial = Json::object();
  parcial["origem"] = mapeamento::origemParaJson(origem);
  parcial["confianca"] = nullptr;
  parcial["ativo"] = true;
  m_estado->atualizarMapeamento(m_campo, parcial);
}

// Replaces the whole list, so callers must pass all the treatments and not just the changed one.
// Unlike gravarOrigem() it does not mention confianca or ativo.
void EditorCampo::gravarTratativas(const std::vector<mapeamento::Tratativa>& tratativas) {
  m_estado->atualizarMapeamento(m_campo,
                                Json{{"transformacoes", mapeamento::tratativasParaJson(tratativas)}});
}

// Brings the dialog in line with the state after any change, including those made by its own
// widgets. The rebuilds come before the formula error, because montarOrigem() creates or drops the
// label that shows it.
void EditorCampo::estadoMudou() {
  const auto m = atual();
  const int i = m_tipo->findData(q(m.origem.tipo));
  // A type missing from the list shows as the last entry; the stored type is not changed by this.
  m_tipo->setCurrentIndex(i < 0 ? m_tipo->count() - 1 : i);
  // Both lists are summed because either can add or remove rows. A conditional origin with three
  // rules counts 3, and adding one makes 4 and triggers a rebuild, while editing a rule's text
  // leaves 3 and keeps the cursor where it was.
  std::size_t partes = m.origem.indices.size() + m.origem.regras.size();
  if (m.origem.tipo != m_tipoDesenhado || partes != m_partesDesenhadas) montarOrigem();
  std::vector<std::string> passos;
  for (const auto& t : m.transformacoes) passos.push_back(t.tipo);
  // Compares the sequence of treatment types and not their parameters, so typing in a parameter
  // box does not recreate it.
  if (passos != m_passosDesenhados) montarTratativas();
  m_tituloTratativas->setText(QStringLiteral("Tratativas (%1)").arg(m.transformacoes.size()));
  atualizarErroFormula();
  atualizarPrevia();
}

// Builds a box whose positions match the header indexes, so the chosen row is the column index
// itself. An index outside the headers leaves it with no selection, and without a source it is
// empty. The caller connects it and adds it to a layout.
QComboBox* EditorCampo::seletorColuna(int indice) {
  auto* c = new QComboBox;
  c->setAccessibleName(QStringLiteral("Coluna"));
  if (m_estado->origem())
    for (const auto& h : m_estado->origem()->cabecalhos()) c->addItem(q(h));
  c->setCurrentIndex(indice);
  return c;
}

// Rebuilds the controls for the current origin type from scratch, and records what was drawn so
// that estadoMudou() can tell when it is out of date.
void EditorCampo::montarOrigem() {
  limpar(m_layoutOrigem);
  // The widgets these pointed to are on their way to deletion. Null also tells
  // atualizarErroFormula() that no formula is on show.
  m_expressao = nullptr;
  m_erroFormula = nullptr;
  // The copy has to stay alive for the whole function, since o refers into it.
  const auto m = atual();
  const auto& o = m.origem;
  m_tipoDesenhado = o.tipo;
  m_partesDesenhadas = o.indices.size() + o.regras.size();
  // Shared path of the edits below: it reads the origin again at the moment of the edit instead of
  // using the copy drawn from, so changes made since then in other boxes are kept. Handlers
  // capture it by copy because it is local to this function.
  auto mudar = [this](auto&& f) {
    auto origem = atual().origem;
    f(origem);
    gravarOrigem(origem);
  };
  auto campoTexto = [](const QString& valor, const QString& nome, const QString& dica = {}) {
    auto* e = new QLineEdit(valor);
    e->setAccessibleName(nome);
    e->setPlaceholderText(dica);
    return e;
  };

  if (o.tipo == "coluna") {
    auto* c = seletorColuna(o.indice);
    connect(c, &QComboBox::activated, this, [mudar](int i) { mudar([i](auto& x) { x.indice = i; }); });
    m_layoutOrigem->addWidget(c);
  } else if (o.tipo == "constante") {
    auto* e = campoTexto(q(o.valor), QStringLiteral("Valor fixo"),
                         QStringLiteral("Valor aplicado a todas as linhas"));
    // textEdited reports typing but not setText, so just the user's own changes are written.
    connect(e, &QLineEdit::textEdited, this,
            [mudar](const QString& t) { mudar([&](auto& x) { x.valor = t.toStdString(); }); });
    m_layoutOrigem->addWidget(e);
  } else if (o.tipo == "concat") {
    m_layoutOrigem->addWidget(rotulo(QStringLiteral("Separador")));
    auto* sep = campoTexto(q(o.separador), QStringLiteral("Separador"));
    connect(sep, &QLineEdit::textEdited, this,
            [mudar](const QString& t) { mudar([&](auto& x) { x.separador = t.toStdString(); }); });
    m_layoutOrigem->addWidget(sep);
    for (std::size_t k = 0; k < o.indices.size(); ++k) {
      auto* linha = new QHBoxLayout;
      auto* c = seletorColuna(o.indices[k]);
      connect(c, &QComboBox::activated, this, [mudar, k](int i) {
        mudar([&](auto& x) {
          // k was fixed when the row was drawn, and the row can outlive its entry until the
          // deferred deletion runs, hence the range check.
          if (k < x.indices.size()) x.indices[k] = i;
        });
      });
      auto* remover = new QPushButton(QStringLiteral("✕"));
      remover->setAccessibleName(QStringLiteral("Remover coluna"));
      remover->setProperty("variante", "fantasma");
      connect(remover, &QPushButton::clicked, this, [mudar, k] {
        mudar([&](auto& x) {
          // Removing k = 1 from {2, 0, 5} leaves {2, 5}. The count drops from 3 to 2, so the rows
          // are redrawn and each handler gets its new position.
          if (k < x.indices.size()) x.indices.erase(x.indices.begin() + static_cast<long>(k));
        });
      });
      linha->addWidget(c, 1);
      linha->addWidget(remover);
      m_layoutOrigem->addLayout(linha);
    }
    auto* mais = new QPushButton(QStringLiteral(" Adicionar coluna"));
    mais->setAccessibleName(QStringLiteral("Adicionar coluna"));
    // A new row starts on the first column, index 0. The same column may appear more than once.
    connect(mais, &QPushButton::clicked, this, [mudar] { mudar([](auto& x) { x.indices.push_back(0); }); });
    m_layoutOrigem->addWidget(mais, 0, Qt::AlignLeft);
  } else if (o.tipo == "fatia") {
    auto* grade = new QGridLayout;
    grade->addWidget(rotulo(QStringLiteral("Coluna")), 0, 0);
    auto* c = seletorColuna(o.indice);
    connect(c, &QComboBox::activated, this, [mudar](int i) { mudar([i](auto& x) { x.indice = i; }); });
    grade->addWidget(c, 1, 0);
    grade->addWidget(rotulo(QStringLiteral("Separador")), 0, 1);
    auto* sep = campoTexto(q(o.separador), QStringLiteral("Separador"));
    connect(sep, &QLineEdit::textEdited, this,
            [mudar](const QString& t) { mudar([&](auto& x) { x.separador = t.toStdString(); }); });
    grade->addWidget(sep, 1, 1);
    grade->addWidget(rotulo(QStringLiteral("Parte")), 0, 2);
    auto* parte = new QSpinBox;
    parte->setAccessibleName(QStringLiteral("Parte"));
    // Negative values count from the end, as the hint below explains, so the range has to reach
    // below zero.
    parte->setRange(-999, 999);
    // Set before connecting, because valueChanged also fires on programmatic changes and would
    // write to the state during the build.
    parte->setValue(o.parte);
    connect(parte, &QSpinBox::valueChanged, this, [mudar](int v) { mudar([v](auto& x) { x.parte = v; }); });
    grade->addWidget(parte, 1, 2);
    grade->addWidget(rotulo(QStringLiteral("0 = primeira, -1 = última"), "fraco"), 2, 2);
    m_layoutOrigem->addLayout(grade);
  } else if (o.tipo == "expressao") {
    m_layoutOrigem->addWidget(rotulo(QStringLiteral("Expressão")));
    m_expressao = new QPlainTextEdit(q(o.expressao));
    m_expressao->setAccessibleName(QStringLiteral("Expressão"));
    m_expressao->setProperty("papel", "codigo");
    m_expressao->setPlaceholderText(QStringLiteral("{Quantidade} * {Preço}"));
    m_expressao->setFixedHeight(72);
    connect(m_expressao, &QPlainTextEdit::textChanged, this, [this, mudar] {
      const std::string t = m_expressao->toPlainText().toStdString();
      // textChanged can also fire without a change of content, for instance on a formatting
      // change. Comparing with the stored expression avoids a needless write and the refresh that
      // follows it.
      if (t == atual().origem.expressao) return;
      mudar([&](auto& x) { x.expressao = t; });
    });
    m_layoutOrigem->addWidget(m_expressao);
    QStringList funcoes;
    for (const auto& f : mapeamento::nomesFuncoesFormula()) funcoes << q(f);
    m_layoutOrigem->addWidget(
        rotulo(QStringLiteral("Use {Nome da coluna} para referenciar colunas. Funções: ") +
                   funcoes.join(QStringLiteral(", ")),
               "fraco"));
    m_erroFormula = rotulo(QString(), "erro");
    // Starts hidden; atualizarErroFormula() shows it once validation returns a message.
    m_erroFormula->hide();
    m_layoutOrigem->addWidget(m_erroFormula);
  } else if (o.tipo == "condicional") {
    const auto& ops = operadoresRegra();
    for (std::size_t k = 0; k < o.regras.size(); ++k) {
      const auto& r = o.regras[k];
      auto* linha = new QHBoxLayout;
      linha->addWidget(rotulo(QStringLiteral("Se")));
      auto* col = seletorColuna(r.indice);
      connect(col, &QComboBox::activated, this, [mudar, k](int i) {
        mudar([&](auto& x) {
          if (k < x.regras.size()) x.regras[k].indice = i;
        });
      });
      linha->addWidget(col, 1);
      auto* op = new QComboBox;
      op->setAccessibleName(QStringLiteral("Operador"));
      for (const auto& [chave, nome] : ops) op->addItem(q(nome), q(chave));
      // A stored operator that is not among the six shows as the first one. The rule keeps its own
      // operator until the user picks another.
      op->setCurrentIndex(std::max(0, op->findData(q(r.operador))));
      connect(op, &QComboBox::activated, this, [mudar, k, op](int i) {
        const std::string chave = op->itemData(i).toString().toStdString();
        mudar([&](auto& x) {
          // As with the joined columns, k may be stale by the time a handler runs, so each rule
          // handler checks it before touching the list.
          if (k < x.regras.size()) x.regras[k].operador = chave;
        });
      });
      linha->addWidget(op);
      auto* valor = campoTexto(q(r.valor), QStringLiteral("Valor comparado"));
      connect(valor, &QLineEdit::textEdited, this, [mudar, k](const QString& t) {
        mudar([&](auto& x) {
          if (k < x.regras.size()) x.regras[k].valor = t.toStdString();
        });
      });
      linha->addWidget(valor, 1);
      linha->addWidget(rotulo(QStringLiteral("então")));
      auto* entao = campoTexto(q(r.entao), QStringLiteral("Resultado"));
      connect(entao, &QLineEdit::textEdited, this, [mudar, k](const QString& t) {
        mudar([&](auto& x) {
          if (k < x.regras.size()) x.regras[k].entao = t.toStdString();
        });
      });
      linha->addWidget(entao, 1);
      auto* remover = new QPushButton(QStringLiteral("✕"));
      remover->setAccessibleName(QStringLiteral("Remover condição"));
      remover->setProperty("variante", "fantasma");
      connect(remover, &QPushButton::clicked, this, [mudar, k] {
        mudar([&](auto& x) {
          if (k < x.regras.size()) x.regras.erase(x.regras.begin() + static_cast<long>(k));
        });
      });
      linha->addWidget(remover);
      m_layoutOrigem->addLayout(linha);
    }
    auto* mais = new QPushButton(QStringLiteral(" Adicionar condição"));
    mais->setAccessibleName(QStringLiteral("Adicionar condição"));
    connect(mais, &QPushButton::clicked, this, [mudar] {
      // A new rule compares the first column for equality, with both the compared value and the
      // result empty until they are typed.
      mudar([](auto& x) { x.regras.push_back({0, "igual", "", ""}); });
    });
    m_layoutOrigem->addWidget(mais, 0, Qt::AlignLeft);
    m_layoutOrigem->addWidget(rotulo(QStringLiteral("Caso nenhuma condição bata")));
    // The fallback is optional, and an absent one looks the same as an empty one here. Once the
    // box has been edited, the handler assigns a string, even when the text was cleared.
    auto* senao = campoTexto(q(o.senao.value_or("")), QStringLiteral("Caso nenhuma condição bata"));
    connect(senao, &QLineEdit::textEdited, this,
            [mudar](const QString& t) { mudar([&](auto& x) { x.senao = t.toStdString(); }); });
    m_layoutOrigem->addWidget(senao);
  }
  reajustar();
}

// Redraws one card per treatment in the order of the list, with its move and remove buttons and an
// editor for each parameter in the catalogue.
void EditorCampo::montarTratativas() {
  // The cast relies on the constructor having given m_tratativas a QVBoxLayout.
  auto* layout = static_cast<QVBoxLayout*>(m_tratativas->layout());
  limpar(layout);
  const auto m = atual();
  m_passosDesenhados.clear();
  // Noted before the early return below, so that an empty list is remembered as drawn too.
  for (const auto& t : m.transformacoes) m_passosDesenhados.push_back(t.tipo);
  if (m.transformacoes.empty()) {
    const catalogo::Campo* c = campoDestino();
    // The label is rich text, so the type name is escaped before it is inserted.
    auto* l =
        rotulo(QStringLiteral(
                   "Nenhuma tratativa. O valor ainda passa pela normalização automática do tipo <b>%1</b>.")
                   .arg(c ? q(c->tipo).toHtmlEscaped() : QStringLiteral("texto")));
    l->setTextFormat(Qt::RichText);
    layout->addWidget(l);
    reajustar();
    return;
  }
  const std::size_t n = m.transformacoes.size();
  // Same pattern as for the origin: read the current list, change the copy, write all of it back.
  auto mudar = [this](auto&& f) {
    auto lista = atual().transformacoes;
    f(lista);
    gravarTratativas(lista);
  };
  for (std::size_t k = 0; k < n; ++k) {
    const auto& t = m.transformacoes[k];
    const auto* entrada = mapeamento::buscarTratativa(t.tipo);
    auto* caixa = new QFrame;
    caixa->setProperty("papel", "painel");
    auto* v = new QVBoxLayout(caixa);
    auto* topo = new QHBoxLayout;
    auto* subir = new QPushButton(QStringLiteral("↑"));
    subir->setAccessibleName(QStringLiteral("Mover para cima"));
    // The first card cannot go up nor the last one down; a single card has both buttons disabled.
    subir->setEnabled(k > 0);
    auto* descer = new QPushButton(QStringLiteral("↓"));
    descer->setAccessibleName(QStringLiteral("Mover para baixo"));
    descer->setEnabled(k + 1 < n);
    connect(subir, &QPushButton::clicked, this, [mudar, k] {
      // With treatments A, B, C, moving up at k = 2 swaps positions 2 and 1 and gives A, C, B. The
      // bounds are checked again against the list as it is at the time of the click.
      mudar([&](auto& l) {
        if (k > 0 && k < l.size()) std::swap(l[k], l[k - 1]);
      });
    });
    connect(descer, &QPushButton::clicked, this, [mudar, k] {
      mudar([&](auto& l) {
        if (k + 1 < l.size()) std::swap(l[k], l[k + 1]);
      });
    });
    topo->addWidget(subir);
    topo->addWidget(descer);
    // Numbered from 1 for the reader while k counts from 0. A type missing from the catalogue
    // shows its stored key, and its card has no parameters but can still be moved or removed.
    auto* nome = new QLabel(QStringLiteral("%1. %2").arg(k + 1).arg(entrada ? q(entrada->nome) : q(t.tipo)));
    nome->setProperty("papel", "marca");
    topo->addWidget(nome, 1);
    auto* remover = new QPushButton(QStringLiteral("✕"));
    remover->setAccessibleName(QStringLiteral("Remover tratativa"));
    remover->setProperty("variante", "fantasma");
    connect(remover, &QPushButton::clicked, this, [mudar, k] {
      mudar([&](auto& l) {
        if (k < l.size()) l.erase(l.begin() + static_cast<long>(k));
      });
    });
    topo->addWidget(remover);
    v->addLayout(topo);
    if (entrada) {
      v->addWidget(rotulo(q(entrada->descricao), "fraco"));
      for (const auto& p : entrada->params) {
        const std::string nomeParam(p.nome);
        const mapeamento::Valor* guardado = t.param(p.nome);
        // A parameter never set shows the catalogue's default, or an empty value if there is none.
        // Showing the default does not store it; that takes an edit.
        const mapeamento::Valor valor = guardado ? *guardado : p.padrao.value_or(mapeamento::Valor());
        // Writes a single parameter of treatment k and leaves its others as they are. The name is
        // captured as an owned string, so the handler does not depend on loop variables.
        auto gravar = [mudar, k, nomeParam](mapeamento::Valor novo) {
          mudar([&](auto& l) {
            if (k < l.size()) l[k].com(nomeParam, std::move(novo));
          });
        };
        auto* linha = new QHBoxLayout;
        const QString rot = q(p.rotulo);
        switch (p.tipo) {
          case mapeamento::TipoParametro::Booleano: {
            auto* cb = new QCheckBox(rot);
            cb->setAccessibleName(rot);
            // The stored value may be a real boolean or text; of the texts, just "true" ticks the
            // box. This happens before connecting, because toggled also fires on setChecked.
            cb->setChecked(valor.ehBooleano() ? valor.booleano()
                                              : mapeamento::textoDoParametro(valor) == "true");
            connect(cb, &QCheckBox::toggled, this, [gravar](bool b) { gravar(mapeamento::Valor(b)); });
            linha->addWidget(cb);
            break;
          }
          case mapeamento::TipoParametro::Select: {
            linha->addWidget(rotulo(rot));
            auto* cb = new QComboBox;
            cb->setAccessibleName(rot);
            for (const auto& op : p.opcoes) cb->addItem(q(op.rotulo), q(op.valor));
            // A value that matches no option shows the first one, without storing it.
            cb->setCurrentIndex(std::max(0, cb->findData(q(mapeamento::textoDoParametro(valor)))));
            connect(cb, &QComboBox::activated, this, [gravar, cb](int i) {
              gravar(mapeamento::Valor(cb->itemData(i).toString().toStdString()));
            });
            linha->addWidget(cb, 1);
            break;
          }
          case mapeamento::TipoParametro::Numero: {
            linha->addWidget(rotulo(rot));
            auto* e = new QLineEdit(q(mapeamento::textoDoParametro(valor)));
            e->setAccessibleName(rot);
            // The typed text is stored as a number: an emptied box stores 0.
            connect(e, &QLineEdit::textEdited, this, [gravar](const QString& texto) {
              // A decimal comma is turned into a point before reading, so "1,5" is read as "1.5".
              // The box keeps what was typed, since a changed parameter does not redraw the card.
              const auto n = comum::lerNumeroInicial(
                  texto.trimmed().replace(QLatin1Char(','), QLatin1Char('.')).toStdString());
              gravar(mapeamento::Valor(n.value_or(0.0)));
            });
            linha->addWidget(e, 1);
            break;
          }
          case mapeamento::TipoParametro::Texto: {
            linha->addWidget(rotulo(rot));
            auto* e = new QLineEdit(q(mapeamento::textoDoParametro(valor)));
            e->setAccessibleName(rot);
            connect(e, &QLineEdit::textEdited, this,
                    [gravar](const QString& texto) { gravar(mapeamento::Valor(texto.toStdString())); });
            linha->addWidget(e, 1);
            break;
          }
        }
        v->addLayout(linha);
        if (!p.ajuda.empty()) v->addWidget(rotulo(q(p.ajuda), "fraco"));
      }
    }
    layout->addWidget(caixa);
  }
  reajustar();
}

void EditorCampo::alternarSeletor() {
  // Visibility is the source of truth for the picker. The checkable button has already flipped
  // itself when clicked, so its state is then set from the picker to keep the two from drifting
  // apart.
  m_seletor->setVisible(!m_seletor->isVisible());
  m_adicionar->setChecked(m_seletor->isVisible());
  reajustar();
}

void EditorCampo::escolherGrupo(const QString& grupo) {
  m_grupo = grupo;
  // The buttons are independently checkable, so setting each one here makes them act as a single
  // choice. Clicking the active group would otherwise leave it unchecked.
  for (auto* b : m_grupos) b->setChecked(b->text() == grupo);
  montarEntradasSeletor();
}

// Fills the picker with one button per treatment in the chosen group. It depends on m_grupo, so
// escolherGrupo() sets that first.
void EditorCampo::montarEntradasSeletor() {
  auto* grade = static_cast<QGridLayout*>(m_entradasSeletor->layout());
  limpar(grade);
  m_entradas.clear();
  int i = 0;
  for (const auto* e : mapeamento::tratativasDoGrupo(m_grupo.toStdString())) {
    // An empty sample input would leave nothing before the arrow, so the catalogue's placeholder
    // for an empty value is shown instead.
    const QString antes = e->exemplo.first.empty() ? q(mapeamento::kExemploVazio) : q(e->exemplo.first);
    auto* b = new QPushButton(
        QStringLiteral("%1\n%2\n%3 → %4").arg(q(e->nome), q(e->descricao), antes, q(e->exemplo.second)));
    b->setAccessibleName(q(e->nome));
    b->setProperty("variante", "opcao");
    b->setMinimumHeight(64);
    const std::string tipo(e->tipo);
    connect(b, &QPushButton::clicked, this, [this, tipo] {
      // The list is read at the time of the click, so the new treatment goes after everything
      // present by then.
      auto lista = atual().transformacoes;
      lista.push_back(mapeamento::novaTratativa(tipo));
      // The picker is closed before writing, so the refresh caused by the longer list lays out the
      // dialog without it.
      m_seletor->hide();
      m_adicionar->setChecked(false);
      gravarTratativas(lista);
    });
    m_entradas << b;
    // Two per row, filled left to right: the fifth entry has i = 4 and lands in row 2, column 0.
    grade->addWidget(b, i / 2, i % 2);
    ++i;
  }
  reajustar();
}

void EditorCampo::atualizarErroFormula() {
  // The label exists just while an expression origin is drawn; for the other types there is
  // nothing to update.
  if (!m_erroFormula) return;
  const auto m = atual();
  // A view of the source's headers, not a copy, left empty when there is no source. It must not be
  // kept beyond this call.
  std::span<const std::string> cab;
  if (m_estado->origem()) cab = m_estado->origem()->cabecalhos();
  const auto erro =
      m.origem.tipo == "expressao" ? mapeamento::validarFormula(m.origem.expressao, cab) : std::nullopt;
  // Hidden when there is no message, so a valid formula leaves no blank line behind.
  m_erroFormula->setVisible(erro.has_value());
  m_erroFormula->setText(erro ? q(*erro) : QString());
}

// Runs the current mapping over the state's sample rows, so the user sees the effect of an edit
// straight away. It is called on every state change, whether or not any widget was rebuilt.
void EditorCampo::atualizarPrevia() {
  std::span<const std::string> cab;
  if (m_estado->origem()) cab = m_estado->origem()->cabecalhos();
  const auto linhas = shell::previaCampo(atual(), campoDestino(), m_estado->amostra(), cab);
  if (linhas.empty()) {
    m_previa->setText(QStringLiteral("Nenhum valor preenchido nas primeiras linhas desta origem."));
    return;
  }
  QStringList texto;
  // Each line pairs the value before and after, for example "abc → ABC". An empty result is
  // spelled out so that it does not look like a missing line.
  for (const auto& [valor, resultado] : linhas)
    texto << QStringLiteral("%1 → %2").arg(q(valor),
                                           resultado.empty() ? QStringLiteral("(vazio)") : q(resultado));
  m_previa->setText(texto.join(QLatin1Char('\n')));
}

}  // namespace quarvo::ui
