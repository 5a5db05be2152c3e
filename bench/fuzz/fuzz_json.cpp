// The JSON flattener and readers: no crash on any input, and failures only with the
// reader's own messages.
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

#include "nucleo/leitura/leitor_json.h"

using namespace quarvo::leitura;

namespace {

bool mensagemEsperada(const std::string& m) {
  return m.rfind("JSON inválido: ", 0) == 0 ||
         m == "Nenhum array de registros encontrado. Informe o caminho do array (ex.: dados.registros).";
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* dados, std::size_t tamanho) {
  const std::string texto(reinterpret_cast<const char*>(dados), tamanho);
  try {
    achatarRegistro(texto);
  } catch (const ErroLeitura& e) {
    if (!mensagemEsperada(e.what())) std::abort();
  }
  // A line the DOM parse takes must flatten as the on-demand walk does (the JSON Lines reader
  // relies on it). The reader trims lines first: the walk refuses a top-level null followed
  // by spaces.
  const auto primeiro = texto.find_first_not_of(" \t\r\n");
  const auto ultimo = texto.find_last_not_of(" \t\r\n");
  if (primeiro != std::string::npos) {
    const std::string linha = texto.substr(primeiro, ultimo - primeiro + 1);
    const auto dom = detalhe::achatarLinhaJson(linha, detalhe::CaminhoJson::Dom);
    if (dom && dom != detalhe::achatarLinhaJson(linha, detalhe::CaminhoJson::SobDemanda)) std::abort();
  }
  for (const char* formato : {"json", "jsonl"}) {
    ConfigOrigem c;
    c.formato = formato;
    c.encoding = "utf-8";
    c.arquivo = ArquivoEmMemoria{std::make_shared<const std::string>(texto), "x", texto.size()};
    try {
      auto origem = lerOrigem(c);
      const auto linhas = origem->lerBloco(0, 1u << 30);
      for (const auto& l : linhas)
        if (l.size() < origem->cabecalhos().size()) std::abort();
    } catch (const ErroLeitura& e) {
      if (!mensagemEsperada(e.what())) std::abort();
    }
  }
  return 0;
}
