#pragma once
// The mapping step's rules, shared by the window and the command line (opening the step and
// remapping are fluxo_importacao's mapearAoAbrir and remapearAutomaticamente): choosing a
// column for a field, which fields the table lists and in what order, the step's counts, a
// column's sample, the field editor's fresh sources and its preview.
//
// Threads: functions taking an ImportacaoProvider& change or read the wizard state and run
// where it lives (the UI thread in the window); the others are pure, any thread.
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "nucleo/catalogo/catalogo.h"
#include "nucleo/leitura/origem.h"
#include "nucleo/mapeamento/mapeamento_campo.h"
#include "nucleo/shell/importacao_provider.h"
#include "nucleo/validacao/mapeamento_automatico.h"

namespace quarvo::shell {

// A choice in a field's column selector: nullopt (" não importar ") removes the field's
// mapping; a position sets the source to that column, clears the confidence, activates the
// mapping and keeps its steps, or gives it the field type's default chain when it has none.
// Answers the header to record as a learned alias (nullopt when there is none to record).
std::optional<std::string> escolherColuna(ImportacaoProvider& estado, const std::string& campo,
                                          std::optional<int> indice);

// The field's mapping (the first one for it, as atualizarMapeamento edits it), or nullptr.
const mapeamento::Mapeamento* mapeamentoDoCampo(std::span<const mapeamento::Mapeamento> mapeamentos,
                                                std::string_view campo);
// Active and of a kind other than "vazio".
bool temOrigem(const mapeamento::Mapeamento* m);

// The mapping table's rows: the destination's fields but optional auxiliary ones; with a
// filter text, those whose label (lower case) or key contains it trimmed and lower-cased;
// with `soNaoMapeados`, those without an active mapping of a kind other than "vazio".
// Required first, then those with any mapping, otherwise catalog order. Pointers into `destino`.
std::vector<const catalogo::Campo*> camposListados(const catalogo::Destino& destino,
                                                   std::span<const mapeamento::Mapeamento> mapeamentos,
                                                   std::string_view filtro, bool soNaoMapeados);

struct ContagemMapeamento {
  int mapeados = 0;                                // active mappings of a kind other than "vazio"
  int total = 0;                                   // every field, auxiliary ones included
  int pendentes = 0;                               // required fields without a default lacking a source
  std::vector<std::string> obrigatoriosSemOrigem;  // their labels, catalog order
};
ContagemMapeamento contarMapeamento(const catalogo::Destino& destino,
                                    std::span<const mapeamento::Mapeamento> mapeamentos);

// The first non-blank cell of the column among the first 3 sample rows ("" when none).
std::string amostraDaColuna(std::span<const leitura::Linha> amostra, int indice);

// The fresh source the field editor puts in place when its kind is chosen.
mapeamento::OrigemMapeamento origemNova(std::string_view tipo);

// The seven source kinds in the editor's order with their labels, and the short tag the
// mapping table shows for kinds other than "coluna" and "vazio" (empty for those two).
struct TipoOrigem {
  std::string_view tipo;
  std::string_view rotulo;
  std::string_view etiqueta;
};
std::span<const TipoOrigem> tiposOrigem();

// The editor's preview: the source evaluated on the first 60 sample rows (rows where it fails
// skipped), up to 4 distinct non-empty values in row order, each with its chain result
// normalised by the field's type (the chain result alone without a field).
std::vector<std::pair<std::string, std::string>> previaCampo(const mapeamento::Mapeamento& mapeamento,
                                                             const catalogo::Campo* campo,
                                                             std::span<const leitura::Linha> amostra,
                                                             std::span<const std::string> cabecalhos);

}  // namespace quarvo::shell
