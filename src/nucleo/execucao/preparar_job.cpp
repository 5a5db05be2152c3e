#include "nucleo/execucao/preparar_job.h"

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_set>
#include <utility>
#include <vector>

#include "nucleo/banco/andamento.h"
#include "nucleo/banco/cache_ampliado.h"
#include "nucleo/banco/jobs.h"
#include "nucleo/banco/linhas_job.h"
#include "nucleo/banco/log_job.h"
#include "nucleo/banco/texto_json.h"
#include "nucleo/comum/texto.h"

namespace quarvo::execucao {

namespace {

// Blocks written in one store transaction (each block still its own all-or-nothing call
// inside it). Committing every block rewrote the pages of the dedupe index touched by it
// (random keys: nearly one page per row) on every commit; grouped, a page dirtied by many
// blocks is written once.
constexpr std::size_t kLinhasPorTransacao = 16'000;
// Assembled blocks waiting to be written; bounds memory whatever the size of the source.
constexpr std::size_t kBlocosEmEspera = 8;

std::string mensagensDeErro(const validacao::LinhaProcessada& lp) {
  std::string r;
  for (const auto& p : lp.problemas) {
    if (!p.ehErro()) continue;
    if (!r.empty()) r += " | ";
    r += p.mensagem;
  }
  return comum::comprimentoUtf16(r) > 500 ? comum::fatiaUtf16(r, 0, 500) : r;
}

struct BlocoMontado {
  std::vector<banco::NovaLinha> linhas;
  std::int64_t prontas = 0;
  std::int64_t comErro = 0;
  std::int64_t ignoradas = 0;
};

// Hands assembled blocks, in source order, from the assembling thread to the writing one.
class Esteira {
 public:
  // Assembling side: waits while the queue is full; false once the writer gave up.
  bool entregar(BlocoMontado bloco) {
    std::unique_lock trava(m_mutex);
    m_espacoLivre.wait(trava, [&] { return m_fila.size() < kBlocosEmEspera || m_desistiu; });
    if (m_desistiu) return false;
    m_fila.push_back(std::move(bloco));
    m_haBloco.notify_one();
    return true;
  }
  // Assembling side: no more blocks; `erro` (may be null) reaches the writer after the blocks
  // delivered before it.
  void encerrar(std::exception_ptr erro) {
    std::lock_guard trava(m_mutex);
    m_fim = true;
    m_erro = std::move(erro);
    m_haBloco.notify_one();
  }
  // Writing side: the next block; false at the end of the source. Rethrows the assembling
  // side's failure once the blocks before it are taken.
  bool receber(BlocoMontado& bloco) {
    std::unique_lock trava(m_mutex);
    m_haBloco.wait(trava, [&] { return !m_fila.empty() || m_fim; });
    if (!m_fila.empty()) {
      bloco = std::move(m_fila.front());
      m_fila.pop_front();
      m_espacoLivre.notify_one();
      return true;
    }
    if (m_erro) std::rethrow_exception(m_erro);
    return false;
  }
  // Writing side: gives back the rows of a written block. The assembling thread frees them
  // (and reuses the storage): memory goes back to the allocator arena it came from, instead
  // of the writer freeing, under that arena's lock, what the other thread allocates.
  void devolver(std::vector<banco::NovaLinha>&& linhas) {
    std::lock_guard trava(m_mutex);
    m_devolvidas.push_back(std::move(linhas));
  }
  // Assembling side: storage for the next block, emptied.
  std::vector<banco::NovaLinha> reaproveitar() {
    std::vector<std::vector<banco::NovaLinha>> devolvidas;
    {
      std::lock_guard trava(m_mutex);
      devolvidas.swap(m_devolvidas);
    }
    std::vector<banco::NovaLinha> r;
    for (auto& d : devolvidas) {
      d.clear();
      if (d.capacity() > r.capacity()) r.swap(d);
    }
    return r;
  }
  // Writing side: stops the assembling side at its next delivery.
  void desistir() {
    std::lock_guard trava(m_mutex);
    m_desistiu = true;
    m_espacoLivre.notify_all();
  }

 private:
  std::mutex m_mutex;
  std::condition_variable m_haBloco;
  std::condition_variable m_espacoLivre;
  std::deque<BlocoMontado> m_fila;
  std::vector<std::vector<banco::NovaLinha>> m_devolvidas;
  bool m_fim = false;
  bool m_desistiu = false;
  std::exception_ptr m_erro;
};

// Reads and assembles the whole source block by block, classifying each row, on its own
// thread; stops when the writer gives up.
void montarBlocos(leitura::Origem& origem, const validacao::ContextoMontagem& contexto,
                  std::size_t tamanhoBloco, Esteira& esteira) {
  try {
    const validacao::MontagemCompilada montagem(contexto);
    std::unordered_set<std::string> chavesVistas;
    // Sized once from the row count the source already knows (growing step by step rehashed
    // every key seen so far each time); bounded, as a spreadsheet's count may be an estimate.
    chavesVistas.reserve(std::min<std::uint64_t>(origem.info().totalLinhas, 4'000'000));
    std::vector<leitura::Linha> lidas;
    std::size_t inicio = 0;
    for (;;) {
      origem.lerBloco(inicio, tamanhoBloco, lidas);
      if (lidas.empty()) break;
      BlocoMontado b;
      b.linhas = esteira.reaproveitar();
      b.linhas.reserve(lidas.size());
      for (std::size_t k = 0; k < lidas.size(); ++k) {
        const auto indice = static_cast<long long>(inicio + k);
        validacao::LinhaProcessada lp = montagem.montar(lidas[k], indice, indice + 2);
        banco::NovaLinha n;
        n.linha = indice + 2;
        if (lp.ignorada) {
          n.status = banco::StatusLinha::Ignorado;
          n.estagio = "filtro";
          n.erro = kErroFiltro;
          ++b.ignoradas;
        } else if (lp.chaveDedupe && !chavesVistas.insert(*lp.chaveDedupe).second) {
          n.status = banco::StatusLinha::Duplicado;
          n.estagio = "validacao";
          n.erro = kErroRepetidoPlanilha;
          n.chaveDedupe = std::move(lp.chaveDedupe);
        } else if (validacao::temErro(lp)) {
          n.status = banco::StatusLinha::Erro;
          n.estagio = lp.estagioErro.value_or("validacao");
          n.erro = mensagensDeErro(lp);
          n.chaveDedupe = std::move(lp.chaveDedupe);
          n.payloadTexto = banco::textoJson(lp.payload);
          ++b.comErro;
        } else {
          n.status = banco::StatusLinha::Pendente;
          n.chaveDedupe = std::move(lp.chaveDedupe);
          // Written as text here, while the row is still in cache: the writing thread then
          // copies one string per row, and the row's JSON values are freed warm instead of
          // blocks later, cold, from another thread's leftovers.
          n.payloadTexto = banco::textoJson(lp.payload);
          ++b.prontas;
        }
        b.linhas.push_back(std::move(n));
      }
      inicio += lidas.size();
      if (!esteira.entregar(std::move(b))) break;
    }
    esteira.encerrar(nullptr);
  } catch (...) {
    esteira.encerrar(std::current_exception());
  }
}

}  // namespace

ResultadoPreparacao prepararJob(banco::Banco& banco, leitura::Origem& origem,
                                const validacao::ContextoMontagem& contexto, const DadosJob& dados,
                                const OpcoesPreparacao& opcoes) {
  banco::NovoJob novo;
  novo.templateId = dados.templateId;
  novo.templateNome = dados.templateNome;
  novo.destino = dados.destino;
  novo.destinoNome = dados.destinoNome;
  novo.tenantId = dados.tenantId;
  novo.tenantNome = dados.tenantNome;
  novo.turmaId = dados.turmaId;
  novo.turmaNome = dados.turmaNome;
  novo.ambiente = dados.ambiente;
  novo.arquivoNome = dados.arquivoNome;
  novo.arquivoCaminho = dados.arquivoCaminho;
  novo.arquivoHash = dados.hashArquivo;
  novo.arquivoTamanho = dados.arquivoTamanho;
  novo.totalLinhas = static_cast<std::int64_t>(origem.info().totalLinhas);
  novo.modo = dados.modo;
  novo.status = banco::StatusJob::Validando;
  novo.configJson = dados.config.dump();
  novo.usuarioNome = dados.usuarioNome;

  ResultadoPreparacao r;
  r.jobId = banco::inserirJob(banco, novo);

  // While several blocks share a transaction, the index pages they dirty (random dedupe keys:
  // nearly all of the dedupe index, ~35 MB on a job of 1,000,000 rows) stay in memory until
  // the commit instead of spilling to the log again and again. The connection's own bound
  // comes back afterwards.
  const banco::CacheAmpliado cache(banco);

  // Assembly of the next blocks runs on a second thread while this one writes: the two take
  // about as long, and each row is still written in source order.
  const std::size_t tamanhoBloco = opcoes.bloco == 0 ? 1000 : opcoes.bloco;
  Esteira esteira;
  std::jthread montador([&] { montarBlocos(origem, contexto, tamanhoBloco, esteira); });
  struct Desistencia {
    Esteira& e;
    ~Desistencia() { e.desistir(); }  // before the thread is joined, whatever ends the loop
  } desistencia{esteira};

  const auto abortar = [&] { return opcoes.sinal && opcoes.sinal->load(); };
  bool abortado = false;
  bool fim = false;
  BlocoMontado bloco;
  while (!fim && !abortado) {
    // A failure inside the group keeps the blocks written before it, as when each block was
    // committed on its own: the group is committed up to them and the failure goes on.
    std::exception_ptr falha;
    try {
      banco.emTransacao([&] {
        std::size_t noGrupo = 0;
        try {
          while (noGrupo < kLinhasPorTransacao) {
            if (abortar()) {
              abortado = true;
              return;
            }
            if (!esteira.receber(bloco)) {
              fim = true;
              return;
            }
            banco::inserirLinhas(banco, r.jobId, bloco.linhas);
            noGrupo += bloco.linhas.size();
            r.total += static_cast<std::int64_t>(bloco.linhas.size());
            r.prontas += bloco.prontas;
            r.comErro += bloco.comErro;
            r.ignoradas += bloco.ignoradas;
            esteira.devolver(std::move(bloco.linhas));
            bloco.linhas = {};
            if (opcoes.onProgresso)
              opcoes.onProgresso(r.total, static_cast<std::int64_t>(origem.info().totalLinhas));
          }
        } catch (...) {
          falha = std::current_exception();
        }
      });
    } catch (...) {
      // The commit itself failed (or the store had already undone the group): the first
      // failure is the one the caller sees.
      if (falha) std::rethrow_exception(falha);
      throw;
    }
    if (falha) std::rethrow_exception(falha);
  }
  if (abortado) return r;

  banco::marcarJobPronto(banco, r.jobId, r.total);
  banco::registrarLog(banco, r.jobId, "info",
                      "Preparação concluída: " + std::to_string(r.prontas) + " prontas, " +
                          std::to_string(r.comErro) + " com erro, " + std::to_string(r.ignoradas) +
                          " ignoradas");
  return r;
}

}  // namespace quarvo::execucao
