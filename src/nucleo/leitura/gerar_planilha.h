#pragma once
// Builds an xlsx workbook from named sheets given as rows of texts and numbers, with column
// widths: the model spreadsheet and every report use it. Synchronous, any thread, no shared
// state; throws ErroPlanilha when the workbook cannot be written.
#include <string>
#include <variant>
#include <vector>

namespace quarvo::leitura {

using ValorGerado = std::variant<std::string, double>;

struct FolhaPlanilha {
  std::string nome;  // cut to its first 31 characters when written
  std::vector<std::vector<ValorGerado>> linhas;
  std::vector<double> larguras;  // column widths in characters, from the first column
};

// The xlsx file's bytes: the sheets in the given order.
std::string gerarPlanilha(const std::vector<FolhaPlanilha>& folhas);

}  // namespace quarvo::leitura
