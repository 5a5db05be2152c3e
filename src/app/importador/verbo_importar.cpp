// importador importar --destino CHAVE --arquivo CAMINHO [--config CONFIG.json | --template
// NOME|ID] [--turma ID] [reading options as for ler]: builds the import as the wizard would
// (a destination the platform does not have is refused first), prepares the job in the local store and sends
// it to the build's platform. Progress goes to standard error, the final counts (ContagemLinhas) as JSON to
// standard output. Exit 0 when no row ended in error, 1 otherwise or on a failure, 2 for a usage error. With
// --conciliacao ID the prepared job is added to that reconciliation area as a load instead of being sent
// ({"conciliacao_id", "job_id", ...} on standard output, exit 0).
#include <iostream>
#include <string>
#include <vector>

#include "credenciais_cli.h"
#include "entrada_importacao.h"
#include "execucao_cli.h"
#include "nucleo/banco/banco.h"
#include "nucleo/execucao/conciliacao.h"
#include "nucleo/execucao/preparar_job.h"
#include "nucleo/shell/execucao_assistente.h"
#include "nucleo/shell/vinculos.h"
#include "verbos.h"

namespace quarvo::cli {

std::string usoImportar() {
  return std::string("Uso: importador importar ") + kUsoImportacao + ' ' + kUsoOpcoesLeitura +
         " [--conciliacao ID]\n";
}

int verboImportar(const std::vector<std::string>& argumentos) {
  PedidoImportacao pedido;
  std::optional<std::int64_t> conciliacao;
  try {
    pedido = lerPedidoImportacao(argumentos, [&](const std::vector<std::string>& args, std::size_t& i) {
      if (nomeDaOpcao(args[i]) != "--conciliacao") return false;
      conciliacao = inteiroOpcao("--conciliacao", lerArgumento(args, i, true).valor, 1);
      return true;
    });
  } catch (const ErroUso& e) {
    std::cerr << e.what() << '\n' << usoImportar();
    return 2;
  }
  try {
    // Credentials first: a missing sign-in should not cost a whole preparation.
    CredenciaisCli credenciais;
    api::ClienteApi& cliente = clienteAutenticado(&credenciais);
    if (conciliacao) execucao::exigirConciliacaoAberta(banco::Banco::local(), *conciliacao);
    pedido.plataforma = &cliente;
    EntradaImportacao entrada = prepararEntrada(pedido);
    shell::vincularPelaPlataforma(*entrada.estado, cliente);
    const auto retrato = shell::retratoImportacao(*entrada.estado);

    execucao::OpcoesPreparacao opcoes;
    std::int64_t ultimo = 0;
    opcoes.onProgresso = [&](std::int64_t feitas, std::int64_t total) {
      if (feitas - ultimo < 50000) return;
      ultimo = feitas;
      std::cerr << "preparando: " << feitas << "/" << total << " linhas\n";
    };
    banco::Banco& banco = banco::Banco::local();
    const auto r = shell::prepararExecucao(
        banco, *retrato, std::nullopt,
        shell::AutorJob{credenciais.tenantId, credenciais.tenantNome, credenciais.usuarioNome}, opcoes);
    retrato->origem->fechar();
    std::cerr << "Job " << r.jobId << " preparado: " << r.prontas << " prontas, " << r.comErro
              << " com erro, " << r.ignoradas << " ignoradas\n";
    if (conciliacao) {
      execucao::adicionarCargaConciliacao(banco, *conciliacao, r.jobId);
      std::cout << nlohmann::ordered_json{{"conciliacao_id", *conciliacao},
                                          {"job_id", r.jobId},
                                          {"total", r.total},
                                          {"prontas", r.prontas},
                                          {"comErro", r.comErro},
                                          {"ignoradas", r.ignoradas}}
                       .dump()
                << "\n";
      return 0;
    }
    const int codigo = executarJobCli(banco, cliente, r.jobId, true);  // prepared errors count too
    return codigo;
  } catch (const ErroUso& e) {
    std::cerr << e.what() << '\n';
    return 2;
  } catch (const std::exception& e) {
    std::cerr << e.what() << '\n';
    return 1;
  }
}

}  // namespace quarvo::cli
