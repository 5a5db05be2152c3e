/*
 * Converts between type names and TipoCampo values by scanning one shared table in both
 * directions, so a new type needs just one new row here.
 */
#include "nucleo/mapeamento/tipo_campo.h"

#include <array>
#include <utility>

namespace quarvo::mapeamento {

namespace {

// The size must equal the number of rows: a larger one still compiles and leaves entries with an
// empty name.
constexpr std::array<std::pair<std::string_view, TipoCampo>, 22> kTipos = {{
    {"texto", TipoCampo::Texto},
    {"texto_longo", TipoCampo::TextoLongo},
    {"inteiro", TipoCampo::Inteiro},
    {"decimal", TipoCampo::Decimal},
    {"moeda", TipoCampo::Moeda},
    {"percentual", TipoCampo::Percentual},
    {"data", TipoCampo::Data},
    {"hora", TipoCampo::Hora},
    {"datahora", TipoCampo::DataHora},
    {"booleano", TipoCampo::Booleano},
    {"cpf", TipoCampo::Cpf},
    {"cnpj", TipoCampo::Cnpj},
    {"cpf_cnpj", TipoCampo::CpfCnpj},
    {"cep", TipoCampo::Cep},
    {"email", TipoCampo::Email},
    {"telefone", TipoCampo::Telefone},
    {"uf", TipoCampo::Uf},
    {"url", TipoCampo::Url},
    {"json", TipoCampo::Json},
    {"enum", TipoCampo::Enum},
    {"lookup", TipoCampo::Lookup},
    {"lista", TipoCampo::Lista},
}};

}  // namespace

// The comparison is exact, so "CPF" gives Outro.
TipoCampo tipoCampoDe(std::string_view tipo) {
  for (const auto& [nome, t] : kTipos)
    if (nome == tipo) return t;
  return TipoCampo::Outro;
}

// Outro has no row and gives an empty view; other results point to string literals and never
// dangle.
std::string_view nomeTipoCampo(TipoCampo tipo) {
  for (const auto& [nome, t] : kTipos)
    if (t == tipo) return nome;
  return {};
}

}  // namespace quarvo::mapeamento
