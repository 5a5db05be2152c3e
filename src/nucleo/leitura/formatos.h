#pragma once
// The source formats, the file extensions that lead to them and the encodings offered to the
// user. Pure functions and constant tables, any thread.
#include <string>
#include <string_view>
#include <vector>

namespace quarvo::leitura {

struct OpcaoTexto {
  const char* valor;
  const char* rotulo;
};

// The six formats with the label the source step shows, in menu order.
const std::vector<OpcaoTexto>& formatos();
// The encodings offered; the empty value asks for detection.
const std::vector<OpcaoTexto>& encodingsOferecidos();
// Every extension the open-file dialog offers, in order, without repeats.
const std::vector<std::string>& extensoesAceitas();

// The formato for a file name: spreadsheet extensions -> "planilha", csv -> "csv",
// jsonl/ndjson -> "jsonl", json -> "json", anything else -> "txt_delimitado". Fixed width is
// never chosen from the name.
std::string formatoPorExtensao(std::string_view nome);

// The file name from a path: the part after the last slash or backslash.
std::string nomeDoCaminho(std::string_view caminho);

}  // namespace quarvo::leitura
