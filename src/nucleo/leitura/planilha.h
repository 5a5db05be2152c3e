#pragma once
// Workbooks as sources: sheet names, a sheet as a matrix of displayed texts, and the text of a
// cell value. Reads xlsx, xlsm, xlsb, xls and ods from bytes in memory (the format is told by
// the bytes, not the name). Every function is synchronous, keeps no state between calls and
// may run on any thread; failures throw ErroPlanilha with the Portuguese text for the user.
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "nucleo/leitura/planilha_formato.h"
#include "nucleo/leitura/planilha_pasta.h"

namespace quarvo::leitura {

// A cell value: nothing, a boolean, a number, a text or a date.
using ValorCelula = std::variant<std::monostate, bool, double, std::string, DataCelula>;

// Nothing -> ""; a date -> yyyy-mm-dd (or yyyy-mm-dd hh:mm:ss when it has a time); true ->
// "Sim"; false -> "Não"; a number -> its shortest text; a text -> trimmed.
std::string textoDaCelula(const ValorCelula& valor);

// The workbook's sheet names in workbook order; reads only the workbook part, never cells.
std::vector<std::string> listarAbas(std::string_view bytes);

struct MatrizPlanilha {
  std::vector<std::string> abas;
  std::vector<std::vector<std::string>> linhas;  // every row exactly as wide as the widest
};

// The sheet `aba` (the first sheet when empty or absent from the workbook) as rows of
// trimmed displayed texts: merged values spread over their range, restricted to `intervalo`
// ("A1:AZ9999"; empty = the used range) whose first row and column become the first ones.
// Throws ErroPlanilha for unreadable workbooks, a malformed `intervalo`, or a sheet too big
// to hold as a dense matrix.
MatrizPlanilha matrizDaPlanilha(std::string_view bytes, std::string_view aba, std::string_view intervalo,
                                const LimitesPlanilha& limites = {});

// The same rows before padding: each row holds its cells up to its last non-empty one, and
// `largura` is the width every row stands for. Lets the reader drop blank rows before it pays
// for padding (a stray cell at XFD1048576 stays cheap).
struct MatrizEsparsa {
  std::vector<std::string> abas;
  std::vector<std::vector<std::string>> linhas;
  std::size_t largura = 0;
};
MatrizEsparsa matrizEsparsaDaPlanilha(std::string_view bytes, std::string_view aba,
                                      std::string_view intervalo, const LimitesPlanilha& limites = {});

// "Intervalo inválido: ..." unless `intervalo` is empty or a range such as A1:AZ9999.
void validarIntervalo(std::string_view intervalo);

}  // namespace quarvo::leitura
