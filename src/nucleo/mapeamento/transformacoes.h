#pragma once
// The transformations of the catalog, one function each, with their parameters already read
// (CadeiaTratativas reads a step's params once per run and calls these). Every function
// returns the value to pass on; where a step "leaves the value unchanged" it returns its input.
// Pure functions; any thread.
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "nucleo/mapeamento/leitores_data.h"

namespace quarvo::mapeamento {

class RegexUsuario;

// --- Texto
std::string capitalizar(std::string_view s);
std::string capitalizarNome(std::string_view s);
std::string removerPontuacao(std::string_view s);
std::string somenteLetras(std::string_view s);
// Empty `de`: unchanged. Every occurrence replaced by `para` (literally).
std::string substituirTexto(std::string_view s, std::string_view de, std::string_view para, bool ignorarCaso);
// re == nullptr (no pattern, or it did not compile): unchanged.
std::string substituirRegex(std::string_view s, const RegexUsuario* re, std::string_view para);
std::string extrairRegex(std::string_view s, const RegexUsuario* re, double grupo);
std::string prefixo(std::string_view s, std::string_view texto);
std::string sufixo(std::string_view s, std::string_view texto);
std::string cortar(std::string_view s, double tamanho);
std::string preencherEsquerda(std::string_view s, double tamanho, std::string_view caractere);
std::string preencherDireita(std::string_view s, double tamanho, std::string_view caractere);
std::string padraoSeVazio(std::string_view s, std::string_view valor);
std::string nomeParte(std::string_view s, std::string_view parte);
std::string mascarar(std::string_view s, double manter, std::string_view caractere);
std::string removerEmoji(std::string_view s);
std::string gerarSlug(std::string_view s);
// The particles kept in lower case by capitalizarNome and skipped by the initials.
bool ehParticulaDeNome(std::string_view palavraMinuscula);

// --- Número (n read with lerNumero; no number: unchanged)
std::string multiplicar(std::string_view s, double fator);
std::string dividir(std::string_view s, double divisor);
std::string arredondar(std::string_view s, double casas);
std::string absoluto(std::string_view s);
std::string parentesesNegativo(std::string_view s);
std::string percentualParaDecimal(std::string_view s);
// Unknown conversion key (or none): unchanged.
std::string converterUnidade(std::string_view s, std::optional<std::string_view> conversao);
// The factor of a conversion key (the ten offered plus mm_m and m_mm).
std::optional<double> fatorDeConversao(std::string_view conversao);

// --- Data (no date: unchanged, except calcularIdade, which gives "")
enum class SaidaData { Iso, IsoCompleto, Br };
SaidaData saidaDataDe(std::string_view s);  // "iso_completo", "br"; anything else Iso
std::string dataFormato(std::string_view s, OrdemData ordem, SaidaData saida);
std::string dataSomarDias(std::string_view s, double dias);
std::string dataPrimeiroDiaMes(std::string_view s);
std::string dataUltimoDiaMes(std::string_view s);
std::string dataSerialExcel(std::string_view s);
// Years completed by today's local date (comum::agora); "" outside 0..129 or without a date.
std::string calcularIdade(std::string_view s);
std::string competencia(std::string_view s);

// --- Documento
std::string cpfLimpar(std::string_view s);
std::string cpfFormatar(std::string_view s);
std::string cnpjLimpar(std::string_view s);
std::string cnpjFormatar(std::string_view s);
std::string cepLimpar(std::string_view s);
std::string telefoneE164(std::string_view s, std::string_view pais);
std::string telefoneNonoDigito(std::string_view s);
std::string emailNormalizar(std::string_view s);
std::string emailCorrigirDominio(std::string_view s);
std::string extrairEmail(std::string_view s);
std::string extrairTelefone(std::string_view s);
std::string placaNormalizar(std::string_view s);
// The 18 misspelt webmail domains and their corrections, in table order.
const std::vector<std::pair<std::string_view, std::string_view>>& dominiosDigitadosErrado();
std::optional<std::string_view> correcaoDeDominio(std::string_view dominio);

// --- Semântico
// The truth of a yes/no text: false for "não", "nao", "n", "no", "false", "f", "0",
// "inativo", "inativa", "falso" and the empty text (trimmed, lower case); true otherwise.
bool lerBooleano(std::string_view s);
// saida "numero" -> "1"/"0", "texto" -> "Sim"/"Não", anything else "true"/"false".
std::string booleano(std::string_view s, std::string_view saida);
std::string ufNormalizar(std::string_view s);
// The state table: name lower case, without accents, single spaces -> UF code.
std::optional<std::string_view> siglaDoEstado(std::string_view nomeNormalizado);
const std::vector<std::pair<std::string_view, std::string_view>>& tabelaEstados();

// --- Estrutura
std::string condicional(std::string_view s, std::string_view quando, std::string_view valor,
                        std::string_view entao);
std::string jsonValor(std::string_view s, std::string_view caminho);

}  // namespace quarvo::mapeamento
