// OpenDocument spreadsheets. content.xml is read by a small streaming scanner that knows only the
// markup a sheet needs (tables, rows, cells, paragraphs and their spacing elements): a general
// XML parser spent most of the reading time on a big sheet. The scanner still refuses what is
// not well-formed where it matters (tags that do not nest, unknown references, bad UTF-8 in the
// texts kept, a cut-off document). Names are compared by their local part, whatever prefix the
// file uses. Repeated rows and columns are expanded only when they hold a value, so the
// customary trailing run of a million empty rows costs nothing; spanned cells become merged
// ranges.
#include <algorithm>
#include <charconv>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "nucleo/comum/texto.h"
#include "nucleo/leitura/planilha.h"
#include "nucleo/leitura/planilha_formato.h"
#include "nucleo/leitura/planilha_pasta.h"
#include "nucleo/leitura/planilha_zip.h"

namespace quarvo::leitura {

namespace {

constexpr std::string_view kParte = "content.xml";

std::uint64_t lerRepeticao(std::string_view v) {
  std::uint64_t r = 0;
  if (v.empty() || std::from_chars(v.data(), v.data() + v.size(), r).ec != std::errc() || r == 0) return 1;
  return r;
}

enum class Elemento : std::uint8_t {
  outro,
  tabela,
  linha,
  celula,
  celulaCoberta,
  paragrafo,
  espacos,
  tabulacao,
  quebraDeLinha,
};

Elemento classificarElemento(std::string_view local) {
  switch (local.size()) {
    case 1:
      if (local[0] == 'p') return Elemento::paragrafo;
      if (local[0] == 's') return Elemento::espacos;
      break;
    case 3:
      if (local == "tab") return Elemento::tabulacao;
      break;
    case 5:
      if (local == "table") return Elemento::tabela;
      break;
    case 9:
      if (local == "table-row") return Elemento::linha;
      break;
    case 10:
      if (local == "table-cell") return Elemento::celula;
      if (local == "line-break") return Elemento::quebraDeLinha;
      break;
    case 18:
      if (local == "covered-table-cell") return Elemento::celulaCoberta;
      break;
    default:
      break;
  }
  return Elemento::outro;
}

// The attributes the reader looks at, by local name.
enum Atributo : std::uint8_t {
  aNome,
  aRepeteLinhas,
  aRepeteColunas,
  aTipoValor,
  aData,
  aBooleano,
  aTexto,
  aSpanColunas,
  aSpanLinhas,
  aContagem,
  kAtributos,
  aOutro = kAtributos,
};

Atributo classificarAtributo(Elemento e, std::string_view local) {
  switch (e) {
    case Elemento::tabela:
      return local == "name" ? aNome : aOutro;
    case Elemento::linha:
      return local == "number-rows-repeated" ? aRepeteLinhas : aOutro;
    case Elemento::espacos:
      return local == "c" ? aContagem : aOutro;
    case Elemento::celula:
    case Elemento::celulaCoberta:
      switch (local.size()) {
        case 10:
          if (local == "value-type") return aTipoValor;
          if (local == "date-value") return aData;
          break;
        case 12:
          if (local == "string-value") return aTexto;
          break;
        case 13:
          if (local == "boolean-value") return aBooleano;
          break;
        case 19:
          if (local == "number-rows-spanned") return aSpanLinhas;
          break;
        case 22:
          if (local == "number-columns-spanned") return aSpanColunas;
          break;
        case 23:
          if (local == "number-columns-repeated") return aRepeteColunas;
          break;
        default:
          break;
      }
      return aOutro;
    default:
      return aOutro;
  }
}

bool ehEspacoXml(char c) {
  return c == ' ' || c == '\n' || c == '\t' || c == '\r';
}

bool fimDeNome(char c) {
  return ehEspacoXml(c) || c == '>' || c == '/' || c == '=';
}

// A failure of the part's XML; the scanner adds where it happened.
struct ErroXml {
  const char* motivo;
  const char* onde;
};

[[noreturn]] void falharXml(const char* motivo, const char* onde) {
  throw ErroXml{motivo, onde};
}

bool caractereXmlValido(std::uint32_t c) {
  return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) || (c >= 0xE000 && c <= 0xFFFD) ||
         (c >= 0x10000 && c <= 0x10FFFF);
}

// Resolves the reference that starts at s (on the '&') and ends before fim; appends its
// character to destino (when given) and returns the position after the ';'.
const char* lerReferencia(const char* s, const char* fim, std::string* destino) {
  const char* ponto = static_cast<const char*>(std::memchr(s, ';', static_cast<std::size_t>(fim - s)));
  if (!ponto) falharXml("referência sem ';'", s);
  const std::string_view nome(s + 1, static_cast<std::size_t>(ponto - s - 1));
  char simples = 0;
  if (nome == "lt")
    simples = '<';
  else if (nome == "gt")
    simples = '>';
  else if (nome == "amp")
    simples = '&';
  else if (nome == "quot")
    simples = '"';
  else if (nome == "apos")
    simples = '\'';
  if (simples) {
    if (destino) destino->push_back(simples);
    return ponto + 1;
  }
  if (nome.size() < 2 || nome[0] != '#') falharXml("entidade não definida", s);
  const bool hex = nome[1] == 'x';
  const std::string_view digitos = nome.substr(hex ? 2 : 1);
  std::uint32_t c = 0;
  bool valido = !digitos.empty();
  for (char d : digitos) {
    std::uint32_t v;
    if (d >= '0' && d <= '9')
      v = static_cast<std::uint32_t>(d - '0');
    else if (hex && (d | 0x20) >= 'a' && (d | 0x20) <= 'f')
      v = static_cast<std::uint32_t>((d | 0x20) - 'a' + 10);
    else {
      valido = false;
      break;
    }
    c = c * (hex ? 16 : 10) + v;
    if (c > 0x10FFFF) {
      valido = false;
      break;
    }
  }
  if (!valido || !caractereXmlValido(c)) falharXml("referência a caractere inválido", s);
  if (destino) comum::anexarUtf8(*destino, static_cast<char32_t>(c));
  return ponto + 1;
}

// Appends character data (or, with `atributo`, an attribute value) as an XML parser reports
// it: references resolved, line ends normalised to "\n", and in attribute values each white
// space character read as a space. Without destino it only checks the references.
void decodificar(const char* s, const char* fim, bool atributo, std::string* destino) {
  while (s < fim) {
    const char* p = s;
    while (p < fim && *p != '&' && *p != '\r' && !(atributo && (*p == '\n' || *p == '\t'))) ++p;
    if (destino) destino->append(s, static_cast<std::size_t>(p - s));
    if (p == fim) return;
    if (*p == '&') {
      s = lerReferencia(p, fim, destino);
    } else if (*p == '\r') {
      if (destino) destino->push_back(atributo ? ' ' : '\n');
      s = p + 1 < fim && p[1] == '\n' ? p + 2 : p + 1;
    } else {
      if (destino) destino->push_back(' ');
      s = p + 1;
    }
  }
}

bool precisaDecodificar(std::string_view v, bool atributo) {
  for (char c : v)
    if (c == '&' || c == '\r' || (atributo && (c == '\n' || c == '\t'))) return true;
  return false;
}

// content.xml, for the sheet names only or for one sheet's cells. The scanner calls abrir,
// fechar and texto as a SAX parser would.
struct LeitorConteudo {
  LeitorConteudo(bool comCelulas, std::string_view alvo, const LimitesPlanilha& l)
      : comCelulas(comCelulas), nomeAlvo(alvo), limites(l) {}

  enum class Tipo : std::uint8_t { nenhum, data, booleano, texto, outro };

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
  std::size_t profundidadeCelula = 0;  // element depth of the open cell
  std::uint64_t repeteCelula = 1;
  Tipo tipoValor = Tipo::nenhum;
  std::string valorAtributo;
  std::uint32_t spanColunas = 1, spanLinhas = 1;
  std::string conteudo;
  int paragrafos = 0;
  int emP = 0;
  std::uint64_t celulasGeradas = 0;

  // Which elements' attributes matter now: outside the sheet being read, only the tables'.
  bool interessa(Elemento e) const {
    if (e == Elemento::tabela) return true;
    if (!naAlvo || profundidadeTabela != 1) return false;
    return e == Elemento::linha || e == Elemento::celula || e == Elemento::celulaCoberta ||
           (e == Elemento::espacos && emP > 0);
  }

  // profundidade: the depth of this element (the root is 1); v: the attribute values by
  // Atributo, empty when absent.
  void abrir(Elemento e, std::size_t profundidade, const std::string_view* v) {
    if (e == Elemento::tabela) {
      if (profundidadeTabela++ == 0) {
        ++abaAtual;
        nomes.emplace_back(v[aNome]);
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
    switch (e) {
      case Elemento::linha:
        repeteLinha = lerRepeticao(v[aRepeteLinhas]);
        coluna = 0;
        celulasDaLinha.clear();
        mesclasDaLinha.clear();
        break;
      case Elemento::celula:
      case Elemento::celulaCoberta: {
        emCelula = true;
        profundidadeCelula = profundidade;
        repeteCelula = lerRepeticao(v[aRepeteColunas]);
        const std::string_view tv = v[aTipoValor];
        valorAtributo.clear();
        if (tv.empty()) {
          tipoValor = Tipo::nenhum;
        } else if (tv == "date") {
          tipoValor = Tipo::data;
          valorAtributo = v[aData];
        } else if (tv == "boolean") {
          tipoValor = Tipo::booleano;
          valorAtributo = v[aBooleano];
        } else if (tv == "string") {
          tipoValor = Tipo::texto;
          valorAtributo = v[aTexto];
        } else {
          tipoValor = Tipo::outro;
        }
        const bool coberta = e == Elemento::celulaCoberta;
        spanColunas = coberta ? 1
                              : static_cast<std::uint32_t>(std::min<std::uint64_t>(
                                    lerRepeticao(v[aSpanColunas]), kMaxColunasPlanilha));
        spanLinhas = coberta ? 1
                             : static_cast<std::uint32_t>(
                                   std::min<std::uint64_t>(lerRepeticao(v[aSpanLinhas]), kMaxLinhasPlanilha));
        conteudo.clear();
        paragrafos = 0;
        break;
      }
      case Elemento::paragrafo:
        // Only the cell's own paragraphs are its text: those of a comment (office:annotation)
        // or of a shape anchored to the cell are not what the sheet shows in it.
        if (emP > 0) {
          ++emP;
        } else if (emCelula && profundidade == profundidadeCelula + 1) {
          if (paragrafos++ > 0) conteudo.push_back('\n');
          ++emP;
        }
        break;
      case Elemento::espacos:
        if (emP > 0) conteudo.append(std::min<std::uint64_t>(lerRepeticao(v[aContagem]), 1000), ' ');
        break;
      case Elemento::tabulacao:
        if (emP > 0) conteudo.push_back('\t');
        break;
      case Elemento::quebraDeLinha:
        if (emP > 0) conteudo.push_back('\n');
        break;
      default:
        break;
    }
  }

  void fechar(Elemento e) {
    if (e == Elemento::tabela) {
      if (--profundidadeTabela == 0) naAlvo = false;
      return;
    }
    if (!naAlvo || profundidadeTabela != 1) return;
    if (e == Elemento::paragrafo) {
      if (emP > 0) --emP;
    } else if (e == Elemento::celula || e == Elemento::celulaCoberta) {
      fecharCelula();
    } else if (e == Elemento::linha) {
      fecharLinha();
    }
  }

  bool querTexto() const { return emP > 0 && naAlvo; }

  void fecharCelula() {
    emCelula = false;
    emP = 0;
    std::string valor;
    bool temValor = true;
    switch (tipoValor) {
      case Tipo::data: {
        const auto d = lerDataIso(valorAtributo);
        valor = d ? textoDeData(*d) : std::move(conteudo);
        break;
      }
      case Tipo::booleano:
        valor = textoDaCelula(ValorCelula(valorAtributo == "true" || valorAtributo == "1"));
        break;
      case Tipo::nenhum:
        // No value type: a cell with only text (or nothing).
        temValor = paragrafos > 0;
        valor = std::move(conteudo);
        break;
      case Tipo::texto:
        valor = paragrafos == 0 ? std::move(valorAtributo) : std::move(conteudo);
        break;
      case Tipo::outro:
        // float, percentage, currency, time: the text the sheet displays.
        valor = std::move(conteudo);
        break;
    }
    // Bytes are copied as they come; checking the kept text once is far cheaper than checking
    // all of the markup, and it is all that reaches the rows.
    if (temValor && !comum::utf8Valido(valor)) throw ErroXml{"texto que não é UTF-8 válido", nullptr};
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

// The scanner. The part arrives in pieces straight from the inflater; a piece of markup cut
// at the end of a buffer waits there for the next piece, so the part is never held whole.
class VarredorConteudo {
 public:
  explicit VarredorConteudo(LeitorConteudo& leitor) : m_leitor(leitor) { m_buf.resize(kPedaco); }

  void ler(const ArquivoZip& zip) {
    try {
      zip.lerEmBuffers(
          kParte,
          [&] {
            // Compact what is left, and make room for a whole piece; when the last round
            // consumed nothing (one long piece of markup), grow in proportion so the
            // rescans of that markup stay linear in its size.
            if (m_ini > 0) {
              contarLinhas(m_buf.data(), m_buf.data() + m_ini);
              std::memmove(m_buf.data(), m_buf.data() + m_ini, m_fim - m_ini);
              m_fim -= m_ini;
              m_ini = 0;
            }
            const std::size_t pedir = std::max(kPedaco, m_fim);
            if (m_buf.size() - m_fim < pedir) m_buf.resize(m_fim + pedir);
            return std::pair<char*, std::size_t>(m_buf.data() + m_fim, pedir);
          },
          [&](std::size_t n) {
            m_fim += n;
            consumir(n == 0);
          });
    } catch (const ErroXml& e) {
      std::string onde;
      if (e.onde) {
        contarLinhas(m_buf.data(), e.onde);
        onde = ", linha " + std::to_string(m_linhas + 1);
      }
      throw ErroPlanilha("A planilha está corrompida: a parte " + std::string(kParte) +
                         " não é um XML válido (" + e.motivo + onde + ").");
    }
  }

 private:
  static constexpr std::size_t kPedaco = 256 * 1024;

  void contarLinhas(const char* a, const char* b) {
    while (a < b) {
      a = static_cast<const char*>(std::memchr(a, '\n', static_cast<std::size_t>(b - a)));
      if (!a) break;
      ++m_linhas;
      ++a;
    }
  }

  void consumir(bool final) {
    const char* const inicio = m_buf.data();
    const char* p = inicio + m_ini;
    const char* const e = inicio + m_fim;
    if (!m_bomVisto) {
      if (e - p < 3 && !final) return;
      if (e - p >= 3 && std::memcmp(p, "\xEF\xBB\xBF", 3) == 0) p += 3;
      m_bomVisto = true;
    }
    while (p < e) {
      if (*p != '<') {
        const char* lt = static_cast<const char*>(std::memchr(p, '<', static_cast<std::size_t>(e - p)));
        if (!lt) {
          // The text may go on in the next piece: keep a cut reference or "\r" for it.
          const char* seguro = e;
          if (!final) {
            const std::string_view resto(p, static_cast<std::size_t>(e - p));
            const auto amp = resto.rfind('&');
            if (amp != std::string_view::npos && resto.find(';', amp) == std::string_view::npos)
              seguro = p + amp;
            if (seguro > p && seguro[-1] == '\r') --seguro;
          }
          texto(p, seguro);
          p = seguro;
          break;
        }
        texto(p, lt);
        p = lt;
      }
      const char* q = marcacao(p, e);
      if (!q) {
        if (final) falharXml("documento incompleto", p);
        break;
      }
      p = q;
    }
    m_ini = static_cast<std::size_t>(p - inicio);
    if (final) {
      if (!m_nomes.empty()) falharXml("documento incompleto", e);
      if (!m_raizVista) falharXml("nenhum elemento", e);
    }
  }

  void texto(const char* a, const char* b) {
    if (a == b) return;
    if (m_nomes.empty()) {
      for (const char* p = a; p < b; ++p)
        if (!ehEspacoXml(*p))
          falharXml(m_raizVista ? "conteúdo após o elemento raiz" : "texto fora do elemento raiz", p);
      return;
    }
    if (m_leitor.querTexto())
      decodificar(a, b, false, &m_leitor.conteudo);
    else if (std::memchr(a, '&', static_cast<std::size_t>(b - a)))
      decodificar(a, b, false, nullptr);
  }

  // The markup at p (on '<'); returns the position after it, or nullptr when it goes past e.
  const char* marcacao(const char* p, const char* e) {
    if (e - p < 2) return nullptr;
    switch (p[1]) {
      case '/':
        return tagDeFechamento(p, e);
      case '?': {
        const std::string_view resto(p + 2, static_cast<std::size_t>(e - p - 2));
        const auto fim = resto.find("?>");
        return fim == std::string_view::npos ? nullptr : p + 2 + fim + 2;
      }
      case '!':
        return declaracao(p, e);
      default:
        return tagDeAbertura(p, e);
    }
  }

  const char* declaracao(const char* p, const char* e) {
    const std::string_view resto(p, static_cast<std::size_t>(e - p));
    if (resto.size() < 4) return nullptr;
    if (resto.starts_with("<!--")) {
      const auto fim = resto.find("-->", 4);
      return fim == std::string_view::npos ? nullptr : p + fim + 3;
    }
    if (resto.size() < 9) return nullptr;
    if (resto.starts_with("<![CDATA[")) {
      if (m_nomes.empty()) falharXml("seção CDATA fora do elemento raiz", p);
      const auto fim = resto.find("]]>", 9);
      if (fim == std::string_view::npos) return nullptr;
      if (m_leitor.querTexto()) {
        // Raw text: no references, only the line ends are normalised.
        for (const char* s = p + 9; s < p + fim; ++s) {
          if (*s != '\r') {
            m_leitor.conteudo.push_back(*s);
          } else {
            m_leitor.conteudo.push_back('\n');
            if (s + 1 < p + fim && s[1] == '\n') ++s;
          }
        }
      }
      return p + fim + 3;
    }
    if (resto.starts_with("<!DOCTYPE"))
      falharXml("declaração de tipo de documento, que uma planilha não usa", p);
    falharXml("marcação desconhecida", p);
  }

  const char* tagDeFechamento(const char* p, const char* e) {
    const char* s = p + 2;
    const char* n0 = s;
    while (s < e && !fimDeNome(*s)) ++s;
    const std::string_view nome(n0, static_cast<std::size_t>(s - n0));
    while (s < e && ehEspacoXml(*s)) ++s;
    if (s == e) return nullptr;
    if (*s != '>') falharXml("tag de fechamento malformada", p);
    if (m_nomes.empty()) falharXml("tag de fechamento sem abertura", p);
    const std::uint32_t ini = m_iniciosNomes.back();
    if (std::string_view(m_pilhaNomes).substr(ini) != nome) falharXml("tags que não se correspondem", p);
    const Elemento el = m_nomes.back();
    m_pilhaNomes.resize(ini);
    m_iniciosNomes.pop_back();
    m_nomes.pop_back();
    m_leitor.fechar(el);
    return s + 1;
  }

  const char* tagDeAbertura(const char* p, const char* e) {
    const char* s = p + 1;
    const char* n0 = s;
    while (s < e && !fimDeNome(*s)) ++s;
    if (s == e) return nullptr;
    if (s == n0) falharXml("marcação malformada", p);
    const std::string_view nome(n0, static_cast<std::size_t>(s - n0));
    if (m_nomes.empty() && m_raizVista) falharXml("conteúdo após o elemento raiz", p);
    const auto dois = nome.find(':');
    const std::string_view local = dois == std::string_view::npos ? nome : nome.substr(dois + 1);
    const Elemento el = classificarElemento(local);
    const bool interessa = m_leitor.interessa(el);
    // Cleared here, not after the tag: a tag cut at the end of a piece is read again whole.
    std::fill(std::begin(m_valores), std::end(m_valores), std::string_view());
    std::fill(std::begin(m_presente), std::end(m_presente), false);
    bool vazio = false;
    for (;;) {
      const char* antes = s;
      while (s < e && ehEspacoXml(*s)) ++s;
      if (s == e) return nullptr;
      if (*s == '>') {
        ++s;
        break;
      }
      if (*s == '/') {
        if (s + 1 == e) return nullptr;
        if (s[1] != '>') falharXml("marcação malformada", s);
        s += 2;
        vazio = true;
        break;
      }
      if (s == antes) falharXml("atributos sem espaço entre eles", s);
      const char* a0 = s;
      while (s < e && !fimDeNome(*s)) ++s;
      const char* a1 = s;
      while (s < e && ehEspacoXml(*s)) ++s;
      if (s == e) return nullptr;
      if (*s != '=' || a1 == a0) falharXml("atributo malformado", a0);
      ++s;
      while (s < e && ehEspacoXml(*s)) ++s;
      if (s == e) return nullptr;
      const char aspas = *s;
      if (aspas != '"' && aspas != '\'') falharXml("valor de atributo sem aspas", s);
      const char* v0 = s + 1;
      const char* v1 = static_cast<const char*>(std::memchr(v0, aspas, static_cast<std::size_t>(e - v0)));
      if (!v1) return nullptr;
      s = v1 + 1;
      if (!interessa) continue;
      const std::string_view nomeAtributo(a0, static_cast<std::size_t>(a1 - a0));
      const auto d = nomeAtributo.find(':');
      const Atributo a =
          classificarAtributo(el, d == std::string_view::npos ? nomeAtributo : nomeAtributo.substr(d + 1));
      if (a == aOutro) continue;
      const bool office = d == 6 && nomeAtributo.starts_with("office");
      // As a SAX reader of these attributes would take them: the table's name and the row's and
      // space's counts by their first occurrence; the cell's by their last, except that a value
      // type with the prefix "office" wins over another vocabulary's.
      if (a == aNome || a == aRepeteLinhas || a == aContagem) {
        if (m_presente[a]) continue;
      } else if (a == aTipoValor && !office && m_presente[a]) {
        continue;
      }
      m_presente[a] = true;
      std::string_view v(v0, static_cast<std::size_t>(v1 - v0));
      if (std::memchr(v.data(), '<', v.size())) falharXml("'<' em valor de atributo", v0);
      if (precisaDecodificar(v, true)) {
        m_decodificados[a].clear();
        decodificar(v0, v1, true, &m_decodificados[a]);
        v = m_decodificados[a];
      }
      m_valores[a] = v;
    }
    if (interessa) {
      if (el == Elemento::tabela && !comum::utf8Valido(m_valores[aNome]))
        falharXml("texto que não é UTF-8 válido", n0);
    }
    m_raizVista = true;
    const std::size_t profundidade = m_nomes.size() + 1;
    m_leitor.abrir(el, profundidade, m_valores);
    if (vazio) {
      m_leitor.fechar(el);
    } else {
      m_iniciosNomes.push_back(static_cast<std::uint32_t>(m_pilhaNomes.size()));
      m_pilhaNomes.append(nome);
      m_nomes.push_back(el);
    }
    return s;
  }

  LeitorConteudo& m_leitor;
  std::vector<char> m_buf;
  std::size_t m_ini = 0, m_fim = 0;  // the unread bytes of m_buf
  std::uint64_t m_linhas = 0;        // line breaks in the bytes dropped from m_buf
  bool m_bomVisto = false, m_raizVista = false;
  // The open elements: their names one after another, where each starts, and their kinds.
  std::string m_pilhaNomes;
  std::vector<std::uint32_t> m_iniciosNomes;
  std::vector<Elemento> m_nomes;
  // The current element's attributes (valid during abrir).
  std::string_view m_valores[kAtributos];
  bool m_presente[kAtributos] = {};
  std::string m_decodificados[kAtributos];
};

class PastaOds : public LeitorPasta {
 public:
  PastaOds(std::string_view bytes, const LimitesPlanilha& limites)
      : m_zip(bytes, limites.bytesPorParte), m_limites(limites) {
    if (m_zip.existe("mimetype")) {
      const std::string tipo = m_zip.ler("mimetype");
      if (tipo.find("opendocument.spreadsheet") == std::string::npos) falharNaoReconhecida();
    }
  }

  const std::vector<std::string>& abas() override {
    if (!m_nomesLidos) {
      LeitorConteudo l(false, {}, m_limites);
      VarredorConteudo(l).ler(m_zip);
      m_nomes = std::move(l.nomes);
      m_nomesLidos = true;
    }
    return m_nomes;
  }

  AbaLida lerAba(std::string_view nome) override {
    LeitorConteudo l(true, nome, m_limites);
    VarredorConteudo(l).ler(m_zip);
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
