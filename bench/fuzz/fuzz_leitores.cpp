// The number and date readers, the type normalisation and every catalog transformation with
// its default parameters: no crash, no hang, and the text and number forms of the number
// reader agree.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "nucleo/comum/numero.h"
#include "nucleo/mapeamento/cadeia_tratativas.h"
#include "nucleo/mapeamento/catalogo_tratativas.h"
#include "nucleo/mapeamento/leitores_data.h"
#include "nucleo/mapeamento/leitores_numero.h"
#include "nucleo/mapeamento/normalizacao.h"

using namespace quarvo::mapeamento;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* dados, std::size_t tamanho) {
  const std::string texto(reinterpret_cast<const char*>(dados), tamanho);
  for (const auto ordem : {OrdemData::Auto, OrdemData::Dmy, OrdemData::Mdy, OrdemData::Ymd}) {
    if (const auto d = lerData(texto, ordem)) {
      formatarDataIsoCompleta(*d);
      formatarDataBr(*d);
    }
  }
  const auto n = lerNumeroValor(texto);
  const std::string t = lerNumero(texto);
  if (n && t != quarvo::comum::textoDeNumero(*n)) std::abort();
  lerNumeroBr(texto);
  lerNumeroUs(texto);
  static const std::vector<CadeiaTratativas> cadeias = [] {
    std::vector<CadeiaTratativas> r;
    for (const auto& e : catalogoTratativas()) r.emplace_back(std::vector<Tratativa>{novaTratativa(e.tipo)});
    return r;
  }();
  for (const auto& c : cadeias) c.aplicar(texto);
  for (int k = 0; k <= static_cast<int>(TipoCampo::Outro); ++k) {
    const auto tipo = static_cast<TipoCampo>(k);
    converterParaPayload(normalizarPorTipo(texto, tipo), tipo, 10);
  }
  return 0;
}
