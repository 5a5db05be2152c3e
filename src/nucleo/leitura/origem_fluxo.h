#pragma once
// The streamed Origem (origem em fluxo): rows are made from the file's lines on demand, one
// pass over the file for a walk in blocks. It remembers where its last block ended (data row,
// line, byte offset; the file stays open there) and keeps a checkpoint every 1,024 rows, so
// the next block, or a block asked again, starts from the nearest known point. The readers
// say how lines become rows (delimited records, fixed-width lines).
#include <cstdint>
#include <memory>
#include <mutex>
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
  std::uint64_t primeiraLinha = 0;        // 0-based line where the data begin (the file's line
                                          // count when it has fewer lines)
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
  // totalLinhas comes from the file's line count, which costs a pass over the file: it is
  // taken on the first call here, unless a walk in blocks already reached the end of the file
  // and counted the lines on the way (a caller reading every row first pays one pass, not
  // two). Any thread; the count is taken once.
  const InfoOrigem& info() const override;
  const std::vector<std::string>& cabecalhos() const override { return m_cabecalhos; }

 protected:
  enum class Passo { Aberto, Ignorada, Linha };

  // info.totalLinhas is set by the count: file lines - inicioDados - pularFim (0 when fewer).
  // `linhasArquivo`, when the reader already counted them (it needs them to place pularFim).
  OrigemEmFluxo(InfoOrigem info, AreaDeDados area, std::uint64_t inicioDados, std::uint64_t pularFim,
                std::optional<std::uint64_t> linhasArquivo);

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

  std::vector<std::string> m_cabecalhos;

 private:
  void fixarTotal(std::uint64_t linhasArquivo) const;
  // Lines of the file a walk that reached its end saw, counted as arquivoInfo counts them.
  std::uint64_t linhasAteOFim(std::uint64_t linhasLidas) const;

  mutable InfoOrigem m_info;  // totalLinhas filled once, under m_contagem
  mutable std::once_flag m_contagem;
  std::uint64_t m_inicioDados;
  std::uint64_t m_pularFim;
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
