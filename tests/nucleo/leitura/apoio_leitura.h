#pragma once
// Helpers for the source-reading tests: temporary files and whole-source reads.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "apoio/pasta_temporaria.h"
#include "nucleo/leitura/origem.h"

namespace quarvo::leitura::teste {

// A file in the temporary folder with the given bytes, removed at the end of the test.
class ArquivoTemp {
 public:
  explicit ArquivoTemp(const std::string& conteudo, const std::string& nome = "dados.csv") {
    m_caminho = m_pasta.escrever(nome, conteudo);
  }
  const std::string& caminho() const { return m_caminho; }

 private:
  quarvo::teste::PastaTemporaria m_pasta{"quarvo-leitura"};
  std::string m_caminho;
};

inline ConfigOrigem configArquivo(const std::string& caminho, const std::string& formato = "csv") {
  ConfigOrigem c;
  c.formato = formato;
  c.caminho = caminho;
  return c;
}

inline ConfigOrigem configConteudo(const std::string& bytes, const std::string& formato = "csv") {
  ConfigOrigem c;
  c.formato = formato;
  c.arquivo = ArquivoEmMemoria{std::make_shared<const std::string>(bytes), "dados", bytes.size()};
  return c;
}

// Every row, read in blocks of `bloco` until an empty block.
inline std::vector<Linha> lerTudo(Origem& origem, std::size_t bloco = 1000) {
  std::vector<Linha> todas;
  for (std::size_t i = 0;; i += bloco) {
    auto b = origem.lerBloco(i, bloco);
    if (b.empty()) break;
    for (auto& l : b) todas.push_back(std::move(l));
  }
  return todas;
}

}  // namespace quarvo::leitura::teste
