#pragma once
// The destination catalog: every kind of record the importer can load (Destino), its fields
// (Campo) and its platform paths (Endpoints), plus the operations the destination picker, the
// model spreadsheet, mapping, validation and the engine use on it.
//
// Threads and ownership: the built-in catalog is parsed once, on first use, and is read-only
// afterwards; any thread may read it at the same time. Pointers to Destinos handed out by
// these functions point into the list they were given (for the built-in catalog: valid for the
// life of the process).
#include <cstddef>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace quarvo::catalogo {

// Platform paths of one destination. `criar` always exists; a switched-off path is absent.
struct Endpoints {
  std::string criar;
  std::optional<std::string> lote;
  std::optional<std::string> buscar;
  std::optional<std::string> valores;
  std::optional<std::string> atualizar;  // ":id" stands for the record's id
  std::optional<std::string> excluir;    // ":id" stands for the record's id
};

// Switches of endpointsPadrao: false turns a path off (true = the path exists).
struct ChavesEndpoints {
  bool lote = true;
  bool buscar = true;
  bool valores = true;
  bool atualizar = true;
  bool excluir = true;
};

// Class scope of a destination: `turma` is "obrigatorio" or "opcional"; `campoTurma` is the
// payload field that receives the chosen class's id.
struct EscopoTurma {
  std::string turma;
  std::string campoTurma;
};

// A field whose value refers to an existing record, resolved through the lookups source
// `fonte`; `escopo` "turma" restricts it to the chosen class.
struct LookupCampo {
  std::string fonte;
  std::optional<std::string> escopo;
};

struct Campo {
  std::string campo;   // key of the member in the payload
  std::string rotulo;  // label, and the model spreadsheet's column header
  std::string tipo;    // "texto", "inteiro", "cpf", ... (see tiposCampo())
  bool obrigatorio = false;
  std::vector<std::string> aliases;  // other column names that denote the field
  std::optional<int> tamanhoMax;     // maximum length in UTF-16 code units
  std::optional<double> min;
  std::optional<double> max;
  std::optional<std::string> ajuda;
  bool auxiliar = false;  // only locates a related record; never put into the payload
  bool sensivel = false;  // personal or sensitive data; informative
  std::optional<std::string> grupoUi;
  std::optional<nlohmann::ordered_json> padrao;  // text, number or boolean
  std::vector<std::string> enumValores;          // empty = none
  std::optional<LookupCampo> lookup;
  std::optional<std::string> regex;
};

struct Destino {
  std::string chave;
  std::string nome;
  std::string grupo;  // module
  std::string descricao;
  std::string nivel;  // "completo" or "basico"
  Endpoints endpoints;
  std::optional<EscopoTurma> escopo;
  // Alternative natural keys in order of preference; empty = the destination has none.
  std::vector<std::vector<std::string>> chavesNaturais;
  std::vector<Campo> campos;
  std::optional<std::string> aviso;
  std::optional<std::string> estrategia;

  // The field with key `chave` (compared exactly), or nullptr.
  const Campo* campo(std::string_view chave) const;
};

struct Catalogo {
  std::string versao;
  std::string geradoEm;
  std::vector<Destino> destinos;
};

struct GrupoCatalogo {
  std::string grupo;
  std::vector<const Destino*> destinos;
};

struct EstatisticasCatalogo {
  std::size_t destinos = 0;
  std::size_t completos = 0;
  std::size_t basicos = 0;
  std::size_t modulos = 0;
  std::size_t campos = 0;
};

// The built-in catalog, parsed from the data compiled into the program on the first call
// (thread-safe); read-only and alive until the process ends. A damaged embedded file is a
// build fault: the first call throws std::runtime_error naming the problem.
const Catalogo& catalogoEmbutido();

// Parses the embedded catalog anew, as catalogoEmbutido() does on its first call; for
// measuring and checking that load. Any thread; the caller owns the result.
Catalogo lerCatalogoEmbutido();

// The module names in picker order ("Formatura" … "Formação de Preço").
std::span<const std::string_view> ordemModulos();

// The field types of the catalog vocabulary, in the documented order.
std::span<const std::string_view> tiposCampo();

// The Destino with that key, or nullptr. Pure; any thread.
const Destino* destinoPorChave(std::span<const Destino> destinos, std::string_view chave);
const Destino* destinoPorChave(const Catalogo& catalogo, std::string_view chave);

// Groups for the picker: modules in module order (unknown modules after all known ones, in
// order of first appearance); inside one, "completo" entries first, then by `nome` in pt-BR
// collation. Pure; any thread.
std::vector<GrupoCatalogo> agruparCatalogo(std::span<const Destino* const> destinos);
std::vector<GrupoCatalogo> agruparCatalogo(std::span<const Destino> destinos);

// The Destinos matching the search text, in the order given: name, module, description or a
// field label contains it (accents and case ignored), or a field key contains it as is.
// An empty (or blank) search returns every Destino. Pure; any thread.
std::vector<const Destino*> filtrarCatalogo(std::span<const Destino> destinos, std::string_view busca);
std::vector<const Destino*> filtrarCatalogo(const Catalogo& catalogo, std::string_view busca);

EstatisticasCatalogo estatisticasCatalogo(std::span<const Destino> destinos);
EstatisticasCatalogo estatisticasCatalogo(const Catalogo& catalogo);

// Paths of destination `chave` under "/api/admin/importador/{chave}"; `valores` is also off
// whenever `atualizar` is off.
Endpoints endpointsPadrao(std::string_view chave, const ChavesEndpoints& chaves = {});

// The natural key that identifies a row: the first alternative of `chavesNaturais` whose
// fields all have a value according to `temValor` (the caller counts the class scope's
// `campoTurma` as filled when a class is chosen); nullptr when none applies. Pure.
const std::vector<std::string>* alternativaChaveNatural(
    const Destino& destino, const std::function<bool(std::string_view campo)>& temValor);

// Column-name normalisation shared with automatic mapping: accents removed (NFD minus
// U+0300–U+036F), lower case, every run of characters other than a–z and 0–9 turned into one
// blank, trimmed. "E-mail" -> "e mail", "data_nascimento" -> "data nascimento".
std::string normalizarTextoAlias(std::string_view texto);

// JSON forms, keys in the catalog's documented order; absent optional members are left out
// (`auxiliar` and `sensivel` only when true).
nlohmann::ordered_json paraJson(const Endpoints& endpoints);
nlohmann::ordered_json paraJson(const Campo& campo);
nlohmann::ordered_json paraJson(const Destino& destino);
nlohmann::ordered_json paraJson(const Catalogo& catalogo);

// Reading the JSON forms back. Throws std::runtime_error with a Portuguese message naming the
// member when a required member is missing or has the wrong type.
Endpoints endpointsDeJson(const nlohmann::ordered_json& j);
Campo campoDeJson(const nlohmann::ordered_json& j);
Destino destinoDeJson(const nlohmann::ordered_json& j);
Catalogo catalogoDeJson(const nlohmann::ordered_json& j);

}  // namespace quarvo::catalogo
