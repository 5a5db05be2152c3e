// OpenDocument content as writers other than the fixtures' may spell it: the markup a sheet
// reader can get wrong (references, spacing elements, attribute order and quotes, prefixes,
// comments and nested tables, repeats at the sheet's end), pieces of markup cut where the
// part arrives in pieces, and content that is not well-formed.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "nucleo/leitura/planilha.h"
#include "planilha_apoio.h"

namespace quarvo::leitura {
namespace {

using Linhas = std::vector<std::vector<std::string>>;

// Every literal but the last ends in a space, because adjacent literals are joined and the
// attributes would otherwise run together. The last has none, since the callers close the tag
// right after it.
const std::string kDeclaracoes =
    R"(xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0" )"
    R"(xmlns:table="urn:oasis:names:tc:opendocument:xmlns:table:1.0" )"
    R"(xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0" )"
    R"(xmlns:calcext="urn:org:documentfoundation:names:experimental:calc:xmlns:calcext:1.0" )"
    R"(xmlns:dc="http://purl.org/dc/elements/1.1/" )"
    R"(xmlns:draw="urn:oasis:names:tc:opendocument:xmlns:drawing:1.0")";

// Packs `conteudo` byte for byte as content.xml beside the mimetype entry. Nothing is checked or
// escaped here, so the tests can also pass in broken XML.
std::string ods(const std::string& conteudo) {
  return teste::montarZip(
      {{"mimetype", "application/vnd.oasis.opendocument.spreadsheet"}, {"content.xml", conteudo}});
}

// A workbook whose spreadsheet body is `tabelas`.
std::string odsCom(const std::string& tabelas) {
  return ods("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<office:document-content " + kDeclaracoes +
             "><office:body><office:spreadsheet>" + tabelas +
             "</office:spreadsheet></office:body></office:document-content>");
}

// `nome` goes into the attribute as markup, not as plain text: a sheet to be called "A & B" has to
// be passed as "A &amp; B".
std::string tabela(const std::string& nome, const std::string& linhas) {
  return "<table:table table:name=\"" + nome + "\">" + linhas + "</table:table>";
}

// `p` is also markup, which lets a case put references, child elements or a stray closing tag
// inside the paragraph.
std::string celulaTexto(const std::string& p) {
  return "<table:table-cell office:value-type=\"string\"><text:p>" + p + "</text:p></table:table-cell>";
}

std::string linha(const std::string& celulas) {
  return "<table:table-row>" + celulas + "</table:table-row>";
}

// Returns the message of the reading error. An exception of another kind passes through and fails
// the test by itself.
std::string erroDe(const std::string& bytes) {
  try {
    matrizDaPlanilha(bytes, "", "");
  } catch (const ErroLeitura& e) {
    return e.what();
  }
  // A text that no error message matches, so content wrongly accepted shows up as a failed
  // comparison.
  return "(sem erro)";
}

// `esperado` holds the cells after repeats are expanded, so it can be longer than the number of
// cell elements in `celulas`.
struct CasoTexto {
  const char* nome;
  std::string celulas;  // one row
  std::vector<std::string> esperado;
};

// Each case is one row of a sheet named A, and the whole matrix is compared, so an extra row or
// column fails too. The typed attribute wins over the displayed text: the date cell shows 31/12
// but reads 2026-12-31. A float with no paragraph reads as empty even though it has a value.
TEST(PlanilhaOds, TextoDaCelula) {
  // A space element counts as one space when its count is absent or 0, so "espacos" gives one,
  // three and one. An empty paragraph still adds its line break, hence the blank line in
  // "paragrafos". In an attribute, a literal tab becomes a space, as XML prescribes, while the
  // reference &#10; stays a line break. The text of an annotation, a shape or a nested table must
  // not leak into the cell around it, and the nested rows must not become rows of the sheet.
  const std::vector<CasoTexto> casos = {
      {"referencias",
       celulaTexto("a &amp; b &lt;c&gt; &quot;d&quot; &apos;e&apos; &#233;&#xE7;&#x1F600;"),
       {"a & b <c> \"d\" 'e' éç😀"}},
      {"espacos", celulaTexto("a<text:s/>b<text:s text:c=\"3\"/>c<text:s text:c='0'/>d"), {"a b   c d"}},
      {"tab e quebra", celulaTexto("x<text:tab/>y<text:line-break/>z"), {"x\ty\nz"}},
      {"paragrafos",
       "<table:table-cell><text:p>um</text:p><text:p/><text:p>três</text:p></table:table-cell>",
       {"um\n\ntrês"}},
      {"spans aninhados",
       celulaTexto("a<text:span text:style-name=\"T1\">b<text:span>c<text:s/></text:span>d</text:span>"
                   "<text:a xlink:href=\"x\">e</text:a>f"),
       {"abc def"}},
      {"comentario, instrucao e CDATA",
       celulaTexto("a<!-- nota <b> -->b<?pi x?>c<![CDATA[<d>&amp;]]>"),
       {"abc<d>&amp;"}},
      {"fim de linha", celulaTexto("a\r\nb\rc"), {"a\nb\nc"}},
      {"valor em atributo",
       R"(<table:table-cell office:value-type="string" office:string-value="a&#10;b&amp;c	d"/>)",
       {"a\nb&c d"}},
      // Attribute order, quotes and the value type another vocabulary repeats.
      {"atributos em qualquer ordem",
       R"(<table:table-cell calcext:value-type='string' office:date-value="2026-12-31" )"
       R"(table:number-columns-repeated = '2' office:value-type = "date"><text:p>31/12</text:p>)"
       R"(</table:table-cell>)",
       {"2026-12-31", "2026-12-31"}},
      {"booleano e tipo sem texto",
       R"(<table:table-cell office:boolean-value="true" office:value-type="boolean"><text:p>VERDADEIRO</text:p>)"
       R"(</table:table-cell><table:table-cell office:value-type="float" office:value="3"/>)"
       R"(<table:table-cell><text:p>x</text:p></table:table-cell>)",
       {"Sim", "", "x"}},
      // A comment and a shape anchored to the cell are not what the cell shows.
      {"anotacao e forma",
       "<table:table-cell office:value-type=\"string\"><office:annotation><dc:creator>Ana</dc:creator>"
       "<text:p>nota</text:p></office:annotation><draw:frame><draw:text-box><text:p>caixa</text:p>"
       "</draw:text-box></draw:frame><text:p>valor</text:p></table:table-cell>",
       {"valor"}},
      {"tabela dentro da celula",
       "<table:table-cell><text:p>fora</text:p><table:table table:name=\"Sub\"><table:table-row>"
       "<table:table-cell><text:p>dentro</text:p></table:table-cell></table:table-row></table:table>"
       "</table:table-cell>" +
           celulaTexto("b"),
       {"fora", "b"}},
  };
  for (const auto& c : casos) {
    const auto m = matrizDaPlanilha(odsCom(tabela("A", linha(c.celulas))), "", "");
    // The braces make a matrix of exactly one row out of the expected cells.
    EXPECT_EQ(m.linhas, Linhas{c.esperado}) << c.nome;
    EXPECT_EQ(m.abas, std::vector<std::string>{"A"}) << c.nome;
  }
}

// Elements have to be matched by namespace URI, since no prefix here is the customary one. A
// default namespace does not apply to attributes, so the c of the space element has no namespace
// at all and must still give two spaces. The date cell also shows that the T between date and time
// is read as a space.
TEST(PlanilhaOds, PrefixosDeclaradosPeloArquivo) {
  // The same sheet written with other prefixes, and with the default namespace for text.
  const std::string conteudo =
      R"(<?xml version="1.0"?><o:document-content xmlns:o="urn:oasis:names:tc:opendocument:xmlns:office:1.0" )"
      R"(xmlns:t="urn:oasis:names:tc:opendocument:xmlns:table:1.0" )"
      R"(xmlns="urn:oasis:names:tc:opendocument:xmlns:text:1.0"><o:body><o:spreadsheet>)"
      R"(<t:table t:name="Lista"><t:table-row><t:table-cell o:value-type="string"><p>Ana<s c="2"/>Lima</p>)"
      R"(</t:table-cell><t:table-cell o:value-type="date" o:date-value="2026-01-02T10:30:00"><p>x</p>)"
      R"(</t:table-cell></t:table-row></t:table></o:spreadsheet></o:body></o:document-content>)";
  const auto m = matrizDaPlanilha(ods(conteudo), "", "");
  EXPECT_EQ(m.abas, std::vector<std::string>{"Lista"});
  EXPECT_EQ(m.linhas, (Linhas{{"Ana  Lima", "2026-01-02 10:30:00"}}));
}

// The rows declared in the second sheet add up to 1 + 2 + 1 + 1048571 + 1 = 1048576, and its wide
// rows to 16384 columns, the full size of a sheet. Only four rows of two cells may come out:
// trailing empty cells and rows are dropped, while repeats that hold a value are expanded.
TEST(PlanilhaOds, RepeticoesEMesclas) {
  const std::string corpo =
      tabela("Vazia", "") +
      tabela(
          "A &amp; B",
          "<table:table-column table:number-columns-repeated=\"1024\"/>" +
              linha(celulaTexto("h1") + celulaTexto("h2")) +
              "<table:table-row table:number-rows-repeated=\"2\">" +
              R"(<table:table-cell office:value-type="float" office:value="7" table:number-columns-repeated="2">)"
              "<text:p>7</text:p></table:table-cell>"
              R"(<table:table-cell table:number-columns-repeated="16382"/></table:table-row>)"
              // A value merged over two columns, its covered cell, then the customary
              // filler down to the sheet's end and across every column.
              R"(<table:table-row><table:table-cell table:number-columns-spanned="2" )"
              R"(table:number-rows-spanned="1" office:value-type="string"><text:p>m</text:p>)"
              R"(</table:table-cell><table:covered-table-cell/></table:table-row>)"
              R"(<table:table-row table:number-rows-repeated="1048571"><table:table-cell )"
              R"(table:number-columns-repeated="16384"/></table:table-row>)"
              R"(<table:table-row><table:table-cell table:number-columns-repeated="16384"/></table:table-row>)");
  const std::string b = odsCom(corpo);
  // The list keeps file order, includes the sheet without rows and gives names with their
  // references decoded.
  EXPECT_EQ(listarAbas(b), (std::vector<std::string>{"Vazia", "A & B"}));
  // The sheet is asked for by its decoded name, not as spelt in the markup.
  const auto m = matrizDaPlanilha(b, "A & B", "");
  EXPECT_EQ(m.linhas, (Linhas{{"h1", "h2"}, {"7", "7"}, {"7", "7"}, {"m", "m"}}));
  EXPECT_TRUE(matrizDaPlanilha(b, "Vazia", "").linhas.empty());
}

// The part reaches the scanner in pieces of 256 KiB: a reference, a line end, a UTF-8
// character or a tag cut at the seam must read as if whole. Row k of the sheet is placed so
// that the seam falls k bytes into it.
TEST(PlanilhaOds, MarcacaoCortadaEntrePedacos) {
  // One row with the pieces that are awkward to cut: an attribute list, a named and a numeric
  // reference, a CR LF pair, a two-byte character, an empty element and a CDATA section. It has to
  // read as a single cell, with CR LF giving one line break.
  const std::string alvo =
      linha(R"(<table:table-cell office:value-type="string" table:number-columns-repeated="1"><text:p>)"
            "a&amp;b\r\nç<text:s text:c=\"2\"/>&#x1F600;<![CDATA[<x>]]></text:p></table:table-cell>");
  // Has to follow the reader's piece size; with another value the copies of the row no longer line
  // up with the seams.
  constexpr std::size_t kPedaco = 256 * 1024;
  std::string conteudo = "<?xml version=\"1.0\"?><office:document-content " + kDeclaracoes +
                         "><office:body><office:spreadsheet><table:table table:name=\"A\">";
  // There is about one piece of content per byte of the row, some 50 MiB in total, so the space is
  // taken once instead of being regrown.
  conteudo.reserve((alvo.size() + 2) * kPedaco);
  // Each copy of the row sits one byte earlier relative to its seam than the copy before. The gap
  // is filled with an XML comment, which adds neither rows nor text to the result.
  for (std::size_t corte = 0; corte <= alvo.size(); ++corte) {
    const std::size_t inicioDaLinha = (corte + 1) * kPedaco - corte;
    conteudo.append("<!--").append(inicioDaLinha - conteudo.size() - 7, '.').append("-->").append(alvo);
  }
  conteudo += "</table:table></office:spreadsheet></office:body></office:document-content>";
  const auto linhas = matrizDaPlanilha(ods(conteudo), "", "").linhas;
  // One row per copy. With a row lost or split, the index printed by the loop below would no
  // longer name the copy that failed, so the test stops here.
  ASSERT_EQ(linhas.size(), alvo.size() + 1);
  for (std::size_t corte = 0; corte < linhas.size(); ++corte)
    EXPECT_EQ(linhas[corte], std::vector<std::string>{"a&b\nç  😀<x>"}) << corte;

  // Markup and text longer than a piece.
  const std::string longo(600 * 1024, 'x');
  // 600 KiB is more than two pieces, so the attribute value and the text each cross at least two
  // seams. The value type comes after the long attribute and is found only if the scanner gets
  // past it whole.
  const std::string b = odsCom(tabela(
      "A", linha("<table:table-cell table:style-name=\"" + longo +
                 "\" office:value-type=\"string\"><text:p>" + longo + "</text:p></table:table-cell>")));
  const auto m = matrizDaPlanilha(b, "", "");
  // Stops the test before the first row is indexed.
  ASSERT_EQ(m.linhas.size(), 1u);
  EXPECT_EQ(m.linhas[0][0], longo);
}

// Each case breaks one rule of well-formed XML, except the document type, which is refused
// although the rest of the content is sound and its entity is never used.
TEST(PlanilhaOds, ConteudoMalFormadoFalhaComMensagem) {
  const std::string corpo = tabela("A", linha(celulaTexto("ok")));
  // `motivo` is only a part of the expected message; the fixed beginning is checked apart from it.
  struct Caso {
    const char* nome;
    std::string conteudo;
    std::string motivo;
  };
  const std::string raiz = "<office:document-content " + kDeclaracoes + "><office:body><office:spreadsheet>";
  const std::string fimRaiz = "</office:spreadsheet></office:body></office:document-content>";
  const std::vector<Caso> casos = {
      {"tags trocadas", raiz + tabela("A", linha(celulaTexto("a</text:span>"))) + fimRaiz,
       "tags que não se correspondem, linha 1"},
      {"entidade desconhecida", raiz + tabela("A", linha(celulaTexto("&nbsp;"))) + fimRaiz,
       "entidade não definida, linha 1"},
      {"caractere proibido", raiz + tabela("A", linha(celulaTexto("&#1;"))) + fimRaiz,
       "referência a caractere inválido"},
      {"cortado", raiz + corpo, "documento incompleto"},
      {"vazio", "", "nenhum elemento"},
      {"tipo de documento", "<!DOCTYPE x [<!ENTITY e \"y\">]>\n" + raiz + corpo + fimRaiz,
       "declaração de tipo de documento"},
      {"utf-8 invalido", raiz + tabela("A", linha(celulaTexto("\xC3("))) + fimRaiz, "UTF-8"},
      {"nome de aba em utf-8 invalido", raiz + tabela("\xFF", "") + fimRaiz, "UTF-8"},
      {"depois da raiz", raiz + corpo + fimRaiz + "<x/>", "conteúdo após o elemento raiz"},
      {"atributo sem aspas", raiz + "<table:table table:name=A/>" + fimRaiz, "valor de atributo sem aspas"},
      {"linha do erro",
       "<?xml version=\"1.0\"?>\n" + raiz + "\n\n" + tabela("A", linha(celulaTexto("&x;"))) + fimRaiz,
       "linha 4"},
  };
  for (const auto& c : casos) {
    const std::string msg = erroDe(ods(c.conteudo));
    // Searching backwards from position 0 can match only at the start, so this is a test for the
    // prefix.
    EXPECT_EQ(msg.rfind("A planilha está corrompida: a parte content.xml não é um XML válido (", 0), 0u)
        << c.nome << ": " << msg;
    EXPECT_NE(msg.find(c.motivo), std::string::npos) << c.nome << ": " << msg;
  }
  // Listing the sheets reads the same markup and fails the same way.
  EXPECT_THROW(listarAbas(ods(raiz + corpo)), ErroPlanilha);
}

}  // namespace
}  // namespace quarvo::leitura
