/*
 * Builds the import rules screen as four panels (write mode, errors, performance, row filters) and
 * keeps them in step with the shared wizard state. Control runs in a loop: a user's edit writes a
 * changed copy of the rules or of the filter list to the state, and the state's subscription calls
 * atualizar, which shows the stored values again. Programmatic updates must not travel back as
 * edits, so m_atualizando blocks mudarRegras while atualizar runs. Filter rows are built apart
 * from the fixed controls and remade only when their number changes.
 */
#include "ui/assistente/tela_regras.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include "nucleo/mapeamento/condicao.h"
#include "nucleo/shell/importacao_provider.h"
#include "ui/kit/medidas.h"
#include "ui/kit/pagina_rolavel.h"
#include "ui/kit/painel.h"
#include "ui/kit/texto.h"
#include "ui/shell/moldura.h"

namespace quarvo::ui {

namespace {

using kit::q;

// Has no parent yet; the layout that later receives the label gives it one.
QLabel* ajuda(const QString& texto) {
  auto* l = new QLabel(texto);
  l->setProperty("papel", "fraco");
  l->setWordWrap(true);
  return l;
}

// Each pair is the stored key first and the visible label second. The key goes into the item's
// user data, which selecionar and the change handlers use, so a label can be reworded without
// touching the rules, while a key must match the texts the core reads and writes.
QComboBox* opcoes(const QString& nome, std::initializer_list<std::pair<const char*, const char*>> itens) {
  auto* c = new QComboBox;
  c->setAccessibleName(nome);
  for (const auto& [valor, rotulo] : itens) c->addItem(QString::fromUtf8(rotulo), QString::fromUtf8(valor));
  return c;
}

// A number box that takes any typed number: the core clamps what is stored and the box shows
// the stored value once editing ends.
QSpinBox* numero(const QString& nome, int minimo) {
  auto* s = new QSpinBox;
  s->setAccessibleName(nome);
  s->setRange(minimo, 999999);
  // With keyboard tracking, valueChanged fires while the user types: entering 12 reports 1 and
  // then 12, and both reach the rules.
  s->setKeyboardTracking(true);
  return s;
}

// A key that is not in the list leaves the current choice alone. setCurrentIndex does not emit
// activated, so selecting from code never looks like a choice by the user.
void selecionar(QComboBox* c, const QString& valor) {
  const int i = c->findData(valor);
  if (i >= 0) c->setCurrentIndex(i);
}

// Enables or disables one option of a combo box.
void habilitarOpcao(QComboBox* c, const QString& valor, bool sim) {
  const int i = c->findData(valor);
  if (i < 0) return;
  // The combo's default item model keeps an item's flags under the role Qt::UserRole - 1. Storing
  // 0 removes all flags, so the user cannot pick the item; an invalid QVariant brings back the
  // default flags. Code can still select a disabled item, which atualizar relies on when it shows
  // a fixed answer.
  c->setItemData(i, sim ? QVariant() : QVariant(0), Qt::UserRole - 1);
}

// Stacks label, control and optional help in one container. Callers that keep the returned widget
// can hide the whole field, label included, instead of the control alone.
QWidget* campo(const QString& rotulo, QWidget* controle, QLabel* ajudaTexto = nullptr) {
  auto* w = new QWidget;
  auto* v = new QVBoxLayout(w);
  v->setContentsMargins(0, 0, 0, 0);
  v->setSpacing(4);
  auto* l = new QLabel(rotulo);
  l->setProperty("papel", "suave");
  l->setBuddy(controle);
  v->addWidget(l);
  v->addWidget(controle);
  if (ajudaTexto) v->addWidget(ajudaTexto);
  // Wrapped help lines must not let the grid squeeze the control above them.
  w->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Minimum);
  return w;
}

}  // namespace

// The single path by which this screen's controls change the rules: copy the stored rules, let f
// edit the copy, store it only if something differs. The comparison matters because activated also
// fires when the user picks the option already selected.
template <typename F>
void TelaRegras::mudarRegras(F&& f) {
  // setValue calls made by atualizar emit valueChanged and land here. Without this test, merely
  // displaying a value adjusted to the box's range would overwrite the stored one.
  if (m_atualizando) return;
  shell::Regras r = m_estado->regras();
  f(r);
  if (r != m_estado->regras()) m_estado->setRegras(std::move(r));
}

TelaRegras::TelaRegras(Moldura& moldura, QWidget* pai) : QWidget(pai), m_estado(moldura.contexto().estado) {
  setObjectName(QStringLiteral("TelaRegras"));
  const kit::PaginaRolavel corpo = kit::paginaRolavel(
      this, {kit::espaco::xl, kit::espaco::xl, kit::espaco::xl, kit::espaco::lg}, kit::espaco::lg, 0);
  corpo.coluna->setProperty("papel", "fundo");
  QVBoxLayout* v = corpo.layout;
  auto* titulo = new QLabel(QStringLiteral("Regras da importação"));
  titulo->setProperty("papel", "titulo");
  auto* sub = new QLabel(QStringLiteral("Como gravar, o que fazer com repetidos e como reagir a erros"));
  sub->setProperty("papel", "suave");
  v->addWidget(titulo);
  v->addWidget(sub);

  // Write mode.
  auto* gravacao = new kit::Painel(QStringLiteral("Modo de gravação"));
  auto* g1 = new QGridLayout;
  m_modo = opcoes(QStringLiteral("O que fazer com cada linha"),
                  {{"criar", "Criar registros novos"},
                   {"upsert", "Criar novos e atualizar os existentes"},
                   {"atualizar", "Somente atualizar os que já existem"}});
  // Visible only when the destination lacks natural keys or an update endpoint; atualizar decides.
  m_ajudaModo = ajuda(QStringLiteral(
      "Este destino só permite criação: não há chave de identificação para localizar o registro existente."));
  g1->addWidget(campo(QStringLiteral("O que fazer com cada linha"), m_modo, m_ajudaModo), 0, 0);
  m_aoDuplicar = opcoes(QStringLiteral("Quando o registro já existir"),
                        {{"ignorar", "Ignorar (não grava de novo)"},
                         {"atualizar", "Atualizar com os dados da planilha"},
                         {"criar_assim_mesmo", "Criar mesmo assim"}});
  m_ajudaDuplicar = ajuda(QStringLiteral("No modo escolhido o registro existente é sempre atualizado"));
  g1->addWidget(campo(QStringLiteral("Quando o registro já existir"), m_aoDuplicar, m_ajudaDuplicar), 0, 1);
  m_verificar = opcoes(QStringLiteral("Conferir existentes no servidor"),
                       {{"sim", "Sim, consultar antes de gravar"}, {"nao", "Não, gravar direto"}});
  g1->addWidget(campo(QStringLiteral("Conferir existentes no servidor"), m_verificar,
                      ajuda(QStringLiteral("A consulta prévia é mais lenta, mas evita duplicar registros"))),
                0, 2);
  gravacao->conteudo()->addLayout(g1);
  m_chaves = new QLabel;
  m_chaves->setProperty("papel", "caixaInfo");
  m_chaves->setTextFormat(Qt::RichText);
  m_chaves->setWordWrap(true);
  gravacao->conteudo()->addWidget(m_chaves);
  v->addWidget(gravacao);

  // Errors and corrections.
  auto* erros = new kit::Painel(QStringLiteral("Erros e correções"));
  auto* g2 = new QGridLayout;
  m_politica =
      opcoes(QStringLiteral("Ao encontrar erro"), {{"continuar", "Continuar e registrar no relatório"},
                                                   {"parar_apos_n", "Parar depois de N erros"},
                                                   {"parar_primeiro", "Parar no primeiro erro"}});
  g2->addWidget(campo(QStringLiteral("Ao encontrar erro"), m_politica), 0, 0);
  // The minimum of 1 is what keeps zero and negative limits out, because this box's handler stores
  // the number as it comes.
  m_limite = numero(QStringLiteral("Limite de erros"), 1);
  m_linhaLimite = campo(QStringLiteral("Limite de erros"), m_limite);
  g2->addWidget(m_linhaLimite, 0, 1);
  m_correcoes = opcoes(QStringLiteral("Correções automáticas"),
                       {{"nao", "Não corrigir nada automaticamente"}, {"sim", "Corrigir o que for seguro"}});
  g2->addWidget(
      campo(QStringLiteral("Correções automáticas"), m_correcoes,
            ajuda(QStringLiteral("CEP com dígito faltando, UF por extenso, valor de lista aproximado, "
                                 "domínio de e-mail digitado errado, URL sem protocolo e texto acima "
                                 "do tamanho da coluna"))),
      1, 0);
  m_sobrescrever =
      opcoes(QStringLiteral("Coluna vazia na planilha"),
             {{"preservar", "Preservar o que está no sistema"}, {"apagar", "Apagar o valor gravado"}});
  m_linhaSobrescrever =
      campo(QStringLiteral("Coluna vazia na planilha"), m_sobrescrever,
            ajuda(QStringLiteral("Célula em branco quase nunca quer dizer “apague o que já existe”")));
  g2->addWidget(m_linhaSobrescrever, 1, 1);
  g2->setRowMinimumHeight(1, 96);
  erros->conteudo()->addLayout(g2);
  m_sobrescrita = new QLabel;
  m_sobrescrita->setProperty("papel", "caixaInfo");
  m_sobrescrita->setWordWrap(true);
  erros->conteudo()->addWidget(m_sobrescrita);
  v->addWidget(erros);

  // Performance.
  auto* desempenho = new kit::Painel(QStringLiteral("Desempenho"));
  auto* g3 = new QGridLayout;
  // The wide range, negatives included, lets any number be typed; the handler passes it through
  // limitarParalelismo before storing it. The batch size box below works the same way with
  // limitarTamanhoLote.
  m_paralelismo = numero(QStringLiteral("Requisições simultâneas"), -999999);
  g3->addWidget(campo(QStringLiteral("Requisições simultâneas"), m_paralelismo,
                      ajuda(QStringLiteral("Acima de 4 o servidor pode aplicar limite de requisições"))),
                0, 0);
  m_usarLote = opcoes(QStringLiteral("Envio em lote"), {{"sim", "Sim, agrupar registros por requisição"},
                                                        {"nao", "Não, um registro por requisição"}});
  g3->addWidget(campo(QStringLiteral("Envio em lote"), m_usarLote), 0, 1);
  m_tamanhoLote = numero(QStringLiteral("Registros por lote"), -999999);
  m_linhaLote = campo(QStringLiteral("Registros por lote"), m_tamanhoLote);
  g3->addWidget(m_linhaLote, 0, 2);
  desempenho->conteudo()->addLayout(g3);
  v->addWidget(desempenho);

  // Row filters.
  auto* filtros = new kit::Painel(QStringLiteral("Filtrar linhas (0)"));
  m_tituloFiltros = filtros->titulo();
  m_adicionarFiltro = new QPushButton(QStringLiteral(" Adicionar filtro"));
  m_adicionarFiltro->setAccessibleName(QStringLiteral("Adicionar filtro"));
  filtros->acoes()->addWidget(m_adicionarFiltro);
  m_semFiltros = new QLabel(QStringLiteral("Sem filtros: todas as linhas do arquivo serão importadas."));
  m_semFiltros->setProperty("papel", "suave");
  filtros->conteudo()->addWidget(m_semFiltros);
  // A container of its own lets montarFiltros empty and refill the rows without touching the "no
  // filters" label beside it.
  m_filtros = new QWidget;
  new QVBoxLayout(m_filtros);
  m_filtros->layout()->setContentsMargins(0, 0, 0, 0);
  filtros->conteudo()->addWidget(m_filtros);
  v->addWidget(filtros);
  v->addStretch(1);

  // Reads the key of the selected item, not its label.
  auto texto = [](QComboBox* c) { return c->currentData().toString().toStdString(); };
  // The combo boxes use activated, which only a user's choice emits, so the selections made by
  // atualizar do not come back through these handlers.
  connect(m_modo, &QComboBox::activated, this,
          [=, this] { mudarRegras([&](auto& r) { r.modo = execucao::modoDeTexto(texto(m_modo)); }); });
  connect(m_aoDuplicar, &QComboBox::activated, this, [=, this] {
    mudarRegras([&](auto& r) { r.aoDuplicar = execucao::aoDuplicarDeTexto(texto(m_aoDuplicar)); });
  });
  connect(m_verificar, &QComboBox::activated, this,
          [=, this] { mudarRegras([&](auto& r) { r.verificarExistentes = texto(m_verificar) == "sim"; }); });
  connect(m_politica, &QComboBox::activated, this, [=, this] {
    mudarRegras([&](auto& r) { r.politicaErro = execucao::politicaDeTexto(texto(m_politica)); });
  });
  connect(m_correcoes, &QComboBox::activated, this,
          [=, this] { mudarRegras([&](auto& r) { r.aplicarCorrecoes = texto(m_correcoes) == "sim"; }); });
  connect(m_sobrescrever, &QComboBox::activated, this, [=, this] {
    mudarRegras([&](auto& r) { r.naoSobrescreverComVazio = texto(m_sobrescrever) == "preservar"; });
  });
  connect(m_usarLote, &QComboBox::activated, this,
          [=, this] { mudarRegras([&](auto& r) { r.usarLote = texto(m_usarLote) == "sim"; }); });
  connect(m_limite, &QSpinBox::valueChanged, this,
          [this](int n) { mudarRegras([&](auto& r) { r.limiteErros = n; }); });
  connect(m_paralelismo, &QSpinBox::valueChanged, this,
          [this](int n) { mudarRegras([&](auto& r) { r.paralelismo = execucao::limitarParalelismo(n); }); });
  connect(m_tamanhoLote, &QSpinBox::valueChanged, this,
          [this](int n) { mudarRegras([&](auto& r) { r.tamanhoLote = execucao::limitarTamanhoLote(n); }); });
  // While the box has focus, atualizar leaves a typed number that differs from the stored one.
  // Once editing ends, this replaces it with the value that was really kept.
  connect(m_paralelismo, &QSpinBox::editingFinished, this,
          [this] { m_paralelismo->setValue(m_estado->regras().paralelismo); });
  connect(m_tamanhoLote, &QSpinBox::editingFinished, this,
          [this] { m_tamanhoLote->setValue(m_estado->regras().tamanhoLote); });
  // A new filter starts on the first column with operator "igual" and action "descartar". The list
  // grows by one, so the next atualizar sees a different count and draws the new row.
  connect(m_adicionarFiltro, &QPushButton::clicked, this, [this] {
    auto lista = m_estado->filtros();
    lista.push_back(mapeamento::FiltroLinha{0, "igual", "", "descartar"});
    m_estado->setFiltros(std::move(lista));
  });

  // Subscribing comes last because atualizar touches nearly every control created above. The
  // direct call then fills the screen without waiting for a first change.
  m_assinatura = m_estado->assinar([this] { atualizar(); });
  atualizar();
}

TelaRegras::~TelaRegras() {
  // The callback holds this; left registered, it would run on a destroyed screen at the next state
  // change.
  m_estado->cancelarAssinatura(m_assinatura);
}

void TelaRegras::atualizar() {
  m_atualizando = true;
  const shell::Regras& r = m_estado->regras();
  const auto& d = m_estado->destino();
  // n means the destination can recognise an existing record, u that it can update one; both are
  // false with no destination chosen. With an update endpoint but no natural keys, u is true and n
  // false: "upsert" and "atualizar" are disabled as modes and the duplicates box is locked.
  const bool n = d && !d->chavesNaturais.empty();
  const bool u = d && d->endpoints.atualizar.has_value();
  const bool criar = r.modo == execucao::ModoEscrita::Criar;

  selecionar(m_modo, q(execucao::texto(r.modo)));
  habilitarOpcao(m_modo, QStringLiteral("upsert"), u && n);
  habilitarOpcao(m_modo, QStringLiteral("atualizar"), u && n);
  m_ajudaModo->setVisible(!(u && n));

  habilitarOpcao(m_aoDuplicar, QStringLiteral("atualizar"), u);
  // Outside "criar" the box shows "atualizar" without changing the stored aoDuplicar, so going
  // back to "criar" shows the user's earlier choice again.
  selecionar(m_aoDuplicar, criar ? q(execucao::texto(r.aoDuplicar)) : QStringLiteral("atualizar"));
  m_aoDuplicar->setEnabled(n && criar);
  m_ajudaDuplicar->setVisible(!criar);

  selecionar(m_verificar, r.verificarExistentes ? QStringLiteral("sim") : QStringLiteral("nao"));
  m_verificar->setEnabled(n);

  m_chaves->setVisible(n);
  // n also guarantees that d is set. Fields within one key are joined by " + " and alternative
  // keys by " ou ": keys {a, b} and {c} read "A + B ou C".
  if (n) {
    QStringList chaves;
    for (const auto& chave : d->chavesNaturais) {
      QStringList partes;
      for (const auto& k : chave) {
        const auto* c = d->campo(k);
        // A key field the destination does not describe appears under its raw name. Escaping is
        // needed because m_chaves renders rich text.
        partes << (c ? q(c->rotulo) : q(k)).toHtmlEscaped();
      }
      chaves << partes.join(QStringLiteral(" + "));
    }
    m_chaves->setText(QStringLiteral("Registros são identificados por: <b>%1</b>")
                          .arg(chaves.join(QStringLiteral(" ou "))));
  }

  selecionar(m_politica, q(execucao::texto(r.politicaErro)));
  m_linhaLimite->setVisible(r.politicaErro == execucao::PoliticaErro::PararAposN);
  // Not overwritten while the user is typing in it. The clamp runs in 64 bits before narrowing to
  // int: a stored 0 shows as 1 and 5000000 as 999999, and the stored limit stays as it was.
  if (!m_limite->hasFocus())
    m_limite->setValue(static_cast<int>(std::clamp<std::int64_t>(r.limiteErros, 1, 999999)));
  selecionar(m_correcoes, r.aplicarCorrecoes ? QStringLiteral("sim") : QStringLiteral("nao"));
  selecionar(m_sobrescrever,
             r.naoSobrescreverComVazio ? QStringLiteral("preservar") : QStringLiteral("apagar"));
  m_linhaSobrescrever->setVisible(!criar);
  m_sobrescrita->setVisible(!criar);
  // An unset camposAtualizaveis means no restriction, which differs from a set that is empty: that
  // one reads "0 campo(s)".
  m_sobrescrita->setText(
      r.camposAtualizaveis
          ? QStringLiteral("%1 campo(s) autorizados a sobrescrever. Ajuste na simulação, em \"O que muda nos "
                           "registros existentes\".")
                .arg(r.camposAtualizaveis->size())
          : QStringLiteral(
                "Todos os campos preenchidos vão sobrescrever. A simulação mostra o que muda registro a "
                "registro e permite liberar só alguns campos."));

  // A box being typed in keeps its text until editing ends; then it shows what was stored.
  if (!m_paralelismo->hasFocus() || m_paralelismo->value() == r.paralelismo)
    m_paralelismo->setValue(r.paralelismo);
  selecionar(m_usarLote, r.usarLote ? QStringLiteral("sim") : QStringLiteral("nao"));
  // Batch sending can be changed only for a destination with a batch endpoint and in "criar" mode;
  // otherwise the box is locked on the stored choice.
  m_usarLote->setEnabled(d && d->endpoints.lote.has_value() && criar);
  m_linhaLote->setVisible(r.usarLote);
  if (!m_tamanhoLote->hasFocus() || m_tamanhoLote->value() == r.tamanhoLote)
    m_tamanhoLote->setValue(r.tamanhoLote);

  m_tituloFiltros->setText(QStringLiteral("Filtrar linhas (%1)").arg(m_estado->filtros().size()));
  m_semFiltros->setVisible(m_estado->filtros().empty());
  // Editing a filter keeps the count, so its row survives and the value field keeps focus and
  // cursor between keystrokes. Adding or removing one changes the count and rebuilds the rows.
  if (m_estado->filtros().size() != m_filtrosDesenhados) montarFiltros();
  m_atualizando = false;
}

void TelaRegras::montarFiltros() {
  auto* layout = m_filtros->layout();
  // takeAt hands over the layout item, which is deleted here, but not its widget. The widget goes
  // through deleteLater because this can run inside the click of a remove button that belongs to
  // one of these rows.
  while (QLayoutItem* item = layout->takeAt(0)) {
    if (item->widget()) item->widget()->deleteLater();
    delete item;
  }
  const auto& lista = m_estado->filtros();
  m_filtrosDesenhados = lista.size();
  // Edits filter k on a copy of the list and stores the copy; an index past the end is ignored.
  // The row handlers capture this lambda and k by value, since they run long after montarFiltros
  // has returned.
  auto mudar = [this](std::size_t k, auto&& f) {
    auto l = m_estado->filtros();
    if (k >= l.size()) return;
    f(l[k]);
    m_estado->setFiltros(std::move(l));
  };
  for (std::size_t k = 0; k < lista.size(); ++k) {
    const auto& f = lista[k];
    auto* linha = new QWidget;
    auto* h = new QHBoxLayout(linha);
    h->setContentsMargins(0, 0, 0, 0);
    auto* acao = opcoes(QStringLiteral("Ação do filtro"),
                        {{"descartar", "Descartar quando"}, {"manter", "Importar só quando"}});
    selecionar(acao, q(f.acao));
    auto* coluna = new QComboBox;
    coluna->setAccessibleName(QStringLiteral("Coluna"));
    if (m_estado->origem())
      for (const auto& c : m_estado->origem()->cabecalhos()) coluna->addItem(QString::fromStdString(c));
    // The filter stores a column position, so the items must stay in the order of cabecalhos. With
    // no source open the list is empty and nothing is selected, while the stored index is kept.
    coluna->setCurrentIndex(f.indice);
    auto* op = new QComboBox;
    op->setAccessibleName(QStringLiteral("Operador"));
    for (const auto& o : mapeamento::operadoresCondicao()) op->addItem(q(o.rotulo), q(o.chave));
    selecionar(op, q(f.operador));
    auto* valor = new QLineEdit(QString::fromStdString(f.valor));
    valor->setAccessibleName(QStringLiteral("Valor comparado"));
    valor->setVisible(f.operador != "vazio" && f.operador != "preenchido");
    auto* remover = new QPushButton(QStringLiteral("✕"));
    remover->setAccessibleName(QStringLiteral("Remover filtro"));
    remover->setProperty("variante", "fantasma");
    h->addWidget(acao);
    h->addWidget(coluna, 1);
    h->addWidget(op);
    h->addWidget(valor, 1);
    h->addWidget(remover);
    connect(acao, &QComboBox::activated, this,
            [=] { mudar(k, [&](auto& x) { x.acao = acao->currentData().toString().toStdString(); }); });
    connect(coluna, &QComboBox::activated, this, [=](int i) { mudar(k, [&](auto& x) { x.indice = i; }); });
    connect(op, &QComboBox::activated, this, [=] {
      const std::string chave = op->currentData().toString().toStdString();
      // Visibility is set here too, since changing the operator leaves the count alone and the row
      // is not rebuilt. Hiding the field does not clear the filter's stored value.
      valor->setVisible(chave != "vazio" && chave != "preenchido");
      mudar(k, [&](auto& x) { x.operador = chave; });
    });
    // textEdited reports typing only, not text set by code, and stores the value at each
    // keystroke.
    connect(valor, &QLineEdit::textEdited, this,
            [=](const QString& t) { mudar(k, [&](auto& x) { x.valor = t.toStdString(); }); });
    // Removal goes by position. With three filters, removing k = 1 moves the last from 2 to 1; the
    // changed count then rebuilds the rows, giving each handler its new index.
    connect(remover, &QPushButton::clicked, this, [this, k] {
      auto l = m_estado->filtros();
      if (k < l.size()) l.erase(l.begin() + static_cast<long>(k));
      m_estado->setFiltros(std::move(l));
    });
    layout->addWidget(linha);
  }
}

}  // namespace quarvo::ui
