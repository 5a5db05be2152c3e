// Reading real workbook files of every format (fixtures made by a spreadsheet program), and
// the spreadsheet Origem's header, skip and empty-row rules.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <memory>

#include "nucleo/leitura/gerar_planilha.h"
#include "nucleo/leitura/origem.h"
#include "nucleo/leitura/planilha.h"
#include "nucleo/leitura/planilha_cfb.h"
#include "nucleo/leitura/planilha_zip.h"
#include "planilha_apoio.h"

namespace quarvo::leitura {
namespace {

using teste::caminhoFixture;
using teste::fixture;
using Linhas = std::vector<std::vector<std::string>>;

// The parameter is a file extension, which each test appends to a fixture's base name. The same
// cells are expected from all formats, except where a test spells out a difference.
class PorFormato : public ::testing::TestWithParam<std::string> {};

TEST_P(PorFormato, NomesDasAbasNaOrdemDoLivro) {
  EXPECT_EQ(listarAbas(fixture("casos." + GetParam())),
            (std::vector<std::string>{"Mesclas", "Deslocada", "Formatos"}));
}

TEST_P(PorFormato, MesclasRepetemOValorEmCadaCelula) {
  const auto m = matrizDaPlanilha(fixture("casos." + GetParam()), "Mesclas", "");
  // A merged area stores its value once, in its top left cell. Here one merge spans three header
  // columns and another two rows of the first column, so the remaining cells have to be filled
  // from that corner.
  EXPECT_EQ(m.linhas, (Linhas{{"Contato", "Contato", "Contato", "Nome"},
                              {"Turma A", "ana@exemplo.com.br", "11 98888-7777", "Ana"},
                              {"Turma A", "bia@exemplo.com.br", "11 97777-6666", "Bia"}}));
}

TEST_P(PorFormato, IntervaloUsadoComecaNaColunaCELinhasCurtasSaoCompletadas) {
  const auto m = matrizDaPlanilha(fixture("casos." + GetParam()), "Deslocada", "");
  // This has to stop the test on failure: the next check takes an iterator three rows in, which
  // would run past the end of a shorter matrix.
  ASSERT_GE(m.linhas.size(), 3u);
  // Column C becomes index 0 of each row. Ana has no city but still gets an empty third cell,
  // which keeps the rows equally wide.
  EXPECT_EQ(Linhas(m.linhas.begin(), m.linhas.begin() + 3),
            (Linhas{{"codigo", "nome", "cidade"}, {"1", "Ana", ""}, {"2", "Bia", "Recife"}}));
  // Formats that declare the used range keep its trailing blank row.
  const bool declara = GetParam() == "xlsx" || GetParam() == "xlsb";
  EXPECT_EQ(m.linhas.size(), declara ? 4u : 3u);
  if (declara) {
    EXPECT_EQ(m.linhas[3], (std::vector<std::string>{"", "", ""}));
  }
}

TEST_P(PorFormato, TextoExibidoPeloFormatoDeNumero) {
  const auto m = matrizDaPlanilha(fixture("casos." + GetParam()), "Formatos", "");
  ASSERT_EQ(m.linhas.size(), 2u);
  // The converter that made the ods turned the boolean into a formula showing TRUE.
  const std::string ativo = GetParam() == "ods" ? "TRUE" : "Sim";
  EXPECT_EQ(m.linhas[1],
            (std::vector<std::string>{"2026-12-31", "2026-12-31 14:30:00", "14:30", "12.50%", "R$ 1,234.50",
                                      "1,234,567.89", "42", "0.3", ativo, "com espaços"}));
}

TEST_P(PorFormato, DatasNoSistema1904) {
  const auto m = matrizDaPlanilha(fixture("datas1904." + GetParam()), "", "");
  // The call passes no date system, so the reader has to find it in the workbook. Serials taken
  // for the 1900 system would come out about four years early.
  EXPECT_EQ(m.linhas, (Linhas{{"data"}, {"1904-01-01"}, {"1905-01-01 12:00:00"}}));
}

TEST_P(PorFormato, OrigemPorCaminho) {
  ConfigOrigem c;
  c.formato = "planilha";
  c.caminho = caminhoFixture("casos." + GetParam());
  auto o = lerOrigem(c);
  EXPECT_EQ(o->cabecalhos(), (std::vector<std::string>{"Contato", "Contato", "Contato", "Nome"}));
  // The sheet has three rows; the first serves as the header by default and is not counted.
  EXPECT_EQ(o->info().totalLinhas, 2u);
  EXPECT_FALSE(o->info().estimado);
  EXPECT_EQ(o->info().encoding, "n/a");
  EXPECT_EQ(o->info().nome, "casos." + GetParam());
  EXPECT_EQ(o->info().tamanho, fixture("casos." + GetParam()).size());
  EXPECT_EQ(o->info().abas, (std::vector<std::string>{"Mesclas", "Deslocada", "Formatos"}));
  const auto linhas = o->amostra(10);
  ASSERT_EQ(linhas.size(), 2u);
  EXPECT_EQ(linhas[0][0], "Turma A");
  EXPECT_EQ(linhas[1][0], "Turma A");
  o->fechar();
  // After closing, a sample is empty rather than an error.
  EXPECT_TRUE(o->amostra(10).empty());
}

// A format added here needs its own casos and datas1904 fixtures, and the tests that branch on the
// extension need an entry for it where it differs.
INSTANTIATE_TEST_SUITE_P(Formatos, PorFormato, ::testing::Values("xlsx", "xlsb", "ods", "xls"));

// The configuration comes by value, so the format and path set here do not reach the caller's
// copy, which the tests go on changing between calls.
std::unique_ptr<Origem> abrir(const std::string& arquivo, ConfigOrigem c) {
  c.formato = "planilha";
  c.caminho = caminhoFixture(arquivo);
  return lerOrigem(c);
}

TEST(PlanilhaOrigem, PularFimRemoveALinhaEmBrancoFinalENaoADeCima) {
  ConfigOrigem c;
  c.aba = "Deslocada";
  // Blank rows are kept so that the last one is there to be counted. pularFim = 1 then removes
  // that row and not Bia's, and pularApos = 1 drops Ana's, the first after the header.
  c.ignorarVazias = false;
  auto todas = abrir("casos.xlsx", c);
  EXPECT_EQ(todas->amostra(10), (Linhas{{"1", "Ana", ""}, {"2", "Bia", "Recife"}, {"", "", ""}}));
  c.pularFim = 1;
  auto semFim = abrir("casos.xlsx", c);
  EXPECT_EQ(semFim->amostra(10), (Linhas{{"1", "Ana", ""}, {"2", "Bia", "Recife"}}));
  c.pularApos = 1;
  EXPECT_EQ(abrir("casos.xlsx", c)->amostra(10), (Linhas{{"2", "Bia", "Recife"}}));
}

TEST(PlanilhaOrigem, AbaAusenteLeAPrimeiraSemMensagem) {
  ConfigOrigem c;
  c.aba = "Aba que sumiu";
  auto o = abrir("casos.xlsx", c);
  // A fourth header named "Nome" shows that the first sheet, Mesclas, was read in place of the
  // missing one.
  EXPECT_EQ(o->cabecalhos()[3], "Nome");
}

TEST(PlanilhaOrigem, IntervaloViraALinhaEColunaUm) {
  // B1:C3 of the merged sheet: the merged header still repeats; the far end past the used
  // range adds nothing.
  const auto m = matrizDaPlanilha(fixture("casos.xlsx"), "Mesclas", "B1:C3");
  EXPECT_EQ(m.linhas, (Linhas{{"Contato", "Contato"},
                              {"ana@exemplo.com.br", "11 98888-7777"},
                              {"bia@exemplo.com.br", "11 97777-6666"}}));
  // Lower case and dollar signs are accepted. D3 holds Ana's name; although the range runs on to
  // AZ9999, the result stops at the used range, whose last row is the blank one.
  const auto largo = matrizDaPlanilha(fixture("casos.xlsx"), "Deslocada", "$d$3:AZ9999");
  EXPECT_EQ(largo.linhas, (Linhas{{"Ana", ""}, {"Bia", "Recife"}, {"", ""}}));
  // A range that starts before the used range keeps its blank leading column.
  const auto antes = matrizDaPlanilha(fixture("casos.xlsx"), "Deslocada", "B2:C3");
  EXPECT_EQ(antes.linhas, (Linhas{{"", "codigo"}, {"", "1"}}));
}

TEST(PlanilhaOrigem, CabecalhoVazioViraColunaN) {
  FolhaPlanilha f{
      "Dados",
      {{std::string("nome"), std::string("cpf"), std::string("email"), std::string(""),
        std::string("cidade")},
       {std::string("Ana"), std::string("1"), std::string("a@x"), std::string("x"), std::string("Recife")}},
      {}};
  ConfigOrigem c;
  c.formato = "planilha";
  c.arquivo = ArquivoEmMemoria{std::make_shared<std::string>(gerarPlanilha({f})), "m.xlsx", 0};
  auto o = lerOrigem(c);
  // The generated name takes its number from the column's position, not from a count of blanks:
  // the fourth header is the only empty one and becomes "Coluna 4".
  EXPECT_EQ(o->cabecalhos(), (std::vector<std::string>{"nome", "cpf", "email", "Coluna 4", "cidade"}));
  EXPECT_EQ(o->info().nome, "m.xlsx");

  // Zero means that there is no header row: all names are generated and the former header becomes
  // data, so the total rises to 2.
  c.linhaCabecalho = 0;
  auto semCabecalho = lerOrigem(c);
  EXPECT_EQ(semCabecalho->cabecalhos(),
            (std::vector<std::string>{"Coluna 1", "Coluna 2", "Coluna 3", "Coluna 4", "Coluna 5"}));
  EXPECT_EQ(semCabecalho->info().totalLinhas, 2u);

  // A header row past the end of the two-row sheet gives no names and no rows, but no exception
  // either.
  c.linhaCabecalho = 9;
  auto alem = lerOrigem(c);
  EXPECT_TRUE(alem->cabecalhos().empty());
  EXPECT_EQ(alem->info().totalLinhas, 0u);
}

TEST(PlanilhaOrigem, SemArquivo) {
  ConfigOrigem c;
  c.formato = "planilha";
  try {
    lerOrigem(c);
    // Reached only when lerOrigem returns normally, so a missing exception fails the test.
    FAIL();
  } catch (const ErroLeitura& e) {
    EXPECT_STREQ(e.what(), "Nenhum arquivo informado.");
  }
}

TEST(GerarPlanilha, AbasEmOrdemNomesCortadosTextosNumerosELarguras) {
  const std::string longo = "Relatório de erros da importação número 12345";
  std::vector<FolhaPlanilha> folhas{
      {"Primeira", {{std::string("texto"), 1.5}, {std::string("çã"), -2.0}}, {30, 12}},
      {longo, {{std::string("x")}}, {}},
  };
  const std::string bytes = gerarPlanilha(folhas);
  const auto abas = listarAbas(bytes);
  ASSERT_EQ(abas.size(), 2u);
  EXPECT_EQ(abas[0], "Primeira");
  // The cut counts characters and not bytes: these 31 take 34 bytes in UTF-8, as ó, ç and ã need
  // two each. Cutting at 31 bytes would end the name earlier.
  EXPECT_EQ(abas[1], "Relatório de erros da importaçã");  // 31 characters
  EXPECT_EQ(matrizDaPlanilha(bytes, "Primeira", "").linhas, (Linhas{{"texto", "1.5"}, {"çã", "-2"}}));
  // The widths land in the sheet's column list.
  ArquivoZip zip(bytes, 1 << 20);
  const std::string folha = zip.ler("xl/worksheets/sheet1.xml");
  // The pattern ends at the decimal point, so whatever fraction is stored after the requested
  // width does not matter.
  EXPECT_NE(folha.find("<col min=\"1\" max=\"1\" width=\"30."), std::string::npos) << folha.substr(0, 600);
  EXPECT_NE(folha.find("<col min=\"2\" max=\"2\" width=\"12."), std::string::npos);
}

// Short lists written by the npm "xlsx" package keep their Workbook stream in the compound
// file's mini stream, which FreeXL refused; each twin holds the same cells in a stream past
// 4,096 bytes (column widths on 256 columns make it long).
TEST(XlsPequena, LeAsMesmasLinhasQueAGemeaGrande) {
  struct Caso {
    const char* pequena;
    const char* grande;
    std::vector<std::string> abas;
  };
  const Caso casos[] = {
      {"pequena_uma_aba.xls", "grande_uma_aba.xls", {"Alunos"}},
      {"pequena_tres_abas.xls", "grande_tres_abas.xls", {"Alunos", "Turmas", "Pagamentos"}},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.pequena);
    const std::string pequena = fixture(c.pequena), grande = fixture(c.grande);
    // These two checks give the comparison its meaning: if both fixtures kept the stream in the
    // same place, equal rows would say nothing about the mini stream.
    ASSERT_TRUE(ArquivoCfb(pequena).noMiniFluxo("Workbook"));
    ASSERT_FALSE(ArquivoCfb(grande).noMiniFluxo("Workbook"));
    EXPECT_EQ(listarAbas(pequena), c.abas);
    EXPECT_EQ(listarAbas(grande), c.abas);
    for (const auto& aba : c.abas)
      EXPECT_EQ(matrizDaPlanilha(pequena, aba, "").linhas, matrizDaPlanilha(grande, aba, "").linhas) << aba;
  }
  // Equal, and right: texts, dates as dates, numbers by their format, booleans.
  const std::string tres = fixture("pequena_tres_abas.xls");
  const auto alunos = matrizDaPlanilha(tres, "Alunos", "").linhas;
  ASSERT_EQ(alunos.size(), 6u);
  EXPECT_EQ(alunos[0], (std::vector<std::string>{"Nome", "CPF", "Nascimento", "Mensalidade", "Parcelas"}));
  EXPECT_EQ(alunos[1],
            (std::vector<std::string>{"Ana Lima", "123.456.789-09", "2000-02-01", "1,234.50", "10"}));
  EXPECT_EQ(alunos[4], (std::vector<std::string>{"Dani Alves", "529.982.247-25", "1998-03-09", "-15", "6"}));
  EXPECT_EQ(matrizDaPlanilha(tres, "Turmas", "").linhas,
            (Linhas{{"Código", "Curso", "Início", "Valor do contrato"},
                    {"101", "Direito", "2026-02-02", "15000"},
                    {"102", "Medicina", "2026-08-03", "48000.75"}}));
  EXPECT_EQ(matrizDaPlanilha(tres, "Pagamentos", "").linhas[2],
            (std::vector<std::string>{"Bia Souza", "2026-01-11", "89.99", "Não"}));
}

// The container the small stream is handed over in reads back as it went in: ordinary sectors,
// the content first, zero bytes up to the mini-stream cutoff; a stream needing more than one
// FAT sector too.
TEST(XlsPequena, FluxoReembaladoLeDeVolta) {
  // The sizes lie on both sides of the 4096 cutoff and on it. In 512-byte sectors, 70000 bytes
  // take 137 of them, more than the 128 that one FAT sector can list.
  for (std::size_t tamanho :
       {std::size_t{0}, std::size_t{100}, std::size_t{4095}, std::size_t{4096}, std::size_t{70000}}) {
    std::string conteudo(tamanho, '\0');
    // Letters contain no zero byte, so content cannot pass for padding. As 512 is not a multiple
    // of 26, neighbouring sectors differ and a swap would show.
    for (std::size_t i = 0; i < tamanho; ++i) conteudo[i] = static_cast<char>('a' + i % 26);
    const auto cfb = cfbComUmFluxo("Workbook", conteudo);
    ASSERT_TRUE(cfb);
    const ArquivoCfb lido(*cfb);
    EXPECT_FALSE(lido.noMiniFluxo("Workbook"));
    const auto fluxo = lido.ler("Workbook");
    ASSERT_TRUE(fluxo);
    // A stream below the cutoff would belong in the mini stream, so 100 bytes read back as 4096,
    // while 70000 keep their length.
    EXPECT_EQ(fluxo->size(), std::max<std::size_t>(tamanho, 4096)) << tamanho;
    EXPECT_EQ(fluxo->substr(0, tamanho), conteudo);
    EXPECT_EQ(fluxo->find_first_not_of('\0', tamanho), std::string::npos);
  }
}

// FreeXL reads from a path: the workbook passes through a temporary file, which no reading
// leaves behind, whether it succeeds or fails.
TEST(XlsPequena, ArquivoTemporarioNaoFica) {
  // The process id keeps test processes running at the same time out of each other's folder, which
  // the is_empty check below depends on.
  const auto pasta =
      std::filesystem::temp_directory_path() / ("quarvo-teste-tmp-" + std::to_string(::getpid()));
  std::filesystem::create_directories(pasta);
  const char* antes = std::getenv("TMPDIR");
  // The value is copied because setenv may invalidate the pointer that getenv returned; afterwards
  // antes only tells whether the variable was set.
  const std::string tmpAntes = antes ? antes : "";
  ::setenv("TMPDIR", pasta.c_str(), 1);
  EXPECT_EQ(matrizDaPlanilha(fixture("pequena_uma_aba.xls"), "", "").linhas.size(), 6u);
  EXPECT_EQ(matrizDaPlanilha(fixture("casos.xls"), "Formatos", "").linhas.size(), 2u);
  std::string quebrada = fixture("pequena_tres_abas.xls");
  // Offset 0x30 of the header holds the first directory sector, here set to 240 in little-endian
  // order. The explicit length of 4 is needed, as the string would otherwise end at its first zero
  // byte.
  quebrada.replace(0x30, 4, std::string("\xF0\x00\x00\x00", 4));  // directory past the end
  EXPECT_THROW(matrizDaPlanilha(quebrada, "", ""), ErroPlanilha);
  EXPECT_TRUE(std::filesystem::is_empty(pasta));
  // The checks above use EXPECT, so a failed one still reaches this restoration. A variable that
  // was unset before is removed again, not left empty.
  if (antes)
    ::setenv("TMPDIR", tmpAntes.c_str(), 1);
  else
    ::unsetenv("TMPDIR");
  std::filesystem::remove_all(pasta);
}

}  // namespace
}  // namespace quarvo::leitura
