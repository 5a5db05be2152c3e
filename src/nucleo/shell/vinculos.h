#pragma once
// Links of sheet values to records that already exist on the platform ("De → Para"): which
// fields need them, the distinct values of the sample that each such field receives, and the
// automatic linking by name similarity. The window's links step and the command line use the
// same functions.
//
// Threads: pure functions of their arguments (any thread), except vincularCamposSemEntrada,
// which changes the wizard state and so runs where that state lives.
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "nucleo/api/catalogo_servidor.h"
#include "nucleo/catalogo/catalogo.h"
#include "nucleo/leitura/origem.h"
#include "nucleo/mapeamento/mapeamento_campo.h"
#include "nucleo/shell/importacao_provider.h"

namespace quarvo::shell {

// Scores at or above this link a value to a record on their own.
inline constexpr double kLimiarVinculo = 0.88;

// A field's links: chaveLookup of a sheet value -> the record's id as text.
using VinculosCampo = Lookups::mapped_type;

// The destination's fields that have a `lookup` and an active mapping, in catalog order.
// Pointers into `destino`.
std::vector<const catalogo::Campo*> camposVinculo(const catalogo::Destino& destino,
                                                  std::span<const mapeamento::Mapeamento> mapeamentos);

struct ValorAmostra {
  std::string valor;     // as the row assembly makes it (chain, type normalisation, trimmed)
  std::string chave;     // chaveLookup of the value
  long long linhas = 0;  // sample rows in which it occurs
  bool operator==(const ValorAmostra&) const = default;
};

// The distinct non-empty values the field's mapping gives over the sample rows (its source,
// its chain, the field type's normalisation, trimmed; never the value table), most frequent
// first, ties in order of first appearance. Rows whose source fails (a broken formula) are
// skipped. Values with the same chaveLookup count as one (the first spelling is shown).
std::vector<ValorAmostra> valoresDistintos(const mapeamento::Mapeamento& mapeamento,
                                           const catalogo::Campo& campo,
                                           std::span<const leitura::Linha> amostra,
                                           std::span<const std::string> cabecalhos);

// A record id as the row assembly writes it: a text as it is, a number in its shortest
// decimal form; anything else (null, objects) gives nullopt and cannot be linked.
std::optional<std::string> idComoTexto(const nlohmann::ordered_json& id);

// Records with their labels already normalised (normalizarColuna), so that linking many
// values compares without normalising every label again.
struct RegistrosVinculo {
  std::vector<api::RegistroLookup> registros;
  std::vector<std::string> rotulosNormalizados;
};
RegistrosVinculo prepararRegistros(std::vector<api::RegistroLookup> registros);

// Automatic linking of one field: starting from `atuais`, each value is linked to the record
// whose normalised label is most similar to the normalised value (the first on ties) when that
// score reaches kLimiarVinculo, replacing an earlier link of that value; other values keep
// what they had. Records without a usable id are never chosen.
VinculosCampo vincularAutomaticamente(VinculosCampo atuais, std::span<const ValorAmostra> valores,
                                      const RegistrosVinculo& registros);

// What entering the links step does once the records are loaded: every link field without an
// entry in `lookups` that has at least one record is linked automatically over the sample;
// fields that already have links (even an empty set) are left as they are. One notification.
// `registros`: field key -> its loaded records. UI thread (changes the state).
using RegistrosPorCampo = std::map<std::string, RegistrosVinculo, std::less<>>;
void vincularCamposSemEntrada(ImportacaoProvider& estado, const RegistrosPorCampo& registros);
// The same on copies of what it reads, answering the new lookups (any thread, so that linking
// many records never holds the UI thread).
Lookups vinculosDeEntrada(const catalogo::Destino& destino,
                          std::span<const mapeamento::Mapeamento> mapeamentos,
                          std::span<const leitura::Linha> amostra, std::span<const std::string> cabecalhos,
                          Lookups lookups, const RegistrosPorCampo& registros);

// The records of every link field of the state's current mappings, asked of the platform
// (restricted to the chosen class when the field's lookup has escopo "turma"); a failed call
// gives no records for that field. Blocks for one request per field; any thread, given a copy
// of what it reads: the destination, mappings and class id.
RegistrosPorCampo carregarRegistrosVinculo(const catalogo::Destino& destino,
                                           std::span<const mapeamento::Mapeamento> mapeamentos,
                                           const std::optional<std::int64_t>& turmaId,
                                           const api::ClienteApi& cliente);

// Entering the links step in one blocking call, for a front end without a UI thread (the
// command line): the records of the link fields asked of the platform, then
// vincularCamposSemEntrada. Nothing is asked when the mappings have no link field.
void vincularPelaPlataforma(ImportacaoProvider& estado, const api::ClienteApi& cliente);

}  // namespace quarvo::shell
