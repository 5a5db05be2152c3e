#include "nucleo/comum/relogio.h"

#include <cstdio>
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
  const auto dias = floor<days>(sys_time<milliseconds>(milliseconds(ms)));
  const year_month_day ymd{dias};
  const long long resto = ms - duration_cast<milliseconds>(dias.time_since_epoch()).count();
  const int h = static_cast<int>(resto / 3600000);
  const int mi = static_cast<int>(resto / 60000 % 60);
  const int s = static_cast<int>(resto / 1000 % 60);
  const int mil = static_cast<int>(resto % 1000);
  char buf[40];
  std::snprintf(buf, sizeof buf, "%04d-%02u-%02uT%02d:%02d:%02d.%03dZ", static_cast<int>(ymd.year()),
                static_cast<unsigned>(ymd.month()), static_cast<unsigned>(ymd.day()), h, mi, s, mil);
  return buf;
}

std::string agoraIso() { return formatarIso(agora()); }

}  // namespace quarvo::comum
