#pragma once
// The core's texts (UTF-8 std::string) as the widgets' QString, and counts grouped the way
// every screen shows them ("1.234.567").
#include <QString>

#include <concepts>
#include <string_view>

#include "nucleo/comum/texto.h"

namespace quarvo::ui::kit {

inline QString q(std::string_view s) {
  return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}

template <std::integral N>
QString milhares(N n) {
  return q(comum::agruparMilhares(static_cast<long long>(n)));
}

}  // namespace quarvo::ui::kit
