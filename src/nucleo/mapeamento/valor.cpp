/*
 * Converts parameter values between JSON and the variant, and into text. An object or array is
 * flattened to its compact JSON text, so writing such a value back gives a JSON string, not the
 * original structure.
 */
#include "nucleo/mapeamento/valor.h"

#include "nucleo/comum/numero.h"
#include "nucleo/mapeamento/json_js.h"

namespace quarvo::mapeamento {

Valor valorDeJson(const nlohmann::ordered_json& j) {
  if (j.is_string()) return Valor(j.get<std::string>());
  if (j.is_boolean()) return Valor(j.get<bool>());
  if (j.is_number()) return Valor(numeroJson(j));
  if (j.is_object() || j.is_array()) return Valor(jsonCompacto(j));
  // Null ends here, as does any other JSON kind not tested above, such as binary.
  return Valor();
}

nlohmann::ordered_json valorParaJson(const Valor& v) {
  switch (v.tipo()) {
    case Valor::Tipo::Texto:
      return v.texto();
    case Valor::Tipo::Numero:
      return v.numero();
    case Valor::Tipo::Booleano:
      return v.booleano();
    case Valor::Tipo::Nada:
      break;
  }
  return nullptr;
}

std::string textoDoParametro(const Valor& v) {
  switch (v.tipo()) {
    case Valor::Tipo::Texto:
      return v.texto();
    case Valor::Tipo::Numero:
      return comum::textoDeNumero(v.numero());
    case Valor::Tipo::Booleano:
      return v.booleano() ? "true" : "false";
    case Valor::Tipo::Nada:
      break;
  }
  return {};
}

}  // namespace quarvo::mapeamento
