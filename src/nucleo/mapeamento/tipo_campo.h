#pragma once
// The destination field types (Campo `tipo`) as an enum, read once from the catalog's text so
// that per-value code does not compare strings. Any thread.
#include <string_view>

namespace quarvo::mapeamento {

enum class TipoCampo {
  Texto,
  TextoLongo,
  Inteiro,
  Decimal,
  Moeda,
  Percentual,
  Data,
  Hora,
  DataHora,
  Booleano,
  Cpf,
  Cnpj,
  CpfCnpj,
  Cep,
  Email,
  Telefone,
  Uf,
  Url,
  Json,
  Enum,
  Lookup,
  Lista,
  Outro  // any type not in the vocabulary
};

TipoCampo tipoCampoDe(std::string_view tipo);
std::string_view nomeTipoCampo(TipoCampo tipo);  // "texto", "texto_longo", ...; Outro -> ""

}  // namespace quarvo::mapeamento
