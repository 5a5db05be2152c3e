#include "nucleo/execucao/operacoes_job.h"

#include <algorithm>
#include <stdexcept>
#include <unordered_map>
#include <unordered_set>

#include "host/arquivos.h"
#include "nucleo/api/cliente_api.h"
#include "nucleo/banco/jobs.h"
#include "nucleo/banco/linhas_job.h"
#include "nucleo/banco/log_job.h"
#include "nucleo/comum/numero.h"
#include "nucleo/execucao/busca_existentes.h"
#include "nucleo/execucao/regras.h"

namespace quarvo::execucao {

namespace {

using Json = nlohmann::ordered_json;

void exigirJob(banco::Banco& banco, std::int64_t jobId) {
  if (!banco::buscarJob(banco, jobId))
    throw std::runtime_error("Importação #" + std::to_string(jobId) + " não encontrada.");
}

bool abortado(const std::atomic<bool>* sinal) {
  return sinal && sinal->load(std::memory_order_relaxed);
}

// Whether the job may have created records even where one with the same natural key existed:
// then a key may name a record that was there before the import.
bool chavesPodemNomearOutros(const banco::Job& job) {
  if (job.modo != "criar") return false;
  try {
    return regrasDaConfig(job.configJson).aoDuplicar == AoDuplicar::CriarAssimMesmo;
  } catch (const std::exception&) {
    return true;  // rules that cannot be read tell nothing: assume the worst
  }
}

// The delete path of one record. The id comes from the platform's answer: encoded as one path
// segment, so an id holding "/", "?" or ".." cannot point the DELETE at another route.
std::string caminhoExclusao(const std::string& modelo, const std::string& registroId) {
  std::string caminho = modelo;
  const auto pos = caminho.find(":id");
  if (pos != std::string::npos) caminho.replace(pos, 3, api::codificarUrl(registroId));
  return caminho;
}

// A payload value as a report cell: empty for null, JSON text for objects and lists, the
// value's text otherwise (numbers as JavaScript writes them).
std::string textoCelula(const Json& v) {
  switch (v.type()) {
    case Json::value_t::null:
    case Json::value_t::discarded:
      return "";
    case Json::value_t::string:
      return v.get<std::string>();
    case Json::value_t::boolean:
      return v.get<bool>() ? "true" : "false";
    case Json::value_t::number_integer:
      return std::to_string(v.get<std::int64_t>());
    case Json::value_t::number_unsigned:
      return std::to_string(v.get<std::uint64_t>());
    case Json::value_t::number_float:
      return comum::textoDeNumero(v.get<double>());
    default:
      return v.dump();
  }
}

// Only records this import created: an "ok" row that updated an existing record, or whose
// outcome kind was not recorded, may name a record that existed before the import.
std::vector<banco::JobLinha> linhasADesfazer(banco::Banco& banco, std::int64_t jobId) {
  std::vector<banco::JobLinha> linhas = banco::linhasComRegistro(banco, jobId);
  std::erase_if(linhas, [](const banco::JobLinha& l) {
    return l.status != banco::StatusLinha::Ok || l.operacao != "criado" || !l.registroId ||
           l.registroId->empty();
  });
  return linhas;
}

}  // namespace

// ---- undo ----

std::int64_t registrosADesfazer(banco::Banco& banco, std::int64_t jobId) {
  return static_cast<std::int64_t>(linhasADesfazer(banco, jobId).size());
}

std::string mensagemSemExclusao(const catalogo::Destino& destino) {
  return "O destino \"" + destino.nome +
         "\" não permite exclusão pela API, então esta importação não pode ser desfeita automaticamente.";
}

std::string mensagemSemId(std::int64_t n) {
  return std::to_string(n) + " registro(s) sem id da plataforma não puderam ser removidos";
}

ResultadoProcuraIds procurarIdsPorChave(banco::Banco& banco, const api::ClienteApi& cliente,
                                        std::int64_t jobId, const catalogo::Destino& destino,
                                        const std::atomic<bool>* sinal) {
  ResultadoProcuraIds r;
  std::vector<banco::JobLinha> semId = banco::linhasOkSemRegistro(banco, jobId);
  r.semId = static_cast<std::int64_t>(semId.size());
  if (semId.empty() || !destino.endpoints.buscar) return r;
  const auto job = banco::buscarJob(banco, jobId);
  if (!job || chavesPodemNomearOutros(*job)) return r;
  // Only rows known to have created their record: one of unknown kind may stand for a record
  // that existed before.
  std::erase_if(semId, [](const banco::JobLinha& l) {
    return l.operacao != "criado" || !l.chaveDedupe || l.chaveDedupe->empty();
  });

  std::vector<std::string> chaves;
  for (const auto& l : semId) chaves.push_back(*l.chaveDedupe);
  if (chaves.empty()) return r;
  OpcoesBusca busca;
  busca.sinal = sinal;
  const MapaExistentes achados = buscarExistentes(cliente, destino, chaves, busca);

  // An id given for two keys, or one that another row already holds (a duplicate's record that
  // existed before, or a record another job created), names no row of ours for sure.
  std::unordered_map<std::string, int> vezes;
  std::vector<std::string> candidatos;
  for (const auto& [chave, id] : achados)
    if (!id.empty() && ++vezes[id] == 1) candidatos.push_back(id);
  std::unordered_set<std::string> emUso = banco::idsDeOutrosJobs(banco, jobId, job->destino, candidatos);
  for (const auto& l : banco::linhasComRegistro(banco, jobId)) emUso.insert(*l.registroId);

  for (const auto& l : semId) {
    const auto it = achados.find(*l.chaveDedupe);
    if (it == achados.end() || it->second.empty() || vezes[it->second] > 1 || emUso.contains(it->second))
      continue;
    banco::atualizarLinha(
        banco, jobId, l.linha,
        banco::ResultadoLinha{banco::StatusLinha::Ok, it->second, l.erro, l.estagio, false, "criado"});
    emUso.insert(it->second);
    ++r.encontrados;
    --r.semId;
  }
  return r;
}

ResultadoRollback desfazerImportacao(banco::Banco& banco, const api::ClienteApi& cliente, std::int64_t jobId,
                                     const catalogo::Destino& destino, const OpcoesRollback& opcoes) {
  if (!destino.endpoints.excluir || destino.endpoints.excluir->empty())
    throw std::runtime_error(mensagemSemExclusao(destino));
  exigirJob(banco, jobId);

  // Rows whose answer named no id are looked up by key first; what stays without one is
  // counted, not deleted.
  const ResultadoProcuraIds procura = procurarIdsPorChave(banco, cliente, jobId, destino, opcoes.sinal);
  if (procura.encontrados > 0)
    banco::registrarLog(banco, jobId, "info",
                        "Id de " + std::to_string(procura.encontrados) +
                            " registro(s) encontrado(s) na plataforma pela chave");

  std::vector<banco::JobLinha> linhas = linhasADesfazer(banco, jobId);
  // Dependent records usually come after the ones they refer to: delete the last lines first.
  std::sort(linhas.begin(), linhas.end(),
            [](const banco::JobLinha& a, const banco::JobLinha& b) { return a.linha > b.linha; });

  const auto total = static_cast<std::int64_t>(linhas.size());
  banco::registrarLog(banco, jobId, "aviso", "Rollback iniciado: " + std::to_string(total) + " registro(s)");

  ResultadoRollback resultado;
  std::int64_t feitas = 0;
  for (const banco::JobLinha& l : linhas) {
    if (abortado(opcoes.sinal)) break;
    api::OpcoesRequisicao req;
    req.method = "DELETE";
    req.signal = opcoes.sinal;
    const api::ResultadoApi r =
        cliente.tentarApi(caminhoExclusao(*destino.endpoints.excluir, *l.registroId), req);
    // Cut short by the signal: whether the record went is unknown; the row stays "ok" and a
    // later undo settles it (a 404 then counts as removed).
    if (!r.ok && r.status == 0 && abortado(opcoes.sinal)) break;
    if (r.ok || r.status == 404) {
      banco::ResultadoLinha novo;
      novo.status = banco::StatusLinha::Ignorado;
      novo.erro = "Removido pelo rollback";
      novo.estagio = "rollback";
      banco::atualizarLinha(banco, jobId, l.linha, novo);
      ++resultado.removidos;
    } else {
      resultado.falhas.push_back({l.linha, r.erro.value_or("Erro " + std::to_string(r.status))});
    }
    ++feitas;
    if (opcoes.onProgresso) opcoes.onProgresso(feitas, total);
  }

  resultado.semId = procura.semId;
  if (resultado.semId > 0) banco::registrarLog(banco, jobId, "aviso", mensagemSemId(resultado.semId));
  banco::registrarLog(banco, jobId, resultado.falhas.empty() ? "info" : "erro",
                      "Rollback concluído: " + std::to_string(resultado.removidos) + " removido(s), " +
                          std::to_string(resultado.falhas.size()) + " falha(s)");
  return resultado;
}

// ---- reopening errors ----

ResultadoReabertura reabrirErros(banco::Banco& banco, std::int64_t jobId, OrigemReabertura origem) {
  exigirJob(banco, jobId);
  ResultadoReabertura r;
  r.reabertas = banco::reabrirErros(banco, jobId);
  r.contagem = banco::contarLinhas(banco, jobId);
  const std::string n = std::to_string(r.reabertas);
  const bool execucao = origem == OrigemReabertura::execucao;
  r.tipo = r.reabertas > 0 ? "success" : "info";
  if (r.reabertas == 0)
    r.mensagem = execucao ? "Não há linhas com erro para reprocessar" : "Nada a reprocessar";
  else
    r.mensagem = execucao ? n + " linha(s) voltaram para a fila"
                          : n + " linha(s) voltaram para a fila. Use \"Continuar envio\" para reenviá-las.";
  return r;
}

// ---- report ----

std::string nomeRelatorio(std::int64_t jobId) {
  return "relatorio-importacao-" + std::to_string(jobId) + ".xlsx";
}

std::vector<leitura::FolhaPlanilha> folhasRelatorio(banco::Banco& banco, std::int64_t jobId) {
  const auto limite = static_cast<std::int64_t>(kLimiteLinhasRelatorio);
  const std::vector<std::string> campos = banco::camposDosPayloads(banco, jobId);

  leitura::FolhaPlanilha erros;
  erros.nome = "Erros";
  erros.larguras = {10, 16, 110};
  erros.larguras.insert(erros.larguras.end(), campos.size(), 24);
  std::vector<leitura::ValorGerado> cabecalho = {std::string("Linha"), std::string("Etapa"),
                                                 std::string("Erro")};
  for (const auto& c : campos) cabecalho.emplace_back(c);
  erros.linhas.push_back(std::move(cabecalho));
  for (const banco::JobLinha& l : banco::linhasPorStatus(banco, jobId, banco::StatusLinha::Erro, limite)) {
    std::vector<leitura::ValorGerado> linha = {static_cast<double>(l.linha), l.estagio.value_or(""),
                                               l.erro.value_or("")};
    const Json payload = l.payloadJson ? Json::parse(*l.payloadJson, nullptr, false) : Json();
    for (const auto& c : campos) {
      const auto it = payload.is_object() ? payload.find(c) : payload.end();
      linha.emplace_back(payload.is_object() && it != payload.end() ? textoCelula(*it) : std::string());
    }
    erros.linhas.push_back(std::move(linha));
  }

  leitura::FolhaPlanilha duplicados;
  duplicados.nome = "Duplicados";
  duplicados.larguras = {10, 70};
  duplicados.linhas.push_back({std::string("Linha"), std::string("Chave")});
  for (const banco::JobLinha& l : banco::linhasPorStatus(banco, jobId, banco::StatusLinha::Duplicado, limite))
    duplicados.linhas.push_back({static_cast<double>(l.linha), l.chaveDedupe.value_or("")});

  std::vector<leitura::FolhaPlanilha> folhas;
  folhas.push_back(std::move(erros));
  folhas.push_back(std::move(duplicados));
  return folhas;
}

std::string gerarRelatorio(banco::Banco& banco, std::int64_t jobId) {
  return leitura::gerarPlanilha(folhasRelatorio(banco, jobId));
}

void exportarRelatorio(banco::Banco& banco, std::int64_t jobId, const std::filesystem::path& caminho) {
  exigirJob(banco, jobId);
  // Built whole before the file is opened: a store or writer failure leaves the file alone.
  const std::string bytes = gerarRelatorio(banco, jobId);
  host::arquivoSalvarBytes(caminho.string(), bytes);
}

}  // namespace quarvo::execucao
