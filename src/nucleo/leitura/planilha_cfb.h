#pragma once
// A small reader of OLE compound files (the container of .xls files and of password-protected
// OOXML workbooks): the directory's stream names and the bytes of a stream. Every chain walk is
// bounded, so a broken file fails instead of looping. One thread per object. Also a writer of
// the simplest compound file: one stream in ordinary sectors.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quarvo::leitura {

bool ehArquivoCfb(std::string_view bytes);

class ArquivoCfb {
 public:
  // `bytes` must outlive the object. Throws ErroPlanilha when the header or tables are broken.
  explicit ArquivoCfb(std::string_view bytes);
  // Whether a stream of that name exists anywhere in the tree (ASCII names, case-insensitive).
  bool existe(std::string_view nome) const;
  // The stream's bytes; nullopt when absent.
  std::optional<std::string> ler(std::string_view nome) const;
  // Whether the stream exists and is small enough to live in the mini stream.
  bool noMiniFluxo(std::string_view nome) const;

 private:
  struct Entrada {
    std::string nome;
    int tipo = 0;
    std::uint32_t inicio = 0;
    std::uint64_t tamanho = 0;
  };
  std::string cadeia(std::uint32_t inicio, std::uint64_t tamanho, bool mini) const;
  const Entrada* achar(std::string_view nome) const;

  std::string_view m_bytes;
  std::uint32_t m_setor = 512, m_miniSetor = 64, m_corte = 4096;
  std::vector<std::uint32_t> m_fat, m_miniFat;
  std::vector<Entrada> m_entradas;
  std::string m_miniFluxo;
};

// A compound file (version 3, 512-byte sectors) holding only the stream `nome` (ASCII) with
// `conteudo`, in ordinary sectors. A content under the 4,096-byte mini-stream cutoff is padded
// with zero bytes up to it, since a stream that short would have to live in the mini stream.
// Answers nullopt for a content too large for a file without DIFAT sectors (about 7 MB).
std::optional<std::string> cfbComUmFluxo(std::string_view nome, std::string_view conteudo);

}  // namespace quarvo::leitura
