#pragma once
// Text encodings by the labels and canonical names of the WHATWG Encoding Standard ("UTF-8",
// "UTF-16LE", "UTF-16BE", "windows-1252", "ISO-8859-2", ...). Pure functions, any thread.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace quarvo::host {

// The canonical name for a label (blanks, tabs, CR, LF and FF around it and ASCII case
// ignored), or nullopt for a label the standard does not know.
std::optional<std::string> encodingPorRotulo(std::string_view rotulo);

// The encoding of a byte sample: a known label wins; else a byte-order mark; else strict
// UTF-8 (ASCII included); else a statistical guess, where a guess of UTF-8 reads as windows-1252.
// amostraParcial: the sample is the start of a longer file, so a character cut by the end of
// the sample does not make UTF-8 text look invalid.
std::string escolherEncoding(std::string_view amostra, std::optional<std::string_view> rotulo,
                             bool amostraParcial = false);

// True when the bytes begin with a UTF-8, UTF-16LE or UTF-16BE byte-order mark.
bool temBom(std::string_view bytes);

// The encoding named by the byte-order mark at the start of the bytes ("UTF-8", "UTF-16LE",
// "UTF-16BE"), or nullopt; *tamanho receives the mark's length when given.
std::optional<std::string> encodingDoBom(std::string_view bytes, std::size_t* tamanho = nullptr);

// Decodes a byte run to UTF-8: a byte-order mark at the start wins over the encoding given
// and is removed; invalid sequences become U+FFFD; U+FEFF at the start of the text removed.
// An unknown encoding name decodes as windows-1252. Never fails.
std::string decodificar(std::string_view bytes, std::string_view encoding);

// decodificar() in place: `texto` holds the bytes on entry and the text on return. Text that
// is already what decoding would give (valid UTF-8 read as UTF-8, ASCII read as windows-1252)
// is left as it is, with no copy: the hot path of line reading.
void decodificarNoLugar(std::string& texto, std::string_view encoding);

// The bytes as UTF-8 with every invalid sequence replaced by U+FFFD (no byte-order-mark rule);
// for paths and other system text that must travel as JSON.
std::string utf8Tolerante(std::string_view bytes);

// The bytes of a line feed in that encoding: "\n", "\n\0" (UTF-16LE) or "\0\n" (UTF-16BE).
std::string_view quebraDeLinha(std::string_view encoding);

}  // namespace quarvo::host
