#pragma once
// The field-splitting rule written out character by character: the reference that the fast
// paths of dividirCampos must match (reader tests and the splitting fuzz target).
#include <string>
#include <vector>

#include "nucleo/comum/texto.h"

inline std::vector<std::string> referenciaDivisao(const std::string& r, const std::string& d,
                                                  const std::string& q, bool dobradas) {
  std::vector<std::string> cells(1);
  bool dentro = false;
  for (std::size_t i = 0; i < r.size();) {
    if (!q.empty() && r.compare(i, q.size(), q) == 0) {
      if (dentro && dobradas && r.compare(i + q.size(), q.size(), q) == 0) {
        cells.back() += q;
        i += 2 * q.size();
      } else {
        dentro = !dentro;
        i += q.size();
      }
    } else if (!dentro && r.compare(i, d.size(), d) == 0) {
      cells.emplace_back();
      i += d.size();
    } else {
      cells.back() += r[i++];
    }
  }
  for (auto& c : cells) c = quarvo::comum::aparar(c);
  return cells;
}
