/*
 * Checks how a source's settings are guessed from its name and first bytes: extension to format,
 * bytes to encoding, sampled lines to delimiter, header line and fixed-width layout. The first
 * tests feed each guess literal input; the DetectarConfigOrigem tests then run them together on
 * temporary files or in-memory bytes. The class-list test goes the whole way: detect, merge the
 * findings into the configuration, open the source and read its rows. Header lines are numbered
 * from 1, and 0 means there is none.
 */
#include "nucleo/leitura/deteccao.h"

#include <gtest/gtest.h>

#include "apoio/arquivos_exportados.h"
#include "apoio_leitura.h"
#include "nucleo/leitura/conteudo.h"
#include "nucleo/leitura/formatos.h"

using namespace quarvo::leitura;
using namespace quarvo::leitura::teste;
using V = std::vector<std::string>;

// Generated files are described with designated initializers naming only what a case sets.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

TEST(DetectarDelimitador, NotasPorMediaEVariancia) {
  struct Caso {
    V linhas;
    std::string esperado;
  };
  // A candidate scores its mean count per line divided by 1 + 8 times the variance. In the tab
  // case the tab scores 2 / (1 + 0) = 2 against about 0.128 for the comma. When no candidate
  // qualifies, as with no lines, blank lines or a single column, the answer falls back to ";".
  const Caso casos[] = {
      {{"a;b;c", "1;2;3", "4;5;6"}, ";"},
      {{"a,b;c", "1,2;3"}, ";"},  // both score 1 with no variance: ";" comes first
      // tab: 2 per line; comma 1,1,1,1,4: 1.6 / (1 + 8 * 1.44) ~ 0.128
      {{"a\tb\tc,", "a\tb\tc,", "a\tb\tc,", "a\tb\tc,", "a\tb\tc,,,,"}, "\t"},
      {{"uma coluna", "outra"}, ";"},
      {{}, ";"},
      {{"   ", ""}, ";"},
      {{"\"a;b\",c", "\"d;e\",f"}, ","},          // quoted delimiters are not counted
      {{"\"a\"\";b\",c", "\"d\"\";e\",f"}, ","},  // an escaped quote does not close the value
      {{"a|b|c", "d|e|f", "g|h|i"}, "|"},
      {{"a,b", "c", "d", "e"}, ";"},  // comma mean 0.25 < 0.5: passed over
  };
  for (const auto& c : casos)
    EXPECT_EQ(detectarDelimitador(c.linhas), c.esperado) << ::testing::PrintToString(c.linhas);
}

TEST(DetectarDelimitador, SoAsPrimeiras30LinhasNaoBrancasContam) {
  V linhas(30, "a;b");
  for (int i = 0; i < 40; ++i) linhas.push_back("a,b,c,d,e,f");
  EXPECT_EQ(detectarDelimitador(linhas), ";");
}

TEST(DetectarCabecalho, NotasDasLinhas) {
  struct Caso {
    V linhas;
    long long esperado;
  };
  const Caso casos[] = {
      // nome;cpf;nascimento scores 12, the data rows less
      {{"nome;cpf;nascimento", "Ana;123.456.789-09;01/02/2000", "Bia;987.654.321-00;03/04/2001"}, 1},
      {{"Relatório de alunos", "nome;cpf;nascimento", "Ana;123;01/02/2000"},
       2},                             // one-cell title passed over
      {{"", "nome;cpf", "Ana;1"}, 2},  // blank line counted
      {{"", "", "Relatório", "", "nome;email;cidade", "1;2;3"}, 5},
      {{"1;2;3", "4;5;6"}, 1},  // all numeric: the earlier wins the tie
      {{"x", "y"}, 1},          // nothing qualifies
      {{"a;a;a", "b;c;d"}, 2},  // distinct cells weigh
      {{"-1;2,5;3.0;x", "a;b"}, 2},
  };
  for (const auto& c : casos)
    EXPECT_EQ(detectarCabecalho(c.linhas, ";"), c.esperado) << ::testing::PrintToString(c.linhas);
}

TEST(PareceLarguraFixa, ComprimentosIguaisSemDelimitadorFirme) {
  // Each line is 16 characters long and holds no delimiter; the cases below break one condition at
  // a time.
  const V fixas = {"0001ANA       SP", "0002BRUNO     RJ", "0003CARLA     MG"};
  EXPECT_TRUE(pareceLarguraFixa(fixas));
  EXPECT_FALSE(pareceLarguraFixa({"0001ANA       SP", "0002BRUNO     RJ"}));            // fewer than 3
  EXPECT_FALSE(pareceLarguraFixa({"a;b;cccc", "d;e;ffff", "g;h;iiii"}));                // steady ";"
  EXPECT_FALSE(pareceLarguraFixa({"0001ANA SP", "0002BRUNO     RJ", "0003CARLA MG"}));  // lengths vary
  // All three lines are 7 characters long, but ";" occurs 1, 0 and 3 times, too unevenly to count
  // against fixed width.
  EXPECT_TRUE(pareceLarguraFixa({"a;b   x", "c     y", "d;e;f;z"}));                    // ";" not steady
}

// Case is ignored and the last extension decides, so a.b.csv is csv. A name without an extension
// falls back to txt_delimitado.
TEST(FormatoPorExtensao, PeloNome) {
  const std::pair<const char*, const char*> casos[] = {
      {"a.csv", "csv"},
      {"A.CSV", "csv"},
      {"x.xlsx", "planilha"},
      {"x.XLS", "planilha"},
      {"x.xlsm", "planilha"},
      {"x.xlsb", "planilha"},
      {"x.ods", "planilha"},
      {"x.json", "json"},
      {"x.jsonl", "jsonl"},
      {"x.NDJSON", "jsonl"},
      {"x.txt", "txt_delimitado"},
      {"x.ret", "txt_delimitado"},
      {"semextensao", "txt_delimitado"},
      {"a.b.csv", "csv"},
  };
  for (const auto& [nome, formato] : casos) EXPECT_EQ(formatoPorExtensao(nome), formato) << nome;
  // The table above tries eleven distinct extensions; this count covers the full list, so
  // accepting another one means updating it.
  EXPECT_EQ(extensoesAceitas().size(), 14u);
}

TEST(DetectarEncoding, MarcaUtf8EstritoOuWindows1252) {
  // The mark is a literal of its own because a \x escape takes in every hex digit that follows,
  // and a, b and c are hex digits.
  EXPECT_EQ(detectarEncoding("\xEF\xBB\xBF"
                             "abc"),
            "utf-8");
  EXPECT_EQ(detectarEncoding("\xFF\xFE"
                             "a\0"),
            "utf-16le");
  EXPECT_EQ(detectarEncoding("\xFE\xFF\0a"), "utf-16be");
  EXPECT_EQ(detectarEncoding("São Paulo"), "utf-8");
  EXPECT_EQ(detectarEncoding("S\xE3o Paulo"), "windows-1252");
  EXPECT_EQ(detectarEncoding(""), "utf-8");
  // A character cut by the 65,536-byte sample does not turn UTF-8 into windows-1252.
  std::string longo(65535, 'a');
  // "é" takes two bytes, so the sample ends after the first of them, at byte 65,536, with the
  // second still to come.
  longo += "é";
  EXPECT_EQ(detectarEncoding(longo), "utf-8");
  std::string invalidoNoFim(65535, 'a');
  // Here the lone lead byte is byte 65,536 and the content ends with it. The sample looks just as
  // incomplete as before, but nothing was cut off, so it counts as invalid UTF-8. Telling the two
  // apart takes knowing whether content continues past the sample.
  invalidoNoFim += "\xE9";
  EXPECT_EQ(detectarEncoding(invalidoNoFim), "windows-1252");
}

TEST(DetectarConfigOrigem, ArquivosEscolhidos) {
  {
    // A .csv with equal-length lines is never switched to fixed width.
    ArquivoTemp a("aaaa\nbbbb\ncccc\ndddd\n", "x.csv");
    auto r = detectarConfigOrigem(configArquivo(a.caminho(), "csv"));
    EXPECT_FALSE(r.colunasPosicionais);
    EXPECT_EQ(r.delimitador, ";");
    EXPECT_EQ(r.linhaCabecalho, 1);
  }
  {
    std::string texto;
    // Blank columns shared by every line separate four fields: 0001, ANA, SP and 20240101. A .txt
    // file, unlike a .csv, may be switched to txt_posicional.
    for (int i = 0; i < 30; ++i) texto += "0001 ANA   SP 20240101\n";
    ArquivoTemp a(texto, "x.txt");
    auto r = detectarConfigOrigem(configArquivo(a.caminho(), "txt_delimitado"));
    EXPECT_EQ(r.formato, "txt_posicional");
    EXPECT_EQ(r.linhaCabecalho, 0);
    ASSERT_TRUE(r.colunasPosicionais);
    EXPECT_EQ(r.colunasPosicionais->size(), 4u);
  }
  {
    ArquivoTemp a("\n\nnome,cidade,uf\nAna,Recife,PE\nBia,Natal,RN\n", "x.txt");
    auto r = detectarConfigOrigem(configArquivo(a.caminho(), "txt_delimitado"));
    EXPECT_EQ(r.delimitador, ",");
    EXPECT_EQ(r.linhaCabecalho, 3);
  }
  {
    ArquivoTemp a("", "vazio.csv");
    auto r = detectarConfigOrigem(configArquivo(a.caminho(), "csv"));
    // An empty file leaves both settings unset, although detectarDelimitador answers ";" for an
    // empty list.
    EXPECT_FALSE(r.delimitador);
    EXPECT_FALSE(r.linhaCabecalho);
  }
  // Neither path exists, yet nothing is thrown: for these formats the header line follows from the
  // format alone.
  EXPECT_EQ(detectarConfigOrigem(configArquivo("/nao/existe.xlsx", "planilha")).linhaCabecalho, 1);
  EXPECT_EQ(detectarConfigOrigem(configArquivo("/nao/existe.json", "json")).linhaCabecalho, 0);
  // Content mode, windows-1252 bytes.
  auto r = detectarConfigOrigem(configConteudo("nome|cidade\nJo\xE3o|S\xE3o Paulo\n", "txt_delimitado"));
  EXPECT_EQ(r.delimitador, "|");
}

// Files shaped like real exports, each with its known delimiter and header line (0: none):
// quoted line breaks in the sample, titles above the header and totals below the data in files
// with decimal commas, files without a header; widths from 3 to 40, every delimiter,
// windows-1252 and a byte-order mark.
TEST(DetectarConfigOrigem, ArquivosExportadosComRespostaConhecida) {
  using quarvo::teste::PedidoArquivo;
  using quarvo::teste::Traco;
  // Designated initializers must follow the declaration order of the struct's fields; fields left
  // out keep their defaults.
  const PedidoArquivo casos[] = {
      {.delimitador = ';', .colunas = 8, .traco = Traco::comum, .semente = 1},
      {.delimitador = ',', .colunas = 3, .linhas = 40, .traco = Traco::comum, .crlf = false, .semente = 2},
      {.delimitador = '\t', .colunas = 40, .traco = Traco::comum, .encoding = "windows-1252", .semente = 3},
      {.delimitador = '|', .colunas = 12, .traco = Traco::comum, .encoding = "utf-8-bom", .semente = 4},
      {.delimitador = ';', .colunas = 8, .traco = Traco::quebra, .semente = 5},
      {.delimitador = '\t', .colunas = 20, .traco = Traco::quebra, .encoding = "windows-1252", .semente = 6},
      {.delimitador = ',', .colunas = 5, .traco = Traco::quebra, .crlf = false, .semente = 7},
      {.delimitador = ';', .colunas = 8, .traco = Traco::titulos, .semente = 8},
      {.delimitador = '|', .colunas = 3, .traco = Traco::titulos, .semente = 9},
      {.delimitador = ';', .colunas = 40, .traco = Traco::titulos, .encoding = "utf-8-bom", .semente = 10},
      {.delimitador = ';', .colunas = 6, .traco = Traco::rodape, .semente = 11},
      {.delimitador = '\t', .colunas = 10, .traco = Traco::rodape, .semente = 12},
      {.delimitador = ';', .colunas = 3, .traco = Traco::rodape, .encoding = "windows-1252", .semente = 13},
      {.delimitador = ';', .colunas = 8, .traco = Traco::semCabecalho, .semente = 14},
      {.delimitador = ',', .colunas = 4, .traco = Traco::semCabecalho, .crlf = false, .semente = 15},
      {.delimitador = '|',
       .colunas = 30,
       .traco = Traco::semCabecalho,
       .encoding = "utf-8-bom",
       .semente = 16},
      {.delimitador = '\t', .colunas = 3, .traco = Traco::semCabecalho, .semente = 17},
  };
  for (const auto& pedido : casos) {
    const auto arquivo = quarvo::teste::gerarArquivoExportado(pedido);
    // Tab and pipe files go through as txt_delimitado, where a switch to fixed width is possible,
    // so the check on colunasPosicionais matters most for them.
    const bool texto = pedido.delimitador == '\t' || pedido.delimitador == '|';
    ArquivoTemp a(arquivo.bytes, texto ? "exportado.txt" : "exportado.csv");
    const auto r = detectarConfigOrigem(configArquivo(a.caminho(), texto ? "txt_delimitado" : "csv"));
    SCOPED_TRACE(std::string(quarvo::teste::nomeDoTraco(pedido.traco)) + " semente " +
                 std::to_string(pedido.semente) + "\n" + arquivo.bytes.substr(0, 600));
    EXPECT_FALSE(r.colunasPosicionais);
    EXPECT_EQ(r.delimitador, arquivo.delimitador);
    EXPECT_EQ(r.linhaCabecalho, arquivo.linhaCabecalho);
  }
}

// A class list as spreadsheet programs export it: ";" between cells, a decimal comma in the
// amounts and, on the sixth row, a note holding a line break. Read as detected, it has the
// eight columns of its header on line 1.
TEST(DetectarConfigOrigem, ListaComValorDecimalEObservacaoEmDuasLinhas) {
  std::string texto = "Nome;CPF;E-mail;Celular;Nascimento;Curso;Valor;Observação\r\n";
  for (int i = 1; i <= 200; ++i) {
    const std::string n = std::to_string(i);
    // The base of 10000000000 keeps every CPF at 11 digits and needs a 64-bit literal. Cents are
    // padded to two digits: i = 6 gives 106,06. Each row therefore has seven ";" outside quotes
    // and one comma, which must not be taken for the delimiter.
    texto += "Aluno " + n + ";" + std::to_string(10000000000LL + i) + ";a" + n + "@x.com.br;(11) " +
             std::to_string(900000000 + i) + ";01/02/2000;Direito;" + std::to_string(100 + i) + "," +
             (i % 100 < 10 ? "0" : "") + std::to_string(i % 100) + ";" +
             (i == 6 ? "\"pagou em\r\nduas vezes\"" : "sem obs") + "\r\n";
  }
  ArquivoTemp a(texto, "alunos.csv");
  ConfigOrigem config = configArquivo(a.caminho(), "csv");
  const auto detectado = detectarConfigOrigem(config);
  EXPECT_EQ(detectado.delimitador, ";");
  EXPECT_EQ(detectado.linhaCabecalho, 1);
  // The findings take effect only once merged, so this has to come before lerOrigem.
  config = mesclarConfigOrigem(config, detectado);
  auto origem = lerOrigem(config);
  EXPECT_EQ(origem->cabecalhos(),
            (V{"Nome", "CPF", "E-mail", "Celular", "Nascimento", "Curso", "Valor", "Observação"}));
  // Asking for 300 rows shows that there are no extras: the file has 202 physical lines, but the
  // header and the quoted break leave 200 rows.
  const auto linhas = origem->amostra(300);
  ASSERT_EQ(linhas.size(), 200u);
  EXPECT_EQ(linhas[0], (V{"Aluno 1", "10000000001", "a1@x.com.br", "(11) 900000001", "01/02/2000", "Direito",
                          "101,01", "sem obs"}));
  // Index 5 is the row written with i = 6. The CRLF inside the quotes is read back as a single
  // line feed.
  EXPECT_EQ(linhas[5][7], "pagou em\nduas vezes");
}

TEST(AmostraDeLinhas, PrimeirasLinhasDoArquivoOuDoConteudo) {
  std::string texto;
  for (int i = 0; i < 80; ++i) texto += "linha " + std::to_string(i) + "\r\n";
  ArquivoTemp a(texto);
  const auto linhas = amostraDeLinhas(configArquivo(a.caminho()));
  // The sample stops at 50 of the 80 lines, and the CRLF endings are not part of the text.
  ASSERT_EQ(linhas.size(), 50u);
  EXPECT_EQ(linhas.front(), "linha 0");
  EXPECT_EQ(linhas.back(), "linha 49");
  const auto doConteudo = amostraDeLinhas(configConteudo("S\xE3o;Jo\xE3o\nx"));
  EXPECT_EQ(doConteudo, (V{"São;João", "x"}));
  // A configuration with neither path nor content gives an empty sample, while a path that cannot
  // be opened throws.
  EXPECT_TRUE(amostraDeLinhas(ConfigOrigem{}).empty());
  EXPECT_THROW(amostraDeLinhas(configArquivo("/nao/existe.csv")), ErroLeitura);
}
