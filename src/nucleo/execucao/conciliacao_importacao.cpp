/*
 * Takes one area from its readiness checks to its final status, running one import engine per
 * load. State, analysis and order are settled before the status first changes, so a refusal there
 * leaves the area as it was. The loads share nothing in memory: ids travel through the store,
 * where an engine records them on its rows and substituirReferencias reads them for the loads that
 * follow. The first load to fail throws, which ends the loop and leaves the later loads unsent.
 */
#include "nucleo/execucao/conciliacao_importacao.h"

#include <algorithm>
#include <utility>

#include "nucleo/banco/andamento.h"
#include "nucleo/banco/conciliacoes.h"
#include "nucleo/banco/jobs.h"
#include "nucleo/banco/linhas_job.h"
#include "nucleo/comum/relogio.h"
#include "nucleo/execucao/busca_existentes.h"
#include "nucleo/execucao/conciliacao.h"
#include "nucleo/execucao/job_servidor.h"

namespace quarvo::execucao {

namespace {

std::string nomeDaCarga(const banco::Job& job) {
  return job.destinoNome && !job.destinoNome->empty() ? *job.destinoNome : job.destino;
}

void importarCarga(banco::Banco& banco, const api::ClienteApi& cliente, std::int64_t conciliacaoId,
                   const catalogo::Catalogo& catalogo, const banco::Job& carga,
                   const std::vector<banco::Vinculo>& vinculos, const AoProgredirConciliacao& onProgresso) {
  // Relies on the import order: the rows referred to carry platform ids only once their own load
  // has run.
  substituirReferencias(banco, carga.id, vinculos);

  const catalogo::Destino* destino = catalogo::destinoPorChave(catalogo, carga.destino);
  if (!destino) throw ErroConciliacao("Destino “" + carga.destino + "” não existe no catálogo atual.");

  // The job as it is now (an earlier attempt may have changed it).
  banco::Job job = banco::buscarJob(banco, carga.id).value_or(carga);
  ConfigMotor cfg;
  try {
    cfg = configMotor(job, *destino, regrasDaConfig(job.configJson));
  } catch (const ErroRegras&) {
    throw ErroConciliacao("A configuração da carga “" + nomeDaCarga(job) + "” está inválida.");
  }
  // Loads without a file of their own: their idempotency keys stay apart from any other job's.
  if (!job.arquivoHash || job.arquivoHash->empty())
    cfg.hashArquivo = "conciliacao-" + std::to_string(conciliacaoId) + "-" + std::to_string(job.id);
  // Only keys of rows still pending are looked up, so a repeated attempt does not ask about
  // settled rows. With the rule off or no search endpoint, `existentes` stays empty and the engine
  // treats no row as already on the platform.
  if (cfg.regras.verificarExistentes && destino->endpoints.buscar) {
    const auto chaves = banco::listarChavesPendentes(banco, job.id);
    if (!chaves.empty()) cfg.existentes = buscarExistentes(cliente, *destino, chaves);
  }

  // Captures locals by reference and is called from engine threads; this holds because executar()
  // blocks and `motor`, declared later, is destroyed before them.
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

  // Comes before the check on the counts, so a load that ends with errors still has its platform
  // record closed. Without an id there is no record to close.
  if (idServidor) finalizarJobServidor(cliente, *idServidor, final);
  ProgressoMotor resumo;
  resumo.contagem = final;
  avisar("concluido", resumo);

  // Pending rows stop the area just as errors do: with erro 0 and pendente 3 this throws, because
  // dependent loads could need the ids those rows lack.
  if (final.erro > 0 || final.pendente > 0)
    throw ErroConciliacao("A carga “" + destino->nome + "” terminou com " + std::to_string(final.erro) +
                          " erro(s).");
}

}  // namespace

void importarConciliacao(banco::Banco& banco, const api::ClienteApi& cliente, std::int64_t conciliacaoId,
                         const catalogo::Catalogo& catalogo, const AoProgredirConciliacao& onProgresso) {
  const banco::Conciliacao area = exigirConciliacao(banco, conciliacaoId);
  if (area.status == banco::StatusConciliacao::Concluida)
    throw ErroConciliacao("A conciliação “" + area.nome + "” já foi concluída.");
  if (!analisarConciliacao(banco, conciliacaoId).pronta)
    throw ErroConciliacao(std::string(kMensagemPendencias));
  const auto vinculos = banco::listarVinculos(banco, conciliacaoId);
  const auto ordem = ordenarCargas(banco::listarCargas(banco, conciliacaoId), vinculos);

  banco::definirStatusConciliacao(banco, conciliacaoId, banco::StatusConciliacao::Importando);
  try {
    for (const auto& carga : ordem)
      importarCarga(banco, cliente, conciliacaoId, catalogo, carga.job, vinculos, onProgresso);
    // Inside the try, so a failure to store the conclusion also ends in "erro".
    banco::concluirConciliacao(banco, conciliacaoId);
  } catch (...) {
    try {
      banco::definirStatusConciliacao(banco, conciliacaoId, banco::StatusConciliacao::Erro);
    } catch (...) {
      // The original failure is the one to report.
    }
    throw;
  }
}

}  // namespace quarvo::execucao
