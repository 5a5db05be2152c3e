#pragma once
// The command-line program's verbs. Each verb lives in its own verbo_*.cpp and is listed in
// verbos.cpp. A verb gets the arguments after its name and returns the process exit code.
// "importador VERBO --help" (or -h) prints the verb's usage on standard output and exits 0
// without running it; a verb prints the same usage on standard error after a usage error.
#include <functional>
#include <span>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace quarvo::cli {

struct Verbo {
  const char* nome;
  const char* resumo;  // one line for --help
  int (*executar)(const std::vector<std::string>& argumentos);
  // The whole usage text ("Uso: importador VERBO ...", ending in a line break), written next to
  // the verb. Without one, the usage part of `resumo` stands in.
  std::string (*uso)() = nullptr;
};

std::span<const Verbo> verbos();

// The usage text of a verb of the list.
std::string usoDoVerbo(const Verbo& verbo);

// Whether the arguments ask for the verb's usage: "--help" or "-h" among them.
bool pedeAjuda(const std::vector<std::string>& argumentos);

// The tail of a verb that prints one JSON value: what `montar` answers goes to standard output
// (indented by 2) and the exit code is 0; when it throws, its message goes to standard error and
// the exit code is 1.
int imprimirJson(const std::function<nlohmann::ordered_json()>& montar);

}  // namespace quarvo::cli
