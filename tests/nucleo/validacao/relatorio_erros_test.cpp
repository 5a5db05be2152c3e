/*
 * Checks the error report by writing the workbook to bytes and reading it back with the program's
 * own spreadsheet reader. The first sheet lists the rows with errors, the second the groups of
 * problems. Column widths are checked on the sheet descriptions before they are written.
 */
#include "nucleo/validacao/relatorio_erros.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "nucleo/leitura/planilha.h"

namespace quarvo::validacao {
namespace {

using Matriz = std::vector<std::vector<std::string>>;

// Every cell comes back as text, which is why line numbers and counts are compared as strings.
Matriz folha(const std::string& bytes, const char* aba) {
  return leitura::matrizDaPlanilha(bytes, aba, "").linhas;
}

TEST(RelatorioErros, FolhasErrosEResumoLidasDeVolta) {
  ResultadoSimulacao r;
  // A row takes one line of the sheet however many errors it has; its messages are joined with " |
  // ".
  r.linhasComErro = {{4, {"CPF com dígito verificador inválido", "E-mail inválido: x"}},
                     {9, {"Nome é obrigatório"}}};
  // The second group counts 30 occurrences but lists no lines, so the summary must print the
  // stored count and not the length of the list. As a warning it appears in the summary alone.
  r.grupos = {GrupoProblemas{
                  "cpf_invalido", "cpf", "CPF", "erro", "CPF com dígito verificador inválido", 1, {4}, {}, 0},
              GrupoProblemas{"duplicado_arquivo",
                             "__dedupe",
                             "Registro duplicado",
                             "aviso",
                             "Registro repetido na planilha (primeira ocorrência na linha 2)",
                             30,
                             {},
                             {},
                             0}};
  const std::string bytes = relatorioErros(r);
  EXPECT_EQ(leitura::listarAbas(bytes), (std::vector<std::string>{"Erros", "Resumo"}));
  EXPECT_EQ(folha(bytes, "Erros"), (Matriz{{"Linha", "Erros"},
                                           {"4", "CPF com dígito verificador inválido | E-mail inválido: x"},
                                           {"9", "Nome é obrigatório"}}));
  EXPECT_EQ(folha(bytes, "Resumo"),
            (Matriz{{"Tipo", "Campo", "Ocorrências", "Mensagem"},
                    {"erro", "CPF", "1", "CPF com dígito verificador inválido"},
                    {"aviso", "Registro duplicado", "30",
                     "Registro repetido na planilha (primeira ocorrência na linha 2)"}}));
  const auto folhas = folhasRelatorioErros(r);
  // One width for each column: two for the errors and four for the summary.
  EXPECT_EQ(folhas[0].larguras, (std::vector<double>{10, 120}));
  EXPECT_EQ(folhas[1].larguras, (std::vector<double>{12, 30, 14, 80}));
}

TEST(RelatorioErros, SemErrosAindaTemAsDuasFolhasENome) {
  // An empty result still yields a valid workbook, in which the errors sheet keeps its heading
  // row.
  const std::string bytes = relatorioErros(ResultadoSimulacao{});
  EXPECT_EQ(leitura::listarAbas(bytes), (std::vector<std::string>{"Erros", "Resumo"}));
  EXPECT_EQ(folha(bytes, "Erros"), (Matriz{{"Linha", "Erros"}}));
  EXPECT_EQ(nomeRelatorioErros("formandos"), "erros-formandos.xlsx");
  // Without a destination key, the name falls back to a general word.
  EXPECT_EQ(nomeRelatorioErros(std::nullopt), "erros-importacao.xlsx");
}

}  // namespace
}  // namespace quarvo::validacao
