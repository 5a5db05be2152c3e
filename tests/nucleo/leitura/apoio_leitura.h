#pragma once
// Helpers for the source-reading tests: temporary files and whole-source reads.
#include <atomic>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

#include "nucleo/leitura/origem.h"

namespace quarvo::leitura::teste {

// A file in the temporary folder with the given bytes, removed at the end of the test.
class ArquivoTemp {
 public:
  explicit ArquivoTemp(const std::string& conteudo, const std::string& nome = "dados.csv") {
    static std::atomic<int> contador{0};
    m_pasta = std::filesystem::temp_directory_path() /
              ("quarvo_leitura_" + std::to_string(::getpid()) + "_" + std::to_string(contador++));
    std::filesystem::create_directories(m_pasta);
    m_caminho = (m_pasta / nome).string();
    std::ofstream(m_caminho, std::ios::binary)
        .write(conteudo.data(), static_cast<std::streamsize>(conteudo.size()));
  }
  ~ArquivoTemp() {
    std::error_code e;
    std::filesystem::remove_all(m_pasta, e);
  }
  const std::string& caminho() const { return m_caminho; }

 private:
  std::filesystem::path m_pasta;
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
