#pragma once
// Column names the user mapped by hand, per Destino (table `aliases_aprendidos`). Any thread
// (see banco.h); failures throw ErroBanco with SQLite's text.
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "nucleo/banco/banco.h"

namespace quarvo::banco {

// Records that `coluna` (trimmed and lower-cased) was mapped to `campo` for `destino`: a new
// pair starts with ocorrencias 1; an existing pair takes the new field, one more occurrence
// and a new atualizado_em. Nothing happens when the header or the field is empty.
void aprenderAlias(Banco& banco, const std::string& destino, const std::string& coluna,
                   const std::string& campo);

// The Destino's learned map from column (as stored) to field.
std::map<std::string, std::string> carregarAliases(Banco& banco, const std::string& destino);

// The same pairs (column as stored, field) ordered by atualizado_em, oldest first, so a
// caller that lets later entries win prefers the most recent pick.
std::vector<std::pair<std::string, std::string>> carregarAliasesPorData(Banco& banco,
                                                                        const std::string& destino);

}  // namespace quarvo::banco
