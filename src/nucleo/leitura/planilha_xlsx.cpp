// xlsx and xlsm: the workbook, shared strings, styles and sheets of the zip, streamed through
// expat. Shared strings and number formats are resolved once per workbook.
#include <charconv>
#include <map>
#include <memory>

#include "nucleo/leitura/planilha.h"
#include "nucleo/leitura/planilha_formato.h"
#include "nucleo/leitura/planilha_ooxml.h"
#include "nucleo/leitura/planilha_pasta.h"
#include "nucleo/leitura/planilha_xml.h"

namespace quarvo::leitura {

namespace {

// A missing attribute counts as false, and the comparison is case-sensitive: "TRUE" is false too.
bool verdadeiro(const char* v) {
  if (!v) return false;
  const std::string_view s(v);
  return s == "1" || s == "true" || s == "on";
}

// Falls back to padrao when the attribute is missing, does not start with a digit or overflows 32
// bits. Trailing characters are ignored: "12x" gives 12, while "-1" gives padrao.
std::uint32_t lerInteiro(const char* v, std::uint32_t padrao) {
  if (!v) return padrao;
  std::uint32_t r = 0;
  const auto fim = v + std::char_traits<char>::length(v);
  if (std::from_chars(v, fim, r).ec != std::errc()) return padrao;
  return r;
}

// workbook.xml: the sheet list and the date system.
struct LeitorLivro : ManipuladorXml {
  std::vector<std::pair<std::string, std::string>> abas;  // name, relationship id
  bool data1904 = false;
  void abrir(std::string_view nome, const char** a) override {
    if (nome == "sheet") {
      const char* n = atributo(a, "name");
      // The relationship id is the attribute with a namespace prefix, usually r:id; the prefix
      // itself is not compared. A missing name or id becomes an empty string, so the sheet keeps
      // its place in the list.
      const char* id = atributoComPrefixo(a, "id");
      abas.emplace_back(n ? n : "", id ? id : "");
    } else if (nome == "workbookPr") {
      data1904 = verdadeiro(atributo(a, "date1904"));
    }
  }
  void fechar(std::string_view) override {}
  void texto(const char*, int) override {}
};

// sharedStrings.xml: <si> with <t> or rich runs <r><t>; phonetic runs (<rPh>) are not text.
struct LeitorTextos : ManipuladorXml {
  std::vector<std::string> textos;
  // Collects the text of the current <si> across its runs: <r><t>AB</t></r><r><t>C</t></r> ends as
  // "ABC".
  std::string atual;
  bool emSi = false, emT = false;
  // A depth counter; text is taken only while it is zero.
  int emRph = 0;
  void abrir(std::string_view nome, const char** a) override {
    if (nome == "si") {
      emSi = true;
      atual.clear();
    } else if (nome == "t") {
      emT = emSi && emRph == 0;
    } else if (nome == "rPh") {
      ++emRph;
    } else if (nome == "sst" && textos.empty()) {
      // uniqueCount is a hint; never trust it beyond reason.
      textos.reserve(std::min<std::uint32_t>(lerInteiro(atributo(a, "uniqueCount"), 0), 1u << 20));
    }
  }
  void fechar(std::string_view nome) override {
    if (nome == "t") {
      emT = false;
    } else if (nome == "rPh") {
      --emRph;
    } else if (nome == "si") {
      // Decoded once the item is complete, because expat may deliver one text in several pieces
      // and an escape could be cut between them.
      decodificarEscapesOoxml(atual);
      // An empty <si> is pushed as well: cells refer to strings by position, and a gap would shift
      // the rest.
      textos.push_back(std::move(atual));
      atual.clear();
      emSi = false;
    }
  }
  void texto(const char* s, int n) override {
    if (emT) atual.append(s, static_cast<std::size_t>(n));
  }
};

// styles.xml: custom number formats and the cell formats (cellXfs) that point at them.
struct LeitorEstilos : ManipuladorXml {
  std::map<std::uint32_t, std::string> formatos;
  std::vector<std::uint32_t> xfs;
  bool emCellXfs = false;
  void abrir(std::string_view nome, const char** a) override {
    if (nome == "numFmt") {
      const char* id = atributo(a, "numFmtId");
      const char* codigo = atributo(a, "formatCode");
      // An entry lacking either attribute is ignored; a repeated id keeps the last code.
      if (id && codigo) formatos[lerInteiro(id, 0)] = codigo;
    } else if (nome == "cellXfs") {
      emCellXfs = true;
    } else if (nome == "xf" && emCellXfs) {
      // Only <xf> inside <cellXfs> count, since a cell's s attribute is a position in that list.
      // One without numFmtId is stored as 0 to hold its position.
      xfs.push_back(lerInteiro(atributo(a, "numFmtId"), 0));
    }
  }
  void fechar(std::string_view nome) override {
    if (nome == "cellXfs") emCellXfs = false;
  }
  void texto(const char*, int) override {}
};

// Fast "AB12" reading for cell references in the hot loop.
bool lerRefRapida(const char* r, std::uint32_t& linha, std::uint32_t& coluna) {
  std::uint32_t c = 0;
  const char* p = r;
  if (*p == '$') ++p;
  while ((*p >= 'A' && *p <= 'Z') || (*p >= 'a' && *p <= 'z')) {
    // Letters are base-26 digits from 1 to 26, with | 0x20 folding case. For "AB12", A gives 1 and
    // B gives 1 * 26 + 2 = 28, so coluna is 27 and linha is 11.
    c = c * 26 + static_cast<std::uint32_t>((*p | 0x20) - 'a' + 1);
    // Checked at each letter, not after the loop, so a long run of letters cannot overflow c. The
    // row loop does the same.
    if (c > kMaxColunasPlanilha) return false;
    ++p;
  }
  if (*p == '$') ++p;
  std::uint32_t l = 0;
  const char* d = p;
  while (*p >= '0' && *p <= '9') {
    l = l * 10 + static_cast<std::uint32_t>(*p - '0');
    if (l > kMaxLinhasPlanilha) return false;
    ++p;
  }
  // Rejects trailing characters, a missing column or row, and row 0, which would wrap when 1 is
  // subtracted.
  if (*p != 0 || c == 0 || p == d || l == 0) return false;
  linha = l - 1;
  coluna = c - 1;
  return true;
}

class PastaXlsx;

// One sheet part: cells with their values rendered by type and style.
struct LeitorAbaXml : ManipuladorXml {
  // Both tables are held by reference, so they must outlive the parse and stay unchanged during
  // it; PastaXlsx owns them.
  const std::vector<std::string>& textos;
  const std::vector<const FormatoNumero*>& estilos;
  bool data1904;
  std::uint64_t maxCelulas;
  AbaLida aba;

  std::uint32_t linha = 0;
  // -1 means none yet, so the first row or cell without an explicit reference lands on 0.
  std::int64_t linhaAnterior = -1, colunaAnterior = -1;
  std::uint32_t coluna = 0;
  std::uint32_t estilo = 0;
  // One letter per value type: 's' shared string, 'i' inline string, 'f' the "str" type, 'b'
  // boolean, 'e' error, 'd' ISO date, and 'n' for numbers and unknown types.
  char tipo = 'n';
  bool celulaValida = false, temValor = false, emV = false, emT = false, emIs = false, emSheetData = false;
  int emRph = 0;
  // Gathers the raw text of <v> or of the <t> runs in <is>; emitir interprets it once the cell
  // closes.
  std::string valor;

  LeitorAbaXml(const std::vector<std::string>& t, const std::vector<const FormatoNumero*>& e, bool d1904,
               std::uint64_t max)
      : textos(t), estilos(e), data1904(d1904), maxCelulas(max) {}

  void abrir(std::string_view nome, const char** a) override {
    // One-letter names are by far the most frequent in a sheet, so they are settled on one
    // character and skip the string comparisons below.
    if (nome.size() == 1) {
      if (nome[0] == 'c' && emSheetData) {
        abrirCelula(a);
      } else if (nome[0] == 'v') {
        // For a cell with a bad reference emV stays false, so its text is neither collected nor
        // emitted.
        emV = celulaValida;
        valor.clear();
      } else if (nome[0] == 't' && emIs && emRph == 0) {
        emT = true;
      }
      return;
    }
    if (nome == "row") {
      const char* r = atributo(a, "r");
      // r is one-based and linhaAnterior zero-based, hence + 2: after row index 4, a row without r
      // gets l = 6 and index 5.
      std::uint32_t l = r ? lerInteiro(r, 0) : static_cast<std::uint32_t>(linhaAnterior + 2);
      // An out-of-range row is parked at kMaxLinhasPlanilha, which makes abrirCelula refuse its
      // cells that have no reference of their own.
      linha = l >= 1 && l <= kMaxLinhasPlanilha ? l - 1 : kMaxLinhasPlanilha;
      linhaAnterior = linha;
      colunaAnterior = -1;
    } else if (nome == "is") {
      emIs = celulaValida;
      valor.clear();
    } else if (nome == "rPh") {
      ++emRph;
    } else if (nome == "sheetData") {
      emSheetData = true;
    } else if (nome == "dimension") {
      if (const char* ref = atributo(a, "ref")) aba.dimensao = lerIntervalo(ref);
      if (aba.dimensao) {
        const auto& d = *aba.dimensao;
        const std::uint64_t n =
            static_cast<std::uint64_t>(d.linha1 - d.linha0 + 1) * (d.coluna1 - d.coluna0 + 1);
        // The ref is only a hint, so the reservation is capped at 4u << 20 (4,194,304) cells;
        // A1:C10 reserves 10 * 3 = 30.
        aba.celulas.reserve(static_cast<std::size_t>(std::min<std::uint64_t>(n, 4u << 20)));
      }
    } else if (nome == "mergeCell") {
      if (const char* ref = atributo(a, "ref"))
        if (auto m = lerIntervalo(ref)) aba.mesclas.push_back(*m);
    }
  }

  void abrirCelula(const char** a) {
    const char* r = nullptr;
    const char* t = nullptr;
    const char* s = nullptr;
    // One pass picks up all three attributes, instead of a search for each on every cell.
    for (const char** p = a; p[0]; p += 2) {
      const std::string_view n = nomeLocal(p[0]);
      if (n.size() != 1) continue;
      if (n[0] == 'r')
        r = p[1];
      else if (n[0] == 't')
        t = p[1];
      else if (n[0] == 's')
        s = p[1];
    }
    celulaValida = true;
    // An explicit reference decides both row and column, whatever the enclosing <row> said.
    // Without one, the cell follows the last valid cell of the row.
    if (r) {
      std::uint32_t l = 0, c = 0;
      celulaValida = lerRefRapida(r, l, c);
      linha = l;
      coluna = c;
    } else {
      coluna = static_cast<std::uint32_t>(colunaAnterior + 1);
      celulaValida = linha < kMaxLinhasPlanilha && coluna < kMaxColunasPlanilha;
    }
    if (celulaValida) colunaAnterior = coluna;
    tipo = 'n';
    if (t) {
      const std::string_view tv(t);
      if (tv == "s")
        tipo = 's';
      else if (tv == "str")
        tipo = 'f';
      else if (tv == "inlineStr")
        tipo = 'i';
      else if (tv == "b")
        tipo = 'b';
      else if (tv == "e")
        tipo = 'e';
      else if (tv == "d")
        tipo = 'd';
    }
    estilo = s ? lerInteiro(s, 0) : 0;
    temValor = false;
    valor.clear();
  }

  void fechar(std::string_view nome) override {
    if (nome.size() == 1) {
      if (nome[0] == 'v') {
        // Set even for an empty <v>, whereas a cell with no value element, such as one that only
        // carries a style, is not emitted.
        if (emV) temValor = true;
        emV = false;
      } else if (nome[0] == 't') {
        emT = false;
      } else if (nome[0] == 'c' && emSheetData) {
        if (celulaValida && temValor) emitir();
        // Keeps a <v> or <is> met between cells from being taken as a value.
        celulaValida = false;
      }
      return;
    }
    if (nome == "is") {
      if (emIs) temValor = true;
      emIs = false;
    } else if (nome == "rPh") {
      --emRph;
    } else if (nome == "sheetData") {
      emSheetData = false;
    }
  }

  void texto(const char* s, int n) override {
    if (emV || emT) valor.append(s, static_cast<std::size_t>(n));
  }

  void emitir() {
    std::string texto;
    switch (tipo) {
      case 's': {
        std::uint32_t i = 0;
        const auto r = std::from_chars(valor.data(), valor.data() + valor.size(), i);
        // Covers text that is not an index as well as one past the end. The lookup below is
        // unchecked, so the call must not return.
        if (r.ec != std::errc() || i >= textos.size()) {
          falharTextoCompartilhado(linha, coluna, valor);
        }
        texto = textos[i];
        break;
      }
      case 'i':
        // Shared strings were decoded on loading; inline ones pass through here instead.
        decodificarEscapesOoxml(valor);
        texto = std::move(valor);
        break;
      case 'f':
      case 'e':
        texto = std::move(valor);
        break;
      case 'b':
        texto = textoDaCelula(ValorCelula(valor == "1" || valor == "true"));
        break;
      case 'd': {
        const auto d = lerDataIso(valor);
        // A date that cannot be parsed keeps the text of the file.
        texto = d ? textoDeData(*d) : std::move(valor);
        break;
      }
      default: {
        double v = 0;
        const char* ini = valor.data();
        const char* fim = ini + valor.size();
        while (ini < fim && (*ini == ' ' || *ini == '\n' || *ini == '\t' || *ini == '\r')) ++ini;
        // from_chars accepts neither leading blanks nor a plus sign, so both are skipped first.
        if (ini < fim && *ini == '+') ++ini;
        const auto r = std::from_chars(ini, fim, v);
        // Overflow such as "1e999" also lands here and keeps its text. A numeric prefix is enough
        // to succeed: "12x" is formatted as 12.
        if (r.ec != std::errc()) {
          // Not a number after all: keep what the file says.
          texto = std::move(valor);
        } else {
          const FormatoNumero* f = estilo < estilos.size() ? estilos[estilo] : nullptr;
          texto = f ? f->formatar(v, data1904) : textoGeral(v);
        }
        break;
      }
    }
    // Tested before the push, so the list does not grow past maxCelulas.
    if (aba.celulas.size() >= maxCelulas) falharGrandeDemais(aba.celulas.size() + 1);
    aba.celulas.push_back({linha, coluna, std::move(texto)});
    valor.clear();
  }
};

class PastaXlsx : public LeitorPasta {
 public:
  PastaXlsx(std::string_view bytes, const LimitesPlanilha& limites)
      : m_zip(bytes, limites.bytesPorParte), m_maxCelulas(limites.celulas) {
    const std::string livro = exigirParteDoLivro(m_zip);
    LeitorLivro l;
    analisarXml(m_zip, livro, l);
    m_data1904 = l.data1904;
    m_partes = partesDoLivro(m_zip, livro, l.abas);
  }

  const std::vector<std::string>& abas() override { return m_partes.nomes; }

  AbaLida lerAba(std::string_view nome) override {
    const std::size_t indice = indiceDaAba(m_partes.nomes, nome);
    // The bounds test must come first, as the next two index partes. A sheet without a readable
    // part gives an empty result.
    if (indice >= m_partes.partes.size() || m_partes.partes[indice].empty() ||
        !m_zip.existe(m_partes.partes[indice]))
      return {};
    // Has to run before the reader is built, which takes references to the strings and formats
    // filled in here.
    carregarComuns();
    LeitorAbaXml leitor(m_textos, m_formatos.porXf(), m_data1904, m_maxCelulas);
    analisarXml(m_zip, m_partes.partes[indice], leitor);
    // A member of a local is not moved implicitly; without std::move the whole matrix would be
    // copied.
    return std::move(leitor.aba);
  }

 private:
  void carregarComuns() {
    if (m_comunsLidos) return;
    m_comunsLidos = true;
    // Both parts are optional: a workbook without one leaves its table as constructed.
    if (!m_partes.textos.empty() && m_zip.existe(m_partes.textos)) {
      LeitorTextos t;
      analisarXml(m_zip, m_partes.textos, t);
      m_textos = std::move(t.textos);
    }
    if (!m_partes.estilos.empty() && m_zip.existe(m_partes.estilos)) {
      LeitorEstilos e;
      analisarXml(m_zip, m_partes.estilos, e);
      m_formatos.montar(e.xfs, e.formatos);
    }
  }

  ArquivoZip m_zip;
  std::uint64_t m_maxCelulas;
  PartesLivro m_partes;
  bool m_data1904 = false;
  bool m_comunsLidos = false;
  std::vector<std::string> m_textos;
  FormatosCelulas m_formatos;
};

}  // namespace

// Parses the workbook part at once, so a broken one throws here; sheets are parsed on each lerAba
// call.
std::unique_ptr<LeitorPasta> abrirPastaXlsx(std::string_view bytes, const LimitesPlanilha& limites) {
  return std::make_unique<PastaXlsx>(bytes, limites);
}

}  // namespace quarvo::leitura
