// OpenDocument spreadsheets: content.xml streamed through expat. Repeated rows and columns are
// expanded only when they hold a value, so the customary trailing run of a million empty rows
// costs nothing; spanned cells become merged ranges.
#include <charconv>
#include <cstring>

#include "nucleo/leitura/planilha.h"
#include "nucleo/leitura/planilha_formato.h"
#include "nucleo/leitura/planilha_pasta.h"
#include "nucleo/leitura/planilha_xml.h"
#include "nucleo/leitura/planilha_zip.h"

namespace quarvo::leitura {

namespace {

std::uint64_t lerRepeticao(const char* v) {
  if (!v) return 1;
  std::uint64_t r = 0;
  if (std::from_chars(v, v + std::char_traits<char>::length(v), r).ec != std::errc() || r == 0) return 1;
  return r;
}

// The value attributes of a cell, by local name; office:value-type wins over calcext's.
const char* atributoOffice(const char** a, std::string_view local) {
  const char* achado = nullptr;
  for (; a[0]; a += 2) {
    if (nomeLocal(a[0]) != local) continue;
    if (std::string_view(a[0]).starts_with("office:")) return a[1];
    if (!achado) achado = a[1];
  }
  return achado;
}

// content.xml, for the sheet names only (stops reading cells by skipping them cheaply) or for
// one sheet's cells.
struct LeitorConteudo : ManipuladorXml {
  LeitorConteudo(bool comCelulas, std::string_view alvo, const LimitesPlanilha& l)
      : comCelulas(comCelulas), nomeAlvo(alvo), limites(l) {}

  bool comCelulas;  // false: names only
  std::string nomeAlvo;
  const LimitesPlanilha& limites;
  std::vector<std::string> nomes;
  // The first sheet is kept until a sheet named nomeAlvo turns up.
  AbaLida primeira, achada;
  bool achou = false;
  AbaLida* aba = nullptr;

  std::int64_t abaAtual = -1;
  int profundidadeTabela = 0;  // nested tables (in shapes) are not sheets
  bool naAlvo = false;
  std::uint64_t linha = 0, coluna = 0;
  std::uint64_t repeteLinha = 1;
  // The current row's cells, kept until the row ends so a repeated row can be copied.
  std::vector<CelulaLida> celulasDaLinha;
  std::vector<Intervalo> mesclasDaLinha;

  // The current cell.
  bool emCelula = false;
  std::uint64_t repeteCelula = 1;
  std::string tipoValor, valorAtributo;
  std::uint32_t spanColunas = 1, spanLinhas = 1;
  std::string conteudo;
  int paragrafos = 0;
  int emP = 0;
  std::uint64_t celulasGeradas = 0;

  void abrir(std::string_view nome, const char** a) override {
    if (nome == "table") {
      if (profundidadeTabela++ == 0) {
        ++abaAtual;
        const char* n = atributo(a, "name");
        nomes.emplace_back(n ? n : "");
        aba = nullptr;
        if (comCelulas && !achou && nomes.back() == nomeAlvo && !nomeAlvo.empty()) {
          achou = true;
          aba = &achada;
        } else if (comCelulas && abaAtual == 0) {
          aba = &primeira;
        }
        naAlvo = aba != nullptr;
        linha = 0;
      }
      return;
    }
    if (!naAlvo || profundidadeTabela != 1) return;
    if (nome == "table-row") {
      repeteLinha = lerRepeticao(atributo(a, "number-rows-repeated"));
      coluna = 0;
      celulasDaLinha.clear();
      mesclasDaLinha.clear();
    } else if (nome == "table-cell" || nome == "covered-table-cell") {
      emCelula = true;
      // One pass over the attributes (a cell carries several; this runs for every cell).
      const char* repeticao = nullptr;
      const char* tv = nullptr;
      const char* data = nullptr;
      const char* booleano = nullptr;
      const char* textoAtributo = nullptr;
      const char* spanC = nullptr;
      const char* spanL = nullptr;
      for (const char** p = a; p[0]; p += 2) {
        const char* n = p[0];
        const char* dois = std::strchr(n, ':');
        const std::string_view local = dois ? std::string_view(dois + 1) : std::string_view(n);
        const bool office = dois && dois - n == 6 && std::memcmp(n, "office", 6) == 0;
        if (local == "number-columns-repeated")
          repeticao = p[1];
        else if (local == "value-type") {
          if (office || !tv) tv = p[1];
        } else if (local == "date-value")
          data = p[1];
        else if (local == "boolean-value")
          booleano = p[1];
        else if (local == "string-value")
          textoAtributo = p[1];
        else if (local == "number-columns-spanned")
          spanC = p[1];
        else if (local == "number-rows-spanned")
          spanL = p[1];
      }
      repeteCelula = lerRepeticao(repeticao);
      tipoValor = tv ? tv : "";
      valorAtributo.clear();
      if (tipoValor == "date") {
        if (data) valorAtributo = data;
      } else if (tipoValor == "boolean") {
        if (booleano) valorAtributo = booleano;
      } else if (tipoValor == "string") {
        if (textoAtributo) valorAtributo = textoAtributo;
      }
      const bool coberta = nome != "table-cell";
      spanColunas =
          coberta
              ? 1
              : static_cast<std::uint32_t>(std::min<std::uint64_t>(lerRepeticao(spanC), kMaxColunasPlanilha));
      spanLinhas =
          coberta
              ? 1
              : static_cast<std::uint32_t>(std::min<std::uint64_t>(lerRepeticao(spanL), kMaxLinhasPlanilha));
      conteudo.clear();
      paragrafos = 0;
    } else if (emCelula && nome == "p") {
      if (emP == 0 && paragrafos++ > 0) conteudo.push_back('\n');
      ++emP;
    } else if (emP > 0 && nome == "s") {
      conteudo.append(std::min<std::uint64_t>(lerRepeticao(atributo(a, "c")), 1000), ' ');
    } else if (emP > 0 && nome == "tab") {
      conteudo.push_back('\t');
    } else if (emP > 0 && nome == "line-break") {
      conteudo.push_back('\n');
    }
  }

  void fechar(std::string_view nome) override {
    if (nome == "table") {
      if (--profundidadeTabela == 0) naAlvo = false;
      return;
    }
    if (!naAlvo || profundidadeTabela != 1) return;
    if (nome == "p") {
      if (emP > 0) --emP;
    } else if (nome == "table-cell" || nome == "covered-table-cell") {
      fecharCelula();
    } else if (nome == "table-row") {
      fecharLinha();
    }
  }

  void texto(const char* s, int n) override {
    if (emP > 0 && naAlvo) conteudo.append(s, static_cast<std::size_t>(n));
  }

  void fecharCelula() {
    emCelula = false;
    std::string valor;
    bool temValor = true;
    if (tipoValor == "date") {
      const auto d = lerDataIso(valorAtributo);
      valor = d ? textoDeData(*d) : conteudo;
    } else if (tipoValor == "boolean") {
      valor = textoDaCelula(ValorCelula(valorAtributo == "true" || valorAtributo == "1"));
    } else if (tipoValor.empty()) {
      // No value type: a cell with only text (or nothing).
      temValor = paragrafos > 0;
      valor = std::move(conteudo);
    } else if (tipoValor == "string" && paragrafos == 0) {
      valor = valorAtributo;
    } else {
      // float, percentage, currency, time, string: the text the sheet displays.
      valor = std::move(conteudo);
    }
    const std::uint64_t colunaInicial = coluna;
    coluna += repeteCelula;
    if (colunaInicial >= kMaxColunasPlanilha || linha >= kMaxLinhasPlanilha) return;
    if (spanColunas > 1 || spanLinhas > 1) {
      mesclasDaLinha.push_back({0, static_cast<std::uint32_t>(colunaInicial), spanLinhas - 1,
                                static_cast<std::uint32_t>(std::min<std::uint64_t>(
                                    colunaInicial + spanColunas - 1, kMaxColunasPlanilha - 1))});
    }
    if (!temValor) return;
    const std::uint64_t fim = std::min<std::uint64_t>(colunaInicial + repeteCelula, kMaxColunasPlanilha);
    contar(fim - colunaInicial);
    for (std::uint64_t c = colunaInicial; c + 1 < fim; ++c)
      celulasDaLinha.push_back({0, static_cast<std::uint32_t>(c), valor});
    celulasDaLinha.push_back({0, static_cast<std::uint32_t>(fim - 1), std::move(valor)});
  }

  void contar(std::uint64_t n) {
    celulasGeradas += n;
    if (celulasGeradas > limites.celulas) falharGrandeDemais(celulasGeradas);
  }

  void fecharLinha() {
    // A repeated empty row (the usual filler down to the sheet's end) only moves the counter.
    const std::uint64_t ate = std::min<std::uint64_t>(linha + repeteLinha, kMaxLinhasPlanilha);
    if (!celulasDaLinha.empty() || !mesclasDaLinha.empty()) {
      if (!celulasDaLinha.empty()) contar(celulasDaLinha.size() * (ate - linha - 1));
      for (std::uint64_t l = linha; l < ate; ++l) {
        const auto L = static_cast<std::uint32_t>(l);
        // The last (usually only) copy of the row takes the texts instead of copying them.
        if (l + 1 == ate) {
          for (auto& c : celulasDaLinha) aba->celulas.push_back({L, c.coluna, std::move(c.texto)});
        } else {
          for (const auto& c : celulasDaLinha) aba->celulas.push_back({L, c.coluna, c.texto});
        }
        for (const auto& m : mesclasDaLinha)
          aba->mesclas.push_back(
              {L, m.coluna0,
               static_cast<std::uint32_t>(std::min<std::uint64_t>(l + m.linha1, kMaxLinhasPlanilha - 1)),
               m.coluna1});
      }
    }
    linha += repeteLinha;
  }
};

class PastaOds : public LeitorPasta {
 public:
  PastaOds(std::string_view bytes, const LimitesPlanilha& limites)
      : m_zip(bytes, limites.bytesPorParte), m_limites(limites) {
    if (m_zip.existe("mimetype")) {
      const std::string tipo = m_zip.ler("mimetype");
      if (tipo.find("opendocument.spreadsheet") == std::string::npos)
        throw ErroPlanilha("O arquivo não é uma planilha reconhecida (XLSX, XLSM, XLSB, XLS ou ODS).");
    }
  }

  const std::vector<std::string>& abas() override {
    if (!m_nomesLidos) {
      LeitorConteudo l(false, {}, m_limites);
      analisarXml(m_zip, "content.xml", l);
      m_nomes = std::move(l.nomes);
      m_nomesLidos = true;
    }
    return m_nomes;
  }

  AbaLida lerAba(std::string_view nome) override {
    LeitorConteudo l(true, nome, m_limites);
    analisarXml(m_zip, "content.xml", l);
    m_nomes = std::move(l.nomes);
    m_nomesLidos = true;
    return std::move(l.achou ? l.achada : l.primeira);
  }

 private:
  ArquivoZip m_zip;
  LimitesPlanilha m_limites;
  std::vector<std::string> m_nomes;
  bool m_nomesLidos = false;
};

}  // namespace

std::unique_ptr<LeitorPasta> abrirPastaOds(std::string_view bytes, const LimitesPlanilha& limites) {
  return std::make_unique<PastaOds>(bytes, limites);
}

}  // namespace quarvo::leitura
