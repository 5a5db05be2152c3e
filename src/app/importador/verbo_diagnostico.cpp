// importador diagnostico: the platform's diagnosis of the catalog against the signed-in
// tenant's tables, printed as the JSON the platform answered. When it does not answer (or
// answers nothing) the screen's failure texts go to standard error with exit 1; no
// credentials: exit 1; a usage error: exit 2.
#include <iostream>
#include <string>
#include <vector>

#include "credenciais_cli.h"
#include "nucleo/api/catalogo_servidor.h"
#include "verbos.h"

namespace quarvo::cli {

int verboDiagnostico(const std::vector<std::string>& argumentos) {
  if (!argumentos.empty()) {
    std::cerr << "Uso: importador diagnostico\n";
    return 2;
  }
  try {
    api::ClienteApi& cliente = clienteAutenticado();
    const auto dados = api::consultarDiagnostico(cliente);
    if (!dados || !dados->is_object() || dados->empty()) {
      std::cerr << "Não foi possível diagnosticar. O servidor não respondeu ao diagnóstico.\n";
      return 1;
    }
    std::cout << dados->dump(2) << '\n';
    return 0;
  } catch (const std::exception& e) {
    std::cerr << e.what() << '\n';
    return 1;
  }
}

}  // namespace quarvo::cli
