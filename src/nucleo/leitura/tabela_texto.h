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

// Not thread-safe on its own; OrigemTabela guards it.
class TabelaTexto {
 public:
  TabelaTexto() { m_inicioLinha.push_back(0); }
  void adicionarCelula(std::string_view texto) {
    m_dados.append(texto);
    m_fimCelula.push_back(m_dados.size());
  }
  void fecharLinha() { m_inicioLinha.push_back(m_fimCelula.size()); }
  std::size_t linhas() const { return m_inicioLinha.size() - 1; }
  // Keeps the first n rows.
  void truncar(std::size_t n);
  // Row i into `linha` (its storage reused), completed with empty cells up to `minimo`.
  void copiarLinha(std::size_t i, Linha& linha, std::size_t minimo) const;
  void liberar();

 private:
  std::string m_dados;
  std::vector<std::uint64_t> m_fimCelula;
  std::vector<std::uint64_t> m_inicioLinha;  // index of each row's first cell, plus one past the end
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
