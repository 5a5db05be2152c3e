#pragma once
// Fixed-width text sources ("txt_posicional"): every field at fixed character positions of
// the line, from a layout of named fields; an optional filter keeps one record type. Pure
// functions except the reader, which blocks; any thread.
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "nucleo/leitura/origem.h"

namespace quarvo::leitura {

// Opens a fixed-width source (through lerOrigem). Headers are the layout's names; the lines
// before the data (linhaCabecalho, default 0, plus pularApos) and the last pularFim lines are
// not data; lines failing the record filter, and blank lines unless ignorarVazias is false,
// are not rows. With a path: streamed; without: content mode. Throws ErroLeitura ("Defina o
// layout de colunas do arquivo posicional.", "Nenhum arquivo informado.", the host's text).
std::unique_ptr<Origem> abrirOrigemPosicional(const ConfigOrigem& config);

// One text per field: the characters (UTF-16 code units) from inicio for tamanho, possibly
// fewer or none at the line's end; trimmed unless trim is false; with decimaisImplicitas d > 0
// an integer such as 0000012345 becomes 123,45 (d = 2).
std::vector<std::string> cortarLinha(std::string_view linha, const std::vector<ColunaPosicional>& layout);
// Same, into `destino` (its storage reused).
void cortarLinha(std::string_view linha, const std::vector<ColunaPosicional>& layout, Linha& destino);

// True without a filter; otherwise the filter's characters of the line, trimmed, must equal
// its valor trimmed.
bool passaFiltroRegistro(std::string_view linha, const std::optional<FiltroRegistro>& filtro);

// A layout guessed from the first lines: columns separated by a blank (U+0020) position in
// every non-blank line (at most 200 lines), named "Campo {n}", at most `maximo` fields.
std::vector<ColunaPosicional> sugerirLayout(const std::vector<std::string>& linhas, std::size_t maximo = 60);

}  // namespace quarvo::leitura
