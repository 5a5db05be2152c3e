// importador conciliacao SUBVERBO ...: reconciliation areas of dependent loads, headless.
//
//   criar --nome NOME [--descricao TEXTO]        new area of the signed-in tenant: {"id": N}
//   listar                                       the tenant's areas, most recently updated first
//   mostrar ID                                   area, loads and links (analyses and stores the
//                                                area's status first, as the screen does)
//   adicionar ID --job JOB                       adds a prepared job as a load
//   retirar ID --job JOB                         removes a load (the job stays in the history)
//   vincular ID --nome N --dependente JOB --campo-origem C --referencia JOB
//            --campo-referencia C --campo-destino C [--opcional]
//   desvincular ID --vinculo V
//   conferir ID                                  the analysis, as JSON
//   editar ID --job JOB --linha N --payload JSON  the record editor: validates and stores
//   importar ID                                  final import; progress lines on standard error
//   excluir ID                                   deletes the area (the jobs stay)
//
// Loads are prepared with `importador importar ... --conciliacao ID`. Results go to standard
// output as JSON; errors to standard error: exit 1 for a failure, 2 for a usage error.
#include <algorithm>
#include <charconv>
#include <iostream>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "credenciais_cli.h"
#include "nucleo/banco/conciliacoes.h"
#include "nucleo/banco/jobs.h"
#include "nucleo/catalogo/catalogo.h"
#include "nucleo/execucao/conciliacao.h"
#include "nucleo/execucao/conciliacao_importacao.h"
#include "verbos.h"

namespace quarvo::cli {

namespace {

using Json = nlohmann::ordered_json;

constexpr const char* kUso =
    "Uso: importador conciliacao criar --nome NOME [--descricao TEXTO]\n"
    "     importador conciliacao listar\n"
    "     importador conciliacao mostrar|conferir|importar|excluir ID\n"
    "     importador conciliacao adicionar|retirar ID --job JOB\n"
    "     importador conciliacao vincular ID --nome N --dependente JOB --campo-origem C --referencia JOB\n"
    "                                  --campo-referencia C --campo-destino C [--opcional]\n"
    "     importador conciliacao desvincular ID --vinculo V\n"
    "     importador conciliacao editar ID --job JOB --linha N --payload JSON\n"
    "Cargas novas: importador importar --destino CHAVE --arquivo CAMINHO [...] --conciliacao ID\n";

// Carries the whole usage text as its message, so the place that throws needs no details. It
// derives from std::runtime_error, which means its handler must stand before the one for
// std::exception, or usage mistakes would exit with 1 instead of 2.
class ErroUsoConciliacao : public std::runtime_error {
 public:
  ErroUsoConciliacao() : std::runtime_error(kUso) {}
};

// Reads an id or row number, which must be the entire text and greater than zero. "12" gives 12;
// "12a" stops before the end, "0" and "-3" fail the range test, and an empty text, "+5" or a
// number too big for 64 bits is refused by from_chars.
std::int64_t inteiro(const std::string& texto) {
  std::int64_t n = 0;
  const auto r = std::from_chars(texto.data(), texto.data() + texto.size(), n);
  if (r.ec != std::errc() || r.ptr != texto.data() + texto.size() || n <= 0) throw ErroUsoConciliacao();
  return n;
}

// "--nome valor" pairs and bare flags after the sub-verb (and its id).
struct Opcoes {
  // Keys keep their dashes, as in "--job", so lookups must spell the name the same way.
  std::map<std::string, std::string> valores;
  std::vector<std::string> flags;

  // The reference points into `valores` and is good only while this object lives and the entry is
  // not replaced. An absent option becomes a usage error here, which is how each sub-verb enforces
  // its required options.
  const std::string& exigir(const std::string& nome) const {
    const auto it = valores.find(nome);
    if (it == valores.end()) throw ErroUsoConciliacao();
    return it->second;
  }
  std::optional<std::string> opcional(const std::string& nome) const {
    const auto it = valores.find(nome);
    return it == valores.end() ? std::nullopt : std::optional<std::string>(it->second);
  }
  bool flag(const std::string& nome) const {
    return std::find(flags.begin(), flags.end(), nome) != flags.end();
  }
};

// Sorts the arguments from `inicio` on against the two lists a sub-verb accepts. `inicio` is 1 for
// sub-verbs without an id and 2 for those with one, skipping the words already consumed.
Opcoes lerOpcoes(const std::vector<std::string>& a, std::size_t inicio,
                 const std::vector<std::string>& comValor, const std::vector<std::string>& semValor) {
  Opcoes o;
  for (std::size_t i = inicio; i < a.size(); ++i) {
    if (std::find(semValor.begin(), semValor.end(), a[i]) != semValor.end()) {
      o.flags.push_back(a[i]);
    } else if (std::find(comValor.begin(), comValor.end(), a[i]) != comValor.end() && i + 1 < a.size()) {
      // The next word is taken as the value whatever it looks like: in "--job --linha 5" the value
      // of --job is "--linha", and the stray "5" then fails. A repeated option keeps its last
      // value.
      o.valores[a[i]] = a[i + 1];
      ++i;
    } else {
      // Reached by an unknown word and also by a value option that stands last with nothing after
      // it.
      throw ErroUsoConciliacao();
    }
  }
  return o;
}

// An absent value is written as null instead of being left out, so the objects keep the same keys
// for whoever reads the output.
template <class T>
Json opcional(const std::optional<T>& v) {
  return v ? Json(*v) : Json(nullptr);
}

Json areaParaJson(const banco::Conciliacao& c) {
  return Json{{"id", c.id},
              {"nome", c.nome},
              {"descricao", opcional(c.descricao)},
              {"tenant_id", c.tenantId},
              {"tenant_nome", opcional(c.tenantNome)},
              {"ambiente", c.ambiente},
              {"status", banco::texto(c.status)},
              {"criado_em", c.criadoEm},
              {"atualizado_em", c.atualizadoEm},
              {"finalizado_em", opcional(c.finalizadoEm)}};
}

Json cargaParaJson(const banco::Carga& c) {
  return Json{{"job_id", c.job.id},
              {"ordem", c.ordem},
              {"destino", c.job.destino},
              {"destino_nome", opcional(c.job.destinoNome)},
              {"arquivo_nome", opcional(c.job.arquivoNome)},
              {"total_linhas", c.job.totalLinhas},
              {"status", std::string(banco::texto(c.job.status))}};
}

// Dispatches on the first argument and answers 0 once a sub-verb has finished; every failure
// leaves as an exception, which verboConciliacao turns into the exit code. Sub-verbs that take no
// id must be handled before the id is parsed, so a new one of that kind belongs next to "criar"
// and "listar".
int executar(const std::vector<std::string>& a) {
  if (a.empty()) throw ErroUsoConciliacao();
  const std::string& sub = a[0];
  banco::Banco& db = banco::Banco::local();

  if (sub == "criar") {
    const Opcoes o = lerOpcoes(a, 1, {"--nome", "--descricao"}, {});
    CredenciaisCli cred;
    // Called for the credentials it fills in: the tenant fields below are read from `cred`, so
    // this must come first. The returned client is not needed.
    clienteAutenticado(&cred);
    banco::NovaConciliacao nova;
    nova.nome = o.exigir("--nome");
    nova.descricao = o.opcional("--descricao");
    nova.tenantId = cred.tenantId;
    nova.tenantNome = cred.tenantNome;
    nova.ambiente = std::string(api::kAmbiente);
    std::cout << Json{{"id", execucao::criarAreaConciliacao(db, nova)}}.dump() << "\n";
    return 0;
  }
  if (sub == "listar") {
    // With both lists empty this accepts no further argument, so the result can be dropped; the
    // other sub-verbs without options use it the same way.
    lerOpcoes(a, 1, {}, {});
    CredenciaisCli cred;
    clienteAutenticado(&cred);
    Json lista = Json::array();
    for (const auto& c : banco::listarConciliacoes(db, cred.tenantId)) lista.push_back(areaParaJson(c));
    std::cout << lista.dump(2) << "\n";
    return 0;
  }

  // From here on an id is required. An unknown sub-verb without a valid id already ends here or on
  // the next line, with the same usage error.
  if (a.size() < 2) throw ErroUsoConciliacao();
  const std::int64_t id = inteiro(a[1]);

  if (sub == "mostrar" || sub == "conferir") {
    lerOpcoes(a, 2, {}, {});
    // Runs before the area is read below because it updates the stored status; in the opposite
    // order "mostrar" would print the status from before the analysis.
    const auto analise = execucao::conferirConciliacao(db, id);
    if (sub == "conferir") {
      std::cout << execucao::analiseParaJson(analise).dump(2) << "\n";
      return 0;
    }
    Json r = areaParaJson(execucao::exigirConciliacao(db, id));
    r["cargas"] = Json::array();
    for (const auto& c : banco::listarCargas(db, id)) r["cargas"].push_back(cargaParaJson(c));
    r["vinculos"] = Json::array();
    for (const auto& v : banco::listarVinculos(db, id)) r["vinculos"].push_back(execucao::vinculoParaJson(v));
    r["analise"] = execucao::analiseParaJson(analise);
    std::cout << r.dump(2) << "\n";
    return 0;
  }
  if (sub == "adicionar" || sub == "retirar") {
    const Opcoes o = lerOpcoes(a, 2, {"--job"}, {});
    const std::int64_t job = inteiro(o.exigir("--job"));
    if (sub == "adicionar")
      execucao::adicionarCargaConciliacao(db, id, job);
    else
      execucao::retirarCargaConciliacao(db, id, job);
    // Echoes the two ids as confirmation, the same for adding and removing; a refusal that throws
    // never gets this far.
    std::cout << Json{{"conciliacao_id", id}, {"job_id", job}}.dump() << "\n";
    return 0;
  }
  if (sub == "vincular") {
    const Opcoes o = lerOpcoes(
        a, 2,
        {"--nome", "--dependente", "--campo-origem", "--referencia", "--campo-referencia", "--campo-destino"},
        {"--opcional"});
    banco::NovoVinculo v;
    v.conciliacaoId = id;
    v.nome = o.exigir("--nome");
    v.jobDependenteId = inteiro(o.exigir("--dependente"));
    v.campoOrigem = o.exigir("--campo-origem");
    v.jobReferenciaId = inteiro(o.exigir("--referencia"));
    v.campoReferencia = o.exigir("--campo-referencia");
    v.campoDestino = o.exigir("--campo-destino");
    // Links are mandatory by default: the flag is stored inverted, so giving --opcional makes this
    // false.
    v.obrigatorio = !o.flag("--opcional");
    const auto vinculo = execucao::vincularCargas(db, v);
    // Analysed after the link is created, so the answer shows the area with the new link taken
    // into account and the caller needs no separate "conferir".
    const auto analise = execucao::conferirConciliacao(db, id);
    std::cout << Json{{"id", vinculo}, {"analise", execucao::analiseParaJson(analise)}}.dump(2) << "\n";
    return 0;
  }
  if (sub == "desvincular") {
    const Opcoes o = lerOpcoes(a, 2, {"--vinculo"}, {});
    const std::int64_t vinculo = inteiro(o.exigir("--vinculo"));
    // The area's id goes along with the link's id, so both must be given even though the link has
    // an id of its own.
    execucao::desvincularCargas(db, id, vinculo);
    std::cout << Json{{"conciliacao_id", id}, {"vinculo_id", vinculo}}.dump() << "\n";
    return 0;
  }
  if (sub == "editar") {
    const Opcoes o = lerOpcoes(a, 2, {"--job", "--linha", "--payload"}, {});
    const std::int64_t job = inteiro(o.exigir("--job"));
    const std::int64_t linha = inteiro(o.exigir("--linha"));
    // The payload is handed over as raw text; it is not parsed here.
    const auto r = execucao::editarRegistroConciliacao(db, catalogo::catalogoEmbutido(), id, job, linha,
                                                       o.exigir("--payload"));
    // A refused edit comes back as a value, not an exception. Throwing it sends the text through
    // the common handler, to standard error with exit code 1, and keeps the success object off
    // standard output.
    if (r.erro) throw std::runtime_error(*r.erro);
    std::cout << Json{{"job_id", job}, {"linha", linha}, {"chave_dedupe", opcional(r.chaveDedupe)}}.dump()
              << "\n";
    return 0;
  }
  if (sub == "importar") {
    lerOpcoes(a, 2, {}, {});
    api::ClienteApi& cliente = clienteAutenticado();
    // Guards standard error so that progress lines from overlapping callbacks do not mix. It is
    // declared outside the callback, which holds it by reference, so that all calls share one
    // lock.
    std::mutex saida;
    execucao::importarConciliacao(
        db, cliente, id, catalogo::catalogoEmbutido(), [&](const execucao::ProgressoConciliacao& p) {
          Json linha{{"jobId", p.jobId}, {"destino", p.destino}, {"etapa", p.etapa}};
          // The counts arrive as JSON text; parsing them nests an object in the line, where adding
          // the text directly would give a quoted string. Steps that carry no counts leave the key
          // out.
          if (p.progresso) linha["progresso"] = Json::parse(banco::contagemParaJson(p.progresso->contagem));
          std::lock_guard trava(saida);
          std::cerr << linha.dump() << "\n";
        });
    // Read again after the import, so the status printed is the stored one. This point, and the
    // success message, are reached only when the import returned without throwing.
    const auto fim = execucao::exigirConciliacao(db, id);
    std::cout << Json{{"id", id},
                      {"status", banco::texto(fim.status)},
                      {"mensagem", "Todas as cargas foram importadas com sucesso"}}
                     .dump()
              << "\n";
    return 0;
  }
  if (sub == "excluir") {
    lerOpcoes(a, 2, {}, {});
    execucao::excluirAreaConciliacao(db, id);
    std::cout << Json{{"id", id}}.dump() << "\n";
    return 0;
  }
  // A valid id with an unknown sub-verb falls through to here.
  throw ErroUsoConciliacao();
}

}  // namespace

std::string usoConciliacao() {
  return kUso;
}

// Turns the exceptions of executar into exit codes: 2 for usage, 1 for the rest. The usage text
// already ends in a line break, so only the other messages get one added.
int verboConciliacao(const std::vector<std::string>& argumentos) {
  try {
    return executar(argumentos);
  } catch (const ErroUsoConciliacao& e) {
    std::cerr << e.what();
    return 2;
  } catch (const std::exception& e) {
    std::cerr << e.what() << "\n";
    return 1;
  }
}

}  // namespace quarvo::cli
