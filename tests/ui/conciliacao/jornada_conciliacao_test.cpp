// Two dependent loads through the real signed-in frame, as a user assembles them: an area made
// on the reconciliation screen, each load prepared by the wizard from a small CSV ("Adicionar
// carga" → destination → file → automatic mapping → links → rules → simulation → "Adicionar à
// conciliação", nothing sent), back on the area the link made on screen, the analysis, and the
// import in dependency order; at the stand-in every course carries the id of its institution.
#include <gtest/gtest.h>

#include <unistd.h>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <fstream>
#include <map>

#include "../apoio/ambiente_assistente.h"
#include "../historico/apoio_historico.h"
#include "nucleo/banco/conciliacoes.h"
#include "nucleo/banco/jobs.h"
#include "nucleo/banco/linhas_job.h"
#include "ui/assistente/tela_assistente.h"
#include "ui/assistente/tela_execucao.h"
#include "ui/assistente/tela_origem.h"
#include "ui/assistente/tela_simulacao.h"
#include "ui/conciliacao/tela_conciliacao.h"
#include "ui/kit/botao.h"
#include "ui/kit/dialogo_modal.h"
#include "ui/kit/etiquetas.h"

using namespace quarvo;
using namespace quarvo::ui;
using quarvo::teste::esperar;

namespace {

// Drives one reconciliation from CSV files to linked platform records through the widgets a user
// would click. The fixture keeps an assistant environment for the test, a name prefix, and the
// path that the replaced file dialog will hand out. Data runs from the CSV through the wizard into
// the area's loads, then through the link and the import to the platform. Control has an order:
// the reconciliation screen must be showing an area before a load can be prepared, and the test
// has to return to that screen after each one. Checks compare the widgets, the local store and the
// platform's records.
class JornadaConciliacao : public ::testing::Test {
 protected:
  void SetUp() override {
    amb = std::make_unique<teste::AmbienteAssistente>();
    // The process id keeps the names of this run apart from other records; the final checks pick
    // out their own records with starts_with on this prefix.
    prefixo = "JC" + std::to_string(::getpid());
    // The lambda reads `arquivo` when the dialog is requested, not now, so one hook serves both
    // loads as long as the path is set before the wizard reaches its file step.
    TelaOrigem::definirDialogoAbrir([this](QWidget*, const QString&) { return QStringList{arquivo}; });
  }
  void TearDown() override {
    // The hook captured `this`, so it is cleared before the fixture goes away.
    TelaOrigem::definirDialogoAbrir({});
    amb.reset();
  }

  std::string nome(const std::string& s) const { return prefixo + " " + s; }
  QString escrever(const std::string& arquivoNome, const std::string& conteudo) {
    const auto p = std::filesystem::path(amb->pasta().toStdString()) / arquivoNome;
    // The temporary stream is closed at the end of this statement, so the content is on disk
    // before the path is returned. Binary mode keeps the line ends as written.
    std::ofstream(p, std::ios::binary) << conteudo;
    return QString::fromStdString(p.string());
  }
  shell::ChavePasso passo() const { return amb->estado->passo(); }

  static void escolher(QComboBox* c, const QString& texto) {
    const int i = c->findText(texto, Qt::MatchStartsWith);
    // findText gives -1 when no entry starts with the text. The assertion leaves only this helper,
    // so the test itself runs on after a failure here.
    ASSERT_GE(i, 0) << texto.toStdString();
    c->setCurrentIndex(i);
    // Qt emits activated only for a choice made by the user, not for setCurrentIndex, so it is
    // emitted by hand for slots that listen to it.
    emit c->activated(i);
  }

  TelaConciliacao* telaConciliacao() {
    amb->moldura->irPara(QStringLiteral("conciliacao"));
    auto* t = amb->moldura->findChild<TelaConciliacao*>();
    EXPECT_NE(t, nullptr);
    // Fatal assertions need a void function, so this one records the failure and can return null;
    // the caller has to check before using the result.
    if (t) {
      EXPECT_TRUE(esperar([&] { return t->isVisible() && !t->ocupado(); }));
    }
    return t;
  }

  // From the area's "Adicionar carga" to "Carga temporária adicionada": the wizard prepares the
  // load of `destino` from `csv` and adds it to the area without sending anything.
  void prepararCarga(TelaConciliacao* t, const std::string& destino, const QString& csv, int linhas,
                     const QString& captura) {
    // Must precede the file step, where the dialog hook returns this path.
    arquivo = csv;
    ASSERT_TRUE(t->botaoAdicionar()->isEnabled());
    QTest::mouseClick(t->botaoAdicionar(), Qt::LeftButton);
    ASSERT_TRUE(esperar([&] { return amb->moldura->secao() == QStringLiteral("importar"); }));
    // The wizard has to carry the id of the area on screen, since that is where the load must end
    // up.
    ASSERT_EQ(amb->estado->conciliacaoId(), t->area()->id);
    EXPECT_EQ(passo(), shell::ChavePasso::Destino);
    auto* assistente = amb->moldura->findChild<TelaAssistente*>();
    ASSERT_NE(assistente, nullptr);

    ASSERT_TRUE(amb->escolherDestino(assistente, destino));
    ASSERT_TRUE(amb->escolherArquivo(assistente));
    ASSERT_TRUE(amb->continuar(assistente, shell::ChavePasso::Mapeamento));
    // True once a field takes its value from a file column. The mapping is automatic, so the test
    // waits for it instead of choosing columns; both CSVs have a "nome" column, so one condition
    // serves both loads.
    auto mapeado = [&](const std::string& campo) {
      for (const auto& m : amb->estado->mapeamentos())
        if (m.campo == campo) return m.origem.tipo == "coluna";
      return false;
    };
    ASSERT_TRUE(esperar([&] { return mapeado("nome"); }));
    ASSERT_TRUE(amb->continuar(assistente, shell::ChavePasso::Tratativas));
    ASSERT_TRUE(amb->continuar(assistente, shell::ChavePasso::Regras));
    ASSERT_TRUE(amb->continuar(assistente, shell::ChavePasso::Simulacao));

    auto* simulacao = qobject_cast<TelaSimulacao*>(assistente->telaAtual());
    ASSERT_NE(simulacao, nullptr);
    QTest::mouseClick(simulacao->botaoSimular(), Qt::LeftButton);
    // Waits for the result and for the end of the run, because the count of valid rows is read
    // straight afterwards.
    ASSERT_TRUE(
        esperar([&] { return amb->estado->simulacao().has_value() && !simulacao->simulando(); }, 60000));
    EXPECT_EQ(amb->estado->simulacao()->validas, linhas);
    ASSERT_TRUE(amb->continuar(assistente, shell::ChavePasso::Execucao));

    // The current page changes with each step, so it is fetched again after moving on rather than
    // kept from the simulation.
    auto* execucao = qobject_cast<TelaExecucao*>(assistente->telaAtual());
    ASSERT_NE(execucao, nullptr);
    EXPECT_EQ(execucao->titulo()->text(), QStringLiteral("Preparar carga para conciliação"));
    EXPECT_EQ(execucao->botaoIniciar()->text(), QStringLiteral("Adicionar à conciliação"));
    // Taken just before the click: an equal log size afterwards shows that adding the load made no
    // request to the platform.
    const std::size_t pedidos = amb->plataforma().log().size();
    QTest::mouseClick(execucao->botaoIniciar(), Qt::LeftButton);
    ASSERT_TRUE(esperar([&] { return execucao->estado() == TelaExecucao::Estado::adicionada; }, 60000))
        << amb->textosNotificacoes().join("|").toStdString();
    EXPECT_EQ(execucao->titulo()->text(), QStringLiteral("Carga temporária adicionada"));
    EXPECT_TRUE(amb->textosNotificacoes().contains(
        QStringLiteral("Carga adicionada à conciliação “%1”").arg(QString::fromStdString(t->area()->nome))));
    EXPECT_EQ(amb->plataforma().log().size(), pedidos);  // nothing sent
    if (!captura.isEmpty()) teste::salvarCapturas(amb->janela.get(), captura);
  }

  std::unique_ptr<teste::AmbienteAssistente> amb;
  std::string prefixo;
  QString arquivo;
};

TEST_F(JornadaConciliacao, DuasCargasPeloAssistenteVinculadasNaTelaEImportadasEmOrdem) {
  const QString instituicoes = escrever("instituicoes.csv", "nome;sigla\n" + nome("Universidade Federal X") +
                                                                ";UFX\n" + nome("Instituto Y") + ";IY\n");
  // The course names its institution in "descricao"; case and accents differ from the
  // reference rows, which the link's comparison ignores.
  const QString cursos =
      escrever("cursos.csv", "nome;descricao\n" + nome("Medicina") + ";" + nome("UNIVERSIDADE FEDERAL X") +
                                 "\n" + nome("Direito") + ";" + nome("universidade  federal x") + "\n" +
                                 nome("Letras") + ";" + nome("Instituto Ý") + "\n");

  // An area made on screen.
  TelaConciliacao* t = telaConciliacao();
  ASSERT_NE(t, nullptr);
  QTest::mouseClick(t->botaoNova(), Qt::LeftButton);
  ASSERT_TRUE(t->dialogoNovaArea()->isVisible());
  const QString nomeArea = QString::fromStdString(nome("Cursos e instituições"));
  t->campoNomeArea()->setText(nomeArea);
  QTest::mouseClick(t->botaoCriarArea(), Qt::LeftButton);
  // Waiting for the name as well as for an area makes sure the new area is the current one before
  // its id is kept.
  ASSERT_TRUE(
      esperar([&] { return t->area() && t->area()->nome == nomeArea.toStdString() && !t->ocupado(); }));
  const std::int64_t area = t->area()->id;

  // The dependent load first: the link, not the order of arrival, decides what is sent first.
  prepararCarga(t, "cursos", cursos, 3, QStringLiteral("conciliacao-jornada-carga"));
  t = telaConciliacao();
  ASSERT_TRUE(esperar([&] { return t->cargas().size() == 1 && !t->ocupado(); }));
  // The visit to the wizard must not lose the selection, or the second load would go to another
  // area.
  ASSERT_EQ(t->selecionada(), area);
  prepararCarga(t, "instituicoes", instituicoes, 2, {});
  t = telaConciliacao();
  ASSERT_TRUE(esperar([&] { return t->cargas().size() == 2 && t->analise() && !t->ocupado(); }));
  // The indexes assume loads are listed in the order they were added, courses first; the two
  // destination checks below confirm it.
  const std::int64_t jobCursos = t->cargas()[0].job.id, jobInst = t->cargas()[1].job.id;
  EXPECT_EQ(banco::buscarJob(amb->banco(), jobCursos)->destino, "cursos");
  EXPECT_EQ(banco::buscarJob(amb->banco(), jobInst)->destino, "instituicoes");
  EXPECT_EQ(banco::contarLinhas(amb->banco(), jobCursos).pendente, 3);
  EXPECT_EQ(banco::contarLinhas(amb->banco(), jobInst).pendente, 2);

  // The link made on screen, then analysed: every course finds its institution.
  QTest::mouseClick(t->botaoNovoVinculo(), Qt::LeftButton);
  ASSERT_TRUE(t->formularioVinculo()->isVisible());
  t->campoNomeVinculo()->setText(QStringLiteral("Instituição do curso"));
  escolher(t->comboDependente(), QStringLiteral("Cursos"));
  // The key choices are filled in after the load is picked, so the test waits for more than one
  // entry before selecting; the reference side below works the same way.
  ASSERT_TRUE(esperar([&] { return t->comboChaveDependente()->count() > 1; }));
  escolher(t->comboChaveDependente(), QStringLiteral("descricao"));
  escolher(t->comboCampoDestino(), QStringLiteral("Instituicao (instituicao_id)"));
  escolher(t->comboReferencia(), QStringLiteral("Instituições"));
  ASSERT_TRUE(esperar([&] { return t->comboChaveReferencia()->count() > 1; }));
  escolher(t->comboChaveReferencia(), QStringLiteral("nome"));
  teste::salvarCapturas(amb->janela.get(), QStringLiteral("conciliacao-jornada-vinculo"));
  QPushButton* salvar = teste::botaoVisivel(t->formularioVinculo(), QStringLiteral("Salvar e conferir"));
  ASSERT_NE(salvar, nullptr);
  QTest::mouseClick(salvar, Qt::LeftButton);
  // The saved link, the ready status and the end of the work can arrive at different moments, so
  // all three are awaited together.
  ASSERT_TRUE(esperar([&] {
    return t->vinculos().size() == 1 && t->area() && t->area()->status == banco::StatusConciliacao::Pronta &&
           !t->ocupado();
  })) << amb->textosNotificacoes().join("|").toStdString();
  // All 3 courses match: "UNIVERSIDADE FEDERAL X", "universidade  federal x" with its doubled
  // space, and "Instituto Ý" each find a reference row.
  EXPECT_EQ(t->tabelaVinculos()->model()->index(0, 3).data().toString(), QStringLiteral("3 conciliados"));
  EXPECT_EQ(t->tagStatus()->text(), QStringLiteral("Pronta"));
  ASSERT_TRUE(t->botaoImportar()->isEnabled());
  teste::salvarCapturas(amb->janela.get(), QStringLiteral("conciliacao-jornada-pronta"));

  // The import, in dependency order.
  QString pergunta;
  // The answer is scheduled before the click because the question is modal and holds the click
  // until it is closed. The callback copies the text for the check below.
  teste::responderPergunta(true, [&](QMessageBox* caixa) { pergunta = caixa->text(); });
  QTest::mouseClick(t->botaoImportar(), Qt::LeftButton);
  // 3 courses plus 2 institutions give the 5 records.
  EXPECT_EQ(pergunta, QStringLiteral("Importar definitivamente 5 registros de 2 carga(s)?"));
  ASSERT_TRUE(esperar([&] { return !t->importando(); }, 60000));
  EXPECT_TRUE(
      amb->textosNotificacoes().contains(QStringLiteral("Todas as cargas foram importadas com sucesso")))
      << amb->textosNotificacoes().join("|").toStdString();
  // The end of the import and the refreshed area are separate events, so the final status needs
  // its own wait.
  ASSERT_TRUE(esperar([&] {
    return t->area() && t->area()->status == banco::StatusConciliacao::Concluida && !t->ocupado();
  }));
  EXPECT_EQ(t->tagStatus()->text(), QStringLiteral("Concluída"));
  teste::salvarCapturas(amb->janela.get(), QStringLiteral("conciliacao-jornada-concluida"));
  EXPECT_EQ(banco::buscarConciliacao(amb->banco(), area)->status, banco::StatusConciliacao::Concluida);
  EXPECT_EQ(banco::contarLinhas(amb->banco(), jobInst).ok, 2);
  EXPECT_EQ(banco::contarLinhas(amb->banco(), jobCursos).ok, 3);

  // At the stand-in: each course carries the platform id of the institution it named.
  std::map<std::string, std::string> idInstituicao;
  for (const auto& r : amb->plataforma().registros("instituicoes", 1))
    if (r["dados"].value("nome", "").starts_with(prefixo))
      idInstituicao[r["dados"]["nome"].get<std::string>()] = r["id"].dump();
  // Fatal on purpose: the map lookups below use operator[], which would quietly insert an empty id
  // for a missing name.
  ASSERT_EQ(idInstituicao.size(), 2u);
  const std::map<std::string, std::string> esperado = {
      {nome("Medicina"), idInstituicao[nome("Universidade Federal X")]},
      {nome("Direito"), idInstituicao[nome("Universidade Federal X")]},
      {nome("Letras"), idInstituicao[nome("Instituto Y")]},
  };
  // Ids are compared as dumped JSON on both sides. A course without the field gets "ausente", so
  // the failure shows which one lacks it.
  std::map<std::string, std::string> recebido;
  for (const auto& r : amb->plataforma().registros("cursos", 1))
    if (r["dados"].value("nome", "").starts_with(prefixo))
      recebido[r["dados"]["nome"].get<std::string>()] =
          r["dados"].contains("instituicao_id") ? r["dados"]["instituicao_id"].dump() : "ausente";
  // Comparing whole maps also catches a missing or extra course, not just a wrong id: Medicina and
  // Direito share one institution and Letras has the other.
  EXPECT_EQ(recebido, esperado);
}

}  // namespace
