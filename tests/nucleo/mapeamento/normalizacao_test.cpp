/*
 * Checks how imported text is cleaned up for each field type: the text a type name yields, the
 * same step run after the type's default treatment chain, and the conversion of the result into
 * the JSON value for the payload. These tests pair inputs with exact outputs. The property tests
 * instead cross a shared list of messy strings with the treatment catalogue or the range of field
 * types, so a treatment added to the catalogue is covered without a new row. They hold the
 * shortcuts to the same results as the longer route.
 */
#include <gtest/gtest.h>

#include "nucleo/comum/texto.h"
#include "nucleo/mapeamento/cadeia_tratativas.h"
#include "nucleo/mapeamento/catalogo_tratativas.h"
#include "nucleo/mapeamento/leitores_texto.h"
#include "nucleo/mapeamento/normalizacao.h"
#include "nucleo/mapeamento/transformacoes.h"

using namespace quarvo::mapeamento;

TEST(Normalizacao, PorTipo) {
  struct Caso {
    const char* tipo;
    const char* entrada;
    const char* esperado;
  };
  // Short documents are padded with zeros on the left: the seven digits of 1310-100 become
  // 01310100, and 123 grows to the eleven digits of a CPF. An hour above the range is lowered to
  // 23, and a lone minute digit counts for nothing, so 12:3 gives 12:00:00. Halves round upwards,
  // which is why 2.5 gives 3 but -2.5 gives -2. A dot before exactly three digits is a thousands
  // mark in 1.234, while the one in 2.5 is a decimal point. Brackets around an amount make it
  // negative.
  const Caso casos[] = {
      {"cpf", "abc", ""},  // becomes empty: only the required test applies then
      {"cpf", " 123.456.789-09 ", "12345678909"},
      {"cnpj", "12.345.678/0001-95", "12345678000195"},
      {"cpf_cnpj", "12.345.678/0001-95", "12345678000195"},
      {"cpf_cnpj", "123", "00000000123"},
      {"cep", "1310-100", "01310100"},
      {"email", " Ana @Escola.COM ", "ana@escola.com"},
      {"telefone", "(11) 98765-4321", "11987654321"},
      {"uf", "são paulo", "SP"},
      {"booleano", "Sim", "true"},
      {"booleano", "não", "false"},
      {"data", "15/08/2026", "2026-08-15"},
      {"data", "31/02/2026", "2026-02-31"},  // left for the date validation to catch
      {"data", "amanhã", "amanhã"},
      {"datahora", "15/08/2026", "2026-08-15 00:00:00"},
      {"datahora", "2026-08-15T10:30:15", "2026-08-15 10:30:15"},
      {"hora", "8h30", "08:30:00"},
      {"hora", "1430", "14:30:00"},
      {"hora", "25:10", "23:10:00"},
      {"hora", "930", "23:00:00"},
      {"hora", "10:15:30", "10:15:30"},
      {"hora", "12.45", "12:45:00"},
      {"hora", "7", "07:00:00"},
      {"hora", "10:99", "10:99:00"},  // minutes are not range-tested
      {"hora", "12:3", "12:00:00"},
      {"hora", "meio-dia", "meio-dia"},
      {"inteiro", "2.5", "3"},
      {"inteiro", "-2.5", "-2"},
      {"inteiro", "1.234", "1234"},
      {"inteiro", "abc", "abc"},
      {"decimal", "(150,00)", "-150"},
      {"moeda", "R$ 1.234,56", "1234.56"},
      {"moeda", "R$", ""},
      {"percentual", "7,5%", "0.075"},
      {"texto", "  a \xC2\xA0  b ", "a b"},
      {"texto_longo", "a\n\nb", "a b"},
      {"url", " http://x.com ", "http://x.com"},
      {"enum", " Aprovado ", "Aprovado"},
      {"desconhecido", " a  b ", "a  b"},
      {"texto", "   ", ""},
  };
  for (const auto& c : casos)
    EXPECT_EQ(normalizarPorTipo(c.entrada, c.tipo), c.esperado) << c.tipo << " «" << c.entrada << "»";
}

TEST(Normalizacao, CadeiaPadraoMaisNormalizacao) {
  // Runs the two stages in sequence: the type's default chain first, then the type step on
  // whatever the chain returned.
  auto final = [](const char* tipo, const char* valor) {
    return normalizarPorTipo(CadeiaTratativas(tratativasPadrao(tipo)).aplicar(valor), tipo);
  };
  // The dot is dropped as a thousands mark and the comma is the decimal point.
  EXPECT_EQ(final("moeda", "1,234.56"), "1.23456");
  // The amount goes through remover_moeda and numero_br before the type step, and must end up
  // equal to what the type step gives on its own in the table above.
  EXPECT_EQ(final("moeda", "R$ 1.234,56"), "1234.56");
  EXPECT_EQ(final("cpf", "123.456.789-09"), "12345678909");
  // The type step alone only lowers the case and drops white space; the repaired domain comes from
  // the second treatment in the e-mail chain.
  EXPECT_EQ(final("email", " Maria@GMIAL.com "), "maria@gmail.com");
  EXPECT_EQ(final("data", "15 de agosto de 2026"), "2026-08-15");
  EXPECT_EQ(final("telefone", "(11) 98765-4321"), "11987654321");
  // The type has the last word: a cpf field is sent as digits even if the chain formats it.
  Tratativa formatar;
  formatar.tipo = "cpf_formatar";
  EXPECT_EQ(normalizarPorTipo(CadeiaTratativas({formatar}).aplicar("12345678909"), "cpf"), "12345678909");
}

TEST(Normalizacao, TratativasPadrao) {
  // Reduces a default chain to its treatment names, in order, so that comparing the vectors also
  // catches a swapped pair.
  auto tipos = [](std::string_view campo) {
    std::vector<std::string> r;
    for (const auto& t : tratativasPadrao(campo)) r.push_back(t.tipo);
    return r;
  };
  using V = std::vector<std::string>;
  EXPECT_EQ(tipos("cpf"), V{"cpf_limpar"});
  EXPECT_EQ(tipos("cnpj"), V{"cnpj_limpar"});
  EXPECT_EQ(tipos("cep"), V{"cep_limpar"});
  // The extra parentheses keep the comma inside the braces from splitting the macro's arguments.
  EXPECT_EQ(tipos("email"), (V{"email_normalizar", "email_corrigir_dominio"}));
  EXPECT_EQ(tipos("telefone"), V{"telefone_limpar"});
  EXPECT_EQ(tipos("uf"), V{"uf_normalizar"});
  EXPECT_EQ(tipos("moeda"), (V{"remover_moeda", "numero_br"}));
  EXPECT_EQ(tipos("decimal"), (V{"remover_moeda", "numero_br"}));
  EXPECT_EQ(tipos("datahora"), V{"trim"});
  EXPECT_EQ(tipos("texto"), V{"trim"});
  // The comparison is on the dumped text, so the names, the values and the order of the keys all
  // have to match.
  EXPECT_EQ(tratativaParaJson(tratativasPadrao("data")[0]).dump(),
            R"({"tipo":"data_formato","params":{"saida":"iso","ordem":"auto"}})");
  EXPECT_EQ(tratativaParaJson(tratativasPadrao("booleano")[0]).dump(),
            R"({"tipo":"booleano","params":{"saida":"booleano"}})");
  // A treatment without parameters is written with no "params" key at all, not with an empty
  // object.
  EXPECT_EQ(tratativaParaJson(tratativasPadrao("cpf")[0]).dump(), R"({"tipo":"cpf_limpar"})");
}

TEST(Normalizacao, ConversaoParaPayload) {
  using J = nlohmann::ordered_json;
  struct Caso {
    const char* tipo;
    const char* texto;
    // An empty optional means that there is no value, which differs from a JSON null: "abc" as a
    // decimal gives nullopt, while the overflowing 1e999 below gives null.
    std::optional<J> esperado;
  };
  // Integers are read from the leading digits and cut, not rounded: 12.7 gives 12 here, although
  // the normalisation step would round 2.5 to 3. A boolean that is not recognised is false instead
  // of missing. A list is split at commas and semicolons, its items are trimmed, empty ones are
  // dropped and the rest is joined again. JSON stays a string, rewritten in compact form, and text
  // that does not parse goes through as it is.
  const Caso casos[] = {
      {"inteiro", "12.7", J(12)},
      {"inteiro", " -3 ", J(-3)},
      {"inteiro", "+5x", J(5)},
      {"inteiro", "abc", std::nullopt},
      {"inteiro", "", std::nullopt},
      {"decimal", "1234.56", J(1234.56)},
      {"moeda", "1e3", J(1000)},
      {"percentual", "0.075", J(0.075)},
      {"decimal", "abc", std::nullopt},
      {"booleano", "true", J(true)},
      {"booleano", "1", J(true)},
      {"booleano", "SIM", J(true)},
      {"booleano", "false", J(false)},
      {"booleano", "x", J(false)},
      {"lista", " a , b;;c ,", J("a,b,c")},
      {"json", R"( { "a" : 1.0 , "b":[ ] } )", J(R"({"a":1,"b":[]})")},
      {"json", "não é json", J("não é json")},
      {"texto", "  abc  ", J("abc")},
      {"cpf", "12345678909", J("12345678909")},
      {"texto", "   ", std::nullopt},
  };
  for (const auto& c : casos) {
    const auto r = converterParaPayload(c.texto, c.tipo);
    // nlohmann compares integers and floats by value, so 1000 and 1000.0 would both pass here; the
    // kind of number is tested separately below.
    EXPECT_EQ(r, c.esperado) << c.tipo << " «" << c.texto << "»";
  }
  EXPECT_TRUE(converterParaPayload("1500", "moeda")->is_number_integer());  // 1500, never 1500.0
  EXPECT_TRUE(converterParaPayload("1e999", "decimal")->is_null());         // as JSON.stringify(Infinity)
  EXPECT_EQ(converterParaPayload("abcdefg", "texto", 5), J("abcde"));
  // The limit counts UTF-16 units: four letters plus two units for the emoji make 6, so the x is
  // cut. Six code points would have kept it, and six bytes would have lost the emoji.
  EXPECT_EQ(converterParaPayload("ação😀x", "texto", 6), J("ação😀"));
  // Zero means no limit.
  EXPECT_EQ(converterParaPayload("abcdefg", "texto", 0), J("abcdefg"));
  EXPECT_EQ(converterParaPayload("abcdefg", "inteiro", 2), std::nullopt);
}

TEST(Normalizacao, TiposDeCampo) {
  EXPECT_EQ(tipoCampoDe("texto_longo"), TipoCampo::TextoLongo);
  EXPECT_EQ(tipoCampoDe("cpf_cnpj"), TipoCampo::CpfCnpj);
  // An unknown name maps to Outro and is not an error.
  EXPECT_EQ(tipoCampoDe("xyz"), TipoCampo::Outro);
  EXPECT_EQ(nomeTipoCampo(TipoCampo::DataHora), "datahora");
}

namespace {

// Messy values for the properties below: white space of every kind, case, accents, digits
// of every length, broken UTF-8, misspelt e-mail domains.
const char* const kValoresSujos[] = {
    "",
    "   ",
    " 123.456.789-09 ",
    "123",
    "12.345.678/0001-95",
    "1310-100",
    "\xC2\xA0(11) 98765-4321\xE2\x80\x83",
    " Ana @GMIAL.com\t",
    "ÁNA.LÍMA@ESCOLA.COM.BR",
    "maria  da\tsilva",
    "Maria da Silva",
    "a \xC2\xA0 b",
    " x",
    "x ",
    "\xFF\xFE abc",
    "ΣΑΣ@ΧΩ.gr",
    "İstanbul@x.com",
    "R$ 1.234,56",
    "são paulo",
    "15/08/2001",
};

// Walks the enum by number, so it relies on the values being contiguous from zero with Outro last.
// A type declared after Outro would be left out of the property tests.
std::vector<TipoCampo> todosOsTipos() {
  std::vector<TipoCampo> r;
  for (int t = 0; t <= static_cast<int>(TipoCampo::Outro); ++t) r.push_back(static_cast<TipoCampo>(t));
  return r;
}

}  // namespace

TEST(Normalizacao, TratativaQueJaNormalizaDispensaANormalizacao) {
  // Row assembly skips the type normalisation after these steps: it must change nothing.
  for (const auto& entrada : catalogoTratativas())
    for (const TipoCampo tipo : todosOsTipos()) {
      // Only pairs that claim to be normalised already are tested; the others are free to change
      // under the type step.
      if (!tratativaJaNormaliza(entrada.tipo, tipo)) continue;
      const CadeiaTratativas cadeia({novaTratativa(entrada.tipo)});
      for (const char* v : kValoresSujos) {
        const std::string saida = cadeia.aplicar(v);
        EXPECT_EQ(normalizarPorTipo(saida, tipo), saida)
            << entrada.tipo << " / " << nomeTipoCampo(tipo) << " «" << v << "»";
      }
    }
  // Without these fixed pairs the loop could pass by skipping everything, if the function answered
  // false for each combination.
  EXPECT_TRUE(tratativaJaNormaliza("cpf_limpar", TipoCampo::Cpf));
  EXPECT_TRUE(tratativaJaNormaliza("email_corrigir_dominio", TipoCampo::Email));
  EXPECT_FALSE(tratativaJaNormaliza("cpf_limpar", TipoCampo::CpfCnpj));
  EXPECT_FALSE(tratativaJaNormaliza("cpf_formatar", TipoCampo::Cpf));
  // The text type also collapses white space inside the value, so trimming the ends is not enough
  // to skip it.
  EXPECT_FALSE(tratativaJaNormaliza("trim", TipoCampo::Texto));
}

// A caller may hand over a temporary string or pass a view of the same characters; the choice must
// not affect the value.
TEST(Normalizacao, ValorMovidoDaOMesmoResultado) {
  for (const TipoCampo tipo : todosOsTipos())
    for (const char* v : kValoresSujos)
      EXPECT_EQ(normalizarPorTipo(std::string(v), tipo), normalizarPorTipo(std::string_view(v), tipo))
          << nomeTipoCampo(tipo) << " «" << v << "»";
}

TEST(Normalizacao, EmailNormalizarIgualNoCaminhoAsciiENoGeral) {
  // ASCII addresses take a one-pass road; it must agree with lower case + white space removal.
  std::vector<std::string> valores(std::begin(kValoresSujos), std::end(kValoresSujos));
  // The first literal is split because a hex escape swallows every hex digit after it, and the B
  // would become part of \x1F.
  valores.insert(valores.end(), {"A\x1F"
                                 "B@X.COM",
                                 "a\vb\fc@X.com\r\n", "ZÉ@X.COM", "@"});
  for (const auto& v : valores)
    EXPECT_EQ(emailNormalizar(v), removerEspacos(quarvo::comum::minusculas(v))) << "«" << v << "»";
}
