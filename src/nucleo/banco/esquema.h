#pragma once
// The schema of the local store, which is also its on-disk format: the fixed list of
// statements run in order on every open (each idempotent), and the tables' column names, the
// only names the store ever composes into statement text. Constant data, any thread.
#include <span>
#include <string_view>

namespace quarvo::banco {

// The three pragmas run before the migration list, in this order.
std::span<const std::string_view> pragmasAbertura();

// Every CREATE TABLE / CREATE INDEX IF NOT EXISTS, in the order they run.
std::span<const std::string_view> migracoes();

// A column added to a table after it first shipped. ALTER TABLE ADD COLUMN cannot say
// IF NOT EXISTS, so the opening adds each one only when the table lacks it.
struct ColunaAcrescentada {
  std::string_view tabela;
  std::string_view coluna;
  std::string_view tipo;
};
std::span<const ColunaAcrescentada> colunasAcrescentadas();

// The columns of a table of the schema, in table order; empty for an unknown table.
std::span<const std::string_view> colunasDaTabela(std::string_view tabela);

bool ehColuna(std::string_view tabela, std::string_view coluna);

}  // namespace quarvo::banco
