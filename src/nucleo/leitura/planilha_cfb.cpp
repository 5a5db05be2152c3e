#include "nucleo/leitura/planilha_cfb.h"

#include <cstring>

#include "nucleo/comum/texto.h"
#include "nucleo/leitura/planilha_pasta.h"

namespace quarvo::leitura {

namespace {

constexpr std::uint32_t kFimCadeia = 0xFFFFFFFE;
const char* kCfbCorrompido = "A planilha está corrompida ou incompleta e não pôde ser aberta.";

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

bool ehArquivoCfb(std::string_view b) {
  static const unsigned char assinatura[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
  return b.size() >= 512 && std::memcmp(b.data(), assinatura, 8) == 0;
}

ArquivoCfb::ArquivoCfb(std::string_view bytes) : m_bytes(bytes) {
  if (!ehArquivoCfb(bytes)) throw ErroPlanilha(kCfbCorrompido);
  const std::uint16_t shift = u16(bytes, 0x1E);
  const std::uint16_t miniShift = u16(bytes, 0x20);
  if ((shift != 9 && shift != 12) || miniShift != 6) throw ErroPlanilha(kCfbCorrompido);
  m_setor = 1u << shift;
  m_miniSetor = 1u << miniShift;
  m_corte = u32(bytes, 0x38);
  const std::uint32_t nFat = u32(bytes, 0x2C);
  const std::uint32_t dirInicio = u32(bytes, 0x30);
  const std::uint32_t miniFatInicio = u32(bytes, 0x3C);
  std::uint32_t difat = u32(bytes, 0x44);
  const std::uint32_t nDifat = u32(bytes, 0x48);
  const std::uint64_t setoresNoArquivo = bytes.size() / m_setor + 1;
  if (nFat > setoresNoArquivo || nDifat > setoresNoArquivo) throw ErroPlanilha(kCfbCorrompido);

  // The FAT's own sectors: 109 in the header, then the DIFAT chain.
  std::vector<std::uint32_t> setoresFat;
  for (std::size_t i = 0; i < 109 && setoresFat.size() < nFat; ++i)
    setoresFat.push_back(u32(bytes, 0x4C + 4 * i));
  for (std::uint32_t k = 0; k < nDifat && setoresFat.size() < nFat && difat < kFimCadeia; ++k) {
    const std::size_t base = (static_cast<std::size_t>(difat) + 1) * m_setor;
    for (std::uint32_t i = 0; i + 1 < m_setor / 4 && setoresFat.size() < nFat; ++i)
      setoresFat.push_back(u32(bytes, base + 4 * i));
    difat = u32(bytes, base + m_setor - 4);
  }
  for (auto s : setoresFat) {
    const std::size_t base = (static_cast<std::size_t>(s) + 1) * m_setor;
    if (base + m_setor > bytes.size()) throw ErroPlanilha(kCfbCorrompido);
    for (std::uint32_t i = 0; i < m_setor / 4; ++i) m_fat.push_back(u32(bytes, base + 4 * i));
  }

  const std::string dir = cadeia(dirInicio, UINT64_MAX, false);
  for (std::size_t p = 0; p + 128 <= dir.size(); p += 128) {
    Entrada e;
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
    if (m_setor == 4096) e.tamanho |= static_cast<std::uint64_t>(u32(dir, p + 0x7C)) << 32;
    m_entradas.push_back(std::move(e));
  }
  if (m_entradas.empty() || m_entradas[0].tipo != 5) throw ErroPlanilha(kCfbCorrompido);
  // Small streams live in the mini stream, owned by the root entry.
  if (miniFatInicio < kFimCadeia) {
    const std::string mf = cadeia(miniFatInicio, UINT64_MAX, false);
    for (std::size_t p = 0; p + 4 <= mf.size(); p += 4) m_miniFat.push_back(u32(mf, p));
    m_miniFluxo = cadeia(m_entradas[0].inicio, m_entradas[0].tamanho, false);
  }
}

std::string ArquivoCfb::cadeia(std::uint32_t inicio, std::uint64_t tamanho, bool mini) const {
  std::string r;
  const auto& fat = mini ? m_miniFat : m_fat;
  const std::uint32_t setor = mini ? m_miniSetor : m_setor;
  const std::string_view fonte = mini ? std::string_view(m_miniFluxo) : m_bytes;
  std::uint32_t s = inicio;
  std::size_t passos = 0;
  while (s < kFimCadeia - 3 && r.size() < tamanho) {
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

const ArquivoCfb::Entrada* ArquivoCfb::achar(std::string_view nome) const {
  for (const auto& e : m_entradas)
    if (e.tipo == 2 && mesmoNome(e.nome, nome)) return &e;
  return nullptr;
}

bool ArquivoCfb::existe(std::string_view nome) const {
  return achar(nome) != nullptr;
}

std::optional<std::string> ArquivoCfb::ler(std::string_view nome) const {
  const Entrada* e = achar(nome);
  if (!e) return std::nullopt;
  if (e->tamanho > m_bytes.size()) throw ErroPlanilha(kCfbCorrompido);
  return cadeia(e->inicio, e->tamanho, e->tamanho < m_corte);
}

}  // namespace quarvo::leitura
