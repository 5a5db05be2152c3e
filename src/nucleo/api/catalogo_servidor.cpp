/*
 * Asks the server about the catalog, lookup records, classes and diagnosis, and reads the loosely
 * shaped answers into plain values. The fetching functions go through the given ClienteApi and
 * turn failure into nullopt or an empty list. Reading is kept tolerant: a member of the wrong type
 * is skipped or replaced by a fallback, so one bad entry does not discard the others. The text
 * functions at the end build the display label from a Turma already read.
 */
#include "nucleo/api/catalogo_servidor.h"

#include "nucleo/comum/numero.h"
#include "nucleo/comum/texto.h"

namespace quarvo::api {

namespace {

// Treats a null member as absent. The contains test must come first, because reading a missing key
// from a const JSON object is undefined.
bool presente(const Json& j, const char* membro) {
  return j.is_object() && j.contains(membro) && !j[membro].is_null();
}

// A text shown to the user from a JSON value: text as is, numbers as JavaScript writes them.
std::string textoDe(const Json& v) {
  if (v.is_string()) return v.get<std::string>();
  // Integers are written directly, since a detour through double would round identifiers above
  // 2^53.
  if (v.is_number_integer()) return v.dump();
  if (v.is_number()) return comum::textoDeNumero(v.get<double>());
  if (v.is_boolean()) return v.get<bool>() ? "true" : "false";
  if (v.is_null()) return "";
  return v.dump();
}

// The first member present that is a non-empty text (or a number).
std::optional<std::string> primeiroTexto(const Json& j, std::initializer_list<const char*> membros) {
  for (const char* m : membros) {
    if (!presente(j, m)) continue;
    const std::string t = textoDe(j[m]);
    // An empty text does not end the search: {"nome_turma": "", "nome": "3A"} gives "3A".
    if (!t.empty()) return t;
  }
  return std::nullopt;
}

}  // namespace

std::optional<Json> consultarCatalogoServidor(const ClienteApi& cliente) {
  ResultadoApi r = cliente.tentarApi("/api/admin/importador/catalogo");
  if (!r.ok) return std::nullopt;
  // The explicit move avoids copying the tree, as a member of a local is not moved on return by
  // itself. A 2xx answer without JSON still gives a value, holding null.
  return std::move(r.dados);
}

std::set<std::string, std::less<>> destinosIndisponiveis(const std::optional<Json>& resposta) {
  std::set<std::string, std::less<>> r;
  if (!resposta || !resposta->is_object() || !resposta->contains("destinos") ||
      !(*resposta)["destinos"].is_array())
    return r;
  for (const auto& d : (*resposta)["destinos"]) {
    if (!d.is_object() || !d.contains("chave") || !d["chave"].is_string()) continue;
    // Only the boolean true counts: a missing member, 1 or "true" marks the key as unavailable.
    // Entries without a text key were already skipped.
    const bool disponivel =
        d.contains("disponivel") && d["disponivel"].is_boolean() && d["disponivel"].get<bool>();
    if (!disponivel) r.insert(d["chave"].get<std::string>());
  }
  return r;
}

std::vector<RegistroLookup> carregarRegistrosLookup(std::string_view fonte,
                                                    const std::optional<Json>& turmaId,
                                                    const ClienteApi& cliente) {
  // The source is encoded as a single segment, so a slash in it becomes %2F. Source "cursos" with
  // class 12 asks for .../lookups/cursos?turma_id=12.
  std::string caminho = "/api/admin/importador/lookups/" + codificarUrl(fonte);
  if (turmaId && !turmaId->is_null()) {
    const std::string id = textoDe(*turmaId);
    // An id of 0, as number or text, means no class, and the filter is left out.
    if (!id.empty() && id != "0") caminho += "?turma_id=" + codificarUrl(id);
  }
  std::vector<RegistroLookup> itens;
  const ResultadoApi r = cliente.tentarApi(caminho);
  if (!r.ok || !presente(r.dados, "itens") || !r.dados["itens"].is_array()) return itens;
  for (const auto& item : r.dados["itens"]) {
    if (!item.is_object()) continue;
    RegistroLookup reg;
    // A record without id or label is kept, with null or an empty text in its place.
    reg.id = item.contains("id") ? item["id"] : Json(nullptr);
    reg.rotulo = presente(item, "rotulo") ? textoDe(item["rotulo"]) : std::string();
    itens.push_back(std::move(reg));
  }
  return itens;
}

std::vector<Turma> turmasDeResposta(const Json& resposta) {
  const Json* lista = nullptr;
  if (resposta.is_array()) {
    lista = &resposta;
  } else if (resposta.is_object()) {
    for (const char* m : {"turmas", "data", "dados"}) {
      // The first non-null member decides, even when it is not a list; in that case the result is
      // empty and the later names are not tried.
      if (presente(resposta, m)) {
        lista = &resposta[m];
        break;
      }
    }
  }
  std::vector<Turma> turmas;
  if (!lista || !lista->is_array()) return turmas;
  for (const auto& e : *lista) {
    if (!e.is_object()) continue;
    Turma t;
    t.id = presente(e, "id")                ? e["id"]
           : presente(e, "codigo_turma_id") ? e["codigo_turma_id"]
                                            : Json(nullptr);
    // A class without any usable name is named after its id, for example "Turma 7", so t.id has to
    // be set first.
    t.nome = primeiroTexto(e, {"nome_turma", "nome", "descricao"}).value_or("Turma " + textoDe(t.id));
    t.ano = presente(e, "ano_formatura") ? e["ano_formatura"] : presente(e, "ano") ? e["ano"] : Json(nullptr);
    t.instituicao = primeiroTexto(e, {"instituicao", "instituicao_nome"});
    turmas.push_back(std::move(t));
  }
  return turmas;
}

std::vector<Turma> listarTurmas(const ClienteApi& cliente) {
  // chamarApi throws on failure, unlike the tentarApi used by the other calls here, so the empty
  // answer is produced by the catch.
  try {
    return turmasDeResposta(cliente.chamarApi("/api/admin/turmas"));
  } catch (const std::exception&) {
    return {};
  }
}

// Name "Direito – Noite", year 2025 and institution "UFX" give "Direito Noite  2025 (UFX)". The
// two blanks are added after the cleaning, which would otherwise merge them.
std::string rotuloTurma(const Turma& turma) {
  std::string r = limparNomeTurma(turma.nome);
  const std::string ano = turma.ano.is_null() ? std::string() : textoDe(turma.ano);
  if (!ano.empty()) r += "  " + ano;
  if (turma.instituicao) r += " (" + *turma.instituicao + ")";
  return r;
}

std::optional<Json> consultarDiagnostico(const ClienteApi& cliente) {
  ResultadoApi r = cliente.tentarApi("/api/admin/importador/diagnostico");
  if (!r.ok) return std::nullopt;
  return std::move(r.dados);
}

// Works in two passes, dashes first: "A – B" becomes "A" and "B" with two blanks between, which
// the second pass reduces to one. In the opposite order the double blank would remain.
std::string limparNomeTurma(const std::optional<std::string_view>& nome) {
  if (!nome) return "";
  std::string semTracos;
  std::string_view s = *nome;
  std::size_t i = 0;
  while (i < s.size()) {
    // proximoCaractere moves i past one whole UTF-8 character; the saved start lets the original
    // bytes be copied unchanged.
    const std::size_t inicio = i;
    const char32_t c = comum::proximoCaractere(s, i);
    if (c == 0x2013 || c == 0x2014) continue;
    semTracos.append(s.substr(inicio, i - inicio));
  }
  // Runs of two or more white-space characters become one blank; a single one stays as is.
  std::string r;
  i = 0;
  while (i < semTracos.size()) {
    const std::size_t inicio = i;
    const char32_t c = comum::proximoCaractere(semTracos, i);
    if (!comum::ehEspaco(c)) {
      r.append(semTracos, inicio, i - inicio);
      continue;
    }
    // Looks ahead to the end of the run. prox is a trial position, so fim stays before the first
    // character that is not white space.
    std::size_t fim = i;
    int quantos = 1;
    while (fim < semTracos.size()) {
      std::size_t prox = fim;
      if (!comum::ehEspaco(comum::proximoCaractere(semTracos, prox))) break;
      fim = prox;
      ++quantos;
    }
    if (quantos >= 2)
      r += ' ';
    else
      r.append(semTracos, inicio, i - inicio);
    i = fim;
  }
  return comum::aparar(r);
}

}  // namespace quarvo::api
