#pragma once
// Pieces shared by the xlsx and xlsb readers: the package relationships and the escapes of
// OOXML strings. One thread per call.
#include <string>
#include <string_view>
#include <vector>

#include "nucleo/leitura/planilha_zip.h"

namespace quarvo::leitura {

struct Relacao {
  std::string id;
  std::string tipo;  // the relationship type URI
  std::string alvo;  // resolved part name, e.g. "xl/worksheets/sheet1.xml"
};

// Relationships of `parte` (from its _rels/NAME.rels); empty when the part has none.
std::vector<Relacao> lerRelacoes(const ArquivoZip& zip, std::string_view parte);
// The workbook part the package points at ("xl/workbook.xml" or "xl/workbook.bin");
// empty when the zip is not an OOXML workbook.
std::string parteDoLivro(const ArquivoZip& zip);
// "_x000D_" style escapes of OOXML strings decoded in place.
void decodificarEscapesOoxml(std::string& s);

}  // namespace quarvo::leitura
