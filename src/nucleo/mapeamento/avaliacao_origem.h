#pragma once
// Evaluation of mapping sources against one row's cells: one source (avaliarOrigem), every
// mapping of a configuration with its value table (avaliarMapeamentos), and the row filters
// (linhaPassaFiltros). A cell beyond the end of a short row reads as the empty text.
//
// Threads: the free functions are pure. An OrigemCompilada / MapeamentosCompilados is
// immutable after construction and may evaluate rows on many threads at once.
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "nucleo/mapeamento/formula.h"
#include "nucleo/mapeamento/mapeamento_campo.h"

namespace quarvo::mapeamento {

// Contexto de linha: the source's headers and the row's cells (as read; trimmed where used).
// Formulas see a header's cell (the last column bearing it) and every cell by position.
struct ContextoLinha {
  std::span<const std::string> cabecalhos;
  std::span<const std::string> celulas;
};

// The trimmed cell at `indice` ("" beyond the row, or for a negative position).
std::string celulaAparada(std::span<const std::string> celulas, long long indice);

// The source's text for this row. An `expressao` source whose formula is malformed throws
// ErroFormula with the formula's message.
std::string avaliarOrigem(const OrigemMapeamento& origem, std::span<const std::string> celulas,
                          const ContextoLinha& contexto);

struct ErroMapeamento {
  std::string campo;
  std::string mensagem;
  bool operator==(const ErroMapeamento&) const = default;
};

struct ResultadoMapeamentos {
  // Field key -> text, in mapping order (a later mapping of the same field replaces the value
  // in place).
  std::vector<std::pair<std::string, std::string>> valores;
  std::vector<ErroMapeamento> erros;
  const std::string* valor(std::string_view campo) const;
};

// Every active mapping in list order: its source, then its value table. A formula error is
// recorded in `erros` and leaves that field's value empty; the others go on.
ResultadoMapeamentos avaliarMapeamentos(std::span<const std::string> celulas,
                                        std::span<const std::string> cabecalhos,
                                        std::span<const Mapeamento> mapeamentos);

// An empty list lets the row through; a "descartar" filter that holds discards it; when any
// "manter" filter exists, one of them must hold. Other actions play no part.
bool linhaPassaFiltros(std::span<const std::string> celulas, std::span<const FiltroLinha> filtros);

// A source prepared once per run (formula parsed against the headers).
class OrigemCompilada {
 public:
  OrigemCompilada() = default;
  OrigemCompilada(const OrigemMapeamento& origem, std::span<const std::string> cabecalhos);
  // Writes the source's text into `saida` (reusing its buffer). Throws ErroFormula as
  // avaliarOrigem does.
  void avaliar(std::span<const std::string> celulas, std::string& saida) const;

 private:
  enum class Tipo { Coluna, Constante, Concat, Fatia, Expressao, Condicional, Vazio };
  Tipo m_tipo = Tipo::Vazio;
  OrigemMapeamento m_origem;
  std::optional<Formula> m_formula;
};

// The value table of a mapping, keys trimmed and lower-cased once.
class TabelaDePara {
 public:
  TabelaDePara() = default;
  explicit TabelaDePara(const std::vector<std::pair<std::string, std::string>>& tabela);
  bool vazia() const { return m_entradas.empty(); }
  // The replacement of the first key equal to the value (both trimmed, lower case); nullptr
  // when none matches or the value is empty.
  const std::string* substituto(std::string_view valor) const;

 private:
  std::vector<std::pair<std::string, std::string>> m_entradas;
};

// Row filters prepared once per run (only the "descartar" and "manter" ones are kept).
class FiltrosCompilados {
 public:
  FiltrosCompilados() = default;
  explicit FiltrosCompilados(std::span<const FiltroLinha> filtros);
  bool passa(std::span<const std::string> celulas) const;

 private:
  std::vector<FiltroLinha> m_descartar;
  std::vector<FiltroLinha> m_manter;
};

}  // namespace quarvo::mapeamento
