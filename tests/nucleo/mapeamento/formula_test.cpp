/*
 * Checks that formulas over spreadsheet-like rows, and the cell conditions beside them, give exact
 * texts, values and error messages. Formula cases mostly run through a local helper that evaluates
 * against one shared header list and a row whose fields a test can override, turning a formula
 * error into ordinary text so that results and failures compare alike. Other tests call the
 * library directly to cover validation without a row, one compiled formula used from several
 * threads, and the conversions between text, number and boolean that the operators rest on.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "nucleo/comum/numero.h"

#include "nucleo/mapeamento/condicao.h"
#include "nucleo/mapeamento/formula.h"

using namespace quarvo::mapeamento;

namespace {

// The order matters: a numeric reference counts from 1 along this list, so {2} is Sobrenome and
// gives "Lima". It must stay aligned with the cells returned by Linha::celulas().
const std::vector<std::string> kCabecalhos = {"NOME",  "Sobrenome", "Qtd", "Preço", "status",
                                              "idade", "a",         "b",   "x"};

// A default row whose fields a test overrides one at a time. The fields are plain pointers, so
// whatever text they point to must stay alive until celulas() has copied it into strings.
struct Linha {
  const char* nome = "Ana";
  const char* sobrenome = "Lima";
  const char* qtd = "2";
  const char* preco = "10,50";
  const char* status = "ativo";
  const char* idade = "20";
  const char* a = "9";
  const char* b = "10";
  // Empty by default, so {x} serves as the blank cell in cases about missing values.
  const char* x = "";
  std::vector<std::string> celulas() const { return {nome, sobrenome, qtd, preco, status, idade, a, b, x}; }
};

// Only ErroFormula becomes text; another exception type would escape and fail the test. The prefix
// keeps an error apart from a formula that legitimately returns the same words.
std::string avaliar(std::string_view f, const Linha& l = {}) {
  try {
    return avaliarFormula(f, kCabecalhos, l.celulas());
  } catch (const ErroFormula& e) {
    return std::string("ERRO: ") + e.what();
  }
}

}  // namespace

TEST(Formula, OperadoresEConversoes) {
  struct Caso {
    const char* formula;
    Linha linha;
    const char* esperado;
  };
  Linha qtdVazia;
  qtdVazia.qtd = "";
  Linha inativo;
  inativo.status = "inativo";
  Linha menor;
  menor.idade = "17";
  // Negating text that holds no number gives "0", neither an error nor "-0".
  Linha xAbc;
  xAbc.x = "abc";
  Linha aDecimal;
  aDecimal.a = "1,5";
  Linha xPreenchido;
  xPreenchido.x = " y ";
  // Plus adds only when both sides look numeric, otherwise it joins: '10' + 5 is 15, but 'R$ 10' +
  // 1 is "R$ 101". Multiplication always needs numbers, so a quantity of "2" times "10,50" gives
  // 21. Division and remainder by zero yield 0, and a remainder keeps the sign of its left
  // operand, as in -7 % 3 = -1. Comparisons chain from the left: 'b' > 'a' is true, which then
  // counts as 1 against 0.
  const Caso casos[] = {
      {"{Nome} + ' ' + {Sobrenome}", {}, "Ana Lima"},  // {Nome} finds NOME
      {"{ nome }", {}, "Ana"},
      {"{Qtd} + {Qtd}", {}, "4"},
      {"{Qtd} + {Qtd}", qtdVazia, ""},  // empty is not numeric-looking: texts joined
      {"{idade} >= 18", {}, "Sim"},
      {"{idade} >= 18", menor, "Não"},
      {"{a} > {b}", {}, "Sim"},  // two cells: texts compared, "9" > "10"
      {"NUM({a}) > {b}", {}, "Não"},
      {"SE({status} == 'ATIVO'; 1; 0)", {}, "1"},
      {"SE({status} == 'ATIVO'; 1; 0)", inativo, "0"},
      {"SE({status} == 'ATIVO'; {Qtd} * {Preço}; 0)", {}, "21"},
      {"{2}", {}, "Lima"},
      {"{99}", {}, ""},
      {"{0}", {}, ""},
      {"{semcoluna}", {}, ""},
      {"10 / 0", {}, "0"},
      {"7 % 0", {}, "0"},
      {"-7 % 3", {}, "-1"},
      {"7 % -3", {}, "1"},
      {"-{x}", xAbc, "0"},
      {"{A} * 2", aDecimal, "3"},
      {"0.1 + 0.2", {}, "0.30000000000000004"},
      {"1,5 + 1", {}, "2.5"},
      {"3,14 * 2", {}, "6.28"},
      {"1.5.3 + 0", {}, "1.5"},
      {"'10' + 5", {}, "15"},
      {"'1.234,56' + 0", {}, "1234.56"},
      {"'R$ 10' + 1", {}, "R$ 101"},
      {"'- 3' + 1", {}, "-2"},
      {"1 + 2 * 3", {}, "7"},
      {"(1 + 2) * 3", {}, "9"},
      {"-2 * 3", {}, "-6"},
      {"2 - -3", {}, "5"},
      {"10 - 2 - 3", {}, "5"},
      {"1 < 2 == 1", {}, "Sim"},  // the boolean result is compared as a number with 1
      {"'b' > 'a' > 0", {}, "Sim"},
      {"'abc' == 'ABC'", {}, "Sim"},
      {"'abc' != 'ABD'", {}, "Sim"},
      {"'Ä' < 'a'", {}, "Não"},             // lower-cased first: "ä" > "a"
      {"'\xEF\xBC\xA1' < '😀'", {}, "Não"},  // UTF-16 order: U+FF21 after the surrogate D83D
      {"'x' + SE(1; 2; 3)", {}, "x2"},
      {"  ", {}, ""},
      {"\xC2\xA0"
       "1 + 1",
       {},
       "2"},
      {"1 > 0", {}, "Sim"},
  };
  for (const auto& c : casos) EXPECT_EQ(avaliar(c.formula, c.linha), c.esperado) << c.formula;
}

// Lengths and positions count UTF-16 units, which is why 'a😀' measures 3. Function names are
// accepted in either case.
TEST(Formula, Funcoes) {
  Linha xVazio;
  Linha xPreenchido;
  xPreenchido.x = " y ";
  // EXT starts at 1, and a start below that counts back from the end: 0 becomes index -1, the last
  // letter of 'abc', while -10 stops at the beginning. Negative sizes in ESQUERDA and DIREITA drop
  // characters from the opposite side, so -2 on 'abcdef' leaves "abcd" and "cdef". ARRED(1,005; 2)
  // gives 1 because the nearest double lies just below 1.005. MIN and MAX without arguments return
  // the infinities they start from.
  const std::pair<const char*, const char*> casos[] = {
      {"ESQUERDA('abcdef'; -2)", "abcd"},
      {"ESQUERDA('abcdef'; 2,9)", "ab"},
      {"ESQUERDA('abc'; 10)", "abc"},
      {"ESQUERDA('abc')", ""},
      {"ESQUERDA('ação'; 3)", "açã"},
      {"DIREITA('abcdef'; -2)", "cdef"},
      {"DIREITA('abc'; 0)", ""},
      {"DIREITA('abc'; 10)", "abc"},
      {"DIREITA('abcdef'; 2)", "ef"},
      {"EXT('abcdef'; 2; 3)", "bcd"},
      {"EXT('abc'; 0; 1)", "c"},
      {"EXT('abc'; -1; 5)", "bc"},
      {"EXT('abc'; -10; 1)", "a"},
      {"EXT('abc'; 2)", ""},
      {"EXT('abc'; 2; 0)", ""},
      {"EXT('abc'; 9; 2)", ""},
      {"EXT(''; 0; 2)", ""},
      {"TAMANHO('a😀')", "3"},
      {"TAMANHO({x})", "0"},
      {"ARRED(2,5)", "3"},
      {"ARRED(-2,5)", "-2"},
      {"ARRED(1234,567; -2)", "1200"},
      {"ARRED(2,345; 2)", "2.35"},
      {"ARRED(1,005; 2)", "1"},
      {"CONCAT()", ""},
      {"CONCAT(1; 'a'; 1 > 0; {x})", "1aSim"},
      {"SUBSTITUIR('a-b-c'; '-')", "abc"},
      {"SUBSTITUIR('aXa'; 'a'; 'b')", "bXb"},
      {"SUBSTITUIR('AaA'; 'a'; '_')", "A_A"},
      {"SUBSTITUIR('abc'; ''; '_')", "abc"},
      {"NUM('R$ 1.234,56')", "1234.56"},
      {"NUM('1.234')", "1.234"},  // unlike the transformation reader
      {"NUM('abc')", "0"},
      {"NUM(1 = 1)", "ERRO: Esperado ')' na expressão."},
      {"MIN(3; 1; 2)", "1"},
      {"MAX(3; '10'; 2)", "10"},
      {"MIN()", "Infinity"},
      {"MAX()", "-Infinity"},
      {"ABS(-5)", "5"},
      {"PADRAO({x}; 'nada')", "nada"},
      {"PADRAO('')", ""},
      {"PADRAO(0; 'nada')", "0"},
      {"SOMENTENUM('(11) 9876-5432')", "1198765432"},
      {"MAIUSC('ação')", "AÇÃO"},
      {"minusc('ABC')", "abc"},
      {"ARRUMAR('  a  b ')", "a  b"},
      {"SE(1; 2)", "2"},
      {"SE(0; 2)", ""},
      {"SE('não'; 1; 2)", "2"},
      {"SE(' N '; 1; 2)", "2"},
      {"SE('x'; 1; 2)", "1"},
      {"SE({x}; 1; 2)", "2"},
      {"SE(1; 1 > 0; 2)", "Sim"},  // the chosen value keeps its kind
      {"SE(1; 2; 3) + SE(0; 2; 3)", "5"},
      {"VAZIO({x})", "Sim"},
  };
  // The whole table runs with {x} blank; the two checks after it repeat {x} formulas with a filled
  // cell to reach the opposite outcome.
  for (const auto& [f, esperado] : casos) EXPECT_EQ(avaliar(f, xVazio), esperado) << f;
  EXPECT_EQ(avaliar("VAZIO({x})", xPreenchido), "Não");
  EXPECT_EQ(avaliar("PADRAO({x}; 'nada')", xPreenchido), "y");  // cells arrive trimmed
}

// Pins the exact message for each kind of malformed formula, including which one wins when a
// formula has two problems.
TEST(Formula, Erros) {
  const std::pair<const char*, const char*> casos[] = {
      {"SE(1;2;)", "Expressão incompleta."},
      {"MAIUSC'x'", "Esperado '(' na expressão."},
      {"foo(1)", "Função desconhecida: foo"},
      {"bar", "Função desconhecida: bar"},
      {"1 + Foo", "Função desconhecida: Foo"},
      {"(1 + 2", "Esperado ')' na expressão."},
      {"SE(1;2", "Esperado ')' na expressão."},
      {"SE(1 2)", "Esperado ')' na expressão."},
      {"{abc", "Referência de coluna sem '}' de fechamento."},
      {"'abc", "Texto sem aspas de fechamento."},
      {"\"abc'", "Texto sem aspas de fechamento."},
      {"foo(1) + {x", "Referência de coluna sem '}' de fechamento."},  // the whole text is read first
      {"1 +", "Expressão incompleta."},
      {",5", "Expressão incompleta."},
      {"()", "Expressão incompleta."},
      {"1 ; 2", "Expressão incompleta."},
      // Text after a complete expression is reported instead of being silently ignored.
      {"{a} = 1", "Expressão incompleta."},
      {"{a} {b}", "Expressão incompleta."},
      {"1)", "Expressão incompleta."},
  };
  // Each message is checked on both routes: evaluation throws it, while validation returns it
  // without needing a row.
  for (const auto& [f, msg] : casos) {
    EXPECT_EQ(avaliar(f), std::string("ERRO: ") + msg) << f;
    EXPECT_EQ(validarFormula(f, kCabecalhos), std::optional<std::string>(msg)) << f;
  }
  // An empty optional means the formula is valid, and an empty formula counts as valid too.
  EXPECT_EQ(validarFormula("{A} * 2 + SE({b}; 1; 0)", kCabecalhos), std::nullopt);
  EXPECT_EQ(validarFormula("", kCabecalhos), std::nullopt);
  // Compiling a broken formula does not throw. The error is stored in the object, and the
  // exception comes only when that object is evaluated.
  const auto f = Formula::compilar("SE(", kCabecalhos);
  ASSERT_TRUE(f.erro().has_value());
  EXPECT_THROW(f.avaliar(Linha{}.celulas()), ErroFormula);
}

// Each shape nests one construct 100000 deep, where a parser or evaluator using one call frame per
// level could exhaust the thread's stack.
TEST(Formula, AninhamentoProfundoSemRecursao) {
  const std::size_t n = 100000;
  EXPECT_EQ(avaliar(std::string(n, '(') + "1" + std::string(n, ')')), "1");
  EXPECT_EQ(avaliar(std::string(n, '(') + "1"), "ERRO: Esperado ')' na expressão.");
  EXPECT_EQ(avaliar(std::string(n, '(')), "ERRO: Expressão incompleta.");
  // An even number of minus signs cancels out, so the result is 1; an odd n would give -1.
  EXPECT_EQ(avaliar(std::string(n, '-') + "1"), "1");
  std::string se;
  // Every condition is 1, so each level passes on the value of the one inside it, down to the 7.
  for (std::size_t k = 0; k < n; ++k) se += "SE(1;";
  se += "7";
  for (std::size_t k = 0; k < n; ++k) se += ")";
  EXPECT_EQ(avaliar(se), "7");
  // One addition per level plus the innermost 1 makes 100000 + 1 = 100001.
  std::string soma;
  for (std::size_t k = 0; k < n; ++k) soma += "(1+";
  soma += "1" + std::string(n, ')');
  EXPECT_EQ(avaliar(soma), "100001");
}

TEST(Formula, TextoQueCresceSemLimiteParaComErro) {
  // Each level multiplies the text by eight: the evaluation stops instead of exhausting memory.
  std::string bomba;
  // The ten calls are opened first and their remaining arguments appended afterwards, so the
  // innermost call receives 'a' and each outer one receives the previous result. Unchecked, the
  // text would reach 8^10 = 1073741824 characters.
  for (int k = 0; k < 10; ++k) bomba += "SUBSTITUIR(";
  bomba += "'a'";
  for (int k = 0; k < 10; ++k) bomba += ";'a';'aaaaaaaa')";
  EXPECT_EQ(avaliar(bomba), "ERRO: Expressão incompleta.");
  EXPECT_EQ(validarFormula(bomba, kCabecalhos), std::nullopt);  // well formed all the same
  // Moderate growth still works: two letters become 8, then 32.
  EXPECT_EQ(avaliar("TAMANHO(SUBSTITUIR(SUBSTITUIR('aa'; 'a'; 'aaaa'); 'a'; 'bbbb'))"), "32");
}

TEST(Formula, CabecalhosRepetidosEColunas) {
  // Repeated names make lookup by name ambiguous, while a number addresses one exact position, so
  // {1} still reaches the first "A".
  const std::vector<std::string> cab = {"A", "x", "A", "a"};
  const std::vector<std::string> cel = {" 1 ", "2", "3", "4"};
  // "A" is the first key equal to "a" without case; its cell is the later "A" column.
  EXPECT_EQ(avaliarFormula("{a}", cab, cel), "3");
  EXPECT_EQ(avaliarFormula("{1}", cab, cel), "1");                           // trimmed
  EXPECT_EQ(avaliarFormula("{4}", cab, std::vector<std::string>{"1"}), "");  // short row
  // The header exists but the row ends before its cell, which reads as empty text instead of
  // failing.
  EXPECT_EQ(avaliarFormula("{x}", cab, std::vector<std::string>{"1"}), "");
}

// The size, order and spelling of the function list are fixed here, so adding or reordering a
// function means updating both expectations.
TEST(Formula, NomesEConcorrencia) {
  ASSERT_EQ(nomesFuncoesFormula().size(), 18u);
  EXPECT_EQ(
      linhaAjudaFuncoes(),
      "SE, MAIUSC, MINUSC, ARRUMAR, ESQUERDA, DIREITA, EXT, TAMANHO, CONCAT, SUBSTITUIR, NUM, ARRED, ABS, "
      "MIN, MAX, VAZIO, PADRAO, SOMENTENUM");
  // Compiled once and then shared by all threads without a lock, so evaluation must not keep
  // changing state inside the formula.
  const auto f = Formula::compilar("SE({status} == 'ATIVO'; {Qtd} * {Preço}; 0)", kCabecalhos);
  // Threads only count mismatches here, and the assertion itself runs in the main thread after the
  // joins.
  std::atomic<int> erros{0};
  std::vector<std::thread> ts;
  for (int t = 0; t < 4; ++t)
    ts.emplace_back([&, t] {
      Linha l;
      // This string has to outlive the loop below, because the row keeps only a pointer to its
      // characters.
      const std::string qtd = std::to_string(t + 1);
      l.qtd = qtd.c_str();
      // Each thread expects a different product, 10.5 for the first up to 42 for the fourth, so
      // values leaking from one evaluation into another would show up as mismatches.
      const std::string esperado = quarvo::comum::textoDeNumero((t + 1) * 10.5);
      for (int i = 0; i < 1000; ++i)
        if (f.avaliar(l.celulas()) != esperado) ++erros;
    });
  for (auto& t : ts) t.join();
  EXPECT_EQ(erros.load(), 0);
}

// Reading a number is lenient and falls back to 0, whereas looking like a number is strict.
// "1,234.5" reads as 1234.5 yet does not look numeric, and true reads as 1 yet is not numeric
// either, which decides whether plus adds or joins.
TEST(Formula, Conversoes) {
  EXPECT_EQ(lerNumeroFormula("R$ 1.234,56"), 1234.56);
  EXPECT_EQ(lerNumeroFormula("1,5"), 1.5);
  EXPECT_EQ(lerNumeroFormula("1.234"), 1.234);
  EXPECT_EQ(lerNumeroFormula("1,234.5"), 1234.5);
  EXPECT_EQ(lerNumeroFormula("abc"), 0);
  EXPECT_EQ(lerNumeroFormula("--5"), 0);
  EXPECT_EQ(lerNumeroFormula(Valor(true)), 1);
  EXPECT_EQ(lerNumeroFormula(Valor()), 0);
  EXPECT_TRUE(pareceNumeroFormula(Valor("1.234,56")));
  EXPECT_TRUE(pareceNumeroFormula(Valor(" 10 ")));
  EXPECT_TRUE(pareceNumeroFormula(Valor("-3")));
  EXPECT_TRUE(pareceNumeroFormula(Valor("- 3")));
  EXPECT_FALSE(pareceNumeroFormula(Valor("R$ 10")));
  EXPECT_FALSE(pareceNumeroFormula(Valor("1,234.5")));
  EXPECT_FALSE(pareceNumeroFormula(Valor("")));
  EXPECT_FALSE(pareceNumeroFormula(Valor(true)));
  EXPECT_FALSE(pareceNumeroFormula(Valor()));
  EXPECT_TRUE(pareceNumeroFormula(Valor(1.0)));
  // Negative words are recognised after trimming and without regard to case, accents included.
  EXPECT_FALSE(verdadeFormula(Valor(" NÃO ")));
  EXPECT_FALSE(verdadeFormula(Valor("false")));
  EXPECT_TRUE(verdadeFormula(Valor("sim")));
  EXPECT_FALSE(verdadeFormula(Valor(0.0)));
  EXPECT_TRUE(verdadeFormula(Valor(-1.0)));
  EXPECT_EQ(textoFormula(Valor(false)), "Não");
  // Negative zero must print without its sign.
  EXPECT_EQ(textoFormula(Valor(-0.0)), "0");
}

// Text operators ignore case and outer spaces. The blank tests disregard the comparison text, and
// an unknown operator gives false.
TEST(Condicao, Operadores) {
  struct Caso {
    const char* celula;
    const char* operador;
    const char* comparacao;
    bool esperado;
  };
  // The order operators compare numbers: "1.500,00" is above "999" although its text sorts lower,
  // and "abc" is below "1" because it reads as 0.
  const Caso casos[] = {
      {"ATIVO", "igual", "ativo", true},  {" a ", "igual", "a ", true},
      {"a", "diferente", "A", false},     {"Maria Silva", "contem", "SILVA", true},
      {"abc", "contem", "", true},        {"abc", "nao_contem", "", false},
      {"abc", "nao_contem", "x", true},   {"Abc", "comeca_com", "ab", true},
      {"Abc", "termina_com", "BC", true}, {"Abc", "termina_com", "ab", false},
      {" \xC2\xA0", "vazio", "x", true},  {"x", "vazio", "", false},
      {"x", "preenchido", "", true},      {"  ", "preenchido", "", false},
      {"1.500,00", "maior", "999", true}, {"abc", "menor", "1", true},
      {"10", "menor", "9", false},        {"x", "desconhecido", "x", false},
  };
  for (const auto& c : casos)
    EXPECT_EQ(testarCondicao(c.celula, c.operador, c.comparacao), c.esperado)
        << c.celula << " " << c.operador << " " << c.comparacao;
  const auto& ops = operadoresCondicao();
  // Stops the test here on a wrong size, before the indexed checks below could read past the end.
  ASSERT_EQ(ops.size(), 10u);
  EXPECT_EQ(ops[0].rotulo, "é igual a");
  EXPECT_EQ(ops[3].chave, "nao_contem");
  EXPECT_EQ(ops[7].rotulo, "está preenchido");
  EXPECT_EQ(ops[9].rotulo, "é menor que");
}
