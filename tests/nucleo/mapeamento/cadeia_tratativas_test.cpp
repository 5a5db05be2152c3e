/*
 * Runs each kind of value treatment over tables of input and expected output, then tests the chain
 * that joins them and the catalogue that describes them. A table row becomes a chain of a single
 * step, so its result depends on that step alone. The later tests cover what chains add: skipped
 * steps, steps that fail, the record of steps, parameters of mixed types, the JSON form and use by
 * several threads. The date table needs a fixed clock, which its test sets before the table and
 * releases after it.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <set>
#include <thread>

#include "nucleo/comum/relogio.h"
#include "nucleo/mapeamento/cadeia_tratativas.h"
#include "nucleo/mapeamento/catalogo_tratativas.h"
#include "nucleo/mapeamento/transformacoes.h"

using namespace quarvo::mapeamento;

namespace {

// `params` is left empty where a case tests the defaults of the step.
struct Caso {
  const char* tipo;
  std::vector<std::pair<std::string, Valor>> params;
  std::string entrada;
  std::string esperado;
};

// The chain skips a type it does not know, so a misspelt `tipo` hands the input back. A case that
// expects its input unchanged would then pass without testing anything.
std::string aplicarUm(const Caso& c) {
  Tratativa t;
  t.tipo = c.tipo;
  t.params = c.params;
  return aplicarTratativas(c.entrada, {t}).valor;
}

// Failures do not stop the loop, so one run reports all the wrong rows of a table. The quotation
// marks around the input make outer spaces visible.
void verificar(const std::vector<Caso>& casos) {
  for (const auto& c : casos) EXPECT_EQ(aplicarUm(c), c.esperado) << c.tipo << " «" << c.entrada << "»";
}

}  // namespace

// A step whose settings make no sense hands its input on: a pattern that does not compile, a cut
// to size 0, a filling without a size or one too long to build. Extraction is different: a valid
// pattern that finds nothing gives an empty text, since the input would pass for a match. "$1"
// stands for a group only in the regex replacement; the plain one inserts "$&" as it is.
TEST(Tratativas, Texto) {
  // Lengths count UTF-16 units, so cutting the emoji at 1 leaves half a surrogate pair, which is
  // written as the replacement character. A filling of several letters repeats and is cut to fit:
  // "ab" up to size 6 puts "ababa" before "7". Masking shows four characters unless told
  // otherwise, so 11 digits get 7 stars, and a value of three is hidden whole. In names, particles
  // such as "da" stay lower case except at the start, and company endings such as LTDA. and S/A
  // are put in capitals.
  verificar({
      {"trim", {}, "  Maria  ", "Maria"},
      {"colapsar_espacos", {}, "Ana \xC2\xA0  Paula\t", "Ana Paula"},
      {"maiusculas", {}, "são paulo", "SÃO PAULO"},
      {"minusculas", {}, "MARIA@ESCOLA.COM", "maria@escola.com"},
      {"capitalizar", {}, "rua das flores", "Rua Das Flores"},
      {"capitalizar", {}, "JOÃO D'ÁVILA-SOUZA", "João D'Ávila-Souza"},
      {"capitalizar", {}, "2a turma", "2a Turma"},
      {"capitalizar_nome", {}, "JOSE DA SILVA JUNIOR", "Jose da Silva Junior"},
      {"capitalizar_nome", {}, "empresa  x ltda.", "Empresa X LTDA."},
      {"capitalizar_nome", {}, "da silva", "Da Silva"},  // a particle that starts the name
      {"capitalizar_nome", {}, "maria-clara dos santos", "Maria-Clara dos Santos"},
      {"capitalizar_nome", {}, "joão e maria s/a", "João e Maria S/A"},
      {"remover_acentos", {}, "Conceição", "Conceicao"},
      {"remover_pontuacao", {}, "S.A. - Matriz", "S A Matriz"},
      {"remover_pontuacao", {}, "a\"b`c{d}", "a b c d"},
      {"somente_digitos", {}, "(11) 98765-4321", "11987654321"},
      {"somente_letras", {}, "Turma 2026-A", "Turma A"},
      {"somente_letras", {}, "São José nº 5", "São José n"},
      {"substituir", {{"de", "rua"}, {"para", "R."}}, "Rua X, rua Y", "R. X, R. Y"},
      {"substituir", {{"de", "rua"}, {"para", "R."}, {"ignorarCaso", false}}, "Rua X, rua Y", "Rua X, R. Y"},
      {"substituir", {{"de", "RUA"}, {"para", "R."}, {"ignorarCaso", "false"}}, "Rua X", "Rua X"},
      {"substituir", {{"de", "ÇÃO"}, {"para", "-"}}, "ação", "a-"},
      {"substituir", {{"de", "a"}, {"para", "$&"}}, "banana", "b$&n$&n$&"},  // literal replacement
      {"substituir", {{"para", "x"}}, "abc", "abc"},
      {"substituir_regex", {{"padrao", "(\\d{4})/(\\d)"}, {"para", "$2-$1"}}, "Turma 2026/1", "Turma 1-2026"},
      {"substituir_regex", {{"padrao", "\\D"}}, "Turma 2026/1", "20261"},
      {"substituir_regex", {{"padrao", "("}, {"para", "x"}}, "abc", "abc"},  // does not compile
      {"substituir_regex", {{"para", "x"}}, "abc", "abc"},
      {"extrair_regex", {{"padrao", "\\d+"}}, "Contrato nº 4471/2026", "4471"},
      {"extrair_regex", {{"padrao", "(\\d+)/(\\d+)"}, {"grupo", 2}}, "Contrato nº 4471/2026", "2026"},
      {"extrair_regex", {{"padrao", "(\\d+)/(\\d+)"}, {"grupo", "1"}}, "Contrato nº 4471/2026", "4471"},
      {"extrair_regex", {{"padrao", "(\\d+)"}, {"grupo", 5}}, "n 44", ""},
      {"extrair_regex", {{"padrao", "(a)|(b)"}, {"grupo", 1}}, "b", ""},
      {"extrair_regex", {{"padrao", "\\d+"}}, "sem número", ""},
      {"extrair_regex", {{"padrao", "[z-a]"}}, "abc", "abc"},
      {"prefixo", {{"texto", "MAT-"}}, "4471", "MAT-4471"},
      {"prefixo", {{"texto", "MAT-"}}, "", ""},
      {"sufixo", {{"texto", "@escola.com.br"}}, "maria", "maria@escola.com.br"},
      {"sufixo", {{"texto", "x"}}, "", ""},
      {"cortar", {{"tamanho", 12}}, "Observação muito longa...", "Observação m"},
      {"cortar", {}, "curto", "curto"},
      {"cortar", {{"tamanho", 0}}, "abc", "abc"},
      {"cortar", {{"tamanho", "2,5"}}, "abc", "ab"},
      {"cortar", {{"tamanho", 1}}, "😀abc", "\xEF\xBF\xBD"},  // cut through a surrogate pair
      {"preencher_esquerda", {{"tamanho", 3}, {"caractere", "0"}}, "7", "007"},
      {"preencher_esquerda", {{"tamanho", 3}, {"caractere", ""}}, "7", "007"},
      {"preencher_esquerda", {{"tamanho", 6}, {"caractere", "ab"}}, "7", "ababa7"},
      {"preencher_esquerda", {{"caractere", "0"}}, "7", "7"},  // no size: no filling
      {"preencher_esquerda", {{"tamanho", 2}}, "1234", "1234"},
      {"preencher_direita", {{"tamanho", 5}, {"caractere", " "}}, "AB", "AB   "},
      {"preencher_direita", {{"tamanho", 4}, {"caractere", ""}}, "AB", "AB  "},
      {"preencher_direita", {{"tamanho", 1e12}}, "AB", "AB"},  // too long to build: input stands
      {"padrao_se_vazio", {{"valor", "Não informado"}}, "", "Não informado"},
      {"padrao_se_vazio", {{"valor", "Não informado"}}, " \xC2\xA0", "Não informado"},
      {"padrao_se_vazio", {{"valor", "Não informado"}}, " x ", " x "},
      {"nome_parte", {{"parte", "primeiro"}}, "Ana Maria da Silva", "Ana"},
      {"nome_parte", {{"parte", "ultimo"}}, "Ana Maria da Silva", "Silva"},
      {"nome_parte", {{"parte", "sobrenome"}}, " Ana  Maria da Silva", "Maria da Silva"},
      {"nome_parte", {{"parte", "iniciais"}}, "ana maria da silva", "AMS"},
      {"nome_parte", {{"parte", "sobrenome"}}, "Ana", ""},
      {"nome_parte", {{"parte", "outra"}}, "Ana Lima", "Ana Lima"},
      {"nome_parte", {}, "Ana Lima", "Ana"},
      {"nome_parte", {}, "  ", ""},
      {"mascarar", {}, "12345678909", "*******8909"},
      {"mascarar", {}, "123", "***"},
      {"mascarar", {{"manter", 0}}, "12345", "*****"},
      {"mascarar", {{"manter", -2}}, "12345", "*****"},
      {"mascarar", {{"manter", 2}, {"caractere", "#"}}, "abcd", "##cd"},
      {"mascarar", {{"caractere", ""}}, "abcdef", "**cdef"},
      {"remover_emoji", {}, "Turma 2026 🎓🎉", "Turma 2026"},
      {"remover_emoji", {}, "❤️ amor ☀", "amor"},
      {"slug", {}, "Formatura Medicina 2026", "formatura-medicina-2026"},
      {"slug", {}, "  Ação & Reação!! ", "acao-reacao"},
  });
}

// The Brazilian reading drops dots and takes the comma as the decimal mark, which turns "1,234.56"
// into 1.23456. In arithmetic steps a lone dot with three digits after it marks thousands, so
// "1.005" is 1005 while "1.0050" is a decimal. Text that is not a number is handed on unchanged.
TEST(Tratativas, Numero) {
  // 1.005 times 100 comes to slightly less than 100.5 in binary, so without the nudge it would
  // round to 1 and not 1.01. Ties go upwards, which gives 3 for 2.5 but -2 for -2.5. Negative
  // places round to the left of the point: -2 turns 1234 into 1200. A percentage is divided by 100
  // only when the sign is present. A zero divisor leaves the value as it was.
  verificar({
      {"numero_br", {}, "1.234,56", "1234.56"},
      {"numero_br", {}, "1,234.56", "1.23456"},
      {"numero_us", {}, "1,234.56", "1234.56"},
      {"remover_moeda", {}, "R$ 1.500,00", "1.500,00"},
      {"multiplicar", {{"fator", "0,01"}}, "15000", "150"},
      {"multiplicar", {{"fator", 2}}, "abc", "abc"},
      {"multiplicar", {}, "1.234", "1234"},
      {"dividir", {{"divisor", 12}}, "1200", "100"},
      {"dividir", {{"divisor", 0}}, "1200", "1200"},
      {"dividir", {{"divisor", "x"}}, "1200", "1200"},   // not a number: fallback 1
      {"arredondar", {{"casas", 2}}, "1.0050", "1.01"},  // the 2^-52 nudge
      {"arredondar", {{"casas", 2}}, "1.005", "1005"},   // three digits after a lone dot
      {"arredondar", {}, "1234.5678", "1234.57"},
      {"arredondar", {{"casas", 0}}, "2.5", "3"},
      {"arredondar", {{"casas", 0}}, "-2.5", "-2"},
      {"arredondar", {{"casas", -2}}, "1234", "1200"},
      {"absoluto", {}, "-150", "150"},
      {"absoluto", {}, "abc", "abc"},
      {"parenteses_negativo", {}, "(150,00)", "-150,00"},
      {"parenteses_negativo", {}, " ( 5 ) ", "-5"},
      {"parenteses_negativo", {}, "150", "150"},
      {"percentual_para_decimal", {}, "7,5%", "0.075"},
      {"percentual_para_decimal", {}, "7,5", "7.5"},
      {"converter_unidade", {{"conversao", "g_kg"}}, "1500", "1.5"},
      {"converter_unidade", {{"conversao", "g_kg"}}, "1500 (g)", "1.5"},
      {"converter_unidade", {{"conversao", "kg_g"}}, "0,1", "100"},
      {"converter_unidade", {{"conversao", "mm_m"}}, "1234567", "1234.567"},
      {"converter_unidade", {{"conversao", "g_kg"}}, "0.0000004", "0"},  // six decimal places
      {"converter_unidade", {{"conversao", "x"}}, "1500", "1500"},
      {"converter_unidade", {}, "1500", "1500"},  // no conversion given: none applied
  });
}

TEST(Tratativas, Data) {
  using namespace std::chrono;
  // Noon of 2026-08-16 (UTC): the same date on any local clock of the Americas and Europe.
  quarvo::comum::fixarAgora(sys_days{year{2026} / 8 / 16} + hours{12});
  // Ages are counted to the fixed day: someone born on 1998-08-16 has turned 28, and someone born
  // on the 17th is still 27. Dates ahead of the clock or implausibly old give an empty age. In
  // "2026-13-45" month 13 carries into January 2027, and day 45 is 14 days past its 31, hence
  // February 14. Excel serials count from 1899-12-30, so serial 1 is the 31st. Text that is no
  // date is handed on by the other steps, but has no age.
  verificar({
      {"data_formato", {}, "15/08/2026", "2026-08-15"},
      {"data_formato", {{"saida", "br"}}, "2026-08-15", "15/08/2026"},
      {"data_formato", {{"saida", "iso_completo"}}, "15/08/2026 10:30", "2026-08-15 10:30:00"},
      {"data_formato", {{"saida", "outro"}}, "15/08/2026", "2026-08-15"},
      {"data_formato", {{"ordem", "mdy"}}, "05/06/2026", "2026-05-06"},
      {"data_formato", {}, "abc", "abc"},
      {"data_somar_dias", {{"dias", 30}}, "2026-08-15", "2026-09-14"},
      {"data_somar_dias", {{"dias", -15}}, "2026-03-01", "2026-02-14"},
      {"data_somar_dias", {{"dias", 1}}, "28/02/2024", "2024-02-29"},
      {"data_somar_dias", {}, "2026-13-45", "2027-02-14"},  // month and day carry over
      {"data_somar_dias", {{"dias", 1}}, "abc", "abc"},
      {"data_primeiro_dia_mes", {}, "2026-08-15", "2026-08-01"},
      {"data_ultimo_dia_mes", {}, "2026-02-10", "2026-02-28"},
      {"data_ultimo_dia_mes", {}, "10/02/2024", "2024-02-29"},
      {"data_ultimo_dia_mes", {}, "2026-12-05", "2026-12-31"},
      {"data_serial_excel", {}, "46249", "2026-08-15"},
      {"data_serial_excel", {}, "1", "1899-12-31"},
      {"data_serial_excel", {}, "abc", "abc"},
      {"data_serial_excel", {}, "1e20", "1e20"},
      {"calcular_idade", {}, "1998-03-15", "28"},
      {"calcular_idade", {}, "1998-08-16", "28"},
      {"calcular_idade", {}, "1998-08-17", "27"},
      {"calcular_idade", {}, "2026-08-16", "0"},
      {"calcular_idade", {}, "1850-01-01", ""},
      {"calcular_idade", {}, "2030-01-01", ""},
      {"calcular_idade", {}, "abc", ""},
      {"competencia", {}, "08/2026", "2026-08"},
      {"competencia", {}, "8-2026", "2026-08"},
      {"competencia", {}, "2026-8", "2026-08"},
      {"competencia", {}, "2026/08/15", "2026-08"},
      {"competencia", {}, "15/08/2026", "2026-08"},
      {"competencia", {}, "2026-13", "2026-13"},  // no month test in the short forms
      {"competencia", {}, "agosto", "agosto"},
  });
  // The fixed time would otherwise outlive this test and reach later ones in the same process.
  quarvo::comum::fixarAgora(std::nullopt);
}

// Cleaning pads with zeros on the left, since spreadsheets drop leading zeros from numbers: a CPF
// to 11 digits, a CNPJ to 14, a CEP to 8. With no digits at all the cleaned value is empty, not a
// row of zeros. A CPF with too many digits is neither cut nor formatted.
TEST(Tratativas, Documento) {
  verificar({
      {"cpf_limpar", {}, "123.456.789-09", "12345678909"},
      {"cpf_limpar", {}, "1234", "00000001234"},
      {"cpf_limpar", {}, "abc", ""},
      {"cpf_limpar", {}, "123456789012", "123456789012"},
      {"cpf_formatar", {}, "12345678909", "123.456.789-09"},
      {"cpf_formatar", {}, "123", "000.000.001-23"},
      {"cpf_formatar", {}, "1234567890123", "1234567890123"},
      {"cnpj_limpar", {}, "12.345.678/0001-95", "12345678000195"},
      {"cnpj_limpar", {}, "191", "00000000000191"},
      {"cnpj_formatar", {}, "12345678000195", "12.345.678/0001-95"},
      {"cnpj_formatar", {}, "abc", "abc"},
      {"cep_limpar", {}, "1310-100", "01310100"},
      {"cep_limpar", {}, "", ""},
      {"telefone_limpar", {}, "(11) 98765-4321", "11987654321"},
      {"telefone_e164", {}, "(11) 98765-4321", "+5511987654321"},
      {"telefone_e164", {}, "55 11 98765-4321", "+5511987654321"},
      {"telefone_e164", {}, "551187654321", "+551187654321"},
      {"telefone_e164", {{"pais", "+1"}}, "202-555-0123", "+12025550123"},
      {"telefone_e164", {{"pais", "abc"}}, "11987654321", "+5511987654321"},
      {"telefone_e164", {}, "sem", ""},
      {"telefone_nono_digito", {}, "1187654321", "11987654321"},
      {"telefone_nono_digito", {}, "1137654321", "1137654321"},
      {"telefone_nono_digito", {}, "(11) 6765-4321", "11967654321"},
      {"telefone_nono_digito", {}, "11987654321", "11987654321"},
      {"email_normalizar", {}, "  Maria.Silva@Email.COM ", "maria.silva@email.com"},
      {"email_normalizar", {}, "a b@x.com", "ab@x.com"},
      {"email_corrigir_dominio", {}, " ANA@GMAIL.CON", "ana@gmail.com"},
      {"email_corrigir_dominio", {}, "x@bol.com", "x@bol.com.br"},
      {"email_corrigir_dominio", {}, "x@gmail.com", "x@gmail.com"},
      {"email_corrigir_dominio", {}, "a@b@gmial.com", "a@b@gmail.com"},
      {"email_corrigir_dominio", {}, "Sem Arroba", "semarroba"},
      {"extrair_email", {}, "Contato: Ana.Lima@Escola.com.br (secretaria)", "ana.lima@escola.com.br"},
      {"extrair_email", {}, "sem e-mail", ""},
      {"extrair_telefone", {}, "Ligar (11) 98765-4321 à tarde", "11987654321"},
      {"extrair_telefone", {}, "tel 11 8765.4321", "1187654321"},
      {"extrair_telefone", {}, "nada", ""},
      {"placa_normalizar", {}, "abc-1d23", "ABC1D23"},
      {"placa_normalizar", {}, " ab-12 ", "AB-12"},
  });
  EXPECT_EQ(dominiosDigitadosErrado().size(), 18u);
  // With no chains among the corrections, running the step a second time changes nothing.
  for (const auto& [errado, certo] : dominiosDigitadosErrado()) {
    EXPECT_NE(errado, certo);
    EXPECT_FALSE(correcaoDeDominio(certo).has_value()) << certo;  // a correction is never itself corrected
  }
}

// A boolean is false only for empty text and known negative words, so "talvez" counts as true. A
// state name is looked up without regard to accents, case or the kind and number of spaces; an
// unknown one falls back to its first two letters in capitals. A "contem" condition without a
// value matches any text, because every text contains the empty one.
TEST(Tratativas, SemanticoEEstrutura) {
  // Text that is not JSON is handed on, and so is the input when no path is given, but a path that
  // leads nowhere gives an empty value. "01" is no array index, because an index has no leading
  // zero. Numbers pass through a double and are written in their shortest form: 2.50 becomes 2.5,
  // 1.0 becomes 1, and a 20-digit integer loses its last digits to zeros.
  verificar({
      {"booleano", {}, "S", "true"},
      {"booleano", {}, "talvez", "true"},
      {"booleano", {}, "", "false"},
      {"booleano", {}, " NÃO ", "false"},
      {"booleano", {}, "inativa", "false"},
      {"booleano", {{"saida", "numero"}}, "Sim", "1"},
      {"booleano", {{"saida", "texto"}}, "0", "Não"},
      {"booleano", {{"saida", "texto"}}, "x", "Sim"},
      {"uf_normalizar", {}, "São Paulo", "SP"},
      {"uf_normalizar", {}, " sp ", "SP"},
      {"uf_normalizar", {}, "rio  grande do\xC2\xA0sul", "RS"},
      {"uf_normalizar", {}, "Mato Grosso do Sul", "MS"},
      {"uf_normalizar", {}, "Xyz", "XY"},
      {"uf_normalizar", {}, "", ""},
      {"de_para", {}, "ATIVO", "ATIVO"},
      {"condicional", {{"valor", "n/a"}, {"entao", ""}}, " N/A ", ""},
      {"condicional", {{"valor", "n/a"}, {"entao", ""}}, "x", "x"},
      {"condicional", {{"quando", "contem"}, {"valor", "teste"}, {"entao", "T"}}, "um TESTE aqui", "T"},
      {"condicional", {{"quando", "contem"}, {"entao", "T"}}, "qualquer", "T"},
      {"condicional", {{"quando", "vazio"}, {"entao", "vazio"}}, "  ", "vazio"},
      {"condicional", {{"quando", "vazio"}, {"entao", "vazio"}}, "a", "a"},
      {"json_valor", {{"caminho", "end.cidade"}}, R"({"end":{"cidade":"SP"}})", "SP"},
      {"json_valor", {{"caminho", "itens.1"}}, R"({"itens":[1,2.50,3]})", "2.5"},
      {"json_valor",
       {{"caminho", "a"}},
       R"({"a":{"b":[1.0,{"c":null}],"d":"x\n"}})",
       R"({"b":[1,{"c":null}],"d":"x\n"})"},
      {"json_valor", {{"caminho", "a"}}, R"({"a":true})", "true"},
      {"json_valor", {{"caminho", "a"}}, R"({"a":null})", ""},
      {"json_valor", {{"caminho", "x"}}, R"({"a":1})", ""},
      {"json_valor", {{"caminho", "a.b"}}, R"({"a":"txt"})", ""},
      {"json_valor", {{"caminho", "01"}}, R"([5,6])", ""},
      {"json_valor", {{"caminho", "a"}}, R"({"a":12345678901234567890})", "12345678901234567000"},
      {"json_valor", {{"caminho", "a"}}, "{inválido", "{inválido"},
      {"json_valor", {}, R"({"a":1})", R"({"a":1})"},
  });
  // Brazil has 26 states and the Federal District.
  EXPECT_EQ(tabelaEstados().size(), 27u);
}

TEST(Tratativas, JsonProfundoNaoEstouraAPilha) {
  // With one stack frame per level, 100000 nested arrays could exhaust the stack. Parsing, writing
  // and freeing the value all have to cope with this depth.
  const std::string profundo = "{\"a\":" + std::string(100000, '[') + std::string(100000, ']') + "}";
  Tratativa t;
  t.tipo = "json_valor";
  t.com("caminho", "a");
  const auto r = aplicarTratativas(profundo, {t}).valor;
  EXPECT_EQ(r, std::string(100000, '[') + std::string(100000, ']'));
}

TEST(Tratativas, PassosAtivoETiposDesconhecidos) {
  std::vector<Tratativa> cadeia(4);
  cadeia[0].tipo = "trim";
  cadeia[1].tipo = "maiusculas";
  cadeia[1].ativo = false;
  cadeia[2].tipo = "nao_existe";
  cadeia[3].tipo = "sufixo";
  cadeia[3].com("texto", "!");
  // The inactive step and the unknown one are passed over without an entry in the record, so two
  // entries remain of four steps. Each entry starts from the value the one before it ended with.
  const auto r = aplicarTratativas("  oi ", cadeia);
  EXPECT_EQ(r.valor, "oi!");
  ASSERT_EQ(r.passos.size(), 2u);
  EXPECT_EQ(r.passos[0], (Passo{"trim", "  oi ", "oi"}));
  EXPECT_EQ(r.passos[1], (Passo{"sufixo", "oi", "oi!"}));
  // The prepared chain gives the same value without the record of steps.
  EXPECT_EQ(CadeiaTratativas(cadeia).aplicar("  oi "), "oi!");
  EXPECT_TRUE(CadeiaTratativas().vazia());
  EXPECT_TRUE(aplicarTratativas("x", {}).passos.empty());
}

TEST(Tratativas, PassoQueFalhaDeixaAEntrada) {
  // A pattern that backtracks without end hits the match limit: the value stays.
  Tratativa t;
  t.tipo = "substituir_regex";
  // Forty letters can be split into groups in 2^39 ways, and the final "b" makes each of them miss
  // the end of the text.
  t.com("padrao", "(a+)+$").com("para", "x");
  Tratativa depois;
  depois.tipo = "sufixo";
  depois.com("texto", "!");
  const std::string entrada = std::string(40, 'a') + "b";
  const auto r = aplicarTratativas(entrada, {t, depois});
  // The failed step is still recorded, with the same value before and after, and the next step
  // runs on that value.
  ASSERT_EQ(r.passos.size(), 2u);
  EXPECT_EQ(r.passos[0].depois, entrada);
  EXPECT_EQ(r.valor, entrada + "!");
}

// The value to fall back on is 9 for the numbers, so a 9 below means the parameter was not usable
// as a number.
TEST(Tratativas, LeituraDeParametros) {
  Tratativa t;
  // Names are case-sensitive: "um" and "UM" are two parameters, one holding the text "1" and the
  // other the number 1.
  t.com("vazio", "").com("virgula", "2,5").com("texto", "abc").com("verdade", true).com("num", 3);
  t.com("exp", "1e2")
      .com("espaco", " 7")
      .com("um", "1")
      .com("UM", 1)
      .com("TRUE", "TRUE")
      .com("nulo", Valor());
  // An empty text counts as no number, not as zero.
  EXPECT_EQ(lerParamNumero(t, "vazio", 9), 9);
  EXPECT_EQ(lerParamNumero(t, "virgula", 9), 2.5);
  EXPECT_EQ(lerParamNumero(t, "texto", 9), 9);
  // A boolean is not converted to 1 either.
  EXPECT_EQ(lerParamNumero(t, "verdade", 9), 9);
  EXPECT_EQ(lerParamNumero(t, "num", 9), 3);
  EXPECT_EQ(lerParamNumero(t, "exp", 9), 100);
  EXPECT_EQ(lerParamNumero(t, "espaco", 9), 7);
  EXPECT_EQ(lerParamNumero(t, "falta", 9), 9);
  EXPECT_EQ(lerParamNumero(t, "nulo", 9), 9);
  EXPECT_TRUE(lerParamBooleano(t, "verdade", false));
  EXPECT_TRUE(lerParamBooleano(t, "um", false));
  EXPECT_TRUE(lerParamBooleano(t, "UM", false));
  // Only the exact lower-case word, the text "1", the number 1 or a real boolean means true. A
  // value that is present but is none of these reads as false; the fallback serves for a missing
  // parameter only.
  EXPECT_FALSE(lerParamBooleano(t, "TRUE", true));
  EXPECT_FALSE(lerParamBooleano(t, "num", true));
  EXPECT_TRUE(lerParamBooleano(t, "falta", true));
  EXPECT_EQ(lerParamTexto(t, "num"), "3");
  EXPECT_EQ(lerParamTexto(t, "verdade"), "true");
  EXPECT_EQ(lerParamTexto(t, "falta", "x"), "x");
  EXPECT_EQ(lerParamTexto(t, "virgula"), "2,5");
}

TEST(Tratativas, JsonDaConfiguracao) {
  const auto j = nlohmann::ordered_json::parse(
      R"([{"tipo":"cortar","params":{"tamanho":"3"}},{"tipo":"trim","ativo":false},{"tipo":"sufixo","params":{"texto":1.5}}])");
  // The leading space survives because the trim is inactive, so the cut to three leaves " ab" and
  // the number 1.5 is appended as text.
  const auto lista = tratativasDeJson(j);
  ASSERT_EQ(lista.size(), 3u);
  EXPECT_FALSE(lista[1].ativo);
  EXPECT_EQ(CadeiaTratativas(lista).aplicar(" abcdef"), " ab1.5");
  // Equality with the source means that "3" stays a text, and that active flags and empty
  // parameter lists are not written.
  EXPECT_EQ(tratativasParaJson(lista), j);
}

TEST(Tratativas, CadeiaCompartilhadaEntreThreads) {
  std::vector<Tratativa> cadeia(3);
  cadeia[0].tipo = "substituir_regex";
  cadeia[0].com("padrao", "(\\d+)").com("para", "<$1>");
  cadeia[1].tipo = "maiusculas";
  cadeia[2].tipo = "substituir";
  cadeia[2].com("de", "A").com("para", "4");
  // One constant chain serves all the threads, so applying it must not change anything they share.
  // It outlives them because they are joined before the function ends.
  const CadeiaTratativas c(cadeia);
  std::vector<std::thread> threads;
  std::atomic<int> erros{0};
  for (int k = 0; k < 4; ++k)
    threads.emplace_back([&] {
      // The steps take "a1b22" to "a<1>b<22>", then to "A<1>B<22>", then to "4<1>B<22>".
      // Mismatches are counted and checked once after the join.
      for (int i = 0; i < 500; ++i)
        if (c.aplicar("a1b22") != "4<1>B<22>") ++erros;
    });
  for (auto& t : threads) t.join();
  EXPECT_EQ(erros.load(), 0);
}

// Ties the catalogue to the code that runs the steps. A new treatment needs an implementation and
// an entry, and the counts and positions below have to be changed with it.
TEST(CatalogoTratativas, OrdemGruposEParametros) {
  const auto& cat = catalogoTratativas();
  ASSERT_EQ(cat.size(), 58u);
  std::set<std::string_view> tipos;
  for (const auto& e : cat) {
    // The insertion reports false for a type that is already there, so this finds duplicates.
    EXPECT_TRUE(tipos.insert(e.tipo).second) << e.tipo;
    EXPECT_TRUE(tratativaImplementada(e.tipo)) << e.tipo;
    // The addresses are compared: the search returns the catalogue's own entry and not a copy.
    EXPECT_EQ(buscarTratativa(e.tipo), &e);
    EXPECT_FALSE(e.nome.empty());
    EXPECT_FALSE(e.descricao.empty());
    // Options go with a selection list and nothing else; a list without them fails just as options
    // on another kind do.
    for (const auto& p : e.params)
      EXPECT_EQ(p.tipo == TipoParametro::Select, !p.opcoes.empty()) << e.tipo << p.nome;
  }
  EXPECT_EQ(buscarTratativa("nao_existe"), nullptr);
  EXPECT_EQ(gruposTratativas(), (std::vector<std::string_view>{"Texto", "Número", "Data", "Documento",
                                                               "Semântico", "Estrutura"}));
  // The counts add up to 58, the size checked above, so no entry is left outside these six groups.
  const std::pair<std::string_view, std::size_t> contagens[] = {
      {"Texto", 23}, {"Número", 10}, {"Data", 7}, {"Documento", 13}, {"Semântico", 3}, {"Estrutura", 2}};
  for (const auto& [g, n] : contagens) EXPECT_EQ(tratativasDoGrupo(g).size(), n) << g;
  // Stored order: the original rows, then the appended ones.
  EXPECT_EQ(cat[18].tipo, "padrao_se_vazio");
  // The first 47 entries stand in blocks by group: text ends at 18, numbers run from 19 to 27, and
  // dates start at 28.
  EXPECT_EQ(cat[19].tipo, "numero_br");
  EXPECT_EQ(cat[27].tipo, "percentual_para_decimal");
  EXPECT_EQ(cat[28].tipo, "data_formato");
  EXPECT_EQ(cat[33].tipo, "cpf_limpar");
  EXPECT_EQ(cat[42].tipo, "email_corrigir_dominio");
  EXPECT_EQ(cat[46].tipo, "condicional");
  const std::string_view anexados[] = {
      "nome_parte",       "calcular_idade",   "competencia", "extrair_email",
      "extrair_telefone", "placa_normalizar", "mascarar",    "converter_unidade",
      "json_valor",       "remover_emoji",    "slug"};
  // The appended entries fill positions 47 to 57 in this order, whatever group they belong to.
  for (std::size_t k = 0; k < 11; ++k) EXPECT_EQ(cat[47 + k].tipo, anexados[k]);
  // A group is gathered in catalogue order, so its appended entries follow its first ones: text
  // has 19 of those, which puts "nome_parte" at index 19.
  const auto texto = tratativasDoGrupo("Texto");
  EXPECT_EQ(texto.back()->tipo, "slug");
  EXPECT_EQ(texto[19]->tipo, "nome_parte");

  const auto* conv = buscarTratativa("converter_unidade");
  ASSERT_EQ(conv->params.size(), 1u);
  EXPECT_EQ(conv->params[0].opcoes.size(), 10u);
  EXPECT_EQ(conv->params[0].opcoes[4].rotulo, "Milímetros → Centímetros");
  const auto* data = buscarTratativa("data_formato");
  EXPECT_EQ(data->params[1].ajuda, "Planilhas em inglês costumam vir como Mês/Dia/Ano");
  EXPECT_EQ(buscarTratativa("multiplicar")->params[0].ajuda, "Use 0,01 para converter centavos em reais");
  // The filling defaults to a space on this side, and the default is compared as a typed value,
  // not as text.
  EXPECT_EQ(buscarTratativa("preencher_direita")->params[1].padrao, Valor(" "));
  EXPECT_EQ(buscarTratativa("substituir")->params[2].padrao, Valor(true));
}

// A new step starts with just the parameters that have a default in the catalogue. The others are
// left out rather than stored empty, so reading them gives the caller's fallback.
TEST(CatalogoTratativas, NovoPassoGuardaOsPadroes) {
  const auto s = novaTratativa("substituir");
  ASSERT_EQ(s.params.size(), 1u);  // "de" and "para" have no default
  EXPECT_EQ(s.params[0].first, "ignorarCaso");
  const auto d = novaTratativa("data_formato");
  EXPECT_EQ(lerParamTexto(d, "saida"), "iso");
  EXPECT_EQ(lerParamTexto(d, "ordem"), "auto");
  EXPECT_TRUE(novaTratativa("trim").params.empty());
}
