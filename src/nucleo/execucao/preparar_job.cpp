#include "nucleo/execucao/preparar_job.h"

#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

#include "nucleo/banco/jobs.h"
#include "nucleo/banco/linhas_job.h"
#include "nucleo/banco/log_job.h"
#include "nucleo/comum/texto.h"

namespace quarvo::execucao {

namespace {

std::string mensagensDeErro(const validacao::LinhaProcessada& lp) {
  std::string r;
  for (const auto& p : lp.problemas) {
    if (!p.ehErro()) continue;
    if (!r.empty()) r += " | ";
    r += p.mensagem;
  }
  return comum::comprimentoUtf16(r) > 500 ? comum::fatiaUtf16(r, 0, 500) : r;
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
  novo.status = "validando";
  novo.configJson = dados.config.dump();
  novo.usuarioNome = dados.usuarioNome;

  ResultadoPreparacao r;
  r.jobId = banco::inserirJob(banco, novo);

  const validacao::MontagemCompilada montagem(contexto);
  const std::size_t tamanhoBloco = opcoes.bloco == 0 ? 1000 : opcoes.bloco;
  std::unordered_set<std::string> chavesVistas;
  std::vector<leitura::Linha> bloco;
  std::vector<banco::NovaLinha> novas;
  novas.reserve(tamanhoBloco);
  std::size_t inicio = 0;
  bool abortado = false;
  for (;;) {
    if (opcoes.sinal && opcoes.sinal->load()) {
      abortado = true;
      break;
    }
    origem.lerBloco(inicio, tamanhoBloco, bloco);
    if (bloco.empty()) break;
    novas.clear();
    for (std::size_t k = 0; k < bloco.size(); ++k) {
      const auto indice = static_cast<long long>(inicio + k);
      validacao::LinhaProcessada lp = montagem.montar(bloco[k], indice, indice + 2);
      banco::NovaLinha n;
      n.linha = indice + 2;
      if (lp.ignorada) {
        n.status = "ignorado";
        n.estagio = "filtro";
        n.erro = kErroFiltro;
        ++r.ignoradas;
      } else if (lp.chaveDedupe && !chavesVistas.insert(*lp.chaveDedupe).second) {
        n.status = "duplicado";
        n.estagio = "validacao";
        n.erro = kErroRepetidoPlanilha;
        n.chaveDedupe = std::move(lp.chaveDedupe);
      } else if (validacao::temErro(lp)) {
        n.status = "erro";
        n.estagio = lp.estagioErro.value_or("validacao");
        n.erro = mensagensDeErro(lp);
        n.chaveDedupe = std::move(lp.chaveDedupe);
        n.payload = std::move(lp.payload);
        ++r.comErro;
      } else {
        n.status = "pendente";
        n.chaveDedupe = std::move(lp.chaveDedupe);
        n.payload = std::move(lp.payload);
        ++r.prontas;
      }
      novas.push_back(std::move(n));
    }
    banco::inserirLinhas(banco, r.jobId, novas);
    inicio += bloco.size();
    r.total = static_cast<std::int64_t>(inicio);
    if (opcoes.onProgresso) opcoes.onProgresso(r.total, static_cast<std::int64_t>(origem.info().totalLinhas));
  }
  if (abortado) return r;

  banco::atualizarJob(banco, r.jobId, {{"status", "pronto"}, {"total_linhas", r.total}});
  banco::registrarLog(banco, r.jobId, "info",
                      "Preparação concluída: " + std::to_string(r.prontas) + " prontas, " +
                          std::to_string(r.comErro) + " com erro, " + std::to_string(r.ignoradas) +
                          " ignoradas");
  return r;
}

}  // namespace quarvo::execucao
