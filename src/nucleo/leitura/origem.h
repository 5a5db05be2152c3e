#pragma once
// A source file opened for reading: its reading settings (ConfigOrigem), the facts about it
// (InfoOrigem) and the Origem contract every reader fulfils (delimited text, fixed width,
// JSON, JSON Lines, spreadsheets). Also the few rules every reader shares.
//
// Threads: every call here blocks; lerOrigem may run on any thread. An Origem may be used
// from any thread, also from several at once: its calls are serialised by its own lock.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace quarvo::leitura {

// A reader's failure; what() is the Portuguese text shown to the user unchanged (the host's
// file errors included).
class ErroLeitura : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Messages shared by several readers.
inline constexpr const char* kNenhumArquivoInformado = "Nenhum arquivo informado.";

// One field of a fixed-width layout. Positions and lengths count UTF-16 code units of the
// decoded line.
struct ColunaPosicional {
  std::string nome;
  std::int64_t inicio = 1;   // 1-based
  std::int64_t tamanho = 1;  // characters
  bool trim = true;
  std::optional<int> decimaisImplicitas;  // 0 to 6
  bool operator==(const ColunaPosicional&) const = default;
};

// Fixed width: only lines whose characters at inicio (1-based) for tamanho, trimmed, equal
// valor trimmed are data.
struct FiltroRegistro {
  std::int64_t inicio = 1;
  std::int64_t tamanho = 1;
  std::string valor;
  bool operator==(const FiltroRegistro&) const = default;
};

// A file already in memory (no path to read from). The bytes are shared, never copied.
struct ArquivoEmMemoria {
  std::shared_ptr<const std::string> bytes;
  std::string nome;
  std::uint64_t tamanho = 0;
};

// The reading settings of a source. Everything but formato is optional; an absent value takes
// the reader's default. detectarConfigOrigem answers a partial ConfigOrigem that the caller
// merges over its own with mesclarConfigOrigem.
struct ConfigOrigem {
  std::string formato;  // "csv", "txt_delimitado", "txt_posicional", "planilha", "json", "jsonl"
  std::optional<std::string> caminho;       // a path selects streamed reading
  std::optional<ArquivoEmMemoria> arquivo;  // content mode when there is no path
  std::optional<std::string> nome;
  std::optional<std::uint64_t> tamanho;
  std::optional<std::string> encoding;         // a label; absent (or empty) = detect
  std::optional<std::string> delimitador;      // absent or "auto" = detect; default ";"
  std::optional<std::string> aspas;            // one character; default "\""
  std::optional<bool> aspasDobradas;           // default true
  std::optional<std::int64_t> linhaCabecalho;  // 1-based; 0 = no header line
  std::optional<std::int64_t> pularApos;
  std::optional<std::int64_t> pularFim;
  std::optional<bool> ignorarVazias;        // default true
  std::optional<std::string> aba;           // spreadsheets
  std::optional<std::string> intervalo;     // spreadsheets, such as A1:AZ9999
  std::optional<std::string> caminhoArray;  // JSON, such as dados.registros
  std::optional<std::vector<ColunaPosicional>> colunasPosicionais;
  std::optional<FiltroRegistro> filtroRegistro;
};

// Every value present in `parcial` replaces the one in `base`. Pure, any thread.
ConfigOrigem mesclarConfigOrigem(ConfigOrigem base, const ConfigOrigem& parcial);

// Facts about an opened source.
struct InfoOrigem {
  std::string nome;
  std::uint64_t tamanho = 0;
  std::string encoding;  // "n/a" for spreadsheets
  std::string formato;
  std::vector<std::string> abas;           // spreadsheets only
  std::optional<std::string> delimitador;  // delimited formats only
  std::uint64_t totalLinhas = 0;           // data rows; an estimate when estimado
  bool estimado = false;                   // true for a streamed source
};

// A row: one text per cell, at least as many as the headers; an empty cell is "".
using Linha = std::vector<std::string>;

// An opened source. Rows are counted over data rows only, from 0. Rows have at least as many
// cells as cabecalhos(); a longer row keeps its extra cells.
class Origem {
 public:
  virtual ~Origem() = default;

  // Fixed once the source is open.
  virtual const InfoOrigem& info() const = 0;
  virtual const std::vector<std::string>& cabecalhos() const = 0;

  // The rows at positions inicio .. inicio+quantidade-1; fewer at the end of the data, none
  // past it. Blocks: may read the file. Throws ErroLeitura (for example when the file
  // vanished). The rows belong to the caller.
  std::vector<Linha> lerBloco(std::size_t inicio, std::size_t quantidade);
  // Same, into `destino` (cleared first); the rows' and cells' storage is reused, so a caller
  // walking a whole source in blocks allocates almost nothing per block.
  void lerBloco(std::size_t inicio, std::size_t quantidade, std::vector<Linha>& destino);
  // lerBloco(0, n).
  std::vector<Linha> amostra(std::size_t n) { return lerBloco(0, n); }

  // Releases what the source holds (rows in memory, open state); afterwards lerBloco and
  // amostra return no rows. info() and cabecalhos() stay.
  void fechar();

 protected:
  // Implementations write the rows into destino[0..n), growing it when needed (elements
  // already there are spare storage: assign over them), and answer n; the caller then cuts
  // destino to n. Called under the Origem's lock, never after fechar.
  virtual std::size_t ler(std::size_t inicio, std::size_t quantidade, std::vector<Linha>& destino) = 0;
  virtual void liberar() {}

 private:
  std::mutex m_trava;
  bool m_fechada = false;
};

// A source held whole in memory (JSON, content mode, spreadsheets): exact totalLinhas,
// estimado false. Spreadsheet and other whole-file readers build one of these.
class OrigemEmMemoria : public Origem {
 public:
  OrigemEmMemoria(InfoOrigem info, std::vector<std::string> cabecalhos, std::vector<Linha> linhas);
  const InfoOrigem& info() const override { return m_info; }
  const std::vector<std::string>& cabecalhos() const override { return m_cabecalhos; }

 protected:
  std::size_t ler(std::size_t inicio, std::size_t quantidade, std::vector<Linha>& destino) override;
  void liberar() override;

 private:
  InfoOrigem m_info;
  std::vector<std::string> m_cabecalhos;
  std::vector<Linha> m_linhas;
};

// Opens a source by its formato: "planilha" -> abrirOrigemPlanilha; "json" and "jsonl" ->
// JSON reader; "txt_posicional" -> fixed-width reader; anything else -> delimited reader.
// Blocks (reads the file, whole for JSON and spreadsheets); any thread. Throws ErroLeitura
// with the user-facing message. The caller owns the Origem.
std::unique_ptr<Origem> lerOrigem(const ConfigOrigem& config);

// The spreadsheet reader (xlsx, xls, xlsm, xlsb, ods), in planilha_origem.cpp.
std::unique_ptr<Origem> abrirOrigemPlanilha(const ConfigOrigem& config);

// "Coluna 1" .. "Coluna n".
std::vector<std::string> nomesGenericos(std::size_t n);
// Extends every row shorter than n cells with empty cells; longer rows stay as they are.
void completarLinhas(std::vector<Linha>& linhas, std::size_t n);

}  // namespace quarvo::leitura
