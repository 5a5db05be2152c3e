#include "nucleo/leitura/tabela_texto.h"

#include <algorithm>

namespace quarvo::leitura {

void TabelaTexto::truncar(std::size_t n) {
  if (n >= linhas()) return;
  m_inicioLinha.resize(n + 1);
  const std::uint64_t celulas = m_inicioLinha.back();
  m_fimCelula.resize(celulas);
  m_dados.resize(celulas == 0 ? 0 : m_fimCelula.back());
}

void TabelaTexto::copiarLinha(std::size_t i, Linha& linha, std::size_t minimo) const {
  const std::uint64_t primeira = m_inicioLinha[i];
  const std::uint64_t fim = m_inicioLinha[i + 1];
  const std::size_t n = static_cast<std::size_t>(fim - primeira);
  linha.resize(std::max(n, minimo));
  std::uint64_t de = primeira == 0 ? 0 : m_fimCelula[primeira - 1];
  for (std::size_t c = 0; c < n; ++c) {
    const std::uint64_t ate = m_fimCelula[primeira + c];
    linha[c].assign(m_dados, static_cast<std::size_t>(de), static_cast<std::size_t>(ate - de));
    de = ate;
  }
  for (std::size_t c = n; c < linha.size(); ++c) linha[c].clear();
}

void TabelaTexto::liberar() {
  std::string().swap(m_dados);
  std::vector<std::uint64_t>().swap(m_fimCelula);
  std::vector<std::uint64_t>(1, 0).swap(m_inicioLinha);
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
