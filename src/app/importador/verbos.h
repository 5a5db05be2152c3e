#pragma once
// The command-line program's verbs. Each verb lives in its own verbo_*.cpp and is listed in
// verbos.cpp. A verb gets the arguments after its name and returns the process exit code.
#include <span>
#include <string>
#include <vector>

namespace quarvo::cli {

struct Verbo {
  const char* nome;
  const char* resumo;  // one line for --help
  int (*executar)(const std::vector<std::string>& argumentos);
};

std::span<const Verbo> verbos();

}  // namespace quarvo::cli
