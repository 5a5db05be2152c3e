#pragma once
// One transformation step ("tratativa") of a mapping's chain, as configurations store it, and
// the three rules by which a step reads its parameters. Plain value types; any thread.
#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "nucleo/mapeamento/valor.h"

namespace quarvo::mapeamento {

struct Tratativa {
  std::string tipo;  // key of a catalog entry
  // Parameter name -> value, in the order the configuration holds them.
  std::vector<std::pair<std::string, Valor>> params;
  bool ativo = true;  // false: the engine skips the step

  // The parameter's value, or null when it is absent (a JSON null counts as absent).
  const Valor* param(std::string_view nome) const;
  Tratativa& com(std::string nome, Valor valor);  // adds or replaces a parameter
};

// What one step did, for the editor's preview.
struct Passo {
  std::string tipo;
  std::string antes;
  std::string depois;
  bool operator==(const Passo&) const = default;
};

struct ResultadoTratativas {
  std::string valor;
  std::vector<Passo> passos;
};

// {"tipo", "params"?, "ativo"?}. Unknown keys are ignored; a missing `tipo` gives "".
Tratativa tratativaDeJson(const nlohmann::ordered_json& j);
nlohmann::ordered_json tratativaParaJson(const Tratativa& t);
std::vector<Tratativa> tratativasDeJson(const nlohmann::ordered_json& lista);
nlohmann::ordered_json tratativasParaJson(const std::vector<Tratativa>& lista);

// Parameter readers. Text: absent -> fallback, else the value as text. Number: absent or
// empty text -> fallback; a number as is; anything else as text, its first "," made ".",
// leading-number reading, no number -> fallback. Boolean: absent -> fallback; true only for
// true, "true", 1 and "1".
std::string lerParamTexto(const Tratativa& t, std::string_view nome, std::string_view fallback = {});
double lerParamNumero(const Tratativa& t, std::string_view nome, double fallback);
std::optional<double> lerParamNumeroOpcional(const Tratativa& t, std::string_view nome);
bool lerParamBooleano(const Tratativa& t, std::string_view nome, bool fallback);

}  // namespace quarvo::mapeamento
