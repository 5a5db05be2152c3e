#pragma once
// ConfigImportacao (what a template stores), applying a saved template to the wizard state,
// saving the state as a template, and the save dialog's default name. UI thread (they change
// or read the wizard state); the store calls block briefly on its connection.
#include <cstdint>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "nucleo/banco/banco.h"
#include "nucleo/banco/registros.h"
#include "nucleo/shell/importacao_provider.h"

namespace quarvo::shell {

// The ConfigImportacao of the current state: destino, origem (reading options only, unset ones
// left out; null without source settings), mapeamentos with `nomeColuna`/`nomesColunas` taken
// from the open source's headers, filtros and regras.
nlohmann::ordered_json serializarConfig(const ImportacaoProvider& estado);

// Applies the template row: false (state untouched) when its destination is not in the state's
// catalog. Otherwise reads the rules (ErroRegras for an unknown value) and counts the use in
// `banco` (a store failure throws ErroBanco), both with the state untouched; then resets the
// state, chooses the destination, records the template, takes its rules over the defaults and
// its filters, fills the pending mappings slot and lands on the step of destinoEscolhido. One
// notification.
bool aplicarTemplate(ImportacaoProvider& estado, const banco::Template& modelo, banco::Banco& banco);

// The saved template named by `idOuNome`: the one with that id when the text is a whole
// number and such a template exists, else the one with exactly that name (the most used when
// several share it). nullopt when none matches. Reads the store (ErroBanco).
std::optional<banco::Template> buscarTemplate(banco::Banco& banco, const std::string& idOuNome);

// Why the template was not applied: its destination left the catalog.
std::string mensagemTemplateForaDoCatalogo(const banco::Template& modelo);

// Applies the template named by `idOuNome` (buscarTemplate, then aplicarTemplate). Answers
// nullopt when applied, else why not, with the wizard unchanged: "Este template não existe
// mais." or the destination that left the catalog. Store and rules failures throw as
// aplicarTemplate does, the wizard unchanged.
std::optional<std::string> aplicarTemplateSalvo(ImportacaoProvider& estado, banco::Banco& banco,
                                                const std::string& idOuNome);

// A saved configuration's mappings matched to a new file's headers by the column names they
// carry (`nomeColuna`, `nomesColunas`): positions in the saved file mean nothing in another.
struct MapeamentosCasados {
  std::vector<mapeamento::Mapeamento> mapeamentos;
  int semColuna = 0;  // mappings dropped because no header of this file matched
};
// `lista` is the configuration's `mapeamentos` JSON. Headers are compared trimmed and in lower
// case; with repeated headers the later column wins. A "coluna" mapping takes the position of
// its `nomeColuna` (dropped when it is null or matches nothing); a "concat" with `nomesColunas`
// keeps the positions of the names that match (dropped when none does); every other kind, and
// a mapping without those keys (a hand-written list), is taken as saved. Pure; any thread.
MapeamentosCasados casarMapeamentos(const nlohmann::ordered_json& lista,
                                    const std::vector<std::string>& cabecalhos);

// What salvarTemplateAssistente writes, for a caller that writes it elsewhere (a screen saves
// off its thread, then records the template with definirTemplate(id, dados.nome)). `nome` and
// `descricao` are trimmed; an empty description becomes null; `id` is the state's templateId.
// Throws std::invalid_argument without a destination or with a blank name. Reads the state only.
banco::DadosTemplate dadosTemplateAssistente(const ImportacaoProvider& estado, const std::string& nome,
                                             const std::string& descricao,
                                             std::optional<std::int64_t> tenantId);

// Saves the state as a template (updating the one in templateId, if any) and records it in the
// state. `nome` and `descricao` are trimmed; an empty description is stored as null. Throws
// std::invalid_argument without a destination or with a blank name, ErroBanco on a store
// failure; in both cases the state does not change. Answers the template's id.
std::int64_t salvarTemplateAssistente(ImportacaoProvider& estado, banco::Banco& banco,
                                      const std::string& nome, const std::string& descricao,
                                      std::optional<std::int64_t> tenantId);

// The save dialog's prefilled name: templateNome, or the destination's name ("Importação"
// without one), two blanks and the source file name, trimmed.
std::string nomeTemplatePadrao(const ImportacaoProvider& estado);

}  // namespace quarvo::shell
