/*
 * Builds the JSON for the platform's record of an import and sends it. The POST gives back the
 * platform's id, which the later PATCH with the final counts needs in its path. Both go through
 * tentarApi, and a failure shows only in what the first call returns.
 */
#include "nucleo/execucao/job_servidor.h"

#include "nucleo/comum/relogio.h"
#include "nucleo/execucao/busca_existentes.h"

namespace quarvo::execucao {

using Json = nlohmann::ordered_json;

std::optional<std::string> registrarJobServidor(const api::ClienteApi& cliente, const banco::Job& job) {
  bool respondeu = false;
  return registrarJobServidor(cliente, job, respondeu);
}

std::optional<std::string> registrarJobServidor(const api::ClienteApi& cliente, const banco::Job& job,
                                                bool& respondeu) {
  Json corpo = Json::object();
  corpo["jobLocalId"] = std::to_string(job.id);
  corpo["destino"] = job.destino;
  corpo["modo"] = job.modo;
  // A job without a file name sends null, so the field is present in the body either way.
  corpo["arquivoNome"] = job.arquivoNome ? Json(*job.arquivoNome) : Json(nullptr);
  corpo["totalLinhas"] = job.totalLinhas;
  corpo["iniciadoEm"] = job.iniciadoEm.value_or(comum::agoraIso());
  api::OpcoesRequisicao o;
  o.method = "POST";
  o.body = std::move(corpo);
  const auto r = cliente.tentarApi("/api/admin/importador/jobs", o);
  // Status 0 stands for no answer; a refusal such as 403 still sets `respondeu`, though the result
  // is nullopt.
  respondeu = r.status != 0;
  if (!r.ok || !r.dados.is_object() || !r.dados.contains("id")) return std::nullopt;
  return textoDeId(r.dados["id"]);
}

void finalizarJobServidor(const api::ClienteApi& cliente, const std::string& idServidor,
                          const banco::ContagemLinhas& contagem) {
  Json corpo = Json::object();
  corpo["importados"] = contagem.ok;
  corpo["duplicados"] = contagem.duplicado;
  corpo["erros"] = contagem.erro;
  corpo["totalLinhas"] = contagem.total;
  corpo["finalizadoEm"] = comum::agoraIso();
  api::OpcoesRequisicao o;
  o.method = "PATCH";
  o.body = std::move(corpo);
  (void)cliente.tentarApi("/api/admin/importador/jobs/" + api::codificarUrl(idServidor), o);
}

}  // namespace quarvo::execucao
