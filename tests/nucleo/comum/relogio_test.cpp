// Timestamps as the store and the logs write them: UTC, milliseconds, always the same width
// over the clock's whole span.
#include <gtest/gtest.h>

#include "nucleo/comum/relogio.h"

namespace quarvo::comum {
namespace {

TEST(Relogio, FormatoIsoEmUtcComMilissegundos) {
  struct Caso {
    long long ms;
    const char* esperado;
  };
  const Caso casos[] = {
      {0, "1970-01-01T00:00:00.000Z"},
      {-1, "1969-12-31T23:59:59.999Z"},
      {1'709'251'199'999, "2024-02-29T23:59:59.999Z"},  // leap day, last millisecond
      {1'786'000'000'007, "2026-08-06T07:06:40.007Z"},
      {-5'000'000'000'000, "1811-07-23T15:06:40.000Z"},
      {9'000'000'000'000, "2255-03-14T16:00:00.000Z"},
  };
  for (const auto& c : casos)
    EXPECT_EQ(formatarIso(Instante(std::chrono::milliseconds(c.ms))), c.esperado) << c.ms;
}

}  // namespace
}  // namespace quarvo::comum
