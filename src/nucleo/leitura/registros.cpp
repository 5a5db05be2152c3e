#include "nucleo/leitura/registros.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstring>

#include "nucleo/comum/texto.h"

#if defined(__SSE2__) || defined(_M_X64)
#include <emmintrin.h>
#define QUARVO_SSE2 1
#endif
#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#define QUARVO_AVX512 1
#define QUARVO_ALVO_AVX512 __attribute__((target("avx512f,avx512bw,avx512vl,pclmul,popcnt,bmi,bmi2")))
#endif

namespace quarvo::leitura {

namespace {

std::atomic<bool> g_instrucoesLargas{true};

// The first character of a text (its UTF-8 bytes); empty for an empty text.
std::string primeiroCaractere(std::string_view s) {
  if (s.empty()) return {};
  std::size_t i = 0;
  comum::proximoCaractere(s, i);
  return std::string(s.substr(0, i));
}

// First position in [p, fim) holding byte a or byte b, or fim. This loop is where a big
// delimited file spends its time, hence the 16-byte steps.
const char* procurar2(const char* p, const char* fim, char a, char b) {
#ifdef QUARVO_SSE2
  const __m128i va = _mm_set1_epi8(a);
  const __m128i vb = _mm_set1_epi8(b);
  while (fim - p >= 16) {
    const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    const int m = _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(x, va), _mm_cmpeq_epi8(x, vb)));
    if (m != 0) return p + __builtin_ctz(static_cast<unsigned>(m));
    p += 16;
  }
#endif
  for (; p < fim; ++p)
    if (*p == a || *p == b) return p;
  return fim;
}

const char* procurar1(const char* p, const char* fim, char a) {
  const void* r = std::memchr(p, a, static_cast<std::size_t>(fim - p));
  return r ? static_cast<const char*>(r) : fim;
}

inline bool comeca(const char* p, const char* fim, const std::string& s) {
  // Delimiters and quotes are nearly always one byte: no library call for them.
  if (s.size() == 1) return p < fim && *p == s[0];
  return !s.empty() && static_cast<std::size_t>(fim - p) >= s.size() &&
         std::memcmp(p, s.data(), s.size()) == 0;
}

void apararNoLugar(std::string& s) {
  if (s.empty()) return;
  const auto primeiro = static_cast<unsigned char>(s.front());
  const auto ultimo = static_cast<unsigned char>(s.back());
  // Most cells start and end with a visible ASCII character: nothing to look at.
  if (primeiro > 0x20 && primeiro < 0x80 && ultimo > 0x20 && ultimo < 0x80) return;
  const auto [a, b] = comum::limitesSemEspaco(s);
  s.resize(b);
  s.erase(0, a);
}

}  // namespace

MontadorRegistros::MontadorRegistros(std::string_view delimitador, std::string_view aspas, bool aspasDobradas)
    : m_delimitador(primeiroCaractere(delimitador)),
      m_aspas(primeiroCaractere(aspas)),
      m_dobradas(aspasDobradas) {
#ifdef QUARVO_AVX512
  m_avx512 = g_instrucoesLargas && __builtin_cpu_supports("avx512bw") && __builtin_cpu_supports("avx512vl") &&
             __builtin_cpu_supports("pclmul") && __builtin_cpu_supports("popcnt") &&
             __builtin_cpu_supports("bmi2");
#endif
  // One byte each, distinct, and not NUL (the structural pass pads lines with NUL).
  m_rapido = m_delimitador.size() == 1 && m_aspas.size() <= 1 && m_delimitador[0] != '\0' &&
             (m_aspas.empty() || (m_aspas[0] != '\0' && m_aspas[0] != m_delimitador[0]));
}

void MontadorRegistros::usarInstrucoesLargas(bool sim) {
  g_instrucoesLargas = sim;
}

void MontadorRegistros::fecharCelula(Linha& linha) {
  apararNoLugar(linha[m_celula]);
  ++m_celula;
  if (linha.size() <= m_celula)
    linha.emplace_back();
  else
    linha[m_celula].clear();
}

bool MontadorRegistros::alimentar(std::string_view texto, Linha& linha, bool folga) {
  // A line that is a whole record (no quote left open) takes the structural path.
  if (!m_aberto && m_rapido && linhaInteira(texto, linha, folga)) return true;
  if (!m_aberto) {
    m_aberto = true;
    m_entreAspas = false;
    m_celula = 0;
    if (linha.empty())
      linha.emplace_back();
    else
      linha[0].clear();
  } else {
    // The joined record holds a line feed here; the record is open, so it lands inside quotes.
    linha[m_celula].push_back('\n');
  }
  if (m_rapido)
    percorrerRapido(texto, linha);
  else
    percorrerGeral(texto, linha);
  if (m_entreAspas) return false;
  encerrar(linha);
  return true;
}

namespace {

// What the structural pass needs of the CPU: the bits of the 64 bytes at p equal to a and to
// b, the running parity of a mask's bits, and a bit count. The portable set uses SSE2; CPUs
// with AVX-512 get a set that does each in one or two instructions.
struct Sse2 {
  static inline void mascaras(const char* p, char a, char b, std::uint64_t& ma, std::uint64_t& mb) {
#ifdef QUARVO_SSE2
    const __m128i va = _mm_set1_epi8(a);
    const __m128i vb = _mm_set1_epi8(b);
    ma = mb = 0;
    for (int k = 0; k < 4; ++k) {
      const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * k));
      ma |= static_cast<std::uint64_t>(static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(x, va))))
            << (16 * k);
      mb |= static_cast<std::uint64_t>(static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(x, vb))))
            << (16 * k);
    }
#else
    ma = mb = 0;
    for (int k = 0; k < 64; ++k) {
      ma |= static_cast<std::uint64_t>(p[k] == a) << k;
      mb |= static_cast<std::uint64_t>(p[k] == b) << k;
    }
#endif
  }
  // Bit i set: the parity of set bits 0..i of x.
  static inline std::uint64_t prefixoXor(std::uint64_t x) {
    x ^= x << 1;
    x ^= x << 2;
    x ^= x << 4;
    x ^= x << 8;
    x ^= x << 16;
    x ^= x << 32;
    return x;
  }
  // Cells hold few quotes; this avoids a library call where no popcount instruction is assumed.
  static inline int contar(std::uint64_t x) {
    int n = 0;
    for (; x != 0; x &= x - 1) ++n;
    return n;
  }
};

#ifdef QUARVO_AVX512
struct Avx512 {
  QUARVO_ALVO_AVX512 static inline void mascaras(const char* p, char a, char b, std::uint64_t& ma,
                                                 std::uint64_t& mb) {
    const __m512i x = _mm512_loadu_si512(p);
    ma = _mm512_cmpeq_epi8_mask(x, _mm512_set1_epi8(a));
    mb = _mm512_cmpeq_epi8_mask(x, _mm512_set1_epi8(b));
  }
  QUARVO_ALVO_AVX512 static inline std::uint64_t prefixoXor(std::uint64_t x) {
    // Carry-less product with all ones: bit i is the xor of bits 0..i.
    return static_cast<std::uint64_t>(_mm_cvtsi128_si64(
        _mm_clmulepi64_si128(_mm_set_epi64x(0, static_cast<long long>(x)), _mm_set1_epi8(-1), 0)));
  }
  QUARVO_ALVO_AVX512 static inline int contar(std::uint64_t x) { return __builtin_popcountll(x); }
};
#endif

// celula = the n bytes at a. Columns often keep their width from row to row (documents,
// dates, codes, states): a value as long as the one before is copied over it with a few fixed
// moves, inside the value's own bytes, instead of a library call per cell.
inline void escrever(std::string& celula, const char* a, std::size_t n) {
  if (celula.size() != n || n > 32) {
    celula.assign(a, n);
    return;
  }
  char* d = celula.data();
  if (n >= 16) {
    std::memcpy(d, a, 16);
    std::memcpy(d + n - 16, a + n - 16, 16);
  } else if (n >= 8) {
    std::memcpy(d, a, 8);
    std::memcpy(d + n - 8, a + n - 8, 8);
  } else if (n >= 4) {
    std::memcpy(d, a, 4);
    std::memcpy(d + n - 4, a + n - 4, 4);
  } else if (n > 0) {
    d[0] = a[0];
    d[n / 2] = a[n / 2];
    d[n - 1] = a[n - 1];
  }
}

// Bits below position i (0 <= i <= 64).
inline std::uint64_t abaixo(int i) {
  return i >= 64 ? ~0ULL : ((1ULL << i) - 1);
}

}  // namespace

// The cell from the record bytes [a, b) holding `aspas` quote characters: trimmed, and with
// the quotes taken out by the quote rule when it has any. The usual cells (no quote, or one
// pair around the text) are handled inline in the structural pass; the rest go to
// celulaComAspas.
inline __attribute__((always_inline)) void MontadorRegistros::celulaDe(const char* a, const char* b,
                                                                       std::size_t aspas, char q,
                                                                       std::string& celula) const {
  if (aspas == 2 && b - a >= 2 && a[0] == q && b[-1] == q) {
    ++a;  // "text": the usual quoted cell
    --b;
    aspas = 0;
  }
  if (aspas != 0) {
    celulaComAspas(a, b, celula);
    return;
  }
  if (a == b) {
    celula.clear();
    return;
  }
  const auto primeiro = static_cast<unsigned char>(*a);
  const auto ultimo = static_cast<unsigned char>(b[-1]);
  if (primeiro > 0x20 && primeiro < 0x80 && ultimo > 0x20 && ultimo < 0x80) {
    escrever(celula, a, static_cast<std::size_t>(b - a));
  } else {
    const std::string_view v(a, static_cast<std::size_t>(b - a));
    const auto [x, y] = comum::limitesSemEspaco(v);
    celula.assign(v.data() + x, y - x);
  }
}

void MontadorRegistros::celulaComAspas(const char* a, const char* b, std::string& celula) const {
  const char q = m_aspas[0];
  celula.clear();
  bool dentro = false;
  for (const char* p = a; p < b; ++p) {
    if (*p != q) {
      celula.push_back(*p);
    } else if (dentro && m_dobradas && p + 1 < b && p[1] == q) {
      celula.push_back(q);
      ++p;
    } else {
      dentro = !dentro;
    }
  }
  apararNoLugar(celula);
}

// A line that holds a whole record, split in one structural pass: a delimiter separates cells
// when an even number of quotes precedes it (every quote flips the state, and a doubled quote
// flips it twice, so the parity is the quoted state). Answers false, leaving `linha` to be
// filled again, when the line ends inside quotes. Delimiter and quote of one byte each.
bool MontadorRegistros::linhaInteira(std::string_view texto, Linha& linha, bool folga) {
#ifdef QUARVO_AVX512
  if (m_avx512) return linhaInteiraAvx512(texto, linha, folga);
#endif
  return linhaInteiraCom<Sse2>(texto, linha, folga);
}

#ifdef QUARVO_AVX512
// Flattened: the wide helpers are inlined only into a caller built for the same CPU.
__attribute__((flatten)) QUARVO_ALVO_AVX512 bool MontadorRegistros::linhaInteiraAvx512(std::string_view texto,
                                                                                       Linha& linha,
                                                                                       bool folga) {
  return linhaInteiraCom<Avx512>(texto, linha, folga);
}
#endif

template <class Cpu>
inline __attribute__((always_inline)) bool MontadorRegistros::linhaInteiraCom(std::string_view texto,
                                                                              Linha& linha, bool folga) {
  const char d = m_delimitador[0];
  const bool temAspas = !m_aspas.empty();
  const char q = temAspas ? m_aspas[0] : d;
  const char* const base = texto.data();
  const std::size_t n = texto.size();
  std::size_t celula = 0;
  std::size_t inicioCelula = 0;
  std::size_t aspasCelula = 0;
  std::uint64_t paridade = 0;  // all ones while inside quotes at the end of the last chunk
  char resto[64];
  // The row's cells, held in locals: writing a cell cannot change them, but the compiler would
  // read them again from the vector after every write.
  std::string* celulas = linha.data();
  std::size_t feitas = linha.size();
  const auto proxima = [&]() -> std::string& {
    if (celula == feitas) {
      linha.emplace_back();
      celulas = linha.data();
      feitas = linha.size();
    }
    return celulas[celula];
  };
  for (std::size_t pos = 0; pos < n; pos += 64) {
    const char* p = base + pos;
    const std::size_t k = std::min<std::size_t>(64, n - pos);
    if (k < 64 && !folga) {
      std::memcpy(resto, p, k);
      std::memset(resto + k, 0, 64 - k);
      p = resto;
    }
    std::uint64_t md, mq;
    Cpu::mascaras(p, d, q, md, mq);
    const std::uint64_t valido = abaixo(static_cast<int>(k));
    md &= valido;
    mq = temAspas ? (mq & valido) : 0;
    // Without quotes in the chunk the state stays what it was.
    const std::uint64_t dentro = mq ? Cpu::prefixoXor(mq) ^ paridade : paridade;
    std::uint64_t separa = md & ~dentro;
    std::uint64_t restoAspas = mq;  // quotes of this chunk not yet given to a cell
    while (separa != 0) {
      const int i = __builtin_ctzll(separa);
      separa &= separa - 1;
      const std::uint64_t daCelula = restoAspas & abaixo(i);
      aspasCelula += static_cast<std::size_t>(Cpu::contar(daCelula));
      restoAspas ^= daCelula;
      celulaDe(base + inicioCelula, base + pos + static_cast<std::size_t>(i), aspasCelula, q, proxima());
      ++celula;
      inicioCelula = pos + static_cast<std::size_t>(i) + 1;
      aspasCelula = 0;
    }
    aspasCelula += static_cast<std::size_t>(Cpu::contar(restoAspas));
    paridade = (dentro >> 63) ? ~0ULL : 0;
  }
  if (paridade != 0) return false;
  celulaDe(base + inicioCelula, base + n, aspasCelula, q, proxima());
  linha.resize(celula + 1);
  return true;
}

// One-byte delimiter and quote: the line is walked from one of those bytes to the next (found
// 16 bytes at a time). A cell made of one run of the line (the usual case, quoted or not) is
// trimmed on the line's bytes and copied once; only cells of several runs are built up. This
// is where a big delimited file spends its time.
void MontadorRegistros::percorrerRapido(std::string_view texto, Linha& linha) {
  const char d = m_delimitador[0];
  const bool temAspas = !m_aspas.empty();
  const char q = temAspas ? m_aspas[0] : d;
  const char* const inicio = texto.data();
  const char* const fim = inicio + texto.size();
  const char* trecho = inicio;  // start of the run not yet taken
  const char* pular = inicio;   // a doubled quote's second half is not an event
  // The current cell's only run so far, not yet copied (when `pendente`).
  bool pendente = false;
  const char* runA = nullptr;
  const char* runB = nullptr;
  auto juntar = [&](const char* a, const char* b) {
    if (a == b) return;
    std::string& celula = linha[m_celula];
    if (!pendente && celula.empty()) {
      pendente = true;
      runA = a;
      runB = b;
      return;
    }
    if (pendente) {
      celula.assign(runA, runB);
      pendente = false;
    }
    celula.append(a, b);
  };
  auto fechar = [&]() {
    std::string& celula = linha[m_celula];
    if (pendente) {
      const auto primeiro = static_cast<unsigned char>(*runA);
      const auto ultimo = static_cast<unsigned char>(runB[-1]);
      if (primeiro > 0x20 && primeiro < 0x80 && ultimo > 0x20 && ultimo < 0x80) {
        celula.assign(runA, runB);
      } else {
        const std::string_view run(runA, static_cast<std::size_t>(runB - runA));
        const auto [x, y] = comum::limitesSemEspaco(run);
        celula.assign(run.data() + x, y - x);
      }
      pendente = false;
    } else {
      apararNoLugar(celula);
    }
    ++m_celula;
    if (linha.size() <= m_celula)
      linha.emplace_back();
    else
      linha[m_celula].clear();
  };
  auto evento = [&](const char* x) {
    if (x < pular) return;
    if (!m_entreAspas) {
      juntar(trecho, x);
      if (temAspas && *x == q)
        m_entreAspas = true;
      else
        fechar();
      trecho = x + 1;
    } else if (*x == q) {
      if (m_dobradas && x + 1 < fim && x[1] == q) {
        juntar(trecho, x + 1);  // one quote kept
        trecho = x + 2;
        pular = x + 2;
      } else {
        juntar(trecho, x);
        m_entreAspas = false;
        trecho = x + 1;
      }
    }
    // A delimiter inside quotes is text: it stays in the run.
  };
  const char* p = inicio;
#ifdef QUARVO_SSE2
  const __m128i vd = _mm_set1_epi8(d);
  const __m128i vq = _mm_set1_epi8(q);
  for (; fim - p >= 16; p += 16) {
    const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    auto m =
        static_cast<unsigned>(_mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(x, vd), _mm_cmpeq_epi8(x, vq))));
    while (m != 0) {
      evento(p + __builtin_ctz(m));
      m &= m - 1;
    }
  }
#endif
  for (; p < fim; ++p)
    if (*p == d || *p == q) evento(p);
  juntar(trecho, fim);
  // The line's bytes do not outlive this call: copy what is still pending.
  if (pendente) linha[m_celula].assign(runA, runB);
}

void MontadorRegistros::percorrerGeral(std::string_view texto, Linha& linha) {
  // With no delimiter (cannot happen through the readers) a byte that never matches stands in.
  const char d0 = m_delimitador.empty() ? '\0' : m_delimitador[0];
  const bool temDelimitador = !m_delimitador.empty();
  const bool temAspas = !m_aspas.empty();
  const char a0 = temAspas ? m_aspas[0] : d0;
  const char* p = texto.data();
  const char* const fim = p + texto.size();
  while (p < fim) {
    std::string* celula = &linha[m_celula];
    if (!m_entreAspas) {
      const char* x = procurar2(p, fim, temDelimitador ? d0 : a0, a0);
      celula->append(p, x);
      p = x;
      if (p == fim) break;
      if (temAspas && comeca(p, fim, m_aspas)) {
        m_entreAspas = true;
        p += m_aspas.size();
      } else if (temDelimitador && comeca(p, fim, m_delimitador)) {
        fecharCelula(linha);
        p += m_delimitador.size();
      } else {
        celula->push_back(*p++);
      }
    } else {
      const char* x = procurar1(p, fim, a0);
      celula->append(p, x);
      p = x;
      if (p == fim) break;
      if (comeca(p, fim, m_aspas)) {
        const char* depois = p + m_aspas.size();
        if (m_dobradas && comeca(depois, fim, m_aspas)) {
          celula->append(m_aspas);
          p = depois + m_aspas.size();
        } else {
          m_entreAspas = false;
          p = depois;
        }
      } else {
        celula->push_back(*p++);
      }
    }
  }
}

void MontadorRegistros::encerrar(Linha& linha) {
  if (!m_aberto) return;
  apararNoLugar(linha[m_celula]);
  linha.resize(m_celula + 1);
  m_aberto = false;
}

std::vector<std::string> dividirCampos(std::string_view registro, std::string_view delimitador,
                                       std::string_view aspas, bool aspasDobradas) {
  MontadorRegistros montador(delimitador, aspas, aspasDobradas);
  Linha linha;
  if (!montador.alimentar(registro, linha)) montador.encerrar(linha);
  return linha;
}

std::vector<std::string> juntarRegistros(const std::vector<std::string>& linhas, std::string_view aspas,
                                         bool aspasDobradas) {
  const std::string q = primeiroCaractere(aspas);
  std::vector<std::string> registros;
  std::string aberto;
  bool temAberto = false;
  bool entreAspas = false;
  for (const auto& linha : linhas) {
    if (temAberto) {
      aberto.push_back('\n');
    } else {
      aberto.clear();
      entreAspas = false;
      temAberto = true;
    }
    const std::size_t inicio = aberto.size();
    aberto.append(linha);
    // Only the new text needs scanning: the state at the end of the earlier lines carries
    // over, since the line feed between them is never a quote.
    if (!q.empty()) {
      const char* p = aberto.data() + inicio;
      const char* const fim = aberto.data() + aberto.size();
      while (p < fim) {
        p = procurar1(p, fim, q[0]);
        if (p == fim) break;
        if (!comeca(p, fim, q)) {
          ++p;
          continue;
        }
        const char* depois = p + q.size();
        if (entreAspas && aspasDobradas && comeca(depois, fim, q)) {
          p = depois + q.size();
        } else {
          entreAspas = !entreAspas;
          p = depois;
        }
      }
    }
    if (!entreAspas) {
      registros.push_back(std::move(aberto));
      aberto = std::string();
      temAberto = false;
    }
  }
  if (temAberto && !aberto.empty()) registros.push_back(std::move(aberto));
  return registros;
}

bool linhaVazia(const Linha& linha) {
  for (const auto& c : linha)
    if (!c.empty()) return false;
  return true;
}

}  // namespace quarvo::leitura
