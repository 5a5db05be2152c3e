#include "nucleo/leitura/decodificador_linhas.h"

#include <simdjson.h>

#include "host/encoding.h"

namespace quarvo::leitura {

namespace {

// Encodings of the Encoding Standard where every byte is one character on its own.
bool byteUnico(std::string_view e) {
  return e == "windows-1252" || e == "IBM866" || e == "KOI8-R" || e == "KOI8-U" || e == "macintosh" ||
         e == "windows-874" || e == "x-mac-cyrillic" || (e.size() > 8 && e.substr(0, 8) == "windows-") ||
         (e.size() > 9 && e.substr(0, 9) == "ISO-8859-" && e != "ISO-8859-8-I");
}

// The three byte-order marks host::decodificar honours (checked inline: it runs per line).
bool comecaComBom(std::string_view s) {
  if (s.size() < 2) return false;
  const auto a = static_cast<unsigned char>(s[0]);
  const auto b = static_cast<unsigned char>(s[1]);
  return (a == 0xFF && b == 0xFE) || (a == 0xFE && b == 0xFF) ||
         (a == 0xEF && b == 0xBB && s.size() >= 3 && static_cast<unsigned char>(s[2]) == 0xBF);
}

}  // namespace

DecodificadorLinhas::DecodificadorLinhas(std::string encoding) : m_encoding(std::move(encoding)) {
  if (m_encoding == "UTF-8") {
    m_modo = Modo::Utf8;
  } else if (byteUnico(m_encoding)) {
    m_modo = Modo::Tabela;
    for (int b = 0; b < 256; ++b) {
      m_tabela[b] = host::decodificar(std::string(1, static_cast<char>(b)), m_encoding);
      // A byte that vanishes (a leading U+FEFF is dropped) would not decode on its own the
      // same way inside a line: leave such encodings to the general path.
      if (m_tabela[b].empty()) {
        m_modo = Modo::Geral;
        break;
      }
    }
  }
}

void DecodificadorLinhas::decodificar(std::string& bruta, std::string& texto) {
  // A line that starts with a byte-order mark follows the mark: the general rule handles it.
  if (m_modo != Modo::Geral && !comecaComBom(bruta)) {
    if (m_modo == Modo::Utf8) {
      if (simdjson::validate_utf8(bruta.data(), bruta.size())) {
        texto.swap(bruta);
        return;
      }
    } else {
      texto.clear();
      bool ascii = true;
      for (unsigned char c : bruta)
        if (c >= 0x80) {
          ascii = false;
          break;
        }
      if (ascii) {
        texto.swap(bruta);
        return;
      }
      for (unsigned char c : bruta) {
        if (c < 0x80)
          texto.push_back(static_cast<char>(c));
        else
          texto.append(m_tabela[c]);
      }
      return;
    }
  }
  texto = host::decodificar(bruta, m_encoding);
}

}  // namespace quarvo::leitura
