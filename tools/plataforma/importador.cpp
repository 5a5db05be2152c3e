/*
 * Answers the import routes: reference lists built from the seed and the embedded catalog, and
 * records and jobs kept in the store per tenant. Record requests enter through destino, which
 * checks the destination, opens one write on the store, replays a stored answer when the import
 * key was used before, and otherwise hands over to executar. That picks the operation, and its
 * answer travels back to be stored and confirmed. The record operations count on that open write
 * and take no lock themselves, whereas the job methods and the plain record listing lock the
 * store's mutex.
 */
#include "importador.h"

#include <stdexcept>

#include "nucleo/comum/numero.h"
#include "nucleo/comum/texto.h"

namespace quarvo::plataforma {

namespace {

// Sizes above these are refused before the store is changed: 413 for a batch or a query list, 422
// for an import key, whose length is counted in bytes.
constexpr std::size_t kMaximoLote = 1000;
constexpr std::size_t kMaximoConsulta = 5000;
constexpr std::size_t kMaximoChaveImportacao = 512;

// A payload value as the importer wrote it as text before converting it.
std::string textoDeValor(const Json& v) {
  if (v.is_string()) return v.get<std::string>();
  if (v.is_null()) return "";
  if (v.is_boolean()) return v.get<bool>() ? "true" : "false";
  // Integers keep their exact digits; going through a double would lose some above 2 to the 53rd.
  if (v.is_number_integer()) return v.dump();
  if (v.is_number()) return comum::textoDeNumero(v.get<double>());
  return v.dump();
}

// Only null and blank text count as empty, so 0, false or an empty list satisfies a required
// field.
bool vazio(const Json& v) {
  return v.is_null() || (v.is_string() && comum::ehEmBranco(v.get<std::string>()));
}

// Accepts digits only, with no sign or spaces. Eighteen digits always fit a long long, so stoll
// cannot overflow; leading zeros pass, and 007 gives 7.
std::optional<long long> idDeTexto(const std::string& t) {
  if (t.empty() || t.size() > 18) return std::nullopt;
  for (char c : t)
    if (c < '0' || c > '9') return std::nullopt;
  return std::stoll(t);
}

// Numbers with a fraction and other JSON types give no id. Text is trimmed first, then held to the
// digit rule of idDeTexto.
std::optional<long long> idDeJson(const Json& v) {
  if (v.is_number_integer()) return v.get<long long>();
  if (v.is_string()) return idDeTexto(comum::aparar(v.get<std::string>()));
  return std::nullopt;
}

// Flattens the errors of one record into the single text a batch entry carries: cpf with messages
// A and B and nome with C become "cpf: A, B; nome: C".
std::string mensagemDeErros(const Json& erros) {
  std::string r;
  for (const auto& [campo, msgs] : erros.items()) {
    if (!r.empty()) r += "; ";
    r += campo + ": ";
    for (std::size_t i = 0; i < msgs.size(); ++i) {
      if (i) r += ", ";
      r += msgs[i].get<std::string>();
    }
  }
  return r;
}

// An empty body counts as an empty object, so requests without one get through. Malformed JSON
// gives nullopt instead of an exception; any valid JSON passes, which is why the callers still
// check for an object.
std::optional<Json> analisar(const std::string& corpo) {
  if (corpo.empty()) return Json::object();
  auto j = Json::parse(corpo, nullptr, false);
  if (j.is_discarded()) return std::nullopt;
  return j;
}

// Body of a 409. criarLote reads the id from it to report a duplicate row.
Json respostaDuplicado(long long id, const std::string& chave) {
  Json c = Json::object();
  c["message"] = "Registro já existe (" + chave + ").";
  c["id"] = id;
  c["duplicado"] = true;
  return c;
}

}  // namespace

// Builds one text key for each alternative whose fields are all filled in, in the catalog's order;
// that order matters because callers look for duplicates with the first key only. Values are
// trimmed and lower-cased so that spelling differences do not hide a duplicate: the fields nome
// and ano with " Turma A " and 2024 give "nome+ano:turma a|2024".
std::vector<std::string> chavesNaturaisDoRegistro(const catalogo::Destino& destino, const Json& registro) {
  std::vector<std::string> chaves;
  if (!registro.is_object()) return chaves;
  for (const auto& alternativa : destino.chavesNaturais) {
    if (alternativa.empty()) continue;
    std::string campos, valores;
    bool completa = true;
    for (std::size_t i = 0; i < alternativa.size() && completa; ++i) {
      const auto it = registro.find(alternativa[i]);
      const std::string parte =
          it == registro.end() ? "" : comum::minusculas(comum::aparar(textoDeValor(*it)));
      if (parte.empty()) completa = false;
      if (i) {
        campos += "+";
        valores += "|";
      }
      campos += alternativa[i];
      valores += parte;
    }
    // An incomplete alternative is dropped, or records lacking the same field would seem to share
    // a key.
    if (completa) chaves.push_back(campos + ":" + valores);
  }
  return chaves;
}

// Returns a list of messages per missing field; an empty object means the record passes.
Json errosObrigatorios(const catalogo::Destino& destino, const Json& registro) {
  Json erros = Json::object();
  for (const auto& c : destino.campos) {
    // Auxiliary fields only locate a related record and never travel in the payload.
    if (!c.obrigatorio || c.auxiliar) continue;
    const auto it = registro.find(c.campo);
    if (it == registro.end() || vazio(*it))
      erros[c.campo] = Json::array({"O campo " + c.rotulo + " é obrigatório."});
  }
  return erros;
}

Importador::Importador(const Semente& semente, Armazem& armazem) : m_semente(semente), m_armazem(armazem) {}

// Lists unavailable destinations too, only flagged; destino answers 404 for those same ones.
Resposta Importador::catalogo(const Contexto&) const {
  const auto& cat = catalogo::catalogoEmbutido();
  Json destinos = Json::array();
  for (const auto& d : cat.destinos) {
    Json e = Json::object();
    e["chave"] = d.chave;
    e["nome"] = d.nome;
    e["grupo"] = d.grupo;
    e["disponivel"] = !m_semente.indisponiveis.contains(d.chave);
    destinos.push_back(std::move(e));
  }
  Json r = Json::object();
  r["versao"] = cat.versao;
  r["destinos"] = std::move(destinos);
  return respostaJson(200, std::move(r));
}

Resposta Importador::lookups(const Contexto& c, const std::string& fonte,
                             const std::optional<std::string>& turmaId) const {
  Json itens = Json::array();
  // An unknown source is no error: the answer is 200 with an empty list.
  const auto it = m_semente.lookups.find(fonte);
  if (it != m_semente.lookups.end()) {
    for (const auto& item : it->second) {
      // An item without tenant_id belongs to every tenant.
      if (item.contains("tenant_id") && item["tenant_id"] != Json(c.tenantId)) continue;
      // With a turma filter, items that name no turma are left out. The comparison is on text, so
      // a stored number 5 matches "5".
      if (turmaId && (!item.contains("turma_id") || textoDeValor(item["turma_id"]) != *turmaId)) continue;
      Json e = Json::object();
      e["id"] = item["id"];
      e["rotulo"] = item.contains("rotulo") ? item["rotulo"] : Json("");
      if (item.contains("turma_id")) e["turma_id"] = item["turma_id"];
      itens.push_back(std::move(e));
    }
  }
  Json r = Json::object();
  r["fonte"] = fonte;
  r["itens"] = std::move(itens);
  return respostaJson(200, std::move(r));
}

// Starts each destination from a healthy report, lays the seed's members over it, and then derives
// the situation from the result, so a seed entry can give just the symptom.
Resposta Importador::diagnostico(const Contexto&) const {
  const auto& cat = catalogo::catalogoEmbutido();
  Json destinos = Json::array();
  int emOrdem = 0;
  for (const auto& d : cat.destinos) {
    int colunas = 0;
    // Auxiliary fields are not counted, as they never travel in the payload.
    for (const auto& campo : d.campos)
      if (!campo.auxiliar) ++colunas;
    Json e = Json::object();
    e["chave"] = d.chave;
    e["tabela"] = d.chave;
    e["situacao"] = "ok";
    e["tabelaExiste"] = !m_semente.indisponiveis.contains(d.chave);
    e["semIsolamentoDeTenant"] = false;
    e["colunasAusentes"] = Json::array();
    e["totalColunas"] = colunas;
    e["chavesAusentes"] = Json::array();
    if (d.estrategia) {
      e["handler"] = *d.estrategia;
      e["handlerImplementado"] = true;
    }
    // A situation written in the seed is final; the derivation below would otherwise overwrite it.
    const bool temSituacao =
        m_semente.diagnostico.contains(d.chave) && m_semente.diagnostico[d.chave].contains("situacao");
    if (m_semente.diagnostico.contains(d.chave) && m_semente.diagnostico[d.chave].is_object())
      for (const auto& [k, v] : m_semente.diagnostico[d.chave].items()) e[k] = v;
    if (!temSituacao) {
      // The first problem found names the situation, so a missing table hides missing columns. A
      // seed entry with one name in colunasAusentes and nothing else ends as "colunas ausentes".
      if (e["tabelaExiste"] == false)
        e["situacao"] = "tabela ausente";
      else if (!e["colunasAusentes"].empty())
        e["situacao"] = "colunas ausentes";
      else if (!e["chavesAusentes"].empty())
        e["situacao"] = "chave ausente";
      else if (e["semIsolamentoDeTenant"] == true)
        e["situacao"] = "sem isolamento de tenant";
      else if (e.contains("handlerImplementado") && e["handlerImplementado"] == false)
        e["situacao"] = "tratamento ausente";
    }
    if (e["situacao"] == "ok") ++emOrdem;
    destinos.push_back(std::move(e));
  }
  Json r = Json::object();
  r["emOrdem"] = emOrdem;
  // Whatever is not exactly "ok" counts as a problem, including a situation text taken from the
  // seed.
  r["comProblema"] = static_cast<int>(destinos.size()) - emOrdem;
  r["total"] = destinos.size();
  r["destinos"] = std::move(destinos);
  return respostaJson(200, std::move(r));
}

// Apart from "lista", which stands for a bare array, the accepted names are used by turmas as the
// JSON member that wraps the list, so a new name here changes the answer directly.
void Importador::definirFormatoTurmas(const std::string& formato) {
  if (formato != "lista" && formato != "turmas" && formato != "data" && formato != "dados")
    throw std::runtime_error("formato de turmas desconhecido: " + formato);
  std::lock_guard trava(m_mutexFormato);
  m_formatoTurmas = formato;
}

Resposta Importador::turmas(const Contexto& c) const {
  Json lista = Json::array();
  for (const auto& t : m_semente.turmas) {
    if (t["tenant_id"] != Json(c.tenantId)) continue;
    Json e = t;
    // The tenant only serves to filter and is left out of the answer.
    e.erase("tenant_id");
    lista.push_back(std::move(e));
  }
  std::string formato;
  {
    // The format can change while requests run, so it is copied under its lock and the answer is
    // built from the copy.
    std::lock_guard trava(m_mutexFormato);
    formato = m_formatoTurmas;
  }
  if (formato == "lista") return respostaJson(200, std::move(lista));
  Json r = Json::object();
  r[formato] = std::move(lista);
  return respostaJson(200, std::move(r));
}

Resposta Importador::destino(const Contexto& c, const RequisicaoDestino& r) {
  const auto& cat = catalogo::catalogoEmbutido();
  const catalogo::Destino* d = catalogo::destinoPorChave(cat, r.chave);
  if (!d) return respostaErro(404, "Destino desconhecido: " + r.chave + ".");
  if (m_semente.indisponiveis.contains(d->chave))
    return respostaErro(404, "Este módulo não está instalado nesta base.");
  if (r.chaveImportacao && r.chaveImportacao->size() > kMaximoChaveImportacao)
    return respostaErro(422, "X-Import-Key longa demais.");

  // An empty key counts as no key, and a GET is neither stored nor replayed.
  const bool comChave = r.chaveImportacao && !r.chaveImportacao->empty() && r.metodo != "GET";
  // Opened before the stored answer is looked up, so that lookup, the operation and the saving of
  // its answer all belong to one write.
  Armazem::Escrita escrita(m_armazem);
  const std::string hashCorpo = comChave ? hashHex(r.corpo) : std::string();
  if (comChave) {
    if (auto g = m_armazem.respostaGuardada(c.tenantId, *r.chaveImportacao)) {
      // A key stands for one exact request. Using it again with another method, path or body is
      // refused rather than answered with the result of something else.
      if (g->metodo != r.metodo || g->caminho != r.caminho || g->hashCorpo != hashCorpo)
        return respostaErro(422, "Esta X-Import-Key já foi usada por outra requisição.");
      Resposta repetida;
      repetida.status = g->status;
      // Undoes the convention used when saving, where a null body is kept as empty text, which
      // would not parse.
      repetida.corpo = g->corpo.empty() ? Json(nullptr) : Json::parse(g->corpo);
      repetida.cabecalhos.emplace_back("X-Idempotent-Replay", "true");
      return repetida;
    }
  }
  Resposta resposta = executar(c.tenantId, *d, r);
  // Only what changed something, or found it already done, is kept for a replay; a refusal
  // (422, 404) must let a corrected request through under the same key.
  if (comChave && ((resposta.status >= 200 && resposta.status < 300) || resposta.status == 409)) {
    m_armazem.guardarResposta(c.tenantId, *r.chaveImportacao,
                              RespostaGuardada{r.metodo, r.caminho, hashCorpo, resposta.status,
                                               resposta.corpo.is_null() ? "" : resposta.corpo.dump()});
  }
  // One confirmation covers both the record changes and the stored answer, so a retry cannot find
  // one without the other.
  escrita.confirmar();
  return resposta;
}

// For POST, acao names the operation; for PUT and DELETE it is the record id. The body is parsed
// before the dispatch, so malformed JSON gives 400 whatever the method or route.
Resposta Importador::executar(long long tenant, const catalogo::Destino& d, const RequisicaoDestino& r) {
  const auto corpo = analisar(r.corpo);
  if (!corpo) return respostaErro(400, "O corpo da requisição não é um JSON válido.");
  const auto& e = d.endpoints;
  const auto indisponivel = [] { return respostaErro(405, "Operação não disponível para este destino."); };
  if (r.metodo == "POST") {
    // Creating a single record has no switch in the catalog, unlike the other operations, which
    // answer 405 when their endpoint is off.
    if (r.acao.empty()) return criarUm(tenant, d, *corpo, nullptr);
    if (r.acao == "lote") return e.lote ? criarLote(tenant, d, *corpo) : indisponivel();
    if (r.acao == "existentes") return e.buscar ? existentes(tenant, d, *corpo) : indisponivel();
    if (r.acao == "valores") return e.valores ? valores(tenant, d, *corpo) : indisponivel();
    return respostaErro(404, "Rota desconhecida.");
  }
  const auto id = idDeTexto(r.acao);
  if (r.metodo == "PUT") {
    // The endpoint is checked before the id, so a disabled operation gives 405 even for an id that
    // is not a number.
    if (!e.atualizar) return indisponivel();
    if (!id) return respostaErro(404, "Registro não encontrado.");
    return atualizar(tenant, d, *id, *corpo);
  }
  if (r.metodo == "DELETE") {
    if (!e.excluir) return indisponivel();
    if (!id) return respostaErro(404, "Registro não encontrado.");
    return excluir(tenant, d, *id);
  }
  return respostaErro(405, "Método não permitido.");
}

// Refuses in a fixed order, first 422 for the shape or missing fields, then 409 for a duplicate,
// and writes only after both checks. criarLote relies on these statuses to word each row.
Resposta Importador::criarUm(long long tenant, const catalogo::Destino& d, const Json& registro, int*) {
  if (!registro.is_object()) return respostaErro(422, "O registro deve ser um objeto JSON.");
  Json erros = errosObrigatorios(d, registro);
  if (!erros.empty()) {
    Json c = Json::object();
    c["errors"] = std::move(erros);
    return respostaJson(422, std::move(c));
  }
  const auto chaves = chavesNaturaisDoRegistro(d, registro);
  // Only the first complete key decides. A record with no complete key is never taken for a
  // duplicate and is inserted each time.
  if (!chaves.empty())
    if (auto existente = m_armazem.registroPorChave(tenant, d.chave, chaves.front()))
      return respostaJson(409, respostaDuplicado(*existente, chaves.front()));
  const long long id = m_armazem.inserirRegistro(tenant, d.chave, registro.dump());
  // All complete keys are stored, not just the one checked, so existentes can find the record by
  // any of them.
  m_armazem.inserirChaves(tenant, d.chave, id, chaves);
  Json c = Json::object();
  c["id"] = id;
  return respostaJson(201, std::move(c));
}

Resposta Importador::criarLote(long long tenant, const catalogo::Destino& d, const Json& corpo) {
  if (!corpo.is_object() || !corpo.contains("registros") || !corpo["registros"].is_array())
    return respostaErro(422, "Envie a lista registros.");
  const Json& registros = corpo["registros"];
  // Checked before the first insert, so an oversized batch leaves no rows behind.
  if (registros.size() > kMaximoLote)
    return respostaErro(413, "Lote grande demais: no máximo " + std::to_string(kMaximoLote) + " registros.");
  Json resultados = Json::array();
  for (std::size_t i = 0; i < registros.size(); ++i) {
    // Rows are created in turn, so each is checked against those before it: of two rows with the
    // same first key, the second comes back as a duplicate with the first one's id. A refused row
    // does not stop the rest, and the batch still answers 200.
    const Resposta um = criarUm(tenant, d, registros[i], nullptr);
    Json e = Json::object();
    e["indice"] = i;
    if (um.status == 201) {
      e["ok"] = true;
      e["id"] = um.corpo["id"];
    } else if (um.status == 409) {
      // A duplicate counts as success because the record exists and its id is known.
      e["ok"] = true;
      e["duplicado"] = true;
      e["id"] = um.corpo["id"];
    } else {
      e["ok"] = false;
      // A refusal holds either errors per field or one message, as when the row is not an object;
      // both become one text.
      e["erro"] =
          um.corpo.contains("errors") ? mensagemDeErros(um.corpo["errors"]) : um.corpo.value("message", "");
    }
    resultados.push_back(std::move(e));
  }
  Json c = Json::object();
  c["resultados"] = std::move(resultados);
  return respostaJson(200, std::move(c));
}

// Keys must be written just as chavesNaturaisDoRegistro builds them, as they are looked up without
// trimming or lower-casing. Unknown keys are simply absent from the answer, and entries that are
// not text are skipped.
Resposta Importador::existentes(long long tenant, const catalogo::Destino& d, const Json& corpo) {
  if (!corpo.is_object() || !corpo.contains("chaves") || !corpo["chaves"].is_array())
    return respostaErro(422, "Envie a lista chaves.");
  if (corpo["chaves"].size() > kMaximoConsulta) return respostaErro(413, "Chaves demais numa consulta.");
  Json achados = Json::object();
  for (const auto& k : corpo["chaves"]) {
    if (!k.is_string()) continue;
    if (auto id = m_armazem.registroPorChave(tenant, d.chave, k.get<std::string>()))
      achados[k.get<std::string>()] = *id;
  }
  Json c = Json::object();
  c["existentes"] = std::move(achados);
  return respostaJson(200, std::move(c));
}

// Returns stored values by id. Without a usable campos list each record comes whole; with one, a
// field the record lacks comes back as null, so the caller still sees every name it asked for.
Resposta Importador::valores(long long tenant, const catalogo::Destino& d, const Json& corpo) {
  if (!corpo.is_object() || !corpo.contains("ids") || !corpo["ids"].is_array())
    return respostaErro(422, "Envie a lista ids.");
  if (corpo["ids"].size() > kMaximoConsulta) return respostaErro(413, "Ids demais numa consulta.");
  std::vector<std::string> campos;
  if (corpo.contains("campos") && corpo["campos"].is_array())
    for (const auto& c : corpo["campos"])
      if (c.is_string()) campos.push_back(c.get<std::string>());
  Json valores = Json::object();
  for (const auto& v : corpo["ids"]) {
    const auto id = idDeJson(v);
    // Unusable or unknown ids are passed over, so the answer can hold fewer entries than were
    // asked for.
    if (!id) continue;
    const auto registro = m_armazem.registro(tenant, d.chave, *id);
    if (!registro) continue;
    Json e = Json::object();
    if (campos.empty()) {
      e = *registro;
    } else {
      for (const auto& c : campos) e[c] = registro->contains(c) ? (*registro)[c] : Json(nullptr);
    }
    // JSON member names are text; 7 and "7" in the same request therefore end up as one entry.
    valores[std::to_string(*id)] = std::move(e);
  }
  Json c = Json::object();
  c["valores"] = std::move(valores);
  return respostaJson(200, std::move(c));
}

Resposta Importador::atualizar(long long tenant, const catalogo::Destino& d, long long id,
                               const Json& corpo) {
  if (!corpo.is_object()) return respostaErro(422, "O registro deve ser um objeto JSON.");
  auto registro = m_armazem.registro(tenant, d.chave, id);
  if (!registro) return respostaErro(404, "Registro não encontrado.");
  // Members sent replace the stored ones whole and the rest stay, so a partial body is enough. The
  // checks below run on the merged record: sending null for a required field gives 422, leaving it
  // out does not.
  for (const auto& [k, v] : corpo.items()) (*registro)[k] = v;
  Json erros = errosObrigatorios(d, *registro);
  if (!erros.empty()) {
    Json c = Json::object();
    c["errors"] = std::move(erros);
    return respostaJson(422, std::move(c));
  }
  const auto chaves = chavesNaturaisDoRegistro(d, *registro);
  if (!chaves.empty()) {
    const auto dono = m_armazem.registroPorChave(tenant, d.chave, chaves.front());
    // Finding its own key is normal when the key fields did not change; only another record's id
    // is a conflict.
    if (dono && *dono != id) return respostaJson(409, respostaDuplicado(*dono, chaves.front()));
  }
  m_armazem.atualizarRegistro(tenant, d.chave, id, registro->dump());
  // The old keys go first, since a changed field gives new ones and the former would keep pointing
  // at this record.
  m_armazem.removerChaves(tenant, d.chave, id);
  m_armazem.inserirChaves(tenant, d.chave, id, chaves);
  Json c = Json::object();
  c["id"] = id;
  c["atualizado"] = true;
  return respostaJson(200, std::move(c));
}

Resposta Importador::excluir(long long tenant, const catalogo::Destino& d, long long id) {
  if (!m_armazem.excluirRegistro(tenant, d.chave, id)) return respostaErro(404, "Registro não encontrado.");
  // Without this, the deleted record's keys would still make a new record with the same values a
  // duplicate.
  m_armazem.removerChaves(tenant, d.chave, id);
  Json c = Json::object();
  c["id"] = id;
  c["excluido"] = true;
  return respostaJson(200, std::move(c));
}

// A job is any JSON object, stored without checking its members; an empty body creates an empty
// job. Parsing comes before the lock, so a bad body never holds up the store.
Resposta Importador::criarJob(const Contexto& c, const std::string& corpo) {
  const auto j = analisar(corpo);
  if (!j) return respostaErro(400, "O corpo da requisição não é um JSON válido.");
  if (!j->is_object()) return respostaErro(422, "O job deve ser um objeto JSON.");
  std::lock_guard trava(m_armazem.mutex());
  const long long id = m_armazem.inserirJob(c.tenantId, j->dump());
  Json r = Json::object();
  r["id"] = id;
  return respostaJson(201, std::move(r));
}

Resposta Importador::atualizarJob(const Contexto& c, const std::string& idTexto, const std::string& corpo) {
  const auto j = analisar(corpo);
  if (!j) return respostaErro(400, "O corpo da requisição não é um JSON válido.");
  if (!j->is_object()) return respostaErro(422, "O job deve ser um objeto JSON.");
  const auto id = idDeTexto(idTexto);
  std::lock_guard trava(m_armazem.mutex());
  // An id that is not a number ends in the same 404 as one this tenant does not have.
  auto job = id ? m_armazem.job(c.tenantId, *id) : std::nullopt;
  if (!job) return respostaErro(404, "Job não encontrado.");
  // Merges as atualizar does for records: members left out of the body keep their stored value.
  for (const auto& [k, v] : j->items()) (*job)[k] = v;
  // Reading, merging and writing happen under one lock, so two updates at once cannot lose each
  // other's members.
  m_armazem.atualizarJob(c.tenantId, *id, job->dump());
  Json r = Json::object();
  r["id"] = *id;
  return respostaJson(200, std::move(r));
}

Resposta Importador::lerJob(const Contexto& c, const std::string& idTexto) {
  const auto id = idDeTexto(idTexto);
  std::lock_guard trava(m_armazem.mutex());
  auto job = id ? m_armazem.job(c.tenantId, *id) : std::nullopt;
  if (!job) return respostaErro(404, "Job não encontrado.");
  Json r = Json::object();
  r["id"] = *id;
  for (const auto& [k, v] : job->items()) r[k] = v;
  return respostaJson(200, std::move(r));
}

// Locks by itself because it is called directly, not from within the write that destino opens.
Json Importador::registros(long long tenant, const std::string& destino) {
  std::lock_guard trava(m_armazem.mutex());
  return m_armazem.registros(tenant, destino);
}

}  // namespace quarvo::plataforma
