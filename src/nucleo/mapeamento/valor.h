#pragma once
// A small value: nothing, text, number (double) or boolean. It is what a formula computes
// with and what a transformation parameter holds (configurations store parameters as JSON
// texts, numbers or booleans). Plain value type; copy freely, any thread.
#include <nlohmann/json.hpp>

#include <string>
#include <string_view>
#include <utility>
#include <variant>

namespace quarvo::mapeamento {

class Valor {
 public:
  enum class Tipo { Nada, Texto, Numero, Booleano };

  Valor() = default;
  Valor(std::string texto) : m_v(std::move(texto)) {}  // NOLINT: implicit on purpose
  Valor(std::string_view texto) : m_v(std::string(texto)) {}
  Valor(const char* texto) : m_v(std::string(texto)) {}
  Valor(double numero) : m_v(numero) {}
  Valor(int numero) : m_v(static_cast<double>(numero)) {}
  Valor(bool booleano) : m_v(booleano) {}

  Tipo tipo() const { return static_cast<Tipo>(m_v.index()); }
  bool ehNada() const { return m_v.index() == 0; }
  bool ehTexto() const { return m_v.index() == 1; }
  bool ehNumero() const { return m_v.index() == 2; }
  bool ehBooleano() const { return m_v.index() == 3; }

  // Accessors of the held kind; calling the wrong one is a programming error.
  const std::string& texto() const { return std::get<1>(m_v); }
  std::string& texto() { return std::get<1>(m_v); }
  double numero() const { return std::get<2>(m_v); }
  bool booleano() const { return std::get<3>(m_v); }

  bool operator==(const Valor& o) const = default;

 private:
  std::variant<std::monostate, std::string, double, bool> m_v;
};

// JSON null (or anything absent) -> nothing; string, number, boolean as such; an object or
// array becomes its compact JSON text.
Valor valorDeJson(const nlohmann::ordered_json& j);
// Nothing -> null; the rest as JSON string, number or boolean.
nlohmann::ordered_json valorParaJson(const Valor& v);

// Text of a value as a configuration parameter reads it (JavaScript's String(value)):
// nothing -> "", a number -> texto de número, a boolean -> "true"/"false".
std::string textoDoParametro(const Valor& v);

}  // namespace quarvo::mapeamento
