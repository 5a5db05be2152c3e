#pragma once
// A small reader of OLE compound files (the container of .xls files and of password-protected
// OOXML workbooks): the directory's stream names and the bytes of a stream. Every chain walk is
// bounded, so a broken file fails instead of looping. One thread per object.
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

}  // namespace quarvo::leitura
