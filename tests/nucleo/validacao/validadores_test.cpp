/*
 * Checks the field validators against tables of values: check digits, whole-value patterns, and
 * the problems that validarCampo reports for a field definition. The expected problems are
 * complete, so severity, code, message, raw value, offered correction and their order all have to
 * match. A final test covers correcaoSegura, which decides from the code and the presence of a
 * correction whether it may be applied.
 */
#include "nucleo/validacao/validadores.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace quarvo::validacao {
namespace {

// The key and label are fixed and must match those that the expected problems use; the label also
// opens many of the messages, as in "Campo é obrigatório".
catalogo::Campo campo(std::string tipo, bool obrigatorio = false) {
  catalogo::Campo f;
  f.campo = "c";
  f.rotulo = "Campo";
  f.tipo = std::move(tipo);
  f.obrigatorio = obrigatorio;
  return f;
}

// Every text goes through both validators, so a valid CPF is also shown to be an invalid CNPJ and
// the reverse. Punctuation is ignored.
TEST(Documentos, CpfECnpj) {
  struct Caso {
    const char* texto;
    bool cpf;
    bool cnpj;
  };
  // For 123456789 the weights 10 down to 2 sum to 210, and 2100 mod 11 = 10 becomes the digit 0;
  // with that digit added, the weights 11 down to 2 give 255, and 2550 mod 11 = 9, hence 09. A CPF
  // of all ones and a CNPJ of all zeros satisfy the arithmetic as well, so they have to be refused
  // by a separate rule.
  for (const Caso& c : std::vector<Caso>{{"12345678909", true, false},
                                         {"123.456.789-09", true, false},
                                         {"12345678900", false, false},
                                         {"111.111.111-11", false, false},
                                         {"123", false, false},
                                         {"12.345.678/0001-95", false, true},
                                         {"12345678000195", false, true},
                                         {"12345678000196", false, false},
                                         {"00000000000000", false, false}}) {
    EXPECT_EQ(cpfValido(c.texto), c.cpf) << c.texto;
    EXPECT_EQ(cnpjValido(c.texto), c.cnpj) << c.texto;
  }
}

TEST(Padroes, ValoresInteirosCasam) {
  EXPECT_TRUE(padraoEmail("a@b.co"));
  EXPECT_TRUE(padraoEmail("a@b.c.dd"));
  EXPECT_FALSE(padraoEmail("a@bcom"));
  EXPECT_FALSE(padraoEmail("a b@c.com"));
  EXPECT_FALSE(padraoEmail("a@b.c"));
  EXPECT_FALSE(padraoEmail("a@@b.com"));
  EXPECT_TRUE(padraoData("15/08/2026"));
  EXPECT_TRUE(padraoData("2026-8-1"));
  // The pattern must cover the whole value, so a valid date followed by a time does not match.
  EXPECT_FALSE(padraoData("15/08/2026 10:00"));
  EXPECT_TRUE(padraoTelefone("(11) 98765-4321"));
  EXPECT_TRUE(padraoTelefone("1187654321"));
  EXPECT_TRUE(padraoTelefone("11 8765 4321"));
  // The pattern takes no country code, although the length rule of validarCampo speaks of 10 to 13
  // digits.
  EXPECT_FALSE(padraoTelefone("+55 11 98765-4321"));
  EXPECT_TRUE(padraoMoeda("R$ 1.234,56"));
  EXPECT_TRUE(padraoMoeda("-10,00"));
  // The decimal separator is a comma and the dot groups thousands, so a plain decimal with a dot
  // is not taken as currency.
  EXPECT_FALSE(padraoMoeda("1234.56"));
  EXPECT_TRUE(siglaUf("SP"));
  // The match is exact and case-sensitive. validarCampo is more lenient and accepts " sp ", so
  // trimming and case are handled there.
  EXPECT_FALSE(siglaUf("sp"));
  EXPECT_FALSE(siglaUf("XX"));
}

// Every code of validarCampo with its severity, message and correction.
TEST(ValidarCampo, CodigosMensagensECorrecoes) {
  struct Caso {
    catalogo::Campo f;
    // An absent cell is distinct from a blank one: for a required field both give the same error,
    // but the reported value is "" for the first and the original spaces for the second.
    std::optional<std::string> valor;
    std::vector<Problema> esperado;
  };
  // Fills in the key and label that campo() sets. Leaving out the last argument means that no
  // correction is expected.
  auto p = [](std::string sev, std::string cod, std::string msg, std::string valor,
              std::optional<std::string> corr = std::nullopt) {
    return Problema{"c", "Campo", sev, cod, msg, valor, corr};
  };
  catalogo::Campo enumF = campo("enum");
  enumF.enumValores = {"Aprovado", "Reprovado"};
  catalogo::Campo faixa = campo("decimal");
  faixa.min = 0;
  faixa.max = 10;
  catalogo::Campo longo = campo("texto");
  longo.tamanhoMax = 255;
  catalogo::Campo curto = campo("texto");
  // The limit is in UTF-16 units: "ção" takes 3 and fits, while "a😀b" takes 1 + 2 + 1 = 4 and is
  // cut to "a😀", exactly 3, without splitting the emoji.
  curto.tamanhoMax = 3;
  catalogo::Campo comRegex = campo("texto");
  comRegex.regex = "^[A-Z]{3}-\\d{4}$";
  // Shorter than the 8 characters that the pattern requires. ABC-1234 therefore gets just the
  // truncation warning, which shows that the pattern is tested on the full value and not on the
  // shortened one.
  comRegex.tamanhoMax = 5;
  catalogo::Campo regexRuim = campo("texto");
  // This pattern does not compile. The case below expects no problem at all, so a broken pattern
  // in a field definition neither throws nor blocks the value.
  regexRuim.regex = "(";
  const std::string trezentos(300, 'x');

  // A blank value in an optional field yields nothing, whatever the type rule. A correction can
  // accompany an error as well as a warning: the CEP 1310100 is an error that offers 01310100, its
  // lost leading zero put back, and "São Paulo" is an error that offers SP.
  const std::vector<Caso> casos = {
      {campo("texto", true), "   ", {p("erro", "obrigatorio", "Campo é obrigatório e está vazio", "   ")}},
      {campo("texto", true),
       std::nullopt,
       {p("erro", "obrigatorio", "Campo é obrigatório e está vazio", "")}},
      {campo("cpf"), "   ", {}},
      {campo("cpf"), "12345678909", {}},
      {campo("cpf"),
       "12345678900",
       {p("erro", "cpf_invalido", "CPF com dígito verificador inválido", "12345678900")}},
      {campo("cpf"),
       "111.111.111-11",
       {p("erro", "cpf_invalido", "CPF com dígito verificador inválido", "111.111.111-11")}},
      {campo("cpf"), "123", {p("erro", "cpf_tamanho", "CPF deve ter 11 dígitos (recebeu 3)", "123")}},
      {campo("cnpj"), "12.345.678/0001-95", {}},
      {campo("cnpj"), "1234", {p("erro", "cnpj_tamanho", "CNPJ deve ter 14 dígitos (recebeu 4)", "1234")}},
      {campo("cnpj"),
       "12345678000196",
       {p("erro", "cnpj_invalido", "CNPJ com dígito verificador inválido", "12345678000196")}},
      {campo("cpf_cnpj"),
       "123456789012",
       {p("erro", "documento_tamanho", "Documento deve ter 11 (CPF) ou 14 (CNPJ) dígitos, recebeu 12",
          "123456789012")}},
      {campo("cpf_cnpj"),
       "12345678900",
       {p("erro", "cpf_invalido", "CPF com dígito verificador inválido", "12345678900")}},
      {campo("cpf_cnpj"), "12345678000195", {}},
      {campo("email"),
       "ana@empresa.co",
       {p("aviso", "email_dominio", "Domínio parece digitado errado", "ana@empresa.co", "ana@empresa.com")}},
      {campo("email"),
       "ana@empresa.con",
       {p("aviso", "email_dominio", "Domínio parece digitado errado", "ana@empresa.con", "ana@empresa.com")}},
      {campo("email"),
       "ana@empresa",
       {p("erro", "email_invalido", "E-mail inválido: ana@empresa", "ana@empresa")}},
      {campo("cep"),
       "1310100",
       {p("erro", "cep_tamanho", "CEP deve ter 8 dígitos (recebeu 7)", "1310100", "01310100")}},
      {campo("cep"),
       "123456789",
       {p("erro", "cep_tamanho", "CEP deve ter 8 dígitos (recebeu 9)", "123456789", "123456789")}},
      {campo("telefone"),
       "98765-4321",
       {p("aviso", "telefone_tamanho", "Telefone com 9 dígitos fora do padrão (10 a 13)", "98765-4321")}},
      {campo("telefone"), "11987654321", {}},
      {campo("uf"), " sp ", {}},
      {campo("uf"), "São Paulo", {p("erro", "uf_invalida", "UF inválida: São Paulo", "São Paulo", "SP")}},
      {campo("uf"), "r.j.", {p("erro", "uf_invalida", "UF inválida: r.j.", "r.j.", "RJ")}},
      {campo("uf"), "XYZ", {p("erro", "uf_invalida", "UF inválida: XYZ", "XYZ")}},
      {campo("data"), "2024-02-29", {}},
      {campo("data"),
       "2026-02-29",
       {p("erro", "data_inexistente", "Data inexistente no calendário: 2026-02-29", "2026-02-29")}},
      {campo("data"),
       "1899-12-31",
       {p("aviso", "data_suspeita", "Ano 1899 fora da faixa esperada", "1899-12-31")}},
      {campo("datahora"),
       "15/08/2026",
       {p("erro", "data_invalida", "Data não reconhecida: 15/08/2026", "15/08/2026")}},
      {campo("datahora"), "2026-08-15T10:00:00", {}},
      {campo("inteiro"), "-7", {}},
      {campo("inteiro"), "1.5", {p("erro", "inteiro_invalido", "Valor não é um número inteiro: 1.5", "1.5")}},
      {campo("decimal"), "1e3", {}},
      {campo("moeda"), " -1.5 ", {}},
      {campo("decimal"), "1,5", {p("erro", "numero_invalido", "Valor numérico inválido: 1,5", "1,5")}},
      {enumF, "aprovado", {}},
      {enumF,
       "Aprov",
       {p("erro", "enum_invalido", "Valor \"Aprov\" não está entre os aceitos (Aprovado, Reprovado)", "Aprov",
          "Aprovado")}},
      {enumF,
       "xyz",
       {p("erro", "enum_invalido", "Valor \"xyz\" não está entre os aceitos (Aprovado, Reprovado)", "xyz")}},
      {campo("url"), "HTTPS://a.com", {}},
      {campo("url"),
       "quarvo.com.br",
       {p("aviso", "url_sem_protocolo", "URL sem http:// ou https://", "quarvo.com.br",
          "https://quarvo.com.br")}},
      {faixa, "11", {p("erro", "fora_faixa", "Campo deve ser no máximo 10", "11")}},
      {faixa, "-0.5", {p("erro", "fora_faixa", "Campo deve ser no mínimo 0", "-0.5")}},
      {faixa, "abc", {p("erro", "numero_invalido", "Valor numérico inválido: abc", "abc")}},
      {longo,
       trezentos,
       {p("aviso", "truncamento", "Campo tem 300 caracteres e será cortado em 255", trezentos,
          std::string(255, 'x'))}},
      // The limit counts UTF-16 units, not bytes: accents fit, an emoji takes two.
      {curto, "ção", {}},
      {curto, "a😀b", {p("aviso", "truncamento", "Campo tem 4 caracteres e será cortado em 3", "a😀b", "a😀")}},
      // Several problems of one value, in the order found.
      {comRegex,
       "abc-12345",
       {p("aviso", "truncamento", "Campo tem 9 caracteres e será cortado em 5", "abc-12345", "abc-1"),
        p("erro", "formato_invalido", "Campo não está no formato esperado", "abc-12345")}},
      {comRegex,
       "ABC-1234",
       {p("aviso", "truncamento", "Campo tem 8 caracteres e será cortado em 5", "ABC-1234", "ABC-1")}},
      {regexRuim, "qualquer", {}},
  };
  for (const Caso& c : casos) {
    // The view points into the string held by casos, which outlives the call. Naming the optional
    // type on one side gives both branches a common type, so an absent value arrives as nullopt
    // and not as an empty view.
    const auto r = validarCampo(c.f, c.valor ? std::optional<std::string_view>(*c.valor) : std::nullopt);
    EXPECT_EQ(r, c.esperado) << c.f.tipo << " «" << c.valor.value_or("(nada)") << "»";
  }
}

TEST(ValidarCampo, CorrecaoSeguraSoNosSeisCodigosComCorrecao) {
  for (const char* codigo :
       {"cep_tamanho", "email_dominio", "url_sem_protocolo", "truncamento", "enum_invalido", "uf_invalida"}) {
    // Severity is set to erro for all six, although validarCampo reports some of these codes, such
    // as email_dominio, as warnings; the verdict holds regardless.
    Problema p{"c", "C", "erro", codigo, "m", "v", "x"};
    EXPECT_TRUE(correcaoSegura(p)) << codigo;
    // The code alone is not enough: without a correction there is nothing to apply.
    p.correcao.reset();
    EXPECT_FALSE(correcaoSegura(p)) << codigo;
  }
  // The reverse case: a correction is present, but the code is not one of the six, so it is
  // refused.
  EXPECT_FALSE(correcaoSegura(Problema{"c", "C", "erro", "cpf_invalido", "m", "v", "x"}));
}

}  // namespace
}  // namespace quarvo::validacao
