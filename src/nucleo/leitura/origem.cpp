/*
 * Merges reading settings, picks the reader for a source's format and carries the base-class half
 * of every block read. A block request passes through lerBloco, which takes the lock, calls the
 * reader's own ler and cuts the result to the count it answers. File-layer errors become
 * ErroLeitura both on opening and on reading, so callers handle one type. Closing shares the same
 * lock and flag, after which reads give no rows.
 */
#include "nucleo/leitura/origem.h"

#include <algorithm>

#include "host/arquivos.h"
#include "nucleo/leitura/leitor_delimitado.h"
#include "nucleo/leitura/leitor_json.h"
#include "nucleo/leitura/leitor_posicional.h"

namespace quarvo::leitura {

namespace {

template <typename T>
void sobrepor(std::optional<T>& destino, const std::optional<T>& valor) {
  if (valor) destino = valor;
}

}  // namespace

// formato is a plain string, so empty stands for absent. For the optionals presence decides, not
// the value: a partial false or 0 still replaces the base. Lists are replaced whole, so a partial
// colunasPosicionais is never joined with the base's.
ConfigOrigem mesclarConfigOrigem(ConfigOrigem base, const ConfigOrigem& parcial) {
  if (!parcial.formato.empty()) base.formato = parcial.formato;
  sobrepor(base.caminho, parcial.caminho);
  sobrepor(base.arquivo, parcial.arquivo);
  sobrepor(base.nome, parcial.nome);
  sobrepor(base.tamanho, parcial.tamanho);
  sobrepor(base.encoding, parcial.encoding);
  sobrepor(base.delimitador, parcial.delimitador);
  sobrepor(base.aspas, parcial.aspas);
  sobrepor(base.aspasDobradas, parcial.aspasDobradas);
  sobrepor(base.linhaCabecalho, parcial.linhaCabecalho);
  sobrepor(base.pularApos, parcial.pularApos);
  sobrepor(base.pularFim, parcial.pularFim);
  sobrepor(base.ignorarVazias, parcial.ignorarVazias);
  sobrepor(base.aba, parcial.aba);
  sobrepor(base.intervalo, parcial.intervalo);
  sobrepor(base.caminhoArray, parcial.caminhoArray);
  sobrepor(base.colunasPosicionais, parcial.colunasPosicionais);
  sobrepor(base.filtroRegistro, parcial.filtroRegistro);
  return base;
}

std::vector<Linha> Origem::lerBloco(std::size_t inicio, std::size_t quantidade) {
  std::vector<Linha> linhas;
  lerBloco(inicio, quantidade, linhas);
  return linhas;
}

void Origem::lerBloco(std::size_t inicio, std::size_t quantidade, std::vector<Linha>& destino) {
  std::lock_guard trava(m_trava);
  if (m_fechada || quantidade == 0) {
    destino.clear();
    return;
  }
  try {
    const std::size_t n = ler(inicio, quantidade, destino);
    // Rows past n are leftovers of the caller's previous block, kept until now as spare storage.
    destino.resize(n);
  } catch (const host::ErroArquivo& e) {
    destino.clear();
    throw ErroLeitura(e.what());
  }
}

// Waits for a block being read, since both take m_trava. The flag makes a second call do nothing,
// so liberar runs at most once.
void Origem::fechar() {
  std::lock_guard trava(m_trava);
  if (m_fechada) return;
  m_fechada = true;
  liberar();
}

OrigemEmMemoria::OrigemEmMemoria(InfoOrigem info, std::vector<std::string> cabecalhos,
                                 std::vector<Linha> linhas)
    : m_info(std::move(info)), m_cabecalhos(std::move(cabecalhos)), m_linhas(std::move(linhas)) {
  m_info.totalLinhas = m_linhas.size();
  m_info.estimado = false;
}

std::size_t OrigemEmMemoria::ler(std::size_t inicio, std::size_t quantidade, std::vector<Linha>& destino) {
  // Must come before the subtraction below, which is unsigned and would wrap. With 10 rows, inicio
  // 8 and quantidade 5 give n = 2.
  if (inicio >= m_linhas.size()) return 0;
  const std::size_t n = std::min(quantidade, m_linhas.size() - inicio);
  if (destino.size() < n) destino.resize(n);
  for (std::size_t i = 0; i < n; ++i) {
    const Linha& origem = m_linhas[inicio + i];
    Linha& linha = destino[i];
    linha.resize(origem.size());
    // Assigning cell by cell keeps the storage the caller's rows already have.
    for (std::size_t c = 0; c < origem.size(); ++c) linha[c].assign(origem[c]);
  }
  return n;
}

void OrigemEmMemoria::liberar() {
  // Swapping with an empty vector gives the memory back; clear() would keep the capacity.
  std::vector<Linha>().swap(m_linhas);
}

std::unique_ptr<Origem> lerOrigem(const ConfigOrigem& config) {
  try {
    if (config.formato == "planilha") return abrirOrigemPlanilha(config);
    if (config.formato == "json" || config.formato == "jsonl") return abrirOrigemJson(config);
    if (config.formato == "txt_posicional") return abrirOrigemPosicional(config);
    // Any other formato, an empty one included, is read as delimited text.
    return abrirOrigemDelimitada(config);
  } catch (const host::ErroArquivo& e) {
    throw ErroLeitura(e.what());
  }
}

std::vector<std::string> nomesGenericos(std::size_t n) {
  std::vector<std::string> nomes;
  nomes.reserve(n);
  for (std::size_t i = 1; i <= n; ++i) nomes.push_back("Coluna " + std::to_string(i));
  return nomes;
}

void completarLinhas(std::vector<Linha>& linhas, std::size_t n) {
  for (auto& linha : linhas)
    if (linha.size() < n) linha.resize(n);
}

}  // namespace quarvo::leitura
