#pragma once
// Date reading and writing of the transformations: seven recognised forms, the two-digit
// year rule, spreadsheet serials, and the three output forms. Pure; any thread.
#include <optional>
#include <string>
#include <string_view>

namespace quarvo::mapeamento {

// A date as read: values are kept as written (lerData does no calendar test on the
// year-first and eight-digit forms), so month 13 or day 31 of February can occur.
struct Data {
  long long ano = 0;
  int mes = 0;
  int dia = 0;
  std::optional<int> hora;
  std::optional<int> minuto;
  std::optional<int> segundo;
  bool operator==(const Data&) const = default;
};

enum class OrdemData { Auto, Dmy, Mdy, Ymd };
// "auto", "dmy", "mdy", "ymd"; anything else is Auto.
OrdemData ordemDataDe(std::string_view s);

// Tries, on the trimmed text: spreadsheet serial (five digits, optional fraction, between
// 20000 and 80000), year first (yyyy-m-d [time]), ddmmyyyy, day + month name + year, three
// numbers in the given order; nullopt when none fits.
std::optional<Data> lerData(std::string_view s, OrdemData ordem = OrdemData::Auto);

// Two-digit year rule: >= 1000 stays; <= 30 -> 2000 + y; else 1900 + y.
long long anoQuatroDigitos(long long ano);

// 1899-12-30 plus floor(s) days; the fraction, rounded to the second, is the time (none when
// it is zero). nullopt for a serial that is not finite or lies beyond ±100,000,000 days.
std::optional<Data> serialParaData(double serial);

// "aaaa-mm-dd" (year as a plain number, month and day with at least two digits).
std::string formatarDataIso(const Data& d);
// "dd/mm/aaaa".
std::string formatarDataBr(const Data& d);
// "aaaa-mm-dd hh:mm:ss", missing time parts as 00.
std::string formatarDataIsoCompleta(const Data& d);

// Calendar helpers (proleptic Gregorian, month and day carried over like JavaScript's
// Date.UTC: month 13 is January of the next year, day 0 the last day of the month before).
long long diasDesdeEpoca(long long ano, long long mes, long long dia);
Data dataDeDias(long long dias);
int diasNoMes(long long ano, int mes);

}  // namespace quarvo::mapeamento
