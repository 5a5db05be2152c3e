/*
 * Converts a Problema to a JSON object and back; the two optional texts are written only when
 * present, so their absence survives the round trip.
 */
#include "nucleo/validacao/problema.h"

namespace quarvo::validacao {

nlohmann::ordered_json problemaParaJson(const Problema& p) {
  nlohmann::ordered_json j = nlohmann::ordered_json::object();
  j["campo"] = p.campo;
  j["rotulo"] = p.rotulo;
  j["severidade"] = p.severidade;
  j["codigo"] = p.codigo;
  j["mensagem"] = p.mensagem;
  if (p.valor) j["valor"] = *p.valor;
  if (p.correcao) j["correcao"] = *p.correcao;
  return j;
}

Problema problemaDeJson(const nlohmann::ordered_json& j) {
  Problema p;
  // A value that is not an object, a missing key and a member that is not a string give nullopt
  // alike, so malformed input yields blanks instead of a type error.
  auto texto = [&](const char* k) -> std::optional<std::string> {
    if (!j.is_object()) return std::nullopt;
    const auto it = j.find(k);
    if (it == j.end() || !it->is_string()) return std::nullopt;
    return it->get<std::string>();
  };
  p.campo = texto("campo").value_or("");
  p.rotulo = texto("rotulo").value_or("");
  p.severidade = texto("severidade").value_or("");
  p.codigo = texto("codigo").value_or("");
  p.mensagem = texto("mensagem").value_or("");
  p.valor = texto("valor");
  p.correcao = texto("correcao");
  return p;
}

}  // namespace quarvo::validacao
