// importador: the command-line face of the program (no Qt).
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "host/config.h"
#include "verbos.h"

namespace {

// Lists the verbs from the same table that main dispatches on, so an entry added there shows up
// here too. The caller picks the stream: standard output when help was asked for, standard error
// when the verb is missing.
void ajuda(std::FILE* saida) {
  std::fputs("Uso: importador VERBO [argumentos]\n       importador VERBO --help\n\nVerbos:\n", saida);
  for (const auto& v : quarvo::cli::verbos()) std::fprintf(saida, "  %-14s %s\n", v.nome, v.resumo);
  std::fprintf(
      saida, "\nOpções gerais:\n  --api URL      endereço da plataforma nesta execução (ou a variável %s)\n",
      quarvo::host::kVariavelApi);
}

// Takes "--api URL" / "--api=URL" out of the arguments, wherever it stands; the last one wins.
// Answers false (after printing why) when the option has no value.
bool extrairApi(std::vector<std::string>& args, std::optional<std::string>& api) {
  // The index advances only past arguments that stay, because erasing moves the next one into
  // position i. From {"--api", "U", "catalogo"} only {"catalogo"} remains.
  for (std::size_t i = 0; i < args.size();) {
    if (args[i] == "--api") {
      if (i + 1 >= args.size()) {
        std::fprintf(stderr, "A opção --api precisa de um endereço.\n");
        return false;
      }
      api = args[i + 1];
      args.erase(args.begin() + static_cast<std::ptrdiff_t>(i),
                 args.begin() + static_cast<std::ptrdiff_t>(i) + 2);
    } else if (args[i].starts_with("--api=")) {
      // 6 is the length of "--api=". With nothing after it the address is an empty string, which
      // still replaces an earlier one and goes on to definirEnderecoApi.
      api = args[i].substr(6);
      args.erase(args.begin() + static_cast<std::ptrdiff_t>(i));
    } else {
      ++i;
    }
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> todos(argv + 1, argv + argc);
  std::optional<std::string> api;
  // Read before the arguments so that --api overrides the variable; an empty variable counts as
  // unset.
  if (const char* v = std::getenv(quarvo::host::kVariavelApi); v && *v) api = v;
  if (!extrairApi(todos, api)) return 2;
  if (api) {
    try {
      // Set before a verb is dispatched, so the address already holds when the verb runs. A
      // rejected one exits with 2, like other usage mistakes.
      quarvo::host::definirEnderecoApi(*api);
    } catch (const std::invalid_argument& e) {
      std::fprintf(stderr, "%s\n", e.what());
      return 2;
    }
  }
  if (todos.empty()) {
    ajuda(stderr);
    return 2;
  }
  if (todos[0] == "--help" || todos[0] == "-h") {
    ajuda(stdout);
    return 0;
  }
  const std::string nome = todos[0];
  std::vector<std::string> args(todos.begin() + 1, todos.end());
  for (const auto& v : quarvo::cli::verbos()) {
    if (nome != v.nome) continue;
    // Checked before the dispatch, so a request for help prints the usage and never starts the
    // verb's work.
    if (quarvo::cli::pedeAjuda(args)) {
      const std::string uso = quarvo::cli::usoDoVerbo(v);
      std::fwrite(uso.data(), 1, uso.size(), stdout);
      return 0;
    }
    return v.executar(args);
  }
  std::fprintf(stderr, "Verbo desconhecido: %s (veja importador --help)\n", nome.c_str());
  return 2;
}
