#pragma once
// Editing a fixed-width layout by its boundaries, as the layout editor's ruler does: a
// boundary is a character column (0-based, between characters x - 1 and x) where some field
// begins or ends. Adding one inside a field splits the field there; moving one moves every
// field edge that sits on it; removing one between two touching fields joins them. Pure
// functions; any thread.
#include <cstdint>
#include <optional>
#include <vector>

#include "nucleo/leitura/origem.h"

namespace quarvo::leitura {

// Every column where a field begins or ends, ascending, without repeats.
std::vector<std::int64_t> fronteirasDoLayout(const std::vector<ColunaPosicional>& layout);

// "Campo {n}" with the smallest n from layout.size() + 1 up that no field is named yet.
std::string nomeNovoCampo(const std::vector<ColunaPosicional>& layout);

// A boundary at column x. Inside a field (after its first character, before its end) the
// first such field is cut there and its second part becomes a new field right after it
// (nomeNovoCampo, trim as the field, no implied decimals). Outside every field a new field
// begins at x and runs to the next boundary, or to `largura` (the longest line) when none
// follows, placed among the fields by its start. Answers false, layout unchanged, when x is
// already a boundary, x < 0, or no character lies between x and where the new field would end.
bool adicionarFronteira(std::vector<ColunaPosicional>& layout, std::int64_t x, std::int64_t largura);

// Moves the boundary at column `de` towards `para`: fields beginning at `de` begin there (their
// end stays), fields ending at `de` end there (their start stays). The move stops where a field
// would be left without characters or would begin before column 0. Answers the column the
// boundary reached (`de` when nothing moved or `de` is no boundary).
std::int64_t moverFronteira(std::vector<ColunaPosicional>& layout, std::int64_t de, std::int64_t para);

// Joins the field ending at x with the field beginning at x (the first of each), keeping the
// first's name and options. Answers false, layout unchanged, when no two fields touch at x.
bool removerFronteira(std::vector<ColunaPosicional>& layout, std::int64_t x);

}  // namespace quarvo::leitura
