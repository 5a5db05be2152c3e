/*
 * Moves a step (its type, its named parameters and its active flag) to and from JSON, and reads
 * its parameters as text, number or boolean. The readers go through param(), which treats a
 * missing parameter and one holding nothing alike, so both lead to the reader's fallback or an
 * empty result.
 */
#include "nucleo/mapeamento/tratativa.h"

#include "nucleo/comum/numero.h"

namespace quarvo::mapeamento {

// The pointer leads into `params`, so adding a parameter with com() may leave it dangling.
const Valor* Tratativa::param(std::string_view nome) const {
  for (const auto& [k, v] : params)
    if (k == nome) return v.ehNada() ? nullptr : &v;
  return nullptr;
}

Tratativa& Tratativa::com(std::string nome, Valor valor) {
  for (auto& [k, v] : params) {
    // An existing name is overwritten in its place, so order is kept and no duplicate is added.
    if (k == nome) {
      v = std::move(valor);
      return *this;
    }
  }
  params.emplace_back(std::move(nome), std::move(valor));
  return *this;
}

Tratativa tratativaDeJson(const nlohmann::ordered_json& j) {
  Tratativa t;
  // Bad input does not fail: a member that is absent or of the wrong JSON type keeps its default.
  if (!j.is_object()) return t;
  if (auto it = j.find("tipo"); it != j.end() && it->is_string()) t.tipo = it->get<std::string>();
  if (auto it = j.find("params"); it != j.end() && it->is_object())
    for (const auto& [k, v] : it->items()) t.params.emplace_back(k, valorDeJson(v));
  if (auto it = j.find("ativo"); it != j.end() && it->is_boolean()) t.ativo = it->get<bool>();
  return t;
}

nlohmann::ordered_json tratativaParaJson(const Tratativa& t) {
  nlohmann::ordered_json j = nlohmann::ordered_json::object();
  j["tipo"] = t.tipo;
  if (!t.params.empty()) {
    auto& p = j["params"] = nlohmann::ordered_json::object();
    for (const auto& [k, v] : t.params) p[k] = valorParaJson(v);
  }
  // Written only when false, so reading it back relies on `ativo` being true by default.
  if (!t.ativo) j["ativo"] = false;
  return j;
}

std::vector<Tratativa> tratativasDeJson(const nlohmann::ordered_json& lista) {
  std::vector<Tratativa> r;
  if (!lista.is_array()) return r;
  r.reserve(lista.size());
  // An entry that is not an object still adds a default step, so positions match the source list.
  for (const auto& j : lista) r.push_back(tratativaDeJson(j));
  return r;
}

nlohmann::ordered_json tratativasParaJson(const std::vector<Tratativa>& lista) {
  nlohmann::ordered_json j = nlohmann::ordered_json::array();
  for (const auto& t : lista) j.push_back(tratativaParaJson(t));
  return j;
}

std::string lerParamTexto(const Tratativa& t, std::string_view nome, std::string_view fallback) {
  const Valor* v = t.param(nome);
  return v ? textoDoParametro(*v) : std::string(fallback);
}

std::optional<double> lerParamNumeroOpcional(const Tratativa& t, std::string_view nome) {
  const Valor* v = t.param(nome);
  if (!v) return std::nullopt;
  if (v->ehNumero()) return v->numero();
  std::string s = textoDoParametro(*v);
  if (s.empty()) return std::nullopt;
  // Accepts a decimal comma: "1,5" is read as 1.5.
  if (const auto p = s.find(','); p != std::string::npos) s[p] = '.';
  return comum::lerNumeroInicial(s);
}

double lerParamNumero(const Tratativa& t, std::string_view nome, double fallback) {
  return lerParamNumeroOpcional(t, nome).value_or(fallback);
}

bool lerParamBooleano(const Tratativa& t, std::string_view nome, bool fallback) {
  const Valor* v = t.param(nome);
  if (!v) return fallback;
  switch (v->tipo()) {
    case Valor::Tipo::Booleano:
      return v->booleano();
    case Valor::Tipo::Numero:
      // Only exactly 1 is true, so 2 gives false and not the fallback.
      return v->numero() == 1;
    case Valor::Tipo::Texto:
      return v->texto() == "true" || v->texto() == "1";
    case Valor::Tipo::Nada:
      break;
  }
  return fallback;
}

}  // namespace quarvo::mapeamento
