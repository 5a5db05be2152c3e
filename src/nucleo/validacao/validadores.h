#pragma once
// Field validation: the problems of one final field value against its Campo, the CPF and
// CNPJ check digits, and the value patterns that content recognition reuses. Validation never
// changes a value and never fails (a field regex that does not compile is skipped).
//
// Threads: everything here is pure; a RegraCampo is immutable after preparation and may be
// shared by any number of threads. A RegraCampo points to its Campo, which must outlive it.
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "nucleo/catalogo/catalogo.h"
#include "nucleo/mapeamento/tipo_campo.h"
#include "nucleo/validacao/problema.h"

namespace quarvo::mapeamento {
class RegexUsuario;
}

namespace quarvo::validacao {

// A Campo prepared once per run: its type as an enum and its `regex` compiled (through the
// shared regex cache; nullptr when absent or not compilable).
struct RegraCampo {
  const catalogo::Campo* campo = nullptr;
  mapeamento::TipoCampo tipo = mapeamento::TipoCampo::Outro;
  std::shared_ptr<const mapeamento::RegexUsuario> regex;
};
RegraCampo prepararRegraCampo(const catalogo::Campo& campo);

// The problems of `valor` (nullopt = a blank value) in the order they are found.
std::vector<Problema> validarCampo(const catalogo::Campo& campo, std::optional<std::string_view> valor);
// The same with a prepared field, appending to `saida` (no allocation when nothing is wrong).
void validarCampo(const RegraCampo& regra, std::optional<std::string_view> valor,
                  std::vector<Problema>& saida);

// True when the problem carries a correction and its code is one of "cep_tamanho",
// "email_dominio", "url_sem_protocolo", "truncamento", "enum_invalido", "uf_invalida".
bool correcaoSegura(const Problema& p);

// Check digits (modulo 11) over the digits of the text; all-equal digits are refused.
bool cpfValido(std::string_view texto);
bool cnpjValido(std::string_view texto);

// Value patterns; the whole text must match.
bool padraoEmail(std::string_view s);
bool padraoData(std::string_view s);
bool padraoTelefone(std::string_view s);
bool padraoMoeda(std::string_view s);
bool siglaUf(std::string_view s);  // one of the 27 UF codes, as given (no trimming or case change)

// The whole text reads as a decimal number (surrounding white space allowed; optional sign,
// digits with optional fraction, optional exponent).
std::optional<double> lerDecimalInteiro(std::string_view s);

}  // namespace quarvo::validacao
