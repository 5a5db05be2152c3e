#pragma once
// Internal to the store: an UPDATE by named columns, the one place where names given by a
// caller reach statement text. Every name is checked against the schema's fixed list first.
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "nucleo/banco/valor.h"

namespace quarvo::banco::detalhe {

// "UPDATE {tabela} SET c1 = ?, c2 = ?[, extras...] WHERE id = ?" and the values in the same
// order, without the id (the caller appends it). `extras` are further assignments of the
// store's own (e.g. {"atualizado_em", now}). Throws ErroBanco naming the first column that is
// not a column of the table, before building anything.
std::pair<std::string, std::vector<Valor>> atualizacaoPorColunas(std::string_view tabela,
                                                                 const Campos& campos, const Campos& extras);

}  // namespace quarvo::banco::detalhe
