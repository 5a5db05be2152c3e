#include "nucleo/execucao/continuacao_job.h"

#include <stdexcept>

#include "nucleo/banco/andamento.h"
#include "nucleo/banco/jobs.h"
#include "nucleo/banco/linhas_job.h"
#include "nucleo/comum/texto.h"

namespace quarvo::execucao {

ResultadoContinuacao resumoContinuacao(const banco::ContagemLinhas& contagem, banco::StatusJob estado) {
  ResultadoContinuacao r;
  r.contagem = contagem;
  r.estado = estado;
  if (estado == banco::StatusJob::Pausado) {
    r.tipo = "info";
    r.mensagem = "Pausado com " + comum::agruparMilhares(contagem.pendente) + " linha(s) restante(s)";
  } else {
    r.tipo = contagem.erro > 0 ? "info" : "success";
    r.mensagem = comum::agruparMilhares(contagem.ok) + " importado(s), " +
                 comum::agruparMilhares(contagem.erro) + " erro(s)";
  }
  return r;
}

ContinuacaoJob::ContinuacaoJob(banco::Banco& banco, const api::ClienteApi& cliente,
                               const catalogo::Catalogo& catalogo, std::int64_t jobId,
                               CallbacksMotor callbacks)
    : m_banco(banco),
      m_cliente(cliente),
      m_catalogo(catalogo),
      m_jobId(jobId),
      m_callbacks(std::move(callbacks)) {}

ContinuacaoJob::~ContinuacaoJob() = default;

void ContinuacaoJob::solicitarPausa() {
  m_pausa = true;
  std::lock_guard trava(m_mutex);
  if (m_motor) m_motor->solicitarPausa();
}

ResultadoContinuacao ContinuacaoJob::executar() {
  const auto job = banco::buscarJob(m_banco, m_jobId);
  if (!job) throw std::runtime_error("Importação #" + std::to_string(m_jobId) + " não encontrada.");
  // A job still being prepared has only part of its rows: sending them would import part of
  // the file as if it were whole.
  if (job->status == banco::StatusJob::Validando)
    throw std::runtime_error("O job " + std::to_string(m_jobId) +
                             " não terminou a preparação; importe o arquivo novamente.");
  try {
    OpcoesMotorJob opcoes;
    opcoes.chavesPendentes = banco::listarChavesPendentes(m_banco, m_jobId);
    // The engine clears its pause flag when it starts: a pause asked in between is asked
    // again at the next progress.
    opcoes.callbacks.onProgresso = [this](const ProgressoMotor& p) {
      if (m_pausa.load()) {
        std::lock_guard trava(m_mutex);
        if (m_motor) m_motor->solicitarPausa();
      }
      if (m_callbacks.onProgresso) m_callbacks.onProgresso(p);
    };
    opcoes.callbacks.onErro = m_callbacks.onErro;
    auto motor = motorParaJob(*job, m_catalogo, m_banco, m_cliente, std::move(opcoes));
    {
      std::lock_guard trava(m_mutex);
      m_motor = std::move(motor);
    }
    if (m_pausa.load()) {
      banco::marcarJobPausado(m_banco, m_jobId);
      return resumoContinuacao(banco::contarLinhas(m_banco, m_jobId), banco::StatusJob::Pausado);
    }
    const banco::ContagemLinhas c = m_motor->executar();
    return resumoContinuacao(c, m_motor->getEstado().value_or(banco::StatusJob::Concluido));
  } catch (...) {
    try {
      banco::marcarJobPausado(m_banco, m_jobId);
    } catch (...) {
      // The store itself failed: the first failure is the one to show.
    }
    throw;
  }
}

}  // namespace quarvo::execucao
