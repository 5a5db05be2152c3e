// One import through the real signed-in frame, as a user makes it: home → "Nova importação" →
// destination → a small CSV → automatic mapping → links → rules → simulation → execution →
// "Importação concluída", with the job in the store and each record once at the stand-in.
#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <fstream>
#include <map>

#include "../apoio/ambiente_assistente.h"
#include "nucleo/banco/jobs.h"
#include "nucleo/banco/linhas_job.h"
#include "ui/assistente/tela_assistente.h"
#include "ui/assistente/tela_execucao.h"
#include "ui/assistente/tela_origem.h"
#include "ui/assistente/tela_simulacao.h"
#include "ui/catalogo/tela_destino.h"
#include "ui/kit/botao.h"
#include "ui/shell/tela_inicio.h"

using namespace quarvo;
using namespace quarvo::ui;
using quarvo::teste::esperar;

namespace {

// Walks the import wizard with mouse and key events, then checks the outcome in two places: the
// job and its row counts in the store, and the records the test platform received. The fixture
// builds a new environment per test and reads the current step from the shared state. The path is
// strictly ordered, because a step's screen is taken from telaAtual() after the previous step let
// the user go on, and a wrong screen makes the cast return null and stops the test. Work that
// finishes later is polled with esperar before its result is read.
class Jornada : public ::testing::Test {
 protected:
  void SetUp() override { amb = std::make_unique<teste::AmbienteAssistente>(); }
  void TearDown() override {
    // The dialog hook is static and holds a lambda that refers to the test's local path, so it is
    // emptied here before another test could call it with a dead reference.
    TelaOrigem::definirDialogoAbrir({});
    amb.reset();
  }

  shell::ChavePasso passo() const { return amb->estado->passo(); }

  std::unique_ptr<teste::AmbienteAssistente> amb;
};

TEST_F(Jornada, DaTelaInicialAteImportacaoConcluida) {
  const std::filesystem::path csv = std::filesystem::path(amb->pasta().toStdString()) / "cargos.csv";
  {
    // The inner block closes the stream, so the rows are on disk before the wizard opens the file.
    std::ofstream f(csv, std::ios::binary);
    f << "Nome;Nível;Setor;Ramal\n";
    // Rows run from "Jornada 1" with extension 101 to "Jornada 12" with 112; the distinct names
    // let the end of the test count deliveries per row.
    for (int i = 1; i <= 12; ++i) f << "Jornada " << i << ";Pleno;Adm;" << 100 + i << "\n";
  }
  TelaOrigem::definirDialogoAbrir(
      [&](QWidget*, const QString&) { return QStringList{QString::fromStdString(csv.string())}; });

  // Home: "Nova importação" opens the wizard on its first step.
  amb->moldura->irPara(QStringLiteral("inicio"));
  auto* inicio = amb->moldura->findChild<TelaInicio*>();
  ASSERT_NE(inicio, nullptr);
  QPushButton* nova = teste::botaoVisivel(inicio, QStringLiteral("Nova importação"));
  ASSERT_NE(nova, nullptr);
  QTest::mouseClick(nova, Qt::LeftButton);
  ASSERT_TRUE(esperar([&] { return amb->moldura->secao() == QStringLiteral("importar"); }));
  auto* assistente = amb->moldura->findChild<TelaAssistente*>();
  ASSERT_NE(assistente, nullptr);
  EXPECT_EQ(passo(), shell::ChavePasso::Destino);

  // Destination: searched and chosen.
  auto* destino = qobject_cast<TelaDestino*>(assistente->telaAtual());
  ASSERT_NE(destino, nullptr);
  QTest::keyClicks(destino->campoBusca(), QStringLiteral("cargos"));
  ASSERT_TRUE(amb->escolherDestino(assistente, "cargos"));

  // Source: the choose area opens the dialog; the file line and the preview appear.
  auto* origem = qobject_cast<TelaOrigem*>(assistente->telaAtual());
  ASSERT_NE(origem, nullptr);
  ASSERT_TRUE(amb->escolherArquivo(assistente));
  EXPECT_TRUE(origem->linhaArquivo()->isVisible());
  ASSERT_TRUE(amb->continuar(assistente, shell::ChavePasso::Mapeamento));

  // Mapping: the automatic mapping found the two columns named like the fields.
  auto nomeMapeado = [&](const std::string& campo) {
    // The first mapping of the field decides; a field with no mapping, or one fed by something
    // other than a column, gives false.
    for (const auto& m : amb->estado->mapeamentos())
      if (m.campo == campo) return m.origem.tipo == "coluna";
    return false;
  };
  ASSERT_TRUE(esperar([&] { return nomeMapeado("nome"); }));
  EXPECT_TRUE(nomeMapeado("nivel"));
  ASSERT_TRUE(amb->continuar(assistente, shell::ChavePasso::Tratativas));
  ASSERT_TRUE(amb->continuar(assistente, shell::ChavePasso::Regras));
  ASSERT_TRUE(amb->continuar(assistente, shell::ChavePasso::Simulacao));

  // Simulation: every row ready; then the footer lets the user go on.
  auto* simulacao = qobject_cast<TelaSimulacao*>(assistente->telaAtual());
  ASSERT_NE(simulacao, nullptr);
  // Without a simulation result the footer keeps the user on this step.
  EXPECT_FALSE(assistente->botaoContinuar()->isEnabled());
  QTest::mouseClick(simulacao->botaoSimular(), Qt::LeftButton);
  // Both conditions matter: the result must be in the state and the screen must have left its
  // running state before its figures are read.
  ASSERT_TRUE(
      esperar([&] { return amb->estado->simulacao().has_value() && !simulacao->simulando(); }, 60000));
  const QStringList f = teste::figuras(simulacao);
  // QStringList::contains compares whole entries, so "Prontas para importar=12" is not satisfied
  // by an entry ending in 120.
  for (const char* esperado : {"Prontas para importar=12", "Com erro=0", "Repetidas no arquivo=0"})
    EXPECT_TRUE(f.contains(QString::fromUtf8(esperado))) << esperado << " em " << f.join(", ").toStdString();
  teste::salvarCapturas(amb->janela.get(), QStringLiteral("jornada-simulacao"));
  ASSERT_TRUE(amb->continuar(assistente, shell::ChavePasso::Execucao));

  // Execution: sent to the end.
  auto* execucao = qobject_cast<TelaExecucao*>(assistente->telaAtual());
  ASSERT_NE(execucao, nullptr);
  QTest::mouseClick(execucao->botaoIniciar(), Qt::LeftButton);
  ASSERT_TRUE(esperar([&] { return execucao->estado() == TelaExecucao::Estado::concluido; }, 60000))
      << amb->textosNotificacoes().join("|").toStdString();
  EXPECT_EQ(execucao->titulo()->text(), QStringLiteral("Importação concluída"));
  teste::salvarCapturas(amb->janela.get(), QStringLiteral("jornada-concluida"));

  // The id is optional and is dereferenced on the next line, so a missing job has to stop the test
  // here.
  ASSERT_TRUE(amb->estado->jobId());
  const auto job = banco::buscarJob(amb->banco(), *amb->estado->jobId());
  ASSERT_TRUE(job);
  EXPECT_EQ(job->status, banco::StatusJob::Concluido);
  EXPECT_EQ(job->destino, "cargos");
  const auto c = banco::contarLinhas(amb->banco(), job->id);
  EXPECT_EQ(c.ok, 12);
  EXPECT_EQ(c.pendente + c.erro, 0);

  std::map<std::string, int> recebidos;
  for (const auto& r : amb->plataforma().registros("cargos", 1)) {
    const std::string nome = r["dados"].value("nome", "");
    // rfind with position 0 is a prefix test; it leaves out records at the platform that did not
    // come from this CSV.
    if (nome.rfind("Jornada ", 0) == 0) ++recebidos[nome];
  }
  // Twelve keys show that no row was lost, and a count of 1 per key shows that none was sent
  // twice.
  EXPECT_EQ(recebidos.size(), 12u);
  for (const auto& [nome, n] : recebidos) EXPECT_EQ(n, 1) << nome;
}

}  // namespace
