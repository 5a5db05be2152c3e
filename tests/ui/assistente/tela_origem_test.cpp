// The source step on small files: choosing (dialog, Enter, drop), what each kind of file shows
// ("Como ler o arquivo", the file line, the preview), option changes opening the source again
// and discarding a simulation, a superseded opening never winning, the fixed-width layout
// editor and its ruler, and bad input leaving the settings as they were.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QScrollBar>
#include <QSpinBox>
#include <QTableView>
#include <QTest>
#include <QThreadPool>
#include <QUrl>
#include <QVBoxLayout>
#include <filesystem>
#include <fstream>

#include <unistd.h>

#include "../apoio/apoio_ui.h"
#include "apoio/pasta_temporaria.h"
#include "nucleo/catalogo/catalogo.h"
#include "nucleo/comum/tamanho.h"
#include "nucleo/leitura/gerar_planilha.h"
#include "nucleo/shell/importacao_provider.h"
#include "ui/assistente/editor_layout_posicional.h"
#include "ui/assistente/modelo_amostra.h"
#include "ui/assistente/regua_posicional.h"
#include "ui/assistente/tela_origem.h"
#include "ui/kit/notificacoes.h"
#include "ui/kit/painel.h"
#include "ui/kit/spinner.h"
#include "ui/kit/texto.h"
#include "ui/leitura/botao_baixar_modelo.h"

using namespace quarvo;
using quarvo::teste::esperar;
using quarvo::ui::TelaOrigem;
namespace fs = std::filesystem;

namespace {

const std::string kDados = QUARVO_FONTE_DIR "/tests/dados/origem/";

using ui::kit::q;

// A temporary folder for files made by a test (workbooks, copies to remove or lock).
class Pasta : public teste::PastaTemporaria {
 public:
  Pasta() : PastaTemporaria("quarvo-origem") {}
  std::string caminho(const std::string& nome) const { return (*this / nome).string(); }
  std::string copiar(const std::string& origem, const std::string& nome) const {
    const auto c = caminho(nome);
    fs::copy_file(origem, c, fs::copy_options::overwrite_existing);
    return c;
  }
};

// A workbook with one sheet per name, each with a header row and three rows.
std::string pasta(const std::vector<std::string>& abas) {
  std::vector<leitura::FolhaPlanilha> folhas;
  for (const auto& nome : abas) {
    leitura::FolhaPlanilha f;
    f.nome = nome;
    f.linhas = {{std::string("nome"), std::string("aba"), std::string("valor")}};
    for (int i = 1; i <= 3; ++i) f.linhas.push_back({"Pessoa " + std::to_string(i), nome, double(i * 10)});
    folhas.push_back(std::move(f));
  }
  return leitura::gerarPlanilha(folhas);
}

QStringList cabecalhosDaTabela(const TelaOrigem& t) {
  QStringList r;
  for (int c = 0; c < t.modeloAmostra()->columnCount(); ++c)
    r << t.modeloAmostra()->headerData(c, Qt::Horizontal).toString();
  return r;
}

QString celula(const TelaOrigem& t, int linha, int coluna) {
  return t.modeloAmostra()->index(linha, coluna).data().toString();
}

class Origem : public ::testing::Test {
 protected:
  void SetUp() override {
    quarvo::teste::iniciarTemaTeste();
    janela = std::make_unique<QWidget>();
    janela->setObjectName(QStringLiteral("Raiz"));
    janela->resize(1180, 900);
    auto* l = new QVBoxLayout(janela.get());
    l->setContentsMargins(0, 0, 0, 0);
    estado = std::make_shared<shell::ImportacaoProvider>();
    tela = new TelaOrigem(estado, nullptr, janela.get());
    l->addWidget(tela);
    notificacoes = new ui::kit::Notificacoes(janela.get());
    janela->show();
    TelaOrigem::definirDialogoAbrir([this](QWidget*, const QString& filtro) {
      ++dialogos;
      filtroVisto = filtro;
      return QStringList(proximo.isEmpty() ? QStringList()
                                           : QStringList{proximo, QStringLiteral("/outro.csv")});
    });
  }
  void TearDown() override {
    janela.reset();
    QThreadPool::globalInstance()->waitForDone();
  }

  // Chooses the file as the dialog would and waits for its opening to end.
  ::testing::AssertionResult escolher(const std::string& caminho) {
    tela->abrirArquivo(q(caminho));
    if (!esperar([&] { return !tela->ocupado(); })) return ::testing::AssertionFailure() << "ocupado";
    return ::testing::AssertionSuccess();
  }
  // Waits for the opening an option change started.
  ::testing::AssertionResult reaberto() {
    if (!esperar([&] { return !tela->ocupado(); })) return ::testing::AssertionFailure() << "ocupado";
    return ::testing::AssertionSuccess();
  }
  bool visivel(const QString& rotulo) const { return tela->campo(rotulo)->isVisible(); }
  const leitura::ConfigOrigem& config() const { return *estado->configOrigem(); }

  std::unique_ptr<QWidget> janela;
  std::shared_ptr<shell::ImportacaoProvider> estado;
  TelaOrigem* tela = nullptr;
  ui::kit::Notificacoes* notificacoes = nullptr;
  int dialogos = 0;
  QString filtroVisto;
  QString proximo;
};

TEST_F(Origem, EmptyStateOffersTheChooseAreaAndTheModelOfTheDestination) {
  EXPECT_TRUE(tela->areaEscolha()->isVisible());
  EXPECT_FALSE(tela->botaoTrocar()->isVisible());
  EXPECT_FALSE(tela->linhaArquivo()->isVisible());
  EXPECT_FALSE(tela->painelLeitura()->isVisible());
  EXPECT_FALSE(tela->caixaInfo()->isVisible());  // no destination yet

  const auto* formandos = catalogo::destinoPorChave(estado->catalogo(), "formandos");
  ASSERT_TRUE(formandos);
  estado->selecionarDestino(*formandos);
  ASSERT_TRUE(tela->caixaInfo()->isVisible());
  QString texto;
  for (auto* l : tela->caixaInfo()->findChildren<QLabel*>())
    if (l->text().contains(QStringLiteral("modelo"))) texto = l->text();
  EXPECT_EQ(texto,
            QStringLiteral("Não tem o arquivo montado? Baixe o modelo de <b>%1</b>: vem com as colunas "
                           "certas, uma linha de exemplo e as instruções de formato de cada campo.")
                .arg(q(formandos->nome)));
  EXPECT_EQ(tela->botaoModelo()->text(), QStringLiteral("Baixar modelo (.xlsx)"));
  EXPECT_EQ(tela->botaoModelo()->toolTip(),
            QStringLiteral("Planilha em branco com as colunas de %1").arg(q(formandos->nome)));
  quarvo::teste::salvarCapturas(tela, QStringLiteral("origem-vazia"));

  // The model is built and saved where the dialog says; a cancelled dialog writes nothing.
  Pasta p;
  const QString destino = q(p.caminho("modelo.xlsx"));
  QString sugerido;
  QString resposta;
  ui::BotaoBaixarModelo::definirEscolhaCaminho([&](QWidget*, const QString& nome) {
    sugerido = nome;
    return resposta;
  });
  int fim = 0;
  QObject::connect(tela->botaoModelo(), &ui::BotaoBaixarModelo::terminado, [&] { ++fim; });
  QTest::mouseClick(tela->botaoModelo(), Qt::LeftButton);
  EXPECT_EQ(tela->botaoModelo()->text(), QStringLiteral("Gerando…"));
  EXPECT_FALSE(tela->botaoModelo()->isEnabled());
  ASSERT_TRUE(esperar([&] { return fim == 1; }));
  EXPECT_EQ(sugerido, QStringLiteral("modelo-formandos.xlsx"));
  EXPECT_FALSE(fs::exists(destino.toStdString()));
  EXPECT_TRUE(notificacoes->itens().isEmpty());
  resposta = destino;
  QTest::mouseClick(tela->botaoModelo(), Qt::LeftButton);
  ASSERT_TRUE(esperar([&] { return fim == 2; }));
  EXPECT_GT(fs::file_size(destino.toStdString()), 1000u);
  ASSERT_EQ(notificacoes->itens().size(), 1);
  EXPECT_EQ(notificacoes->itens().back().mensagem, QStringLiteral("Modelo salvo"));
  EXPECT_EQ(tela->botaoModelo()->text(), QStringLiteral("Baixar modelo (.xlsx)"));
  EXPECT_TRUE(tela->botaoModelo()->isEnabled());
  // A path that cannot be written: its error as a notification, the button released.
  resposta = destino + QStringLiteral("/dentro-de-um-arquivo.xlsx");
  QTest::mouseClick(tela->botaoModelo(), Qt::LeftButton);
  ASSERT_TRUE(esperar([&] { return fim == 3; }));
  EXPECT_EQ(notificacoes->itens().back().tipo, ui::kit::TipoNotificacao::Erro);
  EXPECT_TRUE(tela->botaoModelo()->isEnabled());
}

TEST_F(Origem, TheDialogEnterAndADropAllChooseTheFile) {
  // A click opens the dialog with the one filter; nothing chosen ends quietly.
  QTest::mouseClick(tela->areaEscolha(), Qt::LeftButton);
  EXPECT_EQ(dialogos, 1);
  EXPECT_EQ(filtroVisto,
            QStringLiteral("Arquivos de dados (*.csv *.txt *.tsv *.dat *.ret *.rem *.xlsx *.xls *.xlsm "
                           "*.xlsb *.ods *.json *.jsonl *.ndjson)"));
  EXPECT_FALSE(estado->configOrigem());

  // Enter on the focused area; only the first of several files is used.
  proximo = q(kDados + "alunos.csv");
  tela->areaEscolha()->setFocus();
  QTest::keyClick(tela->areaEscolha(), Qt::Key_Return);
  EXPECT_EQ(dialogos, 2);
  ASSERT_TRUE(reaberto());
  ASSERT_TRUE(estado->configOrigem());
  EXPECT_EQ(config().nome, "alunos.csv");
  EXPECT_TRUE(tela->botaoTrocar()->isVisible());
  EXPECT_FALSE(tela->areaEscolha()->isVisible());

  // "Trocar arquivo" opens the dialog again; a drop on the area goes the same way.
  proximo = q(kDados + "turmas.txt");
  QTest::mouseClick(tela->botaoTrocar(), Qt::LeftButton);
  EXPECT_EQ(dialogos, 3);
  ASSERT_TRUE(reaberto());
  EXPECT_EQ(config().nome, "turmas.txt");

  estado->reiniciar();
  ASSERT_TRUE(tela->areaEscolha()->isVisible());
  QMimeData dados;
  dados.setUrls({QUrl::fromLocalFile(q(kDados + "retorno.txt"))});
  QDragEnterEvent entrada(QPoint(10, 10), Qt::CopyAction, &dados, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(tela->areaEscolha(), &entrada);
  EXPECT_TRUE(entrada.isAccepted());
  QDropEvent soltura(QPointF(10, 10), Qt::CopyAction, &dados, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(tela->areaEscolha(), &soltura);
  ASSERT_TRUE(reaberto());
  ASSERT_TRUE(estado->configOrigem());
  EXPECT_EQ(config().nome, "retorno.txt");
  EXPECT_EQ(dialogos, 3);
}

// What each kind of file shows once chosen.
struct CasoArquivo {
  const char* nome;
  const char* formato;
  const char* detalhes;  // after the size
  QStringList visiveis;
  QStringList ocultos;
  QStringList cabecalhos;  // the preview's, "#" first
  const char* captura;     // screenshot name, or null
};

TEST_F(Origem, EachKindOfFileIsReadAsDetectedAndShowsItsOwnOptions) {
  Pasta p;
  const std::string umaAba = p.escrever("uma.xlsx", pasta({"Dados"}));
  const std::string tresAbas = p.escrever("tres.xlsx", pasta({"Janeiro", "Fevereiro", "Março"}));
  const QStringList sempre = {QStringLiteral("Formato"), QStringLiteral("Linha do cabeçalho"),
                              QStringLiteral("Ignorar após o cabeçalho"), QStringLiteral("Ignorar no fim")};
  const CasoArquivo casos[] = {
      {"alunos.csv",
       "csv",
       " · 12 linhas de dados · UTF-8 · separador \";\"",
       sempre + QStringList{"Separador", "Codificação"},
       {"Aba", "Intervalo", "Caminho do array"},
       {"#", "nome", "cpf", "cidade", "nascimento"},
       "origem-csv"},
      {"turmas.txt",
       "txt_delimitado",
       " · 9 linhas de dados · UTF-8 · separador \"Tab\"",
       sempre + QStringList{"Separador", "Codificação"},
       {"Aba", "Intervalo", "Caminho do array"},
       {"#", "turma", "curso", "ano"},
       nullptr},
      {"formandos.json",
       "json",
       " · 5 linhas de dados · utf-8",
       sempre + QStringList{"Caminho do array"},
       {"Separador", "Aba", "Codificação", "Intervalo"},
       {"#", "nome", "ativo", "endereco.cidade", "fones"},
       nullptr},
      {"retorno.txt",
       "txt_posicional",
       " · 10 linhas de dados · UTF-8",
       sempre + QStringList{"Codificação"},
       {"Separador", "Aba", "Intervalo", "Caminho do array"},
       {"#", "Campo 1", "Campo 2", "Campo 3", "Campo 4"},
       "origem-posicional"},
      {"uma.xlsx",
       "planilha",
       " · 3 linhas de dados",
       sempre + QStringList{"Codificação", "Intervalo"},
       {"Separador", "Aba", "Caminho do array"},
       {"#", "nome", "aba", "valor"},
       nullptr},
      {"tres.xlsx",
       "planilha",
       " · 3 linhas de dados",
       sempre + QStringList{"Aba", "Codificação", "Intervalo"},
       {"Separador", "Caminho do array"},
       {"#", "nome", "aba", "valor"},
       "origem-planilha"},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nome);
    const std::string caminho = std::string(c.nome).ends_with(".xlsx")
                                    ? (std::string(c.nome) == "uma.xlsx" ? umaAba : tresAbas)
                                    : kDados + c.nome;
    ASSERT_TRUE(escolher(caminho));
    ASSERT_TRUE(estado->origem()) << tela->erro().toStdString();
    EXPECT_EQ(config().formato, c.formato);
    EXPECT_EQ(tela->nomeArquivo()->text(), QString::fromUtf8(c.nome));
    const QString tamanho = q(comum::formatarTamanho(double(fs::file_size(caminho))));
    EXPECT_EQ(tela->detalhesArquivo()->text(), tamanho + QString::fromUtf8(c.detalhes));
    EXPECT_EQ(tela->formato()->currentData().toString(), QString::fromUtf8(c.formato));
    for (const auto& r : c.visiveis) EXPECT_TRUE(visivel(r)) << r.toStdString();
    for (const auto& r : c.ocultos) EXPECT_FALSE(visivel(r)) << r.toStdString();
    EXPECT_FALSE(tela->caixaErro()->isVisible());
    EXPECT_FALSE(tela->spinner()->isVisible());
    ASSERT_TRUE(tela->painelAmostra()->isVisible());
    EXPECT_TRUE(tela->painelAmostra()->titulo()->isVisible());
    EXPECT_EQ(tela->painelAmostra()->titulo()->text(),
              QStringLiteral("Como o app entendeu (%1 colunas)").arg(c.cabecalhos.size() - 1));
    EXPECT_EQ(cabecalhosDaTabela(*tela), c.cabecalhos);
    EXPECT_EQ(tela->modeloAmostra()->rowCount(),
              std::min<int>(8, static_cast<int>(estado->amostra().size())));
    EXPECT_EQ(celula(*tela, 0, 0), QStringLiteral("2"));
    EXPECT_EQ(tela->editorLayout()->isVisible(), std::string(c.formato) == "txt_posicional");
    // Every sample row in sight, with no scrolling.
    EXPECT_EQ(tela->tabelaAmostra()->verticalScrollBar()->maximum(), 0);
    if (c.captura) quarvo::teste::salvarCapturas(tela, QString::fromUtf8(c.captura));
  }
  // The last workbook's sheets: the first preselected; another sheet is read when chosen.
  ASSERT_EQ(tela->aba()->count(), 3);
  EXPECT_EQ(tela->aba()->currentText(), QStringLiteral("Janeiro"));
  tela->aba()->setCurrentIndex(2);
  emit tela->aba()->activated(2);
  ASSERT_TRUE(reaberto());
  EXPECT_EQ(config().aba, "Março");
  EXPECT_EQ(celula(*tela, 0, 2), QStringLiteral("Março"));
  // The separator combo shows the detected tab as "Tabulação".
  ASSERT_TRUE(escolher(kDados + "turmas.txt"));
  EXPECT_EQ(tela->separador()->currentText(), QStringLiteral("Tabulação"));
  // The fixed-width file's suggested layout is in the editor.
  ASSERT_TRUE(escolher(kDados + "retorno.txt"));
  EXPECT_EQ(tela->editorLayout()->titulo()->text(), QStringLiteral("Layout posicional (4 campos)"));
  EXPECT_EQ(celula(*tela, 0, 4), QStringLiteral("0000012345"));
}

TEST_F(Origem, OptionChangesOpenTheSourceAgainAndDiscardTheSimulation) {
  ASSERT_TRUE(escolher(kDados + "alunos.csv"));
  const auto primeira = estado->origem();
  estado->setSimulacao(shell::ResultadoSimulacao{});

  // "Linha do cabeçalho" 0: generic names, the header line becomes data.
  tela->linhaCabecalho()->setValue(0);
  ASSERT_TRUE(reaberto());
  EXPECT_EQ(config().linhaCabecalho, 0);
  EXPECT_EQ(cabecalhosDaTabela(*tela), (QStringList{"#", "Coluna 1", "Coluna 2", "Coluna 3", "Coluna 4"}));
  EXPECT_EQ(celula(*tela, 0, 1), QStringLiteral("nome"));
  EXPECT_FALSE(estado->simulacao());
  // The replaced source was closed.
  EXPECT_TRUE(primeira->lerBloco(0, 5).empty());
  EXPECT_NE(estado->origem(), primeira);

  // "Tabulação" sets the tab character: the file then reads as one column.
  estado->setSimulacao(shell::ResultadoSimulacao{});
  tela->separador()->setCurrentIndex(tela->separador()->findText(QStringLiteral("Tabulação")));
  emit tela->separador()->activated(tela->separador()->currentIndex());
  ASSERT_TRUE(reaberto());
  EXPECT_EQ(config().delimitador, "\t");
  EXPECT_EQ(tela->painelAmostra()->titulo()->text(), QStringLiteral("Como o app entendeu (1 colunas)"));
  EXPECT_FALSE(estado->simulacao());

  // "Ignorar no fim" and an emptied number box (read as 0).
  tela->separador()->setCurrentIndex(tela->separador()->findData(QStringLiteral(";")));
  emit tela->separador()->activated(tela->separador()->currentIndex());
  ASSERT_TRUE(reaberto());
  tela->pularFim()->setValue(2);
  ASSERT_TRUE(reaberto());
  EXPECT_EQ(estado->origem()->info().totalLinhas, 11u);  // header line 0: 13 lines, 2 left out
  tela->pularFim()->setFocus();
  tela->pularFim()->findChild<QLineEdit*>()->clear();
  QTest::keyClick(tela->pularFim(), Qt::Key_Return);
  ASSERT_TRUE(reaberto());
  EXPECT_EQ(config().pularFim, 0);
  EXPECT_EQ(tela->pularFim()->value(), 0);

  // The encoding: a value is stored, the automatic one removes it.
  const int w1252 = tela->codificacao()->findData(QStringLiteral("windows-1252"));
  tela->codificacao()->setCurrentIndex(w1252);
  emit tela->codificacao()->activated(w1252);
  ASSERT_TRUE(reaberto());
  EXPECT_EQ(config().encoding, "windows-1252");
  EXPECT_NE(tela->detalhesArquivo()->text().indexOf(QStringLiteral("windows-1252")), -1);
  tela->codificacao()->setCurrentIndex(0);
  emit tela->codificacao()->activated(0);
  ASSERT_TRUE(reaberto());
  EXPECT_FALSE(config().encoding);

  // Switching to fixed width fills the empty layout from the raw first lines.
  const int posicional = tela->formato()->findData(QStringLiteral("txt_posicional"));
  tela->formato()->setCurrentIndex(posicional);
  emit tela->formato()->activated(posicional);
  ASSERT_TRUE(reaberto());
  EXPECT_EQ(config().formato, "txt_posicional");
  ASSERT_TRUE(config().colunasPosicionais);
  EXPECT_FALSE(config().colunasPosicionais->empty());
  EXPECT_TRUE(tela->editorLayout()->isVisible());
  EXPECT_EQ(tela->editorLayout()->titulo()->text(),
            QStringLiteral("Layout posicional (%1 campos)").arg(config().colunasPosicionais->size()));
  EXPECT_FALSE(visivel(QStringLiteral("Separador")));
}

TEST_F(Origem, ALaterOpeningAlwaysWinsOverAnEarlierOne) {
  // A file big enough that its opening (a pass to count its lines) outlasts a small one's.
  Pasta p;
  std::string grande = "codigo;nome\n";
  for (int i = 0; i < 400000; ++i) grande += std::to_string(i) + ";pessoa numero " + std::to_string(i) + "\n";
  const std::string caminhoGrande = p.escrever("grande.csv", grande);
  // Every distinct source the wizard state ever held.
  std::vector<const leitura::Origem*> vistas;
  const int token = estado->assinar([&] {
    const auto* o = estado->origem().get();
    if (o && (vistas.empty() || vistas.back() != o)) vistas.push_back(o);
  });

  // A file choice superseded by another.
  tela->abrirArquivo(q(caminhoGrande));
  tela->abrirArquivo(q(kDados + "alunos.csv"));
  ASSERT_TRUE(reaberto());
  QThreadPool::globalInstance()->waitForDone();
  QTest::qWait(50);
  EXPECT_EQ(config().nome, "alunos.csv");
  EXPECT_EQ(estado->origem()->info().nome, "alunos.csv");

  // An option change superseded by another: only the last settings' source is ever shown.
  ASSERT_TRUE(escolher(caminhoGrande));
  vistas.clear();
  tela->linhaCabecalho()->setValue(0);  // the big file opens again (and counts again)
  tela->pularApos()->setValue(3);       // supersedes it at once
  ASSERT_TRUE(reaberto());
  QThreadPool::globalInstance()->waitForDone();
  QTest::qWait(50);
  estado->cancelarAssinatura(token);
  EXPECT_EQ(config().linhaCabecalho, 0);
  EXPECT_EQ(config().pularApos, 3);
  ASSERT_TRUE(estado->origem());
  EXPECT_EQ(estado->origem()->info().totalLinhas, 400001u - 3u);
  EXPECT_EQ(celula(*tela, 0, 1), QStringLiteral("2"));  // lines 0..2 skipped: "2;pessoa…"
  // The source held before, then the last opening's: the superseded one never showed.
  ASSERT_EQ(vistas.size(), 2u);
  EXPECT_EQ(vistas.back(), estado->origem().get());

  // A screen closed while an opening runs drops its result without harm.
  tela->linhaCabecalho()->setValue(1);
  janela.reset();
  QThreadPool::globalInstance()->waitForDone();
  QTest::qWait(20);
}

TEST_F(Origem, TheLayoutEditorAndItsRulerEditTheSameLayout) {
  ASSERT_TRUE(escolher(kDados + "retorno.txt"));
  auto* editor = tela->editorLayout();
  ASSERT_EQ(editor->linhas().size(), 4u);
  const auto layoutInicial = *config().colunasPosicionais;
  EXPECT_EQ(editor->linhas()[0].nome->text(), QStringLiteral("Campo 1"));
  EXPECT_EQ(editor->linhas()[0].inicio->value(), 1);
  EXPECT_EQ(editor->linhas()[0].tamanho->value(), 6);
  EXPECT_EQ(editor->linhas()[3].decimais->placeholderText(), QStringLiteral("0"));
  EXPECT_EQ(editor->linhas()[3].decimais->toolTip(),
            QStringLiteral("Casas decimais implícitas: 0000012345 com 2 vira 123,45"));

  // Implied decimals on the value field, then its name.
  editor->linhas()[3].decimais->setFocus();
  QTest::keyClicks(editor->linhas()[3].decimais, QStringLiteral("2"));
  QTest::keyClick(editor->linhas()[3].decimais, Qt::Key_Tab);
  ASSERT_TRUE(reaberto());
  EXPECT_EQ((*config().colunasPosicionais)[3].decimaisImplicitas, 2);
  EXPECT_EQ(celula(*tela, 0, 4), QStringLiteral("123,45"));
  editor->linhas()[3].nome->setFocus();
  editor->linhas()[3].nome->selectAll();
  QTest::keyClicks(editor->linhas()[3].nome, QStringLiteral("Valor"));
  ASSERT_TRUE(esperar([&] { return (*config().colunasPosicionais)[3].nome == "Valor"; }));
  ASSERT_TRUE(reaberto());
  EXPECT_EQ(cabecalhosDaTabela(*tela).back(), QStringLiteral("Valor"));

  // A click on the ruler inside the first field (000001) splits it after its 3rd character.
  auto* regua = editor->regua();
  QTest::mouseClick(regua, Qt::LeftButton, {}, QPoint(regua->xDaColuna(3), regua->yRegua()));
  ASSERT_TRUE(reaberto());
  ASSERT_EQ(config().colunasPosicionais->size(), 5u);
  EXPECT_EQ((*config().colunasPosicionais)[0].tamanho, 3);
  EXPECT_EQ((*config().colunasPosicionais)[1].inicio, 4);
  EXPECT_EQ((*config().colunasPosicionais)[1].tamanho, 3);
  EXPECT_EQ(editor->titulo()->text(), QStringLiteral("Layout posicional (5 campos)"));
  ASSERT_EQ(editor->linhas().size(), 5u);
  EXPECT_EQ(editor->linhas()[1].inicio->value(), 4);
  EXPECT_EQ(celula(*tela, 0, 1), QStringLiteral("000"));
  EXPECT_EQ(celula(*tela, 0, 2), QStringLiteral("001"));

  // Dragging that boundary two characters right.
  QTest::mousePress(regua, Qt::LeftButton, {}, QPoint(regua->xDaColuna(3), regua->yRegua()));
  QTest::mouseMove(regua, QPoint(regua->xDaColuna(4), regua->yRegua()));
  QTest::mouseMove(regua, QPoint(regua->xDaColuna(5), regua->yRegua()));
  QTest::mouseRelease(regua, Qt::LeftButton, {}, QPoint(regua->xDaColuna(5), regua->yRegua()));
  ASSERT_TRUE(reaberto());
  EXPECT_EQ((*config().colunasPosicionais)[0].tamanho, 5);
  EXPECT_EQ((*config().colunasPosicionais)[1].inicio, 6);
  EXPECT_EQ((*config().colunasPosicionais)[1].tamanho, 1);
  EXPECT_EQ(editor->linhas()[0].tamanho->value(), 5);
  EXPECT_EQ(celula(*tela, 0, 1), QStringLiteral("00000"));

  // A double click on it joins the two fields again.
  QTest::mouseDClick(regua, Qt::LeftButton, {}, QPoint(regua->xDaColuna(5), regua->yRegua()));
  ASSERT_TRUE(reaberto());
  ASSERT_EQ(config().colunasPosicionais->size(), 4u);
  EXPECT_EQ((*config().colunasPosicionais)[0].tamanho, 6);

  // The table's own controls: a length, "Adicionar campo", "Remover".
  editor->linhas()[0].tamanho->setValue(2);
  ASSERT_TRUE(reaberto());
  EXPECT_EQ((*config().colunasPosicionais)[0].tamanho, 2);
  EXPECT_EQ(celula(*tela, 0, 1), QStringLiteral("00"));
  QTest::mouseClick(editor->botaoAdicionar(), Qt::LeftButton);
  ASSERT_TRUE(reaberto());
  ASSERT_EQ(config().colunasPosicionais->size(), 5u);
  const auto& novo = config().colunasPosicionais->back();
  EXPECT_EQ(novo.nome, "Campo 5");
  EXPECT_EQ(novo.inicio, 1);
  EXPECT_EQ(novo.tamanho, 10);
  QTest::mouseClick(editor->linhas()[4].remover, Qt::LeftButton);
  ASSERT_TRUE(reaberto());
  EXPECT_EQ(config().colunasPosicionais->size(), 4u);
  EXPECT_EQ(editor->titulo()->text(), QStringLiteral("Layout posicional (4 campos)"));

  // A field beyond the end of the lines reads as empty texts, never an error.
  editor->linhas()[1].inicio->setValue(200);
  ASSERT_TRUE(reaberto());
  EXPECT_FALSE(tela->caixaErro()->isVisible());
  EXPECT_EQ(celula(*tela, 0, 2), QString());
  // Removing every field: the layout is suggested again from the raw lines.
  for (int i = 0; i < 4; ++i) {
    QTest::mouseClick(editor->linhas()[0].remover, Qt::LeftButton);
    ASSERT_TRUE(reaberto());
  }
  EXPECT_EQ(*config().colunasPosicionais, layoutInicial);
}

TEST_F(Origem, BadInputShowsItsMessageAndKeepsTheSettings) {
  Pasta p;
  // Files without data rows open; the wizard refuses to go on.
  for (const char* nome : {"vazio.csv", "so_cabecalho.csv"}) {
    SCOPED_TRACE(nome);
    ASSERT_TRUE(escolher(kDados + nome));
    ASSERT_TRUE(estado->origem());
    EXPECT_EQ(estado->origem()->info().totalLinhas, 0u);
    EXPECT_FALSE(tela->caixaErro()->isVisible());
    EXPECT_FALSE(tela->painelAmostra()->isVisible());
    EXPECT_EQ(estado->motivoBloqueio(shell::ChavePasso::Arquivo), "O arquivo não tem linhas de dados");
  }
  // A header line beyond the end leaves no data, without an error.
  ASSERT_TRUE(escolher(kDados + "alunos.csv"));
  tela->linhaCabecalho()->setValue(40);
  ASSERT_TRUE(reaberto());
  EXPECT_FALSE(tela->caixaErro()->isVisible());
  EXPECT_EQ(estado->origem()->info().totalLinhas, 0u);

  // Reading errors: the error box, no source, no preview, the settings as they were.
  struct Caso {
    const char* nome;
    std::string caminho;
    std::function<void()> depois;  // what breaks the file after it was chosen, if anything
    const char* inicioErro;
    const char* captura;
  };
  const std::string removido = p.copiar(kDados + "alunos.csv", "removido.csv");
  const Caso casos[] = {
      {"JSON inválido", kDados + "quebrado.json", {}, "JSON inválido: ", "origem-json-erro"},
      {"planilha corrompida",
       p.escrever("corrompida.xlsx", "PK\x03\x04 isto não é uma planilha"),
       {},
       "",
       nullptr},
      {"planilha cifrada",
       p.escrever("cifrada.xlsx",
                  std::string("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8) + std::string(600, '\0')),
       {},
       "",
       nullptr},
      {"arquivo removido depois de escolhido", removido, [&] { fs::remove(removido); }, "", nullptr},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nome);
    tela->abrirArquivo(q(c.caminho));
    ASSERT_TRUE(esperar([&] { return !tela->ocupado(); }));
    if (c.depois) {
      ASSERT_TRUE(estado->origem());
      c.depois();
      tela->pularApos()->setValue(1);
      ASSERT_TRUE(reaberto());
    }
    ASSERT_TRUE(estado->configOrigem());
    EXPECT_EQ(config().caminho, c.caminho);
    ASSERT_TRUE(tela->caixaErro()->isVisible());
    EXPECT_TRUE(tela->caixaErro()->text().startsWith(QString::fromUtf8(c.inicioErro)))
        << tela->caixaErro()->text().toStdString();
    EXPECT_FALSE(tela->caixaErro()->text().trimmed().isEmpty());
    EXPECT_EQ(tela->erro(), tela->caixaErro()->text());
    EXPECT_FALSE(estado->origem());
    EXPECT_TRUE(estado->amostra().empty());
    EXPECT_FALSE(tela->painelAmostra()->isVisible());
    EXPECT_TRUE(tela->painelLeitura()->isVisible());
    EXPECT_EQ(estado->motivoBloqueio(shell::ChavePasso::Arquivo), "Escolha um arquivo válido");
    if (c.captura) quarvo::teste::salvarCapturas(tela, QString::fromUtf8(c.captura));
  }
  // The settings stayed for the user to correct: JSON with a path that does not exist yet
  // gives the reader's message; the error goes once an opening succeeds.
  ASSERT_TRUE(escolher(kDados + "formandos.json"));
  tela->caminhoArray()->setFocus();
  QTest::keyClicks(tela->caminhoArray(), QStringLiteral("dados.nada"));
  QTest::keyClick(tela->caminhoArray(), Qt::Key_Return);
  ASSERT_TRUE(reaberto());
  EXPECT_EQ(config().caminhoArray, "dados.nada");
  EXPECT_EQ(tela->erro(),
            QStringLiteral("Nenhum array de registros encontrado. Informe o caminho do array (ex.: "
                           "dados.registros)."));
  tela->caminhoArray()->clear();
  QTest::keyClicks(tela->caminhoArray(), QStringLiteral("registros"));
  QTest::keyClick(tela->caminhoArray(), Qt::Key_Return);
  ASSERT_TRUE(reaberto());
  EXPECT_TRUE(tela->erro().isEmpty());
  EXPECT_FALSE(tela->caixaErro()->isVisible());
  ASSERT_TRUE(estado->origem());
  EXPECT_EQ(estado->origem()->info().totalLinhas, 5u);

  // A file that cannot be chosen (gone, or unreadable): an error notification, and the
  // previous file and settings stay.
  const auto antes = config().caminho;
  tela->abrirArquivo(q(kDados + "nao-existe.csv"));
  ASSERT_TRUE(esperar([&] { return !tela->ocupado(); }));
  ASSERT_FALSE(notificacoes->itens().isEmpty());
  EXPECT_EQ(notificacoes->itens().back().tipo, ui::kit::TipoNotificacao::Erro);
  EXPECT_EQ(config().caminho, antes);
  EXPECT_TRUE(estado->origem());
  if (::geteuid() != 0) {
    const std::string trancado = p.copiar(kDados + "alunos.csv", "trancado.csv");
    fs::permissions(trancado, fs::perms::none);
    const auto n = notificacoes->itens().size();
    tela->abrirArquivo(q(trancado));
    ASSERT_TRUE(esperar([&] { return !tela->ocupado(); }));
    EXPECT_GT(notificacoes->itens().size(), n);
    EXPECT_EQ(config().caminho, antes);
  }
}

}  // namespace
