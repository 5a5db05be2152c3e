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
  // Count and ends first (4-byte words), then the bytes, padded so the next row stays aligned.
  const std::size_t cabecalho = 4 * (1 + celulas.size());
  const std::size_t ocupa = (cabecalho + total + 3) & ~static_cast<std::size_t>(3);
  if (m_blocos.empty() || ocupa > m_livreNoBloco) {
    // A row larger than a block gets a block of its own size.
    const std::size_t tamanho = std::max(kBloco, ocupa);
    m_blocos.emplace_back(novoBloco(tamanho));
    m_livreNoBloco = tamanho;
    m_usadoNoBloco = 0;
  }
  char* const linha = m_blocos.back().get() + m_usadoNoBloco;
  m_posLinha.push_back((static_cast<std::uint64_t>(m_blocos.size() - 1) << 32) | m_usadoNoBloco);
  const auto n = static_cast<std::uint32_t>(celulas.size());
  std::memcpy(linha, &n, 4);
  char* fins = linha + 4;
  char* destino = linha + cabecalho;
  std::uint32_t fim = 0;
  for (const auto& c : celulas) {
    std::memcpy(destino + fim, c.data(), c.size());
    fim += static_cast<std::uint32_t>(c.size());
    std::memcpy(fins, &fim, 4);
    fins += 4;
  }
  m_usadoNoBloco += ocupa;
  m_livreNoBloco -= ocupa;
}

void TabelaTexto::truncar(std::size_t n) {
  if (n >= linhas()) return;
  // The bytes of the dropped rows stay in their block until liberar; only a few trailer rows
  // are ever dropped.
  m_posLinha.resize(n);
}

void TabelaTexto::copiarLinha(std::size_t i, Linha& linha, std::size_t minimo) const {
  const char* const inicio =
      m_blocos[static_cast<std::size_t>(m_posLinha[i] >> 32)].get() + (m_posLinha[i] & 0xFFFFFFFFu);
  std::uint32_t n;
  std::memcpy(&n, inicio, 4);
  const char* fins = inicio + 4;
  const char* const base = inicio + 4 * (1 + static_cast<std::size_t>(n));
  linha.resize(std::max<std::size_t>(n, minimo));
  std::uint32_t de = 0;
  for (std::size_t c = 0; c < n; ++c) {
    std::uint32_t ate;
    std::memcpy(&ate, fins + 4 * c, 4);
    linha[c].assign(base + de, ate - de);
    de = ate;
  }
  for (std::size_t c = n; c < linha.size(); ++c) linha[c].clear();
}

void TabelaTexto::liberar() {
  std::vector<std::unique_ptr<char, Liberar>>().swap(m_blocos);
  m_livreNoBloco = m_usadoNoBloco = 0;
  std::vector<std::uint64_t>().swap(m_posLinha);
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
