#pragma once
// The rules record of an import (`regras`): how rows are written. One type for the wizard, the
// templates, the stored jobs and the engine; JSON is read into it by one guarded reader and
// written by one writer, and the engine's settings come from it through configMotor. The closed
// sets (write mode, duplicate handling, error policy) are enums; their texts exist only at the
// JSON and store boundaries, where an unknown text is an error.
//
// Pure values and functions; any thread.
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace quarvo::execucao {

enum class ModoEscrita { Criar, Upsert, Atualizar };
enum class AoDuplicar { Ignorar, Atualizar, CriarAssimMesmo };
enum class PoliticaErro { Continuar, PararAposN, PararPrimeiro };

// A rules text (or a rules record) that cannot be read: an unknown value of a closed set, or a
// stored configuration that is not JSON. The message is the user's.
struct ErroRegras : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// Texts as stored: "criar", "upsert", "atualizar"; "ignorar", "atualizar", "criar_assim_mesmo";
// "continuar", "parar_apos_n", "parar_primeiro".
std::string_view texto(ModoEscrita modo);
std::string_view texto(AoDuplicar acao);
std::string_view texto(PoliticaErro politica);
// The value of a stored text; ErroRegras for any other text.
ModoEscrita modoDeTexto(std::string_view texto);
AoDuplicar aoDuplicarDeTexto(std::string_view texto);
PoliticaErro politicaDeTexto(std::string_view texto);

inline constexpr int kParalelismoMinimo = 1, kParalelismoMaximo = 8;
inline constexpr int kLoteMinimo = 10, kLoteMaximo = 500;

// Defaults are those of a new wizard.
struct Regras {
  ModoEscrita modo = ModoEscrita::Criar;
  AoDuplicar aoDuplicar = AoDuplicar::Ignorar;
  PoliticaErro politicaErro = PoliticaErro::Continuar;
  std::int64_t limiteErros = 50;  // errors that stop a run under PararAposN
  int paralelismo = 3;            // kParalelismoMinimo to kParalelismoMaximo
  int tamanhoLote = 100;          // kLoteMinimo to kLoteMaximo
  bool usarLote = true;
  bool verificarExistentes = true;
  bool aplicarCorrecoes = false;
  std::optional<std::vector<std::string>> camposAtualizaveis;  // nullopt: every field
  bool naoSobrescreverComVazio = true;
  bool operator==(const Regras&) const = default;
};

// The clamps of the rules step, for any integer (the reader applies them too).
int limitarParalelismo(long long valor);
int limitarTamanhoLote(long long valor);

// Every key, in the order above; camposAtualizaveis null when absent.
nlohmann::ordered_json regrasParaJson(const Regras& regras);

// `base` with each key of `json` written over it. A key that is missing, null or of the wrong
// type keeps the base's value; numbers are truncated and clamped (paralelismo and tamanhoLote
// to their ranges, limiteErros to 0 … 2^53, NaN ignored); camposAtualizaveis keeps its text
// items. A non-object leaves the base as it is. Throws ErroRegras for an unknown text of modo,
// aoDuplicar or politicaErro.
Regras mesclarRegras(Regras base, const nlohmann::ordered_json& json);
// mesclarRegras over the defaults.
Regras lerRegras(const nlohmann::ordered_json& json);
// The rules of a stored configuration text (a job's or template's config_json): its `regras`
// over the defaults; the defaults without a text or without an object `regras`. Throws
// ErroRegras when the text is not JSON or a value is unknown.
Regras regrasDaConfig(const std::optional<std::string>& configJson);

}  // namespace quarvo::execucao
