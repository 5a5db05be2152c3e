#pragma once
// The streamed Origem (origem em fluxo): rows are made from the file's lines on demand, one
// pass over the file for a walk in blocks. It remembers where its last block ended (data row,
// line, byte offset; the file stays open there) and keeps a checkpoint every 1,024 rows, so
// the next block, or a block asked again, starts from the nearest known point. The readers
// say how lines become rows (delimited records, fixed-width lines).
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "host/arquivos.h"
#include "nucleo/leitura/decodificador_linhas.h"
#include "nucleo/leitura/origem.h"

namespace quarvo::leitura {

// Where the data lines of a file are.
struct AreaDeDados {
  std::string caminho;
  std::string encoding;                   // canonical, the file layer's (LeitorLinhas::encodingEfetivo)
  std::uint64_t primeiraLinha = 0;        // 0-based line where the data begin
  std::uint64_t offset = 0;               // byte offset of that line
  std::optional<std::uint64_t> fimLinha;  // first line after the data; none = to the end
};

// Opens the file and finds the data area: the line at `primeiraLinha` and its byte offset.
// `cabecalho` (0-based line), when given, is read on the way and returned decoded.
// Throws host::ErroArquivo.
AreaDeDados localizarArea(const std::string& caminho, const std::string& encoding,
                          std::uint64_t primeiraLinha, std::optional<std::uint64_t> linhaCabecalho,
                          std::optional<std::string>& cabecalho);

class OrigemEmFluxo : public Origem {
 public:
  const InfoOrigem& info() const override { return m_info; }
  const std::vector<std::string>& cabecalhos() const override { return m_cabecalhos; }

 protected:
  enum class Passo { Aberto, Ignorada, Linha };

  OrigemEmFluxo(InfoOrigem info, AreaDeDados area);

  // The next line of the data area; Linha when `linha` now holds a row, Ignorada when the
  // line (or the record it completed) is not a row, Aberto when a record goes on.
  // `texto` has host::LeitorLinhas::kFolgaVista readable bytes after it.
  virtual Passo alimentar(std::string_view texto, Linha& linha) = 0;
  // The data area ended while a record was open: close it.
  virtual Passo encerrar(Linha& linha) = 0;
  virtual bool aberto() const = 0;
  virtual void reiniciar() = 0;

  std::size_t ler(std::size_t inicio, std::size_t quantidade, std::vector<Linha>& destino) final;
  void liberar() override;

  InfoOrigem m_info;
  std::vector<std::string> m_cabecalhos;

 private:
  struct Ponto {
    std::size_t linhaDados;  // data row that the next record makes (rows before it counted)
    std::uint64_t linha;     // line where that record begins
    std::uint64_t offset;    // byte offset of that line
  };
  std::size_t lerDe(std::size_t inicio, std::size_t quantidade, std::vector<Linha>& destino);

  AreaDeDados m_area;
  std::vector<Ponto> m_pontos;                    // ascending; the first is the start of the data
  std::unique_ptr<LinhasDecodificadas> m_leitor;  // open at m_cursor between blocks
  Ponto m_cursor{};
  bool m_fimConhecido = false;
  std::size_t m_totalConhecido = 0;
  Linha m_rascunho;
};

}  // namespace quarvo::leitura
