// Record assembly line by line (the streamed reader's path) equals dividirCampos over
// juntarRegistros (the content-mode path), whatever the delimiter and quote.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "apoio/divisao_referencia.h"
#include "nucleo/comum/texto.h"
#include "nucleo/leitura/registros.h"

using namespace quarvo::leitura;

// Cuts the input into lines at '\n' and builds records from them along two paths, aborting if the
// results differ. The first two bytes choose the settings and the rest is the text: a first byte
// of 7 gives the tab delimiter (7 % 5 = 2) and the single quote (7 / 5 = 1). The batch path is
// also checked, record by record, against the reference splitter.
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
  // With <=, "a\n" yields "a" and "", and an empty text yields one empty line.
  while (i <= texto.size()) {
    std::size_t j = texto.find('\n', i);
    if (j == std::string::npos) j = texto.size();
    linhas.push_back(texto.substr(i, j - i));
    i = j + 1;
  }
  std::vector<Linha> esperado;
  for (const auto& r : juntarRegistros(linhas, aspa, dobradas)) {
    esperado.push_back(dividirCampos(r, delimitador, aspa, dobradas));
    if (esperado.back() != referenciaDivisao(r, delimitador, aspa, dobradas)) std::abort();
  }
  std::vector<Linha> obtido;
  MontadorRegistros montador(delimitador, aspa, dobradas);
  Linha linha;
  for (const auto& l : linhas)
    if (montador.alimentar(l, linha)) obtido.push_back(linha);
  // A quote still open after the last line leaves a record pending.
  if (montador.aberto()) {
    montador.encerrar(linha);
    obtido.push_back(linha);
  }
  if (obtido != esperado) std::abort();
  return 0;
}
