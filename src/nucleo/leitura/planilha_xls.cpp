// xls (BIFF8 and older): cell values through FreeXL, which reads only from a path, so the bytes
// go to a private temporary file for the duration of the call (a small Workbook stream in a
// container FreeXL accepts). FreeXL does not report merged
// ranges; a light scan of the Workbook stream's records adds them (and spots encryption).
#include <fcntl.h>
#include <freexl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <optional>

#include "nucleo/comum/texto.h"
#include "nucleo/leitura/planilha.h"
#include "nucleo/leitura/planilha_cfb.h"
#include "nucleo/leitura/planilha_formato.h"
#include "nucleo/leitura/planilha_pasta.h"

namespace quarvo::leitura {

namespace {

const char* kProtegida =
    "A planilha está protegida por senha. Abra-a no programa de planilhas, remova a senha e salve de novo.";

std::string erroFreexl(int codigo) {
  return "A planilha XLS está corrompida ou em um formato antigo que não pode ser lido (código " +
         std::to_string(codigo) + ").";
}

// The bytes in a file only this user can read (0600, in a folder of its own made with mode
// 0700), removed with its folder when the object goes, and on any failure to write it.
class ArquivoTemporario {
 public:
  explicit ArquivoTemporario(std::string_view bytes) {
    std::string modelo = (std::filesystem::temp_directory_path() / "quarvo-planilha-XXXXXX").string();
    if (!mkdtemp(modelo.data())) throw ErroPlanilha(kSemTemporario);
    m_pasta = modelo;
    m_caminho = m_pasta + "/pasta.xls";
    const int fd = ::open(m_caminho.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    bool ok = fd >= 0;
    for (std::size_t escritos = 0; ok && escritos < bytes.size();) {
      const ssize_t n = ::write(fd, bytes.data() + escritos, bytes.size() - escritos);
      ok = n > 0;
      if (ok) escritos += static_cast<std::size_t>(n);
    }
    if (fd >= 0 && ::close(fd) != 0) ok = false;
    if (!ok) {
      remover();
      throw ErroPlanilha(kSemTemporario);
    }
  }
  ~ArquivoTemporario() { remover(); }
  ArquivoTemporario(const ArquivoTemporario&) = delete;
  ArquivoTemporario& operator=(const ArquivoTemporario&) = delete;
  const std::string& caminho() const { return m_caminho; }

 private:
  static constexpr const char* kSemTemporario =
      "Não foi possível criar um arquivo temporário para ler a planilha.";
  void remover() {
    ::unlink(m_caminho.c_str());
    ::rmdir(m_pasta.c_str());
  }
  std::string m_pasta;
  std::string m_caminho;
};

// FreeXL takes a Workbook stream kept in the mini stream only in the layout some writers use
// and refuses others (error -24 on the short lists the npm "xlsx" package writes). Such a
// stream can be handed over alone in a compound file of ordinary sectors, padded with zero
// bytes after its last record. Nullopt when the stream is not in the mini stream, or the
// bytes are not a compound file we can read (FreeXL then words the fault).
std::optional<std::string> livroParaFreexl(std::string_view bytes) {
  if (!ehArquivoCfb(bytes)) return std::nullopt;
  try {
    const ArquivoCfb cfb(bytes);
    for (const char* nome : {"Workbook", "Book"}) {
      if (!cfb.existe(nome)) continue;
      if (!cfb.noMiniFluxo(nome)) return std::nullopt;
      return cfbComUmFluxo(nome, *cfb.ler(nome));
    }
  } catch (const ErroPlanilha&) {
  }
  return std::nullopt;
}

struct Freexl {
  const void* h = nullptr;
  ~Freexl() {
    if (h) freexl_close(h);
  }
};

std::uint16_t u16(const std::string& s, std::size_t p) {
  std::uint16_t v = 0;
  if (p + 2 <= s.size()) std::memcpy(&v, s.data() + p, 2);
  return v;
}
std::uint32_t u32(const std::string& s, std::size_t p) {
  std::uint32_t v = 0;
  if (p + 4 <= s.size()) std::memcpy(&v, s.data() + p, 4);
  return v;
}

// What FreeXL does not give: per sheet (by name) the merged ranges and the numeric, boolean
// and error cells rendered by their number format, and the workbook's date system. Text cells
// (shared strings with their CONTINUE splits and code pages) stay with FreeXL.
struct FolhaBiff {
  std::vector<Intervalo> mesclas;
  std::vector<CelulaLida> celulas;
};

struct LeituraBiff {
  bool data1904 = false;
  std::map<std::string, FolhaBiff> folhas;
};

// A BIFF string of `cch` characters at `p`, 8-bit or UTF-16 by the flag byte before it.
std::string textoBiff(const std::string& s, std::size_t p, std::size_t cch, bool largo, std::size_t fim) {
  std::u16string u;
  for (std::size_t k = 0; k < cch; ++k) {
    if (largo) {
      if (p + 2 * k + 2 > fim) break;
      u.push_back(u16(s, p + 2 * k));
    } else {
      if (p + k + 1 > fim) break;
      u.push_back(static_cast<unsigned char>(s[p + k]));
    }
  }
  return comum::paraUtf8(u);
}

LeituraBiff lerBiff(const std::string& fluxo) {
  LeituraBiff r;
  std::vector<std::pair<std::string, std::uint32_t>> folhas;
  std::map<std::uint16_t, std::string> codigos;
  std::vector<std::uint16_t> xfs;
  bool biff8 = true;
  std::size_t i = 0;
  // Globals: up to the first EOF record.
  while (i + 4 <= fluxo.size()) {
    const std::uint16_t tipo = u16(fluxo, i), tam = u16(fluxo, i + 2);
    const std::size_t carga = i + 4, fim = carga + tam;
    if (fim > fluxo.size()) break;
    if (tipo == 0x0809 && i == 0) biff8 = u16(fluxo, carga) == 0x0600;
    if (tipo == 0x002F) throw ErroPlanilha(kProtegida);
    if (tipo == 0x0022 && tam >= 2) r.data1904 = u16(fluxo, carga) != 0;
    if (tipo == 0x041E && tam >= 3) {
      const std::uint16_t id = u16(fluxo, carga);
      if (biff8 && tam >= 5) {
        codigos[id] = textoBiff(fluxo, carga + 5, u16(fluxo, carga + 2), fluxo[carga + 4] & 1, fim);
      } else {
        codigos[id] = textoBiff(fluxo, carga + 3, static_cast<std::uint8_t>(fluxo[carga + 2]), false, fim);
      }
    }
    if (tipo == 0x00E0 && tam >= 4) xfs.push_back(u16(fluxo, carga + 2));
    if (tipo == 0x0085 && tam >= 8) {
      const std::uint32_t pos = u32(fluxo, carga);
      const std::uint8_t cch = static_cast<std::uint8_t>(fluxo[carga + 6]);
      const bool largo = biff8 && (static_cast<std::uint8_t>(fluxo[carga + 7]) & 1);
      folhas.emplace_back(textoBiff(fluxo, carga + (biff8 ? 8 : 7), cch, largo, fim), pos);
    }
    i = fim;
    if (tipo == 0x000A) break;
  }
  std::map<std::uint16_t, FormatoNumero> formatos;
  auto formatar = [&](std::uint16_t ixfe, double v) {
    const std::uint16_t ifmt = ixfe < xfs.size() ? xfs[ixfe] : 0;
    auto it = formatos.find(ifmt);
    if (it == formatos.end()) {
      auto c = codigos.find(ifmt);
      it = formatos
               .emplace(ifmt, FormatoNumero(c != codigos.end() ? std::string_view(c->second)
                                                               : codigoFormatoEmbutido(ifmt)))
               .first;
    }
    return it->second.formatar(v, r.data1904);
  };
  for (const auto& [nome, pos] : folhas) {
    auto& folha = r.folhas[nome];
    std::size_t j = pos;
    while (j + 4 <= fluxo.size()) {
      const std::uint16_t tipo = u16(fluxo, j), tam = u16(fluxo, j + 2);
      const std::size_t carga = j + 4, fim = carga + tam;
      if (fim > fluxo.size()) break;
      const std::uint32_t linha = u16(fluxo, carga), coluna = u16(fluxo, carga + 2);
      const std::uint16_t ixfe = u16(fluxo, carga + 4);
      switch (tipo) {
        case 0x0203:  // NUMBER
          if (tam >= 14) {
            double v;
            std::memcpy(&v, fluxo.data() + carga + 6, 8);
            folha.celulas.push_back({linha, coluna, formatar(ixfe, v)});
          }
          break;
        case 0x027E:  // RK
          if (tam >= 10)
            folha.celulas.push_back({linha, coluna, formatar(ixfe, numeroRk(u32(fluxo, carga + 6)))});
          break;
        case 0x00BD:  // MULRK: consecutive RK cells of one row
          for (std::size_t k = carga + 4, c = coluna; k + 6 <= fim - 2; k += 6, ++c)
            folha.celulas.push_back(
                {linha, static_cast<std::uint32_t>(c), formatar(u16(fluxo, k), numeroRk(u32(fluxo, k + 2)))});
          break;
        case 0x0205:  // BOOLERR
          if (tam >= 8) {
            const std::uint8_t v = static_cast<std::uint8_t>(fluxo[carga + 6]);
            folha.celulas.push_back(
                {linha, coluna,
                 fluxo[carga + 7] ? textoDeErroCelula(v) : textoDaCelula(ValorCelula(v != 0))});
          }
          break;
        case 0x0006:  // FORMULA: its cached result (a text result is left to FreeXL)
          if (tam >= 14) {
            const bool especial = u16(fluxo, carga + 12) == 0xFFFF;
            const std::uint8_t t = static_cast<std::uint8_t>(fluxo[carga + 6]);
            const std::uint8_t v = static_cast<std::uint8_t>(fluxo[carga + 8]);
            if (!especial) {
              double d;
              std::memcpy(&d, fluxo.data() + carga + 6, 8);
              folha.celulas.push_back({linha, coluna, formatar(ixfe, d)});
            } else if (t == 1) {
              folha.celulas.push_back({linha, coluna, textoDaCelula(ValorCelula(v != 0))});
            } else if (t == 2) {
              folha.celulas.push_back({linha, coluna, textoDeErroCelula(v)});
            }
          }
          break;
        case 0x00E5:  // MERGEDCELLS
          if (tam >= 2) {
            const std::uint16_t n = u16(fluxo, carga);
            for (std::size_t k = 0; k < n && carga + 2 + 8 * k + 8 <= fim; ++k) {
              const std::size_t b = carga + 2 + 8 * k;
              const std::uint16_t l0 = u16(fluxo, b), l1 = u16(fluxo, b + 2), c0 = u16(fluxo, b + 4),
                                  c1 = u16(fluxo, b + 6);
              if (l0 <= l1 && c0 <= c1) folha.mesclas.push_back({l0, c0, l1, c1});
            }
          }
          break;
        default:
          break;
      }
      j = fim;
      if (tipo == 0x000A) break;
    }
  }
  return r;
}

class PastaXls : public LeitorPasta {
 public:
  PastaXls(std::string_view bytes, const LimitesPlanilha&) : m_bytes(bytes) {
    // The sheet list comes from FreeXL's workbook-only pass; the record scan waits for lerAba.
    m_temp = std::make_unique<ArquivoTemporario>(bytes);
    Freexl f;
    const int rc = freexl_open_info(m_temp->caminho().c_str(), &f.h);
    if (rc != FREEXL_OK) {
      // A small Workbook stream in a layout FreeXL refuses: once more, alone in a container it
      // takes. Files it reads as they are keep their own path.
      if (const auto refeito = livroParaFreexl(bytes)) {
        m_temp = std::make_unique<ArquivoTemporario>(*refeito);
        Freexl outra;
        if (freexl_open_info(m_temp->caminho().c_str(), &outra.h) == FREEXL_OK) {
          lerNomes(outra);
          return;
        }
      }
      // An encrypted workbook is a common reason: say so when the records show it.
      lerFluxoBiff();
      throw ErroPlanilha(erroFreexl(rc));
    }
    lerNomes(f);
  }

  const std::vector<std::string>& abas() override { return m_nomes; }

  AbaLida lerAba(std::string_view nome) override {
    AbaLida aba;
    if (m_nomes.empty()) return aba;
    const std::size_t indice = indiceDaAba(m_nomes, nome);
    Freexl f;
    const int rc = freexl_open(m_temp->caminho().c_str(), &f.h);
    if (rc != FREEXL_OK) throw ErroPlanilha(erroFreexl(rc));
    if (freexl_select_active_worksheet(f.h, static_cast<unsigned short>(indice)) != FREEXL_OK) return aba;
    unsigned int linhas = 0;
    unsigned short colunas = 0;
    if (freexl_worksheet_dimensions(f.h, &linhas, &colunas) != FREEXL_OK) return aba;
    // Text cells from FreeXL; numbers, booleans and errors from our own record scan, which
    // knows their number formats and the date system.
    for (unsigned int l = 0; l < linhas && l < kMaxLinhasPlanilha; ++l) {
      for (unsigned short c = 0; c < colunas; ++c) {
        FreeXL_CellValue v;
        if (freexl_get_cell_value(f.h, l, c, &v) != FREEXL_OK) continue;
        if (v.type != FREEXL_CELL_TEXT && v.type != FREEXL_CELL_SST_TEXT) continue;
        aba.celulas.push_back({l, c, v.value.text_value ? v.value.text_value : ""});
      }
    }
    lerFluxoBiff();
    if (auto it = m_biff.folhas.find(m_nomes[indice]); it != m_biff.folhas.end()) {
      aba.mesclas = it->second.mesclas;
      aba.celulas.insert(aba.celulas.end(), it->second.celulas.begin(), it->second.celulas.end());
    }
    return aba;
  }

 private:
  void lerNomes(const Freexl& f) {
    unsigned int senha = 0;
    if (freexl_get_info(f.h, FREEXL_BIFF_PASSWORD, &senha) == FREEXL_OK && senha == FREEXL_BIFF_OBFUSCATED)
      throw ErroPlanilha(kProtegida);
    unsigned int n = 0;
    freexl_get_info(f.h, FREEXL_BIFF_SHEET_COUNT, &n);
    for (unsigned int i = 0; i < n; ++i) {
      const char* nome = nullptr;
      if (freexl_get_worksheet_name(f.h, static_cast<unsigned short>(i), &nome) != FREEXL_OK) break;
      m_nomes.emplace_back(nome ? nome : "");
    }
  }

  void lerFluxoBiff() {
    const ArquivoCfb cfb(m_bytes);
    auto fluxo = cfb.ler("Workbook");
    if (!fluxo) fluxo = cfb.ler("Book");
    if (fluxo) m_biff = lerBiff(*fluxo);
  }

  std::string_view m_bytes;
  std::unique_ptr<ArquivoTemporario> m_temp;
  std::vector<std::string> m_nomes;
  LeituraBiff m_biff;
};

}  // namespace

std::unique_ptr<LeitorPasta> abrirPastaXls(std::string_view bytes, const LimitesPlanilha& limites) {
  return std::make_unique<PastaXls>(bytes, limites);
}

}  // namespace quarvo::leitura
