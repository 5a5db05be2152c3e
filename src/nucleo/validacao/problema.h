#pragma once
// One problem found in a field value: what row assembly, the simulation and the import job
// carry and show. Plain value type; copy freely, any thread.
#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <string_view>

namespace quarvo::validacao {

inline constexpr std::string_view kSeveridadeErro = "erro";    // the row is not sent
inline constexpr std::string_view kSeveridadeAviso = "aviso";  // reported, the row is sent

struct Problema {
  std::string campo;       // field key ("__dedupe" for the in-file duplicate warning)
  std::string rotulo;      // the field's label
  std::string severidade;  // "erro" or "aviso"
  std::string codigo;
  std::string mensagem;
  std::optional<std::string> valor;     // the value validated ("" for a blank value)
  std::optional<std::string> correcao;  // a corrected value offered for this problem

  bool ehErro() const { return severidade == kSeveridadeErro; }
  bool operator==(const Problema&) const = default;
};

// {"campo", "rotulo", "severidade", "codigo", "mensagem", "valor"?, "correcao"?}.
nlohmann::ordered_json problemaParaJson(const Problema& p);
// Missing members read as empty texts (optional ones as absent).
Problema problemaDeJson(const nlohmann::ordered_json& j);

}  // namespace quarvo::validacao
