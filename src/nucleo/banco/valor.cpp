/*
 * Reads a database cell as integer, real or text whatever its stored type, and finds cells of a
 * row by column name. The conversions test the variant's alternatives in turn and fall through to
 * the NULL result. The nullable readings check for NULL first and then reuse those conversions, so
 * both families agree on non-null values.
 */
#include "nucleo/banco/valor.h"

#include <cmath>
#include <limits>

#include "nucleo/comum/numero.h"

namespace quarvo::banco {

namespace {

// Casting a double outside the int64 range is undefined behaviour, so 1e19 becomes the maximum,
// -1e19 the minimum and NaN 0. In range, the cast drops the fraction: -2.7 gives -2.
std::int64_t truncar(double d) {
  if (std::isnan(d)) return 0;
  if (d >= 9.2233720368547758e18) return std::numeric_limits<std::int64_t>::max();
  if (d <= -9.2233720368547758e18) return std::numeric_limits<std::int64_t>::min();
  return static_cast<std::int64_t>(d);
}

}  // namespace

std::int64_t Valor::comoInteiro() const {
  if (const auto* i = std::get_if<std::int64_t>(&m_v)) return *i;
  if (const auto* d = std::get_if<double>(&m_v)) return truncar(*d);
  if (const auto* s = std::get_if<std::string>(&m_v)) return truncar(comum::lerNumeroInicial(*s).value_or(0));
  return 0;
}

double Valor::comoReal() const {
  if (const auto* i = std::get_if<std::int64_t>(&m_v)) return static_cast<double>(*i);
  if (const auto* d = std::get_if<double>(&m_v)) return *d;
  if (const auto* s = std::get_if<std::string>(&m_v)) return comum::lerNumeroInicial(*s).value_or(0);
  return 0;
}

std::string Valor::comoTexto() const {
  if (const auto* s = std::get_if<std::string>(&m_v)) return *s;
  if (const auto* i = std::get_if<std::int64_t>(&m_v)) return std::to_string(*i);
  if (const auto* d = std::get_if<double>(&m_v)) return comum::textoDeNumero(*d);
  return {};
}

std::optional<std::int64_t> Valor::inteiroOuNulo() const {
  if (ehNulo()) return std::nullopt;
  return comoInteiro();
}

std::optional<std::string> Valor::textoOuNulo() const {
  if (ehNulo()) return std::nullopt;
  return comoTexto();
}

std::optional<std::string> Valor::tirarTextoOuNulo() {
  if (auto* s = std::get_if<std::string>(&m_v)) return std::move(*s);
  // Numbers hold no text to move, so they are converted; NULL stays nullopt.
  return textoOuNulo();
}

const Valor* LinhaSql::buscar(std::string_view coluna) const {
  const auto& nomes = *m_colunas;
  // The second bound keeps a row with fewer values than column names from being read past its end.
  for (std::size_t i = 0; i < nomes.size() && i < m_valores.size(); ++i)
    if (nomes[i] == coluna) return &m_valores[i];
  return nullptr;
}

const Valor& LinhaSql::operator[](std::string_view coluna) const {
  // Static because the function returns a reference, which must outlive the call.
  static const Valor nulo;
  const Valor* v = buscar(coluna);
  return v ? *v : nulo;
}

}  // namespace quarvo::banco
