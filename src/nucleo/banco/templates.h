#pragma once
// Saved import configurations (table `templates`). Any thread; each call is one statement on
// the shared connection (see banco.h). Failures throw ErroBanco with SQLite's text.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "nucleo/banco/banco.h"
#include "nucleo/banco/registros.h"

namespace quarvo::banco {

// Every template on the computer (or only those of `destino`), favourites first, then the most
// recently used (never-used ones after used ones), then by name.
std::vector<Template> listarTemplates(Banco& banco, const std::optional<std::string>& destino = std::nullopt);

// With `id`: rewrites nome, destino, tenant_id, descricao, versao_catalogo, config_json and
// atualizado_em of that template (favourite and usage stay) and answers that id. Without:
// inserts it with criado_em = atualizado_em = now and answers the new id. Absent optional
// values are stored as NULL.
std::int64_t salvarTemplate(Banco& banco, const DadosTemplate& dados);

void excluirTemplate(Banco& banco, std::int64_t id);

void marcarFavorito(Banco& banco, std::int64_t id, bool favorito);

// usos + 1 and usado_em = now.
void registrarUsoTemplate(Banco& banco, std::int64_t id);

}  // namespace quarvo::banco
