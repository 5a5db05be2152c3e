#pragma once
// Delimited text sources ("csv", "txt_delimitado" and any unknown formato). Blocking; any
// thread.
#include <memory>

#include "nucleo/leitura/origem.h"

namespace quarvo::leitura {

// Opens a delimited source (through lerOrigem). With a path: streamed (origem em fluxo,
// estimated totalLinhas counting lines); the data area is the lines after the header line and
// pularApos lines, up to the last pularFim lines; rows are records (quoted line breaks join
// lines) split into cells, empty rows dropped unless ignorarVazias is false. Without a path:
// content mode, parsed whole (origem em memória, exact totalLinhas). Throws ErroLeitura.
std::unique_ptr<Origem> abrirOrigemDelimitada(const ConfigOrigem& config);

}  // namespace quarvo::leitura
