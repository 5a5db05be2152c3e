#include "nucleo/execucao/conciliacao_importacao.h"

#include <algorithm>
#include <utility>

#include "nucleo/banco/conciliacoes.h"
#include "nucleo/banco/jobs.h"
#include "nucleo/banco/linhas_job.h"
#include "nucleo/comum/relogio.h"
#include "nucleo/execucao/busca_existentes.h"
#include "nucleo/execucao/conciliacao.h"
#include "nucleo/execucao/job_servidor.h"

namespace quarvo::execucao {

namespace {

using Json = nlohmann::ordered_json;

const Json* regra(const Json& regras, const char* nome) {
  const auto it = regras.find(nome);
  return it == regras.end() || it->is_null() ? nullptr : &*it;
}

std::optional<std::int64_t> inteiroDe(const Json& regras, const char* nome) {
  const Json* v = regra(regras, nome);
  if (!v || !v->is_number()) return std::nullopt;
  return static_cast<std::int64_t>(v->get<double>());
}

std::optional<std::string> textoDe(const Json& regras, const char* nome) {
  const Json* v = regra(regras, nome);
  if (!v || !v->is_string()) return std::nullopt;
  return v->get<std::string>();
}

std::optional<bool> booleanoDe(const Json& regras, const char* nome) {
  const Json* v = regra(regras, nome);
  if (!v || !v->is_boolean()) return std::nullopt;
  return v->get<bool>();
}

// The engine's settings from a load's rules, with the defaults of a reconciliation import.
ConfigMotor configDaCarga(const banco::Job& job, const catalogo::Destino& destino, const Json& regras,
                          std::int64_t conciliacaoId) {
  ConfigMotor c;
  c.destino = destino;
  c.jobId = job.id;
  c.modo = job.modo;
  // At least one worker and one record per batch: a zero would send nothing and end the run.
  c.paralelismo = static_cast<int>(std::max<std::int64_t>(1, inteiroDe(regras, "paralelismo").value_or(3)));
  c.tamanhoLote =
      booleanoDe(regras, "usarLote") == false
          ? 1
          : static_cast<int>(std::max<std::int64_t>(1, inteiroDe(regras, "tamanhoLote").value_or(100)));
  c.politicaErro = textoDe(regras, "politicaErro").value_or("continuar");
  c.limiteErros = inteiroDe(regras, "limiteErros").value_or(kLimiteErrosPadrao);
  c.hashArquivo = job.arquivoHash && !job.arquivoHash->empty()
                      ? *job.arquivoHash
                      : "conciliacao-" + std::to_string(conciliacaoId) + "-" + std::to_string(job.id);
  c.aoDuplicar = textoDe(regras, "aoDuplicar").value_or("ignorar");
  if (const Json* campos = regra(regras, "camposAtualizaveis"); campos && campos->is_array()) {
    std::vector<std::string> lista;
    for (const auto& x : *campos)
      if (x.is_string()) lista.push_back(x.get<std::string>());
    c.camposAtualizaveis = std::move(lista);
  }
  c.naoSobrescreverComVazio = booleanoDe(regras, "naoSobrescreverComVazio");
  return c;
}

std::string nomeDaCarga(const banco::Job& job) {
  return job.destinoNome && !job.destinoNome->empty() ? *job.destinoNome : job.destino;
}

void importarCarga(banco::Banco& banco, const api::ClienteApi& cliente, std::int64_t conciliacaoId,
                   const catalogo::Catalogo& catalogo, const banco::Job& carga,
                   const std::vector<banco::Vinculo>& vinculos, const AoProgredirConciliacao& onProgresso) {
  substituirReferencias(banco, carga.id, vinculos);

  const catalogo::Destino* destino = catalogo::destinoPorChave(catalogo, carga.destino);
  if (!destino) throw ErroConciliacao("Destino “" + carga.destino + "” não existe no catálogo atual.");

  // The job as it is now (an earlier attempt may have changed it).
  banco::Job job = banco::buscarJob(banco, carga.id).value_or(carga);
  Json config = Json::object();
  if (job.configJson) {
    config = Json::parse(*job.configJson, nullptr, /*allow_exceptions=*/false);
    if (config.is_discarded())
      throw ErroConciliacao("A configuração da carga “" + nomeDaCarga(job) + "” está inválida.");
  }
  Json regras = Json::object();
  if (config.is_object())
    if (const auto it = config.find("regras"); it != config.end() && it->is_object()) regras = *it;

  ConfigMotor cfg = configDaCarga(job, *destino, regras, conciliacaoId);
  if (booleanoDe(regras, "verificarExistentes") != false && destino->endpoints.buscar) {
    const auto chaves = banco::listarChavesPendentes(banco, job.id);
    if (!chaves.empty()) cfg.existentes = buscarExistentes(cliente, *destino, chaves);
  }

  auto avisar = [&](const char* etapa, std::optional<ProgressoMotor> p) {
    if (onProgresso) onProgresso(ProgressoConciliacao{job.id, destino->nome, etapa, std::move(p)});
  };
  avisar("iniciando", std::nullopt);

  banco::Job registro = job;
  registro.iniciadoEm.reset();  // the platform's record starts now
  const auto idServidor = registrarJobServidor(cliente, registro);

  CallbacksMotor callbacks;
  if (onProgresso) callbacks.onProgresso = [&](const ProgressoMotor& p) { avisar("progresso", p); };
  MotorImportacao motor(std::move(cfg), banco, cliente, std::move(callbacks));
  const banco::ContagemLinhas final = motor.executar();

  if (idServidor) finalizarJobServidor(cliente, *idServidor, final);
  ProgressoMotor resumo;
  resumo.contagem = final;
  avisar("concluido", resumo);

  if (final.erro > 0 || final.pendente > 0)
    throw ErroConciliacao("A carga “" + destino->nome + "” terminou com " + std::to_string(final.erro) +
                          " erro(s).");
}

}  // namespace

void importarConciliacao(banco::Banco& banco, const api::ClienteApi& cliente, std::int64_t conciliacaoId,
                         const catalogo::Catalogo& catalogo, const AoProgredirConciliacao& onProgresso) {
  if (!analisarConciliacao(banco, conciliacaoId).pronta)
    throw ErroConciliacao(std::string(kMensagemPendencias));
  const auto vinculos = banco::listarVinculos(banco, conciliacaoId);
  const auto ordem = ordenarCargas(banco::listarCargas(banco, conciliacaoId), vinculos);

  banco::atualizarConciliacao(banco, conciliacaoId, {{"status", "importando"}});
  try {
    for (const auto& carga : ordem)
      importarCarga(banco, cliente, conciliacaoId, catalogo, carga.job, vinculos, onProgresso);
    banco::atualizarConciliacao(banco, conciliacaoId,
                                {{"status", "concluida"}, {"finalizado_em", comum::agoraIso()}});
  } catch (...) {
    try {
      banco::atualizarConciliacao(banco, conciliacaoId, {{"status", "erro"}});
    } catch (...) {
      // The original failure is the one to report.
    }
    throw;
  }
}

}  // namespace quarvo::execucao
