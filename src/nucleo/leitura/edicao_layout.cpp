/*
 * Edits a fixed-width layout in place by adding, moving or removing the boundaries between its
 * fields. Boundaries are 0-based offsets, while fields store a 1-based inicio and a tamanho, so
 * the edits convert to half-open spans, compute there and convert back. No state is kept between
 * calls.
 */
#include "nucleo/leitura/edicao_layout.h"

#include <algorithm>
#include <limits>
#include <set>
#include <string>

namespace quarvo::leitura {

namespace {

std::int64_t comeco(const ColunaPosicional& c) {
  return std::max<std::int64_t>(0, c.inicio - 1);
}
// A tamanho below 1 counts as 1, so a span is never empty: inicio 5, tamanho 0 gives 4 to 5.
std::int64_t fim(const ColunaPosicional& c) {
  return comeco(c) + std::max<std::int64_t>(1, c.tamanho);
}

}  // namespace

std::vector<std::int64_t> fronteirasDoLayout(const std::vector<ColunaPosicional>& layout) {
  std::set<std::int64_t> f;
  for (const auto& c : layout) {
    f.insert(comeco(c));
    f.insert(fim(c));
  }
  return {f.begin(), f.end()};
}

std::string nomeNovoCampo(const std::vector<ColunaPosicional>& layout) {
  // Starts one past the field count and climbs while the name is taken: with two fields, one
  // already "Campo 3", the answer is "Campo 4".
  for (std::size_t n = layout.size() + 1;; ++n) {
    const std::string nome = "Campo " + std::to_string(n);
    if (std::none_of(layout.begin(), layout.end(), [&](const ColunaPosicional& c) { return c.nome == nome; }))
      return nome;
  }
}

bool adicionarFronteira(std::vector<ColunaPosicional>& layout, std::int64_t x, std::int64_t largura) {
  if (x < 0) return false;
  const auto fronteiras = fronteirasDoLayout(layout);
  if (std::binary_search(fronteiras.begin(), fronteiras.end(), x)) return false;
  for (std::size_t i = 0; i < layout.size(); ++i) {
    const auto s = comeco(layout[i]);
    const auto e = fim(layout[i]);
    // Strictly inside a field: cutting inicio 1, tamanho 10 at x = 4 leaves tamanho 4 and adds
    // inicio 5, tamanho 6 with the same trim.
    if (s < x && x < e) {
      ColunaPosicional resto;
      resto.nome = nomeNovoCampo(layout);
      resto.inicio = x + 1;
      resto.tamanho = e - x;
      resto.trim = layout[i].trim;
      layout[i].tamanho = x - s;
      layout.insert(layout.begin() + static_cast<std::ptrdiff_t>(i) + 1, std::move(resto));
      return true;
    }
  }
  // Here x lies in no field, so the new one fills the gap up to the next boundary, or up to
  // largura after the last.
  const auto proxima = std::upper_bound(fronteiras.begin(), fronteiras.end(), x);
  const std::int64_t ate = proxima != fronteiras.end() ? *proxima : largura;
  if (ate <= x) return false;
  ColunaPosicional novo;
  novo.nome = nomeNovoCampo(layout);
  novo.inicio = x + 1;
  novo.tamanho = ate - x;
  const auto pos =
      std::find_if(layout.begin(), layout.end(), [&](const ColunaPosicional& c) { return comeco(c) > x; });
  layout.insert(pos, std::move(novo));
  return true;
}

std::int64_t moverFronteira(std::vector<ColunaPosicional>& layout, std::int64_t de, std::int64_t para) {
  std::int64_t minimo = 0;
  std::int64_t maximo = std::numeric_limits<std::int64_t>::max();
  bool existe = false;
  // Fields touching `de` must keep at least one character: with spans 0-4 and 4-10, boundary 4 can
  // move only within 1 to 9.
  for (const auto& c : layout) {
    if (comeco(c) == de) {
      existe = true;
      maximo = std::min(maximo, fim(c) - 1);
    }
    if (fim(c) == de) {
      existe = true;
      minimo = std::max(minimo, comeco(c) + 1);
    }
  }
  if (!existe) return de;
  // Never past the fields' own limits: a boundary that cannot move stays.
  const std::int64_t alvo = std::max(minimo, std::min(maximo, para));
  if (alvo == de || minimo > maximo) return de;
  for (auto& c : layout) {
    const auto s = comeco(c);
    const auto e = fim(c);
    if (s == de) {
      c.inicio = alvo + 1;
      c.tamanho = e - alvo;
    } else if (e == de) {
      c.tamanho = alvo - s;
    }
  }
  return alvo;
}

bool removerFronteira(std::vector<ColunaPosicional>& layout, std::int64_t x) {
  const auto antes =
      std::find_if(layout.begin(), layout.end(), [&](const ColunaPosicional& c) { return fim(c) == x; });
  const auto depois =
      std::find_if(layout.begin(), layout.end(), [&](const ColunaPosicional& c) { return comeco(c) == x; });
  // Only a boundary shared by two fields can go; the left one absorbs the right one's width and
  // keeps its own name and trim.
  if (antes == layout.end() || depois == layout.end()) return false;
  antes->tamanho = fim(*depois) - comeco(*antes);
  layout.erase(depois);
  return true;
}

}  // namespace quarvo::leitura
