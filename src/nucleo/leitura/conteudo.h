#pragma once
// Content mode: sources whose bytes are already in memory (not read from a path). Decoding
// the whole content and splitting it into lines, shared by the text readers. Pure functions,
// any thread.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "nucleo/leitura/origem.h"

namespace quarvo::leitura {

// Content above this size is refused in content mode (40 MB).
inline constexpr std::uint64_t kLimiteConteudo = 41943040;

// The encoding of in-memory bytes: a byte-order mark gives "utf-8", "utf-16le" or "utf-16be";
// otherwise "utf-8" when the first 65,536 bytes are strict UTF-8 (a character cut by that
// limit does not count against it), else "windows-1252".
std::string detectarEncoding(std::string_view bytes);

// The content of the ConfigOrigem's `arquivo`, decoded with the configured encoding or, when
// none (or an unknown label), the detected one; a leading U+FEFF removed; undecodable bytes as
// U+FFFD. `encodingUsado` receives the encoding (the configured label as given, or the
// detected name). Throws ErroLeitura "Nenhum arquivo informado." without content, and the
// 40 MB message when `comLimite` and the content is larger.
std::string decodificarConteudo(const ConfigOrigem& config, bool comLimite, std::string& encodingUsado);

// Lines of a text: split at LF, a CR right before it dropped; a line break at the very end
// starts no further line, so "" has no lines. The views point into `texto`.
std::vector<std::string_view> dividirLinhas(std::string_view texto);

}  // namespace quarvo::leitura
