// importador modelo --destino CHAVE [--saida ARQUIVO.xlsx]: writes the model spreadsheet of a
// destination of the built-in catalog (by default under its own file name in the current
// folder) and prints {"arquivo": path, "bytes": n}. Errors go to standard error: exit 1 for a
// failure, 2 for a usage error.
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "host/arquivos.h"
#include "nucleo/catalogo/catalogo.h"
#include "nucleo/leitura/modelo_planilha.h"
#include "nucleo/leitura/origem.h"
#include "verbos.h"

namespace quarvo::cli {

std::string usoModelo() {
  return "Uso: importador modelo --destino CHAVE [--saida ARQUIVO.xlsx]\n";
}

int verboModelo(const std::vector<std::string>& argumentos) {
  std::optional<std::string> destino, saida;
  for (std::size_t i = 0; i < argumentos.size(); ++i) {
    const std::string& a = argumentos[i];
    auto valor = [&](std::optional<std::string>& alvo) {
      if (i + 1 >= argumentos.size()) return false;
      alvo = argumentos[++i];
      return true;
    };
    bool ok = false;
    if (a == "--destino")
      ok = valor(destino);
    else if (a == "--saida")
      ok = valor(saida);
    if (!ok) {
      std::cerr << usoModelo();
      return 2;
    }
  }
  if (!destino) {
    std::cerr << usoModelo();
    return 2;
  }
  try {
    const catalogo::Destino* d = catalogo::destinoPorChave(catalogo::catalogoEmbutido(), *destino);
    if (!d) {
      std::cerr << "Destino desconhecido: " << *destino << "\n";
      return 1;
    }
    const std::string caminho = saida.value_or(leitura::nomeDoModelo(*d));
    const std::string bytes = leitura::modeloPlanilha(*d);
    host::arquivoSalvarBytes(caminho, bytes);
    nlohmann::ordered_json r{{"arquivo", caminho}, {"bytes", bytes.size()}};
    std::cout << r.dump() << "\n";
    return 0;
  } catch (const std::exception& e) {
    std::cerr << e.what() << "\n";
    return 1;
  }
}

}  // namespace quarvo::cli
