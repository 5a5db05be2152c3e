#include "host/ponte_comandos.h"

namespace quarvo::host {

RespostaComando executarComando(std::string_view nome, const nlohmann::ordered_json&) {
  RespostaComando r;
  r.erro = "Comando desconhecido: " + std::string(nome);
  return r;
}

std::vector<std::string> nomesComandos() { return {}; }

}  // namespace quarvo::host
