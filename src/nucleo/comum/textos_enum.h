#pragma once
// A closed set's values and their texts (as stored, as written in JSON), one table per set:
// the text of a value and the value of a text, each looked up in the same table. Pure.
#include <array>
#include <cstddef>
#include <optional>
#include <string_view>
#include <utility>

namespace quarvo::comum {

template <typename E, std::size_t N>
using TextosEnum = std::array<std::pair<E, std::string_view>, N>;

// The value's text; empty for a value the table lacks.
template <typename E, std::size_t N>
constexpr std::string_view textoDoValor(const TextosEnum<E, N>& tabela, E valor) {
  for (const auto& [v, t] : tabela)
    if (v == valor) return t;
  return {};
}

// The value written as `texto` exactly; nullopt for any other text (the caller says why).
template <typename E, std::size_t N>
constexpr std::optional<E> valorDoTexto(const TextosEnum<E, N>& tabela, std::string_view texto) {
  for (const auto& [v, t] : tabela)
    if (t == texto) return v;
  return std::nullopt;
}

}  // namespace quarvo::comum
