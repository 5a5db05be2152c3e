// The mapping, links and rules steps driven through their widgets, with a real store in a
// temporary folder and the stand-in platform for the lookups. Screenshots of every state go to
// capturas/ in both themes.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTableView>
#include <QTest>
#include <filesystem>
#include <fstream>
#include <random>

#include "apoio/pasta_temporaria.h"
#include "apoio/plataforma_teste.h"
#include "app/apoio_cli.h"
#include "nucleo/api/cliente_api.h"
#include "nucleo/banco/aliases.h"
#include "nucleo/banco/banco.h"
#include "nucleo/leitura/deteccao.h"
#include "nucleo/leitura/formatos.h"
#include "nucleo/mapeamento/catalogo_tratativas.h"
#include "nucleo/shell/importacao_provider.h"
#include "nucleo/shell/passo_mapeamento.h"
#include "nucleo/shell/templates_assistente.h"
#include "nucleo/validacao/simulacao.h"
#include "ui/apoio/apoio_ui.h"
#include "ui/assistente/editor_campo.h"
#include "ui/assistente/tela_mapeamento.h"
#include "ui/assistente/tela_regras.h"
#include "ui/assistente/tela_vinculos.h"
#include "ui/kit/notificacoes.h"
#include "ui/shell/moldura.h"

// Mappings are written as aggregates naming only what a case needs.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

namespace quarvo::ui {
namespace {

namespace fs = std::filesystem;
using Json = nlohmann::ordered_json;
using teste::esperar;
using teste::salvarCapturas;

// Tests three wizard screens, for mapping, links and rules, by acting on their widgets and reading
// the shared ImportacaoProvider. A test normally calls escolher to load this CSV and a destination
// into the state, then mostrar to build a screen over it; changes made in the widgets reach the
// state, the store or both, and are checked there. One platform serves the whole suite, while the
// folder, store, state, client and frame are new for each test. Tests that alter the platform's
// behaviour must restore it. The last tests compare the screen's numbers with the command line and
// print timings.
const char* kCsv =
    "Nome;CPF;E-mail;Fone do aluno;Curso;Observação\n"
    "Ana Lima;123.456.789-09;ana@x.com;(11) 98765-4321;Medicina;ok\n"
    "Bia Souza;123.456.789-09;bia@x.com;;  direito ;\n"
    "Caio Reis;123.456.789-00;caio@x.com;;Engenharia  Civil;\n"
    "Dani Alves;529.982.247-25;dani@x.con;;MEDICINA;\n";

// A destination with link fields (the built-in catalog has none): the catalog is data.
catalogo::Destino destinoComVinculos() {
  // This copies the built-in destination, so the edits below leave the catalog untouched. The
  // lookup result is dereferenced directly, which requires "formandos" to exist there.
  catalogo::Destino d = *catalogo::destinoPorChave(catalogo::catalogoEmbutido(), "formandos");
  d.chave = "matriculas_teste";
  d.nome = "Matrículas (teste)";
  catalogo::Campo curso;
  curso.campo = "curso_id";
  curso.rotulo = "Curso";
  curso.tipo = "lookup";
  curso.obrigatorio = true;
  curso.aliases = {"curso"};
  curso.lookup = catalogo::LookupCampo{"cursos", std::nullopt};
  catalogo::Campo unidade;
  unidade.campo = "unidade_id";
  unidade.rotulo = "Unidade";
  unidade.tipo = "lookup";
  unidade.lookup = catalogo::LookupCampo{"unidades", std::nullopt};
  // Inserting at the front fixes the order: curso_id is field 0 and unidade_id is field 1. The
  // link tests read the panels in that order, and the timing test copies field 1 to make a third
  // link field.
  d.campos.insert(d.campos.begin(), {curso, unidade});
  return d;
}

// Starts from the standard test seed and replaces just the "cursos" source. The ids mix numbers
// with the text "dir-02", so the tests can see how both kinds end up in the links.
Json sementeComCursos() {
  Json s = teste::sementePadraoTeste();
  // Labels that differ from the sheet by accents, case and spacing; ids as numbers and texts.
  s["lookups"]["cursos"] = Json::parse(R"([
    {"id": 1, "rotulo": "MEDICINA"}, {"id": "dir-02", "rotulo": "Direito "},
    {"id": 3, "rotulo": "Engenharia Civil"}, {"id": 4, "rotulo": "Enfermagem"}])");
  return s;
}

class PassosMapeamento : public ::testing::Test {
 protected:
  // The platform is started once for the suite and shared through the static pointer, so a fault
  // switched on by one test would reach the next unless it is cleared.
  static void SetUpTestSuite() {
    teste::OpcoesPlataformaTeste o;
    o.semente = sementeComCursos();
    s_plataforma = new teste::PlataformaTeste(o);
  }
  static void TearDownTestSuite() {
    delete s_plataforma;
    s_plataforma = nullptr;
  }

  // The order matters: the folder comes first because the store and the CSV live in it, and the
  // frame comes last because its context points at the client, the store and the state.
  void SetUp() override {
    teste::iniciarTemaTeste();
    m_pasta.emplace("quarvo-passos");
    m_banco = banco::Banco::abrir(*m_pasta / "importador.db");
    m_csv = *m_pasta / "alunos.csv";
    // The temporary stream closes at the end of this statement, so the file is complete before a
    // test reads it.
    std::ofstream(m_csv, std::ios::binary) << kCsv;
    m_catalogo.versao = "teste";
    // Both destinations are copied into a small catalog of the fixture's own; escolher finds them
    // here by key.
    m_catalogo.destinos = {*catalogo::destinoPorChave(catalogo::catalogoEmbutido(), "formandos"),
                           destinoComVinculos()};
    m_estado = std::make_shared<shell::ImportacaoProvider>(m_catalogo);
    m_cliente = std::make_unique<api::ClienteApi>(s_plataforma->url(), s_plataforma->politica());
    const Json data = s_plataforma->entrar("ana@exemplo.com.br", "senha-ana");
    // The client gets its token and tenant from a real login on the test platform; the lookups on
    // the links screen go through this client.
    m_cliente->definirCredenciais(
        api::Credenciais{data["access_token"].get<std::string>(), data["tenant"]["id"]});

    Moldura::Contexto c;
    // This is a plain pointer, so the client has to outlive the frame. TearDown destroys the frame
    // explicitly, and the client goes later with the fixture.
    c.cliente = m_cliente.get();
    // The store is reached through a callback that dereferences m_banco when called, so it must
    // not run after TearDown has reset the store.
    c.banco = [this]() -> banco::Banco& { return *m_banco; };
    c.estado = m_estado;
    m_moldura = std::make_unique<Moldura>(std::move(c));
    m_moldura->resize(1280, 840);
  }

  void TearDown() override {
    // Teardown goes from user to used: the window deletes the screen that refers to the frame,
    // then the frame goes, then the store closes, and last the folder that holds the store's file
    // is removed.
    m_janela.reset();
    m_moldura.reset();
    m_banco.reset();
    m_pasta.reset();
  }

  // Destination and the CSV opened as the source step would.
  void escolher(const std::string& destino) {
    leitura::ConfigOrigem base;
    base.nome = "alunos.csv";
    base.caminho = m_csv.string();
    base.formato = "csv";
    base.linhaCabecalho = 1;
    base.ignorarVazias = true;
    // Detection runs on the base settings and its findings are merged with them before the file is
    // opened, so the state below receives the same configuration that was used for reading.
    const auto config = leitura::mesclarConfigOrigem(base, leitura::detectarConfigOrigem(base));
    std::shared_ptr<leitura::Origem> origem = leitura::lerOrigem(config);
    m_estado->emLote([&] {
      m_estado->selecionarDestino(*catalogo::destinoPorChave(m_catalogo, destino));
      // Class 42 is repeated as "--turma 42" in the command-line comparison; the two values must
      // stay equal.
      m_estado->definirTurma(42, std::string("Medicina 2026"));
      m_estado->setConfigOrigem(config);
      m_estado->setOrigem(origem);
      m_estado->setAmostra(origem->amostra(200));
    });
  }

  // Builds a new window with the screen as its child, so the window owns the screen and the
  // returned pointer is just borrowed. It dies at TearDown or when mostrar is called again, since
  // that replaces the window. The state must be prepared before this call if the screen is to open
  // with data.
  template <typename Tela>
  Tela* mostrar() {
    m_janela = std::make_unique<QWidget>();
    m_janela->setObjectName(QStringLiteral("Raiz"));
    m_janela->resize(1280, 840);
    auto* tela = new Tela(*m_moldura, m_janela.get());
    tela->resize(1280, 840);
    m_janela->show();
    return tela;
  }

  TelaMapeamento* abrirMapeamento() {
    auto* tela = mostrar<TelaMapeamento>();
    // The function returns a value, so a fatal ASSERT cannot be used here; after a timeout the
    // screen is still returned and the caller's own checks go on.
    EXPECT_TRUE(esperar([&] { return !tela->abrindo() && !m_estado->mapeamentos().empty(); }));
    QTest::qWait(20);
    return tela;
  }

  // Gives null when the field has no mapping. Tests call it again after a change instead of
  // keeping the pointer, because a state update may replace the list it points into.
  const mapeamento::Mapeamento* de(const std::string& campo) {
    return shell::mapeamentoDoCampo(m_estado->mapeamentos(), campo);
  }

  static teste::PlataformaTeste* s_plataforma;
  std::optional<teste::PastaTemporaria> m_pasta;
  fs::path m_csv;
  std::unique_ptr<banco::Banco> m_banco;
  catalogo::Catalogo m_catalogo;
  std::shared_ptr<shell::ImportacaoProvider> m_estado;
  std::unique_ptr<api::ClienteApi> m_cliente;
  std::unique_ptr<Moldura> m_moldura;
  std::unique_ptr<QWidget> m_janela;
};

// Stays null until SetUpTestSuite runs and becomes null again after the suite.
teste::PlataformaTeste* PassosMapeamento::s_plataforma = nullptr;

TEST_F(PassosMapeamento, SemDestinoOuArquivo) {
  // The fixture has been set up but escolher was not called, so the state holds neither
  // destination nor source.
  auto* tela = mostrar<TelaMapeamento>();
  EXPECT_TRUE(tela->semDados()->isVisible());
  EXPECT_EQ(tela->semDados()->text(), QStringLiteral("Escolha o destino e o arquivo primeiro"));
}

TEST_F(PassosMapeamento, AbreComMapeamentoAutomaticoEAprendeAEscolha) {
  // The alias has to be in the store before the screen opens, because the automatic mapping reads
  // it then.
  banco::aprenderAlias(*m_banco, "formandos", "Fone do aluno", "telefone_celular");
  escolher("formandos");
  auto* tela = abrirMapeamento();
  ASSERT_TRUE(de("telefone_celular"));  // the learned alias took part
  // Column indices start at 0, so "Fone do aluno", the fourth header, is 3.
  EXPECT_EQ(de("telefone_celular")->origem.indice, 3);
  EXPECT_EQ(tela->colunasArquivo()->text(), QStringLiteral("6 colunas no arquivo"));
  // The expected numbers come from the same counting function applied to the state, so this check
  // does not depend on how many fields the catalog has.
  const auto n = shell::contarMapeamento(*m_estado->destino(), m_estado->mapeamentos());
  EXPECT_TRUE(tela->subtitulo()->text().startsWith(
      QStringLiteral("%1 de %2 campos mapeados").arg(n.mapeados).arg(n.total)));
  salvarCapturas(m_janela.get(), QStringLiteral("mapeamento"));

  // Typing in the filter narrows the table to the fields whose key or label matches.
  QTest::keyClicks(tela->filtro(), QStringLiteral("cpf"));
  for (int i = 0; i < tela->modelo()->rowCount(); ++i) {
    const auto* c = tela->modelo()->campoDaLinha(i);
    // The key is compared as it stands, while the label is lowercased first, so a label such as
    // "CPF" still counts as a match.
    EXPECT_TRUE(c->campo.find("cpf") != std::string::npos ||
                QString::fromStdString(c->rotulo).toLower().contains(QStringLiteral("cpf")))
        << c->campo;
  }
  tela->filtro()->clear();

  // Choosing a column through the selector: steps given, alias recorded in the store.
  m_estado->setSimulacao(validacao::ResultadoSimulacao{});
  // The filter was cleared first; a row hidden by it could not be found, and linhaDoCampo would
  // then be expected to fail the check below.
  const int linha = tela->modelo()->linhaDoCampo(QStringLiteral("apelido"));
  ASSERT_GE(linha, 0);
  ASSERT_FALSE(de("apelido"));
  const QModelIndex indice = tela->modelo()->index(linha, ModeloMapeamento::ColunaArquivo);
  // Without scrolling, the cell's rectangle could lie outside the viewport and the click would
  // miss it.
  tela->tabela()->scrollTo(indice);
  QTest::mouseClick(tela->tabela()->viewport(), Qt::LeftButton, {},
                    tela->tabela()->visualRect(indice).center());
  auto* combo = qobject_cast<QComboBox*>(tela->tabela()->indexWidget(indice));
  ASSERT_TRUE(combo);
  // The list is closed because the choice is made directly on the combo box, without going through
  // the popup.
  combo->hidePopup();
  // Entry 0 comes before the columns, so entry 6 stands for column 5. Qt does not emit activated
  // for a change made in code, hence the explicit emit that follows.
  combo->setCurrentIndex(6);  // "Observação"
  emit combo->activated(6);
  ASSERT_TRUE(de("apelido"));
  EXPECT_EQ(de("apelido")->origem, mapeamento::OrigemMapeamento::coluna(5));
  EXPECT_FALSE(m_estado->simulacao());
  // The store is polled rather than read once. The alias is keyed by the lowercased header, so
  // "Observação" is looked up as "observação".
  EXPECT_TRUE(esperar([&] {
    const auto a = banco::carregarAliases(*m_banco, "formandos");
    const auto it = a.find("observação");
    return it != a.end() && it->second == "apelido";
  }));

  // " Remapear automaticamente" throws the hand-made choice away.
  QTest::mouseClick(tela->botaoRemapear(), Qt::LeftButton);
  // (the alias just learned now maps "Observação" to the nickname on its own, by the store)
  EXPECT_TRUE(esperar([&] { return de("apelido") && de("apelido")->confianca.has_value(); }));
}

TEST_F(PassosMapeamento, TemplateComColunasAusentesCaiNoAutomatico) {
  escolher("formandos");
  Json lista = Json::array();
  // The template asks for a column named "Aluno", which the CSV lacks. Index 0 does exist in the
  // file, so this also shows that the index alone is not enough to accept the mapping.
  lista.push_back(
      {{"campo", "nome_completo"}, {"origem", {{"tipo", "coluna"}, {"indice", 0}}}, {"nomeColuna", "Aluno"}});
  // The pending list must be set before the screen opens, since opening consumes it; the check
  // below expects it to be gone.
  m_estado->setMapeamentosPendentes(lista);
  auto* tela = abrirMapeamento();
  EXPECT_FALSE(m_estado->mapeamentosPendentes());
  // No mapping came from the template: no "Template aplicado" box, the automatic mapping instead.
  EXPECT_FALSE(tela->caixaTemplate()->isVisible());
  ASSERT_TRUE(de("nome_completo"));
  EXPECT_TRUE(de("nome_completo")->confianca);
}

TEST_F(PassosMapeamento, EditorDeCampoFormulaTratativasEPrevia) {
  escolher("formandos");
  auto* tela = abrirMapeamento();
  auto* editor = tela->abrirEditor(QStringLiteral("nome_completo"));
  QTest::qWait(20);
  EXPECT_TRUE(editor->previa()->text().contains(QStringLiteral("Ana Lima → ")));
  // The automatic mapping may already have given the field some steps, so later checks are
  // relative to this number.
  const int antes = static_cast<int>(de("nome_completo")->transformacoes.size());

  // The step picker: group "Texto" first; a click adds the step at the end and closes it.
  QTest::mouseClick(editor->botaoAdicionar(), Qt::LeftButton);
  EXPECT_TRUE(editor->seletor()->isVisible());
  EXPECT_EQ(editor->grupoSeletor(), QStringLiteral("Texto"));
  salvarCapturas(m_janela.get(), QStringLiteral("seletor-tratativas"));
  // Stays null if no entry carries the name, and the assertion after the loop then stops the test
  // before the click.
  QPushButton* maiusculas = nullptr;
  for (auto* b : editor->entradasSeletor())
    if (b->accessibleName() == QStringLiteral("MAIÚSCULAS")) maiusculas = b;
  ASSERT_TRUE(maiusculas);
  QTest::mouseClick(maiusculas, Qt::LeftButton);
  EXPECT_FALSE(editor->seletor()->isVisible());
  // The vector is read again through de(), and back() on the next line confirms that the new step
  // was appended rather than inserted elsewhere.
  ASSERT_EQ(static_cast<int>(de("nome_completo")->transformacoes.size()), antes + 1);
  EXPECT_EQ(de("nome_completo")->transformacoes.back().tipo, "maiusculas");
  EXPECT_EQ(editor->tituloTratativas()->text(), QStringLiteral("Tratativas (%1)").arg(antes + 1));
  EXPECT_TRUE(
      esperar([&] { return editor->previa()->text().contains(QStringLiteral("Ana Lima → ANA LIMA")); }));
  salvarCapturas(m_janela.get(), QStringLiteral("editor-campo"));

  // A formula with a syntax error is stored, and its message shows under the box.
  m_estado->setSimulacao(validacao::ResultadoSimulacao{});
  // Entry 4 switches the source to a formula, stored as "expressao"; activated is emitted by hand
  // because setCurrentIndex does not emit it.
  editor->tipoOrigem()->setCurrentIndex(4);
  emit editor->tipoOrigem()->activated(4);
  EXPECT_EQ(de("nome_completo")->origem.tipo, "expressao");
  EXPECT_FALSE(m_estado->simulacao());
  ASSERT_TRUE(editor->caixaExpressao());
  editor->caixaExpressao()->setFocus();
  // The text ends in an operator with no right-hand side, which makes the formula incomplete. The
  // state must still hold it exactly as typed, with its trailing space.
  QTest::keyClicks(editor->caixaExpressao(), QStringLiteral("{Nome} + "));
  EXPECT_EQ(de("nome_completo")->origem.expressao, "{Nome} + ");
  EXPECT_TRUE(esperar([&] { return editor->erroFormula()->isVisible(); }));
  EXPECT_FALSE(editor->erroFormula()->text().isEmpty());
  salvarCapturas(m_janela.get(), QStringLiteral("editor-campo-formula-erro"));

  // A regular expression that does not compile is kept; the preview falls back to the input.
  editor->tipoOrigem()->setCurrentIndex(0);
  emit editor->tipoOrigem()->activated(0);
  // This is a copy. The update below sends the complete list of steps, so the existing ones have
  // to be in it together with the new one.
  auto lista = de("nome_completo")->transformacoes;
  // The pattern opens a group and a character class and closes neither, so it cannot compile.
  lista.push_back(mapeamento::novaTratativa("substituir_regex").com("padrao", std::string("([a-")));
  m_estado->atualizarMapeamento("nome_completo",
                                Json{{"transformacoes", mapeamento::tratativasParaJson(lista)}});
  EXPECT_TRUE(esperar([&] { return editor->previa()->text().contains(QStringLiteral("Ana Lima → ")); }));
  editor->botaoConcluir()->click();
}

TEST_F(PassosMapeamento, RegrasComLimites) {
  escolher("formandos");
  auto* tela = mostrar<TelaRegras>();
  QTest::qWait(20);
  // Entering 20 simultaneous requests stores 8; 5 per batch stores 10.
  struct Caso {
    QSpinBox* caixa;
    QString texto;
    // A callback rather than a number: the table is built before the typing, and the state must be
    // read after it.
    std::function<int()> guardado;
    int esperado;
  } casos[] = {
      {tela->paralelismo(), QStringLiteral("20"), [&] { return m_estado->regras().paralelismo; }, 8},
      {tela->tamanhoLote(), QStringLiteral("5"), [&] { return m_estado->regras().tamanhoLote; }, 10},
  };
  for (auto& c : casos) {
    c.caixa->setFocus();
    // Selecting the old text makes the typed digits replace it instead of being added to it; Enter
    // then commits the value.
    c.caixa->selectAll();
    QTest::keyClicks(c.caixa, c.texto);
    QTest::keyClick(c.caixa, Qt::Key_Enter);
    // The limited value must reach both sides: 20 becomes 8 in the state and in the box, and 5
    // becomes 10.
    EXPECT_EQ(c.guardado(), c.esperado) << c.texto.toStdString();
    EXPECT_EQ(c.caixa->value(), c.esperado);
  }

  // Upsert: the duplicate rule shows "atualizar" and cannot be changed.
  tela->modo()->setCurrentIndex(1);
  emit tela->modo()->activated(1);
  EXPECT_EQ(m_estado->regras().modo, execucao::ModoEscrita::Upsert);
  EXPECT_EQ(tela->aoDuplicar()->currentText(), QStringLiteral("Atualizar com os dados da planilha"));
  EXPECT_FALSE(tela->aoDuplicar()->isEnabled());
  EXPECT_TRUE(tela->naoSobrescrever()->isVisible());

  // Filters.
  EXPECT_TRUE(tela->semFiltros()->isVisible());
  QTest::mouseClick(tela->adicionarFiltro(), Qt::LeftButton);
  ASSERT_EQ(m_estado->filtros().size(), 1u);
  // The extra parentheses keep the commas inside the braces from being read as separate macro
  // arguments.
  EXPECT_EQ(m_estado->filtros()[0], (mapeamento::FiltroLinha{0, "igual", "", "descartar"}));
  EXPECT_EQ(tela->tituloFiltros()->text(), QStringLiteral("Filtrar linhas (1)"));
  salvarCapturas(m_janela.get(), QStringLiteral("regras"));
}

TEST_F(PassosMapeamento, VinculosSemCamposDeVinculo) {
  escolher("formandos");
  auto* tela = mostrar<TelaVinculos>();
  EXPECT_TRUE(esperar([&] { return !tela->carregando(); }));
  EXPECT_TRUE(tela->semCampos()->isVisible());
  salvarCapturas(m_janela.get(), QStringLiteral("vinculos-vazio"));
}

TEST_F(PassosMapeamento, VinculosCarregaERelacionaAutomaticamente) {
  escolher("matriculas_teste");
  // The mappings are set directly, so the automatic mapping plays no part: curso_id reads column
  // 4, "Curso", and unidade_id reads column 5, "Observação".
  m_estado->setMapeamentos({{"nome_completo", mapeamento::OrigemMapeamento::coluna(0)},
                            {"curso_id", mapeamento::OrigemMapeamento::coluna(4)},
                            {"unidade_id", mapeamento::OrigemMapeamento::coluna(5)}});
  auto* tela = mostrar<TelaVinculos>();
  // The load needs the event loop, which esperar runs two lines below, so the loading state can
  // still be seen here.
  EXPECT_TRUE(tela->carregando());
  EXPECT_TRUE(tela->caixaCarregando()->isVisible());
  ASSERT_TRUE(esperar([&] { return !tela->carregando(); }));
  // Accents, case and spacing do not stop the links; a text id is kept as sent.
  const auto& links = m_estado->lookups().at("curso_id");
  EXPECT_EQ(links.at("medicina"), "1");
  EXPECT_EQ(links.at("direito"), "dir-02");
  EXPECT_EQ(links.at("engenharia civil"), "3");
  ASSERT_EQ(tela->paineis().size(), 2u);
  const auto& curso = tela->paineis()[0];
  // Four rows give three values because "Medicina" and "MEDICINA" normalise to the same one; the
  // four on the other side are the seed's courses.
  EXPECT_EQ(curso.contagem->text(), QStringLiteral("3 valor(es) na amostra · 4 no sistema"));
  ASSERT_TRUE(curso.tabela);
  EXPECT_FALSE(curso.semVinculo->isVisible());
  // The unit source has no records: its warning instead of a table.
  const auto& unidade = tela->paineis()[1];
  EXPECT_FALSE(unidade.tabela);
  ASSERT_TRUE(unidade.aviso);
  EXPECT_EQ(unidade.aviso->text(),
            QStringLiteral("Nenhum registro encontrado no sistema para Unidade. Cadastre-os "
                           "antes, ou importe primeiro o destino correspondente."));

  // A hand-made choice through the selector, then " Relacionar automaticamente" overwrites it.
  const QModelIndex i = curso.modelo->index(0, 2);
  curso.tabela->edit(i);
  auto* combo = qobject_cast<QComboBox*>(curso.tabela->indexWidget(i));
  ASSERT_TRUE(combo);
  // Entry 0 means no link, so entry 4 is the fourth record, whose id is 4.
  combo->setCurrentIndex(4);  // "Enfermagem"
  emit combo->activated(4);
  EXPECT_EQ(m_estado->lookups().at("curso_id").at("medicina"), "4");
  curso.modelo->setData(curso.modelo->index(1, 2), 0);  // " sem vínculo "
  // Removing a link deletes the key from the map; it does not leave an entry behind, so code that
  // reads the links has to handle an absent value.
  EXPECT_FALSE(m_estado->lookups().at("curso_id").contains("direito"));
  EXPECT_TRUE(esperar([&] { return tela->paineis()[0].semVinculo->isVisible(); }));
  EXPECT_EQ(tela->paineis()[0].semVinculo->text(), QStringLiteral("1 sem vínculo"));
  salvarCapturas(m_janela.get(), QStringLiteral("vinculos"));

  // The spy is created before the click so that the signal cannot be missed.
  QSignalSpy relacionado(tela, &TelaVinculos::relacionado);
  QTest::mouseClick(tela->paineis()[0].relacionar, Qt::LeftButton);
  ASSERT_TRUE(esperar([&] { return relacionado.count() == 1; }));
  EXPECT_EQ(m_estado->lookups().at("curso_id").at("medicina"), "1");
  EXPECT_EQ(m_estado->lookups().at("curso_id").at("direito"), "dir-02");
}

TEST_F(PassosMapeamento, ResultadoAtrasadoDepoisDeSairEDescartado) {
  escolher("matriculas_teste");
  m_estado->setMapeamentos({{"curso_id", mapeamento::OrigemMapeamento::coluna(4)}});
  // A rate of 1.0 delays the answers by 600 ms, so the load is still under way when the screen is
  // hidden.
  s_plataforma->falhas(Json{{"taxaAtraso", 1.0}, {"atrasoMs", 600}});
  auto* tela = mostrar<TelaVinculos>();
  EXPECT_TRUE(tela->carregando());
  tela->hide();
  // Waiting 1500 ms gives the 600 ms answer time to arrive while the screen is hidden; a shorter
  // wait could pass before there was anything to discard.
  QTest::qWait(1500);
  // The platform is shared by the suite, so the delay must be removed before another test runs.
  s_plataforma->limparFalhas();
  EXPECT_FALSE(m_estado->lookups().contains("curso_id"));
}

TEST_F(PassosMapeamento, MesmoMapeamentoNaTelaENaLinhaDeComandoDaOsMesmosNumeros) {
  escolher("formandos");
  auto* tela = abrirMapeamento();
  // One column chosen by hand and one field given a formula, through the widgets.
  const int linha = tela->modelo()->linhaDoCampo(QStringLiteral("observacoes"));
  ASSERT_GE(linha, 0);
  // The model takes the same entry numbers as the selector, so 6 is again column 5, "Observação".
  tela->modelo()->setData(tela->modelo()->index(linha, ModeloMapeamento::ColunaArquivo), 6);
  auto* editor = tela->abrirEditor(QStringLiteral("apelido"));
  editor->tipoOrigem()->setCurrentIndex(4);
  emit editor->tipoOrigem()->activated(4);
  editor->caixaExpressao()->setPlainText(QStringLiteral("{Nome}"));
  editor->botaoConcluir()->click();
  ASSERT_EQ(de("apelido")->origem.expressao, "{Nome}");

  // The screen's figures: the state's configuration assembled and simulated in process.
  validacao::ContextoMontagem c;
  // The context keeps a pointer into the state's destination, so the state's destination must not
  // change before the simulation is done.
  c.destino = &*m_estado->destino();
  c.cabecalhos = m_estado->origem()->cabecalhos();
  c.config.mapeamentos = m_estado->mapeamentos();
  c.config.filtros = m_estado->filtros();
  c.lookups = m_estado->lookups();
  // The class goes in under the field name that the destination's scope defines. Both the scope
  // and the chosen class must be present, as they are dereferenced.
  c.escopo[c.destino->escopo->campoTurma] = *m_estado->turmaId();
  const auto tela_r = validacao::simularImportacao(*m_estado->origem(), c, {});

  // The command line on the same file with the configuration the wizard would save.
  teste::CasaTemporaria casa;
  const fs::path config = casa.raiz() / "config.json";
  // The stream is a temporary and closes with this statement, so the command below reads a
  // complete file.
  std::ofstream(config) << shell::serializarConfig(*m_estado).dump();
  const auto s =
      casa.rodar({"simular", "--config", config.string(), "--arquivo", m_csv.string(), "--turma", "42"});
  ASSERT_EQ(s.codigo, 0) << s.erro;
  const Json cli = Json::parse(s.saida)["resultado"];
  const Json r = validacao::resultadoSimulacaoParaJson(tela_r);
  // The counts are compared key by key, so a failure names the figure that differs.
  for (const char* k :
       {"total", "validas", "comErro", "comAviso", "ignoradas", "duplicadasNoArquivo", "totalCorrecoes"})
    EXPECT_EQ(cli[k], r[k]) << k;
  // Equal counts could hide different mappings, so the list the command line reports is compared
  // as well, after its trip through the saved configuration.
  EXPECT_EQ(Json::parse(s.saida)["mapeamentos"], mapeamento::mapeamentosParaJson(m_estado->mapeamentos()));
}

}  // namespace
}  // namespace quarvo::ui

namespace quarvo::ui {
namespace {

// The issue's figures, printed for bench/ui.sh (measured there in a release build; nothing is
// asserted on time here): opening "formandos" with a 60-column, 200-row source, a keystroke in
// the filter, a change in the field editor with its preview, and the longest UI-thread stall
// while 3 link fields of 5,000 records each load and link.
TEST_F(PassosMapeamento, Figuras) {
  // Slow under the sanitizers: bench/ui.sh asks for it in a release build.
  if (!std::getenv("QUARVO_FIGURAS")) GTEST_SKIP() << "defina QUARVO_FIGURAS=1 (bench/ui.sh)";
  std::string csv;
  const char* nomes[] = {"Nome",   "CPF", "E-mail", "Telefone",  "Curso",
                         "Cidade", "UF",  "CEP",    "Matrícula", "Observação"};
  // Columns 0 to 9 take the names above, and the rest become "Coluna 10" to "Coluna 59".
  for (int c = 0; c < 60; ++c)
    csv += (c ? ";" : "") + (c < 10 ? std::string(nomes[c]) : "Coluna " + std::to_string(c));
  csv += "\n";
  for (int l = 0; l < 200; ++l) {
    // Values repeat across rows: row 0, column 7 and row 1, column 0 both hold "valor 7".
    for (int c = 0; c < 60; ++c) csv += (c ? ";" : "") + std::string("valor ") + std::to_string(l * 7 + c);
    csv += "\n";
  }
  // Overwrites the small CSV from SetUp; it must happen before escolher, which reads the file.
  std::ofstream(m_csv, std::ios::binary | std::ios::trunc) << csv;
  escolher("formandos");
  // The clock starts after the file has been read, so the figure covers building, mapping and
  // painting the screen.
  QElapsedTimer t;
  t.start();
  auto* tela = mostrar<TelaMapeamento>();
  ASSERT_TRUE(esperar([&] { return !tela->abrindo() && !m_estado->mapeamentos().empty(); }));
  // repaint draws at once, whereas update would leave the painting for later and outside the
  // measure.
  tela->repaint();
  std::printf("[figura] abrir o mapeamento (136 campos, 60 colunas, 200 linhas) até pintar: %.1f ms\n",
              static_cast<double>(t.nsecsElapsed()) / 1e6);
  t.restart();
  QTest::keyClick(tela->filtro(), Qt::Key_C);
  tela->tabela()->viewport()->repaint();
  std::printf("[figura] tecla no filtro: %.1f ms\n", static_cast<double>(t.nsecsElapsed()) / 1e6);
  tela->filtro()->clear();
  auto* editor = tela->abrirEditor(QStringLiteral("nome_completo"));
  // Lets the editor's opening work finish before the clock restarts.
  QTest::qWait(20);
  t.restart();
  editor->entradasSeletor().first()->click();
  editor->repaint();
  std::printf("[figura] mudança no editor com a prévia: %.1f ms\n",
              static_cast<double>(t.nsecsElapsed()) / 1e6);
  editor->fechar();

  // Three link fields of 5,000 records each (the seed's sources are replaced for this run).
  Json semente = sementeComCursos();
  catalogo::Destino d = destinoComVinculos();
  for (const char* fonte : {"cursos", "unidades", "polos"}) {
    Json itens = Json::array();
    // Ids run from 1 to 5000 and labels from "registro 0" to "registro 4999", for each of the
    // three sources.
    for (int i = 0; i < 5000; ++i)
      itens.push_back({{"id", i + 1}, {"rotulo", std::string(fonte) + " registro " + std::to_string(i)}});
    semente["lookups"][fonte] = itens;
  }
  teste::OpcoesPlataformaTeste o;
  o.semente = semente;
  // A second platform carries the large seed, so the suite's shared one keeps its own data.
  teste::PlataformaTeste grande(o);
  api::ClienteApi cliente(grande.url(), grande.politica());
  const Json data = grande.entrar("ana@exemplo.com.br", "senha-ana");
  cliente.definirCredenciais(api::Credenciais{data["access_token"].get<std::string>(), data["tenant"]["id"]});
  // Field 1 is unidade_id; the copy gets its own key, label and source to become the third link
  // field.
  catalogo::Campo polo = d.campos[1];
  polo.campo = "polo_id";
  polo.rotulo = "Polo";
  polo.lookup = catalogo::LookupCampo{"polos", std::nullopt};
  d.campos.insert(d.campos.begin(), polo);
  m_catalogo.destinos.push_back(d);
  // The key is changed on the stored copy, which keeps it distinct from the small destination
  // already in the catalog.
  m_catalogo.destinos.back().chave = "matriculas_grande";
  Moldura::Contexto c;
  c.cliente = &cliente;
  c.banco = [this]() -> banco::Banco& { return *m_banco; };
  c.estado = m_estado;
  // This local frame uses the large platform's client but the fixture's state. Locals are
  // destroyed in reverse order, so the window and its screen go before the frame, and the frame
  // before its client.
  Moldura moldura(std::move(c));
  m_estado->emLote([&] {
    m_estado->selecionarDestino(m_catalogo.destinos.back());
    m_estado->setMapeamentos({{"curso_id", mapeamento::OrigemMapeamento::coluna(4)},
                              {"unidade_id", mapeamento::OrigemMapeamento::coluna(5)},
                              {"polo_id", mapeamento::OrigemMapeamento::coluna(6)}});
  });
  QWidget janela;
  janela.resize(1280, 840);
  auto* vinculos = new TelaVinculos(moldura, &janela);
  // The probe must exist before the window is shown, otherwise the start of the load would fall
  // outside its measure.
  teste::SondaLatencia sonda;
  janela.show();
  ASSERT_TRUE(esperar([&] { return !vinculos->carregando(); }, 600000));
  // The panels built from the records are laid out and painted within the measure.
  QTest::qWait(300);
  std::printf("[figura] maior parada do laço de eventos com 3 campos de 5.000 registros: %.1f ms\n",
              sonda.maximoMs());
}

}  // namespace
}  // namespace quarvo::ui
