/*
 * Checks how spreadsheet columns are matched to the fields of a destination. sugerirCampo rates
 * one column by learned aliases, its header or a sample of its content, and sugerirMapeamento
 * settles the columns that compete for a field. mapeamentosIniciais turns the suggestions into
 * mappings and adds constants for defaults, and mapeamentoAutomatico also gives the columns the
 * cleaning chain of their field's type. The last test feeds in aliases read back from a database.
 */
#include "nucleo/validacao/mapeamento_automatico.h"

#include <gtest/gtest.h>

#include "apoio/pasta_temporaria.h"

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "nucleo/banco/aliases.h"
#include "nucleo/comum/relogio.h"
#include "nucleo/mapeamento/normalizacao.h"

namespace quarvo::validacao {
namespace {

catalogo::Campo campo(std::string chave, std::string rotulo, std::string tipo, bool obrigatorio,
                      std::vector<std::string> aliases = {}) {
  catalogo::Campo f;
  f.campo = std::move(chave);
  f.rotulo = std::move(rotulo);
  f.tipo = std::move(tipo);
  f.obrigatorio = obrigatorio;
  f.aliases = std::move(aliases);
  return f;
}

// The formandos fields with exactly the aliases the worked example implies.
catalogo::Destino formandosExemplo() {
  catalogo::Destino d;
  d.chave = "formandos";
  // email_pessoal has no alias here, which is why a bare "E-mail" header finds no field in the
  // example below.
  d.campos = {campo("nome_completo", "Nome completo", "texto", true, {"nome"}),
              campo("email_pessoal", "Email pessoal", "email", true), campo("cpf", "CPF", "cpf", true),
              campo("data_nascimento", "Data nascimento", "data", false, {"data de nascimento"}),
              campo("telefone_celular", "Telefone celular", "telefone", false, {"celular telefone"})};
  return d;
}

const catalogo::Destino& formandosReal() {
  // The embedded catalog must hold this key, because the pointer is dereferenced without a check.
  return *catalogo::destinoPorChave(catalogo::catalogoEmbutido(), "formandos");
}

TEST(MapeamentoAutomatico, ExemploFormandosComConfiancasExatas) {
  const std::vector<std::string> cab = {"Nome do Aluno",      "CPF",  "E-mail",       "Celular",
                                        "Data de Nascimento", "Nome", "Email Pessoal"};
  const auto d = formandosExemplo();
  // Results come in column order, with at most one column for a field. Columns 0 and 5 both point
  // to nome_completo, and "Nome" wins with 0.99 against 0.813, so column 0 is left without a
  // suggestion rather than given a second choice.
  EXPECT_EQ(sugerirMapeamento(cab, d, {}), (std::vector<Sugestao>{{1, "cpf", 1, "exato"},
                                                                  {3, "telefone_celular", 0.817, "similar"},
                                                                  {4, "data_nascimento", 0.97, "alias"},
                                                                  {5, "nome_completo", 0.99, "alias"},
                                                                  {6, "email_pessoal", 1, "exato"}}));
  // Nome do Aluno alone would win nome_completo at 0.813.
  const auto s = sugerirCampo("Nome do Aluno", 0, d, {});
  ASSERT_TRUE(s);
  EXPECT_EQ(s->campo, "nome_completo");
  // The tolerance is half a unit of the third decimal, so a value that rounds to 0.813 passes.
  EXPECT_NEAR(s->confianca, 0.813, 0.0005);
  EXPECT_FALSE(sugerirCampo("E-mail", 2, d, {}));
}

TEST(MapeamentoAutomatico, CatalogoRealReconheceEmailECelular) {
  const std::vector<std::string> cab = {"E-mail", "Celular"};
  const auto r = sugerirMapeamento(cab, formandosReal(), {});
  ASSERT_EQ(r.size(), 2u);
  EXPECT_EQ(r[0].campo, "email_pessoal");
  EXPECT_EQ(r[1].campo, "telefone_celular");
}

TEST(MapeamentoAutomatico, ConteudoDeCpfVaiAoPrimeiroCpfObrigatorio) {
  std::vector<std::vector<std::string>> amostra;
  // The CPFs sit in column 1, the index passed below, and column 0 is filler. Formatted and bare
  // numbers are mixed, and the blank must not spoil the recognition.
  for (const char* cpf : {"12345678909", "529.982.247-25", "11144477735", "", "98765432100"})
    amostra.push_back({"x", cpf});
  OpcoesSugestao op;
  op.amostra = amostra;
  // The header says nothing useful, so the content has to decide. The confidence of 0.74 stays
  // below the 0.813 that a similar name reached above.
  const auto s = sugerirCampo("Coluna Q", 1, formandosReal(), op);
  ASSERT_TRUE(s);
  EXPECT_EQ(s->campo, "cpf");
  EXPECT_DOUBLE_EQ(s->confianca, 0.74);
  EXPECT_EQ(s->motivo, "conteudo");
}

TEST(MapeamentoAutomatico, TipoPorConteudo) {
  struct Caso {
    std::vector<std::string> valores;
    const char* tipo;
  };
  // Three filled values are enough to name a type, while two e-mails are still "texto". Blanks do
  // not count towards that number: the last case has four values but two filled ones. Eleven bare
  // digits could be a phone or a CPF, and here the phone must win.
  for (const Caso& c : std::vector<Caso>{
           {{"01310100", "04538133", "20040020"}, "cep"},
           {{"11987654321", "21998765432", "(31) 91234-5678"}, "telefone"},
           {{"1", "2", "30"}, "inteiro"},
           {{"SP", "rj", "MG", "ba"}, "uf"},
           {{"R$ 1.234,56", "10,00", "-3,10"}, "moeda"},
           {{"15/08/2026", "2026-01-02T10:00", "1.2.99"}, "data"},
           {{"a@b.com", "c@d.org", "e@f.net"}, "email"},
           {{"12.345.678/0001-95", "12345678000195", "11222333000181"}, "cnpj"},
           {{"sim", "Não", "x", "n"}, "booleano"},
           {{"a@b.com", "c@d.org"}, "texto"},
           {{"a@b.com", "", " ", "c@d.org"}, "texto"},
       })
    EXPECT_EQ(tipoPorConteudo(c.valores), c.tipo) << c.valores[0];
}

TEST(MapeamentoAutomatico, CabecalhoRepetidoEPadroes) {
  catalogo::Destino d = formandosExemplo();
  d.campos.push_back(campo("status", "Status", "texto", false));
  // status has a default and no column, so it becomes a constant. nome_social has a default too,
  // but its column takes precedence.
  d.campos.back().padrao = nlohmann::ordered_json("ativo");
  d.campos.push_back(campo("nome_social", "Nome social", "texto", false));
  d.campos.back().padrao = nlohmann::ordered_json(true);
  const std::vector<std::string> cab = {"CPF", "CPF", "Nome social"};
  const auto s = sugerirMapeamento(cab, d, {});
  // The two CPF columns score alike and the first one keeps the field; the second gets nothing.
  ASSERT_EQ(s.size(), 2u);
  EXPECT_EQ(s[0].indiceColuna, 0);
  EXPECT_EQ(s[1].campo, "nome_social");
  const auto m = mapeamentosIniciais(s, d);
  ASSERT_EQ(m.size(), 3u);
  EXPECT_EQ(m[0].origem.tipo, "coluna");
  EXPECT_EQ(m[0].confianca, 1.0);
  EXPECT_EQ(m[1].campo, "nome_social");
  // The index is the position in the sheet, so the unused second CPF column still counts.
  EXPECT_EQ(m[1].origem.indice, 2);
  EXPECT_EQ(m[2].campo, "status");
  EXPECT_EQ(m[2].origem.tipo, "constante");
  EXPECT_EQ(m[2].origem.valor, "ativo");
  // A constant was not guessed from a column, so it carries no confidence.
  EXPECT_FALSE(m[2].confianca);
}

TEST(MapeamentoAutomatico, ColunasRecebemACadeiaPadraoDoTipo) {
  catalogo::Destino d = formandosExemplo();
  d.campos.push_back(campo("status", "Status", "texto", false));
  d.campos.back().padrao = nlohmann::ordered_json("ativo");
  const std::vector<std::string> cab = {"Nome", "Email pessoal", "Coluna solta"};
  OpcoesSugestao op;
  op.aprendidos = {{"Coluna solta", "cpf"}};
  const auto m = mapeamentoAutomatico(cab, d, op);
  // Chains are compared in their JSON form.
  auto cadeia = [](const std::vector<mapeamento::Tratativa>& t) { return mapeamento::tratativasParaJson(t); };
  // Three columns plus the constant for status. The size is asserted because the lines below index
  // up to 3, and the dump shows the mappings if it fails.
  ASSERT_EQ(m.size(), 4u) << mapeamento::mapeamentosParaJson(m).dump();
  EXPECT_EQ(cadeia(m[0].transformacoes), cadeia(mapeamento::tratativasPadrao("texto")));
  EXPECT_EQ(m[1].campo, "email_pessoal");
  EXPECT_EQ(cadeia(m[1].transformacoes), cadeia(mapeamento::tratativasPadrao("email")));
  EXPECT_EQ(m[2].campo, "cpf");  // learned alias
  EXPECT_EQ(cadeia(m[2].transformacoes), cadeia(mapeamento::tratativasPadrao("cpf")));
  EXPECT_EQ(m[3].origem.tipo, "constante");  // defaults get no chain
  EXPECT_TRUE(m[3].transformacoes.empty());
}

using quarvo::teste::PastaTemporaria;

TEST(AliasesAprendidos, PorUmBancoReal) {
  // Declared before the database so that it outlives it, since locals are destroyed in reverse
  // order.
  PastaTemporaria pasta;
  auto banco = banco::Banco::abrir(pasta.caminho() / "importador.db");
  // The clock is pinned so that the two spellings of the same header are learned 100 seconds
  // apart, which makes it certain which one is newer.
  comum::fixarAgora(std::chrono::system_clock::time_point(std::chrono::seconds(1'800'000'000)));
  banco::aprenderAlias(*banco, "formandos", "  Código Externo ", "matricula");
  banco::aprenderAlias(*banco, "formandos", "Coluna Velha", "campo_que_saiu");
  comum::fixarAgora(std::chrono::system_clock::time_point(std::chrono::seconds(1'800'000'100)));
  banco::aprenderAlias(*banco, "formandos", "código-externo", "curso");  // normalises alike, newer
  // The pinned time is cleared at once so that it does not carry over into other tests.
  comum::fixarAgora(std::nullopt);

  OpcoesSugestao op;
  op.aprendidos = carregarAprendidos(*banco, "formandos");
  // Case, accents, outer spaces and the separator are all ignored: this header matches both
  // learned spellings, and the newer one, curso, wins over matricula.
  const auto s = sugerirCampo("CODIGO_EXTERNO", 3, formandosReal(), op);
  ASSERT_TRUE(s);
  EXPECT_EQ(*s, (Sugestao{3, "curso", 1, "aprendido"}));
  // Wins even over an exact name match of another field.
  op.aprendidos.push_back({"cpf", "matricula"});
  EXPECT_EQ(sugerirCampo("CPF", 0, formandosReal(), op)->campo, "matricula");
  // A field that left the catalog is ignored: the name decides.
  EXPECT_FALSE(sugerirCampo("Coluna Velha", 0, formandosReal(), op));
}

}  // namespace
}  // namespace quarvo::validacao
