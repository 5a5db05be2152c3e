#pragma once
// The four read-only calls that bring the platform's view of the catalog in: which modules are
// installed (catalog), existing records a reference field can point to (lookups), the tenant's
// classes, and the diagnosis of the catalog against the tenant's database. Every call degrades
// to an empty answer: none raises an error and none caches anything.
//
// Threads: any thread; each call blocks for one request on the given client.
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "nucleo/api/cliente_api.h"

namespace quarvo::api {

// GET "/api/admin/importador/catalogo": `dados` when ok, else nullopt.
std::optional<Json> consultarCatalogoServidor(const ClienteApi& cliente = clientePadrao());

// Keys marked unavailable by a catalog answer: every entry of `destinos` whose `disponivel` is
// not true. Keys it does not list, and every key when there is no answer, stay available.
std::set<std::string, std::less<>> destinosIndisponiveis(const std::optional<Json>& resposta);

struct RegistroLookup {
  Json id;
  std::string rotulo;
};

// GET "/api/admin/importador/lookups/{fonte}" (+ "?turma_id={id}" when a class other than 0 is
// given): the answer's `itens`, or an empty list.
std::vector<RegistroLookup> carregarRegistrosLookup(std::string_view fonte,
                                                    const std::optional<Json>& turmaId,
                                                    const ClienteApi& cliente = clientePadrao());

struct Turma {
  Json id;
  std::string nome;
  Json ano;  // null when absent
  std::optional<std::string> instituicao;
};

// GET "/api/admin/turmas": a bare list, or the list in `turmas`, `data` or `dados`; any failure
// gives an empty list.
std::vector<Turma> listarTurmas(const ClienteApi& cliente = clientePadrao());
// The same reading applied to an answer already parsed. Pure.
std::vector<Turma> turmasDeResposta(const Json& resposta);

// GET "/api/admin/importador/diagnostico": `dados` when ok, else nullopt.
std::optional<Json> consultarDiagnostico(const ClienteApi& cliente = clientePadrao());

// How the class selector shows a class: limparNomeTurma of its name, then two blanks and the
// year when there is one, then " ({instituicao})" when there is an institution. Pure.
std::string rotuloTurma(const Turma& turma);

// Why an unavailable destination cannot be chosen (the picker's tooltip; the command line's
// refusal).
inline constexpr std::string_view kDestinoIndisponivel = "Este módulo não está instalado nesta base";

// A class name for display: en and em dashes removed, runs of two or more white-space
// characters made one blank, trimmed; nullopt gives "". Pure.
std::string limparNomeTurma(const std::optional<std::string_view>& nome);

}  // namespace quarvo::api
