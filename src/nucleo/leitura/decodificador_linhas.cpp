#include "nucleo/leitura/decodificador_linhas.h"

#include <simdjson.h>

#include <cstring>

#if defined(__SSE2__) || defined(_M_X64)
#include <emmintrin.h>
#define QUARVO_SSE2 1
#endif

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
      const std::string t = host::decodificar(std::string(1, static_cast<char>(b)), m_encoding);
      // A byte that vanishes (a leading U+FEFF is dropped) or that would not fit would not
      // decode on its own the same way inside a line: leave such encodings to the general path.
      if (t.empty() || t.size() > 4) {
        m_modo = Modo::Geral;
        break;
      }
      std::memcpy(m_tabela[b].utf8, t.data(), t.size());
      m_tabela[b].tamanho = static_cast<unsigned char>(t.size());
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
      const char* p = bruta.data();
      const char* const fim = p + bruta.size();
      const char* q = p;
      while (q < fim && static_cast<unsigned char>(*q) < 0x80) ++q;
      if (q == fim) {
        texto.swap(bruta);  // all ASCII: the same bytes
        return;
      }
      // At most 4 bytes per byte; each table entry is copied as 4 bytes, its length counted.
      // The scratch buffer only grows, so no line pays for clearing it.
      if (m_saida.size() < bruta.size() * 4) m_saida.resize(bruta.size() * 4);
      char* const saida = m_saida.data();
      char* o = saida;
      std::memcpy(o, p, static_cast<std::size_t>(q - p));
      o += q - p;
      for (; q < fim; ++q) {
#ifdef QUARVO_SSE2
        // Sixteen ASCII bytes in a row go over at once.
        while (fim - q >= 16) {
          const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(q));
          if (_mm_movemask_epi8(x) != 0) break;
          _mm_storeu_si128(reinterpret_cast<__m128i*>(o), x);
          q += 16;
          o += 16;
        }
        if (q == fim) break;
#endif
        const auto c = static_cast<unsigned char>(*q);
        if (c < 0x80) {
          *o++ = static_cast<char>(c);
        } else {
          std::memcpy(o, m_tabela[c].utf8, 4);
          o += m_tabela[c].tamanho;
        }
      }
      texto.assign(saida, static_cast<std::size_t>(o - saida));
      return;
    }
  }
  texto = host::decodificar(bruta, m_encoding);
}

}  // namespace quarvo::leitura
