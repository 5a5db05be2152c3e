/*
 * Turns one row's cells into field texts and decides whether the row is kept. A source is resolved
 * once into a kind, plus a parsed formula where it has one, and then evaluated against cells.
 * avaliarMapeamentos adds the value table and error capture on top, preparing both anew for each
 * row it is given. Mappings and filters read single cells through the same trimmed view, so
 * surrounding spaces never make them disagree about a column.
 */
#include "nucleo/mapeamento/avaliacao_origem.h"

#include "nucleo/comum/texto.h"
#include "nucleo/mapeamento/condicao.h"

namespace quarvo::mapeamento {

namespace {

// The view points into the row's own string, so it holds only while that row is alive and
// unchanged.
std::string_view celulaVista(std::span<const std::string> celulas, long long indice) {
  if (indice < 0 || static_cast<std::size_t>(indice) >= celulas.size()) return {};
  const std::string& c = celulas[static_cast<std::size_t>(indice)];
  const auto [a, b] = comum::limitesSemEspaco(c);
  return std::string_view(c).substr(a, b - a);
}

std::string_view aparadaVista(std::string_view s) {
  const auto [a, b] = comum::limitesSemEspaco(s);
  return s.substr(a, b - a);
}

}  // namespace

std::string celulaAparada(std::span<const std::string> celulas, long long indice) {
  return std::string(celulaVista(celulas, indice));
}

// Keeps its own copy of the source, so the configuration need not outlive it. An unknown `tipo`
// becomes Vazio, which gives empty text instead of an error.
OrigemCompilada::OrigemCompilada(const OrigemMapeamento& origem, std::span<const std::string> cabecalhos)
    : m_origem(origem) {
  const std::string& t = origem.tipo;
  if (t == "coluna") {
    m_tipo = Tipo::Coluna;
  } else if (t == "constante") {
    m_tipo = Tipo::Constante;
  } else if (t == "concat") {
    m_tipo = Tipo::Concat;
  } else if (t == "fatia") {
    m_tipo = Tipo::Fatia;
  } else if (t == "expressao") {
    m_tipo = Tipo::Expressao;
    m_formula = Formula::compilar(origem.expressao, cabecalhos);
  } else if (t == "condicional") {
    m_tipo = Tipo::Condicional;
  } else {
    m_tipo = Tipo::Vazio;
  }
}

void OrigemCompilada::avaliar(std::span<const std::string> celulas, std::string& saida) const {
  // Cleared first because several paths below return without writing, and the previous row's text
  // would remain. For the same reason `saida` must not be one of the cells.
  saida.clear();
  switch (m_tipo) {
    case Tipo::Coluna:
      saida.assign(celulaVista(celulas, m_origem.indice));
      return;
    case Tipo::Constante:
      saida.assign(m_origem.valor);
      return;
    case Tipo::Concat: {
      bool primeiro = true;
      for (int i : m_origem.indices) {
        const std::string_view c = celulaVista(celulas, i);
        // An empty cell is skipped along with its separator: "Ana", "", "Silva" joined by "-"
        // gives "Ana-Silva".
        if (c.empty()) continue;
        if (!primeiro) saida += m_origem.separador;
        saida += c;
        primeiro = false;
      }
      return;
    }
    case Tipo::Fatia: {
      const std::string_view c = celulaVista(celulas, m_origem.indice);
      if (c.empty()) return;
      std::vector<std::string_view> pedacos;
      const std::string& sep = m_origem.separador;
      if (sep.empty()) {
        // JavaScript's split("") cuts between UTF-16 code units; characters are the closest
        // whole pieces, and an empty separator is not offered by the editor.
        std::size_t i = 0;
        while (i < c.size()) {
          const std::size_t ini = i;
          comum::proximoCaractere(c, i);
          pedacos.push_back(c.substr(ini, i - ini));
        }
      } else {
        std::size_t ini = 0;
        // Keeps empty pieces: "a;;b" cut at ";" gives "a", "", "b", and a trailing separator adds
        // an empty last piece.
        while (true) {
          const std::size_t p = c.find(sep, ini);
          if (p == std::string_view::npos) {
            pedacos.push_back(c.substr(ini));
            break;
          }
          pedacos.push_back(c.substr(ini, p - ini));
          ini = p + sep.size();
        }
      }
      const long long n = static_cast<long long>(pedacos.size());
      // A negative `parte` counts from the end: with 3 pieces, -1 gives k = 2, the last one, while
      // -4 gives -1, which is out of range and leaves the text empty.
      const long long k = m_origem.parte < 0 ? n + m_origem.parte : m_origem.parte;
      if (k >= 0 && k < n) saida.assign(aparadaVista(pedacos[static_cast<std::size_t>(k)]));
      return;
    }
    case Tipo::Expressao:
      // m_formula is filled whenever the constructor completes with this kind. The formula gets
      // the whole row untrimmed.
      saida = m_formula->avaliar(celulas);
      return;
    case Tipo::Condicional:
      // The first rule that holds wins, so their order matters; with no match and no `senao` the
      // text stays empty.
      for (const auto& r : m_origem.regras)
        if (testarCondicao(celulaVista(celulas, r.indice), r.operador, r.valor)) {
          saida.assign(r.entao);
          return;
        }
      if (m_origem.senao) saida.assign(*m_origem.senao);
      return;
    case Tipo::Vazio:
      return;
  }
}

std::string avaliarOrigem(const OrigemMapeamento& origem, std::span<const std::string> celulas,
                          const ContextoLinha& contexto) {
  std::string r;
  // Parses a formula again on each call; over many rows, keep one OrigemCompilada instead.
  OrigemCompilada(origem, contexto.cabecalhos).avaliar(celulas, r);
  return r;
}

TabelaDePara::TabelaDePara(const std::vector<std::pair<std::string, std::string>>& tabela) {
  m_entradas.reserve(tabela.size());
  for (const auto& [de, para] : tabela) m_entradas.emplace_back(comum::minusculas(comum::aparar(de)), para);
}

// The pointer refers to the table's own entry, so it must not outlive the table.
const std::string* TabelaDePara::substituto(std::string_view valor) const {
  if (valor.empty() || m_entradas.empty()) return nullptr;
  const std::string chave = comum::minusculas(aparadaVista(valor));
  for (const auto& [de, para] : m_entradas)
    if (de == chave) return &para;
  return nullptr;
}

const std::string* ResultadoMapeamentos::valor(std::string_view campo) const {
  for (const auto& [k, v] : valores)
    if (k == campo) return &v;
  return nullptr;
}

ResultadoMapeamentos avaliarMapeamentos(std::span<const std::string> celulas,
                                        std::span<const std::string> cabecalhos,
                                        std::span<const Mapeamento> mapeamentos) {
  ResultadoMapeamentos r;
  for (const auto& m : mapeamentos) {
    if (!m.ativo) continue;
    std::string v;
    try {
      OrigemCompilada(m.origem, cabecalhos).avaliar(celulas, v);
      if (m.dePara) {
        // Named, so the replacement it points into outlives the lookup.
        const TabelaDePara tabela(*m.dePara);
        if (const std::string* s = tabela.substituto(v)) v = *s;
      }
    } catch (const ErroFormula& e) {
      // The error stays recorded even if a later mapping of the same field succeeds.
      r.erros.push_back({m.campo, e.what()});
      v.clear();
    }
    // A failed mapping also gets here, so its empty text replaces a value that an earlier mapping
    // gave the field.
    bool achou = false;
    for (auto& [k, atual] : r.valores)
      if (k == m.campo) {
        atual = std::move(v);
        achou = true;
        break;
      }
    if (!achou) r.valores.emplace_back(m.campo, std::move(v));
  }
  return r;
}

FiltrosCompilados::FiltrosCompilados(std::span<const FiltroLinha> filtros) {
  for (const auto& f : filtros) {
    if (f.acao == "descartar") m_descartar.push_back(f);
    if (f.acao == "manter") m_manter.push_back(f);
  }
}

bool FiltrosCompilados::passa(std::span<const std::string> celulas) const {
  // Discards are tested first, so a row matching both a "descartar" and a "manter" filter is
  // dropped.
  for (const auto& f : m_descartar)
    if (testarCondicao(celulaVista(celulas, f.indice), f.operador, f.valor)) return false;
  if (m_manter.empty()) return true;
  for (const auto& f : m_manter)
    if (testarCondicao(celulaVista(celulas, f.indice), f.operador, f.valor)) return true;
  return false;
}

bool linhaPassaFiltros(std::span<const std::string> celulas, std::span<const FiltroLinha> filtros) {
  return FiltrosCompilados(filtros).passa(celulas);
}

}  // namespace quarvo::mapeamento
