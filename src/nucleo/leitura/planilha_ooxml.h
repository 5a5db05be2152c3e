#pragma once
// Pieces shared by the xlsx and xlsb readers: the package relationships and the escapes of
// OOXML strings. One thread per call.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "nucleo/leitura/planilha_formato.h"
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
// parteDoLivro for a reader: a package whose workbook part is missing is refused with the
// message of a file that is no workbook.
std::string exigirParteDoLivro(const ArquivoZip& zip);

// Where a workbook's parts are, from the workbook's relationships.
struct PartesLivro {
  std::string textos;               // shared strings; empty when there are none
  std::string estilos;              // styles; empty when there are none
  std::vector<std::string> nomes;   // the sheets' names, in the workbook's order
  std::vector<std::string> partes;  // each sheet's part; empty when its relationship is missing
};
// `folhas`: each sheet's name and relationship id, as the workbook lists them.
PartesLivro partesDoLivro(const ArquivoZip& zip, std::string_view livro,
                          const std::vector<std::pair<std::string, std::string>>& folhas);

// The number format of each cell format (xf) of the styles, each distinct format compiled once.
class FormatosCelulas {
 public:
  // `idsPorXf`: the number-format id of each cell format; `codigos`: the workbook's own format
  // codes by id (the built-in ones fill the rest).
  void montar(const std::vector<std::uint32_t>& idsPorXf,
              const std::map<std::uint32_t, std::string>& codigos);
  // The format of each xf, by position.
  const std::vector<const FormatoNumero*>& porXf() const { return m_porXf; }

 private:
  std::map<std::uint32_t, std::unique_ptr<FormatoNumero>> m_formatos;
  std::vector<const FormatoNumero*> m_porXf;
};

// "_x000D_" style escapes of OOXML strings decoded in place.
void decodificarEscapesOoxml(std::string& s);

}  // namespace quarvo::leitura
