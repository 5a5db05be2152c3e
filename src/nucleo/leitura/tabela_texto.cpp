#include "nucleo/leitura/tabela_texto.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

#ifdef __linux__
#include <sys/mman.h>
#endif

namespace quarvo::leitura {

namespace {

constexpr std::size_t kBloco = 4u << 20;
constexpr std::size_t kPagina = 2u << 20;

// A block aligned to 2 MiB, so that on Linux the kernel can back it with huge pages: a big
// JSON Lines file fills hundreds of megabytes here, and small pages would cost a fault each.
char* novoBloco(std::size_t tamanho) {
  const std::size_t arredondado = (tamanho + kPagina - 1) / kPagina * kPagina;
  void* p = std::aligned_alloc(kPagina, arredondado);
  if (!p) throw std::bad_alloc();
#ifdef __linux__
  madvise(p, arredondado, MADV_HUGEPAGE);
#endif
  return static_cast<char*>(p);
}

}  // namespace

void TabelaTexto::Liberar::operator()(char* p) const {
  std::free(p);
}

void TabelaTexto::adicionarLinha(const std::vector<std::string>& celulas) {
  std::size_t total = 0;
  for (const auto& c : celulas) total += c.size();
  // Cell ends are kept in 32 bits, relative to the row.
  if (total > 0xFFFFFFFFu) throw ErroLeitura("Registro grande demais para ser lido (mais de 4 GiB).");
  if (m_blocos.empty() || total > m_livreNoBloco) {
    // A row larger than a block gets a block of its own size.
    const std::size_t tamanho = std::max(kBloco, total);
    m_blocos.emplace_back(novoBloco(tamanho));
    m_livreNoBloco = tamanho;
    m_usadoNoBloco = 0;
  }
  char* destino = m_blocos.back().get() + m_usadoNoBloco;
  m_posLinha.push_back((static_cast<std::uint64_t>(m_blocos.size() - 1) << 32) | m_usadoNoBloco);
  m_primeiraCelula.push_back(m_fimCelula.size());
  std::uint32_t fim = 0;
  for (const auto& c : celulas) {
    std::memcpy(destino + fim, c.data(), c.size());
    fim += static_cast<std::uint32_t>(c.size());
    m_fimCelula.push_back(fim);
  }
  m_usadoNoBloco += total;
  m_livreNoBloco -= total;
}

void TabelaTexto::truncar(std::size_t n) {
  if (n >= linhas()) return;
  // The bytes of the dropped rows stay in their block until liberar; only a few trailer rows
  // are ever dropped.
  m_fimCelula.resize(static_cast<std::size_t>(m_primeiraCelula[n]));
  m_posLinha.resize(n);
  m_primeiraCelula.resize(n);
}

void TabelaTexto::copiarLinha(std::size_t i, Linha& linha, std::size_t minimo) const {
  const std::size_t primeira = static_cast<std::size_t>(m_primeiraCelula[i]);
  const std::size_t fimCelulas = i + 1 < m_primeiraCelula.size()
                                     ? static_cast<std::size_t>(m_primeiraCelula[i + 1])
                                     : m_fimCelula.size();
  const std::size_t n = fimCelulas - primeira;
  const char* base =
      m_blocos[static_cast<std::size_t>(m_posLinha[i] >> 32)].get() + (m_posLinha[i] & 0xFFFFFFFFu);
  linha.resize(std::max(n, minimo));
  std::uint32_t de = 0;
  for (std::size_t c = 0; c < n; ++c) {
    const std::uint32_t ate = m_fimCelula[primeira + c];
    linha[c].assign(base + de, ate - de);
    de = ate;
  }
  for (std::size_t c = n; c < linha.size(); ++c) linha[c].clear();
}

void TabelaTexto::liberar() {
  std::vector<std::unique_ptr<char, Liberar>>().swap(m_blocos);
  m_livreNoBloco = m_usadoNoBloco = 0;
  std::vector<std::uint64_t>().swap(m_posLinha);
  std::vector<std::uint64_t>().swap(m_primeiraCelula);
  std::vector<std::uint32_t>().swap(m_fimCelula);
}

OrigemTabela::OrigemTabela(InfoOrigem info, std::vector<std::string> cabecalhos, TabelaTexto tabela)
    : m_info(std::move(info)), m_cabecalhos(std::move(cabecalhos)), m_tabela(std::move(tabela)) {
  m_info.totalLinhas = m_tabela.linhas();
  m_info.estimado = false;
}

std::size_t OrigemTabela::ler(std::size_t inicio, std::size_t quantidade, std::vector<Linha>& destino) {
  const std::size_t total = m_tabela.linhas();
  if (inicio >= total) return 0;
  const std::size_t n = std::min(quantidade, total - inicio);
  if (destino.size() < n) destino.resize(n);
  for (std::size_t i = 0; i < n; ++i) m_tabela.copiarLinha(inicio + i, destino[i], m_cabecalhos.size());
  return n;
}

}  // namespace quarvo::leitura
