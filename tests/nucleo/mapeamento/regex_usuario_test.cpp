/*
 * Holds RegexUsuario to JavaScript's results for a global replace, in both the pattern dialect and
 * the $ marks of the replacement model, apart from one deliberate difference in how characters are
 * counted. Patterns come in through obter, which returns null when it refuses the syntax, or
 * through literalSemCaso, which takes the text literally and ignores case. The object returned
 * then searches, replaces or hands out the groups of the first match. Further tests cover the
 * bound on matching work and text that is not valid UTF-8.
 */
#include <gtest/gtest.h>

#include <stdexcept>

#include "nucleo/mapeamento/regex_usuario.h"

using namespace quarvo::mapeamento;

// Expected values are what JavaScript gives for text.replace(new RegExp(padrao, "g"), modelo).
TEST(RegexUsuario, SubstituicaoComoJavaScript) {
  struct Caso {
    const char* padrao;
    const char* modelo;
    const char* texto;
    const char* esperado;
  };
  // An empty match also counts, so x* on "abc" inserts a dash at all four positions. $10 means
  // group ten when the pattern has that many groups; with a single group it is $1 followed by a
  // literal 0, and $0 or $3 stay as written.
  const Caso casos[] = {
      {"\\d+", "#", "a1b22c333", "a#b#c#"},
      {"(\\d{4})/(\\d)", "$2-$1", "Turma 2026/1", "Turma 1-2026"},
      {"(a)|(b)", "[$1|$2]", "ab", "[a|][|b]"},  // a group that did not take part is empty
      {"x*", "-", "abc", "-a-b-c-"},
      {"", "-", "ab", "-a-b-"},
      {"a", "$$", "banana", "b$n$n$"},
      {"a", "$&$&", "banana", "baanaanaa"},
      {"n", "<$`>", "banana", "ba<ba>a<bana>a"},
      {"n", "<$'>", "banana", "ba<ana>a<a>a"},
      {"(a)", "$0$3$10", "a", "$0$3a0"},
      {"(?<ano>\\d{4})", "[$<ano>]", "em 2026", "em [2026]"},
      {"(a)(b)(c)(d)(e)(f)(g)(h)(i)(j)", "$10-$1", "abcdefghij", "j-a"},
      {"\\s+", "_", "a\u00a0b\u2003c\ufeffd\u0085e", "a_b_c_d\u0085e"},
      {"\\S+", "_", "a\u00a0b c", "_\u00a0_ _"},
      {"[\\S]", "_", "a b\u00a0", "_ _\u00a0"},
      {"[^\\s]", "_", "a b\u00a0", "_ _\u00a0"},
      {"[\\s\\d]", "_", "a1 b\u00a0", "a__b_"},
      {"[^\\S\\t]", "_", "a\t b", "a\t_b"},
      {"a.c", "X", "a\nc abc a\u2028c a\rc", "a\nc X a\u2028c a\rc"},
      {"c$", "X", "abc\n", "abc\n"},
      {"^a", "X", "aa", "Xa"},
      {"\\bx", "X", "x ax é", "X ax é"},
      {"[a-]", "X", "a-b", "XXb"},
      {"[\\d-z]", "X", "1-z-a", "XXXXa"},
      {"[]", "X", "abc", "abc"},
      {"[^]", "X", "ab", "XX"},
      {"\\x41\\u0042", "X", "ABAB", "XX"},
      {"\\x4", "X", "x4", "X"},
      {"\\A\\Z\\z", "X", "AZz", "X"},
      {"\\Q.\\E", "X", "Q.E", "X"},
      {"[[:alpha:]]", "X", "a[:]", "a[X"},
      {"(a)\\1", "X", "aa a", "X a"},
      {"\\1(a)", "X", "a", "X"},
      {"\\8", "X", "8", "X"},
      {"\\07", "X", "\u0007", "X"},
      {"a{2}", "X", "aaa", "Xa"},
      {"a{,2}", "X", "a{,2}", "X"},
      {"x{", "X", "x{", "X"},
      {"}", "X", "}", "X"},
      {"]", "X", "]", "X"},
      {"\\cJ", "X", "\n", "X"},
      {"\\c1", "X", "\\c1", "X"},
      {"\\p{L}", "X", "p{L}", "X"},
      {"\\k", "X", "k", "X"},
      {"(?<n>a)\\k<n>", "X", "aa", "X"},
      {"[\\b]", "X", "\b", "X"},
      {"\\v", "X", "\u000b", "X"},
      {"\\/", "X", "/", "X"},
      {"a+?", "X", "aaa", "XXX"},
      {"é+", "X", "éé e", "X e"},
      {"(?=a)", "X", "ba", "bXa"},
      {"(?<=a)b", "X", "ab b", "aX b"},
      {"\\ud83c\\udf93", "X", "🎓", "X"},
      {"\\w+", "X", "ação", "XçãX"},
      // Differs on purpose: JavaScript without the u flag matches each half of a surrogate
      // pair and gives "XX"; here a character is a code point.
      {".", "X", "🎓", "X"},
      {"x*", "-", "😀", "-😀-"},
  };
  for (const auto& c : casos) {
    const auto re = RegexUsuario::obter(c.padrao);
    // The pointer is used on the next line, so a refused pattern has to end the test here. The
    // message shows the translated pattern, to tell a failed translation from a translation that
    // did not compile.
    ASSERT_NE(re, nullptr) << c.padrao << " -> " << traduzirPadraoEcmascript(c.padrao).value_or("(recusado)");
    EXPECT_EQ(re->substituirTodos(c.texto, c.modelo), c.esperado) << c.padrao;
  }
}

TEST(RegexUsuario, PadroesQueJavaScriptRecusa) {
  // Several of these mean something in other regex dialects, such as the possessive a++ or the
  // inline (?i), and must not slip through with that meaning. A bare \k is accepted in the table
  // above but refused here, because the pattern has a named group.
  const char* recusados[] = {"(",       "a**",      "*a", "a{2}{3}", "(?i)a",      "(?>a)",         "(?#x)",
                             "a{3,2}",  "\\",       "[a", "(?<=a)*", "^*",         "\\b+",          "a++",
                             "(*UTF)a", "(?P<n>a)", "a)", "[z-a]",   "(?<n>a)\\k", "(?<n>a)(?<n>b)"};
  for (const char* p : recusados) EXPECT_EQ(RegexUsuario::obter(p), nullptr) << p;
}

TEST(RegexUsuario, PrimeiraOcorrenciaEGrupos) {
  const auto re = RegexUsuario::obter("(\\d+)(x)?/(\\d+)");
  ASSERT_NE(re, nullptr);
  // The count leaves out the whole match, which sits at index 0, so the valid indexes run from 0
  // to 3.
  EXPECT_EQ(re->numeroDeGrupos(), 3u);
  const auto m = re->primeira("nº 4471/2026 e 1/2");
  ASSERT_TRUE(m.has_value());
  EXPECT_EQ((*m)[0], "4471/2026");
  EXPECT_EQ((*m)[1], "4471");
  // A group that took no part is nullopt here, whereas a replacement writes it as empty text.
  EXPECT_EQ((*m)[2], std::nullopt);
  EXPECT_EQ((*m)[3], "2026");
  EXPECT_FALSE(re->primeira("nada").has_value());
  EXPECT_TRUE(re->contem("a 1/2"));
  EXPECT_FALSE(re->contem("a 1-2"));
  EXPECT_EQ(RegexUsuario::obter("(\\d+)(x)?/(\\d+)"), re);  // one compiled object per pattern
}

TEST(RegexUsuario, LimiteDeCasamento) {
  const auto re = RegexUsuario::obter("(a+)+$");
  ASSERT_NE(re, nullptr);
  // Forty letters can be divided among the nested repeats in 2^39 ways, and the final b makes each
  // of them fail. The bound turns that search into an exception, so a caller has to expect a throw
  // and not just false.
  EXPECT_THROW(re->contem(std::string(40, 'a') + "b"), std::runtime_error);
}

TEST(RegexUsuario, LiteralSemCaso) {
  const auto re = RegexUsuario::literalSemCaso("a.B");
  ASSERT_NE(re, nullptr);
  // The dot matches only a dot, which leaves axb alone, and the literal replacement inserts $&
  // without expanding it.
  EXPECT_EQ(re->substituirTodosLiteral("A.b-axb-a.b", "$&"), "$&-axb-$&");
  // Case is ignored beyond ASCII as well: ÇÃO matches ção.
  EXPECT_EQ(RegexUsuario::literalSemCaso("ÇÃO")->substituirTodosLiteral("ação", "-"), "a-");
}

TEST(RegexUsuario, TextoUtf8Invalido) {
  const auto re = RegexUsuario::obter("b");
  // Bytes that form no valid character are copied through unchanged while the b between them is
  // still found. The literals are split because b is a hex digit and would extend the escape.
  EXPECT_EQ(re->substituirTodos("a\xFF"
                                "b\xC3",
                                "X"),
            "a\xFF"
            "X\xC3");
}
