#include "nucleo/leitura/origem_fluxo.h"

#include <algorithm>

namespace quarvo::leitura {

namespace {
constexpr std::size_t kIntervaloPontos = 1024;
}

AreaDeDados localizarArea(const std::string& caminho, const std::string& encoding,
                          std::uint64_t primeiraLinha, std::optional<std::uint64_t> linhaCabecalho,
                          std::optional<std::string>& cabecalho) {
  host::LeitorLinhas leitor(caminho, encoding, 0);
  AreaDeDados area;
  area.caminho = caminho;
  area.encoding = leitor.encodingEfetivo();
  area.primeiraLinha = primeiraLinha;
  std::uint64_t linha = 0;
  cabecalho.reset();
  if (linhaCabecalho && *linhaCabecalho < primeiraLinha) {
    linha = leitor.pularLinhas(*linhaCabecalho);
    std::string bruta, texto;
    if (linha == *linhaCabecalho && leitor.proximaBruta(bruta)) {
      ++linha;
      DecodificadorLinhas(area.encoding).decodificar(bruta, texto);
      cabecalho = std::move(texto);
    }
  }
  if (linha < primeiraLinha) linha += leitor.pularLinhas(primeiraLinha - linha);
  // Line numbers of the data stay the file's own, so a walk to the end counts the file.
  area.primeiraLinha = linha;
  area.offset = leitor.offset();
  return area;
}

OrigemEmFluxo::OrigemEmFluxo(InfoOrigem info, AreaDeDados area, std::uint64_t inicioDados,
                             std::uint64_t pularFim, std::optional<std::uint64_t> linhasArquivo)
    : m_info(std::move(info)), m_inicioDados(inicioDados), m_pularFim(pularFim), m_area(std::move(area)) {
  m_info.estimado = true;
  m_info.totalLinhas = 0;
  m_pontos.push_back({0, m_area.primeiraLinha, m_area.offset});
  if (linhasArquivo) std::call_once(m_contagem, [&] { fixarTotal(*linhasArquivo); });
}

const InfoOrigem& OrigemEmFluxo::info() const {
  std::call_once(m_contagem, [this] {
    std::uint64_t linhas = 0;
    try {
      linhas = host::arquivoContarLinhas(m_area.caminho, m_area.encoding);
    } catch (const host::ErroArquivo&) {
      // The file went away since it was opened: no estimate (reading it says why).
    }
    fixarTotal(linhas);
  });
  return m_info;
}

void OrigemEmFluxo::fixarTotal(std::uint64_t linhasArquivo) const {
  const std::uint64_t fora = m_inicioDados + m_pularFim;
  m_info.totalLinhas = linhasArquivo > fora ? linhasArquivo - fora : 0;
}

std::uint64_t OrigemEmFluxo::linhasAteOFim(std::uint64_t linhasLidas) const {
  // Every line read is counted, but for a last line without a line feed that ends in a NUL
  // byte (the file layer's count leaves it out). `offset` is then the file's size.
  const std::uint64_t tamanho = m_leitor->offset();
  if (tamanho == 0) return linhasLidas;
  const std::string ultimo = host::arquivoLerOffset(m_area.caminho, tamanho - 1, 1);
  return ultimo == std::string(1, '\0') && linhasLidas > 0 ? linhasLidas - 1 : linhasLidas;
}

void OrigemEmFluxo::liberar() {
  m_leitor.reset();
  std::vector<Ponto>().swap(m_pontos);
  m_rascunho.clear();
}

std::size_t OrigemEmFluxo::ler(std::size_t inicio, std::size_t quantidade, std::vector<Linha>& destino) {
  try {
    const std::size_t n = lerDe(inicio, quantidade, destino);
    completarLinhas(destino, m_cabecalhos.size());
    return n;
  } catch (...) {
    // A failed read leaves no half-read record behind: the next call starts from a checkpoint.
    m_leitor.reset();
    reiniciar();
    throw;
  }
}

std::size_t OrigemEmFluxo::lerDe(std::size_t inicio, std::size_t quantidade, std::vector<Linha>& destino) {
  if (m_fimConhecido && inicio >= m_totalConhecido) return 0;
  // The nearest known point at or before `inicio`: a checkpoint, or where the last block ended.
  auto it = std::upper_bound(m_pontos.begin(), m_pontos.end(), inicio,
                             [](std::size_t v, const Ponto& p) { return v < p.linhaDados; });
  const Ponto ponto = *std::prev(it);
  if (!(m_leitor && m_cursor.linhaDados <= inicio && m_cursor.linhaDados >= ponto.linhaDados)) {
    m_leitor = std::make_unique<LinhasDecodificadas>(m_area.caminho, m_area.encoding, ponto.offset);
    m_cursor = ponto;
    reiniciar();
  }
  std::size_t r = m_cursor.linhaDados;
  std::uint64_t linha = m_cursor.linha;
  std::size_t n = 0;
  for (;;) {
    if (r >= inicio && destino.size() <= n) destino.emplace_back();
    Linha& alvo = r >= inicio ? destino[n] : m_rascunho;
    std::string_view texto;
    const bool fim = (m_area.fimLinha && linha >= *m_area.fimLinha) || !m_leitor->proxima(texto);
    Passo passo = Passo::Ignorada;
    if (fim) {
      if (aberto()) passo = encerrar(alvo);
    } else {
      ++linha;
      passo = alimentar(texto, alvo);
      if (passo == Passo::Aberto) continue;
    }
    if (passo == Passo::Linha) {
      if (r >= inicio) ++n;
      ++r;
    }
    if (fim) {
      // The end of the file (not of a trailer) after one-byte lines: the count is at hand.
      const std::string& e = m_area.encoding;
      if (!m_area.fimLinha && e != "UTF-16LE" && e != "UTF-16BE") {
        try {
          const std::uint64_t linhas = linhasAteOFim(linha);
          std::call_once(m_contagem, [&] { fixarTotal(linhas); });
        } catch (const host::ErroArquivo&) {
          // Left to info(), which counts on its own.
        }
      }
      m_fimConhecido = true;
      m_totalConhecido = r;
      m_leitor.reset();
      return n;
    }
    // The offset is only asked where it is kept: it is a call into the file layer per line.
    if (r % kIntervaloPontos == 0 && r > m_pontos.back().linhaDados)
      m_pontos.push_back({r, linha, m_leitor->offset()});
    if (n == quantidade) {
      m_cursor = {r, linha, m_leitor->offset()};
      return n;
    }
  }
}

}  // namespace quarvo::leitura
