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

std::string_view DecodificadorLinhas::decodificar(std::string_view bruta, bool utf8Valido) {
  constexpr std::size_t folga = host::LeitorLinhas::kFolgaVista;
  if (m_modo != Modo::Geral && !comecaComBom(bruta)) {
    if (m_modo == Modo::Utf8) {
      if (utf8Valido || simdjson::validate_utf8(bruta.data(), bruta.size())) return bruta;
    } else {
      const char* p = bruta.data();
      const char* const fim = p + bruta.size();
      const char* q = p;
#ifdef QUARVO_SSE2
      while (fim - q >= 16) {
        const int altos = _mm_movemask_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(q)));
        if (altos != 0) {
          q += __builtin_ctz(static_cast<unsigned>(altos));
          break;
        }
        q += 16;
      }
#endif
      while (q < fim && static_cast<unsigned char>(*q) < 0x80) ++q;
      if (q == fim) return bruta;  // all ASCII: the same bytes
      if (m_saida.size() < bruta.size() * 4 + folga) m_saida.resize(bruta.size() * 4 + folga);
      char* const saida = m_saida.data();
      char* o = saida;
      std::memcpy(o, p, static_cast<std::size_t>(q - p));
      o += q - p;
      for (; q < fim; ++q) {
#ifdef QUARVO_SSE2
        // ASCII goes through 16 bytes at a time; the ASCII bytes before a wider one are
        // stored with the whole 16 (the output has room: it is sized for 4 bytes per byte).
        while (fim - q >= 16) {
          const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(q));
          const unsigned altos = static_cast<unsigned>(_mm_movemask_epi8(x));
          _mm_storeu_si128(reinterpret_cast<__m128i*>(o), x);
          if (altos != 0) {
            const int ascii = __builtin_ctz(altos);
            q += ascii;
            o += ascii;
            break;
          }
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
      return std::string_view(saida, static_cast<std::size_t>(o - saida));
    }
  }
  m_geral = host::decodificar(bruta, m_encoding);
  const std::size_t n = m_geral.size();
  m_geral.append(folga, '\0');
  return std::string_view(m_geral.data(), n);
}

void DecodificadorLinhas::decodificar(std::string& bruta, std::string& texto) {
  const std::string_view v = decodificar(std::string_view(bruta));
  if (v.data() == bruta.data())
    texto.swap(bruta);
  else
    texto.assign(v);
}

LinhasDecodificadas::LinhasDecodificadas(const std::string& caminho, const std::string& encoding,
                                         std::uint64_t offset)
    : m_leitor(caminho, encoding, offset),
      m_decodificador(m_leitor.encodingEfetivo()),
      m_utf8(m_decodificador.encoding() == "UTF-8") {}

bool LinhasDecodificadas::proxima(std::string_view& texto, std::size_t* bytesBrutos) {
  if (m_utf8 && m_leitor.offset() >= m_verificadoAte) {
    // The buffered lines ahead are checked in one call: lines split at a line feed, so each
    // line of a valid stretch is valid on its own. A stretch with a fault leaves its lines to
    // be checked one by one. The file layer may have checked them already while reading ahead.
    const std::uint64_t agora = m_leitor.offset();
    std::uint64_t inicio = 0, fim = 0;
    if (m_leitor.utf8Verificado(inicio, fim) && inicio <= agora && agora < fim) {
      m_verificadoAte = fim;
      m_trechoValido = true;
    } else {
      const std::string_view a = m_leitor.adiante();
      const std::size_t ultima = a.rfind('\n');
      if (ultima != std::string_view::npos) {
        m_verificadoAte = agora + ultima + 1;
        m_trechoValido = simdjson::validate_utf8(a.data(), ultima + 1);
      }
    }
  }
  std::string_view bruta;
  if (!m_leitor.proximaVista(bruta)) return false;
  if (bytesBrutos) *bytesBrutos = bruta.size();
  const bool valido = m_utf8 && m_trechoValido && m_leitor.offset() <= m_verificadoAte;
  // Checked UTF-8 without a byte-order mark is the text itself: no call per line for it.
  if (valido && !comecaComBom(bruta)) {
    texto = bruta;
    return true;
  }
  texto = m_decodificador.decodificar(bruta, valido);
  return true;
}

}  // namespace quarvo::leitura
