// Record assembly line by line (the streamed reader's path) equals dividirCampos over
// juntarRegistros (the content-mode path), whatever the delimiter and quote.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "nucleo/comum/texto.h"
#include "nucleo/leitura/registros.h"

using namespace quarvo::leitura;

namespace {

// The splitting rule character by character: the reference for dividirCampos' fast paths.
Linha referencia(const std::string& r, const std::string& d, const std::string& q, bool dobradas) {
  Linha cells(1);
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

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* dados, std::size_t tamanho) {
  if (tamanho < 2) return 0;
  const char* delimitadores[] = {";", ",", "\t", "|", "§"};
  const char* aspas[] = {"\"", "'", "", "«"};
  const std::string delimitador = delimitadores[dados[0] % 5];
  const std::string aspa = aspas[(dados[0] / 5) % 4];
  const bool dobradas = dados[1] & 1;
  const std::string texto(reinterpret_cast<const char*>(dados) + 2, tamanho - 2);
  std::vector<std::string> linhas;
  std::size_t i = 0;
  while (i <= texto.size()) {
    std::size_t j = texto.find('\n', i);
    if (j == std::string::npos) j = texto.size();
    linhas.push_back(texto.substr(i, j - i));
    i = j + 1;
  }
  std::vector<Linha> esperado;
  for (const auto& r : juntarRegistros(linhas, aspa, dobradas)) {
    esperado.push_back(dividirCampos(r, delimitador, aspa, dobradas));
    if (esperado.back() != referencia(r, delimitador, aspa, dobradas)) std::abort();
  }
  std::vector<Linha> obtido;
  MontadorRegistros montador(delimitador, aspa, dobradas);
  Linha linha;
  for (const auto& l : linhas)
    if (montador.alimentar(l, linha)) obtido.push_back(linha);
  if (montador.aberto()) {
    montador.encerrar(linha);
    obtido.push_back(linha);
  }
  if (obtido != esperado) std::abort();
  return 0;
}
