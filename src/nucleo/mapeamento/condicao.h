#pragma once
// The comparison operators of conditional sources and row filters. Pure; any thread.
#include <string_view>
#include <vector>

namespace quarvo::mapeamento {

struct OperadorCondicao {
  std::string_view chave;
  std::string_view rotulo;  // what the screens show
};

// The ten operators in display order.
const std::vector<OperadorCondicao>& operadoresCondicao();

// Both texts trimmed (and lower-cased for the text operators); "maior"/"menor" compare
// lerNumeroFormula of both. An unknown operator gives false.
bool testarCondicao(std::string_view celula, std::string_view operador, std::string_view comparacao);

}  // namespace quarvo::mapeamento
