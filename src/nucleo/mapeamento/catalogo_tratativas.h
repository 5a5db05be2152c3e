#pragma once
// The fixed catalog of the 58 transformation kinds the user picks from: names, groups,
// descriptions, display examples and parameter descriptions. Built once, immutable; the
// references returned stay valid for the life of the program; any thread.
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "nucleo/mapeamento/tratativa.h"
#include "nucleo/mapeamento/valor.h"

namespace quarvo::mapeamento {

enum class TipoParametro { Texto, Numero, Booleano, Select };

struct OpcaoParametro {
  std::string_view valor;
  std::string_view rotulo;
};

struct ParametroTratativa {
  std::string_view nome;
  std::string_view rotulo;
  TipoParametro tipo;
  std::optional<Valor> padrao;         // stored into a new step's params by the editor
  std::string_view ajuda;              // empty: no help line
  std::vector<OpcaoParametro> opcoes;  // only for Select
};

struct EntradaCatalogo {
  std::string_view tipo;
  std::string_view nome;
  std::string_view grupo;
  std::string_view descricao;
  std::pair<std::string_view, std::string_view> exemplo;  // (antes, depois), display only
  std::vector<ParametroTratativa> params;
};

// The groups in display order: "Texto", "Número", "Data", "Documento", "Semântico", "Estrutura".
const std::vector<std::string_view>& gruposTratativas();
// All entries in catalog order (the stored list's order).
const std::vector<EntradaCatalogo>& catalogoTratativas();
// The entries of one group in catalog order.
std::vector<const EntradaCatalogo*> tratativasDoGrupo(std::string_view grupo);
// Catalog lookup by `tipo`; nullptr when there is no such entry.
const EntradaCatalogo* buscarTratativa(std::string_view tipo);
// A new step as the editor adds it: every parameter that has a default stored with it.
Tratativa novaTratativa(std::string_view tipo);

// The editor shows an empty "before" example as this text.
inline constexpr std::string_view kExemploVazio = "(vazio)";

}  // namespace quarvo::mapeamento
