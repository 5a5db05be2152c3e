#pragma once
// The platform's diagnosis of the catalog as the diagnosis screen shows it: the figures, each
// destination's findings in words, and which entries a mode and a filter text leave. Pure
// functions; any thread.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "nucleo/api/cliente_api.h"

namespace quarvo::api {

struct EntradaDiagnostico {
  std::string chave;
  std::string tabela;
  std::string situacao;
  std::string achados;  // achadosDiagnostico of the entry
};

struct Diagnostico {
  std::int64_t emOrdem = 0;
  std::int64_t comProblema = 0;
  std::int64_t total = 0;
  std::vector<EntradaDiagnostico> destinos;
};

// Reads the answer of consultarDiagnostico; members missing or of another type read as 0, an
// empty text or an empty list (the platform computes the diagnosis; what it sends is shown).
Diagnostico lerDiagnostico(const Json& dados);

// The findings of one entry that apply, in this order, joined by one blank: missing table,
// table without the tenant column, missing columns ("{n} de {totalColunas} campos não existem:"
// the first 8, "…" after them when there are more), natural-key fields without a column, and a
// special handling missing on the server; "Todos os campos existem na tabela." when none does.
std::string achadosDiagnostico(const Json& entrada);

enum class ModoDiagnostico { Problemas, Todos };

// The entries shown, in the answer's order: in Problemas those whose situacao is not "ok";
// with a filter text (trimmed, lower-cased) only those whose key contains it or whose table,
// lower-cased, contains it.
std::vector<const EntradaDiagnostico*> filtrarDiagnostico(const Diagnostico& diagnostico,
                                                          ModoDiagnostico modo, std::string_view filtro);

}  // namespace quarvo::api
