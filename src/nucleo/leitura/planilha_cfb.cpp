/*
 * Reads streams out of a compound file held in memory, and builds a minimal such file around one
 * stream. The constructor loads header, FAT, directory, mini FAT and mini stream in that order,
 * because each later table is itself a chain followed through an earlier one. A lookup then goes
 * from a name to its directory entry and on to `cadeia`, which walks either the FAT over the
 * file's bytes or the mini FAT over `m_miniFluxo`. Structural damage throws ErroPlanilha, while an
 * absent stream is an ordinary answer.
 */
#include "nucleo/leitura/planilha_cfb.h"

#include <algorithm>
#include <cstring>

#include "nucleo/comum/texto.h"
#include "nucleo/leitura/planilha_pasta.h"

namespace quarvo::leitura {

namespace {

// The free-sector mark 0xFFFFFFFF lies just above this value, so a `<` test against it rejects
// both.
constexpr std::uint32_t kFimCadeia = 0xFFFFFFFE;
const char* kCfbCorrompido = "A planilha está corrompida ou incompleta e não pôde ser aberta.";

// Copies the bytes as they lie, which takes a little-endian host to match the format; memcpy also
// allows unaligned offsets.
std::uint32_t u32(std::string_view b, std::size_t p) {
  if (p + 4 > b.size()) throw ErroPlanilha(kCfbCorrompido);
  std::uint32_t v;
  std::memcpy(&v, b.data() + p, 4);
  return v;
}
std::uint16_t u16(std::string_view b, std::size_t p) {
  if (p + 2 > b.size()) throw ErroPlanilha(kCfbCorrompido);
  std::uint16_t v;
  std::memcpy(&v, b.data() + p, 2);
  return v;
}

bool mesmoNome(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
    if (x != y) return false;
  }
  return true;
}

}  // namespace

// The header fills exactly 512 bytes (0x4C plus 109 entries of 4), so this size check covers the
// fixed-offset header reads of the constructor.
bool ehArquivoCfb(std::string_view b) {
  static const unsigned char assinatura[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
  return b.size() >= 512 && std::memcmp(b.data(), assinatura, 8) == 0;
}

ArquivoCfb::ArquivoCfb(std::string_view bytes) : m_bytes(bytes) {
  if (!ehArquivoCfb(bytes)) throw ErroPlanilha(kCfbCorrompido);
  const std::uint16_t shift = u16(bytes, 0x1E);
  const std::uint16_t miniShift = u16(bytes, 0x20);
  // Sectors are 512 or 4096 bytes (shift 9 or 12) and mini sectors 64 (shift 6).
  if ((shift != 9 && shift != 12) || miniShift != 6) throw ErroPlanilha(kCfbCorrompido);
  m_setor = 1u << shift;
  m_miniSetor = 1u << miniShift;
  m_corte = u32(bytes, 0x38);
  const std::uint32_t nFat = u32(bytes, 0x2C);
  const std::uint32_t dirInicio = u32(bytes, 0x30);
  const std::uint32_t miniFatInicio = u32(bytes, 0x3C);
  std::uint32_t difat = u32(bytes, 0x44);
  const std::uint32_t nDifat = u32(bytes, 0x48);
  // Upper bound for the counts the header claims: a 10,240-byte file with 512-byte sectors gives
  // 21, so a larger count is refused before any table grows.
  const std::uint64_t setoresNoArquivo = bytes.size() / m_setor + 1;
  if (nFat > setoresNoArquivo || nDifat > setoresNoArquivo) throw ErroPlanilha(kCfbCorrompido);

  // The FAT's own sectors: 109 in the header, then the DIFAT chain.
  std::vector<std::uint32_t> setoresFat;
  for (std::size_t i = 0; i < 109 && setoresFat.size() < nFat; ++i)
    setoresFat.push_back(u32(bytes, 0x4C + 4 * i));
  // A 512-byte DIFAT sector holds 127 FAT sector numbers, and its last 4 bytes name the next DIFAT
  // sector. Counting up to `nDifat` ends the walk even if those links form a loop.
  for (std::uint32_t k = 0; k < nDifat && setoresFat.size() < nFat && difat < kFimCadeia; ++k) {
    const std::size_t base = (static_cast<std::size_t>(difat) + 1) * m_setor;
    for (std::uint32_t i = 0; i + 1 < m_setor / 4 && setoresFat.size() < nFat; ++i)
      setoresFat.push_back(u32(bytes, base + 4 * i));
    difat = u32(bytes, base + m_setor - 4);
  }
  for (auto s : setoresFat) {
    // The header takes the place of one sector, so sector 0 starts at `m_setor`, hence the + 1.
    const std::size_t base = (static_cast<std::size_t>(s) + 1) * m_setor;
    if (base + m_setor > bytes.size()) throw ErroPlanilha(kCfbCorrompido);
    for (std::uint32_t i = 0; i < m_setor / 4; ++i) m_fat.push_back(u32(bytes, base + 4 * i));
  }

  // The directory's length isn't known here, so UINT64_MAX asks for the chain up to its end mark.
  const std::string dir = cadeia(dirInicio, UINT64_MAX, false);
  for (std::size_t p = 0; p + 128 <= dir.size(); p += 128) {
    Entrada e;
    // The length counts bytes of UTF-16 with the terminator; it is capped at the 64-byte field and
    // a zero unit ends the name earlier.
    const std::uint16_t bytesNome = u16(dir, p + 0x40);
    std::u16string nome;
    for (std::size_t i = 0; i + 2 <= std::min<std::size_t>(bytesNome, 64); i += 2) {
      const char16_t c = u16(dir, p + i);
      if (c == 0) break;
      nome.push_back(c);
    }
    e.nome = comum::paraUtf8(nome);
    e.tipo = static_cast<unsigned char>(dir[p + 0x42]);
    e.inicio = u32(dir, p + 0x74);
    e.tamanho = u32(dir, p + 0x78);
    // Only files with 4096-byte sectors use the high half of the size; with 512-byte sectors it
    // may hold junk and is ignored.
    if (m_setor == 4096) e.tamanho |= static_cast<std::uint64_t>(u32(dir, p + 0x7C)) << 32;
    m_entradas.push_back(std::move(e));
  }
  if (m_entradas.empty() || m_entradas[0].tipo != 5) throw ErroPlanilha(kCfbCorrompido);
  // Small streams live in the mini stream, owned by the root entry.
  if (miniFatInicio < kFimCadeia) {
    const std::string mf = cadeia(miniFatInicio, UINT64_MAX, false);
    for (std::size_t p = 0; p + 4 <= mf.size(); p += 4) m_miniFat.push_back(u32(mf, p));
    // Read through the ordinary FAT, since the mini stream is itself stored in full-size sectors.
    m_miniFluxo = cadeia(m_entradas[0].inicio, m_entradas[0].tamanho, false);
  }
}

// Collects whole sectors until `tamanho` is reached, then trims: 1000 bytes in 512-byte sectors
// gather 1024 and drop 24. With UINT64_MAX nothing is trimmed.
std::string ArquivoCfb::cadeia(std::uint32_t inicio, std::uint64_t tamanho, bool mini) const {
  std::string r;
  const auto& fat = mini ? m_miniFat : m_fat;
  const std::uint32_t setor = mini ? m_miniSetor : m_setor;
  const std::string_view fonte = mini ? std::string_view(m_miniFluxo) : m_bytes;
  std::uint32_t s = inicio;
  std::size_t passos = 0;
  // Numbers from 0xFFFFFFFB up are marks rather than sectors, so they end the chain.
  while (s < kFimCadeia - 3 && r.size() < tamanho) {
    // A chain without repeats can't have more steps than the table has entries, so exceeding that
    // means a loop.
    if (s >= fat.size() || ++passos > fat.size()) throw ErroPlanilha(kCfbCorrompido);
    const std::size_t base =
        mini ? static_cast<std::size_t>(s) * setor : (static_cast<std::size_t>(s) + 1) * setor;
    if (base + setor > fonte.size()) {
      // The last sector of a file may be cut short.
      if (base >= fonte.size()) throw ErroPlanilha(kCfbCorrompido);
      r.append(fonte.substr(base));
    } else {
      r.append(fonte.substr(base, setor));
    }
    s = fat[s];
  }
  if (tamanho != UINT64_MAX) {
    if (r.size() < tamanho) throw ErroPlanilha(kCfbCorrompido);
    r.resize(static_cast<std::size_t>(tamanho));
  }
  return r;
}

// Scans the entries in directory order without following the tree, so the first stream (type 2) of
// that name wins; storages and the root never match.
const ArquivoCfb::Entrada* ArquivoCfb::achar(std::string_view nome) const {
  for (const auto& e : m_entradas)
    if (e.tipo == 2 && mesmoNome(e.nome, nome)) return &e;
  return nullptr;
}

bool ArquivoCfb::existe(std::string_view nome) const {
  return achar(nome) != nullptr;
}

bool ArquivoCfb::noMiniFluxo(std::string_view nome) const {
  const Entrada* e = achar(nome);
  return e && e->tamanho < m_corte;
}

std::optional<std::string> ArquivoCfb::ler(std::string_view nome) const {
  const Entrada* e = achar(nome);
  if (!e) return std::nullopt;
  if (e->tamanho > m_bytes.size()) throw ErroPlanilha(kCfbCorrompido);
  // Must use the same cutoff as `noMiniFluxo`, because the size alone decides which table the
  // start sector refers to.
  return cadeia(e->inicio, e->tamanho, e->tamanho < m_corte);
}

std::optional<std::string> cfbComUmFluxo(std::string_view nome, std::string_view conteudo) {
  constexpr std::uint32_t kSetor = 512, kCorte = 4096, kLivre = 0xFFFFFFFF, kSetorDaFat = 0xFFFFFFFD;
  constexpr std::uint32_t kPorSetor = kSetor / 4;
  const std::size_t tamanho = std::max<std::size_t>(conteudo.size(), kCorte);
  const std::size_t setoresFluxo = (tamanho + kSetor - 1) / kSetor;
  // Sectors: the FAT first, then one directory sector, then the stream.
  std::size_t setoresFat = 1;
  while (setoresFat * kPorSetor < setoresFat + 1 + setoresFluxo) ++setoresFat;
  // The header lists at most 109 FAT sectors, and a 64-byte name field holds 31 characters plus
  // the terminator.
  if (setoresFat > 109 || nome.size() > 31) return std::nullopt;
  const auto diretorio = static_cast<std::uint32_t>(setoresFat);
  const auto inicioFluxo = diretorio + 1;

  // Ten bytes of content become 4096, or 8 sectors; with header, one FAT sector and the directory
  // the file has 5632 bytes. The zero fill supplies the padding.
  std::string r(kSetor * (1 + setoresFat + 1 + setoresFluxo), '\0');
  const auto p16 = [&](std::size_t p, std::uint16_t v) { std::memcpy(r.data() + p, &v, 2); };
  const auto p32 = [&](std::size_t p, std::uint32_t v) { std::memcpy(r.data() + p, &v, 4); };

  static const unsigned char assinatura[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
  std::memcpy(r.data(), assinatura, 8);
  p16(0x18, 0x003E);  // minor version
  p16(0x1A, 3);       // major version: 512-byte sectors
  p16(0x1C, 0xFFFE);  // little-endian
  p16(0x1E, 9);
  p16(0x20, 6);
  p32(0x2C, static_cast<std::uint32_t>(setoresFat));
  p32(0x30, diretorio);
  p32(0x38, kCorte);
  p32(0x3C, kFimCadeia);  // no mini FAT
  p32(0x44, kFimCadeia);  // no DIFAT sectors
  for (std::uint32_t i = 0; i < 109; ++i) p32(0x4C + 4 * i, i < setoresFat ? i : kLivre);

  // The FAT sectors are consecutive from sector 0, so one linear index reaches every entry.
  const auto fat = [&](std::size_t setor, std::uint32_t v) { p32(kSetor + 4 * setor, v); };
  for (std::size_t s = 0; s < setoresFat * kPorSetor; ++s) fat(s, kLivre);
  for (std::size_t s = 0; s < setoresFat; ++s) fat(s, kSetorDaFat);
  fat(diretorio, kFimCadeia);
  for (std::size_t k = 0; k < setoresFluxo; ++k)
    fat(inicioFluxo + k, k + 1 < setoresFluxo ? static_cast<std::uint32_t>(inicioFluxo + k + 1) : kFimCadeia);

  // Directory: the root, the stream as its only child, two unused entries.
  const std::size_t dir = kSetor * (1 + diretorio);
  const auto entrada = [&](std::size_t i, std::string_view n, std::uint8_t tipo, std::uint32_t filho,
                           std::uint32_t inicio, std::uint32_t tam) {
    const std::size_t b = dir + 128 * i;
    for (std::size_t k = 0; k < n.size(); ++k) p16(b + 2 * k, static_cast<unsigned char>(n[k]));
    // The stored length includes the terminator: an 8-letter name gives 18.
    p16(b + 0x40, n.empty() ? 0 : static_cast<std::uint16_t>(2 * (n.size() + 1)));
    r[b + 0x42] = static_cast<char>(tipo);
    r[b + 0x43] = 1;  // black
    p32(b + 0x44, kLivre);
    p32(b + 0x48, kLivre);
    p32(b + 0x4C, filho);
    p32(b + 0x74, inicio);
    p32(b + 0x78, tam);
  };
  entrada(0, "Root Entry", 5, 1, kFimCadeia, 0);
  // Records the padded size; the real one could fall under the cutoff and send readers to a mini
  // stream that isn't there.
  entrada(1, nome, 2, kLivre, inicioFluxo, static_cast<std::uint32_t>(tamanho));
  entrada(2, "", 0, kLivre, 0, 0);
  entrada(3, "", 0, kLivre, 0, 0);
  r[dir + 128 * 2 + 0x43] = r[dir + 128 * 3 + 0x43] = 0;

  std::memcpy(r.data() + kSetor * (1 + inicioFluxo), conteudo.data(), conteudo.size());
  return r;
}

}  // namespace quarvo::leitura
