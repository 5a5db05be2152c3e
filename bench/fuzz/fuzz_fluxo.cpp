// A streamed delimited source, read in blocks of random sizes and asked again out of order,
// gives exactly the content-mode rows.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "nucleo/leitura/origem.h"

using namespace quarvo::leitura;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* dados, std::size_t tamanho) {
  if (tamanho < 4) return 0;
  std::string texto(reinterpret_cast<const char*>(dados) + 4, tamanho - 4);
  // The two modes take line ends and byte-order marks differently by design (the file layer
  // drops every CR at a line's end and honours a mark at any line's start; the content decoder
  // only at the text's start): keep those out.
  std::erase(texto, '\r');
  for (const char* marca : {"\xEF\xBB\xBF", "\xFF\xFE", "\xFE\xFF"})
    if (texto.find(marca) != std::string::npos) return 0;
  ConfigOrigem base;
  base.formato = "csv";
  base.delimitador = dados[0] & 1 ? ";" : "auto";
  base.linhaCabecalho = 0;
  base.ignorarVazias = (dados[0] & 2) != 0;
  base.encoding = "utf-8";
  static const std::string caminho = "/tmp/quarvo_fuzz_fluxo_" + std::to_string(::getpid()) + ".csv";
  std::ofstream(caminho, std::ios::binary | std::ios::trunc)
      .write(texto.data(), static_cast<std::streamsize>(texto.size()));
  ConfigOrigem memoria = base;
  memoria.arquivo = ArquivoEmMemoria{std::make_shared<const std::string>(texto), "x.csv", texto.size()};
  ConfigOrigem fluxo = base;
  fluxo.caminho = caminho;
  auto a = lerOrigem(memoria);
  auto b = lerOrigem(fluxo);
  const auto esperado = a->lerBloco(0, 1u << 30);
  if (a->cabecalhos() != b->cabecalhos()) std::abort();
  std::vector<Linha> obtido;
  const std::size_t bloco = 1 + dados[1] % 13;
  for (std::size_t i = 0;; i += bloco) {
    auto parte = b->lerBloco(i, bloco);
    if (parte.empty()) break;
    for (auto& l : parte) obtido.push_back(std::move(l));
  }
  if (obtido != esperado) std::abort();
  // Out of order, from checkpoints and from the cursor.
  for (std::size_t k = 0; k < 4; ++k) {
    const std::size_t inicio = (dados[2] * (k + 1) + dados[3]) % (esperado.size() + 2);
    const auto parte = b->lerBloco(inicio, bloco);
    for (std::size_t j = 0; j < parte.size(); ++j)
      if (inicio + j >= esperado.size() || parte[j] != esperado[inicio + j]) std::abort();
    if (inicio < esperado.size() && parte.size() != std::min(bloco, esperado.size() - inicio)) std::abort();
  }
  return 0;
}
