// importador comando NOME 'JSON': the host bridge from the shell. Prints the JSON result and
// exits 0, or prints the error text on standard error and exits 1.
#include <cstdio>
#include <iostream>

#include "host/ponte_comandos.h"
#include "verbos.h"

namespace quarvo::cli {

std::string usoComando() {
  std::string uso = "Uso: importador comando NOME ['JSON']\n\nComandos:\n";
  for (const auto& nome : host::nomesComandos()) uso += "  " + nome + "\n";
  return uso;
}

int verboComando(const std::vector<std::string>& argumentos) {
  if (argumentos.empty() || argumentos.size() > 2) {
    std::cerr << usoComando();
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
  // Paths from the system may hold bytes that are not UTF-8: they print as U+FFFD.
  std::cout << r.valor.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace) << '\n';
  return 0;
}

}  // namespace quarvo::cli
