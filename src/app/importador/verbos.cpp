#include "verbos.h"

namespace quarvo::cli {

int verboComando(const std::vector<std::string>& argumentos);
int verboCatalogo(const std::vector<std::string>& argumentos);
int verboLer(const std::vector<std::string>& argumentos);
int verboModelo(const std::vector<std::string>& argumentos);

std::span<const Verbo> verbos() {
  static const Verbo lista[] = {
      {"comando", "executa um comando do host: comando NOME 'JSON'", verboComando},
      {"catalogo", "imprime o catálogo embutido em JSON: catalogo [--buscar TEXTO]", verboCatalogo},
      {"ler", "lê uma origem e imprime config, info, cabeçalhos e linhas: ler --arquivo CAMINHO [...]",
       verboLer},
      {"modelo", "grava a planilha modelo de um destino: modelo --destino CHAVE [--saida ARQUIVO.xlsx]",
       verboModelo},
  };
  return lista;
}

}  // namespace quarvo::cli
