#include "verbos.h"

namespace quarvo::cli {

int verboComando(const std::vector<std::string>& argumentos);

std::span<const Verbo> verbos() {
  static const Verbo lista[] = {
      {"comando", "executa um comando do host: comando NOME 'JSON'", verboComando},
  };
  return lista;
}

}  // namespace quarvo::cli
