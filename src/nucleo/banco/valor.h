#pragma once
// Values that travel to and from the local database: a bound parameter or one cell of a result
// (null, integer, real or text, SQLite's own storage classes), and one result row keyed by
// column name. Plain value types: copy them freely; a LinhaSql shares its (immutable) list of
// column names with the other rows of the same query. Any thread.
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace quarvo::banco {

class Valor {
 public:
  using Variante = std::variant<std::monostate, std::int64_t, double, std::string>;

  Valor() = default;  // NULL
  Valor(std::nullptr_t) {}
  Valor(std::nullopt_t) {}
  // Every integer type, bool included (stored 0 or 1, as the schema's booleans are).
  template <std::integral T>
  Valor(T v) : m_v(static_cast<std::int64_t>(v)) {}
  template <std::floating_point T>
  Valor(T v) : m_v(static_cast<double>(v)) {}
  Valor(std::string v) : m_v(std::move(v)) {}
  Valor(std::string_view v) : m_v(std::string(v)) {}
  Valor(const char* v) : m_v(std::string(v)) {}
  // An absent optional is NULL.
  template <class T>
  Valor(const std::optional<T>& v) {
    if (v) *this = Valor(*v);
  }

  bool ehNulo() const { return std::holds_alternative<std::monostate>(m_v); }
  bool ehInteiro() const { return std::holds_alternative<std::int64_t>(m_v); }
  bool ehReal() const { return std::holds_alternative<double>(m_v); }
  bool ehTexto() const { return std::holds_alternative<std::string>(m_v); }
  const Variante& variante() const { return m_v; }

  // Lenient reading, as SQLite's own conversions: an integer as is, a real truncated, a text
  // by its leading number (0 when none), NULL as 0.
  std::int64_t comoInteiro() const;
  // An integer or real as a double, a text by its leading number (0 when none), NULL as 0.
  double comoReal() const;
  // A text as is, a number as its shortest decimal text, NULL as "".
  std::string comoTexto() const;
  // The same readings, with NULL as nullopt.
  std::optional<std::int64_t> inteiroOuNulo() const;
  std::optional<std::string> textoOuNulo() const;
  // textoOuNulo, moving a text out instead of copying it (the value keeps an empty text).
  std::optional<std::string> tirarTextoOuNulo();

  bool operator==(const Valor&) const = default;

 private:
  Variante m_v;
};

// Column name and value pairs, in the caller's order (an update by named columns).
using Campos = std::vector<std::pair<std::string, Valor>>;

// One result row: its values in select-list order, reachable by column name.
class LinhaSql {
 public:
  LinhaSql(std::shared_ptr<const std::vector<std::string>> colunas, std::vector<Valor> valores)
      : m_colunas(std::move(colunas)), m_valores(std::move(valores)) {}

  const std::vector<std::string>& colunas() const { return *m_colunas; }
  const std::vector<Valor>& valores() const { return m_valores; }
  std::vector<Valor>& valores() { return m_valores; }
  std::size_t tamanho() const { return m_valores.size(); }

  // The value of the first column with that name; nullptr when the row has none.
  const Valor* buscar(std::string_view coluna) const;
  bool contem(std::string_view coluna) const { return buscar(coluna) != nullptr; }
  // The value of that column; NULL when the row has no such column.
  const Valor& operator[](std::string_view coluna) const;

 private:
  std::shared_ptr<const std::vector<std::string>> m_colunas;
  std::vector<Valor> m_valores;
};

}  // namespace quarvo::banco
