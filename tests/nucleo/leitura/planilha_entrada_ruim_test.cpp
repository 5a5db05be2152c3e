// Broken, hostile and unusual workbooks: each fails with a clear message (or reads sensibly)
// and nothing crashes or eats the machine.
#include <gtest/gtest.h>

#include <cstring>
#include <random>

#include "nucleo/leitura/origem.h"
#include "nucleo/leitura/planilha.h"
#include "planilha_apoio.h"

namespace quarvo::leitura {
namespace {

using teste::fixture;
using teste::montarZip;
using teste::xlsxMinimo;

std::string erroDe(const std::function<void()>& f) {
  try {
    f();
  } catch (const ErroLeitura& e) {
    return e.what();
  }
  return "(sem erro)";
}

TEST(PlanilhaEntradaRuim, TextoRenomeadoParaXlsx) {
  const std::string csv = "nome;cpf\nAna;123\n";
  EXPECT_EQ(erroDe([&] { listarAbas(csv); }),
            "O arquivo não é uma planilha reconhecida (XLSX, XLSM, XLSB, XLS ou ODS).");
  EXPECT_EQ(erroDe([&] { matrizDaPlanilha("", "", ""); }),
            "O arquivo não é uma planilha reconhecida (XLSX, XLSM, XLSB, XLS ou ODS).");
  // A zip that holds no workbook.
  EXPECT_EQ(erroDe([&] {
              listarAbas(montarZip({{"leia-me.txt", "oi"}}));
            }),
            "O arquivo não é uma planilha reconhecida (XLSX, XLSM, XLSB, XLS ou ODS).");
  // A package whose relationships point at a workbook part it does not hold, in either form.
  for (const char* livro : {"xl/workbook.xml", "xl/workbook.bin"}) {
    const std::string rels =
        std::string(
            R"(<?xml version="1.0"?><Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)"
            R"(<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument" Target=")") +
        livro + R"("/></Relationships>)";
    EXPECT_EQ(erroDe([&] {
                listarAbas(montarZip({{"_rels/.rels", rels}}));
              }),
              "O arquivo não é uma planilha reconhecida (XLSX, XLSM, XLSB, XLS ou ODS).")
        << livro;
  }
}

TEST(PlanilhaEntradaRuim, ZipTruncado) {
  for (const char* nome : {"casos.xlsx", "casos.xlsb", "casos.ods"}) {
    const std::string b = fixture(nome);
    for (std::size_t corte : {b.size() / 2, b.size() - 30, std::size_t{100}}) {
      const std::string msg = erroDe([&] { matrizDaPlanilha(b.substr(0, corte), "", ""); });
      EXPECT_NE(msg.find("A planilha está corrompida"), std::string::npos)
          << nome << " " << corte << ": " << msg;
    }
  }
  const std::string xls = fixture("casos.xls");
  EXPECT_NE(erroDe([&] { matrizDaPlanilha(xls.substr(0, 3000), "", ""); }), "(sem erro)");
}

// Rewrites the uncompressed size of every entry named `parte`, in the local and the central
// headers, as a lying or hostile zip would carry it.
std::string declararTamanho(std::string zip, const std::string& parte, std::uint32_t tamanho) {
  for (std::size_t p = 0; (p = zip.find("PK", p)) != std::string::npos; ++p) {
    const bool local = zip.compare(p, 4, "PK\x03\x04") == 0;
    const bool central = zip.compare(p, 4, "PK\x01\x02") == 0;
    if (!local && !central) continue;
    std::uint16_t n = 0;
    std::memcpy(&n, zip.data() + p + (local ? 26 : 28), 2);
    const std::size_t nomePos = p + (local ? 30 : 46);
    if (zip.compare(nomePos, n, parte) != 0) continue;
    std::memcpy(zip.data() + p + (local ? 22 : 24), &tamanho, 4);
  }
  return zip;
}

TEST(PlanilhaEntradaRuim, BombaDeZipERecusadaSemInflar) {
  // A sheet whose part inflates far past the bound (here 1 MiB to keep the test quick).
  std::string linhas;
  for (int i = 1; i <= 40000; ++i)
    linhas += "<row r=\"" + std::to_string(i) + "\"><c r=\"A" + std::to_string(i) + "\"><v>1</v></c></row>";
  const std::string b = xlsxMinimo(linhas);
  LimitesPlanilha limites;
  limites.bytesPorParte = 1 << 20;
  EXPECT_EQ(erroDe([&] { matrizDaPlanilha(b, "", "", limites); }),
            "A planilha foi recusada: a parte xl/worksheets/sheet1.xml se expande para mais de 1 MB, o que "
            "indica um "
            "arquivo corrompido ou malicioso.");
  // Declared over the default bound: refused before anything is inflated.
  const std::string gigante = declararTamanho(b, "xl/worksheets/sheet1.xml", 0xF0000000u);
  EXPECT_NE(erroDe([&] { matrizDaPlanilha(gigante, "", ""); }).find("se expande para mais de 1024 MB"),
            std::string::npos);
  // Declared small but inflating further: reading stops at the declared size.
  const std::string mentira = declararTamanho(b, "xl/worksheets/sheet1.xml", 5000);
  EXPECT_NE(erroDe([&] { matrizDaPlanilha(mentira, "", ""); }).find("corrompida"), std::string::npos);
}

TEST(PlanilhaEntradaRuim, TextoCompartilhadoForaDoIntervalo) {
  const std::string b =
      xlsxMinimo(R"(<row r="1"><c r="A1" t="s"><v>0</v></c><c r="B1" t="s"><v>7</v></c></row>)", {"nome"});
  EXPECT_EQ(erroDe([&] { matrizDaPlanilha(b, "", ""); }),
            "A planilha está corrompida: a célula B1 aponta para o texto compartilhado 7, que não existe.");
}

TEST(PlanilhaEntradaRuim, CelulaEmXFD1048576NaoCriaMatrizDensa) {
  const std::string b =
      xlsxMinimo(R"(<row r="1"><c r="A1" t="inlineStr"><is><t>nome</t></is></c></row>)"
                 R"(<row r="2"><c r="A2" t="inlineStr"><is><t>Ana</t></is></c></row>)"
                 R"(<row r="1048576"><c r="XFD1048576" t="inlineStr"><is><t>fim</t></is></c></row>)",
                 {}, "", R"(<dimension ref="A1:XFD1048576"/>)");
  // The dense matrix would hold 17 billion cells: a clear message instead.
  EXPECT_NE(erroDe([&] { matrizDaPlanilha(b, "", ""); }).find("A aba é grande demais para ler de uma vez"),
            std::string::npos);
  // The reader drops the blank rows before padding, so the source opens.
  ConfigOrigem c;
  c.formato = "planilha";
  c.arquivo = ArquivoEmMemoria{std::make_shared<std::string>(b), "x.xlsx", b.size()};
  auto o = lerOrigem(c);
  EXPECT_EQ(o->cabecalhos().size(), 16384u);
  EXPECT_EQ(o->cabecalhos()[1], "Coluna 2");
  const auto linhas = o->amostra(5);
  ASSERT_EQ(linhas.size(), 2u);
  EXPECT_EQ(linhas[0][0], "Ana");
  EXPECT_EQ(linhas[1][16383], "fim");
}

TEST(PlanilhaEntradaRuim, CelulasAlemDoLimiteFalhamComMensagem) {
  LimitesPlanilha limites;
  limites.celulas = 10;
  const std::string b = fixture("casos.xlsx");
  EXPECT_EQ(
      erroDe([&] { matrizDaPlanilha(b, "Formatos", "", limites); }),
      "A aba é grande demais para ler de uma vez (11 células). Informe um intervalo menor (ex.: A1:AZ9999).");
  for (const char* nome : {"casos.xlsb", "casos.ods"}) {
    EXPECT_NE(erroDe([&] { matrizDaPlanilha(fixture(nome), "Formatos", "", limites); }).find("grande demais"),
              std::string::npos)
        << nome;
  }
}

TEST(PlanilhaEntradaRuim, DimensaoQueNaoContemAsCelulasEIgnorada) {
  const std::string b = xlsxMinimo(R"(<row r="1"><c r="B1"><v>1</v></c><c r="D1"><v>2</v></c></row>)", {}, "",
                                   R"(<dimension ref="A1:B1"/>)");
  EXPECT_EQ(matrizDaPlanilha(b, "", "").linhas, (std::vector<std::vector<std::string>>{{"1", "", "2"}}));
}

TEST(PlanilhaEntradaRuim, IntervaloInvalido) {
  const std::string b = fixture("casos.xlsx");
  for (const char* ruim : {"abc", "A1:", "A0:B2", "XFE1", "A1:B2:C3", "1:3"}) {
    EXPECT_EQ(erroDe([&] { matrizDaPlanilha(b, "", ruim); }),
              std::string("Intervalo inválido: \"") + ruim + "\". Use o formato A1:AZ9999.")
        << ruim;
  }
  ConfigOrigem c;
  c.formato = "planilha";
  c.caminho = teste::caminhoFixture("casos.xlsx");
  c.intervalo = "Z:Z";
  EXPECT_EQ(erroDe([&] { lerOrigem(c); }), "Intervalo inválido: \"Z:Z\". Use o formato A1:AZ9999.");
}

// A compound file as a password-protected xlsx is stored: the streams EncryptionInfo and
// EncryptedPackage (empty here) under the root.
std::string cfbCriptografado() {
  std::string f(512 * 3, '\0');
  auto u16 = [&](std::size_t p, std::uint16_t v) { std::memcpy(f.data() + p, &v, 2); };
  auto u32 = [&](std::size_t p, std::uint32_t v) { std::memcpy(f.data() + p, &v, 4); };
  const unsigned char assinatura[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
  std::memcpy(f.data(), assinatura, 8);
  u16(0x18, 0x3E);
  u16(0x1A, 3);
  u16(0x1C, 0xFFFE);
  u16(0x1E, 9);
  u16(0x20, 6);
  u32(0x2C, 1);           // one FAT sector
  u32(0x30, 1);           // directory at sector 1
  u32(0x38, 4096);        // mini stream cutoff
  u32(0x3C, 0xFFFFFFFE);  // no mini FAT
  u32(0x44, 0xFFFFFFFE);  // no DIFAT chain
  u32(0x4C, 0);           // the FAT is sector 0
  for (std::size_t i = 1; i < 109; ++i) u32(0x4C + 4 * i, 0xFFFFFFFF);
  // FAT (sector 0, file offset 512): sector 0 is FAT, sector 1 ends the directory chain.
  for (std::size_t i = 0; i < 128; ++i) u32(512 + 4 * i, 0xFFFFFFFF);
  u32(512, 0xFFFFFFFD);
  u32(516, 0xFFFFFFFE);
  // Directory (sector 1, file offset 1024).
  auto entrada = [&](std::size_t i, const std::u16string& nome, std::uint8_t tipo) {
    const std::size_t p = 1024 + 128 * i;
    for (std::size_t k = 0; k < nome.size(); ++k) u16(p + 2 * k, static_cast<std::uint16_t>(nome[k]));
    u16(p + 0x40, static_cast<std::uint16_t>((nome.size() + 1) * 2));
    f[p + 0x42] = static_cast<char>(tipo);
    u32(p + 0x44, 0xFFFFFFFF);
    u32(p + 0x48, 0xFFFFFFFF);
    u32(p + 0x4C, 0xFFFFFFFF);
    u32(p + 0x74, 0xFFFFFFFE);
  };
  entrada(0, u"Root Entry", 5);
  entrada(1, u"EncryptionInfo", 2);
  entrada(2, u"EncryptedPackage", 2);
  return f;
}

TEST(PlanilhaEntradaRuim, PastaProtegidaPorSenha) {
  EXPECT_EQ(erroDe([&] { listarAbas(cfbCriptografado()); }),
            "A planilha está protegida por senha. Abra-a no programa de planilhas, remova a senha e salve de "
            "novo.");
}

TEST(PlanilhaEntradaRuim, AbaSemCelulasEPastaVazia) {
  EXPECT_TRUE(matrizDaPlanilha(xlsxMinimo(""), "", "").linhas.empty());
  ConfigOrigem c;
  c.formato = "planilha";
  const std::string b = xlsxMinimo("");
  c.arquivo = ArquivoEmMemoria{std::make_shared<std::string>(b), "v.xlsx", b.size()};
  auto o = lerOrigem(c);
  EXPECT_EQ(o->info().totalLinhas, 0u);
}

// Random damage to real files: every outcome is a value or an ErroLeitura, never a crash.
TEST(PlanilhaEntradaRuim, BytesDanificadosNaoDerrubam) {
  std::mt19937 gerador(20260816);
  for (const char* nome : {"casos.xlsx", "casos.xlsb", "casos.ods", "casos.xls"}) {
    const std::string original = fixture(nome);
    for (int rodada = 0; rodada < 40; ++rodada) {
      std::string b = original;
      const int estragos = 1 + static_cast<int>(gerador() % 8);
      for (int k = 0; k < estragos; ++k) b[gerador() % b.size()] = static_cast<char>(gerador());
      try {
        matrizDaPlanilha(b, "Formatos", "");
      } catch (const ErroLeitura&) {
      }
    }
  }
}

}  // namespace
}  // namespace quarvo::leitura
