#pragma once
// The importer's admin API on the stand-in: the catalog answer (with the seed's unavailable
// modules), lookups, the diagnosis, the class list, and for every destination of the built-in
// catalog create, batch create, existing records by natural key, current values, update and
// delete, plus the job records. Required fields of the catalog are checked (422 with an
// `errors` object) and a record whose natural key exists is a duplicate (409, or `duplicado`
// in a batch). A request carrying X-Import-Key that was carried out before answers the first
// answer again and changes nothing; the same key with another request is refused with 422.
// Threads: any thread; storage calls are serialised through the Armazem's mutex.
#include <atomic>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "armazem.h"
#include "autenticacao.h"
#include "nucleo/catalogo/catalogo.h"
#include "resposta.h"
#include "semente.h"

namespace quarvo::plataforma {

// The natural-key text of a payload for one alternative of the destination's natural keys,
// written the way the importer writes it ("{campo1}+{campo2}:{valor1}|{valor2}", values
// trimmed and lower-cased); every complete alternative, in order of preference.
std::vector<std::string> chavesNaturaisDoRegistro(const catalogo::Destino& destino, const Json& registro);

// The required-field errors of a payload: field key -> list of messages (empty object: none).
Json errosObrigatorios(const catalogo::Destino& destino, const Json& registro);

struct RequisicaoDestino {
  std::string metodo;
  std::string caminho;  // without the query
  std::string chave;    // the destination
  std::string acao;     // "", "lote", "existentes", "valores", or the record id for PUT/DELETE
  std::string corpo;
  std::optional<std::string> chaveImportacao;
};

class Importador {
 public:
  Importador(const Semente& semente, Armazem& armazem);

  Resposta catalogo(const Contexto& c) const;
  Resposta lookups(const Contexto& c, const std::string& fonte,
                   const std::optional<std::string>& turmaId) const;
  Resposta diagnostico(const Contexto& c) const;
  Resposta turmas(const Contexto& c) const;
  // "lista", "turmas", "data" or "dados": the shape of the class list answer.
  void definirFormatoTurmas(const std::string& formato);

  // Every per-destination route. Sets header "X-Idempotent-Replay: true" on a replay.
  Resposta destino(const Contexto& c, const RequisicaoDestino& r);

  Resposta criarJob(const Contexto& c, const std::string& corpo);
  Resposta atualizarJob(const Contexto& c, const std::string& id, const std::string& corpo);
  Resposta lerJob(const Contexto& c, const std::string& id);

  // Test-only: every stored record of a destination (tenant 0: all tenants).
  Json registros(long long tenant, const std::string& destino);

 private:
  Resposta executar(long long tenant, const catalogo::Destino& d, const RequisicaoDestino& r);
  Resposta criarUm(long long tenant, const catalogo::Destino& d, const Json& registro, int* indice);
  Resposta criarLote(long long tenant, const catalogo::Destino& d, const Json& corpo);
  Resposta existentes(long long tenant, const catalogo::Destino& d, const Json& corpo);
  Resposta valores(long long tenant, const catalogo::Destino& d, const Json& corpo);
  Resposta atualizar(long long tenant, const catalogo::Destino& d, long long id, const Json& corpo);
  Resposta excluir(long long tenant, const catalogo::Destino& d, long long id);

  const Semente& m_semente;
  Armazem& m_armazem;
  mutable std::mutex m_mutexFormato;
  std::string m_formatoTurmas = "data";
};

}  // namespace quarvo::plataforma
