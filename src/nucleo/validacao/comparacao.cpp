/*
 * Works out what an update would change in existing records. calcularMudancas first cuts the
 * payload down with filtrarPayloadAtualizacao, then holds each remaining field against the current
 * value with compararValores, which sees through different spellings of the same number, yes/no or
 * date. resumirMudancas groups the changes of many records by field, and two functions turn the
 * results into JSON. alternarCampoAtualizavel edits the list of fields allowed to be overwritten.
 * Nothing is kept between calls.
 */
#include "nucleo/validacao/comparacao.h"

#include <algorithm>
#include <charconv>
#include <string_view>
#include <unordered_map>

#include "nucleo/comum/texto.h"
#include "nucleo/mapeamento/valor.h"

namespace quarvo::validacao {

using Json = nlohmann::ordered_json;

namespace {

// A string is taken as it is, while other kinds go through the mapping's own text form, so that a
// stored number can be compared with a number typed as text.
std::string textoDe(const Json& j) {
  if (j.is_string()) return j.get<std::string>();
  return mapeamento::textoDoParametro(mapeamento::valorDeJson(j));
}

// Only null and blank text count as blank; 0, false and an empty array are values.
bool emBranco(const Json& j) {
  if (j.is_null()) return true;
  if (j.is_string()) return comum::ehEmBranco(j.get_ref<const std::string&>());
  return false;
}

bool digito(char c) {
  return c >= '0' && c <= '9';
}

// The whole text as a plain decimal number (sign, digits, one optional point), with its first
// "," read as the point.
std::optional<double> numeroDecimal(std::string s) {
  // Only one comma is replaced, so "1,5" reads as 1.5, while "1.234,5" ends up with two points and
  // is refused below.
  if (const auto v = s.find(','); v != std::string::npos) s[v] = '.';
  std::size_t i = 0;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
  std::size_t digitos = 0;
  bool ponto = false;
  // Checked by hand because from_chars would also accept forms such as "1e5", "inf" and "nan",
  // which should stay texts here.
  for (std::size_t k = i; k < s.size(); ++k) {
    if (digito(s[k])) {
      ++digitos;
    } else if (s[k] == '.' && !ponto) {
      ponto = true;
    } else {
      return std::nullopt;
    }
  }
  // Refuses "", "-" and "."; it also makes sure that s[0] exists for the next line.
  if (digitos == 0) return std::nullopt;
  // from_chars does not accept a leading plus sign, so it is stepped over.
  const char* inicio = s.data() + (s[0] == '+' ? 1 : 0);
  double v = 0;
  const auto r = std::from_chars(inicio, s.data() + s.size(), v);
  if (r.ec != std::errc() || r.ptr != s.data() + s.size()) return std::nullopt;
  return v;
}

std::optional<bool> booleano(std::string_view s) {
  const std::string m = comum::minusculas(s);
  // The "1" and "0" entries matter when only one side is a number: "1" against "sim" fails the
  // numeric comparison and is settled here.
  for (const char* v : {"1", "true", "sim", "s", "yes"})
    if (m == v) return true;
  for (const char* v : {"0", "false", "nao", "não", "n", "no"})
    if (m == v) return false;
  return std::nullopt;
}

// "aaaa-mm-dd" alone (no time, or 00:00) or "aaaa-mm-ddThh:mm" (seconds dropped).
std::optional<std::string> formaData(std::string_view s) {
  auto digitosEm = [&](std::size_t de, std::size_t n) {
    if (de + n > s.size()) return false;
    for (std::size_t k = de; k < de + n; ++k)
      if (!digito(s[k])) return false;
    return true;
  };
  // The length test stands before s[4] and s[7] are read, so a short text such as "2024" is
  // refused without reading past its end. Only the shape is checked, not the calendar.
  if (!(digitosEm(0, 4) && s.size() >= 10 && s[4] == '-' && digitosEm(5, 2) && s[7] == '-' &&
        digitosEm(8, 2)))
    return std::nullopt;
  std::string data(s.substr(0, 10));
  if (s.size() >= 16 && (s[10] == 'T' || s[10] == ' ') && digitosEm(11, 2) && s[13] == ':' &&
      digitosEm(14, 2)) {
    const std::string_view hora = s.substr(11, 5);
    // Midnight is the same as no time, so "2024-05-01T00:00" equals "2024-05-01". A blank
    // separator becomes "T": "2024-05-01 08:30:15" gives "2024-05-01T08:30".
    if (hora != "00:00") return data + "T" + std::string(hora);
  }
  return data;
}

}  // namespace

bool compararValores(const Json& existente, const Json& novo) {
  const bool brancoA = emBranco(existente);
  const bool brancoB = emBranco(novo);
  // A blank equals only another blank, so null against "" is no change, while null against 0 is
  // one.
  if (brancoA || brancoB) return brancoA && brancoB;
  const std::string x = comum::aparar(textoDe(existente));
  const std::string y = comum::aparar(textoDe(novo));
  if (x == y) return true;
  // Each reading counts only when both sides fit it; otherwise the next one is tried. "007" equals
  // "7" and "1,50" equals "1.5" here.
  if (const auto a = numeroDecimal(x)) {
    if (const auto b = numeroDecimal(y)) return *a == *b;
  }
  if (const auto a = booleano(x)) {
    if (const auto b = booleano(y)) return *a == *b;
  }
  if (const auto a = formaData(x)) {
    if (const auto b = formaData(y)) return *a == *b;
  }
  // No shared reading is left, so the texts differ. Letter case counts: "Ana" against "ana" is a
  // change.
  return false;
}

Json filtrarPayloadAtualizacao(const Json& payload, const OpcoesAtualizacao& opcoes) {
  Json r = Json::object();
  if (!payload.is_object()) return r;
  // Unset means true, so a blank in the sheet erases a stored value only when the caller asks for
  // it.
  const bool pularVazios = opcoes.naoSobrescreverComVazio.value_or(true);
  for (const auto& [campo, valor] : payload.items()) {
    // An unset list lets each field through, while an empty one lets none through.
    if (opcoes.camposPermitidos && std::find(opcoes.camposPermitidos->begin(), opcoes.camposPermitidos->end(),
                                             campo) == opcoes.camposPermitidos->end())
      continue;
    if (pularVazios && emBranco(valor)) continue;
    r[campo] = valor;
  }
  return r;
}

ComparacaoRegistro calcularMudancas(long long linha, const std::string& id, const Json& payload,
                                    const Json& valoresAtuais, const catalogo::Destino& destino,
                                    const OpcoesAtualizacao& opcoes) {
  ComparacaoRegistro r;
  r.linha = linha;
  r.id = id;
  // Without an object of current values there is nothing to compare, and the answer has no changes
  // and no equal fields.
  if (!valoresAtuais.is_object()) return r;
  const Json restrito = filtrarPayloadAtualizacao(payload, opcoes);
  for (const auto& [campo, novo] : restrito.items()) {
    const auto atual = valoresAtuais.find(campo);
    // A field the current record does not carry is neither equal nor changed, since its present
    // value is unknown.
    if (atual == valoresAtuais.end()) continue;
    if (compararValores(*atual, novo)) {
      ++r.iguais;
      continue;
    }
    const catalogo::Campo* f = destino.campo(campo);
    Mudanca m;
    m.campo = campo;
    m.rotulo = f ? f->rotulo : campo;
    // `de` stays unset for a blank current value, which becomes null in the JSON.
    if (!emBranco(*atual)) m.de = textoDe(*atual);
    m.para = textoDe(novo);
    r.mudancas.push_back(std::move(m));
  }
  return r;
}

std::vector<ResumoMudanca> resumirMudancas(std::span<const ComparacaoRegistro> registros,
                                           std::size_t exemplos) {
  std::vector<ResumoMudanca> r;
  std::unordered_map<std::string, std::size_t> posicao;
  for (const auto& c : registros) {
    for (const auto& m : c.mudancas) {
      auto [it, novo] = posicao.try_emplace(m.campo, r.size());
      if (novo) r.push_back(ResumoMudanca{m.campo, m.rotulo, 0, {}});
      // Taken after the push_back, which may move the elements and would leave an earlier
      // reference dangling.
      ResumoMudanca& e = r[it->second];
      ++e.linhas;
      // The examples are the first ones met in record order; `linhas` goes on counting after the
      // list is full.
      if (e.exemplos.size() < exemplos) e.exemplos.push_back({m.de, m.para});
    }
  }
  std::stable_sort(r.begin(), r.end(),
                   [](const ResumoMudanca& a, const ResumoMudanca& b) { return a.linhas > b.linhas; });
  return r;
}

std::optional<std::vector<std::string>> alternarCampoAtualizavel(
    const std::optional<std::vector<std::string>>& camposAtualizaveis, const std::string& campo,
    const std::vector<std::string>& camposTabela) {
  // Unset means all the table's fields, so the first toggle starts from the full list and takes
  // one out: over {A, B, C}, toggling B gives {A, C}.
  std::vector<std::string> lista = camposAtualizaveis ? *camposAtualizaveis : camposTabela;
  if (const auto it = std::find(lista.begin(), lista.end(), campo); it != lista.end())
    lista.erase(it);
  else
    lista.push_back(campo);
  // Compared as sorted copies without duplicates, since order means nothing here and `lista` must
  // keep its own. Toggling B back gives {A, C, B}, the same set as the table, and the answer
  // returns to unset.
  std::vector<std::string> a = lista, b = camposTabela;
  std::sort(a.begin(), a.end());
  a.erase(std::unique(a.begin(), a.end()), a.end());
  std::sort(b.begin(), b.end());
  b.erase(std::unique(b.begin(), b.end()), b.end());
  if (a == b) return std::nullopt;
  return lista;
}

namespace {

Json textoOuNulo(const std::optional<std::string>& s) {
  // Parentheses matter: with braces the JSON library may read the text as a one-element array.
  return s ? Json(*s) : Json(nullptr);
}

}  // namespace

Json comparacaoParaJson(const ComparacaoRegistro& c) {
  Json mudancas = Json::array();
  for (const auto& m : c.mudancas)
    mudancas.push_back(
        Json{{"campo", m.campo}, {"rotulo", m.rotulo}, {"de", textoOuNulo(m.de)}, {"para", m.para}});
  return Json{{"linha", c.linha}, {"id", c.id}, {"mudancas", std::move(mudancas)}, {"iguais", c.iguais}};
}

Json resumoMudancaParaJson(const ResumoMudanca& r) {
  Json exemplos = Json::array();
  for (const auto& e : r.exemplos) exemplos.push_back(Json{{"de", textoOuNulo(e.de)}, {"para", e.para}});
  // A braced list of pairs that start with a text becomes an object, and ordered_json keeps the
  // keys in the order written.
  return Json{
      {"campo", r.campo}, {"rotulo", r.rotulo}, {"linhas", r.linhas}, {"exemplos", std::move(exemplos)}};
}

}  // namespace quarvo::validacao
