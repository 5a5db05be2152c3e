// importador comando NOME 'JSON': the host bridge from the shell. Prints the JSON result and
// exits 0, or prints the error text on standard error and exits 1.
#include <cstdio>
#include <iostream>

#include "host/ponte_comandos.h"
#include "verbos.h"

namespace quarvo::cli {

int verboComando(const std::vector<std::string>& argumentos) {
  if (argumentos.empty()) {
    std::fputs("Uso: importador comando NOME 'JSON'\n", stderr);
    return 2;
  }
  nlohmann::ordered_json args = nlohmann::ordered_json::object();
  if (argumentos.size() > 1) {
    try {
      args = nlohmann::ordered_json::parse(argumentos[1]);
    } catch (const std::exception& e) {
      std::fprintf(stderr, "Argumentos JSON inválidos: %s\n", e.what());
      return 1;
    }
  }
  const auto r = host::executarComando(argumentos[0], args);
  if (!r.ok) {
    std::cerr << r.erro << '\n';
    return 1;
  }
  std::cout << r.valor.dump() << '\n';
  return 0;
}

}  // namespace quarvo::cli
