#pragma once
// Shared by the reconciliation tests: a link between two jobs of one area.
#include <cstdint>
#include <string>
#include <utility>

#include "nucleo/banco/conciliacoes.h"

namespace quarvo::teste {

inline banco::NovoVinculo novoVinculo(std::int64_t area, std::string nome, std::int64_t dependente,
                                      std::string origem, std::int64_t referencia, std::string chave,
                                      std::string destino, bool obrigatorio) {
  banco::NovoVinculo v;
  v.conciliacaoId = area;
  v.nome = std::move(nome);
  v.jobDependenteId = dependente;
  v.campoOrigem = std::move(origem);
  v.jobReferenciaId = referencia;
  v.campoReferencia = std::move(chave);
  v.campoDestino = std::move(destino);
  v.obrigatorio = obrigatorio;
  return v;
}

}  // namespace quarvo::teste
