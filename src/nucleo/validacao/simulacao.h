#pragma once
// The simulation of an import: every row of the source assembled exactly as the import job will
// assemble it, nothing written anywhere. It counts ready, warned, failed, repeated and discarded
// rows, groups every problem by code and field, lists link values without a linked record,
// sums up the safe corrections, raises configuration alerts and keeps bounded samples (rows,
// dedupe keys, rows to compare with existing records).
//
// Threads: simularImportacao blocks the calling thread for the whole run; it reads the Origem
// (which serialises its own calls) and may spread the assembly of a block over worker threads
// it owns and joins before returning. The callbacks run on the calling thread. Results are
// plain values; copy freely.
#include <nlohmann/json.hpp>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "nucleo/leitura/origem.h"
#include "nucleo/validacao/montagem.h"

namespace quarvo::validacao {

// One group per distinct (codigo, campo); texts come from the first occurrence.
struct GrupoProblemas {
  std::string codigo;
  std::string campo;
  std::string rotulo;
  std::string severidade;
  std::string mensagem;
  long long ocorrencias = 0;
  std::vector<long long> linhas;      // row numbers of the first 25 occurrences
  std::vector<std::string> exemplos;  // up to 5 distinct non-empty values, in order of appearance
  long long corrigiveis = 0;          // occurrences that offer a correction
  bool operator==(const GrupoProblemas&) const = default;
};

struct AlertaSimulacao {
  std::string tipo;  // "obrigatorio_sem_coluna", "coluna_ignorada", "confianca_baixa", ...
  std::string mensagem;
  std::optional<std::string> detalhe;
  bool operator==(const AlertaSimulacao&) const = default;
};

struct LookupsPendentesCampo {
  std::string campo;
  std::vector<std::string> valores;  // sorted by UTF-16 code units
  bool operator==(const LookupsPendentesCampo&) const = default;
};

struct LinhaComErro {
  long long linha = 0;
  std::vector<std::string> erros;  // messages of the row's errors, in order
  bool operator==(const LinhaComErro&) const = default;
};

struct ExemploCorrecao {
  std::string de;
  std::string para;
  bool operator==(const ExemploCorrecao&) const = default;
};

struct AgregadoCorrecao {
  std::string campo;
  std::string rotulo;  // the field's label, or the key when the destination lacks the field
  std::string codigo;
  long long ocorrencias = 0;
  std::vector<ExemploCorrecao> exemplos;  // up to 5, with distinct `de`
  bool operator==(const AgregadoCorrecao&) const = default;
};

struct EntradaComparacao {
  long long numeroLinha = 0;
  std::string chaveDedupe;
  nlohmann::ordered_json payload;
  bool operator==(const EntradaComparacao&) const = default;
};

// Size and modification time of a source file, to tell whether it changed since it was read.
struct MarcaArquivo {
  std::uint64_t tamanho = 0;
  std::int64_t modificadoNs = 0;
  bool operator==(const MarcaArquivo&) const = default;
};

struct ResultadoSimulacao {
  long long total = 0;
  long long validas = 0;   // rows without errors (warnings allowed)
  long long comAviso = 0;  // rows without errors with at least one problem of their own
  long long comErro = 0;
  long long ignoradas = 0;  // discarded by the row filters
  long long duplicadasNoArquivo = 0;
  std::vector<GrupoProblemas> grupos;  // errors first, then warnings; by ocorrencias descending
  std::vector<AlertaSimulacao> alertas;
  std::vector<LinhaProcessada> amostra;  // the first 50 rows not discarded
  std::vector<LookupsPendentesCampo> lookupsPendentes;
  std::vector<LinhaComErro> linhasComErro;  // up to 5000
  std::vector<AgregadoCorrecao> correcoes;  // by ocorrencias descending
  long long totalCorrecoes = 0;
  long long linhasCorrigidas = 0;
  std::vector<std::string> chavesDedupe;             // rows without errors, row order, up to 100,000
  std::vector<EntradaComparacao> amostraComparacao;  // up to 1000 rows without errors with a key
  long long duracaoMs = 0;
  // The source file as it was when the run started (set by the wizard's run; not part of the
  // JSON form): the import refuses a file that changed since.
  std::optional<MarcaArquivo> arquivo;
};

// The bounds of the lists a simulation keeps; counts stay exact beyond them.
inline constexpr std::size_t kLinhasPorGrupo = 25;
inline constexpr std::size_t kExemplosPorGrupo = 5;
inline constexpr std::size_t kExemplosPorCorrecao = 5;
inline constexpr std::size_t kPendentesPorCampo = 300;
inline constexpr std::size_t kMaxLinhasComErro = 5000;
inline constexpr std::size_t kMaxAmostra = 50;
inline constexpr std::size_t kMaxChavesDedupe = 100000;
inline constexpr std::size_t kMaxAmostraComparacao = 1000;

struct OpcoesSimulacao {
  std::size_t blocoLeitura = 2000;
  std::optional<long long> limite;  // a positive value caps the rows simulated
  // Tested before each block: true stops the run, which answers what it has so far.
  const std::atomic<bool>* sinal = nullptr;
  // (rows done, rows to do), after each block, on the calling thread.
  std::function<void(long long feitas, long long total)> onProgresso;
  // Worker threads that assemble a block's rows (0: as many as the machine has, at most 8;
  // 1: only the calling thread). Results do not depend on it.
  unsigned threads = 0;
};

// Reads the whole source in blocks (or up to `limite` rows) and assembles every row with
// `contexto` (its destino must be set). Throws the reader's ErroLeitura; the Origem stays open.
ResultadoSimulacao simularImportacao(leitura::Origem& origem, const ContextoMontagem& contexto,
                                     const OpcoesSimulacao& opcoes = {});

// Configuration alerts: required fields without a mapping or default, source columns not used,
// low-confidence suggestions, in-file repeats, destination without a natural key. Pure.
std::vector<AlertaSimulacao> alertasSimulacao(const ContextoMontagem& contexto, const leitura::Origem& origem,
                                              const std::set<int>& colunasUsadas, long long repetidas);

// The column positions the active mappings read directly (coluna, fatia, concat); formulas and
// conditions are not counted.
std::set<int> colunasUsadas(const ContextoMontagem& contexto);

// JSON forms with the keys of the result (LinhaProcessada as numeroLinha, indice, payload,
// textos, problemas, chaveDedupe, ignorada, lookupsPendentes, correcoes, estagioErro when set).
nlohmann::ordered_json linhaProcessadaParaJson(const LinhaProcessada& linha);
nlohmann::ordered_json resultadoSimulacaoParaJson(const ResultadoSimulacao& r);

}  // namespace quarvo::validacao
