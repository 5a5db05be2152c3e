// importador: the command-line face of the program (no Qt).
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "verbos.h"

namespace {

void ajuda() {
  std::puts("Uso: importador VERBO [argumentos]\n\nVerbos:");
  for (const auto& v : quarvo::cli::verbos()) std::printf("  %-14s %s\n", v.nome, v.resumo);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2 || std::string_view(argv[1]) == "--help" || std::string_view(argv[1]) == "-h") {
    ajuda();
    return argc < 2 ? 1 : 0;
  }
  const std::string_view nome = argv[1];
  std::vector<std::string> args(argv + 2, argv + argc);
  for (const auto& v : quarvo::cli::verbos())
    if (nome == v.nome) return v.executar(args);
  std::fprintf(stderr, "Verbo desconhecido: %s (veja importador --help)\n", argv[1]);
  return 2;
}
