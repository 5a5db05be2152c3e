/*
 * Recognises a workbook by its bytes and hands them to the matching reader, and gives the readers
 * shared helpers. abrirPasta looks inside the zip or OLE container to choose the reader, and
 * refuses what it cannot place. The reference parsers turn A1-style text into 0-based positions,
 * and nomeDaColuna turns a column back into letters for error messages. The falhar functions all
 * throw ErroPlanilha, so control does not return to their callers.
 */
#include "nucleo/leitura/planilha_pasta.h"

#include <cstring>

#include "nucleo/comum/texto.h"
#include "nucleo/leitura/planilha_cfb.h"
#include "nucleo/leitura/planilha_ooxml.h"
#include "nucleo/leitura/planilha_zip.h"

namespace quarvo::leitura {

std::optional<RefCelula> lerRefCelula(std::string_view ref) {
  std::size_t i = 0;
  if (i < ref.size() && ref[i] == '$') ++i;
  std::uint64_t c = 0;
  const std::size_t iniLetras = i;
  while (i < ref.size() && ((ref[i] >= 'A' && ref[i] <= 'Z') || (ref[i] >= 'a' && ref[i] <= 'z'))) {
    // Letters count from 1 in base 26, and | 0x20 folds case: "AB" is 1 * 26 + 2 = 28, column
    // index 27.
    c = c * 26 + static_cast<std::uint64_t>((ref[i] | 0x20) - 'a' + 1);
    // Testing after each letter keeps a long run from overflowing; XFD is 16384 and passes, XFE
    // does not.
    if (c > kMaxColunasPlanilha) return std::nullopt;
    ++i;
  }
  if (i == iniLetras) return std::nullopt;
  if (i < ref.size() && ref[i] == '$') ++i;
  std::uint64_t l = 0;
  const std::size_t iniDigitos = i;
  while (i < ref.size() && ref[i] >= '0' && ref[i] <= '9') {
    l = l * 10 + static_cast<std::uint64_t>(ref[i] - '0');
    if (l > kMaxLinhasPlanilha) return std::nullopt;
    ++i;
  }
  // Trailing characters are refused, and so is row 0, which would wrap when 1 is subtracted.
  if (i == iniDigitos || i != ref.size() || l == 0) return std::nullopt;
  return RefCelula{static_cast<std::uint32_t>(l - 1), static_cast<std::uint32_t>(c - 1)};
}

std::optional<Intervalo> lerIntervalo(std::string_view texto) {
  const auto dois = texto.find(':');
  // Without a colon substr takes the whole text, so a single cell becomes both corners. "C9:A1" is
  // reordered to rows 0 to 8, columns 0 to 2.
  const auto a = lerRefCelula(texto.substr(0, dois));
  if (!a) return std::nullopt;
  auto b = a;
  if (dois != std::string_view::npos) {
    b = lerRefCelula(texto.substr(dois + 1));
    if (!b) return std::nullopt;
  }
  return Intervalo{std::min(a->linha, b->linha), std::min(a->coluna, b->coluna), std::max(a->linha, b->linha),
                   std::max(a->coluna, b->coluna)};
}

std::string nomeDaColuna(std::uint32_t coluna) {
  std::string r;
  std::uint64_t n = static_cast<std::uint64_t>(coluna) + 1;
  while (n > 0) {
    // The n - 1 is there because no letter stands for zero. Column 27 starts as n = 28, gives 'B',
    // then n = 1 gives 'A' in front: "AB".
    const auto resto = (n - 1) % 26;
    r.insert(r.begin(), static_cast<char>('A' + resto));
    n = (n - 1) / 26;
  }
  return r;
}

void falharGrandeDemais(std::uint64_t celulas) {
  throw ErroPlanilha("A aba é grande demais para ler de uma vez (" +
                     comum::agruparMilhares(static_cast<long long>(celulas)) +
                     " células). Informe um intervalo menor (ex.: A1:AZ9999).");
}

void falharNaoReconhecida() {
  throw ErroPlanilha("O arquivo não é uma planilha reconhecida (XLSX, XLSM, XLSB, XLS ou ODS).");
}

void falharTextoCompartilhado(std::uint32_t linha, std::uint32_t coluna, std::string_view indice) {
  throw ErroPlanilha("A planilha está corrompida: a célula " + nomeDaColuna(coluna) +
                     std::to_string(linha + 1) + " aponta para o texto compartilhado " + std::string(indice) +
                     ", que não existe.");
}

// The match is exact and the first duplicate wins. An empty list also gives 0, so callers must
// check for that before indexing.
std::size_t indiceDaAba(const std::vector<std::string>& abas, std::string_view nome) {
  for (std::size_t i = 0; i < abas.size(); ++i)
    if (abas[i] == nome) return i;
  return 0;
}

std::unique_ptr<LeitorPasta> abrirPasta(std::string_view bytes, const LimitesPlanilha& limites) {
  if (bytes.size() >= 4 && std::memcmp(bytes.data(), "PK", 2) == 0) {
    std::string livro;
    bool ods = false;
    {
      ArquivoZip zip(bytes, limites.bytesPorParte);
      livro = parteDoLivro(zip);
      // content.xml counts only when no workbook part was found, so a zip with both opens as
      // OOXML.
      ods = livro.empty() && zip.existe("content.xml");
    }
    if (ods) return abrirPastaOds(bytes, limites);
    if (livro.empty()) falharNaoReconhecida();
    // The workbook part's extension separates xlsb from xlsx; the size test keeps the subtraction
    // from wrapping.
    if (livro.size() > 4 && livro.compare(livro.size() - 4, 4, ".bin") == 0)
      return abrirPastaXlsb(bytes, limites);
    return abrirPastaXlsx(bytes, limites);
  }
  if (ehArquivoCfb(bytes)) {
    const ArquivoCfb cfb(bytes);
    // A password-protected xlsx is an OLE file holding the encrypted package.
    if (cfb.existe("EncryptionInfo") || cfb.existe("EncryptedPackage"))
      throw ErroPlanilha(
          "A planilha está protegida por senha. Abra-a no programa de planilhas, remova a senha e salve de "
          "novo.");
    // Older BIFF files name the stream "Book". A compound file with neither stream, such as a Word
    // document, falls through to the refusal.
    if (cfb.existe("Workbook") || cfb.existe("Book")) return abrirPastaXls(bytes, limites);
  }
  falharNaoReconhecida();
}

}  // namespace quarvo::leitura
