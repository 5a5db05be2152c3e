/*
 * Maps source settings, column layouts and source information to JSON records, and reads the first
 * two back. Writing leaves out optional fields that hold no value. Reading goes through three
 * typed getters that treat a missing key and null alike as absent and throw ErroLeitura through
 * tipoErrado on a wrong type. The caller then either keeps the field absent or supplies a default.
 */
#include "nucleo/leitura/config_origem_json.h"

#include <algorithm>

namespace quarvo::leitura {

using Json = nlohmann::ordered_json;

namespace {

template <typename T>
void por(Json& j, const char* chave, const std::optional<T>& v) {
  if (v) j[chave] = *v;
}

[[noreturn]] void tipoErrado(const std::string& chave) {
  throw ErroLeitura("Valor inválido em " + chave + ".");
}

// contains must come first: operator[] on a const JSON object has undefined behaviour for a
// missing key.
std::optional<std::string> texto(const Json& j, const char* chave) {
  if (!j.contains(chave) || j[chave].is_null()) return std::nullopt;
  if (!j[chave].is_string()) tipoErrado(chave);
  return j[chave].get<std::string>();
}

// Numbers are not converted: 3.0 is stored as a floating-point value and is refused, as is the
// text "3".
std::optional<std::int64_t> inteiro(const Json& j, const char* chave) {
  if (!j.contains(chave) || j[chave].is_null()) return std::nullopt;
  if (!j[chave].is_number_integer()) tipoErrado(chave);
  return j[chave].get<std::int64_t>();
}

std::optional<bool> booleano(const Json& j, const char* chave) {
  if (!j.contains(chave) || j[chave].is_null()) return std::nullopt;
  if (!j[chave].is_boolean()) tipoErrado(chave);
  return j[chave].get<bool>();
}

}  // namespace

Json layoutParaJson(const std::vector<ColunaPosicional>& layout) {
  Json a = Json::array();
  for (const auto& c : layout) {
    // A braced list whose items are pairs starting with a string is built by the JSON library as
    // an object, not as an array of arrays.
    Json o = {{"nome", c.nome}, {"inicio", c.inicio}, {"tamanho", c.tamanho}, {"trim", c.trim}};
    if (c.decimaisImplicitas) o["decimaisImplicitas"] = *c.decimaisImplicitas;
    a.push_back(std::move(o));
  }
  return a;
}

// Faults in the array itself or in an item that is not an object are reported as
// colunasPosicionais; a wrong type inside an item is reported under that item's own key, such as
// "inicio".
std::vector<ColunaPosicional> layoutDeJson(const Json& json) {
  if (!json.is_array()) tipoErrado("colunasPosicionais");
  std::vector<ColunaPosicional> layout;
  for (const auto& o : json) {
    if (!o.is_object()) tipoErrado("colunasPosicionais");
    ColunaPosicional c;
    c.nome = texto(o, "nome").value_or("");
    // Start and length both fall back to 1, so an item {} becomes a trimmed, unnamed column with
    // inicio 1 and tamanho 1.
    c.inicio = inteiro(o, "inicio").value_or(1);
    c.tamanho = inteiro(o, "tamanho").value_or(1);
    c.trim = booleano(o, "trim").value_or(true);
    // Out-of-range values are brought to the nearest bound instead of refused, before narrowing to
    // int: 9 becomes 6 and -1 becomes 0. An absent key stays absent, which differs from 0.
    if (auto d = inteiro(o, "decimaisImplicitas"))
      c.decimaisImplicitas = static_cast<int>(std::clamp<std::int64_t>(*d, 0, 6));
    layout.push_back(std::move(c));
  }
  return layout;
}

Json configOrigemParaJson(const ConfigOrigem& c) {
  Json j = Json::object();
  // Written even when empty, because the field is not optional; configOrigemDeJson likewise reads
  // a missing formato as an empty text.
  j["formato"] = c.formato;
  por(j, "caminho", c.caminho);
  por(j, "nome", c.nome);
  por(j, "tamanho", c.tamanho);
  por(j, "encoding", c.encoding);
  por(j, "delimitador", c.delimitador);
  por(j, "aspas", c.aspas);
  por(j, "aspasDobradas", c.aspasDobradas);
  por(j, "linhaCabecalho", c.linhaCabecalho);
  por(j, "pularApos", c.pularApos);
  por(j, "pularFim", c.pularFim);
  por(j, "ignorarVazias", c.ignorarVazias);
  por(j, "aba", c.aba);
  por(j, "intervalo", c.intervalo);
  por(j, "caminhoArray", c.caminhoArray);
  if (c.colunasPosicionais) j["colunasPosicionais"] = layoutParaJson(*c.colunasPosicionais);
  if (c.filtroRegistro)
    j["filtroRegistro"] = {{"inicio", c.filtroRegistro->inicio},
                           {"tamanho", c.filtroRegistro->tamanho},
                           {"valor", c.filtroRegistro->valor}};
  return j;
}

ConfigOrigem configOrigemDeJson(const Json& j) {
  if (!j.is_object()) tipoErrado("configuração de origem");
  ConfigOrigem c;
  c.formato = texto(j, "formato").value_or("");
  c.caminho = texto(j, "caminho");
  c.nome = texto(j, "nome");
  // Negative sizes become 0 first, since the cast to unsigned would turn -1 into
  // 18446744073709551615.
  if (auto t = inteiro(j, "tamanho")) c.tamanho = static_cast<std::uint64_t>(std::max<std::int64_t>(0, *t));
  c.encoding = texto(j, "encoding");
  c.delimitador = texto(j, "delimitador");
  c.aspas = texto(j, "aspas");
  c.aspasDobradas = booleano(j, "aspasDobradas");
  c.linhaCabecalho = inteiro(j, "linhaCabecalho");
  c.pularApos = inteiro(j, "pularApos");
  c.pularFim = inteiro(j, "pularFim");
  c.ignorarVazias = booleano(j, "ignorarVazias");
  c.aba = texto(j, "aba");
  c.intervalo = texto(j, "intervalo");
  c.caminhoArray = texto(j, "caminhoArray");
  // Null is filtered here because layoutDeJson accepts nothing but an array. An empty array still
  // counts as present and gives an empty layout.
  if (j.contains("colunasPosicionais") && !j["colunasPosicionais"].is_null())
    c.colunasPosicionais = layoutDeJson(j["colunasPosicionais"]);
  if (j.contains("filtroRegistro") && !j["filtroRegistro"].is_null()) {
    const auto& f = j["filtroRegistro"];
    if (!f.is_object()) tipoErrado("filtroRegistro");
    // An object without keys still creates a filter, with inicio 1, tamanho 1 and an empty valor;
    // only a missing or null filtroRegistro means no filter.
    c.filtroRegistro = FiltroRegistro{inteiro(f, "inicio").value_or(1), inteiro(f, "tamanho").value_or(1),
                                      texto(f, "valor").value_or("")};
  }
  return c;
}

Json infoOrigemParaJson(const InfoOrigem& i) {
  Json j = {{"nome", i.nome}, {"tamanho", i.tamanho}, {"encoding", i.encoding}, {"formato", i.formato}};
  // The key is left out when there are no sheets, so a reader of this record must not expect it.
  if (!i.abas.empty()) j["abas"] = i.abas;
  if (i.delimitador) j["delimitador"] = *i.delimitador;
  j["totalLinhas"] = i.totalLinhas;
  j["estimado"] = i.estimado;
  return j;
}

}  // namespace quarvo::leitura
