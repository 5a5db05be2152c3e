/*
 * Checks how JSON text becomes table rows, from single values up to whole sources. The first tests
 * flatten one value into pairs of column and text with achatarRegistro or achatarLinhaJson, and
 * find the array that holds the records with localizarArray. The later ones go through lerOrigem,
 * take the headers and then blocks of rows, and expect the same result from a file on disk as from
 * text in memory. Pairs are compared in order, so the order in which columns appear is part of the
 * contract. Broken JSON is expected as ErroLeitura, except in JSON Lines, where the bad line is
 * dropped and reading goes on.
 */
#include "nucleo/leitura/leitor_json.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <random>

#include "apoio_leitura.h"
#include "nucleo/comum/numero.h"
#include "nucleo/comum/texto.h"

using namespace quarvo::leitura;
using namespace quarvo::leitura::teste;
using V = std::vector<std::string>;
using Linhas = std::vector<Linha>;
using Pares = std::vector<std::pair<std::string, std::string>>;

namespace {

// Gives the text of the ErroLeitura thrown on opening, or an empty string if the source opens.
// Another exception type is not caught here and fails the calling test.
std::string mensagemDe(const ConfigOrigem& c) {
  try {
    lerOrigem(c);
  } catch (const ErroLeitura& e) {
    return e.what();
  }
  return "";
}

}  // namespace

// Nested keys join with a dot. An array of plain values becomes one cell joined by ", ", but a
// single object or array inside it switches the whole array to indexed columns, as in misto[0],
// misto[1].a, misto[2]. An empty array still gives an empty cell, while an empty object gives no
// pair. A repeated key keeps its last value.
TEST(AchatarRegistro, ColunasPorCaminho) {
  struct Caso {
    const char* json;
    Pares esperado;
  };
  const Caso casos[] = {
      {R"({"nome":"Ana","ativo":true,"end":{"cidade":"X"},"fones":["1","2"]})",
       {{"nome", "Ana"}, {"ativo", "Sim"}, {"end.cidade", "X"}, {"fones", "1, 2"}}},
      {R"({"a":false,"b":null,"c":1.50,"d":1e21,"e":-0,"f":12345678901234567890})",
       {{"a", "Não"}, {"b", ""}, {"c", "1.5"}, {"d", "1e+21"}, {"e", "0"}, {"f", "12345678901234567000"}}},
      {R"({"itens":[{"nome":"x"},{"nome":"y","q":2}]})",
       {{"itens[0].nome", "x"}, {"itens[1].nome", "y"}, {"itens[1].q", "2"}}},
      {R"({"misto":[1,{"a":2},null]})", {{"misto[0]", "1"}, {"misto[1].a", "2"}, {"misto[2]", ""}}},
      {R"({"vazio":[],"nulos":[null,1,null],"obj":{}})", {{"vazio", ""}, {"nulos", ", 1, "}}},
      {R"({"m":[[1,2],[3]]})", {{"m[0]", "1, 2"}, {"m[1]", "3"}}},
      {R"("texto solto")", {{"", "texto solto"}}},
      {R"([1,"a",true])", {{"", "1, a, Sim"}}},
      {"null", {}},
      {R"({"a":1,"a":2})", {{"a", "2"}}},
      {R"({"esc":"a\"b\u00e9\n"})", {{"esc", "a\"bé\n"}}},
  };
  for (const auto& c : casos) EXPECT_EQ(achatarRegistro(c.json), c.esperado) << c.json;
}

// Integer literals get the same text as the double they read as, at the edge of the exact
// range, past it, beyond 64 bits and at random.
TEST(AchatarRegistro, InteirosComoOTextoDoDouble) {
  std::vector<std::string> literais = {"0",
                                       "-0",
                                       "7",
                                       "-7",
                                       "9007199254740991",
                                       "9007199254740992",
                                       "9007199254740993",
                                       "-9007199254740992",
                                       "-9007199254740993",
                                       "9223372036854775807",
                                       "-9223372036854775808",
                                       "18446744073709551615",
                                       "123456789012345678901234567890",
                                       "100000000000000000000",
                                       "1000000000000000000000"};
  // The fixed seed draws the same literals on each run, so a failure can be repeated.
  std::mt19937_64 gerador(5);
  for (int i = 0; i < 200; ++i) {
    // The shift of 0 to 62 bits keeps the sign and varies the magnitude; without it nearly all
    // draws would have 18 or 19 digits.
    const auto n = static_cast<std::int64_t>(gerador()) >> (gerador() % 63);
    literais.push_back(std::to_string(n));
  }
  for (const auto& l : literais) {
    // The expected text comes from strtod, so rounding is part of it: 9007199254740993 has no
    // exact double and reads as 9007199254740992.
    const Pares esperado = {{"n", quarvo::comum::textoDeNumero(std::strtod(l.c_str(), nullptr))}};
    EXPECT_EQ(achatarRegistro("{\"n\":" + l + "}"), esperado) << l;
  }
}

// The DOM parse the JSON Lines reader tries first gives the pairs of the on-demand walk, and
// refuses no line the walk takes but those the reader hands back to the walk.
TEST(LinhaJson, DomIgualAoPercursoSobDemanda) {
  using detalhe::CaminhoJson;
  // Fixed cases come first: valid records, bare values, broken syntax, bad escapes, raw control
  // characters and numbers out of range. The last entries probe nesting around a thousand levels;
  // the mixed one has 500 arrays, one object and 499 more arrays, which makes 1000.
  std::vector<std::string> linhas = {
      R"({"nome":"Ana","ativo":true,"end":{"cidade":"X","uf":null},"fones":["1","2"],"obs":null})",
      R"({"a":false,"b":null,"c":1.50,"d":1e21,"e":-0,"f":12345678901234567890,"g":-0.0,"h":5e-7})",
      R"({"i":9007199254740993,"j":-9223372036854775808,"k":18446744073709551615,"l":1E2})",
      R"({"itens":[{"nome":"x"},{"nome":"y","q":2}],"misto":[1,{"a":2},null,[3]]})",
      R"({"vazio":[],"nulos":[null,1,null],"obj":{},"m":[[1,2],[3]],"":{"":1}})",
      R"({"a":1,"a":2,"esc":"a\"b\u00e9\n\ud83d\ude00","t":"\t"})",
      R"("texto solto")",
      R"([1,"a",true])",
      "null",
      "7",
      "[]",
      "{}",
      R"({"big":123456789012345678901234567890})",
      R"({"a":1} x)",
      R"({"a":)",
      R"({"a":01})",
      R"({"a":1.})",
      R"({"a":1e400})",
      R"({"a":tru})",
      R"({"a":nul})",
      R"({"a":"\x"})",
      R"({"a":"\ud800"})",
      "{\"a\":\"tab\tcru\"}",
      "{\"a\":\"\x01\"}",
      R"({"a" 1})",
      R"([1,])",
      R"({"a":1,})",
      std::string(999, '[') + std::string(999, ']'),
      std::string(1001, '[') + std::string(1001, ']'),
      std::string(1100, '[') + std::string(1100, ']'),
      std::string(500, '[') + "{\"a\":" + std::string(499, '[') + "1" + std::string(499, ']') + "}" +
          std::string(500, ']'),
  };
  // Random values, some with one byte changed.
  std::mt19937 gerador(17);
  // The entries are JSON source text, quotes and escapes included, so they can be pasted into a
  // line as they are.
  const char* escalares[] = {"1",     "-0",   "2.50", "-1e-7", "1e21",       "9007199254740993", "true",
                             "false", "null", "\"\"", "\"é\"", "\"a\\\"b\"", "\"\\u00e9\\n\"",   "0.1"};
  const char* chaves[] = {"\"a\"", "\"b\"", "\"\"", "\"a.b\"", "\"ç\""};
  // A std::function is used because the lambda calls itself for nested values.
  std::function<std::string(int)> valor = [&](int profundidade) -> std::string {
    // From depth 4 on only scalars are drawn. This ends the recursion and limits a random line to
    // four nested containers.
    const unsigned tipo = profundidade > 3 ? 2 : gerador() % 3;
    std::string v;
    if (tipo == 0) {
      v = "{";
      // Up to three members with keys from a list of five, so repeated and empty keys turn up
      // often.
      for (unsigned k = 0, n = gerador() % 4; k < n; ++k)
        v += (k ? "," : "") + std::string(chaves[gerador() % std::size(chaves)]) + ":" +
             valor(profundidade + 1);
      return v + "}";
    }
    if (tipo == 1) {
      v = "[";
      for (unsigned k = 0, n = gerador() % 4; k < n; ++k) v += (k ? "," : "") + valor(profundidade + 1);
      return v + "]";
    }
    return escalares[gerador() % std::size(escalares)];
  };
  for (int i = 0; i < 3000; ++i) {
    std::string l = valor(0);
    // About one line in five gets a byte overwritten, mostly with a structural character. The
    // modulo is never by zero, since the shortest generated value has one character. The byte may
    // fall inside a two-byte letter and leave invalid UTF-8.
    if (gerador() % 5 == 0) l[gerador() % l.size()] = "{}[],:\" x1"[gerador() % 10];
    linhas.push_back(l);
  }
  int aceitas = 0;
  for (auto l : linhas) {
    // The reader hands lines over trimmed.
    const auto [a, b] = quarvo::comum::limitesSemEspaco(l);
    // The two limits are offsets, with b one past the last character kept.
    l = l.substr(a, b - a);
    const auto dom = detalhe::achatarLinhaJson(l, CaminhoJson::Dom);
    const auto sobDemanda = detalhe::achatarLinhaJson(l, CaminhoJson::SobDemanda);
    if (dom) {
      // Both sides are optionals, so this also fails when the walk refuses a line that the DOM
      // parse took.
      EXPECT_EQ(dom, sobDemanda) << l;
      ++aceitas;
    }
  }
  // Keeps the comparison above from passing on too few lines: about 2400 of the 3000 random ones
  // stay unchanged and valid.
  EXPECT_GT(aceitas, 2000);
  // Refused by the DOM parse, taken by the walk: the reader keeps the walk's row.
  const auto grande =
      detalhe::achatarLinhaJson(R"({"big":123456789012345678901234567890})", CaminhoJson::SobDemanda);
  // Stops the test here if there is no value, since the next line dereferences it.
  ASSERT_TRUE(grande);
  EXPECT_EQ(*grande, (Pares{{"big", "1.2345678901234568e+29"}}));
}

// Calls achatarRegistro directly, where a fault surfaces as an exception and not as a skipped row.
TEST(AchatarRegistro, JsonInvalidoEProfundo) {
  for (const char* ruim : {"{", "[1,,2]", "{\"a\" 1}", "[1] x", "tru", ""}) {
    try {
      achatarRegistro(ruim);
      // Reached only when nothing was thrown. It records the failure without leaving the loop, so
      // the remaining inputs are still tried.
      ADD_FAILURE() << ruim;
    } catch (const ErroLeitura& e) {
      // Searching backwards from position 0 can match only at the start, so this is a prefix test;
      // the detail after the prefix is left open.
      EXPECT_EQ(std::string(e.what()).rfind("JSON inválido: ", 0), 0u) << e.what();
    }
  }
  // Depth has to end in an error: recursing once per level without a limit could exhaust the stack
  // and kill the process.
  const std::string fundo = std::string(100000, '[') + std::string(100000, ']');
  EXPECT_THROW(achatarRegistro(fundo), ErroLeitura);
  // The same depth through objects, since a limit kept only for arrays would miss it.
  const std::string objetos = [] {
    std::string s;
    for (int i = 0; i < 100000; ++i) s += "{\"a\":";
    s += "1";
    for (int i = 0; i < 100000; ++i) s += "}";
    return s;
  }();
  EXPECT_THROW(achatarRegistro(objetos), ErroLeitura);
}

// The result is the list of steps to the array: an empty list means the root itself, and nullopt
// means no array was found.
TEST(LocalizarArray, CaminhoEMaiorArray) {
  using Rota = std::optional<V>;
  struct Caso {
    const char* json;
    const char* caminho;
    Rota esperado;
  };
  // Empty steps in a path are dropped, so ".dados..registros." works like "dados.registros". A
  // step into an array is an index without leading zeros: "1" is taken, "01" is not. Without a
  // path, only the root and its direct members are candidates, and they must hold records: itens
  // with two objects wins over tags with three strings.
  const Caso casos[] = {
      {R"([{"a":1}])", "", V{}},
      {R"({"dados":{"registros":[{"a":1}]}})", "dados.registros", V{"dados", "registros"}},
      {R"({"dados":{"registros":[{"a":1}]}})", "", std::nullopt},  // not at the top: needs the path
      {R"({"dados":{"registros":[{"a":1}]}})", ".dados..registros.", V{"dados", "registros"}},
      {R"({"total":3,"itens":[{"a":1},{"a":2}],"tags":["x","y","z"]})", "", V{"itens"}},
      {R"({"a":[{"x":1}],"b":[{"x":1}]})", "", V{"a"}},  // equally long: the first
      {R"({"a":[{"x":1}],"b":[{"x":1},{"x":2}]})", "", V{"b"}},
      {R"({"a":[]})", "", std::nullopt},
      {R"({"a":{"b":1}})", "a.b", std::nullopt},
      {R"({"a":{"b":1}})", "a.b.c", std::nullopt},
      {R"({"l":[[{"x":1}],[{"x":2}]]})", "l.1", V{"l", "1"}},
      {R"({"l":[[{"x":1}]]})", "l.01", std::nullopt},
      {"42", "", std::nullopt},
  };
  for (const auto& c : casos)
    EXPECT_EQ(localizarArray(c.json, c.caminho), c.esperado) << c.json << " " << c.caminho;
}

TEST(LeitorJson, RegistrosEmLinhasNosDoisModos) {
  const std::string json =
      R"({"meta":{"n":2},"dados":{"registros":[{"nome":"Ana","end":{"uf":"PE"}},{"idade":30,"nome":"Bia"},{"nome":"Caio"}]}})";
  // One set of expectations serves both modes, so they cannot drift apart.
  for (bool arquivo : {true, false}) {
    SCOPED_TRACE(arquivo ? "arquivo" : "conteúdo");
    ArquivoTemp a(json, "x.json");
    ConfigOrigem c = arquivo ? configArquivo(a.caminho(), "json") : configConteudo(json, "json");
    c.caminhoArray = "dados.registros";
    // Drops the last record, which leaves Ana and Bia out of three.
    c.pularFim = 1;
    auto origem = lerOrigem(c);
    // Columns stand in order of first appearance: Ana brings nome and end.uf, then Bia adds idade,
    // although her record names idade before nome.
    EXPECT_EQ(origem->cabecalhos(), (V{"nome", "end.uf", "idade"}));
    // Blocks of one row make each record a separate read; cells a record lacks come out empty.
    EXPECT_EQ(lerTudo(*origem, 1), (Linhas{{"Ana", "PE", ""}, {"Bia", "", "30"}}));
    EXPECT_EQ(origem->info().totalLinhas, 2u);
    EXPECT_FALSE(origem->info().estimado);
    EXPECT_EQ(origem->info().tamanho, json.size());
    EXPECT_EQ(origem->info().formato, "json");
    EXPECT_EQ(origem->info().encoding, "utf-8");
    // After closing, a read returns no rows and does not throw.
    origem->fechar();
    EXPECT_TRUE(origem->lerBloco(0, 5).empty());
  }
}

// Each element is flattened as a record of its own, so the inner [2,3] is one cell and null is an
// empty one.
TEST(LeitorJson, ArrayDeEscalaresVaiParaAColunaSemNome) {
  auto origem = lerOrigem(configConteudo("[1, \"a\", null, [2,3]]", "json"));
  EXPECT_EQ(origem->cabecalhos(), V{""});
  EXPECT_EQ(lerTudo(*origem), (Linhas{{"1"}, {"a"}, {""}, {"2, 3"}}));
}

TEST(LeitorJson, Mensagens) {
  EXPECT_EQ(mensagemDe(configConteudo("{\"a\":", "json")).rfind("JSON inválido: ", 0), 0u);
  EXPECT_EQ(mensagemDe(configConteudo("{\"a\":1}", "json")),
            "Nenhum array de registros encontrado. Informe o caminho do array (ex.: dados.registros).");
  ConfigOrigem semArquivo;
  semArquivo.formato = "json";
  EXPECT_EQ(mensagemDe(semArquivo), "Nenhum arquivo informado.");
  // A fault after the array of records still makes the text invalid.
  EXPECT_EQ(mensagemDe(configConteudo("{\"r\":[{\"a\":1}],\"x\":[1,]}", "json")).rfind("JSON inválido: ", 0),
            0u);
  // Here the depth sits inside a record's field, below the array that is being located.
  const std::string fundo = "{\"r\":[{\"a\":" + std::string(100000, '[') + std::string(100000, ']') + "}]}";
  EXPECT_EQ(mensagemDe(configConteudo(fundo, "json")).rfind("JSON inválido: ", 0), 0u);
}

// Four lines give no row: the blank one, the unclosed object, the one with text after its value
// and the one nested too deep. The key extra of the unclosed object makes no column either. The
// last line counts although no line break ends it.
TEST(LeitorJsonLines, LinhaQuebradaEPulada) {
  const std::string texto =
      "{\"id\":1,\"nome\":\"Ana\"}\r\n"
      "\n"
      "   {\"id\":2,\"extra\":\"quebrada\"\n"
      "{\"id\":3,\"cidade\":\"Natal\"}  \n"
      "[1,2]\n"
      "{\"id\":4} lixo\n" +
      std::string(100000, '[') +
      "\n"
      "{\"id\":5}";
  for (bool arquivo : {true, false}) {
    SCOPED_TRACE(arquivo ? "arquivo" : "conteúdo");
    ArquivoTemp a(texto, "x.jsonl");
    auto origem = lerOrigem(arquivo ? configArquivo(a.caminho(), "jsonl") : configConteudo(texto, "jsonl"));
    EXPECT_EQ(origem->cabecalhos(), (V{"id", "nome", "cidade", ""}));
    EXPECT_EQ(
        lerTudo(*origem, 2),
        (Linhas{{"1", "Ana", "", ""}, {"3", "", "Natal", ""}, {"", "", "", "1, 2"}, {"5", "", "", ""}}));
    EXPECT_EQ(origem->info().tamanho, texto.size());
  }
}

// A file bigger than the reader's buffer: lines cross its ends, bad bytes and broken lines sit
// anywhere; the rows and the size in characters are those of the same text in content mode.
TEST(LeitorJsonLines, ArquivoMaiorQueOBufferIgualAoConteudo) {
  std::string texto;
  for (int i = 0; texto.size() < 700000; ++i) {
    const std::string id = std::to_string(i);
    // Seven kinds of line in rotation, of which only case 2 is broken and yields no row.
    switch (i % 7) {
      case 0:
        // The run of 0 to 96 letters varies the line length, so buffer ends fall at shifting
        // places, at times within the two-byte letter.
        texto += "{\"id\":" + id + ",\"nome\":\"Jos\xC3\xA9 " +
                 std::string(static_cast<std::size_t>(i % 97), 'x') + "\"}\n";
        break;
      case 1:
        texto += "{\"id\":" + id + ",\"obs\":\"ruim \xFF\xC3\"}\r\n";
        break;
      case 2:
        texto += "{\"id\":" + id + ",\"quebrada\":\n";
        break;
      case 3:
        texto += "  " + id + "  \n";
        break;
      default:
        texto +=
            "{\"id\":" + id + ",\"end\":{\"uf\":\"PE\",\"n\":" + id + ".5},\"tags\":[\"a\",true,null]}\n";
    }
  }
  ArquivoTemp a(texto, "x.jsonl");
  auto arquivo = lerOrigem(configArquivo(a.caminho(), "jsonl"));
  auto conteudo = lerOrigem(configConteudo(texto, "jsonl"));
  EXPECT_EQ(arquivo->cabecalhos(), conteudo->cabecalhos());
  // Content mode gives the reference in one large block, while the file is read in blocks of 1000,
  // so block size must not matter either.
  const Linhas esperado = lerTudo(*conteudo, 100000);
  // Guards against two equally short results counting as a match.
  ASSERT_GT(esperado.size(), 5000u);
  EXPECT_EQ(lerTudo(*arquivo, 1000), esperado);
  EXPECT_EQ(arquivo->info().tamanho, conteudo->info().tamanho);
}

// Records whose cells are all empty still make rows, also as the very first one.
TEST(LeitorJsonLines, RegistrosVazios) {
  // The second record yields no pairs at all, yet it keeps its row, padded to the two columns that
  // the other records bring.
  auto origem = lerOrigem(configConteudo("\"\"\n{}\n{\"a\":\"\"}\n", "jsonl"));
  EXPECT_EQ(origem->cabecalhos(), (V{"", "a"}));
  EXPECT_EQ(lerTudo(*origem), (Linhas{{"", ""}, {"", ""}, {"", ""}}));
}

// An empty file opens without an error and has neither columns nor rows.
TEST(LeitorJsonLines, ArquivoVazioNaoTemLinhas) {
  ArquivoTemp a("", "x.jsonl");
  auto origem = lerOrigem(configArquivo(a.caminho(), "jsonl"));
  EXPECT_TRUE(origem->cabecalhos().empty());
  EXPECT_EQ(origem->info().totalLinhas, 0u);
}
