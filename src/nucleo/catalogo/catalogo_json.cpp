// JSON forms of the catalog records: the layout of the built-in data file, of
// `importador catalogo` and of what the stand-in platform serves.
#include <cmath>
#include <stdexcept>

#include "nucleo/catalogo/catalogo.h"

namespace quarvo::catalogo {

using Json = nlohmann::ordered_json;

namespace {

// Being [[noreturn]], it lets callers use the iterator right after the check without an else.
// falhar("campo x", "min", "deve ser um número") gives: Catálogo inválido: campo x: o membro "min"
// deve ser um número.
[[noreturn]] void falhar(std::string_view onde, std::string_view membro, std::string_view esperado) {
  throw std::runtime_error("Catálogo inválido: " + std::string(onde) + ": o membro \"" + std::string(membro) +
                           "\" " + std::string(esperado));
}

// Absent, null and non-text members all fail; an empty text passes.
std::string textoObrigatorio(const Json& j, std::string_view onde, const char* membro) {
  const auto it = j.find(membro);
  if (it == j.end() || !it->is_string()) falhar(onde, membro, "deve ser um texto");
  return it->get<std::string>();
}

// Absent and null both give nullopt, while an empty text is kept as a present value. Any other
// type fails rather than being ignored.
std::optional<std::string> textoOpcional(const Json& j, std::string_view onde, const char* membro) {
  const auto it = j.find(membro);
  if (it == j.end() || it->is_null()) return std::nullopt;
  if (!it->is_string()) falhar(onde, membro, "deve ser um texto");
  return it->get<std::string>();
}

// Absent, null and false all come out as false, which is why paraJson can leave out "auxiliar" and
// "sensivel" when they are false.
bool booleanoOpcional(const Json& j, std::string_view onde, const char* membro) {
  const auto it = j.find(membro);
  if (it == j.end() || it->is_null()) return false;
  if (!it->is_boolean()) falhar(onde, membro, "deve ser verdadeiro ou falso");
  return it->get<bool>();
}

// Integers are converted to double, so whole values beyond 2^53 may lose their last digits.
std::optional<double> numeroOpcional(const Json& j, std::string_view onde, const char* membro) {
  const auto it = j.find(membro);
  if (it == j.end() || it->is_null()) return std::nullopt;
  if (!it->is_number()) falhar(onde, membro, "deve ser um número");
  return it->get<double>();
}

// A null in place of the list means an empty list, but a null inside it is an error.
std::vector<std::string> listaDeTextos(const Json& j, std::string_view onde, const char* membro) {
  std::vector<std::string> lista;
  const auto it = j.find(membro);
  if (it == j.end() || it->is_null()) return lista;
  if (!it->is_array()) falhar(onde, membro, "deve ser uma lista de textos");
  for (const auto& v : *it) {
    if (!v.is_string()) falhar(onde, membro, "deve ser uma lista de textos");
    lista.push_back(v.get<std::string>());
  }
  return lista;
}

// Whole numbers are written without a decimal part ("min": 1, not 1.0).
Json numeroJson(double v) {
  // The bound sits below 2^53, where every whole double is exact, and well inside long long, so
  // the cast loses nothing: 1.0 becomes 1 and 0.5 stays as it is. isfinite comes first because
  // infinity also equals its own floor.
  if (std::isfinite(v) && std::floor(v) == v && std::fabs(v) < 9.0e15) return static_cast<long long>(v);
  return v;
}

}  // namespace

// ordered_json keeps insertion order, so the order of the statements in these functions is the
// order of the members in the output. Empty optionals are left out, and endpointsDeJson reads them
// back as nullopt.
Json paraJson(const Endpoints& e) {
  Json j = Json::object();
  j["criar"] = e.criar;
  if (e.lote) j["lote"] = *e.lote;
  if (e.buscar) j["buscar"] = *e.buscar;
  if (e.valores) j["valores"] = *e.valores;
  if (e.atualizar) j["atualizar"] = *e.atualizar;
  if (e.excluir) j["excluir"] = *e.excluir;
  return j;
}

// "obrigatorio" and "aliases" are written even when false or empty; the two other flags and
// "enumValores" appear only when they say something. campoDeJson restores the same values from
// what is left out.
Json paraJson(const Campo& c) {
  Json j = Json::object();
  j["campo"] = c.campo;
  j["rotulo"] = c.rotulo;
  j["tipo"] = c.tipo;
  j["obrigatorio"] = c.obrigatorio;
  j["aliases"] = c.aliases;
  // The test is on presence, not on value, so a limit of 0 is still written. The same holds for
  // "min", "max" and a "padrao" of false or 0.
  if (c.tamanhoMax) j["tamanhoMax"] = *c.tamanhoMax;
  if (c.min) j["min"] = numeroJson(*c.min);
  if (c.max) j["max"] = numeroJson(*c.max);
  if (c.ajuda) j["ajuda"] = *c.ajuda;
  if (c.auxiliar) j["auxiliar"] = true;
  if (c.sensivel) j["sensivel"] = true;
  if (c.grupoUi) j["grupoUi"] = *c.grupoUi;
  if (c.padrao) j["padrao"] = *c.padrao;
  if (!c.enumValores.empty()) j["enumValores"] = c.enumValores;
  if (c.lookup) {
    Json l = Json::object();
    l["fonte"] = c.lookup->fonte;
    if (c.lookup->escopo) l["escopo"] = *c.lookup->escopo;
    j["lookup"] = std::move(l);
  }
  if (c.regex) j["regex"] = *c.regex;
  return j;
}

Json paraJson(const Destino& d) {
  Json j = Json::object();
  j["chave"] = d.chave;
  j["nome"] = d.nome;
  j["grupo"] = d.grupo;
  j["descricao"] = d.descricao;
  j["nivel"] = d.nivel;
  // Written out even when the endpoints came from endpointsPadrao, so a reader of the output does
  // not need to know that rule.
  j["endpoints"] = paraJson(d.endpoints);
  // nlohmann turns a braced list into an object when each entry is a pair that starts with a text,
  // so this yields two members and not a list of lists.
  if (d.escopo) j["escopo"] = Json{{"turma", d.escopo->turma}, {"campoTurma", d.escopo->campoTurma}};
  if (!d.chavesNaturais.empty()) j["chavesNaturais"] = d.chavesNaturais;
  // Starts as an explicit array so that a destination without fields is written as [] and not
  // null, which destinoDeJson would refuse.
  Json campos = Json::array();
  for (const auto& c : d.campos) campos.push_back(paraJson(c));
  j["campos"] = std::move(campos);
  if (d.aviso) j["aviso"] = *d.aviso;
  if (d.estrategia) j["estrategia"] = *d.estrategia;
  return j;
}

Json paraJson(const Catalogo& catalogo) {
  Json j = Json::object();
  j["versao"] = catalogo.versao;
  j["geradoEm"] = catalogo.geradoEm;
  Json destinos = Json::array();
  for (const auto& d : catalogo.destinos) destinos.push_back(paraJson(d));
  j["destinos"] = std::move(destinos);
  return j;
}

// Once the object is present "criar" is required; nothing is filled in from endpointsPadrao. The
// other members are optional one by one.
Endpoints endpointsDeJson(const Json& j) {
  if (!j.is_object()) throw std::runtime_error("Catálogo inválido: \"endpoints\" deve ser um objeto");
  Endpoints e;
  e.criar = textoObrigatorio(j, "endpoints", "criar");
  e.lote = textoOpcional(j, "endpoints", "lote");
  e.buscar = textoOpcional(j, "endpoints", "buscar");
  e.valores = textoOpcional(j, "endpoints", "valores");
  e.atualizar = textoOpcional(j, "endpoints", "atualizar");
  e.excluir = textoOpcional(j, "endpoints", "excluir");
  return e;
}

// "campo" is read first because its value names the place in the later messages: a bad "min" in
// the field x is reported under "campo x". Null in an optional member counts as absent, and
// unknown members are ignored.
Campo campoDeJson(const Json& j) {
  if (!j.is_object()) throw std::runtime_error("Catálogo inválido: um campo deve ser um objeto");
  Campo c;
  c.campo = textoObrigatorio(j, "campo", "campo");
  const std::string onde = "campo " + c.campo;
  c.rotulo = textoObrigatorio(j, onde, "rotulo");
  c.tipo = textoObrigatorio(j, onde, "tipo");
  c.obrigatorio = booleanoOpcional(j, onde, "obrigatorio");
  c.aliases = listaDeTextos(j, onde, "aliases");
  if (const auto t = numeroOpcional(j, onde, "tamanhoMax")) {
    // Read as a double so that 10.0 is accepted as 10 while 10.5 and -1 are refused. The limit of
    // 1e9 keeps the cast below within the range of int.
    if (*t < 0 || *t != std::floor(*t) || *t > 1e9)
      falhar(onde, "tamanhoMax", "deve ser um inteiro não negativo");
    c.tamanhoMax = static_cast<int>(*t);
  }
  c.min = numeroOpcional(j, onde, "min");
  c.max = numeroOpcional(j, onde, "max");
  c.ajuda = textoOpcional(j, onde, "ajuda");
  c.auxiliar = booleanoOpcional(j, onde, "auxiliar");
  c.sensivel = booleanoOpcional(j, onde, "sensivel");
  c.grupoUi = textoOpcional(j, onde, "grupoUi");
  if (const auto it = j.find("padrao"); it != j.end() && !it->is_null()) {
    // The same kinds that valorSimples accepts for the built-in catalog; lists and objects are
    // refused.
    if (!it->is_string() && !it->is_number() && !it->is_boolean())
      falhar(onde, "padrao", "deve ser um texto, um número ou verdadeiro/falso");
    // Kept as a JSON value rather than as text, so paraJson writes it back with its type.
    c.padrao = *it;
  }
  c.enumValores = listaDeTextos(j, onde, "enumValores");
  if (const auto it = j.find("lookup"); it != j.end() && !it->is_null()) {
    if (!it->is_object()) falhar(onde, "lookup", "deve ser um objeto");
    // A braced list is evaluated from left to right, so a missing "fonte" is reported before a bad
    // "escopo". Both are reported under a place such as "campo x.lookup".
    c.lookup = LookupCampo{textoObrigatorio(*it, onde + ".lookup", "fonte"),
                           textoOpcional(*it, onde + ".lookup", "escopo")};
  }
  c.regex = textoOpcional(j, onde, "regex");
  return c;
}

// As in campoDeJson, the key is read first so that later messages can name the destination. Errors
// inside a field name only that field, since campoDeJson is not told which destination it belongs
// to.
Destino destinoDeJson(const Json& j) {
  if (!j.is_object()) throw std::runtime_error("Catálogo inválido: um destino deve ser um objeto");
  Destino d;
  d.chave = textoObrigatorio(j, "destino", "chave");
  const std::string onde = "destino " + d.chave;
  d.nome = textoObrigatorio(j, onde, "nome");
  d.grupo = textoObrigatorio(j, onde, "grupo");
  d.descricao = textoObrigatorio(j, onde, "descricao");
  d.nivel = textoOpcional(j, onde, "nivel").value_or("completo");
  // Null counts as absent. The default depends on d.chave, which is already read at this point.
  if (const auto it = j.find("endpoints"); it != j.end() && !it->is_null())
    d.endpoints = endpointsDeJson(*it);
  else
    d.endpoints = endpointsPadrao(d.chave);
  if (const auto it = j.find("escopo"); it != j.end() && !it->is_null()) {
    if (!it->is_object()) falhar(onde, "escopo", "deve ser um objeto");
    d.escopo = EscopoTurma{textoObrigatorio(*it, onde + ".escopo", "turma"),
                           textoObrigatorio(*it, onde + ".escopo", "campoTurma")};
  }
  if (const auto it = j.find("chavesNaturais"); it != j.end() && !it->is_null()) {
    if (!it->is_array()) falhar(onde, "chavesNaturais", "deve ser uma lista de listas de campos");
    // Each alternative is a list of field names and keeps its order. The names are not checked
    // against "campos", and an empty alternative is kept as an empty list.
    for (const auto& alternativa : *it) {
      if (!alternativa.is_array()) falhar(onde, "chavesNaturais", "deve ser uma lista de listas de campos");
      std::vector<std::string> campos;
      for (const auto& v : alternativa) {
        if (!v.is_string()) falhar(onde, "chavesNaturais", "deve ser uma lista de listas de campos");
        campos.push_back(v.get<std::string>());
      }
      d.chavesNaturais.push_back(std::move(campos));
    }
  }
  const auto campos = j.find("campos");
  // The list is required here, though it may be empty; lerDestino accepts a destination without
  // it. The iterator can be used below because falhar does not return.
  if (campos == j.end() || !campos->is_array()) falhar(onde, "campos", "deve ser uma lista");
  d.campos.reserve(campos->size());
  for (const auto& c : *campos) d.campos.push_back(campoDeJson(c));
  d.aviso = textoOpcional(j, onde, "aviso");
  d.estrategia = textoOpcional(j, onde, "estrategia");
  return d;
}

// Reads what paraJson(Catalogo) writes. The first invalid member ends the whole reading with an
// exception, so no partial catalog comes out. Destinations keep their order, and repeated keys are
// not looked for.
Catalogo catalogoDeJson(const Json& j) {
  if (!j.is_object()) throw std::runtime_error("Catálogo inválido: o catálogo deve ser um objeto");
  Catalogo c;
  c.versao = textoObrigatorio(j, "catálogo", "versao");
  // An absent date becomes an empty text, which paraJson then writes as "".
  c.geradoEm = textoOpcional(j, "catálogo", "geradoEm").value_or("");
  const auto destinos = j.find("destinos");
  if (destinos == j.end() || !destinos->is_array()) falhar("catálogo", "destinos", "deve ser uma lista");
  c.destinos.reserve(destinos->size());
  for (const auto& d : *destinos) c.destinos.push_back(destinoDeJson(d));
  return c;
}

}  // namespace quarvo::catalogo
