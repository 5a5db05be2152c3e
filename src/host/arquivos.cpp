#include "host/arquivos.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <filesystem>
#include <limits>
#include <memory>
#include <mutex>
#include <new>
#include <set>
#include <stdexcept>
#include <thread>
#include <utility>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <simdjson.h>

#include "host/encoding.h"
#include "host/erro_sistema.h"
#include "nucleo/comum/texto.h"

namespace quarvo::host {

namespace fs = std::filesystem;

namespace {

constexpr std::size_t kBuffer = 262144;
constexpr std::size_t kAmostra = 65536;
constexpr std::uint64_t kLimiteTexto = 67108864;
constexpr std::uint64_t kLimiteBytes = 268435456;
constexpr std::uint64_t kAmostraBruta = 8192;
constexpr std::uint64_t kLimiteLista = 200000;
constexpr std::size_t kReservaLinhas = 5000;
// A partial read (offset, sample) never makes a buffer larger than this, whatever was asked.
constexpr std::uint64_t kMaiorLeituraParcial = kLimiteBytes;
constexpr double kMega = 1048576.0;

[[noreturn]] void falhar(const char* prefixo, int numero) {
  throw ErroArquivo(std::string(prefixo) + ": " + descricaoErroSistema(numero));
}

// One open file, closed on scope exit.
class Descritor {
 public:
  explicit Descritor(int fd = -1) : m_fd(fd) {}
  ~Descritor() {
    if (m_fd >= 0) ::close(m_fd);
  }
  Descritor(Descritor&& o) noexcept : m_fd(std::exchange(o.m_fd, -1)) {}
  Descritor& operator=(Descritor&& o) noexcept {
    if (this != &o) {
      if (m_fd >= 0) ::close(m_fd);
      m_fd = std::exchange(o.m_fd, -1);
    }
    return *this;
  }
  int fd() const { return m_fd; }
  int soltar() { return std::exchange(m_fd, -1); }

 private:
  int m_fd;
};

// Opens for reading. Devices, pipes and sockets are refused: reading one could block or never
// end. A folder opens, and its read fails with the system's "is a directory".
Descritor abrirLeitura(const std::string& caminho, const char* prefixo, struct stat* info = nullptr) {
  int fd;
  do {
    fd = ::open(caminho.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) falhar(prefixo, errno);
  Descritor d(fd);
  struct stat st {};
  if (::fstat(fd, &st) != 0) falhar(prefixo, errno);
  if (!S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode))
    throw ErroArquivo(std::string(prefixo) + ": Não é um arquivo comum");
  const int flags = ::fcntl(fd, F_GETFL);
  if (flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
  if (info) *info = st;
  return d;
}

// Reads until `n` bytes are in or the file ends; interrupted reads are retried.
std::size_t lerAte(int fd, char* destino, std::size_t n) {
  std::size_t total = 0;
  while (total < n) {
    const ssize_t r = ::read(fd, destino + total, n - total);
    if (r < 0) {
      if (errno == EINTR) continue;
      falhar("Falha ao ler", errno);
    }
    if (r == 0) break;
    total += static_cast<std::size_t>(r);
  }
  return total;
}

std::string lerTudo(int fd, std::uint64_t tamanhoPrevisto) {
  std::string dados;
  dados.resize(static_cast<std::size_t>(std::max<std::uint64_t>(tamanhoPrevisto, 4096)));
  std::size_t usado = 0;
  for (;;) {
    if (usado == dados.size()) dados.resize(dados.size() * 2);
    const std::size_t r = lerAte(fd, dados.data() + usado, dados.size() - usado);
    usado += r;
    if (usado < dados.size()) break;
  }
  dados.resize(usado);
  return dados;
}

void posicionar(int fd, std::uint64_t offset) {
  if (offset > static_cast<std::uint64_t>(std::numeric_limits<off_t>::max()))
    falhar("Falha ao posicionar", EINVAL);
  if (::lseek(fd, static_cast<off_t>(offset), SEEK_SET) < 0) falhar("Falha ao posicionar", errno);
}

struct stat metadados(const std::string& caminho) {
  struct stat st {};
  if (::stat(caminho.c_str(), &st) != 0) falhar("Arquivo inacessível", errno);
  return st;
}

// Megabytes with one decimal and a full stop, whatever the process locale.
std::string megaUmaCasa(std::uint64_t bytes) {
  char buf[64];
  const auto r =
      std::to_chars(buf, buf + sizeof buf, static_cast<double>(bytes) / kMega, std::chars_format::fixed, 1);
  return std::string(buf, r.ptr);
}

// Megabytes in the shortest form that reads back ("64", "0.5").
std::string megaCurto(std::uint64_t bytes) {
  char buf[512];
  const auto r =
      std::to_chars(buf, buf + sizeof buf, static_cast<double>(bytes) / kMega, std::chars_format::fixed);
  return std::string(buf, r.ptr);
}

std::string nomeDoArquivo(const fs::path& p) {
  return utf8Tolerante(p.filename().string());
}

std::string extensaoMinuscula(const fs::path& p) {
  std::string e = p.extension().string();
  if (!e.empty() && e.front() == '.') e.erase(0, 1);
  return comum::minusculas(utf8Tolerante(e));
}

enum class Unidade { byte, utf16le, utf16be };

Unidade unidadeDe(std::string_view encoding) {
  if (encoding == "UTF-16LE") return Unidade::utf16le;
  if (encoding == "UTF-16BE") return Unidade::utf16be;
  return Unidade::byte;
}

// Number of line-feed bytes: SSE2 compares 16 bytes at a time, with the per-lane counters
// folded before they can overflow.
std::uint64_t contarQuebras(const char* p, std::size_t n) {
  std::uint64_t total = 0;
  std::size_t i = 0;
#if defined(__SSE2__)
  const __m128i lf = _mm_set1_epi8('\n');
  const __m128i zero = _mm_setzero_si128();
  while (i + 64 <= n) {
    __m128i a0 = zero, a1 = zero;
    const std::size_t lim = std::min(n, i + 127 * 64);
    for (; i + 64 <= lim; i += 64) {
      const __m128i v0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
      const __m128i v1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i + 16));
      const __m128i v2 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i + 32));
      const __m128i v3 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i + 48));
      a0 = _mm_sub_epi8(a0, _mm_cmpeq_epi8(v0, lf));
      a1 = _mm_sub_epi8(a1, _mm_cmpeq_epi8(v1, lf));
      a0 = _mm_sub_epi8(a0, _mm_cmpeq_epi8(v2, lf));
      a1 = _mm_sub_epi8(a1, _mm_cmpeq_epi8(v3, lf));
    }
    const __m128i s = _mm_add_epi64(_mm_sad_epu8(a0, zero), _mm_sad_epu8(a1, zero));
    total += static_cast<std::uint64_t>(_mm_cvtsi128_si64(s)) +
             static_cast<std::uint64_t>(_mm_cvtsi128_si64(_mm_unpackhi_epi64(s, s)));
  }
#endif
  for (; i < n; ++i) total += p[i] == '\n';
  return total;
}

// Whether the 2-byte unit at u is a line feed in that byte order.
inline bool ehQuebra16(const char* u, Unidade un) {
  return un == Unidade::utf16le ? (u[0] == '\n' && u[1] == '\0') : (u[0] == '\0' && u[1] == '\n');
}
inline bool ehZero16(const char* u) {
  return u[0] == '\0' && u[1] == '\0';
}

// Counts lines the way the file commands number them: line feeds (encoded ones for UTF-16),
// plus one for a last line without a line feed. `inicio` holds the bytes already read.
std::uint64_t contarLinhas(int fd, char* buf, std::size_t jaLidos, Unidade un) {
  std::uint64_t quebras = 0;
  std::uint64_t totalBytes = 0;
  std::size_t n = jaLidos;
  if (un == Unidade::byte) {
    char ultimo = '\n';
    for (;;) {
      if (n == 0) break;
      quebras += contarQuebras(buf, n);
      ultimo = buf[n - 1];
      totalBytes += n;
      n = lerAte(fd, buf, kBuffer);
    }
    return quebras + ((totalBytes > 0 && ultimo != '\n' && ultimo != '\0') ? 1 : 0);
  }
  // UTF-16: whole code units only; an odd byte waits for the next read.
  char ultimaUnidade[2] = {'\0', '\0'};
  bool temUnidade = false;
  std::size_t sobra = 0;
  for (;;) {
    const std::size_t disponivel = sobra + n;
    if (n == 0) break;
    totalBytes += n;
    const std::size_t inteiras = disponivel & ~static_cast<std::size_t>(1);
    for (std::size_t k = 0; k < inteiras; k += 2)
      if (ehQuebra16(buf + k, un)) ++quebras;
    if (inteiras >= 2) {
      ultimaUnidade[0] = buf[inteiras - 2];
      ultimaUnidade[1] = buf[inteiras - 1];
      temUnidade = true;
    }
    sobra = disponivel - inteiras;
    if (sobra) buf[0] = buf[inteiras];
    n = lerAte(fd, buf + sobra, kBuffer - sobra);
  }
  if (totalBytes == 0) return 0;
  const bool fechada = temUnidade && sobra == 0 && (ehQuebra16(ultimaUnidade, un) || ehZero16(ultimaUnidade));
  return quebras + (fechada ? 0 : 1);
}

bool ehPlanilha(const std::string& ext) {
  return ext == "xls" || ext == "ods" || ext == "xlsx" || ext == "xlsm" || ext == "xlsb";
}

// Reads the encoding sample (the first 64 KiB) with its own open, as the line commands do.
struct Amostra {
  std::string bytes;
  bool parcial = false;  // the file goes on after the sample
};

Amostra lerAmostra(const std::string& caminho) {
  struct stat st {};
  Descritor d = abrirLeitura(caminho, "Não foi possível abrir o arquivo", &st);
  Amostra a;
  a.bytes.resize(kAmostra + 1);
  const std::size_t n = lerAte(d.fd(), a.bytes.data(), kAmostra + 1);
  a.parcial = n > kAmostra;
  a.bytes.resize(std::min(n, kAmostra));
  return a;
}

std::optional<std::string_view> rotuloDe(const std::optional<std::string>& encoding) {
  if (encoding) return std::string_view(*encoding);
  return std::nullopt;
}

// Bytes a partial read may take: what was asked, bounded by what the file has from `offset`
// (files whose size the system does not report, such as /proc, get a modest buffer).
std::size_t tamanhoLeitura(std::uint64_t pedido, const struct stat& st, std::uint64_t offset) {
  std::uint64_t resta;
  if (st.st_size > 0) {
    const auto tamanho = static_cast<std::uint64_t>(st.st_size);
    resta = offset >= tamanho ? 0 : tamanho - offset;
  } else {
    resta = kAmostra;
  }
  return static_cast<std::size_t>(std::min({pedido, resta, kMaiorLeituraParcial}));
}

}  // namespace

// ---- LeitorLinhas ------------------------------------------------------------------------

// Reads a file ahead on a thread of its own, one buffer at a time, while the lines of the
// buffer before are used: copying the file's pages into the process is a quarter of the time
// of reading a big file line by line, and this way it overlaps with what the caller does with
// the lines. Three buffers go round between the two threads.
class LeituraAntecipada {
 public:
  // A buffer of the reading ahead: its bytes start at mem() + kCabeca; `quebras`, the
  // positions of its line feeds from there (one-byte line ends only).
  struct Buffer {
    std::unique_ptr<char[]> bytes;
    std::vector<std::uint32_t> quebras;
    char* mem() const { return bytes.get(); }
  };
  struct Pedaco {
    Buffer* buffer = nullptr;
    std::size_t n = 0;  // 0: the end of the file
    std::uint64_t offset = 0;
    int erro = 0;  // errno of a failed read
    // Whole lines of the buffer checked as valid UTF-8: [utf8Ini, utf8Fim) from mem + kCabeca,
    // from the byte after its first line feed to the end of its last one (empty: not checked).
    std::size_t utf8Ini = 0, utf8Fim = 0;
  };
  static constexpr std::size_t kCabeca = 4096;  // room for the unread tail of the buffer before
  // Larger than the plain reads' buffer: fewer hand-overs between the threads.
  static constexpr std::size_t kPedaco = std::size_t{1} << 20;
  static constexpr std::size_t kTamanho = kCabeca + kPedaco + LeitorLinhas::kFolgaVista;

  // indexar: list each buffer's line feeds (one-byte line ends); verificarUtf8: check its whole
  // lines as UTF-8 (a UTF-8 file, whose line feeds are listed). Both on the way, on the reading
  // thread.
  LeituraAntecipada(int fd, std::uint64_t offset, std::vector<Buffer*> livres, bool indexar,
                    bool verificarUtf8)
      : m_fd(fd),
        m_offset(offset),
        m_indexar(indexar),
        m_utf8(verificarUtf8 && indexar),
        m_livres(std::move(livres)),
        m_thread([this] { trabalhar(); }) {}
  ~LeituraAntecipada() {
    {
      std::lock_guard<std::mutex> trava(m_mutex);
      m_parar = true;
    }
    m_cv.notify_all();
    m_thread.join();
  }
  LeituraAntecipada(const LeituraAntecipada&) = delete;
  LeituraAntecipada& operator=(const LeituraAntecipada&) = delete;

  // The next buffer of the file, in file order; waits for it. (The reading thread waits for
  // free buffers, not for this: no need to wake it, and each wake is a system call.)
  Pedaco pegar() {
    std::unique_lock<std::mutex> trava(m_mutex);
    m_cv.wait(trava, [this] { return !m_prontos.empty(); });
    const Pedaco p = m_prontos.front();
    m_prontos.pop_front();
    return p;
  }
  // A buffer the caller is done with.
  void devolver(Buffer* b) {
    {
      std::lock_guard<std::mutex> trava(m_mutex);
      m_livres.push_back(b);
    }
    m_cv.notify_all();
  }

 private:
  void trabalhar() {
    std::unique_lock<std::mutex> trava(m_mutex);
    for (;;) {
      m_cv.wait(trava, [this] { return m_parar || (!m_livres.empty() && !m_acabou); });
      if (m_parar) return;
      Pedaco p;
      p.buffer = m_livres.back();
      m_livres.pop_back();
      p.offset = m_offset;
      trava.unlock();
      char* const dados = p.buffer->mem() + kCabeca;
      while (p.n < kPedaco) {
        const ssize_t r = ::pread(m_fd, dados + p.n, kPedaco - p.n, static_cast<off_t>(m_offset + p.n));
        if (r < 0) {
          if (errno == EINTR) continue;
          p.erro = errno;
          break;
        }
        if (r == 0) break;
        p.n += static_cast<std::size_t>(r);
      }
      p.buffer->quebras.clear();
      try {
        if (m_indexar && !p.erro) indexar(dados, p.n, p.buffer->quebras);
        if (m_utf8 && !p.erro) verificar(p);
      } catch (const std::bad_alloc&) {
        p.erro = ENOMEM;  // no room for the list of line feeds: the reading fails with that
      }
      trava.lock();
      m_offset += p.n;
      // After the end or a failure there is nothing more to read: the caller stops there.
      if (p.n < kPedaco || p.erro) m_acabou = true;
      if (p.erro) p.n = 0;
      m_prontos.push_back(p);
      if (m_acabou && p.n > 0) {
        // The end comes as a buffer of its own, so the caller sees it as with plain reads.
        Pedaco fim;
        fim.offset = m_offset;
        m_prontos.push_back(fim);
      }
      m_cv.notify_all();
    }
  }

  static void indexar(const char* d, std::size_t n, std::vector<std::uint32_t>& q) {
    std::size_t i = 0;
#if defined(__SSE2__)
    const __m128i lf = _mm_set1_epi8('\n');
    for (; i + 16 <= n; i += 16) {
      auto m = static_cast<unsigned>(
          _mm_movemask_epi8(_mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(d + i)), lf)));
      for (; m != 0; m &= m - 1)
        q.push_back(static_cast<std::uint32_t>(i + static_cast<unsigned>(__builtin_ctz(m))));
    }
#endif
    for (; i < n; ++i)
      if (d[i] == '\n') q.push_back(static_cast<std::uint32_t>(i));
  }

  // From the byte after the buffer's first line feed to the end of its last one (UTF-8 ends
  // its lines with one byte, so the list of line feeds is there).
  static void verificar(Pedaco& p) {
    const char* d = p.buffer->mem() + kCabeca;
    const auto& q = p.buffer->quebras;
    if (q.empty()) return;
    const std::size_t a = q.front() + 1;
    const std::size_t b = q.back() + 1;
    if (b > a && simdjson::validate_utf8(d + a, b - a)) {
      p.utf8Ini = a;
      p.utf8Fim = b;
    }
  }

  const int m_fd;
  std::uint64_t m_offset;
  const bool m_indexar;
  const bool m_utf8;
  std::mutex m_mutex;
  std::condition_variable m_cv;
  std::deque<Pedaco> m_prontos;
  std::vector<Buffer*> m_livres;
  bool m_parar = false;
  bool m_acabou = false;
  std::thread m_thread;  // last: starts once the rest is in place
};

struct LeitorLinhas::Estado {
  static constexpr std::size_t kCabeca = LeituraAntecipada::kCabeca;
  // The plain reads' buffer; the reading ahead has three of its own (one in use here, two
  // being filled). The slack after each keeps views of its last line readable past their end.
  std::unique_ptr<char[]> mem{new char[kBuffer + LeitorLinhas::kFolgaVista]()};
  std::unique_ptr<LeituraAntecipada::Buffer[]> adiante;
  char* buf = mem.get();
  LeituraAntecipada::Buffer* bufAdiante = nullptr;  // buf's, when it came from the reading ahead
  std::size_t proximaQuebra = 0;                    // first of its line feeds not yet used
  Descritor arquivo;
  std::string linha;            // a line proximaVista could not view in place
  std::size_t ini = 0;          // next unread byte in buf
  std::size_t fim = 0;          // end of the valid bytes in buf
  std::uint64_t offsetBuf = 0;  // file offset of buf[0]
  bool acabou = false;          // the file has no more bytes to read
  std::string encoding;         // as splitting and decoding use it
  Unidade unidade = Unidade::byte;
  std::size_t tamanhoBom = 0;  // byte-order mark at file offset 0
  int leituras = 0;            // plain reads so far
  int erro = 0;                // a failed read ahead
  std::size_t utf8Ini = 0;     // lines of buf checked as UTF-8 while reading ahead
  std::size_t utf8Fim = 0;
  // Started on the third buffer, so that a reader of a few lines never starts a thread.
  // Declared after the file and the buffers: it stops before they go.
  std::unique_ptr<LeituraAntecipada> antecipada;

  // Moves the unread tail to the front and reads more; answers how many bytes came in. Called
  // with at most one code unit unread (callers take every whole line first).
  std::size_t encher() {
    if (acabou) return 0;
    if (erro) falhar("Falha ao ler", erro);
    if (!antecipada && leituras >= 2) {
      adiante.reset(new LeituraAntecipada::Buffer[3]);
      std::vector<LeituraAntecipada::Buffer*> livres;
      for (int k = 0; k < 3; ++k) {
        adiante[k].bytes.reset(new char[LeituraAntecipada::kTamanho]());
        livres.push_back(&adiante[k]);
      }
      antecipada = std::make_unique<LeituraAntecipada>(arquivo.fd(), offsetBuf + fim, std::move(livres),
                                                       unidade == Unidade::byte, encoding == "UTF-8");
    }
    if (antecipada) {
      const std::size_t resto = fim - ini;
      if (resto > kCabeca) throw std::logic_error("LeitorLinhas: sobra maior que a cabeça do buffer");
      const LeituraAntecipada::Pedaco p = antecipada->pegar();
      // A failure stays: the reader has stopped, and every later call fails the same way.
      if (p.erro) erro = p.erro;
      if (erro) falhar("Falha ao ler", erro);
      if (p.n == 0) {
        if (p.buffer) antecipada->devolver(p.buffer);
        acabou = true;
        return 0;
      }
      std::memcpy(p.buffer->mem() + kCabeca - resto, buf + ini, resto);
      if (bufAdiante) antecipada->devolver(bufAdiante);
      bufAdiante = p.buffer;
      proximaQuebra = 0;
      buf = p.buffer->mem();
      utf8Ini = kCabeca + p.utf8Ini;
      utf8Fim = kCabeca + p.utf8Fim;
      offsetBuf = p.offset - kCabeca;
      ini = kCabeca - resto;
      fim = kCabeca + p.n;
      return p.n;
    }
    if (ini > 0) {
      const std::size_t resto = fim - ini;
      if (resto) std::memmove(buf, buf + ini, resto);
      offsetBuf += ini;
      fim = resto;
      ini = 0;
    }
    if (fim == kBuffer) return 0;  // nothing was consumed: no room to read into
    const std::size_t r = lerAte(arquivo.fd(), buf + fim, kBuffer - fim);
    ++leituras;
    if (r == 0) acabou = true;
    fim += r;
    return r;
  }

  // Finds the next line feed at or after ini. Answers {start of the feed, its length} or, when
  // none is in the buffer, {end of the whole units that can be taken, 0}.
  std::pair<std::size_t, std::size_t> procurarQuebra() const {
    const char* b = buf;
    if (unidade == Unidade::byte) {
      const void* q = std::memchr(b + ini, '\n', fim - ini);
      if (q) return {static_cast<std::size_t>(static_cast<const char*>(q) - b), 1};
      return {fim, 0};
    }
    // UTF-16: a feed is a whole code unit; units start at ini, which always sits on a unit
    // boundary (lines end on one, and only whole units are taken).
    for (std::size_t k = ini; k < fim;) {
      const void* q = std::memchr(b + k, '\n', fim - k);
      if (!q) break;
      const std::size_t pos = static_cast<std::size_t>(static_cast<const char*>(q) - b);
      const std::size_t u = pos - ((pos - ini) & 1);
      if (u + 1 >= fim) break;  // the unit is not all in yet
      if (ehQuebra16(b + u, unidade)) return {u, 2};
      k = pos + 1;
    }
    // Whole units only; an odd trailing byte waits for the next read.
    return {ini + ((fim - ini) & ~static_cast<std::size_t>(1)), 0};
  }

  // Advances past one line; appends its bytes (line feed included) to destino when given.
  // False when the file had no more bytes.
  bool avancar(std::string* destino) {
    bool consumiu = false;
    for (;;) {
      if (ini >= fim || (unidade != Unidade::byte && fim - ini < 2 && !acabou)) {
        if (encher() == 0 && ini >= fim) return consumiu;
      }
      const auto [pos, tam] = procurarQuebra();
      if (tam) {
        if (destino) destino->append(buf + ini, pos + tam - ini);
        ini = pos + tam;
        return true;
      }
      if (pos > ini) {
        if (destino) destino->append(buf + ini, pos - ini);
        ini = pos;
        consumiu = true;
      }
      if (encher() == 0) {
        // End of file: whatever is left (an odd byte) closes the line.
        if (ini < fim) {
          if (destino) destino->append(buf + ini, fim - ini);
          ini = fim;
          consumiu = true;
        }
        return consumiu;
      }
    }
  }
};

LeitorLinhas::LeitorLinhas(const std::string& caminho, std::string encoding, std::uint64_t offset)
    : m_estado(new Estado) {
  std::unique_ptr<Estado> e(m_estado);
  e->arquivo = abrirLeitura(caminho, "Não foi possível abrir");
  char inicio[3];
  ssize_t r;
  do {
    r = ::pread(e->arquivo.fd(), inicio, sizeof inicio, 0);
  } while (r < 0 && errno == EINTR);
  if (r < 0) falhar("Falha ao ler", errno);
  if (auto doBom = encodingDoBom(std::string_view(inicio, static_cast<std::size_t>(r)), &e->tamanhoBom))
    encoding = *doBom;
  e->encoding = std::move(encoding);
  e->unidade = unidadeDe(e->encoding);
  if (offset > 0) {
    posicionar(e->arquivo.fd(), offset);
    e->offsetBuf = offset;
  }
  ::posix_fadvise(e->arquivo.fd(), 0, 0, POSIX_FADV_SEQUENTIAL);
  e.release();
}

LeitorLinhas::~LeitorLinhas() {
  delete m_estado;
}

bool LeitorLinhas::proximaBruta(std::string& bytes) {
  bytes.clear();
  Estado& e = *m_estado;
  const std::uint64_t inicioLinha = offset();
  if (!e.avancar(&bytes)) return false;
  // Line end: every CR and LF at the end, in the encoding's own units.
  if (e.unidade == Unidade::byte) {
    std::size_t n = bytes.size();
    while (n > 0 && (bytes[n - 1] == '\n' || bytes[n - 1] == '\r')) --n;
    bytes.resize(n);
  } else {
    const bool le = e.unidade == Unidade::utf16le;
    std::size_t n = bytes.size() & ~static_cast<std::size_t>(1);
    if (n == bytes.size()) {
      while (n >= 2) {
        const char a = bytes[n - 2], b = bytes[n - 1];
        const char c = le ? a : b, z = le ? b : a;
        if (z != '\0' || (c != '\n' && c != '\r')) break;
        n -= 2;
      }
      bytes.resize(n);
    }
  }
  if (inicioLinha == 0 && e.tamanhoBom) bytes.erase(0, std::min(e.tamanhoBom, bytes.size()));
  return true;
}

bool LeitorLinhas::proximaVista(std::string_view& bytes) {
  Estado& e = *m_estado;
  // A whole line in the buffer is viewed where it lies; anything else (UTF-16, the first line
  // after a byte-order mark, a line crossing the buffer's end) goes through proximaBruta.
  if (e.unidade == Unidade::byte && e.ini < e.fim && !(e.tamanhoBom && e.offsetBuf + e.ini == 0)) {
    const char* b = e.buf;
    const char* q;
    if (e.bufAdiante) {
      // The reading thread listed the buffer's line feeds: the next one at or after ini.
      const auto& quebras = e.bufAdiante->quebras;
      std::size_t k = e.proximaQuebra;
      while (k < quebras.size() && Estado::kCabeca + quebras[k] < e.ini) ++k;
      q = k < quebras.size() ? b + Estado::kCabeca + quebras[k] : nullptr;
      e.proximaQuebra = k + 1;
    } else {
      q = static_cast<const char*>(std::memchr(b + e.ini, '\n', e.fim - e.ini));
    }
    if (q) {
      const auto pos = static_cast<std::size_t>(q - b);
      std::size_t n = pos - e.ini;
      while (n > 0 && b[e.ini + n - 1] == '\r') --n;
      bytes = std::string_view(b + e.ini, n);
      e.ini = pos + 1;
      return true;
    }
  }
  if (!proximaBruta(e.linha)) return false;
  const std::size_t n = e.linha.size();
  e.linha.append(kFolgaVista, '\0');
  bytes = std::string_view(e.linha.data(), n);
  return true;
}

bool LeitorLinhas::utf8Verificado(std::uint64_t& inicio, std::uint64_t& fim) const {
  const Estado& e = *m_estado;
  if (e.utf8Fim <= e.utf8Ini) return false;
  inicio = e.offsetBuf + e.utf8Ini;
  fim = e.offsetBuf + e.utf8Fim;
  return true;
}

std::string_view LeitorLinhas::adiante() const {
  return std::string_view(m_estado->buf + m_estado->ini, m_estado->fim - m_estado->ini);
}

bool LeitorLinhas::proxima(std::string& linha) {
  if (!proximaBruta(linha)) return false;
  decodificarNoLugar(linha, m_estado->encoding);
  return true;
}

std::uint64_t LeitorLinhas::pularLinhas(std::uint64_t n) {
  Estado& e = *m_estado;
  std::uint64_t pulados = 0;
  if (e.unidade != Unidade::byte) {
    while (pulados < n && e.avancar(nullptr)) ++pulados;
    return pulados;
  }
  // Whole buffers whose line feeds do not reach n are skipped by counting them.
  bool noMeio = false;  // part of a line was skipped without its line feed yet
  while (pulados < n) {
    if (e.ini >= e.fim && e.encher() == 0) {
      if (noMeio) ++pulados;
      return pulados;
    }
    const char* b = e.buf;
    const std::uint64_t quebras = contarQuebras(b + e.ini, e.fim - e.ini);
    if (pulados + quebras < n) {
      pulados += quebras;
      noMeio = b[e.fim - 1] != '\n';
      e.ini = e.fim;
      continue;
    }
    while (pulados < n) {
      const char* q = static_cast<const char*>(std::memchr(b + e.ini, '\n', e.fim - e.ini));
      e.ini = static_cast<std::size_t>(q - b) + 1;
      ++pulados;
    }
    noMeio = false;
  }
  return pulados;
}

bool LeitorLinhas::haMais() {
  Estado& e = *m_estado;
  if (e.ini < e.fim) return true;
  e.encher();
  return e.ini < e.fim;
}

std::uint64_t LeitorLinhas::offset() const {
  return m_estado->offsetBuf + m_estado->ini;
}

const std::string& LeitorLinhas::encodingEfetivo() const {
  return m_estado->encoding;
}

// ---- The commands ------------------------------------------------------------------------

InfoArquivo arquivoInfo(const std::string& caminho, std::optional<std::string> encoding, bool contar) {
  const struct stat st = metadados(caminho);
  InfoArquivo info;
  info.caminho = caminho;
  const fs::path p(caminho);
  info.nome = nomeDoArquivo(p);
  info.extensao = extensaoMinuscula(p);
  info.tamanho = static_cast<std::uint64_t>(st.st_size);
  if (ehPlanilha(info.extensao)) {
    info.encoding = "binary";
    info.binario = true;
    return info;
  }
  // One open serves both steps: the sample is the start of the first buffer, and counting
  // goes on from there.
  Descritor d = abrirLeitura(caminho, "Não foi possível abrir o arquivo");
  ::posix_fadvise(d.fd(), 0, 0, POSIX_FADV_SEQUENTIAL);
  std::unique_ptr<char[]> buf(new char[kBuffer]);
  const std::size_t n = lerAte(d.fd(), buf.get(), kBuffer);
  const std::string_view amostra(buf.get(), std::min(n, kAmostra));
  info.encoding = escolherEncoding(amostra, rotuloDe(encoding), n > kAmostra);
  info.bom = temBom(amostra);
  if (!contar) return info;
  const auto doBom = encodingDoBom(amostra);
  info.linhas = contarLinhas(d.fd(), buf.get(), n, unidadeDe(doBom ? *doBom : info.encoding));
  return info;
}

std::uint64_t arquivoContarLinhas(const std::string& caminho, const std::string& encoding) {
  Descritor d = abrirLeitura(caminho, "Não foi possível abrir o arquivo");
  ::posix_fadvise(d.fd(), 0, 0, POSIX_FADV_SEQUENTIAL);
  std::unique_ptr<char[]> buf(new char[kBuffer]);
  const std::size_t n = lerAte(d.fd(), buf.get(), kBuffer);
  const auto doBom = encodingDoBom(std::string_view(buf.get(), std::min(n, kAmostra)));
  return contarLinhas(d.fd(), buf.get(), n, unidadeDe(doBom ? *doBom : encoding));
}

LinhasLidas arquivoLerLinhas(const std::string& caminho, std::uint64_t inicio, std::uint64_t quantidade,
                             std::optional<std::string> encoding) {
  const Amostra a = lerAmostra(caminho);
  LinhasLidas r;
  r.encoding = escolherEncoding(a.bytes, rotuloDe(encoding), a.parcial);
  LeitorLinhas leitor(caminho, r.encoding, 0);
  if (leitor.pularLinhas(inicio) < inicio) return r;
  r.linhas.reserve(static_cast<std::size_t>(std::min<std::uint64_t>(quantidade, kReservaLinhas)));
  std::string linha;
  while (r.linhas.size() < quantidade) {
    if (!leitor.proxima(linha)) return r;
    r.linhas.push_back(std::move(linha));
  }
  r.temMais = leitor.haMais();
  return r;
}

std::string arquivoLerTexto(const std::string& caminho, std::optional<std::uint64_t> limiteBytes,
                            std::optional<std::string> encoding) {
  const struct stat st = metadados(caminho);
  const std::uint64_t limite = limiteBytes.value_or(kLimiteTexto);
  const auto excede = [&](std::uint64_t tamanho) {
    return ErroArquivo("Arquivo com " + megaUmaCasa(tamanho) + " MB excede o limite de " + megaCurto(limite) +
                       " MB para leitura completa. Use a leitura por blocos.");
  };
  if (static_cast<std::uint64_t>(st.st_size) > limite) throw excede(static_cast<std::uint64_t>(st.st_size));
  Descritor d = abrirLeitura(caminho, "Não foi possível abrir");
  std::string dados = lerTudo(d.fd(), static_cast<std::uint64_t>(st.st_size));
  if (dados.size() > limite) throw excede(dados.size());  // it grew meanwhile
  const std::string_view amostra(dados.data(), std::min(dados.size(), kAmostra));
  const std::string enc = escolherEncoding(amostra, rotuloDe(encoding), dados.size() > kAmostra);
  decodificarNoLugar(dados, enc);
  return dados;
}

std::string arquivoLerBytes(const std::string& caminho, std::optional<std::uint64_t> limiteBytes) {
  const struct stat st = metadados(caminho);
  const std::uint64_t limite = limiteBytes.value_or(kLimiteBytes);
  const auto excede = [](std::uint64_t tamanho) {
    return ErroArquivo("Planilha com " + megaUmaCasa(tamanho) + " MB excede o limite suportado.");
  };
  if (static_cast<std::uint64_t>(st.st_size) > limite) throw excede(static_cast<std::uint64_t>(st.st_size));
  Descritor d = abrirLeitura(caminho, "Não foi possível abrir");
  std::string dados = lerTudo(d.fd(), static_cast<std::uint64_t>(st.st_size));
  if (dados.size() > limite) throw excede(dados.size());
  return dados;
}

void arquivoSalvarBytes(const std::string& caminho, std::string_view conteudo) {
  int fd;
  // O_NONBLOCK: a pipe without a reader fails at once instead of blocking the call.
  do {
    fd = ::open(caminho.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NONBLOCK, 0666);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) falhar("Falha ao salvar", errno);
  Descritor d(fd);
  std::size_t escrito = 0;
  while (escrito < conteudo.size()) {
    const ssize_t w = ::write(fd, conteudo.data() + escrito, conteudo.size() - escrito);
    if (w < 0) {
      if (errno == EINTR) continue;
      falhar("Falha ao salvar", errno);
    }
    escrito += static_cast<std::size_t>(w);
  }
  // A write-back failure can surface only at close (network file systems).
  if (::close(d.soltar()) != 0 && errno != EINTR) falhar("Falha ao salvar", errno);
}

std::string arquivoAmostraBruta(const std::string& caminho, std::optional<std::uint64_t> bytes) {
  struct stat st {};
  Descritor d = abrirLeitura(caminho, "Não foi possível abrir o arquivo", &st);
  std::string dados(tamanhoLeitura(bytes.value_or(kAmostraBruta), st, 0), '\0');
  dados.resize(lerAte(d.fd(), dados.data(), dados.size()));
  // A sample cut inside a UTF-8 character is still UTF-8: the cut shows as U+FFFD.
  const bool parcial = st.st_size > 0 && static_cast<std::uint64_t>(st.st_size) > dados.size();
  return decodificar(dados, escolherEncoding(dados, std::nullopt, parcial));
}

std::string arquivoLerOffset(const std::string& caminho, std::uint64_t offset, std::uint64_t tamanho) {
  struct stat st {};
  Descritor d = abrirLeitura(caminho, "Não foi possível abrir", &st);
  posicionar(d.fd(), offset);
  std::string dados(tamanhoLeitura(tamanho, st, offset), '\0');
  dados.resize(lerAte(d.fd(), dados.data(), dados.size()));
  return dados;
}

std::vector<EntradaPasta> listarArquivosPasta(const std::string& pasta,
                                              std::optional<std::vector<std::string>> extensoes,
                                              bool recursivo, std::optional<std::uint64_t> limite) {
  std::error_code ec;
  if (!fs::is_directory(pasta, ec)) throw ErroArquivo("O caminho informado não é uma pasta");

  std::optional<std::set<std::string>> filtro;
  if (extensoes) {
    filtro.emplace();
    for (const auto& e : *extensoes) {
      std::string_view v = e;
      while (!v.empty() && v.front() == '.') v.remove_prefix(1);
      filtro->insert(comum::minusculas(v));
    }
  }
  const std::uint64_t maximo = limite.value_or(kLimiteLista);
  std::vector<EntradaPasta> entradas;
  if (maximo == 0) return entradas;

  // Folders already visited (device, inode): a link back to a parent would otherwise make the
  // walk go round until the limit.
  std::set<std::pair<dev_t, ino_t>> visitadas;
  const auto primeiraVisita = [&](const fs::path& p) {
    struct stat st {};
    if (::stat(p.c_str(), &st) != 0) return false;
    return visitadas.emplace(st.st_dev, st.st_ino).second;
  };

  struct Pendente {
    fs::path caminho;
    std::string relativo;
  };
  std::vector<Pendente> pilha;
  if (primeiraVisita(pasta)) pilha.push_back({fs::path(pasta), ""});
  while (!pilha.empty()) {
    const Pendente atual = std::move(pilha.back());
    pilha.pop_back();
    fs::directory_iterator it(atual.caminho, ec);
    if (ec) continue;
    for (; it != fs::directory_iterator(); it.increment(ec)) {
      if (ec) break;
      const fs::directory_entry& entrada = *it;
      std::error_code ee;
      const fs::file_status estado = entrada.status(ee);  // follows links
      if (ee) continue;
      const std::string nomeBruto = entrada.path().filename().string();
      const std::string relativo = atual.relativo.empty() ? nomeBruto : atual.relativo + "/" + nomeBruto;
      if (fs::is_directory(estado)) {
        if (recursivo && primeiraVisita(entrada.path())) pilha.push_back({entrada.path(), relativo});
        continue;
      }
      if (!fs::is_regular_file(estado)) continue;
      if (!nomeBruto.empty() && nomeBruto.front() == '.') continue;
      std::string ext = extensaoMinuscula(entrada.path());
      if (filtro && !filtro->count(ext)) continue;
      const std::uintmax_t tamanho = entrada.file_size(ee);
      if (ee || tamanho == 0) continue;
      EntradaPasta e;
      e.caminho = utf8Tolerante(entrada.path().string());
      e.nome = utf8Tolerante(nomeBruto);
      e.nomeBase = utf8Tolerante(entrada.path().stem().string());
      e.extensao = std::move(ext);
      e.tamanho = tamanho;
      e.relativo = utf8Tolerante(relativo);
      entradas.push_back(std::move(e));
      if (entradas.size() >= maximo) return entradas;
    }
  }
  std::stable_sort(entradas.begin(), entradas.end(),
                   [](const EntradaPasta& a, const EntradaPasta& b) { return a.relativo < b.relativo; });
  return entradas;
}

}  // namespace quarvo::host
