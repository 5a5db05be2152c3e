#pragma once
// The transformation engine. A chain of steps is compiled once per run (parameters read,
// regular expressions compiled) into a CadeiaTratativas, then applied to every value.
//
// Threads: a CadeiaTratativas is immutable after construction; aplicar() may run on many
// threads at once. Copies share the compiled steps (cheap).
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "nucleo/mapeamento/tratativa.h"

namespace quarvo::mapeamento {

class CadeiaTratativas {
 public:
  CadeiaTratativas();
  explicit CadeiaTratativas(const std::vector<Tratativa>& tratativas);

  // The final value. A step whose `ativo` is false or whose `tipo` has no implementation is
  // skipped; a step that fails in any way leaves its input value in place.
  std::string aplicar(std::string_view valor) const;
  // The same, with one {tipo, antes, depois} per step that ran (for the editor's preview).
  ResultadoTratativas aplicarComPassos(std::string_view valor) const;
  // No step will run.
  bool vazia() const;

  struct PassoCompilado;

 private:
  std::shared_ptr<const std::vector<PassoCompilado>> m_passos;
};

// One-off form: compiles the chain and applies it, recording the steps.
ResultadoTratativas aplicarTratativas(std::string_view valor, const std::vector<Tratativa>& tratativas);

// Whether the engine implements this `tipo` (the 58 catalog kinds).
bool tratativaImplementada(std::string_view tipo);

}  // namespace quarvo::mapeamento
