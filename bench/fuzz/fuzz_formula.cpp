// The formula language: any text compiles or fails with one of its five messages, and a
// compiled formula evaluates without crashing, whatever the nesting.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "nucleo/mapeamento/condicao.h"
#include "nucleo/mapeamento/formula.h"

using namespace quarvo::mapeamento;

namespace {

bool mensagemConhecida(const std::string& m) {
  return m == "Referência de coluna sem '}' de fechamento." || m == "Texto sem aspas de fechamento." ||
         m.rfind("Função desconhecida: ", 0) == 0 || m == "Esperado '(' na expressão." ||
         m == "Esperado ')' na expressão." || m == "Expressão incompleta.";
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* dados, std::size_t tamanho) {
  const std::string texto(reinterpret_cast<const char*>(dados), tamanho);
  static const std::vector<std::string> cabecalhos = {"a", "b", "Nome", "Preço", "A"};
  static const std::vector<std::string> celulas = {"1", " x ", "1,5", "R$ 1.234,56", "-0"};
  const auto f = Formula::compilar(texto, cabecalhos);
  if (f.erro()) {
    if (!mensagemConhecida(*f.erro())) std::abort();
    if (validarFormula(texto, cabecalhos) != f.erro()) std::abort();  // same answer every time
    return 0;
  }
  try {
    f.avaliar(celulas);
    f.avaliar({});
  } catch (const ErroFormula& e) {
    if (std::string(e.what()) != "Expressão incompleta.") std::abort();  // only the size limit
  }
  const auto meio = texto.size() / 2;
  for (const char* op : {"igual", "contem", "maior", "menor", "termina_com"})
    testarCondicao(texto.substr(0, meio), op, texto.substr(meio));
  return 0;
}
