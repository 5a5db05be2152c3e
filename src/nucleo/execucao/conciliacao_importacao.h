#pragma once
// The final import of a reconciliation area: when the analysis is ready, every load is sent in
// dependency order, each with its own engine and its own rules, after the ids created by the
// loads before it have been written into its payloads.
//
// Threads: importarConciliacao blocks the calling thread for the whole import (the engines run
// their workers on threads of their own); loads go strictly one after another. onProgresso is
// called on the calling thread for "iniciando" and "concluido" and on an engine thread for
// "progresso", one call at a time. The store, client and catalog must outlive the call.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "nucleo/api/cliente_api.h"
#include "nucleo/banco/banco.h"
#include "nucleo/catalogo/catalogo.h"
#include "nucleo/execucao/motor_importacao.h"

namespace quarvo::execucao {

inline constexpr std::string_view kMensagemPendencias =
    "A conciliação ainda possui pendências. Confira as linhas e os vínculos antes de importar.";

struct ProgressoConciliacao {
  std::int64_t jobId = 0;
  std::string destino;  // the Destino's name
  std::string etapa;    // "iniciando", "progresso" or "concluido"
  // "progresso": the engine's record; "concluido": the load's final counts (rate fields 0).
  std::optional<ProgressoMotor> progresso;
};

using AoProgredirConciliacao = std::function<void(const ProgressoConciliacao&)>;

// Imports every load of the area or throws. An unknown or concluded area: ErroConciliacao
// ("A conciliação “{nome}” já foi concluída."); not ready: ErroConciliacao(kMensagemPendencias);
// a cycle: ErroConciliacao(kMensagemCiclo); both before anything changes. Then the area is
// "importando"; a failure after that (a missing reference, a Destino gone from the catalog, an
// unreadable configuration, a load ending with errors or pending rows, a store error) sets it
// to "erro" and passes on, loads already imported staying imported. All done: "concluida"
// with finalizado_em.
void importarConciliacao(banco::Banco& banco, const api::ClienteApi& cliente, std::int64_t conciliacaoId,
                         const catalogo::Catalogo& catalogo, const AoProgredirConciliacao& onProgresso = {});

}  // namespace quarvo::execucao
