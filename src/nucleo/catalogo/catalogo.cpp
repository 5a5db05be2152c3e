/*
 * Searches, groups and counts the destinations of a catalog, and derives endpoint paths, a row's
 * natural key and comparable column names. Filtering yields pointers to the matching destinations,
 * and grouping accepts such pointers and arranges them by module, so the two can be chained
 * without copying a Destino. Those pointers refer to the caller's list, which must outlive the
 * results and not be reallocated meanwhile. The data shared here is constant, so no call depends
 * on an earlier one.
 */
#include "nucleo/catalogo/catalogo.h"

#include <algorithm>
#include <array>
#include <unordered_set>

#include "nucleo/comum/texto.h"

namespace quarvo::catalogo {

namespace {

// The position in this array is the module's rank, so moving an entry moves its group. Names are
// compared byte for byte with Destino::grupo, accents included; a group spelled differently counts
// as unknown. The size must follow the list: too small does not compile, too large leaves empty
// names at the end.
constexpr std::array<std::string_view, 30> kOrdemModulos = {"Formatura",
                                                            "Financeiro",
                                                            "Contabilidade",
                                                            "CRM",
                                                            "Contratos",
                                                            "Gestão de Pessoas",
                                                            "Estoque e WMS",
                                                            "Compras",
                                                            "Loja e PDV",
                                                            "Consumo",
                                                            "Ingressos",
                                                            "Galerias",
                                                            "Álbuns",
                                                            "Clube de Vantagens",
                                                            "Frota",
                                                            "Cozinha",
                                                            "PCP",
                                                            "Patrimônio",
                                                            "Jurídico",
                                                            "SST",
                                                            "Rotas e Viagens",
                                                            "Treinamentos",
                                                            "Portaria",
                                                            "Comunicação",
                                                            "Arrecadação",
                                                            "Cobrança",
                                                            "Projetos",
                                                            "Equipe de campo",
                                                            "Kids",
                                                            "Formação de Preço"};

constexpr std::array<std::string_view, 22> kTipos = {
    "texto",    "texto_longo", "inteiro", "decimal", "moeda",    "percentual", "data",  "hora",
    "datahora", "booleano",    "cpf",     "cnpj",    "cpf_cnpj", "cep",        "email", "telefone",
    "uf",       "url",         "json",    "enum",    "lookup",   "lista"};

// Must stay above the last index of kOrdemModulos, or unknown modules would mix with known ones.
// All unknown modules share it, which makes them equal for the sort.
constexpr int kPosicaoDesconhecida = 999;

// "Formatura" gives 0, "CRM" gives 3 and an unlisted name gives 999.
int posicaoModulo(std::string_view grupo) {
  const auto it = std::find(kOrdemModulos.begin(), kOrdemModulos.end(), grupo);
  return it == kOrdemModulos.end() ? kPosicaoDesconhecida : static_cast<int>(it - kOrdemModulos.begin());
}

bool soAscii(std::string_view s) {
  return std::all_of(s.begin(), s.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// Accent- and case-insensitive "contains" where `agulha` is already normalised. Searching
// runs on every keystroke over every label, so plain ASCII text (nearly all of the catalog)
// is compared in place without building a normalised copy; NFD and lower case leave ASCII
// unchanged apart from the case.
bool contemNormalizado(std::string_view texto, std::string_view agulha) {
  if (agulha.empty()) return true;
  // Accented text needs the full normalisation, since an accent changes the bytes and the needle
  // has already lost its own.
  if (!soAscii(texto)) return comum::chaveSemAcentos(texto).find(agulha) != std::string::npos;
  if (agulha.size() > texto.size()) return false;
  const auto minuscula = [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; };
  // Tries each start position that leaves room for the whole needle. For "Data de Nascimento" and
  // "nasc", the match is found at i = 8, where N is lowered before comparing. The needle itself is
  // not lowered, so an upper-case one would not match here.
  for (std::size_t i = 0; i + agulha.size() <= texto.size(); ++i) {
    std::size_t k = 0;
    while (k < agulha.size() && minuscula(texto[i + k]) == agulha[k]) ++k;
    if (k == agulha.size()) return true;
  }
  return false;
}

// The destination's own texts are tested before its fields, so a match there skips the walk over
// the field list.
bool destinoCasa(const Destino& d, std::string_view agulha) {
  if (contemNormalizado(d.nome, agulha) || contemNormalizado(d.grupo, agulha) ||
      contemNormalizado(d.descricao, agulha))
    return true;
  for (const auto& c : d.campos) {
    if (contemNormalizado(c.rotulo, agulha)) return true;
    // Keys are not normalised: "TurmaId" never contains the lower-cased "turmaid".
    if (c.campo.find(agulha) != std::string::npos) return true;
  }
  return false;
}

}  // namespace

const Campo* Destino::campo(std::string_view chave) const {
  for (const auto& c : campos)
    if (c.campo == chave) return &c;
  return nullptr;
}

std::span<const std::string_view> ordemModulos() {
  // The span views a constant with static storage, so callers may keep it.
  return kOrdemModulos;
}

std::span<const std::string_view> tiposCampo() {
  return kTipos;
}

const Destino* destinoPorChave(std::span<const Destino> destinos, std::string_view chave) {
  for (const auto& d : destinos)
    if (d.chave == chave) return &d;
  return nullptr;
}

const Destino* destinoPorChave(const Catalogo& catalogo, std::string_view chave) {
  return destinoPorChave(std::span<const Destino>(catalogo.destinos), chave);
}

// Collects the groups in order of first appearance, then sorts the groups and finally the entries
// inside each one. A module without destinations in the input gets no group.
std::vector<GrupoCatalogo> agruparCatalogo(std::span<const Destino* const> destinos) {
  std::vector<GrupoCatalogo> grupos;
  for (const Destino* d : destinos) {
    auto it = std::find_if(grupos.begin(), grupos.end(),
                           [&](const GrupoCatalogo& g) { return g.grupo == d->grupo; });
    if (it == grupos.end()) {
      grupos.push_back({d->grupo, {}});
      // push_back may have reallocated the vector and invalidated `it`, so it is taken again from
      // the end.
      it = grupos.end() - 1;
    }
    it->destinos.push_back(d);
  }
  // Stable: modules missing from the order list keep their order of first appearance.
  std::stable_sort(grupos.begin(), grupos.end(), [](const GrupoCatalogo& a, const GrupoCatalogo& b) {
    return posicaoModulo(a.grupo) < posicaoModulo(b.grupo);
  });
  for (auto& g : grupos) {
    std::stable_sort(g.destinos.begin(), g.destinos.end(), [](const Destino* a, const Destino* b) {
      const bool ca = a->nivel == "completo";
      const bool cb = b->nivel == "completo";
      // When exactly one of the two is "completo", that one goes first. Levels other than
      // "completo" rank equal among themselves and are ordered by name: "basico" Ana comes after
      // "completo" Zeca, but before "basico" Bia.
      if (ca != cb) return ca;
      return comum::compararPtBr(a->nome, b->nome) < 0;
    });
  }
  return grupos;
}

std::vector<GrupoCatalogo> agruparCatalogo(std::span<const Destino> destinos) {
  std::vector<const Destino*> ponteiros;
  ponteiros.reserve(destinos.size());
  // The loop variable must be a reference: the address of a copy would dangle after each round.
  // The pointer list itself may die on return, because the groups hold the pointers and not the
  // list.
  for (const auto& d : destinos) ponteiros.push_back(&d);
  return agruparCatalogo(std::span<const Destino* const>(ponteiros));
}

std::vector<const Destino*> filtrarCatalogo(std::span<const Destino> destinos, std::string_view busca) {
  // The needle gets the same normalisation that contemNormalizado applies to the text, as that
  // function requires. " São " becomes "sao", and a blank search becomes empty, which the loop
  // takes as a match for each destination.
  const std::string agulha = comum::aparar(comum::chaveSemAcentos(busca));
  std::vector<const Destino*> resultado;
  resultado.reserve(destinos.size());
  for (const auto& d : destinos)
    if (agulha.empty() || destinoCasa(d, agulha)) resultado.push_back(&d);
  return resultado;
}

std::vector<const Destino*> filtrarCatalogo(const Catalogo& catalogo, std::string_view busca) {
  return filtrarCatalogo(std::span<const Destino>(catalogo.destinos), busca);
}

EstatisticasCatalogo estatisticasCatalogo(std::span<const Destino> destinos) {
  EstatisticasCatalogo e;
  // The views point at the `grupo` strings of `destinos`, which outlive this set, so counting
  // distinct modules copies no text.
  std::unordered_set<std::string_view> modulos;
  for (const auto& d : destinos) {
    ++e.destinos;
    // Two separate tests: a destination with some other level adds to the total but to neither of
    // these counters.
    if (d.nivel == "completo") ++e.completos;
    if (d.nivel == "basico") ++e.basicos;
    modulos.insert(d.grupo);
    e.campos += d.campos.size();
  }
  e.modulos = modulos.size();
  return e;
}

EstatisticasCatalogo estatisticasCatalogo(const Catalogo& catalogo) {
  return estatisticasCatalogo(std::span<const Destino>(catalogo.destinos));
}

// The key is inserted as given, without URL encoding. For "turmas", `criar` is
// "/api/admin/importador/turmas" and `lote` adds "/lote". Update and delete share one path, where
// ":id" remains as literal text.
Endpoints endpointsPadrao(std::string_view chave, const ChavesEndpoints& chaves) {
  const std::string base = "/api/admin/importador/" + std::string(chave);
  Endpoints e;
  e.criar = base;
  if (chaves.lote) e.lote = base + "/lote";
  if (chaves.buscar) e.buscar = base + "/existentes";
  if (chaves.valores && chaves.atualizar) e.valores = base + "/valores";
  if (chaves.atualizar) e.atualizar = base + "/:id";
  if (chaves.excluir) e.excluir = base + "/:id";
  return e;
}

// The result points into destino.chavesNaturais and is valid as long as that list is unchanged.
// With the alternatives {cpf} and {nome, email}, a row without cpf but with both others gets the
// second.
const std::vector<std::string>* alternativaChaveNatural(
    const Destino& destino, const std::function<bool(std::string_view campo)>& temValor) {
  for (const auto& alternativa : destino.chavesNaturais) {
    // all_of is true for an empty range, so without this skip an empty alternative would match
    // each row and hide the ones after it.
    if (alternativa.empty()) continue;
    if (std::all_of(alternativa.begin(), alternativa.end(),
                    [&](const std::string& c) { return temValor(c); }))
      return &alternativa;
  }
  return nullptr;
}

// A separator is only remembered when met and written just before the next letter or digit. Runs
// therefore shrink to one blank and trailing ones vanish: " E-mail (2) " becomes "e mail 2".
std::string normalizarTextoAlias(std::string_view texto) {
  const std::string base = comum::chaveSemAcentos(texto);
  std::string saida;
  saida.reserve(base.size());
  bool separar = false;
  for (const char c : base) {
    if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) {
      // While the output is still empty the blank is dropped, which trims the start.
      if (separar && !saida.empty()) saida.push_back(' ');
      separar = false;
      saida.push_back(c);
    } else {
      // Bytes of characters that are still non-ASCII after normalisation land here too, so a
      // multi-byte character acts as one separator.
      separar = true;
    }
  }
  return saida;
}

}  // namespace quarvo::catalogo
