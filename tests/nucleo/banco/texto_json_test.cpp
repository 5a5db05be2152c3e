// The payload text written directly must be the library writer's, byte for byte: stored
// payloads are compared and re-read as text elsewhere.
#include "nucleo/banco/texto_json.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

namespace quarvo::banco {
namespace {

using Json = nlohmann::ordered_json;

std::string daBiblioteca(const Json& j) {
  return j.dump(-1, ' ', false, Json::error_handler_t::replace);
}

// The cases cover escapes, an embedded zero byte, truncated, overlong and out-of-range UTF-8,
// broken bytes inside keys, both ends of the 64-bit integer range and floats such as 3.0, which
// must keep its decimal point.
TEST(TextoJson, IgualAoDaBibliotecaNosCasosDificeis) {
  const std::vector<Json> casos = {
      Json::object(),
      Json::array(),
      Json{{"nome", "Ana"}, {"idade", 30}, {"ativo", true}, {"obs", nullptr}},
      Json{{"cidade", "São Paulo"}, {"símbolo", "€ 𝄞 日本"}},
      Json{{"aspas", "a\"b\\c/d"}, {"controle", std::string("t\tn\nr\rb\bf\f\x01\x1f\x7f")}},
      Json{{"nulo", std::string("a\0b", 3)}},
      Json{{"invalido",
            "ab\xff"
            "cd"},
           {"cortado", "fim\xc3"},
           {"longo", "\xe0\x80\xaf"}},
      Json{{"surrogate", "\xed\xa0\x80"}, {"alem", "\xf4\x90\x80\x80"}, {"max", "\xf4\x8f\xbf\xbf"}},
      Json{{"chave\xff", 1}, {"ch\"ave", 2}},
      Json{{"negativo", -9223372036854775807LL - 1}, {"grande", 18446744073709551615ULL}, {"zero", 0}},
      Json{{"frac", 15432.5}, {"pequeno", 1e-7}, {"enorme", 1e300}, {"inteiro_float", 3.0}},
      Json{{"lista", {1, "dois", {{"tres", {3.5, nullptr, false}}}}}, {"vazia", Json::array()}},
      Json("só um texto"),
      Json(42),
  };
  for (const auto& c : casos) EXPECT_EQ(textoJson(c), daBiblioteca(c)) << daBiblioteca(c);
}

// Random documents of the shapes payloads take, with bytes of every kind in their texts.
Json aleatorio(std::mt19937& g, int profundidade) {
  const auto texto = [&] {
    static const std::vector<std::string> pedacos = {
        "a", "Z", " ", "\"", "\\",   "\n",   "\x01",         "\x7f",
        "é", "ã", "€", "𝄞",  "\xff", "\xc3", "\xed\xa0\x80", "/"};
    std::string s;
    const int n = static_cast<int>(g() % 8);
    for (int i = 0; i < n; ++i) s += pedacos[g() % pedacos.size()];
    return s;
  };
  // Depths 0 to 2 draw from seven kinds, two of them containers; from depth 3 on only the five
  // scalars remain, which bounds the recursion.
  switch (profundidade > 2 ? g() % 5 : g() % 7) {
    case 0:
      return texto();
    case 1:
      return static_cast<std::int64_t>(g()) - static_cast<std::int64_t>(g());
    case 2:
      // Dividing by 8 gives exact binary fractions, for example 5 / 8 = 0.625.
      return static_cast<double>(static_cast<int>(g() % 100000)) / 8.0;
    case 3:
      return g() % 2 == 0;
    case 4:
      return nullptr;
    case 5: {
      Json a = Json::array();
      for (int i = static_cast<int>(g() % 4); i > 0; --i) a.push_back(aleatorio(g, profundidade + 1));
      return a;
    }
    default: {
      Json o = Json::object();
      // A repeated random key overwrites the earlier entry, so the object may end up with fewer
      // members than rounds.
      for (int i = static_cast<int>(g() % 6); i > 0; --i) o[texto()] = aleatorio(g, profundidade + 1);
      return o;
    }
  }
}

TEST(TextoJson, IgualAoDaBibliotecaEmDocumentosAleatorios) {
  // The fixed seed gives the same 3000 documents on each run, so the index in a failure message
  // identifies one of them.
  std::mt19937 g(20261215);
  for (int i = 0; i < 3000; ++i) {
    const Json j = aleatorio(g, 0);
    ASSERT_EQ(textoJson(j), daBiblioteca(j)) << "documento " << i;
  }
}

TEST(TextoJson, AcrescentaAoQueJaHavia) {
  // The initial x shows that the function appends and does not clear its target.
  std::string s = "x";
  escreverTextoJson(Json{{"a", 1.5}, {"b", "\n"}}, s);  // both through the library's writer
  EXPECT_EQ(s, R"(x{"a":1.5,"b":"\n"})");
}

}  // namespace
}  // namespace quarvo::banco
