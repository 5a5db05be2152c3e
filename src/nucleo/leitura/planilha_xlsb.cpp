// xlsb: the same package as xlsx, but the workbook, styles, shared strings and sheets are
// streams of binary records (record type and size as 7-bit varints, then the payload). Our
// own small reader takes only the records a matrix of values needs.
#include <cstring>
#include <map>
#include <memory>

#include "nucleo/comum/texto.h"
#include "nucleo/leitura/planilha.h"
#include "nucleo/leitura/planilha_formato.h"
#include "nucleo/leitura/planilha_ooxml.h"
#include "nucleo/leitura/planilha_pasta.h"
#include "nucleo/leitura/planilha_zip.h"

namespace quarvo::leitura {

namespace {

const char* kXlsbCorrompida =
    "A planilha está corrompida: um registro da pasta binária (XLSB) está incompleto.";

// Record types used here.
enum : std::uint32_t {
  // The numeric order matters: lerAba tells cell records apart by range, full ones from kCellBlank
  // to kFmlaError and short ones from kShortBlank to kShortIsst. A new type inside either range
  // would be read as a cell.
  kRowHdr = 0x0000,
  kCellBlank = 0x0001,
  kCellRk = 0x0002,
  kCellError = 0x0003,
  kCellBool = 0x0004,
  kCellReal = 0x0005,
  kCellSt = 0x0006,
  kCellIsst = 0x0007,
  kFmlaString = 0x0008,
  kFmlaNum = 0x0009,
  kFmlaBool = 0x000A,
  kFmlaError = 0x000B,
  kShortBlank = 0x000C,
  kShortRk = 0x000D,
  kShortError = 0x000E,
  kShortBool = 0x000F,
  kShortReal = 0x0010,
  kShortSt = 0x0011,
  kShortIsst = 0x0012,
  kSstItem = 0x0013,
  kFmt = 0x002C,
  kXf = 0x002F,
  kWsDim = 0x0094,
  kWbProp = 0x0099,
  kBundleSh = 0x009C,
  kMergeCell = 0x00B0,
  kBeginCellXfs = 0x0269,
  kEndCellXfs = 0x026A,
};

// A cursor over one record's payload; every read is bounds-checked.
struct Carga {
  // Points into the stream being walked, so a Carga is good only while that string lives. The
  // checks keep i at or below n, which is what lets texto() compute n - i without wrapping.
  const unsigned char* p;
  std::size_t n;
  std::size_t i = 0;

  std::uint8_t u8() {
    if (i + 1 > n) throw ErroPlanilha(kXlsbCorrompida);
    return p[i++];
  }
  std::uint16_t u16() {
    if (i + 2 > n) throw ErroPlanilha(kXlsbCorrompida);
    std::uint16_t v;
    // memcpy because fields may sit at odd offsets; the bytes are taken as they lie, so the
    // little-endian file needs a little-endian host.
    std::memcpy(&v, p + i, 2);
    i += 2;
    return v;
  }
  std::uint32_t u32() {
    if (i + 4 > n) throw ErroPlanilha(kXlsbCorrompida);
    std::uint32_t v;
    std::memcpy(&v, p + i, 4);
    i += 4;
    return v;
  }
  double f64() {
    if (i + 8 > n) throw ErroPlanilha(kXlsbCorrompida);
    double v;
    std::memcpy(&v, p + i, 8);
    i += 8;
    return v;
  }
  // XLWideString: a 32-bit count of UTF-16 units, then the units. 0xFFFFFFFF is "null".
  std::string texto() {
    const std::uint32_t cch = u32();
    if (cch == 0xFFFFFFFF) return {};
    // Halving what is left, instead of doubling cch, keeps the test from overflowing. It runs
    // before the allocation, so a bogus count cannot ask for gigabytes: with 10 bytes left, cch
    // may be 5 at most.
    if (cch > (n - i) / 2) throw ErroPlanilha(kXlsbCorrompida);
    std::u16string u(cch, u'\0');
    std::memcpy(u.data(), p + i, cch * 2);
    i += cch * 2;
    // Plain ASCII, the common case, without the general conversion.
    std::string r;
    r.reserve(cch);
    for (char16_t c : u) {
      // One non-ASCII unit discards r and converts the whole string, so surrogate pairs stay
      // together.
      if (c >= 0x80) return comum::paraUtf8(u);
      r.push_back(static_cast<char>(c));
    }
    return r;
  }
};

// Walks the records of a stream: f(type, payload).
template <typename F>
void percorrer(std::string_view dados, F&& f) {
  const auto* p = reinterpret_cast<const unsigned char*>(dados.data());
  const std::size_t n = dados.size();
  std::size_t i = 0;
  while (i < n) {
    // One or two bytes, low seven bits first: E9 04 gives 0x69 | (4 << 7) = 0x269, kBeginCellXfs.
    // A second byte with its high bit set is rejected.
    std::uint32_t tipo = p[i] & 0x7F;
    if (p[i++] & 0x80) {
      if (i >= n) throw ErroPlanilha(kXlsbCorrompida);
      tipo |= static_cast<std::uint32_t>(p[i] & 0x7F) << 7;
      if (p[i++] & 0x80) throw ErroPlanilha(kXlsbCorrompida);
    }
    std::uint32_t tamanho = 0;
    // The size takes up to four bytes the same way: 90 01 gives 0x10 + (1 << 7) = 144. A fourth
    // byte that still asks for more is an error, which keeps a payload below 2^28 bytes.
    for (int k = 0; k < 4; ++k) {
      if (i >= n) throw ErroPlanilha(kXlsbCorrompida);
      const unsigned char b = p[i++];
      tamanho |= static_cast<std::uint32_t>(b & 0x7F) << (7 * k);
      if (!(b & 0x80)) break;
      if (k == 3) throw ErroPlanilha(kXlsbCorrompida);
    }
    if (tamanho > n - i) throw ErroPlanilha(kXlsbCorrompida);
    Carga c{p + i, tamanho};
    if (!f(tipo, c)) return;
    // Advances by the recorded size, not by what f consumed, so a handler may leave the tail of a
    // payload unread.
    i += tamanho;
  }
}

// The constructor reads just the workbook stream; shared strings and styles wait until a sheet
// with an existing part is read.
class PastaXlsb : public LeitorPasta {
 public:
  PastaXlsb(std::string_view bytes, const LimitesPlanilha& limites)
      : m_zip(bytes, limites.bytesPorParte), m_maxCelulas(limites.celulas) {
    const std::string parteLivro = exigirParteDoLivro(m_zip);
    const std::string livro = m_zip.ler(parteLivro);
    std::vector<std::pair<std::string, std::string>> folhas;  // name, relationship id
    percorrer(livro, [&](std::uint32_t tipo, Carga& c) {
      if (tipo == kWbProp) {
        // Bit 0 of the flags selects the 1904 date system, which formatar later needs to turn
        // serial numbers into dates.
        m_data1904 = c.u32() & 1;
      } else if (tipo == kBundleSh) {
        c.u32();  // visibility
        c.u32();  // tab id
        // The record stores the id before the name, the reverse of the pair, so the two reads must
        // stay in this order.
        std::string id = c.texto();
        std::string nome = c.texto();
        folhas.emplace_back(std::move(nome), std::move(id));
      }
      return true;
    });
    m_partes = partesDoLivro(m_zip, parteLivro, folhas);
  }

  const std::vector<std::string>& abas() override { return m_partes.nomes; }

  AbaLida lerAba(std::string_view nome) override {
    const std::size_t indice = indiceDaAba(m_partes.nomes, nome);
    AbaLida aba;
    // An index past the end, a sheet without a part and a part absent from the zip all give an
    // empty AbaLida instead of an error.
    if (indice >= m_partes.partes.size()) return aba;
    const std::string& parte = m_partes.partes[indice];
    if (parte.empty() || !m_zip.existe(parte)) return aba;
    carregarComuns();
    const std::string dados = m_zip.ler(parte);
    std::uint32_t linha = 0;
    // Signed and wider than a column, so that -1 can mean no cell yet in this row: a short record
    // that opens the row lands on column 0.
    std::int64_t colunaAnterior = -1;
    auto formatar = [&](std::uint32_t estilo, double v) {
      const auto& porXf = m_formatos.porXf();
      // The style is a position in porXf(); one past the end, or a null entry, falls back to
      // general number text.
      const FormatoNumero* f = estilo < porXf.size() ? porXf[estilo] : nullptr;
      return f ? f->formatar(v, m_data1904) : textoGeral(v);
    };
    percorrer(dados, [&](std::uint32_t tipo, Carga& c) {
      if (tipo == kRowHdr) {
        linha = c.u32();
        colunaAnterior = -1;
        return true;
      }
      if (tipo == kWsDim) {
        // Stored as first row, last row, first column, last column, while Intervalo takes both
        // firsts before both lasts. Bounds are zero-based and inclusive: rows 0 to 9 and columns 0
        // to 2 reserve 10 * 3 = 30 cells. The cap of 4u << 20 (4,194,304) limits what a file can
        // claim up front.
        const std::uint32_t l0 = c.u32(), l1 = c.u32(), c0 = c.u32(), c1 = c.u32();
        if (l0 <= l1 && c0 <= c1 && l1 < kMaxLinhasPlanilha && c1 < kMaxColunasPlanilha) {
          aba.dimensao = Intervalo{l0, c0, l1, c1};
          const std::uint64_t n = static_cast<std::uint64_t>(l1 - l0 + 1) * (c1 - c0 + 1);
          aba.celulas.reserve(static_cast<std::size_t>(std::min<std::uint64_t>(n, 4u << 20)));
        }
        return true;
      }
      if (tipo == kMergeCell) {
        const std::uint32_t l0 = c.u32(), l1 = c.u32(), c0 = c.u32(), c1 = c.u32();
        // A merge that is inverted or beyond the sheet limits is dropped and reading goes on.
        if (l0 <= l1 && c0 <= c1 && l1 < kMaxLinhasPlanilha && c1 < kMaxColunasPlanilha)
          aba.mesclas.push_back({l0, c0, l1, c1});
        return true;
      }
      // Full cell records carry their column; the short ones (Excel 2010 on) sit right after
      // the previous cell of the row.
      const bool curta = tipo >= kShortBlank && tipo <= kShortIsst;
      if (!curta && (tipo < kCellBlank || tipo > kFmlaError)) return true;
      const std::uint32_t coluna = curta ? static_cast<std::uint32_t>(colunaAnterior + 1) : c.u32();
      // Must come before the blank test: a blank gives no text but still holds its place. After a
      // full record at column 4 and a short blank at 5, the next short cell is at 6.
      colunaAnterior = coluna;
      const std::uint32_t estilo = c.u32() & 0xFFFFFF;
      if (tipo == kCellBlank || tipo == kShortBlank) return true;
      if (coluna >= kMaxColunasPlanilha || linha >= kMaxLinhasPlanilha) return true;
      std::string texto;
      switch (tipo) {
        case kCellRk:
        case kShortRk:
          texto = formatar(estilo, numeroRk(c.u32()));
          break;
        case kCellReal:
        case kShortReal:
        // Formula records hold the cached result right after the style, so they are read like
        // plain values.
        case kFmlaNum:
          texto = formatar(estilo, c.f64());
          break;
        case kCellError:
        case kShortError:
        case kFmlaError:
          texto = textoDeErroCelula(c.u8());
          break;
        case kCellBool:
        case kShortBool:
        case kFmlaBool:
          texto = textoDaCelula(ValorCelula(c.u8() != 0));
          break;
        case kCellSt:
        case kShortSt:
        case kFmlaString:
          texto = c.texto();
          break;
        case kCellIsst:
        case kShortIsst: {
          const std::uint32_t i = c.u32();
          // The lookup below is unchecked, so this call must not return.
          if (i >= m_textos.size()) falharTextoCompartilhado(linha, coluna, std::to_string(i));
          texto = m_textos[i];
          break;
        }
        default:
          return true;
      }
      // Tested before the push, so with a limit of 3 the fourth cell fails and reports 4. Blanks
      // do not count, as they have already returned.
      if (aba.celulas.size() >= m_maxCelulas) falharGrandeDemais(aba.celulas.size() + 1);
      aba.celulas.push_back({linha, coluna, std::move(texto)});
      return true;
    });
    return aba;
  }

 private:
  void carregarComuns() {
    if (m_comunsLidos) return;
    m_comunsLidos = true;
    if (!m_partes.textos.empty() && m_zip.existe(m_partes.textos)) {
      const std::string dados = m_zip.ler(m_partes.textos);
      percorrer(dados, [&](std::uint32_t tipo, Carga& c) {
        if (tipo == kSstItem) {
          c.u8();  // rich-text and phonetic flags: the plain text comes first either way
          // Empty items are pushed too, because cells refer to strings by position.
          m_textos.push_back(c.texto());
        }
        return true;
      });
    }
    if (!m_partes.estilos.empty() && m_zip.existe(m_partes.estilos)) {
      const std::string dados = m_zip.ler(m_partes.estilos);
      std::map<std::uint32_t, std::string> codigos;
      std::vector<std::uint32_t> xfs;
      // Xf records outside this block are skipped: a cell's style counts from the first record
      // inside it, and extra entries would shift the index.
      bool emCellXfs = false;
      percorrer(dados, [&](std::uint32_t tipo, Carga& c) {
        if (tipo == kFmt) {
          const std::uint16_t id = c.u16();
          codigos[id] = c.texto();
        } else if (tipo == kBeginCellXfs) {
          emCellXfs = true;
        } else if (tipo == kEndCellXfs) {
          emCellXfs = false;
        } else if (tipo == kXf && emCellXfs) {
          c.u16();  // parent
          xfs.push_back(c.u16());
        }
        return true;
      });
      // Runs after the whole walk, when both the format codes and the list of xfs are complete.
      m_formatos.montar(xfs, codigos);
    }
  }

  ArquivoZip m_zip;
  std::uint64_t m_maxCelulas;
  // nomes and partes run in parallel: the index found in one is used in the other.
  PartesLivro m_partes;
  bool m_data1904 = false;
  bool m_comunsLidos = false;
  std::vector<std::string> m_textos;
  FormatosCelulas m_formatos;
};

}  // namespace

// The workbook is parsed here, so a corrupt one throws on opening, before a sheet is asked for.
std::unique_ptr<LeitorPasta> abrirPastaXlsb(std::string_view bytes, const LimitesPlanilha& limites) {
  return std::make_unique<PastaXlsb>(bytes, limites);
}

}  // namespace quarvo::leitura
