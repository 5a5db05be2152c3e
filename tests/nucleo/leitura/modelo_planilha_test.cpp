/*
 * Checks the spreadsheet template that is generated for an import destination. The first tests
 * cover the parts it is made of: which fields become columns and in what order, and the example,
 * format and notes written for a field. The later ones generate the workbook with modeloPlanilha
 * and read it back with the project's own sheet reader, so writer and reader must agree. Column
 * widths are looked up in the raw XML inside the zip.
 */
#include "nucleo/leitura/modelo_planilha.h"

#include <gtest/gtest.h>

#include "nucleo/comum/texto.h"
#include "nucleo/leitura/planilha.h"
#include "nucleo/leitura/planilha_zip.h"

namespace quarvo::leitura {
namespace {

using catalogo::Campo;
using catalogo::Destino;

// The key doubles as label, so tests that depend on the label set it themselves.
Campo campo(std::string chave, std::string tipo, bool obrigatorio = false) {
  Campo c;
  c.campo = chave;
  c.rotulo = chave;
  c.tipo = std::move(tipo);
  c.obrigatorio = obrigatorio;
  return c;
}

// Required fields come first and each group keeps its declared order, which gives B, D, F and then
// A, C. An auxiliary field stays only if it is required, so F is kept and E is left out.
TEST(ModeloPlanilha, ColunasObrigatoriasPrimeiroAuxiliaresOpcionaisFora) {
  Destino d;
  d.campos = {campo("A", "texto"), campo("B", "texto", true), campo("C", "texto"), campo("D", "texto", true)};
  Campo auxOpcional = campo("E", "texto");
  auxOpcional.auxiliar = true;
  Campo auxObrigatorio = campo("F", "texto", true);
  auxObrigatorio.auxiliar = true;
  d.campos.push_back(auxOpcional);
  d.campos.push_back(auxObrigatorio);
  std::vector<std::string> chaves;
  for (const Campo* c : colunasDoModelo(d)) chaves.push_back(c->campo);
  EXPECT_EQ(chaves, (std::vector<std::string>{"B", "D", "F", "A", "C"}));
}

// Notes are built only from the attributes that are set and joined with ". ", so a field without
// them has an empty note.
TEST(ModeloPlanilha, Observacoes) {
  Campo c = campo("nome", "texto");
  c.tamanhoMax = 255;
  c.aliases = {"nome", "nome completo"};
  EXPECT_EQ(observacoesDoCampo(c),
            "Máximo de 255 caracteres. Também reconhece a coluna: nome, nome completo");
  Campo so = campo("dia", "inteiro");
  so.max = 31;
  EXPECT_EQ(observacoesDoCampo(so), "Faixa:  a 31");
  Campo tudo = campo("x", "decimal");
  tudo.ajuda = "Usado para localizar o registro relacionado no sistema.";
  // A maximum of zero counts as no limit and adds no sentence.
  tudo.tamanhoMax = 0;
  tudo.min = 0.5;
  // A text default is shown in its JSON form, hence the quotes in the expected note.
  tudo.padrao = nlohmann::ordered_json("PADRÃO");
  EXPECT_EQ(observacoesDoCampo(tudo),
            "Usado para localizar o registro relacionado no sistema.. Faixa: 0.5 a . Se ficar vazio, entra "
            "\"PADRÃO\"");
  EXPECT_EQ(observacoesDoCampo(campo("y", "texto")), "");
}

TEST(ModeloPlanilha, ExemploEFormato) {
  struct Caso {
    const char* tipo;
    const char* exemplo;
    const char* formato;
  };
  const Caso casos[] = {
      {"cpf", "123.456.789-09", "com ou sem pontuação"},
      {"data", "31/12/2026", "dd/mm/aaaa (também aceita aaaa-mm-dd)"},
      {"datahora", "31/12/2026 14:30", "dd/mm/aaaa hh:mm"},
      {"moeda", "1.234,56", "vírgula como separador decimal (1.234,56)"},
      {"booleano", "Sim", "Sim/Não, S/N, 1/0, true/false"},
      {"json", "{\"chave\":\"valor\"}", ""},
      {"uf", "SP", "sigla de 2 letras"},
      {"lookup", "nome do registro existente", "o nome do registro; o app resolve o vínculo"},
      {"texto", "Exemplo de nome completo", ""},
  };
  for (const auto& k : casos) {
    Campo c = campo("x", k.tipo);
    // The text example is built from the label with its capitals lowered: "Nome Completo" gives
    // "Exemplo de nome completo".
    c.rotulo = "Nome Completo";
    EXPECT_EQ(exemploDoCampo(c), k.exemplo) << k.tipo;
    EXPECT_EQ(formatoAceito(c), k.formato) << k.tipo;
  }
  Campo email = campo("e", "email");
  // For e-mail and address fields only the shape of the example is fixed, not its full text.
  EXPECT_TRUE(exemploDoCampo(email).ends_with(".com.br"));
  EXPECT_NE(exemploDoCampo(email).find('@'), std::string::npos);
  Campo url = campo("u", "url");
  EXPECT_TRUE(exemploDoCampo(url).starts_with("https://"));
  EXPECT_TRUE(exemploDoCampo(url).ends_with(".com.br"));
  Campo lista = campo("s", "enum");
  lista.enumValores = {"ativo", "inativo"};
  EXPECT_EQ(exemploDoCampo(lista), "ativo");
  EXPECT_EQ(formatoAceito(lista), "ativo · inativo");
  // A default takes precedence over the first enum value, and a number is shown as plain text.
  lista.padrao = nlohmann::ordered_json(3);
  EXPECT_EQ(exemploDoCampo(lista), "3");
  EXPECT_EQ(rotuloDeTipo("lookup"), "Vínculo com registro");
  EXPECT_EQ(rotuloDeTipo("desconhecido"), "");
}

TEST(ModeloPlanilha, NomeDoArquivo) {
  Destino d;
  d.chave = "formandos";
  EXPECT_EQ(nomeDoModelo(d), "modelo-formandos.xlsx");
  // A run of characters outside the accepted set becomes one hyphen: the accented letter and the
  // space after it turn into "-", and so does "//". Underscore and hyphen are kept.
  d.chave = "pré cadastro//x_y-z";
  EXPECT_EQ(nomeDoModelo(d), "modelo-pr-cadastro-x_y-z.xlsx");
}

TEST(ModeloPlanilha, ModeloDeFormandos) {
  const Destino* d = catalogo::destinoPorChave(catalogo::catalogoEmbutido(), "formandos");
  // Ends the test if the embedded catalog lacks this key, as the pointer is dereferenced next.
  ASSERT_NE(d, nullptr);
  const std::string bytes = modeloPlanilha(*d);
  EXPECT_EQ(listarAbas(bytes), (std::vector<std::string>{"Dados", "Instruções"}));

  const auto campos = colunasDoModelo(*d);
  const auto dados = matrizDaPlanilha(bytes, "Dados", "");
  // One header row and one example row, both in the order of colunasDoModelo.
  ASSERT_EQ(dados.linhas.size(), 2u);
  ASSERT_EQ(dados.linhas[0].size(), campos.size());
  for (std::size_t i = 0; i < campos.size(); ++i) {
    EXPECT_EQ(dados.linhas[0][i], campos[i]->rotulo + (campos[i]->obrigatorio ? " *" : ""));
    EXPECT_EQ(dados.linhas[1][i], exemploDoCampo(*campos[i]));
  }
  // The four required fields lead.
  for (std::size_t i = 0; i < 4; ++i) EXPECT_TRUE(dados.linhas[0][i].ends_with(" *")) << dados.linhas[0][i];
  // Shows that the block of required fields ends after the fourth column.
  EXPECT_FALSE(dados.linhas[0][4].ends_with(" *"));

  const auto instr = matrizDaPlanilha(bytes, "Instruções", "");
  // Seven rows of text, the last of them blank, and a header row come before the fields, so field
  // i is described in row 8 + i.
  ASSERT_EQ(instr.linhas.size(), 8 + campos.size());
  auto primeira = [&](std::size_t i) { return instr.linhas[i][0]; };
  EXPECT_EQ(primeira(0), "Modelo de importação  Formandos");
  EXPECT_EQ(primeira(1), d->descricao);
  EXPECT_EQ(primeira(2), "A turma é obrigatória e escolhida no app, não vai na planilha.");
  // Without a notice the row would stay, only empty, and the later positions would not move.
  EXPECT_EQ(primeira(3), d->aviso.value_or(""));
  EXPECT_EQ(primeira(4), "Preencha a aba Dados. A linha de exemplo pode ser apagada ou substituída.");
  EXPECT_EQ(primeira(5), "Colunas com * são obrigatórias. Colunas que você não usa podem ser removidas.");
  EXPECT_EQ(primeira(6), "");
  EXPECT_EQ(instr.linhas[7],
            (std::vector<std::string>{"Coluna", "Obrigatório", "Tipo", "Formato aceito", "Observações"}));
  for (std::size_t i = 0; i < campos.size(); ++i) {
    const Campo& c = *campos[i];
    EXPECT_EQ(instr.linhas[8 + i], (std::vector<std::string>{c.rotulo, c.obrigatorio ? "Sim" : "Não",
                                                             std::string(rotuloDeTipo(c.tipo)),
                                                             formatoAceito(c), observacoesDoCampo(c)}));
  }
  // Widths: per field in "Dados", fixed in "Instruções".
  ArquivoZip zip(bytes, 64 << 20);
  const std::string folha2 = zip.ler("xl/worksheets/sheet2.xml");
  // Only the whole part of each width is matched, up to the decimal point, so the digits after it
  // may vary.
  for (const char* w : {"width=\"30.", "width=\"13.", "width=\"22.", "width=\"42.", "width=\"70."})
    EXPECT_NE(folha2.find(w), std::string::npos) << w;
  const std::string folha1 = zip.ler("xl/worksheets/sheet1.xml");
  const auto n = static_cast<double>(comum::comprimentoUtf16(campos[0]->rotulo));
  // The width is the label length in UTF-16 units plus 6, held between 14 and 40: a label of 5
  // gets 14, one of 20 gets 26 and one of 50 gets 40.
  const int esperada = static_cast<int>(std::min(40.0, std::max(14.0, n + 6)));
  EXPECT_NE(folha1.find("<col min=\"1\" max=\"1\" width=\"" + std::to_string(esperada) + "."),
            std::string::npos);
}

TEST(ModeloPlanilha, DestinoSemTurmaEComTurmaOpcional) {
  Destino d;
  d.nome = "Cursos";
  d.descricao = "Cursos oferecidos";
  d.campos = {campo("nome", "texto", true)};
  auto instr = matrizDaPlanilha(modeloPlanilha(d), "Instruções", "");
  // With no class scope the sentence is left blank and its row is kept.
  EXPECT_EQ(instr.linhas[2][0], "");
  d.escopo = catalogo::EscopoTurma{"opcional", "turma_id"};
  instr = matrizDaPlanilha(modeloPlanilha(d), "Instruções", "");
  EXPECT_EQ(instr.linhas[2][0], "A turma pode ser escolhida no app, não vai na planilha.");
}

}  // namespace
}  // namespace quarvo::leitura
