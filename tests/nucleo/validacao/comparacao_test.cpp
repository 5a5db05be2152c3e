/*
 * Checks how the values of an incoming row are compared with those a record holds now. Values
 * match by meaning rather than by text, the payload is first cut down to the fields that may be
 * updated, and what still differs becomes a list of changes, which is then summed up by field over
 * several records. The list of updatable fields is optional: an absent list sets no limit, while
 * an empty one allows no field.
 */
#include "nucleo/validacao/comparacao.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quarvo::validacao {
namespace {

using Json = nlohmann::ordered_json;

TEST(Comparacao, CompararValores) {
  struct Caso {
    Json a, b;
    bool igual;
  };
  // Null equals blank text, and numbers compare by value with either decimal mark. Dates compare
  // to the minute, so 10:30:59 equals 10:30 and a date alone equals its midnight. "0" also counts
  // as a no, which is why it equals "nao", but "1.0" does not count as a yes.
  const Caso casos[] = {
      {nullptr, "  ", true},
      {"", nullptr, true},
      {nullptr, "x", false},
      {"0", nullptr, false},
      {" Ana ", "Ana", true},
      {"ana", "Ana", false},
      {"1", "1.0", true},
      {"1", "1,0", true},
      {1, "1,0", true},
      {2.5, "2,50", true},
      {"1,5", "1.6", false},
      {"-3", "-3.000", true},
      {"1.000,5", "1000.5", false},  // only the first "," is the decimal mark
      {"1e3", "1000", false},        // plain decimals only
      {"true", "Sim", true},
      {true, "s", true},
      {"NÃO", "false", true},
      {"nao", "0", true},
      {"yes", "no", false},
      {"sim", "1.0", false},  // a number word against a number: neither rule fits
      {"2026-08-15", "2026-08-15T00:00:00", true},
      {"2026-08-15 10:30:59", "2026-08-15T10:30", true},
      {"2026-08-15T10:30:00.000Z", "2026-08-15 10:30", true},
      {"2026-08-15T10:31", "2026-08-15T10:30", false},
      {"2026-08-15", "2026-08-16", false},
      {"2026-08-15T00:00", "2026-08-15", true},
      {Json::array({1, 2}), "[1,2]", true},
  };
  for (const auto& c : casos) {
    // Both orders are checked, since the result must not depend on which side holds the typed JSON
    // value and which the text.
    EXPECT_EQ(compararValores(c.a, c.b), c.igual) << c.a.dump() << " x " << c.b.dump();
    EXPECT_EQ(compararValores(c.b, c.a), c.igual) << c.b.dump() << " x " << c.a.dump();
  }
}

TEST(Comparacao, FiltrarPayloadAtualizacao) {
  // By default the blank email and the null obs are dropped, but the number 0 is a real value and
  // stays. Objects of ordered_json compare in key order, so the survivors must also keep their
  // order.
  const Json payload{{"nome", "Ana"}, {"email", " "}, {"cpf", "123"}, {"obs", nullptr}, {"n", 0}};
  EXPECT_EQ(filtrarPayloadAtualizacao(payload, {}), (Json{{"nome", "Ana"}, {"cpf", "123"}, {"n", 0}}));
  EXPECT_EQ(filtrarPayloadAtualizacao(payload, {std::nullopt, false}), payload);
  // Both conditions apply together: email is on the list but blank, so cpf alone is left.
  EXPECT_EQ(filtrarPayloadAtualizacao(payload, {std::vector<std::string>{"cpf", "email"}, true}),
            (Json{{"cpf", "123"}}));
  EXPECT_EQ(filtrarPayloadAtualizacao(payload, {std::vector<std::string>{}, true}), Json::object());
  // A payload that is not an object gives an empty object instead of failing.
  EXPECT_EQ(filtrarPayloadAtualizacao(Json::array(), {}), Json::object());
}

catalogo::Destino destinoTeste() {
  catalogo::Destino d;
  d.chave = "teste";
  // The first element fixes the type as a pair of C strings, which lets the others be plain
  // braces.
  for (auto [k, r] : {std::pair{"nome", "Nome"}, {"email", "E-mail"}, {"nota", "Nota"}, {"ativo", "Ativo"}}) {
    catalogo::Campo c;
    c.campo = k;
    c.rotulo = r;
    c.tipo = "texto";
    d.campos.push_back(c);
  }
  return d;
}

TEST(Comparacao, CalcularMudancas) {
  const catalogo::Destino d = destinoTeste();
  // extra and vazio are not fields of the destination; extra shows that the key then serves as the
  // label.
  const Json payload{{"nome", "Ana Lima"}, {"email", "ana@x.com"}, {"nota", 7.5},
                     {"ativo", true},      {"extra", "novo"},      {"vazio", ""}};
  const Json atuais{
      {"nome", "Ana"}, {"email", nullptr}, {"nota", "7,50"}, {"ativo", "Sim"}, {"extra", "velho"}};
  const auto c = calcularMudancas(12, "99", payload, atuais, d, {});
  EXPECT_EQ(c.linha, 12);
  EXPECT_EQ(c.id, "99");
  // 7.5 equals "7,50" and true equals "Sim". vazio counts neither as equal nor as changed.
  EXPECT_EQ(c.iguais, 2);  // nota, ativo
  EXPECT_EQ(c.mudancas, (std::vector<Mudanca>{{"nome", "Nome", "Ana", "Ana Lima"},
                                              {"email", "E-mail", std::nullopt, "ana@x.com"},
                                              {"extra", "extra", "velho", "novo"}}));
  EXPECT_EQ(comparacaoParaJson(c)["mudancas"][1],
            (Json{{"campo", "email"}, {"rotulo", "E-mail"}, {"de", nullptr}, {"para", "ana@x.com"}}));

  // Only the fields allowed, and no field the record lacks.
  const auto so =
      calcularMudancas(12, "99", payload, atuais, d, {std::vector<std::string>{"email", "vazio"}, false});
  // The false flag lets the blank vazio through the filter, but the record has no such key, so it
  // is still left out.
  EXPECT_EQ(so.mudancas.size(), 1u);
  EXPECT_EQ(so.mudancas[0].campo, "email");
  EXPECT_EQ(so.iguais, 0);
  EXPECT_TRUE(calcularMudancas(1, "1", payload, Json::object(), d, {}).mudancas.empty());
}

TEST(Comparacao, ResumirMudancas) {
  const std::vector<ComparacaoRegistro> registros = {
      {2, "1", {{"nome", "Nome", "a", "b"}}, 0},
      {3, "2", {{"email", "E-mail", std::nullopt, "x@y"}, {"nome", "Nome", "c", "d"}}, 1},
      {4, "3", {{"email", "E-mail", "p@q", "x@y"}, {"nota", "Nota", "1", "2"}}, 0},
      {5, "4", {{"nome", "Nome", "e", "f"}, {"email", "E-mail", "r@s", "t@u"}}, 0},
      {6, "5", {}, 3},
  };
  // The limit of 2 caps the examples, not the count: nome changed in three records and keeps a/b
  // and c/d, without e/f.
  const auto r = resumirMudancas(registros, 2);
  ASSERT_EQ(r.size(), 3u);
  // nome and email tie at 3: nome appeared first.
  EXPECT_EQ(r[0], (ResumoMudanca{"nome", "Nome", 3, {{"a", "b"}, {"c", "d"}}}));
  EXPECT_EQ(r[1], (ResumoMudanca{"email", "E-mail", 3, {{std::nullopt, "x@y"}, {"p@q", "x@y"}}}));
  EXPECT_EQ(r[2].campo, "nota");
  EXPECT_EQ(resumirMudancas(registros)[0].exemplos.size(), 3u);
  EXPECT_EQ(resumoMudancaParaJson(r[1])["exemplos"][0], (Json{{"de", nullptr}, {"para", "x@y"}}));
}

TEST(Comparacao, AlternarCampoAtualizavel) {
  using Lista = std::optional<std::vector<std::string>>;
  const std::vector<std::string> tabela = {"nome", "email", "nota"};
  // With no list every field is ticked, so unticking one has to write out the rest of the table.
  const Lista semEmail = alternarCampoAtualizavel(std::nullopt, "email", tabela);
  EXPECT_EQ(semEmail, (Lista{{"nome", "nota"}}));
  // Ticking it again holds every field of the table: back to "all".
  EXPECT_EQ(alternarCampoAtualizavel(semEmail, "email", tabela), std::nullopt);
  EXPECT_EQ(alternarCampoAtualizavel(Lista{{"nome"}}, "nota", tabela), (Lista{{"nome", "nota"}}));
  // Unticking the last field leaves an empty list, not an absent one, which would mean every field
  // again.
  EXPECT_EQ(alternarCampoAtualizavel(Lista{{"nome"}}, "nome", tabela), (Lista{std::vector<std::string>{}}));
}

}  // namespace
}  // namespace quarvo::validacao
