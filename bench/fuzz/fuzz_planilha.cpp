// The workbook readers on hostile bytes: any input either reads or fails with ErroLeitura,
// never crashes, hangs or takes unbounded memory. The first byte picks how the rest is used:
// the whole workbook as is, or the sheet part of an otherwise valid xlsx or xlsb, or the
// content part of an ods (so the mutations reach the sheet parsers instead of dying at the zip
// layer).
#include <zip.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "nucleo/leitura/planilha.h"

using namespace quarvo::leitura;

namespace {

std::string zipEmMemoria(const std::vector<std::pair<std::string, std::string>>& partes) {
  zip_error_t erro;
  zip_error_init(&erro);
  zip_source_t* fonte = zip_source_buffer_create(nullptr, 0, 0, &erro);
  zip_t* z = zip_open_from_source(fonte, ZIP_TRUNCATE, &erro);
  zip_source_keep(fonte);
  for (const auto& [nome, conteudo] : partes)
    zip_file_add(z, nome.c_str(), zip_source_buffer(z, conteudo.data(), conteudo.size(), 0),
                 ZIP_FL_OVERWRITE);
  zip_close(z);
  std::string r;
  zip_source_open(fonte);
  char buf[65536];
  for (zip_int64_t n; (n = zip_source_read(fonte, buf, sizeof buf)) > 0;)
    r.append(buf, static_cast<std::size_t>(n));
  zip_source_close(fonte);
  zip_source_free(fonte);
  zip_error_fini(&erro);
  return r;
}

const char* kRelsPacote =
    "<Relationships><Relationship Id=\"r\" Type=\"x/officeDocument\" "
    "Target=\"xl/workbook.%s\"/></Relationships>";
const char* kRelsLivro =
    "<Relationships><Relationship Id=\"rId1\" Type=\"x/worksheet\" Target=\"worksheets/sheet1.%s\"/>"
    "<Relationship Id=\"rId2\" Type=\"x/sharedStrings\" Target=\"sharedStrings.%s\"/></Relationships>";

std::string formatar(const char* modelo, const char* ext) {
  char buf[512];
  std::snprintf(buf, sizeof buf, modelo, ext, ext);
  return buf;
}

// xlsb workbook.bin with one sheet "A" pointing at rId1: BrtBundleSh (0x9C, 2 bytes of type).
std::string livroXlsb() {
  std::string carga;
  auto u32 = [&](std::uint32_t v) { carga.append(reinterpret_cast<const char*>(&v), 4); };
  auto texto = [&](const std::u16string& s) {
    u32(static_cast<std::uint32_t>(s.size()));
    carga.append(reinterpret_cast<const char*>(s.data()), s.size() * 2);
  };
  u32(0);
  u32(1);
  texto(u"rId1");
  texto(u"A");
  std::string r = "\x9C\x01";
  r.push_back(static_cast<char>(carga.size()));
  return r + carga;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* dados, std::size_t tamanho) {
  if (tamanho < 1) return 0;
  const std::string resto(reinterpret_cast<const char*>(dados) + 1, tamanho - 1);
  std::string bytes;
  switch (dados[0] % 4) {
    case 0:
      bytes = resto;
      break;
    case 1:
      bytes = zipEmMemoria(
          {{"_rels/.rels", formatar(kRelsPacote, "xml")},
           {"xl/workbook.xml", "<workbook><sheets><sheet name=\"A\" r:id=\"rId1\"/></sheets></workbook>"},
           {"xl/_rels/workbook.xml.rels", formatar(kRelsLivro, "xml")},
           {"xl/sharedStrings.xml", "<sst><si><t>a</t></si></sst>"},
           {"xl/worksheets/sheet1.xml", resto}});
      break;
    case 3:
      bytes = zipEmMemoria(
          {{"mimetype", "application/vnd.oasis.opendocument.spreadsheet"}, {"content.xml", resto}});
      break;
    default:
      bytes = zipEmMemoria({{"_rels/.rels", formatar(kRelsPacote, "bin")},
                            {"xl/workbook.bin", livroXlsb()},
                            {"xl/_rels/workbook.bin.rels", formatar(kRelsLivro, "bin")},
                            {"xl/worksheets/sheet1.bin", resto}});
      break;
  }
  LimitesPlanilha limites;
  limites.bytesPorParte = 64 << 20;
  limites.celulas = 1 << 22;
  try {
    const auto m = matrizDaPlanilha(bytes, "", "", limites);
    for (const auto& l : m.linhas)
      if (l.size() != m.linhas.front().size()) __builtin_trap();
  } catch (const ErroLeitura&) {
  }
  return 0;
}
