#pragma once
// Internal to the store: select lists of whole tables and the reading of their rows into the
// typed records. A row is read by position, in the order of colunasDaTabela().
#include <cstddef>
#include <string>
#include <string_view>

#include "nucleo/banco/registros.h"
#include "nucleo/banco/valor.h"

namespace quarvo::banco::detalhe {

// "a, b, c" (each prefixed, e.g. "j.a, j.b") with every column of the table, in table order.
std::string listaColunas(std::string_view tabela, std::string_view prefixo = "");

Template templateDe(const LinhaSql& l);
Job jobDe(const LinhaSql& l, std::size_t base = 0);
JobLinha jobLinhaDe(LinhaSql&& l);
EntradaLog entradaLogDe(const LinhaSql& l);
Conciliacao conciliacaoDe(const LinhaSql& l);
Vinculo vinculoDe(const LinhaSql& l);

}  // namespace quarvo::banco::detalhe
