#pragma once
// Automatic column mapping: each column matched by name against every field (exact, alias,
// similar), reinforced or replaced by what its sample values look like, conflicts settled by
// confidence, and learned aliases (columns the user mapped by hand) winning over everything.
// It lives with the validators because content recognition reuses the CPF/CNPJ checks and
// the value patterns.
//
// Threads: pure functions of their arguments; any thread. Nothing is cached between calls.
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "nucleo/banco/banco.h"
#include "nucleo/catalogo/catalogo.h"
#include "nucleo/mapeamento/mapeamento_campo.h"

namespace quarvo::validacao {

struct Sugestao {
  int indiceColuna = 0;
  std::string campo;
  double confianca = 0;
  std::string motivo;  // "aprendido", "exato", "alias", "similar" or "conteudo"
  bool operator==(const Sugestao&) const = default;
};

// Learned aliases of one Destino: (column text as stored, field key), oldest first. Where two
// stored column texts normalise to the same text and name different fields, the later entry
// (the most recently updated pick) wins.
using AliasesAprendidos = std::vector<std::pair<std::string, std::string>>;

struct OpcoesSugestao {
  AliasesAprendidos aprendidos;
  std::span<const std::vector<std::string>> amostra;  // sample rows; empty: names only
  double minimo = 0.7;
};

// "cpf", "cnpj", "email", "data", "moeda", "telefone", "cep", "uf", "inteiro", "booleano" or
// "texto", from at most the first 60 non-empty values.
std::string tipoPorConteudo(std::span<const std::string> valores);
// Whether a sniffed content type fits the field's `tipo`.
bool tipoCompativel(std::string_view tipoConteudo, const catalogo::Campo& campo);

// The suggestion for one column (indiceColuna = `posicao`), or nothing.
std::optional<Sugestao> sugerirCampo(std::string_view cabecalho, int posicao,
                                     const catalogo::Destino& destino, const OpcoesSugestao& opcoes);
// Every column, conflicts settled (second pass at 0.82 for the losers); ordered by column.
// `opcoes.minimo` is not used: the passes have their own thresholds.
std::vector<Sugestao> sugerirMapeamento(std::span<const std::string> cabecalhos,
                                        const catalogo::Destino& destino, const OpcoesSugestao& opcoes);
// Column mappings for the suggestions, then constant mappings for unmapped fields with a default.
std::vector<mapeamento::Mapeamento> mapeamentosIniciais(std::span<const Sugestao> sugestoes,
                                                        const catalogo::Destino& destino);

// What the mapping step proposes on opening and on "Remapear automaticamente": the
// suggestions over the headers and sample rows turned into initial mappings, each column
// mapping without steps given the default chain of its field's type.
std::vector<mapeamento::Mapeamento> mapeamentoAutomatico(std::span<const std::string> cabecalhos,
                                                         const catalogo::Destino& destino,
                                                         const OpcoesSugestao& opcoes);

// The Destino's learned aliases from the local store, oldest first. Throws banco's errors.
AliasesAprendidos carregarAprendidos(banco::Banco& banco, const std::string& destino);

}  // namespace quarvo::validacao
