/*
 * Converts mappings, their sources and row filters to ordered JSON and back. Reading goes through
 * membro, lerTexto and lerInteiro, which replace absent or unsuitable members by defaults, and the
 * list functions apply the single-item ones to each element. Writing a source emits just the
 * members of its kind, while reading one takes whatever members are there, whatever the kind.
 */
#include "nucleo/mapeamento/mapeamento_campo.h"

#include <cmath>

#include "nucleo/mapeamento/valor.h"

namespace quarvo::mapeamento {

namespace {

using Json = nlohmann::ordered_json;

// A null member counts as absent. The pointer refers into j, so it must not outlive j or a change
// to it.
const Json* membro(const Json& j, const char* k) {
  if (!j.is_object()) return nullptr;
  const auto it = j.find(k);
  return it == j.end() || it->is_null() ? nullptr : &*it;
}

std::string lerTexto(const Json& j, const char* k, std::string padrao = {}) {
  const Json* m = membro(j, k);
  // Values other than strings are turned into text as well, instead of falling back to padrao.
  return m ? textoDoParametro(valorDeJson(*m)) : padrao;
}

int lerInteiro(const Json& j, const char* k, int padrao = 0) {
  const Json* m = membro(j, k);
  if (!m) return padrao;
  if (m->is_number()) {
    const double d = m->get<double>();
    // Truncation is towards zero: 2.9 gives 2 and -2.9 gives -2.
    return std::isfinite(d) ? static_cast<int>(std::trunc(d)) : padrao;
  }
  if (m->is_string()) {
    try {
      // stoi accepts a leading number, so "12abc" gives 12. Text without one, or a number too
      // large for int, throws and ends in padrao.
      return std::stoi(m->get<std::string>());
    } catch (...) {
      return padrao;
    }
  }
  return padrao;
}

}  // namespace

OrigemMapeamento OrigemMapeamento::coluna(int indice) {
  OrigemMapeamento o;
  o.tipo = "coluna";
  o.indice = indice;
  return o;
}

OrigemMapeamento OrigemMapeamento::constante(std::string valor) {
  OrigemMapeamento o;
  o.tipo = "constante";
  o.valor = std::move(valor);
  return o;
}

Json origemParaJson(const OrigemMapeamento& o) {
  Json j = Json::object();
  j["tipo"] = o.tipo;
  // An unknown kind, like "vazio", writes only "tipo".
  if (o.tipo == "coluna") {
    j["indice"] = o.indice;
  } else if (o.tipo == "constante") {
    j["valor"] = o.valor;
  } else if (o.tipo == "concat") {
    j["indices"] = o.indices;
    j["separador"] = o.separador;
  } else if (o.tipo == "fatia") {
    j["indice"] = o.indice;
    j["separador"] = o.separador;
    j["parte"] = o.parte;
  } else if (o.tipo == "expressao") {
    j["expressao"] = o.expressao;
  } else if (o.tipo == "condicional") {
    Json regras = Json::array();
    for (const auto& r : o.regras)
      regras.push_back(
          Json{{"indice", r.indice}, {"operador", r.operador}, {"valor", r.valor}, {"entao", r.entao}});
    j["regras"] = std::move(regras);
    // Left out when absent, so that "no alternative" and "empty alternative" stay distinct after a
    // round trip.
    if (o.senao) j["senao"] = *o.senao;
  }
  return j;
}

OrigemMapeamento origemDeJson(const Json& j) {
  OrigemMapeamento o;
  o.tipo = lerTexto(j, "tipo", "vazio");
  o.indice = lerInteiro(j, "indice");
  o.valor = lerTexto(j, "valor");
  if (const Json* l = membro(j, "indices"); l && l->is_array())
    for (const auto& e : *l) {
      // lerInteiro looks up a member by key, so each element is wrapped in a small object. An
      // unreadable element becomes 0 and keeps its place: [1, "2", null] gives 1, 2, 0.
      Json t = Json::object();
      t["i"] = e;
      o.indices.push_back(lerInteiro(t, "i"));
    }
  o.separador = lerTexto(j, "separador");
  o.parte = lerInteiro(j, "parte");
  o.expressao = lerTexto(j, "expressao");
  if (const Json* l = membro(j, "regras"); l && l->is_array())
    for (const auto& r : *l)
      o.regras.push_back(
          {lerInteiro(r, "indice"), lerTexto(r, "operador"), lerTexto(r, "valor"), lerTexto(r, "entao")});
  if (membro(j, "senao")) o.senao = lerTexto(j, "senao");
  return o;
}

Json mapeamentoParaJson(const Mapeamento& m) {
  Json j = Json::object();
  j["campo"] = m.campo;
  j["origem"] = origemParaJson(m.origem);
  j["transformacoes"] = tratativasParaJson(m.transformacoes);
  j["ativo"] = m.ativo;
  if (m.confianca) j["confianca"] = *m.confianca;
  if (m.dePara) {
    Json t = Json::object();
    // A source text that occurs twice in the table ends up as one member holding the last
    // replacement.
    for (const auto& [de, para] : *m.dePara) t[de] = para;
    j["dePara"] = std::move(t);
  }
  return j;
}

Mapeamento mapeamentoDeJson(const Json& j) {
  Mapeamento m;
  m.campo = lerTexto(j, "campo");
  if (const Json* o = membro(j, "origem")) m.origem = origemDeJson(*o);
  if (const Json* t = membro(j, "transformacoes"); t && t->is_array())
    m.transformacoes = tratativasDeJson(*t);
  // Only the JSON value false deactivates; 0 or the text "false" leave the mapping active.
  if (const Json* a = membro(j, "ativo")) m.ativo = !(a->is_boolean() && !a->get<bool>());
  // Unlike the integer members, a number given as text is ignored here.
  if (const Json* c = membro(j, "confianca"); c && c->is_number()) m.confianca = c->get<double>();
  if (const Json* d = membro(j, "dePara"); d && d->is_object()) {
    // Created before the loop, so an empty object reads as an empty table and not as an absent
    // one.
    m.dePara.emplace();
    for (const auto& [k, v] : d->items()) m.dePara->emplace_back(k, textoDoParametro(valorDeJson(v)));
  }
  return m;
}

Json mapeamentosParaJson(const std::vector<Mapeamento>& lista) {
  Json j = Json::array();
  for (const auto& m : lista) j.push_back(mapeamentoParaJson(m));
  return j;
}

std::vector<Mapeamento> mapeamentosDeJson(const Json& lista) {
  std::vector<Mapeamento> r;
  // Anything but an array gives an empty list. Inside an array each element yields one entry, an
  // element that is no object giving a default mapping.
  if (lista.is_array())
    for (const auto& j : lista) r.push_back(mapeamentoDeJson(j));
  return r;
}

Json filtroParaJson(const FiltroLinha& f) {
  return Json{{"indice", f.indice}, {"operador", f.operador}, {"valor", f.valor}, {"acao", f.acao}};
}

FiltroLinha filtroDeJson(const Json& j) {
  // Missing texts become empty; no operator or action is assumed in their place.
  return {lerInteiro(j, "indice"), lerTexto(j, "operador"), lerTexto(j, "valor"), lerTexto(j, "acao")};
}

Json filtrosParaJson(const std::vector<FiltroLinha>& lista) {
  Json j = Json::array();
  for (const auto& f : lista) j.push_back(filtroParaJson(f));
  return j;
}

std::vector<FiltroLinha> filtrosDeJson(const Json& lista) {
  std::vector<FiltroLinha> r;
  if (lista.is_array())
    for (const auto& j : lista) r.push_back(filtroDeJson(j));
  return r;
}

}  // namespace quarvo::mapeamento
