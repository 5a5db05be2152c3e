#pragma once
// The file commands as C++ calls. Each call opens and closes its own file; no state survives
// a call. Failures throw ErroArquivo whose what() is the Portuguese text the user sees.
// Any thread.
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace quarvo::host {

class ErroArquivo : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct InfoArquivo {
  std::string caminho;
  std::string nome;
  std::string extensao;  // lower case, without the dot
  std::uint64_t tamanho = 0;
  std::string encoding;  // canonical name, "binary" for a spreadsheet
  bool bom = false;
  std::optional<std::uint64_t> linhas;  // nullopt for a spreadsheet
  bool binario = false;
};

struct LinhasLidas {
  std::vector<std::string> linhas;  // decoded, without line ends
  bool temMais = false;
  std::string encoding;
};

struct EntradaPasta {
  std::string caminho;
  std::string nome;
  std::string nomeBase;
  std::string extensao;
  std::uint64_t tamanho = 0;
  std::string relativo;
};

// `contar` false leaves linhas empty (no pass over the file); arquivoContarLinhas gives the
// same count later.
InfoArquivo arquivoInfo(const std::string& caminho, std::optional<std::string> encoding, bool contar = true);
// The line count arquivoInfo gives, for a canonical encoding (a byte-order mark wins, as in
// arquivoInfo). One pass over the file. Throws ErroArquivo.
std::uint64_t arquivoContarLinhas(const std::string& caminho, const std::string& encoding);
LinhasLidas arquivoLerLinhas(const std::string& caminho, std::uint64_t inicio, std::uint64_t quantidade,
                             std::optional<std::string> encoding);
std::string arquivoLerTexto(const std::string& caminho, std::optional<std::uint64_t> limiteBytes,
                            std::optional<std::string> encoding);
std::string arquivoLerBytes(const std::string& caminho, std::optional<std::uint64_t> limiteBytes);
void arquivoSalvarBytes(const std::string& caminho, std::string_view conteudo);
std::string arquivoAmostraBruta(const std::string& caminho, std::optional<std::uint64_t> bytes);
std::string arquivoLerOffset(const std::string& caminho, std::uint64_t offset, std::uint64_t tamanho);
std::vector<EntradaPasta> listarArquivosPasta(const std::string& pasta,
                                              std::optional<std::vector<std::string>> extensoes,
                                              bool recursivo, std::optional<std::uint64_t> limite);

// Streamed reading of physical lines from any byte offset, with the same line rule and the
// same decoding as arquivoLerLinhas (split at the encoded line feed of the encoding, CR/LF at
// the end removed, each line decoded on its own). Holds one 256 KiB buffer and the current
// line. Readers of big sources keep offset() as a checkpoint and reopen from it later.
// Not thread-safe: one reader per thread.
class LeitorLinhas {
 public:
  // encoding: a canonical name as escolherEncoding gives. Throws ErroArquivo.
  LeitorLinhas(const std::string& caminho, std::string encoding, std::uint64_t offset = 0);
  ~LeitorLinhas();
  LeitorLinhas(const LeitorLinhas&) = delete;
  LeitorLinhas& operator=(const LeitorLinhas&) = delete;

  // Reads the next line into `linha` (decoded UTF-8); false at the end of the file.
  bool proxima(std::string& linha);
  // Same, but the raw bytes of the line (line end removed), not decoded. The byte-order mark
  // of the file's first line is removed too; decode with encodingEfetivo().
  bool proximaBruta(std::string& bytes);
  // Same as proximaBruta without copying: `bytes` views the reader's buffer (or its own copy of
  // a line that crosses the buffer's end) until the next call on this reader. At least
  // kFolgaVista readable bytes follow the view, so scanners may load whole words past its end.
  bool proximaVista(std::string_view& bytes);
  static constexpr std::size_t kFolgaVista = 64;
  // The bytes already read ahead of the next line (the buffered rest of the file), valid until
  // the next call on this reader. Lets a caller check a long stretch of lines at once.
  std::string_view adiante() const;
  // File offsets [inicio, fim) of whole lines of the buffered stretch that the reading ahead
  // (big UTF-8 files) found to be valid UTF-8; false when it has none to give.
  bool utf8Verificado(std::uint64_t& inicio, std::uint64_t& fim) const;
  // Skips up to n lines without keeping them (at counting speed); answers how many it skipped,
  // fewer than n only at the end of the file.
  std::uint64_t pularLinhas(std::uint64_t n);
  // True when at least one more line follows (one more byte is there).
  bool haMais();
  // Byte offset where the next line begins.
  std::uint64_t offset() const;
  // The encoding lines are split and decoded with: the byte-order mark's when the file begins
  // with one (the mark wins the decoding), else the encoding given.
  const std::string& encodingEfetivo() const;

 private:
  struct Estado;
  Estado* m_estado;
};

}  // namespace quarvo::host
