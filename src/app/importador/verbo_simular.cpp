// importador simular --destino CHAVE --arquivo CAMINHO [--config CONFIG.json] [--turma ID]
// [reading options as for ler] [--limite N]: builds the import as the wizard would (the
// config's mappings, or the automatic ones with learned aliases and default chains), simulates
// the whole file and prints one JSON object {"mapeamentos": [...], "resultado": {...}}.
// A usage error exits with 2; a reading, store or configuration failure goes to standard error
// with exit code 1.
#include <cstdio>
#include <iostream>
#include <string>
#include <vector>

#include "entrada_importacao.h"
#include "nucleo/validacao/simulacao.h"
#include "verbos.h"

namespace quarvo::cli {

int verboSimular(const std::vector<std::string>& argumentos) {
  using Json = nlohmann::ordered_json;
  PedidoImportacao pedido;
  validacao::OpcoesSimulacao opcoes;
  try {
    pedido = lerPedidoImportacao(argumentos, [&](const std::vector<std::string>& args, std::size_t& i) {
      if (nomeDaOpcao(args[i]) != "--limite") return false;
      opcoes.limite = inteiroOpcao("--limite", lerArgumento(args, i, true).valor, 1);
      return true;
    });
  } catch (const ErroUso& e) {
    std::cerr << e.what() << "\nUso: importador simular " << kUsoImportacao << ' ' << kUsoOpcoesLeitura
              << " [--limite N]\n";
    return 2;
  }
  try {
    const EntradaImportacao entrada = prepararEntrada(pedido);
    const validacao::ResultadoSimulacao r =
        validacao::simularImportacao(entrada.origem(), entrada.contexto, opcoes);
    Json saida = Json::object();
    saida["mapeamentos"] = mapeamento::mapeamentosParaJson(entrada.estado->mapeamentos());
    saida["resultado"] = validacao::resultadoSimulacaoParaJson(r);
    const std::string texto = saida.dump(-1, ' ', false, Json::error_handler_t::replace) + "\n";
    std::fwrite(texto.data(), 1, texto.size(), stdout);
    std::fflush(stdout);
    return 0;
  } catch (const ErroUso& e) {
    std::cerr << e.what() << '\n';
    return 2;
  } catch (const std::exception& e) {
    std::cerr << e.what() << '\n';
    return 1;
  }
}

}  // namespace quarvo::cli
