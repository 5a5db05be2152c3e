/*
 * Checks whether a group of import jobs is ready to be imported together and resolves the links
 * between their rows. analisarConciliacao walks each load, counts problems and measures how many
 * dependent keys find exactly one reference row; conferirConciliacao stores the resulting draft or
 * ready status. ordenarCargas puts reference loads before those that depend on them.
 * substituirReferencias needs the reference rows to have platform ids already, and writes those
 * ids into the pending dependent payloads. Both sides of a link are matched by normalised key, and
 * an empty key matches nothing. Edits to an existing area are checked here before the store
 * changes it.
 */
#include "nucleo/execucao/conciliacao.h"

#include <algorithm>
#include <charconv>
#include <map>
#include <set>
#include <unordered_map>
#include <utility>

#include "nucleo/banco/andamento.h"
#include "nucleo/banco/conciliacoes.h"
#include "nucleo/banco/jobs.h"
#include "nucleo/banco/linhas_job.h"
#include "nucleo/comum/numero.h"
#include "nucleo/comum/texto.h"
#include "nucleo/mapeamento/chaves.h"
#include "nucleo/mapeamento/json_js.h"

#include <simdjson.h>

namespace quarvo::execucao {

namespace {

using Json = nlohmann::ordered_json;

constexpr std::int64_t kLimiteLinhas = 1'000'000;

// Whether a stored row takes part in a reconciliation at all (before its payload is parsed).
bool participa(const banco::JobLinha& l) {
  // A row left out here is not counted as an invalid payload either. A duplicate stays in only
  // when it carries a record id, because substituirReferencias can then still point dependents at
  // that record.
  if (!l.payloadJson) return false;
  if (l.status == banco::StatusLinha::Ignorado) return false;
  if (l.status == banco::StatusLinha::Duplicado && (!l.registroId || l.registroId->empty())) return false;
  return true;
}

// Walks the participating rows of a job in the store's review order, handing each parsed
// object to `f`; answers how many payloads were not a JSON object.
template <class F>
std::int64_t percorrerValidos(banco::Banco& banco, std::int64_t jobId, F&& f) {
  // Both walks apply participa and count non-object payloads the same way. This one builds full
  // documents, for callers that keep or rewrite the payload.
  std::int64_t invalidos = 0;
  auto linhas = banco::paginaLinhas(banco, jobId, kLimiteLinhas, 0);
  for (auto& l : linhas) {
    if (!participa(l)) continue;
    // With exceptions off, broken JSON comes back as a discarded value, which is not an object, so
    // it falls into the same count as a list or a bare number.
    Json payload = Json::parse(*l.payloadJson, nullptr, /*allow_exceptions=*/false);
    if (!payload.is_object()) {
      ++invalidos;
      continue;
    }
    // f gets the row by non-const reference and may move fields out of it, since the row is not
    // read again afterwards.
    f(l, std::move(payload));
  }
  return invalidos;
}

// The pointer leads into payload and lasts only as long as it does; nullptr means the member is
// absent, which normalizarChave turns into an empty key.
const Json* campoDe(const Json& payload, const std::string& campo) {
  const auto it = payload.find(campo);
  return it == payload.end() ? nullptr : &*it;
}

// The analysis reads many rows and keeps little of each: the rows come straight from the
// table in line order (the review order of paginaLinhas changes no count), only the columns it
// needs, and each payload is checked and picked from with simdjson instead of being built as
// a document.
struct LinhaAnalise {
  banco::StatusLinha status;
  std::optional<std::string> registroId;
  std::optional<std::string> chaveDedupe;
};

// The parser is reused for all rows, so the object given to f is valid only until the next row is
// parsed. f must copy whatever it wants to keep, as chaveDoMembro does by returning a string.
template <class F>
std::int64_t percorrerParaAnalise(banco::Banco& banco, std::int64_t jobId, F&& f) {
  auto linhas = banco::linhasComPayload(banco, jobId, kLimiteLinhas);
  simdjson::dom::parser parser;
  std::int64_t invalidos = 0;
  for (auto& l : linhas) {
    if (!participa(l)) continue;
    const std::string& texto = *l.payloadJson;  // present: only rows with one are listed
    simdjson::dom::element doc;
    // get answers an error code, where nonzero means failure, and the short circuit keeps doc from
    // being inspected after one. simdjson needs padding after the text, which a plain std::string
    // does not promise, so it may copy the text into its own buffer.
    if (parser.parse(texto.data(), texto.size(), /*realloc_if_needed=*/true).get(doc) || !doc.is_object()) {
      ++invalidos;
      continue;
    }
    f(LinhaAnalise{l.status, std::move(l.registroId), std::move(l.chaveDedupe)}, simdjson::dom::object(doc));
  }
  return invalidos;
}

// normalizarChave of a member of a parsed payload.
std::string chaveDoMembro(simdjson::dom::object payload, const std::string& campo) {
  // Must give the same key as normalizarChave does for the same JSON value: substituirReferencias
  // builds its table with this function and looks it up with the other. An absent member and a
  // null both give an empty key.
  simdjson::dom::element v;
  if (payload.at_key(campo).get(v)) return {};
  switch (v.type()) {
    case simdjson::dom::element_type::STRING:
      return normalizarChave(std::string_view(v.get_string().value_unsafe()));
    case simdjson::dom::element_type::INT64:
      // Integers go through double, as in textoDoValor, so 5 and 5.0 end up as the same key.
      return comum::textoDeNumero(static_cast<double>(v.get_int64().value_unsafe()));
    case simdjson::dom::element_type::UINT64:
      return comum::textoDeNumero(static_cast<double>(v.get_uint64().value_unsafe()));
    case simdjson::dom::element_type::DOUBLE:
      return comum::textoDeNumero(v.get_double().value_unsafe());
    case simdjson::dom::element_type::BOOL:
      return v.get_bool().value_unsafe() ? "true" : "false";
    case simdjson::dom::element_type::NULL_VALUE:
      return {};
    default: {
      // Lists and records are rare as keys: read them as the documents they are.
      const Json j = Json::parse(simdjson::minify(v), nullptr, /*allow_exceptions=*/false);
      return normalizarChave(&j);
    }
  }
}

// What the analysis keeps of one load: for each field that a link compares, the normalised
// value of every valid row (in line order), and the count of invalid payloads.
struct ExtratoCarga {
  // The lists of one load run in parallel: position i in each of them belongs to the same valid
  // row, with an empty key where the member is absent.
  std::int64_t invalidos = 0;
  std::map<std::string, std::vector<std::string>> valores;  // field -> one key per valid row
};

}  // namespace

// Nested lists recurse, so [1,[2,null],"x"] becomes "1,2,,x": the inner list gives "2," and the
// outer one joins it with its neighbours. Records all give the same fixed text, whatever they
// hold.
std::string textoDoValor(const Json& valor) {
  switch (valor.type()) {
    case Json::value_t::null:
    case Json::value_t::discarded:
      return {};
    case Json::value_t::string:
      return valor.get_ref<const std::string&>();
    case Json::value_t::boolean:
      return valor.get<bool>() ? "true" : "false";
    case Json::value_t::number_integer:
    case Json::value_t::number_unsigned:
    case Json::value_t::number_float:
      return comum::textoDeNumero(mapeamento::numeroJson(valor));
    case Json::value_t::array: {
      // Array.prototype.toString: elements joined by commas, null as nothing.
      std::string r;
      // A flag rather than a test for empty r, because a leading null adds no text: [null,"a"]
      // must give ",a" and not "a".
      bool primeiro = true;
      for (const auto& e : valor) {
        if (!primeiro) r += ',';
        primeiro = false;
        r += textoDoValor(e);
      }
      return r;
    }
    case Json::value_t::object:
      return "[object Object]";
    case Json::value_t::binary:
      return {};
  }
  return {};
}

std::string normalizarChave(std::string_view texto) {
  return mapeamento::chaveLookup(texto);
}

// A null pointer and a JSON null both give the empty key, which the link matching treats as no key
// at all. Other values that are not text are first written by textoDoValor.
std::string normalizarChave(const Json* valor) {
  if (!valor || valor->is_null()) return {};
  if (valor->is_string()) return normalizarChave(std::string_view(valor->get_ref<const std::string&>()));
  return normalizarChave(std::string_view(textoDoValor(*valor)));
}

PayloadsValidos lerPayloadsValidos(banco::Banco& banco, std::int64_t jobId) {
  PayloadsValidos r;
  // The lambda fills r.validos while the walk runs; the count of invalid payloads is known only
  // when it returns.
  r.invalidos = percorrerValidos(banco, jobId, [&](banco::JobLinha& l, Json payload) {
    r.validos.push_back(PayloadValido{l.linha, std::move(payload), std::move(l.chaveDedupe), l.status,
                                      std::move(l.registroId)});
  });
  return r;
}

// Works in three passes: collect the link fields of each job, read each load once while keeping
// only those fields, then compare the kept keys link by link. It writes nothing to the store;
// conferirConciliacao acts on the result.
AnaliseConciliacao analisarConciliacao(banco::Banco& banco, std::int64_t conciliacaoId) {
  AnaliseConciliacao a;
  const auto cargas = banco::listarCargas(banco, conciliacaoId);
  const auto vinculos = banco::listarVinculos(banco, conciliacaoId);
  a.cargas = static_cast<std::int64_t>(cargas.size());

  // The fields each job must hand over for the links.
  std::map<std::int64_t, std::set<std::string>> camposPorJob;
  // A job may be the dependent of one link and the reference of another, so its set mixes both
  // kinds of field. The set also keeps a field shared by several links from being extracted twice.
  for (const auto& v : vinculos) {
    camposPorJob[v.jobDependenteId].insert(v.campoOrigem);
    camposPorJob[v.jobReferenciaId].insert(v.campoReferencia);
  }

  // A std::map keeps references to its elements valid when others are inserted. The link loop
  // relies on this: it holds ref while extrair may still add the entry for dep.
  std::map<std::int64_t, ExtratoCarga> extratos;
  // Reads one job's valid rows, noting the link fields it hands over; `porLinha` sees each row.
  auto extrair = [&](std::int64_t jobId, auto&& porLinha) -> ExtratoCarga& {
    ExtratoCarga& e = extratos[jobId];
    // The lists are created before any row is read, so the later valores.at calls find an empty
    // list, instead of throwing, when the job has no valid row.
    if (const auto it = camposPorJob.find(jobId); it != camposPorJob.end())
      for (const auto& campo : it->second) e.valores[campo];
    e.invalidos =
        percorrerParaAnalise(banco, jobId, [&](const LinhaAnalise& l, simdjson::dom::object payload) {
          for (auto& [campo, lista] : e.valores) lista.push_back(chaveDoMembro(payload, campo));
          porLinha(l);
        });
    return e;
  };
  auto semMais = [](const LinhaAnalise&) {};

  // (Destino key, dedupe key) -> the loads holding it.
  std::map<std::pair<std::string, std::string>, std::vector<std::int64_t>> donos;
  for (const auto& c : cargas) {
    // These totals come from the store's count by status, not from the walk below, which leaves
    // some rows out.
    const auto contagem = banco::contarLinhas(banco, c.job.id);
    a.registros += contagem.total;
    a.prontos += contagem.pendente;
    a.erros += contagem.erro;
    a.ignorados += contagem.ignorado;
    a.duplicados += contagem.duplicado;

    const ExtratoCarga& e = extrair(c.job.id, [&](const LinhaAnalise& l) {
      if (!l.chaveDedupe) return;
      // Loads are read one after another, so all rows of a job that share a key arrive before
      // those of the next job. Comparing with the last entry is therefore enough to list a job
      // once per key, and repeats inside one load are not counted here.
      auto& lista = donos[{c.job.destino, *l.chaveDedupe}];
      if (lista.empty() || lista.back() != c.job.id) lista.push_back(c.job.id);
    });
    a.payloadsInvalidos += e.invalidos;
  }
  // Each load beyond the first that holds a key counts once: a key found in three loads of the
  // same destination adds 2.
  for (const auto& [_, jobs] : donos)
    if (jobs.size() > 1) a.duplicadosEntreCargas += static_cast<std::int64_t>(jobs.size()) - 1;

  for (const auto& v : vinculos) {
    // A link naming a job outside the area (the store removes those) is still measured.
    const ExtratoCarga& ref = extratos.count(v.jobReferenciaId) ? extratos.at(v.jobReferenciaId)
                                                                : extrair(v.jobReferenciaId, semMais);
    const ExtratoCarga& dep = extratos.count(v.jobDependenteId) ? extratos.at(v.jobDependenteId)
                                                                : extrair(v.jobDependenteId, semMais);
    // The string_view keys point into the strings of ref.valores. Both extracts are complete by
    // now, so those strings stay in place while the table is used.
    std::unordered_map<std::string_view, std::int64_t> ocorrencias;
    for (const auto& k : ref.valores.at(v.campoReferencia))
      if (!k.empty()) ++ocorrencias[k];
    TotaisVinculo t{v};
    // With reference keys A, A, B and dependent keys A, B, C, the total is 3: A is ambiguous, B is
    // reconciled and C is missing. If the link is optional, C counts only in the total, so the
    // other three figures need not add up to it.
    for (const auto& k : dep.valores.at(v.campoOrigem)) {
      ++t.total;
      const auto it = k.empty() ? ocorrencias.end() : ocorrencias.find(k);
      const std::int64_t n = it == ocorrencias.end() ? 0 : it->second;
      if (n == 1)
        ++t.conciliados;
      else if (n > 1)
        ++t.ambiguos;
      else if (v.obrigatorio)
        ++t.ausentes;
    }
    // Ambiguous keys are pending even on an optional link, while missing ones were counted only
    // for a required link.
    a.pendenciasVinculo += t.ausentes + t.ambiguos;
    a.vinculos.push_back(std::move(t));
  }

  // Having nothing to import is not ready: there must be at least one load and one pending row,
  // besides every problem count being zero.
  a.pronta = a.cargas > 0 && a.prontos > 0 && a.erros == 0 && a.payloadsInvalidos == 0 &&
             a.duplicadosEntreCargas == 0 && a.pendenciasVinculo == 0;
  return a;
}

// obrigatorio goes out as 1 or 0 rather than as a JSON boolean, unlike pronta in analiseParaJson.
// The ordered JSON type keeps the members in the order written here.
Json vinculoParaJson(const banco::Vinculo& v) {
  return Json{{"id", v.id},
              {"conciliacao_id", v.conciliacaoId},
              {"nome", v.nome},
              {"job_dependente_id", v.jobDependenteId},
              {"campo_origem", v.campoOrigem},
              {"job_referencia_id", v.jobReferenciaId},
              {"campo_referencia", v.campoReferencia},
              {"campo_destino", v.campoDestino},
              {"obrigatorio", v.obrigatorio ? 1 : 0},
              {"criado_em", v.criadoEm}};
}

Json analiseParaJson(const AnaliseConciliacao& a) {
  Json vinculos = Json::array();
  for (const auto& t : a.vinculos)
    vinculos.push_back(Json{{"vinculo", vinculoParaJson(t.vinculo)},
                            {"total", t.total},
                            {"conciliados", t.conciliados},
                            {"ausentes", t.ausentes},
                            {"ambiguos", t.ambiguos}});
  return Json{{"cargas", a.cargas},
              {"registros", a.registros},
              {"prontos", a.prontos},
              {"erros", a.erros},
              {"ignorados", a.ignorados},
              {"duplicados", a.duplicados},
              {"payloadsInvalidos", a.payloadsInvalidos},
              {"duplicadosEntreCargas", a.duplicadosEntreCargas},
              {"vinculos", std::move(vinculos)},
              {"pendenciasVinculo", a.pendenciasVinculo},
              {"pronta", a.pronta}};
}

// Throws before any analysis when the area does not exist. The status moves only between Rascunho
// and Pronta; an area in another status is still analysed but keeps its status. The store is
// written only when the status really changes.
AnaliseConciliacao conferirConciliacao(banco::Banco& banco, std::int64_t conciliacaoId) {
  const auto area = exigirConciliacao(banco, conciliacaoId);
  auto analise = analisarConciliacao(banco, conciliacaoId);
  using banco::StatusConciliacao;
  if (area.status == StatusConciliacao::Rascunho || area.status == StatusConciliacao::Pronta) {
    const auto novo = analise.pronta ? StatusConciliacao::Pronta : StatusConciliacao::Rascunho;
    if (novo != area.status) banco::definirStatusConciliacao(banco, conciliacaoId, novo);
  }
  return analise;
}

// A topological sort that takes, among the loads whose references are already placed, the one with
// the lowest ordem. If A (ordem 1) depends on B (2) and C (3) is free, the queue starts as B, C;
// taking B frees A, which sorts ahead of C, so the result is B, A, C.
std::vector<banco::Carga> ordenarCargas(const std::vector<banco::Carga>& cargas,
                                        const std::vector<banco::Vinculo>& vinculos) {
  std::unordered_map<std::int64_t, std::size_t> posicao;
  for (std::size_t i = 0; i < cargas.size(); ++i) posicao.emplace(cargas[i].job.id, i);
  std::vector<int> pendentes(cargas.size(), 0);
  std::vector<std::vector<std::size_t>> dependentes(cargas.size());
  for (const auto& v : vinculos) {
    const auto d = posicao.find(v.jobDependenteId);
    const auto r = posicao.find(v.jobReferenciaId);
    // A link to a job outside the given loads puts no limit on the order; counting it would leave
    // the dependent waiting forever.
    if (d == posicao.end() || r == posicao.end()) continue;
    // Counted per link, not per pair of jobs: two links between the same loads add 2 here and two
    // entries in dependentes, so the count still gets back to zero.
    ++pendentes[d->second];
    dependentes[r->second].push_back(d->second);
  }
  auto porOrdem = [&](std::size_t x, std::size_t y) { return cargas[x].ordem < cargas[y].ordem; };
  std::vector<std::size_t> fila;
  for (std::size_t i = 0; i < cargas.size(); ++i)
    if (pendentes[i] == 0) fila.push_back(i);
  std::stable_sort(fila.begin(), fila.end(), porOrdem);

  std::vector<banco::Carga> ordem;
  std::size_t inicio = 0;  // the queue is fila[inicio..]
  while (inicio < fila.size()) {
    const std::size_t atual = fila[inicio++];
    ordem.push_back(cargas[atual]);
    bool entrou = false;
    for (const std::size_t d : dependentes[atual])
      if (--pendentes[d] == 0) {
        fila.push_back(d);
        entrou = true;
      }
    // Only the part not yet taken is sorted again, since the loads before inicio are already
    // placed. The stable sort keeps the queue order for equal ordem.
    if (entrou) std::stable_sort(fila.begin() + static_cast<std::ptrdiff_t>(inicio), fila.end(), porOrdem);
  }
  // Loads on a cycle, or behind one, never reach zero pending links and so never enter the queue.
  // A load linked to itself ends here too.
  if (ordem.size() < cargas.size()) throw ErroConciliacao(std::string(kMensagemCiclo));
  return ordem;
}

// Gives a JSON number when the whole text is a plain decimal, and the text itself otherwise. So
// "42" gives 42 and "-3.5" gives -3.5, while "", "-", "12." and "a1" stay text.
Json valorDoId(const std::string& id) {
  std::size_t i = 0;
  const bool negativo = !id.empty() && id[0] == '-';
  if (negativo) i = 1;
  const std::size_t inicioDigitos = i;
  while (i < id.size() && id[i] >= '0' && id[i] <= '9') ++i;
  if (i == inicioDigitos) return id;
  bool fracao = false;
  if (i < id.size() && id[i] == '.') {
    const std::size_t inicioFracao = ++i;
    while (i < id.size() && id[i] >= '0' && id[i] <= '9') ++i;
    if (i == inicioFracao) return id;
    fracao = true;
  }
  if (i != id.size()) return id;
  if (!fracao) {
    // Whole ids stay exact (a double would round ids beyond 2^53).
    std::int64_t n = 0;
    const auto [fim, erro] = std::from_chars(id.data(), id.data() + id.size(), n);
    // A whole number too large for 64 bits fails this test and is read as a double below.
    if (erro == std::errc() && fim == id.data() + id.size()) return n;
  }
  double d = 0;
  std::from_chars(id.data(), id.data() + id.size(), d);
  return d;
}

// Handles the links one at a time and reads the dependent rows again for each, so a later link
// sees the values an earlier one wrote. Throws ErroConciliacao when a required link has a pending
// row without exactly one reference.
void substituirReferencias(banco::Banco& banco, std::int64_t jobId,
                           const std::vector<banco::Vinculo>& vinculos) {
  for (const auto& v : vinculos) {
    if (v.jobDependenteId != jobId) continue;

    std::unordered_map<std::string, std::vector<std::string>> ids;
    percorrerParaAnalise(banco, v.jobReferenciaId, [&](const LinhaAnalise& l, simdjson::dom::object payload) {
      // Rows without a platform id cannot be referred to, so the reference load has to be imported
      // before this runs.
      if (!l.registroId || l.registroId->empty()) return;
      std::string k = chaveDoMembro(payload, v.campoReferencia);
      if (!k.empty()) ids[std::move(k)].push_back(*l.registroId);
    });

    std::vector<std::pair<std::int64_t, Json>> novos;
    std::optional<std::int64_t> linhaSemReferencia;
    percorrerValidos(banco, jobId, [&](const banco::JobLinha& l, Json payload) {
      // After the first failing row the walk goes on but does nothing more, so the message names
      // the first one in review order. Rows that are no longer pending keep their payload.
      if (linhaSemReferencia || l.status != banco::StatusLinha::Pendente) return;
      const std::string k = normalizarChave(campoDe(payload, v.campoOrigem));
      const auto it = k.empty() ? ids.end() : ids.find(k);
      // Exactly one reference row must hold the key. With none or several, an optional link leaves
      // the payload as it is and a required one stops the job.
      if (it != ids.end() && it->second.size() == 1) {
        payload[v.campoDestino] = valorDoId(it->second.front());
        novos.emplace_back(l.linha, std::move(payload));
      } else if (v.obrigatorio) {
        linhaSemReferencia = l.linha;
      }
    });
    // One transaction for the rewritten rows; those before a failing row keep their new value.
    banco.emTransacao([&] {
      for (const auto& [linha, payload] : novos)
        banco::atualizarPayload(banco, jobId, linha, payload, /*reabrir=*/false);
    });
    // Thrown only after the transaction has ended; raising it inside would put the rewritten rows
    // at stake.
    if (linhaSemReferencia)
      throw ErroConciliacao("Vínculo “" + v.nome + "”: a linha " + std::to_string(*linhaSemReferencia) +
                            " não possui uma referência única após importar a carga anterior.");
  }
}

// ---- what a user may change in an area ----

namespace {

// Guards functions that get a job id from the caller. The store calls that follow may take only
// the job, so this is where the job is tied to the area.
void exigirCarga(banco::Banco& banco, std::int64_t conciliacaoId, std::int64_t jobId) {
  for (const auto& c : banco::listarCargas(banco, conciliacaoId))
    if (c.job.id == jobId) return;
  throw ErroConciliacao("O job " + std::to_string(jobId) + " não é uma carga desta conciliação.");
}

}  // namespace

banco::Conciliacao exigirConciliacao(banco::Banco& banco, std::int64_t id) {
  auto area = banco::buscarConciliacao(banco, id);
  if (!area) throw ErroConciliacao("Conciliação " + std::to_string(id) + " não encontrada.");
  return *area;
}

// Only Concluida blocks changes; an area in any other status passes. Returns the area so that the
// caller need not read it again.
banco::Conciliacao exigirConciliacaoAberta(banco::Banco& banco, std::int64_t id) {
  auto area = exigirConciliacao(banco, id);
  if (area.status == banco::StatusConciliacao::Concluida)
    throw ErroConciliacao("A conciliação “" + area.nome + "” já foi concluída e não pode ser alterada.");
  return area;
}

// A name made only of white space is refused like an empty one.
std::int64_t criarAreaConciliacao(banco::Banco& banco, const banco::NovaConciliacao& dados) {
  if (comum::ehEmBranco(dados.nome)) throw ErroConciliacao("Informe o nome da conciliação.");
  return banco::criarConciliacao(banco, dados);
}

void adicionarCargaConciliacao(banco::Banco& banco, std::int64_t id, std::int64_t jobId) {
  exigirConciliacaoAberta(banco, id);
  // The area is checked before the job, so when both are wrong the message is about the area.
  if (!banco::buscarJob(banco, jobId))
    throw ErroConciliacao("Job " + std::to_string(jobId) + " não encontrado.");
  banco::adicionarCarga(banco, id, jobId);
}

void retirarCargaConciliacao(banco::Banco& banco, std::int64_t id, std::int64_t jobId) {
  exigirConciliacaoAberta(banco, id);
  exigirCarga(banco, id, jobId);
  banco::retirarCarga(banco, id, jobId);
}

std::int64_t vincularCargas(banco::Banco& banco, const banco::NovoVinculo& v) {
  exigirConciliacaoAberta(banco, v.conciliacaoId);
  // All four texts are needed: the three field names are used as payload members, and the name
  // appears in the error of substituirReferencias.
  for (const std::string* campo : {&v.nome, &v.campoOrigem, &v.campoReferencia, &v.campoDestino})
    if (comum::ehEmBranco(*campo)) throw ErroConciliacao("Preencha todos os campos do vínculo");
  exigirCarga(banco, v.conciliacaoId, v.jobDependenteId);
  exigirCarga(banco, v.conciliacaoId, v.jobReferenciaId);
  return banco::criarVinculo(banco, v);
}

void desvincularCargas(banco::Banco& banco, std::int64_t id, std::int64_t vinculoId) {
  exigirConciliacaoAberta(banco, id);
  // excluirVinculo receives only the link id. Looking for it among this area's links keeps an open
  // area's id from being used to remove a link that belongs to another area, perhaps a concluded
  // one.
  const auto vinculos = banco::listarVinculos(banco, id);
  if (std::none_of(vinculos.begin(), vinculos.end(),
                   [&](const banco::Vinculo& v) { return v.id == vinculoId; }))
    throw ErroConciliacao("Vínculo " + std::to_string(vinculoId) + " não encontrado nesta conciliação.");
  banco::excluirVinculo(banco, vinculoId);
}

RegistroEditado editarRegistroConciliacao(banco::Banco& banco, const catalogo::Catalogo& catalogo,
                                          std::int64_t id, std::int64_t jobId, std::int64_t linha,
                                          std::string_view texto) {
  exigirConciliacaoAberta(banco, id);
  // salvarRegistroEditado is not told the area, so both checks must come before it: the area is
  // open and the job is one of its loads.
  exigirCarga(banco, id, jobId);
  return salvarRegistroEditado(banco, catalogo, jobId, linha, texto);
}

void excluirAreaConciliacao(banco::Banco& banco, std::int64_t id) {
  // Requires only that the area exists, so a concluded one can be deleted although it can no
  // longer be edited.
  exigirConciliacao(banco, id);
  banco::excluirConciliacao(banco, id);
}

}  // namespace quarvo::execucao
