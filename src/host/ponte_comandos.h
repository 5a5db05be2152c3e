#pragma once
// The command bridge: the eleven host commands, called by name with one JSON object of named
// arguments, answering JSON or an error text. Arguments are decoded by name before a body
// runs; a missing required argument or a wrong JSON type fails with a text naming the command
// and the key; an unknown name is refused. Any thread; each call opens and closes its files.
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

namespace quarvo::host {

struct RespostaComando {
  bool ok = false;
  nlohmann::ordered_json valor;  // the result when ok
  std::string erro;              // the error text otherwise
};

RespostaComando executarComando(std::string_view nome, const nlohmann::ordered_json& argumentos);

// The registered command names, in table order.
std::vector<std::string> nomesComandos();

}  // namespace quarvo::host
