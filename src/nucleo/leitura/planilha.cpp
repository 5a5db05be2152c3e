/*
 * Turns one sheet of a workbook into rows of trimmed text, either sparse or padded to a full
 * rectangle. The sheet's cells are put in row-major order without duplicates, the range to read is
 * settled from the used area and the caller's request, then the cells are moved into rows and
 * merged ranges filled over them. The dense form is built on the sparse one. Both count cells
 * against the caller's limit before growing rows.
 */
#include "nucleo/leitura/planilha.h"

#include <algorithm>

#include "nucleo/comum/numero.h"
#include "nucleo/comum/texto.h"

namespace quarvo::leitura {

namespace {

bool espacoAscii(unsigned char c) {
  return c == ' ' || (c >= 0x09 && c <= 0x0D);
}

// Trims with the shared white-space rule; the common case (no blank at either end) costs two
// byte tests and no copy.
void apararNoLugar(std::string& s) {
  if (s.empty()) return;
  const auto a = static_cast<unsigned char>(s.front());
  const auto z = static_cast<unsigned char>(s.back());
  // A byte of 0x80 or more at either end may belong to a non-ASCII blank, so that text goes to the
  // shared rule.
  if (a < 0x80 && z < 0x80 && !espacoAscii(a) && !espacoAscii(z)) return;
  s = comum::aparar(s);
}

// Row first, then column. The sort and the search for merged cells must use this same order.
bool antes(const CelulaLida& a, const CelulaLida& b) {
  return a.linha != b.linha ? a.linha < b.linha : a.coluna < b.coluna;
}

}  // namespace

// std::visit needs an overload for each alternative of ValorCelula, so a new kind of cell must be
// given its text here.
std::string textoDaCelula(const ValorCelula& valor) {
  struct Visitante {
    std::string operator()(std::monostate) const { return {}; }
    std::string operator()(bool b) const { return b ? "Sim" : "Não"; }
    std::string operator()(double v) const { return comum::textoDeNumero(v); }
    std::string operator()(const std::string& s) const { return comum::aparar(s); }
    std::string operator()(const DataCelula& d) const { return textoDeData(d); }
  };
  return std::visit(Visitante{}, valor);
}

std::vector<std::string> listarAbas(std::string_view bytes) {
  return abrirPasta(bytes)->abas();
}

// A blank range is accepted and means the whole used range.
void validarIntervalo(std::string_view intervalo) {
  const std::string t = comum::aparar(intervalo);
  if (t.empty()) return;
  if (!lerIntervalo(t))
    throw ErroPlanilha("Intervalo inválido: \"" + std::string(intervalo) + "\". Use o formato A1:AZ9999.");
}

MatrizEsparsa matrizEsparsaDaPlanilha(std::string_view bytes, std::string_view aba,
                                      std::string_view intervalo, const LimitesPlanilha& limites) {
  // Checked before the workbook is opened, so a bad range fails early and the later dereference of
  // lerIntervalo always has a value.
  validarIntervalo(intervalo);
  const std::string textoIntervalo = comum::aparar(intervalo);
  MatrizEsparsa r;
  auto pasta = abrirPasta(bytes, limites);
  AbaLida lida = pasta->lerAba(aba);
  r.abas = pasta->abas();
  // The sheet names are taken first, so even a result without rows carries them; the workbook is
  // then released before the matrix is built.
  pasta.reset();
  auto& celulas = lida.celulas;
  if (celulas.empty()) return r;

  // Row-major order, the last of two cells at the same place winning.
  if (!std::is_sorted(celulas.begin(), celulas.end(), antes))
    std::stable_sort(celulas.begin(), celulas.end(), antes);
  // After the sort, cells at the same place are neighbours, still in reading order because the
  // sort is stable. The list is rebuilt once, at the first pair found, and left alone when there
  // is none.
  for (std::size_t i = 1; i < celulas.size(); ++i) {
    if (celulas[i].linha == celulas[i - 1].linha && celulas[i].coluna == celulas[i - 1].coluna) {
      std::vector<CelulaLida> unicas;
      unicas.reserve(celulas.size());
      for (auto& c : celulas) {
        if (!unicas.empty() && unicas.back().linha == c.linha && unicas.back().coluna == c.coluna)
          unicas.back() = std::move(c);
        else
          unicas.push_back(std::move(c));
      }
      celulas.swap(unicas);
      break;
    }
  }

  // Used range: the declared one when it holds every cell, else the cells' bounding box.
  Intervalo caixa{celulas.front().linha, UINT32_MAX, celulas.back().linha, 0};
  // The sort already gives the first and last rows; columns need a full scan.
  for (const auto& c : celulas) {
    caixa.coluna0 = std::min(caixa.coluna0, c.coluna);
    caixa.coluna1 = std::max(caixa.coluna1, c.coluna);
  }
  Intervalo usado = caixa;
  if (lida.dimensao) {
    const auto& d = *lida.dimensao;
    // Two opposite corners are enough to test a rectangle. With cells in B2:D9, a declared A1:F20
    // is used, while A1:C5 is ignored for the box.
    if (d.contem(caixa.linha0, caixa.coluna0) && d.contem(caixa.linha1, caixa.coluna1)) usado = d;
  }
  Intervalo faixa = usado;
  if (!textoIntervalo.empty()) {
    // The given range's first row and column become the first ones; past the used range
    // there is nothing to read, so its far end stops there.
    const Intervalo pedido = *lerIntervalo(textoIntervalo);
    // Asking for C5:AZ9999 over a used range A1:F20 gives C5:F20, 16 rows by 4 columns. A request
    // starting at row 30 ends before it begins and returns no rows.
    faixa = {pedido.linha0, pedido.coluna0, std::min(pedido.linha1, usado.linha1),
             std::min(pedido.coluna1, usado.coluna1)};
    if (faixa.linha1 < faixa.linha0 || faixa.coluna1 < faixa.coluna0) return r;
  }
  const std::size_t nLinhas = faixa.linha1 - faixa.linha0 + 1;
  r.largura = faixa.coluna1 - faixa.coluna0 + 1;
  r.linhas.resize(nLinhas);
  std::uint64_t gastas = 0;
  // Grows a row just far enough to hold the column and charges the added cells, blanks included,
  // to the limit before allocating them. A row of 2 cells asked for column 4 is charged 3.
  auto garantir = [&](std::vector<std::string>& linha, std::size_t coluna) {
    if (linha.size() > coluna) return;
    gastas += coluna + 1 - linha.size();
    if (gastas > limites.celulas) falharGrandeDemais(gastas);
    linha.resize(coluna + 1);
  };

  // Merged ranges take their top-left cell's value (found before the cells move out).
  struct Mescla {
    Intervalo area;
    std::string texto;
  };
  std::vector<Mescla> mesclas;
  for (const auto& m : lida.mesclas) {
    // Only the part inside the range is filled, but the text still comes from the merge's own
    // corner: A1:C1 read from column B on puts A1's text in B and C.
    const Intervalo area{std::max(m.linha0, faixa.linha0), std::max(m.coluna0, faixa.coluna0),
                         std::min(m.linha1, faixa.linha1), std::min(m.coluna1, faixa.coluna1)};
    if (area.linha1 < area.linha0 || area.coluna1 < area.coluna0) continue;
    const CelulaLida chave{m.linha0, m.coluna0, {}};
    const auto it = std::lower_bound(celulas.begin(), celulas.end(), chave, antes);
    // Without a cell at the corner the merge is skipped, and cells under it keep their own text.
    if (it == celulas.end() || it->linha != m.linha0 || it->coluna != m.coluna0) continue;
    Mescla x{area, it->texto};
    apararNoLugar(x.texto);
    mesclas.push_back(std::move(x));
  }

  for (auto& c : celulas) {
    if (!faixa.contem(c.linha, c.coluna)) continue;
    auto& linha = r.linhas[c.linha - faixa.linha0];
    const std::size_t col = c.coluna - faixa.coluna0;
    garantir(linha, col);
    apararNoLugar(c.texto);
    linha[col] = std::move(c.texto);
  }
  celulas.clear();
  celulas.shrink_to_fit();

  // Runs after the cells are placed, so the corner's text replaces whatever the covered cells
  // held.
  for (const auto& m : mesclas) {
    for (std::uint32_t l = m.area.linha0; l <= m.area.linha1; ++l) {
      auto& linha = r.linhas[l - faixa.linha0];
      garantir(linha, m.area.coluna1 - faixa.coluna0);
      for (std::uint32_t c = m.area.coluna0; c <= m.area.coluna1; ++c) linha[c - faixa.coluna0] = m.texto;
    }
  }
  // Rows hold cells only up to their last non-empty one.
  for (auto& linha : r.linhas)
    while (!linha.empty() && linha.back().empty()) linha.pop_back();
  // largura still tells the full width of the range, though rows may now be shorter.
  return r;
}

MatrizPlanilha matrizDaPlanilha(std::string_view bytes, std::string_view aba, std::string_view intervalo,
                                const LimitesPlanilha& limites) {
  MatrizEsparsa e = matrizEsparsaDaPlanilha(bytes, aba, intervalo, limites);
  // The sparse limit counted only cells the rows reached; here the whole rectangle counts, so
  // 1,000 rows of width 50 are 50,000 cells even if nearly all are blank.
  const std::uint64_t total = static_cast<std::uint64_t>(e.linhas.size()) * e.largura;
  if (total > limites.celulas) falharGrandeDemais(total);
  MatrizPlanilha r;
  r.abas = std::move(e.abas);
  r.linhas = std::move(e.linhas);
  for (auto& linha : r.linhas) linha.resize(e.largura);
  return r;
}

}  // namespace quarvo::leitura
