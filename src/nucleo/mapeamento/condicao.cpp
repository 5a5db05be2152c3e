/*
 * Tests one cell against one comparison text, with the operator picked by its key. The keys in
 * operadoresCondicao must match those tested in testarCondicao, as an unmatched key gives false.
 */
#include "nucleo/mapeamento/condicao.h"

#include <string>

#include "nucleo/comum/texto.h"
#include "nucleo/mapeamento/formula.h"

namespace quarvo::mapeamento {

const std::vector<OperadorCondicao>& operadoresCondicao() {
  static const std::vector<OperadorCondicao> kOperadores = {
      {"igual", "é igual a"},       {"diferente", "é diferente de"},   {"contem", "contém"},
      {"nao_contem", "não contém"}, {"comeca_com", "começa com"},      {"termina_com", "termina com"},
      {"vazio", "está vazio"},      {"preenchido", "está preenchido"}, {"maior", "é maior que"},
      {"menor", "é menor que"},
  };
  return kOperadores;
}

bool testarCondicao(std::string_view celula, std::string_view operador, std::string_view comparacao) {
  const std::string c = comum::aparar(celula);
  const std::string v = comum::aparar(comparacao);
  if (operador == "vazio") return c.empty();
  if (operador == "preenchido") return !c.empty();
  // Numbers are compared by value, so "10" is greater than "9". A text without digits reads as 0.
  if (operador == "maior")
    return lerNumeroFormula(std::string_view(c)) > lerNumeroFormula(std::string_view(v));
  if (operador == "menor")
    return lerNumeroFormula(std::string_view(c)) < lerNumeroFormula(std::string_view(v));
  const std::string a = comum::minusculas(c);
  const std::string b = comum::minusculas(v);
  if (operador == "igual") return a == b;
  if (operador == "diferente") return a != b;
  // An empty comparison text is found in any cell, so "contem", "comeca_com" and "termina_com" are
  // then true and "nao_contem" is false.
  if (operador == "contem") return a.find(b) != std::string::npos;
  if (operador == "nao_contem") return a.find(b) == std::string::npos;
  if (operador == "comeca_com") return a.starts_with(b);
  if (operador == "termina_com") return a.ends_with(b);
  return false;
}

}  // namespace quarvo::mapeamento
