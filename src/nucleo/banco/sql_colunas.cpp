/*
 * Builds the text of a one-row UPDATE from column names chosen at run time, keeping the values
 * apart to be bound.
 */
#include "nucleo/banco/sql_colunas.h"

#include "nucleo/banco/banco.h"
#include "nucleo/banco/esquema.h"

namespace quarvo::banco::detalhe {

std::pair<std::string, std::vector<Valor>> atualizacaoPorColunas(std::string_view tabela,
                                                                 const Campos& campos, const Campos& extras) {
  // A placeholder cannot stand for a column name, so names from both lists must pass this check
  // before any is joined to the text.
  for (const auto* lista : {&campos, &extras})
    for (const auto& [coluna, valor] : *lista)
      if (!ehColuna(tabela, coluna))
        throw ErroBanco("Coluna desconhecida na tabela " + std::string(tabela) + ": " + coluna);
  std::string sql = "UPDATE " + std::string(tabela) + " SET ";
  std::vector<Valor> valores;
  // The extra slot is for the id the caller appends.
  valores.reserve(campos.size() + extras.size() + 1);
  // Shared by both lists: one field `nome` plus the extra `atualizado_em` gives "nome = ?,
  // atualizado_em = ?".
  bool primeiro = true;
  for (const auto* lista : {&campos, &extras})
    for (const auto& [coluna, valor] : *lista) {
      if (!primeiro) sql += ", ";
      primeiro = false;
      sql += coluna;
      sql += " = ?";
      valores.push_back(valor);
    }
  sql += " WHERE id = ?";
  return {std::move(sql), std::move(valores)};
}

}  // namespace quarvo::banco::detalhe
