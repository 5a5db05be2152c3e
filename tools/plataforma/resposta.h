#pragma once
// What a route answers, before it is written to the connection.
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

namespace quarvo::plataforma {

using Json = nlohmann::ordered_json;

struct Resposta {
  int status = 200;
  Json corpo;                           // written as JSON unless `bruto` is set; null and 204: no body
  std::optional<std::string> bruto;     // a body that is not JSON
  std::string tipoBruto = "text/html";  // its content type
  std::vector<std::pair<std::string, std::string>> cabecalhos;
};

inline Resposta respostaJson(int status, Json corpo) {
  Resposta r;
  r.status = status;
  r.corpo = std::move(corpo);
  return r;
}

inline Resposta respostaErro(int status, const std::string& mensagem) {
  Json c = Json::object();
  c["message"] = mensagem;
  return respostaJson(status, std::move(c));
}

}  // namespace quarvo::plataforma
