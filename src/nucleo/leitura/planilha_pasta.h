#pragma once
// Internal model shared by the workbook readers (xlsx/xlsm, xlsb, ods, xls): the cells of one
// sheet as the file holds them (sparse, already rendered to their displayed text), its merged
// ranges and its declared used range. Nothing here is dense: a cell at XFD1048576 costs one
// entry. Readers are created per call and used from one thread.
#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "nucleo/leitura/origem.h"

namespace quarvo::leitura {

// A workbook that cannot be read; what() is the Portuguese text shown to the user.
class ErroPlanilha : public ErroLeitura {
 public:
  using ErroLeitura::ErroLeitura;
};

inline constexpr std::uint32_t kMaxLinhasPlanilha = 1048576;
inline constexpr std::uint32_t kMaxColunasPlanilha = 16384;

// A rectangle of cells, 0-based and inclusive at both ends.
struct Intervalo {
  std::uint32_t linha0 = 0, coluna0 = 0, linha1 = 0, coluna1 = 0;
  bool contem(std::uint32_t l, std::uint32_t c) const {
    return l >= linha0 && l <= linha1 && c >= coluna0 && c <= coluna1;
  }
};

struct CelulaLida {
  std::uint32_t linha = 0;
  std::uint32_t coluna = 0;
  std::string texto;  // displayed text, as textoDaCelula gives it (not yet trimmed)
};

struct AbaLida {
  std::vector<CelulaLida> celulas;  // every cell that holds a value, usually in row-major order
  std::vector<Intervalo> mesclas;
  std::optional<Intervalo> dimensao;  // the used range the file declares, when it declares one
};

// Bounds that keep a hostile or broken file from eating the machine.
struct LimitesPlanilha {
  std::uint64_t bytesPorParte = 1024ull * 1024 * 1024;  // inflated size of one zip part
  std::uint64_t celulas = 32ull * 1024 * 1024;          // cells materialised in the rows
};

// One opened workbook. abas() reads the workbook part only (for ods, whose sheet list lives
// in the content, it skims the content without keeping cells); lerAba parses one sheet: the
// one named `nome`, or the first when no sheet has that name. After lerAba, abas() is free.
class LeitorPasta {
 public:
  virtual ~LeitorPasta() = default;
  virtual const std::vector<std::string>& abas() = 0;
  virtual AbaLida lerAba(std::string_view nome) = 0;
};

// The failure of a sheet with more cells than LimitesPlanilha::celulas.
[[noreturn]] void falharGrandeDemais(std::uint64_t celulas);
// The failure of a file that is no workbook any reader knows.
[[noreturn]] void falharNaoReconhecida();
// The failure of the cell at (`linha`, `coluna`) pointing at shared string `indice`, which the
// workbook does not have.
[[noreturn]] void falharTextoCompartilhado(std::uint32_t linha, std::uint32_t coluna,
                                           std::string_view indice);

// Index of the sheet named `nome` in `abas`, or 0.
std::size_t indiceDaAba(const std::vector<std::string>& abas, std::string_view nome);

// Recognises the format by its bytes (zip with an xlsx/xlsb workbook or an ods content part,
// or an OLE compound file) and opens it. `bytes` must outlive the reader. Throws ErroPlanilha.
std::unique_ptr<LeitorPasta> abrirPasta(std::string_view bytes, const LimitesPlanilha& limites = {});

std::unique_ptr<LeitorPasta> abrirPastaXlsx(std::string_view bytes, const LimitesPlanilha& limites);
std::unique_ptr<LeitorPasta> abrirPastaXlsb(std::string_view bytes, const LimitesPlanilha& limites);
std::unique_ptr<LeitorPasta> abrirPastaOds(std::string_view bytes, const LimitesPlanilha& limites);
std::unique_ptr<LeitorPasta> abrirPastaXls(std::string_view bytes, const LimitesPlanilha& limites);

// "C7" -> (6, 2); "$C$7" too. Letters are case-insensitive. nullopt when malformed or past
// XFD1048576.
struct RefCelula {
  std::uint32_t linha = 0, coluna = 0;
};
std::optional<RefCelula> lerRefCelula(std::string_view ref);
// "A1:C9" (either corner first) or a single cell "B2". nullopt when malformed.
std::optional<Intervalo> lerIntervalo(std::string_view texto);
// 0 -> "A", 25 -> "Z", 26 -> "AA".
std::string nomeDaColuna(std::uint32_t coluna);

}  // namespace quarvo::leitura
