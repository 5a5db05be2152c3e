/*
 * Reduces cell and scope values to comparable text: parteChaveDedupe prefers the cell and falls
 * back to textoDoEscopo, and calcularChaveDedupe joins the parts.
 */
#include "nucleo/mapeamento/chaves.h"

#include "nucleo/comum/numero.h"
#include "nucleo/comum/texto.h"
#include "nucleo/mapeamento/leitores_texto.h"

namespace quarvo::mapeamento {

std::string chaveLookup(std::string_view texto) {
  return colapsarEspacos(comum::minusculas(comum::removerAcentos(texto)));
}

std::optional<std::string> textoDoEscopo(const nlohmann::ordered_json& escopo, std::string_view campo) {
  if (!escopo.is_object()) return std::nullopt;
  const auto it = escopo.find(std::string(campo));
  if (it == escopo.end() || it->is_null()) return std::nullopt;
  if (it->is_string()) return it->get<std::string>();
  if (it->is_boolean()) return it->get<bool>() ? "true" : "false";
  if (it->is_number()) return comum::textoDeNumero(it->get<double>());
  // Arrays and objects become their JSON text.
  return it->dump();
}

std::string parteChaveDedupe(const std::string* texto, const nlohmann::ordered_json& escopo,
                             std::string_view campo) {
  if (texto && !texto->empty()) {
    std::string p = comum::minusculas(comum::aparar(*texto));
    // A cell holding only spaces passes the first test but trims to nothing, so the scope value
    // gets its turn.
    if (!p.empty()) return p;
  }
  if (const auto e = textoDoEscopo(escopo, campo)) return comum::minusculas(comum::aparar(*e));
  return {};
}

}  // namespace quarvo::mapeamento
