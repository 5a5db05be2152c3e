// The simulation step against a real CSV, store and stand-in platform: figures, alerts, problem
// groups, the comparison with existing records and its field check boxes, the payload preview,
// the error workbook, a failure keeping the previous result, leaving the step aborting a run.
#include <QComboBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QRegularExpression>

#include "apoio_assistente.h"
#include "nucleo/leitura/planilha.h"
#include "ui/assistente/modelo_tabela_texto.h"
#include "ui/assistente/tela_simulacao.h"
#include "ui/kit/botao.h"
#include "ui/kit/caixa_mensagem.h"
#include "ui/kit/caixas.h"
#include "ui/kit/figura.h"

namespace quarvo::teste {
namespace {

using ui::TelaSimulacao;

// Searches the whole tree below w by object name, so a label nested in cards or panels is found
// too. The callers look texts up with contains, so their checks don't depend on the order in which
// the labels were created.
QStringList textos(QWidget* w, const QString& nome) {
  QStringList r;
  for (auto* l : w->findChildren<QLabel*>(nome)) r << l->text();
  return r;
}

// A source whose reading fails, as an unreadable file does.
class OrigemQuebrada : public leitura::OrigemEmMemoria {
 public:
  // Hands the base five rows, each as wide as the headers, to agree with the total that infoTeste
  // declares. The headers are passed without a move because the row argument also reads their
  // size, and the order in which arguments are evaluated is not fixed.
  explicit OrigemQuebrada(std::vector<std::string> cabecalhos)
      : leitura::OrigemEmMemoria(infoTeste(), cabecalhos,
                                 std::vector<leitura::Linha>(5, leitura::Linha(cabecalhos.size(), "x"))) {}

 protected:
  // Throws on any read, whatever range is requested, so no row reaches the caller even though the
  // source declares five.
  std::size_t ler(std::size_t, std::size_t, std::vector<leitura::Linha>&) override {
    throw leitura::ErroLeitura("Não foi possível ler o arquivo (teste).");
  }

 private:
  // Static because its result is an argument of the base constructor, which runs before this
  // object exists.
  static leitura::InfoOrigem infoTeste() {
    leitura::InfoOrigem i;
    i.nome = "some.csv";
    i.totalLinhas = 5;
    return i;
  }
};

class Simulacao : public Assistente {
 protected:
  // True means the run ended within 60 seconds, not that it succeeded: a failed read also ends the
  // run. Callers therefore check the simulation held in m_estado afterwards.
  bool simular(TelaSimulacao* t) {
    t->simular();
    return esperar([&] { return !t->simulando(); }, 60000);
  }
};

TEST_F(Simulacao, ResultadoComFigurasGruposEAlertas) {
  // 30 rows without a name (one group of 30, 25 rows listed), one name repeated, two columns
  // of the file left out.
  std::string csv =
      "Nome;Nível;Setor;Ramal\nAnalista;Pleno;Adm;1\nGerente;Sênior;Adm;2\nAnalista;Júnior;TI;3\n";
  for (int i = 0; i < 30; ++i) csv += ";Pleno;Adm;9\n";
  prepararEstado(escrever("cargos.csv", csv), kMapeamentoCargos);
  auto* t = tela<TelaSimulacao>(shell::ChavePasso::Simulacao);
  EXPECT_EQ(t->botaoSimular()->text(), QStringLiteral("Iniciar simulação"));
  EXPECT_FALSE(t->botaoExportar()->isVisible());
  salvarCapturas(t, QStringLiteral("simulacao-vazia"));

  ASSERT_TRUE(simular(t));
  ASSERT_TRUE(m_estado->simulacao());
  EXPECT_EQ(t->botaoSimular()->text(), QStringLiteral("Simular de novo"));
  EXPECT_TRUE(t->botaoExportar()->isVisible());
  const QStringList f = figuras(t);
  // The 33 rows split into 3 ready and 30 with errors. The repeated "Analista" is counted among
  // the ready rows as well as under the repeats, and it adds no warning, so these figures are not
  // meant to add up to the total.
  for (const char* esperado : {"Prontas para importar=3", "Com aviso=0", "Com erro=30",
                               "Repetidas no arquivo=1", "Descartadas por filtro=0"})
    EXPECT_TRUE(f.contains(QString::fromUtf8(esperado))) << esperado << " em " << f.join(", ").toStdString();
  // The elapsed time changes from run to run, so the pattern fixes only its format, one decimal
  // and seconds, along with the count of 33 rows.
  EXPECT_TRUE(f.filter(QRegularExpression(QStringLiteral("^Linhas analisadas em \\d+\\.\\ds=33$"))).size() ==
              1)
      << f.join(", ").toStdString();

  QStringList alertas;
  for (auto* a : t->findChildren<ui::kit::CaixaMensagem*>(QStringLiteral("Alerta"))) alertas << a->titulo();
  EXPECT_TRUE(alertas.contains(QStringLiteral("2 coluna(s) do arquivo não serão importadas")))
      << alertas.join("|").toStdString();

  const QStringList linhas = textos(t, QStringLiteral("LinhasGrupo"));
  QStringList vinteCinco;
  for (int n = 5; n < 30; ++n) vinteCinco << QString::number(n);
  EXPECT_TRUE(linhas.contains(QStringLiteral("Linhas: ") + vinteCinco.join(QStringLiteral(", ")) +
                              QStringLiteral("…")))
      << linhas.join(" / ").toStdString();
  EXPECT_TRUE(linhas.contains(QStringLiteral("Linhas: 4")));  // the repeat: listed once, no "…"
  const QStringList mensagens = textos(t, QStringLiteral("MensagemGrupo"));
  EXPECT_TRUE(
      mensagens.contains(QStringLiteral("Registro repetido na planilha (primeira ocorrência na linha 2)")))
      << mensagens.join(" / ").toStdString();
  QStringList tags;
  for (auto* l : t->findChildren<QLabel*>(QStringLiteral("TagOcorrencias"))) tags << l->text();
  EXPECT_TRUE(tags.contains(QStringLiteral("30 linhas")));
  EXPECT_TRUE(tags.contains(QStringLiteral("1 linha")));

  // The preview: the first rows, those with errors marked; the JSON indented by two.
  QComboBox* seletor = t->seletorPreview();
  ASSERT_EQ(seletor->count(), 30);
  EXPECT_EQ(seletor->itemText(0), QStringLiteral("Linha 2"));
  EXPECT_EQ(seletor->itemText(3), QStringLiteral("Linha 5 (com erro)"));
  EXPECT_EQ(seletor->currentIndex(), -1);
  seletor->setCurrentIndex(1);
  EXPECT_EQ(t->textoPreview()->toPlainText(),
            QStringLiteral("{\n  \"nome\": \"Gerente\",\n  \"nivel\": \"Sênior\"\n}"));
  salvarCapturas(t, QStringLiteral("simulacao-resultado"));

  // The error workbook through the save dialog.
  const fs::path xlsx = m_pasta / "erros.xlsx";
  QString proposto;
  // Replaces the native dialog, which would block the test, with a function that records the
  // suggested name and answers with a path in the test folder.
  ui::kit::definirDialogoSalvar([&](const QString& nome) {
    proposto = nome;
    return QString::fromStdString(xlsx.string());
  });
  QTest::mouseClick(t->botaoExportar(), Qt::LeftButton);
  // The file is opened only after the success notice, so that the workbook has been written by the
  // time it is read.
  ASSERT_TRUE(esperar([&] { return avisos().contains(QStringLiteral("Relatório salvo")); }));
  // The replacement holds references to locals of this test, so it is cleared once the save is
  // done.
  ui::kit::definirDialogoSalvar({});
  EXPECT_EQ(proposto, QStringLiteral("erros-cargos.xlsx"));
  std::ifstream in(xlsx, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), {});
  EXPECT_EQ(leitura::matrizDaPlanilha(bytes, "Erros", "").linhas.size(), 31u);
}

TEST_F(Simulacao, ComparacaoComRegistrosExistentesEscolheOsCamposQueGravam) {
  const auto cab = PlataformaTeste::cabecalhosDe(m_sessao);
  // The two stored records differ from the file in known ways: A changes level only, while B
  // changes level and CBO, from 2 to 9. "Novo C" is not created here, so it stays out of the
  // comparison counts.
  plataforma().json("POST", "/api/admin/importador/cargos",
                    nlohmann::ordered_json{{"nome", "Comparado A"}, {"nivel", "Pleno"}, {"cbo", "1"}}, cab);
  plataforma().json("POST", "/api/admin/importador/cargos",
                    nlohmann::ordered_json{{"nome", "Comparado B"}, {"nivel", "Júnior"}, {"cbo", "2"}}, cab);
  shell::Regras regras;
  regras.modo = execucao::ModoEscrita::Upsert;
  prepararEstado(
      escrever("upsert.csv", "Nome;Nível;CBO\nComparado A;Sênior;1\nComparado B;Sênior;9\nNovo C;Pleno;3\n"),
      R"([{"campo": "nome", "origem": {"tipo": "coluna", "indice": 0}},
                     {"campo": "nivel", "origem": {"tipo": "coluna", "indice": 1}},
                     {"campo": "cbo", "origem": {"tipo": "coluna", "indice": 2}}])",
      regras);
  auto* t = tela<TelaSimulacao>(shell::ChavePasso::Simulacao);
  ASSERT_TRUE(simular(t));
  ASSERT_TRUE(t->painelComparacao()->isVisible());
  EXPECT_EQ(t->botaoConferir()->text(), QStringLiteral("Conferir agora"));
  // The simulation alone doesn't compare with the platform; the comparison is a separate request
  // started by this button.
  QTest::mouseClick(t->botaoConferir(), Qt::LeftButton);
  ASSERT_TRUE(esperar([&] { return t->conferencia().has_value() && !t->conferindo(); }));
  EXPECT_EQ(t->botaoConferir()->text(), QStringLiteral("Conferir de novo"));
  const QStringList f = figuras(t->painelComparacao());
  EXPECT_EQ(f, (QStringList{
                   QStringLiteral("Já existem no sistema=2"), QStringLiteral("Registros que mudariam=2"),
                   QStringLiteral("Já iguais (nada a fazer)=0"), QStringLiteral("Registros comparados=2")}));
  // There is one row per field that would change, not per record. Column 0 holds the check box,
  // column 1 the field, column 2 the number of records affected and column 3 the before and after
  // values. Nivel changes in both records, hence 2 and two pairs.
  ui::ModeloTabelaTexto* m = t->modeloMudancas();
  ASSERT_EQ(m->rowCount(), 2);
  EXPECT_EQ(m->texto(0, 1), QStringLiteral("Nivel"));
  EXPECT_EQ(m->texto(0, 2), QStringLiteral("2"));
  EXPECT_EQ(m->texto(0, 3), QStringLiteral("Pleno → Sênior  ·  Júnior → Sênior"));
  EXPECT_EQ(m->texto(1, 1), QStringLiteral("CBO"));
  EXPECT_TRUE(m->marcada(0) && m->marcada(1));
  salvarCapturas(t, QStringLiteral("simulacao-comparacao"));

  // Unticking a field restricts the rule to the others; ticking it again brings back null.
  m->setData(m->index(1, 0), Qt::Unchecked, Qt::CheckStateRole);
  // Stops the test here if the optional is empty, because the next line dereferences it.
  ASSERT_TRUE(m_estado->regras().camposAtualizaveis);
  EXPECT_EQ(*m_estado->regras().camposAtualizaveis, std::vector<std::string>{"nivel"});
  EXPECT_FALSE(m->marcada(1));
  m->setData(m->index(1, 0), Qt::Checked, Qt::CheckStateRole);
  // With both boxes ticked the rule goes back to no restriction instead of a list naming both
  // fields.
  EXPECT_FALSE(m_estado->regras().camposAtualizaveis.has_value());
  EXPECT_TRUE(m->marcada(1));

  // A rule that only creates records has nothing to compare.
  shell::Regras criar;
  // The panel must react to the rule change itself, with no new simulation in between.
  m_estado->setRegras(criar);
  EXPECT_FALSE(t->painelComparacao()->isVisible());
}

TEST_F(Simulacao, FalhaMantemOResultadoAnteriorESairDoPassoAborta) {
  const fs::path csv = escrever("some.csv", csvCargos(5, "Some"));
  prepararEstado(csv, kMapeamentoCargos);
  auto* t = tela<TelaSimulacao>(shell::ChavePasso::Simulacao);
  ASSERT_TRUE(simular(t));
  ASSERT_EQ(m_estado->simulacao()->total, 5);
  // The source fails while being read: its message is shown, the result stays.
  m_estado->setOrigem(std::make_shared<OrigemQuebrada>(m_estado->origem()->cabecalhos()));
  ASSERT_TRUE(simular(t));
  EXPECT_EQ(avisos(), QStringList{QStringLiteral("Não foi possível ler o arquivo (teste).")});
  ASSERT_TRUE(m_estado->simulacao());
  EXPECT_EQ(m_estado->simulacao()->total, 5);
  EXPECT_EQ(t->botaoSimular()->text(), QStringLiteral("Simular de novo"));

  // A big file: leaving the step while it runs stops it and drops what it had.
  prepararEstado(escrever("grande.csv", csvCargos(300000, "Grande")), kMapeamentoCargos);
  // Clears the five-row result first; otherwise the final check could not tell an old result from
  // one left by the aborted run.
  m_estado->setSimulacao(std::nullopt);
  // Called directly because the fixture's helper would wait for the run to end.
  t->simular();
  // Also stops waiting if the run ends early, so the next assertion can report that case instead
  // of a timeout.
  ASSERT_TRUE(esperar([&] { return t->percentual() > 0 || !t->simulando(); }, 60000));
  ASSERT_TRUE(t->simulando()) << "the file was simulated too fast to leave the step during the run";
  EXPECT_TRUE(t->botaoSimular()->text().startsWith(QStringLiteral(" Simulando… ")))
      << t->botaoSimular()->text().toStdString();
  EXPECT_FALSE(t->botaoSimular()->isEnabled());
  // The run must already be reported as stopped when hide returns, with no event loop turn in
  // between.
  t->hide();
  EXPECT_FALSE(t->simulando());
  // Keeps the event loop turning so that a late result from the aborted run would have time to
  // arrive and be caught by the last check.
  QTest::qWait(1500);
  EXPECT_FALSE(m_estado->simulacao().has_value());
}

}  // namespace
}  // namespace quarvo::teste
