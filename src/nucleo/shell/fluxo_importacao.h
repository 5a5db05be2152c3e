#pragma once
// The import flow of the wizard, as operations both front ends call: choosing a file, opening
// the source, applying a configuration (a template's, or one given to the command line), the
// mapping made on entering the mapping step, and what the simulation and the job are built
// from (contexto de montagem, job data). The window's step screens and the command line drive
// an ImportacaoProvider through exactly these calls.
//
// Threads: each operation says where it runs. "Blocking" ones read files or the store and run
// off the user-interface thread (the screens use emSegundoPlano); they touch no wizard state,
// and their results are written back through the state operations on the UI thread. The state
// operations run on the UI thread, like every change of the ImportacaoProvider.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "nucleo/banco/banco.h"
#include "nucleo/catalogo/catalogo.h"
#include "nucleo/execucao/preparar_job.h"
#include "nucleo/execucao/regras.h"
#include "nucleo/leitura/origem.h"
#include "nucleo/mapeamento/mapeamento_campo.h"
#include "nucleo/shell/importacao_provider.h"
#include "nucleo/validacao/mapeamento_automatico.h"
#include "nucleo/validacao/montagem.h"

namespace quarvo::shell {

// The rows the source step keeps for previews and the mapping suggestions.
inline constexpr std::size_t kLinhasAmostra = 200;

// ---- choosing a file ----

struct OpcoesEscolha {
  std::string formato;     // empty: the format from the file name
  bool listarAbas = true;  // read a workbook's sheet names (a whole read of the file)
};

struct ArquivoEscolhido {
  // New settings: the format, the path, name and size, header line 1, blank lines skipped, and
  // what detection finds merged over them (a fixed-width file gets its suggested layout).
  leitura::ConfigOrigem config;
  std::vector<std::string> abas;          // a workbook's sheet names; empty otherwise
  std::vector<std::string> linhasBrutas;  // the file's first raw lines (layout suggestion)
};

// Blocking: reads the file's information and first bytes (and a workbook whole for its sheet
// names). Throws the host's and the readers' errors with the user's texts; a missing file is
// worded by the host.
ArquivoEscolhido escolherArquivo(const std::string& caminho, const OpcoesEscolha& opcoes = {});

// An option change of the source step: `mudanca` merged over `config`; then a fixed-width
// source without a layout gets the one suggested from `linhasBrutas` (when there are some).
// Pure; any thread.
leitura::ConfigOrigem mudarOpcoes(const leitura::ConfigOrigem& config, const leitura::ConfigOrigem& mudanca,
                                  const std::vector<std::string>& linhasBrutas);

// Only the reading options of `config`: what a template keeps (path, name and size dropped).
// Pure; any thread.
leitura::ConfigOrigem opcoesDeLeitura(leitura::ConfigOrigem config);

// Blocking: the settings of a file read without the source step (the command line): the
// choice's settings, with the format of `opcoes` (or else of `base`) in place of the one of
// the name, then `base`'s reading options (a template's; may be null) and `opcoes` over them
// as one option change. Throws as escolherArquivo.
leitura::ConfigOrigem configSemPassoOrigem(const std::string& caminho, const leitura::ConfigOrigem& opcoes,
                                           const leitura::ConfigOrigem* base = nullptr);

// ---- opening the source ----

struct OrigemAberta {
  std::shared_ptr<leitura::Origem> origem;
  std::vector<leitura::Linha> amostra;  // the first kLinhasAmostra rows
};

// Blocking: opens the source with `config` and reads its sample. Throws ErroLeitura (and the
// host's errors) with the user's texts. The Origem is shared with whoever keeps it.
// With `contarLinhas` the source's facts are taken now (a streamed source counts the file's
// lines on its first info(), a pass over the file), so that info() costs nothing afterwards on
// the UI thread; the command line, which walks every row anyway, lets that walk count them.
// `continuar`, when given, is asked before each costly step: a false answer closes what was
// opened and answers an empty OrigemAberta (a later opening superseded this one).
OrigemAberta abrirOrigem(const leitura::ConfigOrigem& config, bool contarLinhas = false,
                         const std::function<bool()>& continuar = {});

// UI thread: the settings, the opened source and its sample become the state's, and the last
// simulation is dropped (it no longer counts). One notification.
void definirOrigem(ImportacaoProvider& estado, leitura::ConfigOrigem config, OrigemAberta aberta);
// UI thread: opening with `config` failed: the settings stay (the user corrects an option),
// the source and its sample are cleared. One notification.
void origemFalhou(ImportacaoProvider& estado, leitura::ConfigOrigem config);

// ---- applying a configuration ----

// A ConfigImportacao read: each member present only when the configuration holds it in the
// right form (`destino` a text, `origem` an object, `regras` an object, `filtros` and
// `mapeamentos` lists).
struct ConfigImportacaoLida {
  std::optional<std::string> destino;
  std::optional<leitura::ConfigOrigem> origem;  // reading options only
  std::optional<Regras> regras;                 // over the defaults
  std::optional<std::vector<mapeamento::FiltroLinha>> filtros;
  std::optional<nlohmann::ordered_json> mapeamentos;  // as saved: their column names count
};

// Pure; any thread. A non-object reads as an empty configuration. Throws
// execucao::ErroRegras for rules that cannot be read.
ConfigImportacaoLida lerConfigImportacao(const nlohmann::ordered_json& config);

// UI thread: a new import into `destino` (escolherDestino: reset, destination, its landing
// step) with the configuration's rules and filters, its mappings in the pending slot (emptied
// when it has none) and the template recorded (id and name, may be absent). The class and the
// reading options are not restored. One notification; never throws.
void aplicarConfiguracao(ImportacaoProvider& estado, const catalogo::Destino& destino,
                         const ConfigImportacaoLida& config, std::optional<std::int64_t> templateId,
                         std::optional<std::string> templateNome);

// ---- the mapping step ----

struct MapeamentoInicial {
  bool executado = false;   // false: nothing to do (no destination, no headers, or mappings held)
  bool doTemplate = false;  // the pending template mappings gave at least one mapping
  int recuperados = 0;
  int semColuna = 0;
  // "Template aplicado: …" when doTemplate.
  std::optional<std::string> mensagem;
};

// UI thread. On entering the mapping step, when a destination and a source with headers are
// present and no mapping is held: the pending template mappings (if any) are matched to the
// headers by name and the slot emptied; when that gives none, the automatic mapping with the
// destination's learned aliases `aprendidos`. One notification.
MapeamentoInicial mapearAoAbrir(ImportacaoProvider& estado, const validacao::AliasesAprendidos& aprendidos);
// The same, reading the learned aliases from `banco` first (brief). Throws ErroBanco from the
// store with the state untouched.
MapeamentoInicial mapearAoAbrir(ImportacaoProvider& estado, banco::Banco& banco);

// UI thread: every mapping replaced by the automatic mapping of the source's headers and
// sample, with the learned aliases and the default steps of each field; the last simulation is
// dropped. The second form reads the aliases from `banco` first (brief; ErroBanco, state
// untouched).
void remapearAutomaticamente(ImportacaoProvider& estado, const validacao::AliasesAprendidos& aprendidos);
void remapearAutomaticamente(ImportacaoProvider& estado, banco::Banco& banco);

// The automatic mapping of a destination with many fields and a wide file takes longer than a
// frame: a screen copies what it needs on the UI thread (dadosSugestao), computes the
// suggestion on another (sugerirAutomaticamente) and hands it back to the two operations above
// in their forms taking the suggestion, which then only write the state.
struct DadosSugestao {
  std::shared_ptr<const catalogo::Destino> destino;
  std::shared_ptr<leitura::Origem> origem;  // identifies the source the suggestion is for
  std::vector<std::string> cabecalhos;
  std::vector<leitura::Linha> amostra;
};
// UI thread; nullopt without a destination or a source.
std::optional<DadosSugestao> dadosSugestao(const ImportacaoProvider& estado);
// Pure; any thread: the automatic mapping with the learned aliases and each field's default
// steps.
std::vector<mapeamento::Mapeamento> sugerirAutomaticamente(const DadosSugestao& dados,
                                                           const validacao::AliasesAprendidos& aprendidos);
// UI thread: whether `dados` still describes the state's destination and source.
bool sugestaoAtual(const ImportacaoProvider& estado, const DadosSugestao& dados);
// UI thread: mapearAoAbrir and remapearAutomaticamente with `sugestao` as the automatic
// mapping (from sugerirAutomaticamente over the state's current destination and source).
MapeamentoInicial mapearAoAbrir(ImportacaoProvider& estado, std::vector<mapeamento::Mapeamento> sugestao);
void remapearAutomaticamente(ImportacaoProvider& estado, std::vector<mapeamento::Mapeamento> sugestao);

// "Template aplicado: {n} campo(s) recuperado(s)." with ", {k} sem coluna correspondente neste
// arquivo." in place of the full stop when k is above 0. Pure.
std::string mensagemTemplateAplicado(int recuperados, int semColuna);

// ---- simulation and job ----

// The contexto de montagem of the state with its own copy of the destination, so that it
// stands alone: a screen's simulation keeps it while the wizard moves on. Copies and moves keep
// `contexto.destino` pointing at `destino`.
struct MontagemDoEstado {
  std::shared_ptr<const catalogo::Destino> destino;
  validacao::ContextoMontagem contexto;
};

// UI thread (reads the state); the result may then be read on any thread. The open source's
// headers, the mappings and filters, the lookups, the class under the destination's class
// field and the rule aplicarCorrecoes. Requires a destination and a source.
MontagemDoEstado contextoMontagem(const ImportacaoProvider& estado);

// Who runs the import: the signed-in session's tenant and user.
struct AutorJob {
  std::int64_t tenantId = 0;
  std::optional<std::string> tenantNome;
  std::optional<std::string> usuarioNome;
};

// UI thread (reads the state); pure otherwise. The job record's data: the destination's key and
// name, the tenant and user, the class, the rules' write mode, the template, the source file
// (name, absolute path, size, hash) and the job's configuration (configJob). Requires a
// destination and an open source.
execucao::DadosJob dadosJob(const ImportacaoProvider& estado, const AutorJob& autor);

}  // namespace quarvo::shell
