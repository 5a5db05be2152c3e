#pragma once
// What runs when a file is chosen: its first lines, the look of a fixed-width file, the
// delimiter and the header line. Pure functions except amostraDeLinhas and
// detectarConfigOrigem, which read the file's start (blocking). Any thread.
#include <string>
#include <vector>

#include "nucleo/leitura/origem.h"

namespace quarvo::leitura {

// The first (at most 50) lines of the file as raw text, from its first 16,384 bytes (the
// last line may be cut short). Streamed: the host's raw sample with its own encoding
// detection. Content: decoded with the configured or detected encoding. Neither: empty.
// Throws ErroLeitura with the host's text when the file cannot be read.
std::vector<std::string> amostraDeLinhas(const ConfigOrigem& config);

// The delimiter among ";", ",", tab and "|" whose count outside double quotes is highest and
// steadiest over the first 30 non-blank lines; ";" when none stands out.
std::string detectarDelimitador(const std::vector<std::string>& linhas);

// The 1-based number of the header line among `linhas` (blank lines counted in the number
// but not scored); 1 when no line qualifies.
long long detectarCabecalho(const std::vector<std::string>& linhas, const std::string& delimitador);

// True when the lines look fixed-width: no delimiter with a steady count and lines of nearly
// equal length.
bool pareceLarguraFixa(const std::vector<std::string>& linhas);

// The settings detection adds to a freshly chosen file (formato already from the name):
// linhaCabecalho for spreadsheets and JSON; for text, either fixed width (formato,
// colunasPosicionais, linhaCabecalho 0) or the delimiter and the header line. The caller
// merges the answer with mesclarConfigOrigem. Throws ErroLeitura as amostraDeLinhas.
ConfigOrigem detectarConfigOrigem(const ConfigOrigem& config);

}  // namespace quarvo::leitura
