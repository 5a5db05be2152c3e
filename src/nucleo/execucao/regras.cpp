/*
 * Converts the rules record between its enums, its struct and its JSON form. The constant tables
 * serve both directions: texto looks a text up by value, and the DeTexto functions go through
 * valorDe, which throws on a text outside the table. Reading a stored configuration runs from
 * regrasDaConfig through lerRegras to mesclarRegras, which lays the JSON keys over a base one by
 * one. The functions keep no state between calls.
 */
#include "nucleo/execucao/regras.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>

#include "nucleo/comum/textos_enum.h"

namespace quarvo::execucao {

using Json = nlohmann::ordered_json;

namespace {

template <typename E, std::size_t N>
using Textos = comum::TextosEnum<E, N>;

// These texts end up in stored configurations, so changing one makes records saved with the old
// text throw ErroRegras when they are read.
constexpr Textos<ModoEscrita, 3> kModos{{
    {ModoEscrita::Criar, "criar"},
    {ModoEscrita::Upsert, "upsert"},
    {ModoEscrita::Atualizar, "atualizar"},
}};
// "atualizar" is also a text of kModos; keeping one table per enum is what lets the same word mean
// a different value under each key.
constexpr Textos<AoDuplicar, 3> kAcoes{{
    {AoDuplicar::Ignorar, "ignorar"},
    {AoDuplicar::Atualizar, "atualizar"},
    {AoDuplicar::CriarAssimMesmo, "criar_assim_mesmo"},
}};
constexpr Textos<PoliticaErro, 3> kPoliticas{{
    {PoliticaErro::Continuar, "continuar"},
    {PoliticaErro::PararAposN, "parar_apos_n"},
    {PoliticaErro::PararPrimeiro, "parar_primeiro"},
}};

// `regra` is the JSON key shown to the user: an unknown text x for the mode gives "Regra de
// importação inválida: modo “x”."
template <typename E, std::size_t N>
E valorDe(const Textos<E, N>& tabela, std::string_view texto, const char* regra) {
  if (const auto v = comum::valorDoTexto(tabela, texto)) return *v;
  throw ErroRegras("Regra de importação inválida: " + std::string(regra) + " “" + std::string(texto) + "”.");
}

// The largest integer a double holds exactly: a hand-edited template's 1e300 must not overflow.
constexpr double kMaiorInteiro = 9007199254740992.0;

}  // namespace

std::string_view texto(ModoEscrita modo) {
  return comum::textoDoValor(kModos, modo);
}
std::string_view texto(AoDuplicar acao) {
  return comum::textoDoValor(kAcoes, acao);
}
std::string_view texto(PoliticaErro politica) {
  return comum::textoDoValor(kPoliticas, politica);
}
ModoEscrita modoDeTexto(std::string_view t) {
  return valorDe(kModos, t, "modo");
}
AoDuplicar aoDuplicarDeTexto(std::string_view t) {
  return valorDe(kAcoes, t, "aoDuplicar");
}
PoliticaErro politicaDeTexto(std::string_view t) {
  return valorDe(kPoliticas, t, "politicaErro");
}

// Taking long long lets the clamp run before the narrowing to int: 5000000000 gives 8 and 0 gives
// 1.
int limitarParalelismo(long long valor) {
  return static_cast<int>(std::clamp<long long>(valor, kParalelismoMinimo, kParalelismoMaximo));
}
int limitarTamanhoLote(long long valor) {
  return static_cast<int>(std::clamp<long long>(valor, kLoteMinimo, kLoteMaximo));
}

Json regrasParaJson(const Regras& r) {
  Json j = Json::object();
  j["modo"] = texto(r.modo);
  j["aoDuplicar"] = texto(r.aoDuplicar);
  j["politicaErro"] = texto(r.politicaErro);
  j["limiteErros"] = r.limiteErros;
  j["paralelismo"] = r.paralelismo;
  j["tamanhoLote"] = r.tamanhoLote;
  j["usarLote"] = r.usarLote;
  j["verificarExistentes"] = r.verificarExistentes;
  j["aplicarCorrecoes"] = r.aplicarCorrecoes;
  // Null and an empty list are different values: null stands for no restriction, while [] is a
  // list that names no field. mesclarRegras reads each back as written.
  j["camposAtualizaveis"] = r.camposAtualizaveis ? Json(*r.camposAtualizaveis) : Json(nullptr);
  j["naoSobrescreverComVazio"] = r.naoSobrescreverComVazio;
  return j;
}

// The base is taken by value, so an ErroRegras thrown halfway leaves the caller's rules untouched.
Regras mesclarRegras(Regras r, const Json& j) {
  if (!j.is_object()) return r;
  auto membro = [&](const char* k) -> const Json* {
    const auto it = j.find(k);
    return it == j.end() ? nullptr : &*it;
  };
  // Inside this function the lambda hides the texto overloads. A value that is not a string is
  // skipped, but a string goes to deTexto and throws when it is not in the table.
  auto texto = [&](const char* k, auto& alvo, auto deTexto) {
    if (const Json* v = membro(k); v && v->is_string()) alvo = deTexto(v->get_ref<const std::string&>());
  };
  auto booleano = [&](const char* k, bool& alvo) {
    if (const Json* v = membro(k); v && v->is_boolean()) alvo = v->get<bool>();
  };
  // Truncated, then clamped to [minimo, maximo]; NaN is no number.
  auto inteiro = [&](const char* k, double minimo, double maximo) -> std::optional<long long> {
    const Json* v = membro(k);
    if (!v || !v->is_number()) return std::nullopt;
    const double d = v->get<double>();
    // NaN has to leave here: std::clamp would hand it back unchanged, and converting it to an
    // integer is undefined.
    if (std::isnan(d)) return std::nullopt;
    // The clamp works on the double because converting one out of range is undefined. For
    // paralelismo, 7.9 becomes 7 and -3 becomes 1.
    return static_cast<long long>(std::clamp(std::trunc(d), minimo, maximo));
  };
  texto("modo", r.modo, modoDeTexto);
  texto("aoDuplicar", r.aoDuplicar, aoDuplicarDeTexto);
  texto("politicaErro", r.politicaErro, politicaDeTexto);
  if (auto v = inteiro("limiteErros", 0, kMaiorInteiro)) r.limiteErros = *v;
  if (auto v = inteiro("paralelismo", kParalelismoMinimo, kParalelismoMaximo))
    r.paralelismo = static_cast<int>(*v);
  if (auto v = inteiro("tamanhoLote", kLoteMinimo, kLoteMaximo)) r.tamanhoLote = static_cast<int>(*v);
  booleano("usarLote", r.usarLote);
  booleano("verificarExistentes", r.verificarExistentes);
  booleano("aplicarCorrecoes", r.aplicarCorrecoes);
  // Null is a value for this key, unlike the others: it clears the base's list, whereas a missing
  // key keeps it. An array replaces the list rather than adding to it, so ["nome", 3] leaves just
  // "nome".
  if (const Json* v = membro("camposAtualizaveis")) {
    if (v->is_null()) {
      r.camposAtualizaveis.reset();
    } else if (v->is_array()) {
      std::vector<std::string> campos;
      for (const auto& c : *v)
        if (c.is_string()) campos.push_back(c.get<std::string>());
      r.camposAtualizaveis = std::move(campos);
    }
  }
  booleano("naoSobrescreverComVazio", r.naoSobrescreverComVazio);
  return r;
}

Regras lerRegras(const Json& j) {
  return mesclarRegras(Regras{}, j);
}

Regras regrasDaConfig(const std::optional<std::string>& configJson) {
  if (!configJson) return Regras{};
  // With exceptions off, a syntax error comes back as a discarded value, so callers meet
  // ErroRegras instead of the JSON library's own exception.
  const Json config = Json::parse(*configJson, nullptr, /*allow_exceptions=*/false);
  if (config.is_discarded()) throw ErroRegras("A configuração gravada da importação está inválida.");
  if (!config.is_object()) return Regras{};
  const auto it = config.find("regras");
  return it == config.end() ? Regras{} : lerRegras(*it);
}

}  // namespace quarvo::execucao
