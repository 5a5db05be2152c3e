#pragma once
// The formula language of the "Expressão de cálculo" source: "{Quantidade} * {Preço}",
// "SE({status} == 'ATIVO'; 1; 0)". A formula is parsed once into a compact program bound to
// the source's headers; every error is a syntax error found then, so a formula is wrong for
// every row or for none. Evaluation uses explicit stacks: nesting depth is bounded only by
// memory, never by the machine stack.
//
// Threads: a Formula is immutable after compilation and may be evaluated from many threads at
// once. Free functions are pure.
#include <memory>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "nucleo/mapeamento/valor.h"

namespace quarvo::mapeamento {

// A malformed formula; what() is one of the five messages the user sees.
class ErroFormula : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class Formula {
 public:
  // Parses `texto`. Column references by name are resolved against `cabecalhos` (first header,
  // in column order, equal without regard to case; the cell of the last column bearing that
  // header). Never throws; a malformed formula keeps its message in erro().
  static Formula compilar(std::string_view texto, std::span<const std::string> cabecalhos);

  const std::optional<std::string>& erro() const { return m_erro; }

  // The result as text for one row (cells by position, as read; they are trimmed here; a cell
  // beyond the end of a short row is empty). Throws ErroFormula when the formula is malformed.
  std::string avaliar(std::span<const std::string> celulas) const;
  // The same, keeping the value's kind.
  Valor avaliarValor(std::span<const std::string> celulas) const;

  struct Programa;

 private:
  std::shared_ptr<const Programa> m_programa;
  std::optional<std::string> m_erro;
};

// One-off evaluation (contexto de linha: the headers and the row's cells). Throws ErroFormula.
std::string avaliarFormula(std::string_view formula, std::span<const std::string> cabecalhos,
                           std::span<const std::string> celulas);
// The error message, or nullopt when the formula is valid.
std::optional<std::string> validarFormula(std::string_view formula, std::span<const std::string> cabecalhos);

// The 18 function names in table order, and the editor's help line ("SE, MAIUSC, ...").
const std::vector<std::string_view>& nomesFuncoesFormula();
std::string linhaAjudaFuncoes();

// Value conversions of the language.
double lerNumeroFormula(const Valor& v);
double lerNumeroFormula(std::string_view texto);
inline double lerNumeroFormula(const char* texto) {
  return lerNumeroFormula(std::string_view(texto));
}
inline double lerNumeroFormula(const std::string& texto) {
  return lerNumeroFormula(std::string_view(texto));
}
std::string textoFormula(const Valor& v);  // booleans "Sim"/"Não", numbers as texto de número
bool verdadeFormula(const Valor& v);
bool pareceNumeroFormula(const Valor& v);

}  // namespace quarvo::mapeamento
