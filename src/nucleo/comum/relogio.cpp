/*
 * Supplies the current instant, which can be replaced by a fixed one, and writes instants as UTC
 * text. agoraIso goes through agora, so a fixed instant shows there too. A mutex guards the fixed
 * value, while formatarIso touches no shared state.
 */
#include "nucleo/comum/relogio.h"

#include <ctime>
#include <mutex>

namespace quarvo::comum {

namespace {
std::mutex g_mutex;
std::optional<Instante> g_fixo;
}  // namespace

Instante agora() {
  std::lock_guard trava(g_mutex);
  return g_fixo ? *g_fixo : std::chrono::system_clock::now();
}

void fixarAgora(std::optional<Instante> instante) {
  std::lock_guard trava(g_mutex);
  g_fixo = instante;
}

std::string formatarIso(Instante t) {
  using namespace std::chrono;
  const auto ms = duration_cast<milliseconds>(t.time_since_epoch()).count();
  // Floor, not truncation, keeps resto from going negative before 1970: -1 ms falls on the
  // previous day with resto 86399999, that is 23:59:59.999.
  const auto dias = floor<days>(sys_time<milliseconds>(milliseconds(ms)));
  const year_month_day ymd{dias};
  const long long resto = ms - duration_cast<milliseconds>(dias.time_since_epoch()).count();
  const int ano = static_cast<int>(ymd.year());
  const auto mes = static_cast<unsigned>(ymd.month());
  const auto dia = static_cast<unsigned>(ymd.day());
  const auto h = static_cast<unsigned>(resto / 3600000);
  // With resto 19675123: 5 hours, 327 % 60 = 27 minutes, 19675 % 60 = 55 seconds and 123
  // milliseconds.
  const auto mi = static_cast<unsigned>(resto / 60000 % 60);
  const auto s = static_cast<unsigned>(resto / 1000 % 60);
  const auto mil = static_cast<unsigned>(resto % 1000);
  // Every row outcome stamps its time: digits by hand cost a fraction of a formatted print.
  // The clock (nanoseconds) spans the years 1677 to 2262, always four digits.
  std::string r = "0000-00-00T00:00:00.000Z";
  // Fills n places from the right, so small values keep leading zeros: 7 in two places is "07".
  const auto digitos = [&r](std::size_t pos, unsigned valor, int n) {
    for (int i = n - 1; i >= 0; --i, valor /= 10)
      r[pos + static_cast<std::size_t>(i)] = static_cast<char>('0' + valor % 10);
  };
  digitos(0, static_cast<unsigned>(ano), 4);
  digitos(5, mes, 2);
  digitos(8, dia, 2);
  digitos(11, h, 2);
  digitos(14, mi, 2);
  digitos(17, s, 2);
  digitos(20, mil, 3);
  return r;
}

std::string agoraIso() {
  return formatarIso(agora());
}

}  // namespace quarvo::comum
