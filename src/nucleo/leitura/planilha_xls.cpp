// xls (BIFF8 and older): cell values through FreeXL, which reads only from a path, so the bytes
// go to a private temporary file for the duration of the call. FreeXL does not report merged
// ranges; a light scan of the Workbook stream's records adds them (and spots encryption).
#include <freexl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>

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

// The bytes in a file only this process can read, removed when the object goes.
class ArquivoTemporario {
 public:
  explicit ArquivoTemporario(std::string_view bytes) {
    std::string modelo = (std::filesystem::temp_directory_path() / "quarvo-planilha-XXXXXX").string();
    const int fd = mkstemp(modelo.data());
    if (fd < 0) throw ErroPlanilha("Não foi possível criar um arquivo temporário para ler a planilha.");
    m_caminho = modelo;
    std::size_t escritos = 0;
    while (escritos < bytes.size()) {
      const ssize_t n = ::write(fd, bytes.data() + escritos, bytes.size() - escritos);
      if (n <= 0) {
        ::close(fd);
        std::remove(m_caminho.c_str());
        throw ErroPlanilha("Não foi possível criar um arquivo temporário para ler a planilha.");
      }
      escritos += static_cast<std::size_t>(n);
    }
    ::close(fd);
  }
  ~ArquivoTemporario() { std::remove(m_caminho.c_str()); }
  ArquivoTemporario(const ArquivoTemporario&) = delete;
  ArquivoTemporario& operator=(const ArquivoTemporario&) = delete;
  const std::string& caminho() const { return m_caminho; }

 private:
  std::string m_caminho;
};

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

// Merged ranges by sheet name, from the BOUNDSHEET and MERGEDCELLS records. Throws when the
// globals carry FILEPASS (the workbook is encrypted).
std::map<std::string, std::vector<Intervalo>> lerMesclas(const std::string& fluxo) {
  std::vector<std::pair<std::string, std::uint32_t>> folhas;
  std::size_t i = 0;
  // Globals: up to the first EOF record.
  while (i + 4 <= fluxo.size()) {
    const std::uint16_t tipo = u16(fluxo, i), tam = u16(fluxo, i + 2);
    const std::size_t carga = i + 4;
    if (carga + tam > fluxo.size()) break;
    if (tipo == 0x002F) throw ErroPlanilha(kProtegida);
    if (tipo == 0x0085 && tam >= 8) {
      const std::uint32_t pos = u32(fluxo, carga);
      const std::uint8_t cch = static_cast<std::uint8_t>(fluxo[carga + 6]);
      const bool largo = tam >= 8 && (static_cast<std::uint8_t>(fluxo[carga + 7]) & 1);
      std::string nome;
      if (largo) {
        std::u16string u;
        for (std::size_t k = 0; k < cch && carga + 8 + 2 * k + 2 <= carga + tam; ++k)
          u.push_back(u16(fluxo, carga + 8 + 2 * k));
        nome = comum::paraUtf8(u);
      } else {
        std::u16string u;
        for (std::size_t k = 0; k < cch && carga + 8 + k < carga + tam; ++k)
          u.push_back(static_cast<unsigned char>(fluxo[carga + 8 + k]));
        nome = comum::paraUtf8(u);
      }
      folhas.emplace_back(std::move(nome), pos);
    }
    i = carga + tam;
    if (tipo == 0x000A) break;
  }
  std::map<std::string, std::vector<Intervalo>> r;
  for (const auto& [nome, pos] : folhas) {
    auto& lista = r[nome];
    std::size_t j = pos;
    std::size_t passos = 0;
    while (j + 4 <= fluxo.size() && ++passos < 50'000'000) {
      const std::uint16_t tipo = u16(fluxo, j), tam = u16(fluxo, j + 2);
      const std::size_t carga = j + 4;
      if (carga + tam > fluxo.size()) break;
      if (tipo == 0x00E5 && tam >= 2) {
        const std::uint16_t n = u16(fluxo, carga);
        for (std::size_t k = 0; k < n && carga + 2 + 8 * k + 8 <= carga + tam; ++k) {
          const std::size_t b = carga + 2 + 8 * k;
          const std::uint16_t l0 = u16(fluxo, b), l1 = u16(fluxo, b + 2), c0 = u16(fluxo, b + 4),
                              c1 = u16(fluxo, b + 6);
          if (l0 <= l1 && c0 <= c1) lista.push_back({l0, c0, l1, c1});
        }
      }
      j = carga + tam;
      if (tipo == 0x000A) break;
    }
  }
  return r;
}

class PastaXls : public LeitorPasta {
 public:
  PastaXls(std::string_view bytes, const LimitesPlanilha&) : m_bytes(bytes) {
    const ArquivoCfb cfb(bytes);
    auto fluxo = cfb.ler("Workbook");
    if (!fluxo) fluxo = cfb.ler("Book");
    if (fluxo) m_mesclas = lerMesclas(*fluxo);
    m_temp = std::make_unique<ArquivoTemporario>(bytes);
    Freexl f;
    const int rc = freexl_open_info(m_temp->caminho().c_str(), &f.h);
    if (rc != FREEXL_OK) throw ErroPlanilha(erroFreexl(rc));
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
    for (unsigned int l = 0; l < linhas && l < kMaxLinhasPlanilha; ++l) {
      for (unsigned short c = 0; c < colunas; ++c) {
        FreeXL_CellValue v;
        if (freexl_get_cell_value(f.h, l, c, &v) != FREEXL_OK) continue;
        std::string texto;
        switch (v.type) {
          case FREEXL_CELL_INT:
            texto = textoGeral(v.value.int_value);
            break;
          case FREEXL_CELL_DOUBLE:
            texto = textoGeral(v.value.double_value);
            break;
          case FREEXL_CELL_TEXT:
          case FREEXL_CELL_SST_TEXT:
            texto = v.value.text_value ? v.value.text_value : "";
            break;
          case FREEXL_CELL_DATE:
          case FREEXL_CELL_DATETIME: {
            const std::string bruto = v.value.text_value ? v.value.text_value : "";
            const auto d = lerDataIso(bruto);
            texto = d ? textoDeData(*d) : bruto;
            break;
          }
          case FREEXL_CELL_TIME:
            texto = v.value.text_value ? v.value.text_value : "";
            break;
          default:
            continue;
        }
        aba.celulas.push_back({l, c, std::move(texto)});
      }
    }
    if (auto it = m_mesclas.find(m_nomes[indice]); it != m_mesclas.end()) aba.mesclas = it->second;
    return aba;
  }

 private:
  std::string_view m_bytes;
  std::unique_ptr<ArquivoTemporario> m_temp;
  std::vector<std::string> m_nomes;
  std::map<std::string, std::vector<Intervalo>> m_mesclas;
};

}  // namespace

std::unique_ptr<LeitorPasta> abrirPastaXls(std::string_view bytes, const LimitesPlanilha& limites) {
  return std::make_unique<PastaXls>(bytes, limites);
}

}  // namespace quarvo::leitura
