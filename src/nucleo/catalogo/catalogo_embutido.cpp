// The built-in catalog: the JSON of dados/catalogo.json, compiled into the program. It is read
// with simdjson rather than through catalogoDeJson: the load happens once, cold, on the
// first screen, and building a nlohmann tree of the whole file first doubles its cost.
#include <simdjson.h>

#include <stdexcept>

#include "nucleo/catalogo/catalogo.h"

extern "C" {
// The array is declared without a bound, so its length has to come from dados_catalogo_tamanho.
// Both names need C linkage to match the symbols they are linked against.
extern const unsigned char dados_catalogo[];
extern const unsigned long dados_catalogo_tamanho;
}

namespace quarvo::catalogo {

namespace {

using simdjson::dom::array;
using simdjson::dom::element;
using simdjson::dom::object;

// Copies the text out of the parser's memory, which the element only points into and which is gone
// once lerCatalogoEmbutido returns. A value that is not a string, null included, throws
// simdjson_error.
std::string texto(element e) {
  return std::string(std::string_view(e));
}

std::vector<std::string> textos(element e) {
  std::vector<std::string> r;
  const array a = e;
  r.reserve(a.size());
  for (element x : a) r.push_back(texto(x));
  return r;
}

// Keeps the JSON type of "padrao", so the text "1" and the number 1 stay different. simdjson
// reports an integer as UINT64 when it is too large for int64_t, hence the two integer cases.
// Null, lists and objects are refused.
nlohmann::ordered_json valorSimples(element e) {
  switch (e.type()) {
    case simdjson::dom::element_type::STRING:
      return texto(e);
    case simdjson::dom::element_type::BOOL:
      return bool(e);
    case simdjson::dom::element_type::INT64:
      return int64_t(e);
    case simdjson::dom::element_type::UINT64:
      return uint64_t(e);
    case simdjson::dom::element_type::DOUBLE:
      return double(e);
    default:
      throw std::runtime_error(
          "Catálogo embutido inválido: \"padrao\" deve ser um texto, um número ou verdadeiro/falso");
  }
}

// Members may come in any order and unknown ones are skipped. An explicit null is an error here,
// while campoDeJson takes null in an optional member as absent. "min" and "max" go through
// get_double, which also accepts whole numbers, so 1 reads as 1.0; "tamanhoMax" must be written as
// an integer.
Campo lerCampo(object o) {
  Campo c;
  for (auto [k, v] : o) {
    if (k == "campo")
      c.campo = texto(v);
    else if (k == "rotulo")
      c.rotulo = texto(v);
    else if (k == "tipo")
      c.tipo = texto(v);
    else if (k == "obrigatorio")
      c.obrigatorio = bool(v);
    else if (k == "aliases")
      c.aliases = textos(v);
    else if (k == "tamanhoMax")
      c.tamanhoMax = static_cast<int>(int64_t(v));
    else if (k == "min")
      c.min = v.get_double().value();
    else if (k == "max")
      c.max = v.get_double().value();
    else if (k == "ajuda")
      c.ajuda = texto(v);
    else if (k == "auxiliar")
      c.auxiliar = bool(v);
    else if (k == "sensivel")
      c.sensivel = bool(v);
    else if (k == "grupoUi")
      c.grupoUi = texto(v);
    else if (k == "padrao")
      c.padrao = valorSimples(v);
    else if (k == "enumValores")
      c.enumValores = textos(v);
    else if (k == "lookup") {
      // Built apart and then moved in, so that an empty "lookup" object still leaves c.lookup set.
      LookupCampo l;
      for (auto [lk, lv] : object(v)) {
        if (lk == "fonte")
          l.fonte = texto(lv);
        else if (lk == "escopo")
          l.escopo = texto(lv);
      }
      c.lookup = std::move(l);
    } else if (k == "regex")
      c.regex = texto(v);
  }
  // Checked after the loop because the order of members is free. An empty text counts as missing
  // here, which textoObrigatorio does not do.
  if (c.campo.empty() || c.rotulo.empty() || c.tipo.empty())
    throw std::runtime_error("Catálogo embutido inválido: campo sem \"campo\", \"rotulo\" ou \"tipo\"");
  return c;
}

// Members not present keep the defaults of Endpoints. The standard set from endpointsPadrao is not
// merged in: lerDestino uses it only when the whole "endpoints" object is absent.
Endpoints lerEndpoints(object o) {
  Endpoints e;
  for (auto [k, v] : o) {
    if (k == "criar")
      e.criar = texto(v);
    else if (k == "lote")
      e.lote = texto(v);
    else if (k == "buscar")
      e.buscar = texto(v);
    else if (k == "valores")
      e.valores = texto(v);
    else if (k == "atualizar")
      e.atualizar = texto(v);
    else if (k == "excluir")
      e.excluir = texto(v);
  }
  return e;
}

Destino lerDestino(object o) {
  Destino d;
  // Set before the loop so that a "nivel" in the data replaces it; destinoDeJson falls back to the
  // same text.
  d.nivel = "completo";
  bool temEndpoints = false;
  for (auto [k, v] : o) {
    if (k == "chave")
      d.chave = texto(v);
    else if (k == "nome")
      d.nome = texto(v);
    else if (k == "grupo")
      d.grupo = texto(v);
    else if (k == "descricao")
      d.descricao = texto(v);
    else if (k == "nivel")
      d.nivel = texto(v);
    else if (k == "endpoints") {
      d.endpoints = lerEndpoints(v);
      temEndpoints = true;
    } else if (k == "escopo") {
      EscopoTurma e;
      for (auto [ek, ev] : object(v)) {
        if (ek == "turma")
          e.turma = texto(ev);
        else if (ek == "campoTurma")
          e.campoTurma = texto(ev);
      }
      d.escopo = std::move(e);
    } else if (k == "chavesNaturais") {
      // Each entry is itself a list of texts, so [["a"],["b","c"]] gives two alternatives, the
      // second made of two names.
      for (element alt : array(v)) d.chavesNaturais.push_back(textos(alt));
    } else if (k == "campos") {
      const array campos = v;
      d.campos.reserve(campos.size());
      for (element c : campos) d.campos.push_back(lerCampo(c));
    } else if (k == "aviso")
      d.aviso = texto(v);
    else if (k == "estrategia")
      d.estrategia = texto(v);
  }
  if (d.chave.empty()) throw std::runtime_error("Catálogo embutido inválido: destino sem \"chave\"");
  // Has to wait for the end of the loop: the standard endpoints are derived from d.chave, which
  // may come after the other members.
  if (!temEndpoints) d.endpoints = endpointsPadrao(d.chave);
  return d;
}

}  // namespace

// The elements refer to memory owned by parser, so parser must outlive the whole walk; the
// returned Catalogo holds copies. Errors of syntax or type arrive as simdjson_error and are
// rethrown as runtime_error. The runtime_errors thrown by the readers above are not caught here
// and keep their own message.
Catalogo lerCatalogoEmbutido() {
  simdjson::dom::parser parser;
  try {
    const object raiz = parser.parse(reinterpret_cast<const char*>(dados_catalogo), dados_catalogo_tamanho);
    Catalogo c;
    for (auto [k, v] : raiz) {
      if (k == "versao")
        c.versao = texto(v);
      else if (k == "geradoEm")
        c.geradoEm = texto(v);
      else if (k == "destinos") {
        const array destinos = v;
        c.destinos.reserve(destinos.size());
        for (element d : destinos) c.destinos.push_back(lerDestino(d));
      }
    }
    if (c.versao.empty()) throw std::runtime_error("Catálogo embutido inválido: sem \"versao\"");
    return c;
  } catch (const simdjson::simdjson_error& e) {
    throw std::runtime_error(std::string("Catálogo embutido ilegível: ") + e.what());
  }
}

// If the load throws, the static stays uninitialised, the exception reaches the caller and the
// next call tries again. The reference stays valid until the program ends.
const Catalogo& catalogoEmbutido() {
  // A function-local static: C++ guarantees one initialisation even when several threads
  // arrive at once; afterwards the catalog is only read.
  static const Catalogo catalogo = lerCatalogoEmbutido();
  return catalogo;
}

}  // namespace quarvo::catalogo
