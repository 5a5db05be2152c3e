#pragma once
// JSON and JSON Lines sources: parsed in document order (simdjson on demand), each record
// flattened into columns named by its path (end.cidade, itens[0].nome), the headers in order
// of first appearance. The rows are held in memory. Blocking; any thread.
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "nucleo/leitura/origem.h"

namespace quarvo::leitura {

// Opens a "json" or "jsonl" source (through lerOrigem). Streamed "json" reads the whole text
// through the host (its size limit applies); "jsonl" reads line by line, so a big file needs
// no whole-text read. Lines of JSON Lines that do not parse are skipped. Throws ErroLeitura
// ("JSON inválido: ...", "Nenhum array de registros encontrado. ...", "Nenhum arquivo
// informado.", or the host's text). The caller owns the Origem; fechar releases the rows.
std::unique_ptr<Origem> abrirOrigemJson(const ConfigOrigem& config);

// One JSON value flattened into (column, text) pairs in document order: objects by member
// (prefix.name), arrays of scalars joined by ", ", other arrays by element (prefix[i]), true and
// false as "Sim" and "Não", numbers in their shortest form, null as "" (nothing at the top).
// A later duplicate of a column replaces its text in place. Throws ErroLeitura "JSON inválido:
// ..." when the text does not parse or nests deeper than 1,000 levels.
std::vector<std::pair<std::string, std::string>> achatarRegistro(std::string_view json);

// The array of records in a JSON text: with a dot-separated path, the value it leads to when
// that is an array; without one, the top-level array, or else the longest member array of the
// top-level object whose first element is an object (the first of equally long ones).
// Answers the route to it (member names or element indexes from the top; empty for the
// top-level array), or nullopt when there is none. Throws ErroLeitura "JSON inválido: ...".
std::optional<std::vector<std::string>> localizarArray(std::string_view json, std::string_view caminhoArray);

namespace detalhe {
// The two ways a JSON Lines line is flattened: the DOM parse the reader tries first, and the
// on-demand walk it falls back to for a line the DOM parse refuses. Pairs as the reader
// records them (duplicates kept); nullopt when that way refuses the line. For tests, which
// check the two agree. Pure, any thread.
enum class CaminhoJson { Dom, SobDemanda };
std::optional<std::vector<std::pair<std::string, std::string>>> achatarLinhaJson(std::string_view linha,
                                                                                 CaminhoJson caminho);
}  // namespace detalhe

}  // namespace quarvo::leitura
