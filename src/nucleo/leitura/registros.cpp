#include "nucleo/leitura/registros.h"

#include <cstring>

#include "nucleo/comum/texto.h"

#if defined(__SSE2__) || defined(_M_X64)
#include <emmintrin.h>
#define QUARVO_SSE2 1
#endif

namespace quarvo::leitura {

namespace {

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

bool comeca(const char* p, const char* fim, const std::string& s) {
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
      m_dobradas(aspasDobradas) {}

void MontadorRegistros::fecharCelula(Linha& linha) {
  apararNoLugar(linha[m_celula]);
  ++m_celula;
  if (linha.size() <= m_celula)
    linha.emplace_back();
  else
    linha[m_celula].clear();
}

bool MontadorRegistros::alimentar(std::string_view texto, Linha& linha) {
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
  if (m_entreAspas) return false;
  encerrar(linha);
  return true;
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
