/*
 * Supplies workbook bytes to the tests in two ways: fixture() loads a stored file, while
 * xlsxMinimo() builds the XML parts of a one-sheet workbook and passes them to montarZip(), which
 * zips them on disk. Both ways end in lerArquivo(), which returns the whole file as a string.
 */
#pragma once
// Helpers of the spreadsheet tests: fixture bytes and hand-made zips (libzip, through a
// temporary file).
#include <unistd.h>
#include <zip.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace quarvo::leitura::teste {

inline std::string caminhoFixture(const std::string& nome) {
  // The build has to define QUARVO_FONTE_DIR, the root under which the fixture folder is found;
  // there is no default here.
  return std::string(QUARVO_FONTE_DIR) + "/tests/dados/planilhas/" + nome;
}

inline std::string lerArquivo(const std::string& caminho) {
  std::ifstream in(caminho, std::ios::binary);
  if (!in) throw std::runtime_error("fixture ausente: " + caminho);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

inline std::string fixture(const std::string& nome) {
  return lerArquivo(caminhoFixture(nome));
}

// A zip with the given parts (name, content), deflated.
inline std::string montarZip(const std::vector<std::pair<std::string, std::string>>& partes) {
  std::string caminho = (std::filesystem::temp_directory_path() / "quarvo-teste-zip-XXXXXX").string();
  // mkstemp fills in the six X in place, hence the non-const string, and creates the file. Only
  // the name is needed afterwards, so the descriptor is closed at once.
  const int fd = mkstemp(caminho.data());
  ::close(fd);
  int erro = 0;
  // The file already exists with zero bytes; ZIP_TRUNCATE makes libzip start afresh and ignore
  // what is there.
  zip_t* z = zip_open(caminho.c_str(), ZIP_TRUNCATE | ZIP_CREATE, &erro);
  if (!z) throw std::runtime_error("zip_open");
  for (const auto& [nome, conteudo] : partes) {
    // The final 0 leaves the buffer with the caller. libzip reads it only in zip_close, so partes
    // must stay alive and unchanged until then.
    zip_source_t* s = zip_source_buffer(z, conteudo.data(), conteudo.size(), 0);
    zip_file_add(z, nome.c_str(), s, ZIP_FL_OVERWRITE);
  }
  // The data is compressed and written here, so the file can be read back only after this call.
  if (zip_close(z) != 0) throw std::runtime_error("zip_close");
  std::string r = lerArquivo(caminho);
  std::remove(caminho.c_str());
  return r;
}

// A minimal xlsx: one sheet "Plan1" with the given sheetData (and extra sheet XML after it),
// plus shared strings when given.
inline std::string xlsxMinimo(const std::string& sheetData, const std::vector<std::string>& textos = {},
                              const std::string& depois = "", const std::string& antes = "") {
  std::vector<std::pair<std::string, std::string>> p;
  p.emplace_back(
      "_rels/.rels",
      "<?xml version=\"1.0\"?><Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/"
      "relationships\"><Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/"
      "officeDocument/2006/relationships/officeDocument\" Target=\"xl/workbook.xml\"/></Relationships>");
  p.emplace_back(
      "xl/workbook.xml",
      "<?xml version=\"1.0\"?><workbook xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/"
      "main\" xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\"><sheets>"
      "<sheet name=\"Plan1\" sheetId=\"1\" r:id=\"rId1\"/></sheets></workbook>");
  std::string rels =
      "<?xml version=\"1.0\"?><Relationships "
      "xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
      "<Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/"
      "worksheet\" Target=\"worksheets/sheet1.xml\"/>";
  if (!textos.empty()) {
    rels +=
        "<Relationship Id=\"rId2\" "
        "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/"
        "sharedStrings\" Target=\"sharedStrings.xml\"/>";
    std::string sst =
        "<?xml version=\"1.0\"?><sst xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">";
    // The position in textos is the index a cell of type s refers to. Texts go in as raw XML, so a
    // caller must escape & and < beforehand.
    for (const auto& t : textos) sst += "<si><t>" + t + "</t></si>";
    sst += "</sst>";
    p.emplace_back("xl/sharedStrings.xml", sst);
  }
  rels += "</Relationships>";
  p.emplace_back("xl/_rels/workbook.xml.rels", rels);
  // The schema fixes the order of a worksheet's children: antes suits elements such as dimension,
  // depois those such as mergeCells.
  p.emplace_back(
      "xl/worksheets/sheet1.xml",
      "<?xml version=\"1.0\"?><worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/"
      "main\">" +
          antes + "<sheetData>" + sheetData + "</sheetData>" + depois + "</worksheet>");
  return montarZip(p);
}

}  // namespace quarvo::leitura::teste
