#pragma once
// Rows of text held compactly: every cell's bytes in one buffer plus one offset per cell,
// instead of a string object per cell. For sources parsed whole that may be large (JSON Lines).
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "nucleo/leitura/origem.h"

namespace quarvo::leitura {

// Not thread-safe on its own; OrigemTabela guards it. The rows live in blocks of 4 MiB that
// are never moved, so growing the table never copies what it holds; a row sits whole in one
// block: its cell count, the end of each cell, then the cells' bytes. Only the row positions
// are kept apart.
class TabelaTexto {
 public:
  // Appends a row of cells.
  void adicionarLinha(const std::vector<std::string>& celulas);
  std::size_t linhas() const { return m_posLinha.size(); }
  // Keeps the first n rows.
  void truncar(std::size_t n);
  // Row i into `linha` (its storage reused), completed with empty cells up to `minimo`.
  void copiarLinha(std::size_t i, Linha& linha, std::size_t minimo) const;
  void liberar();

 private:
  struct Liberar {
    void operator()(char* p) const;
  };
  std::vector<std::unique_ptr<char, Liberar>> m_blocos;
  std::size_t m_livreNoBloco = 0;  // bytes left in the last block
  std::size_t m_usadoNoBloco = 0;
  std::vector<std::uint64_t> m_posLinha;  // (block << 32) | offset of each row in its block
};

// An origem em memória over a TabelaTexto: exact totalLinhas, rows completed to the headers.
class OrigemTabela : public Origem {
 public:
  OrigemTabela(InfoOrigem info, std::vector<std::string> cabecalhos, TabelaTexto tabela);
  const InfoOrigem& info() const override { return m_info; }
  const std::vector<std::string>& cabecalhos() const override { return m_cabecalhos; }

 protected:
  std::size_t ler(std::size_t inicio, std::size_t quantidade, std::vector<Linha>& destino) override;
  void liberar() override { m_tabela.liberar(); }

 private:
  InfoOrigem m_info;
  std::vector<std::string> m_cabecalhos;
  TabelaTexto m_tabela;
};

}  // namespace quarvo::leitura
