// importador simular --destino CHAVE --arquivo CAMINHO [--config CONFIG.json | --template
// NOME|ID] [--turma ID] [reading options as for ler] [--limite N] [--comparar] [--erros
// ARQ.xlsx] [--salvar-template NOME]: builds the import as the wizard would (the config's or the
// template's mappings matched by column name, or the automatic ones with learned aliases and
// default chains), simulates the whole file and prints one JSON object {"mapeamentos": [...],
// "resultado": {...}}. --comparar also compares the rows that already exist on the platform
// with what it holds (the signed-in user's session; only for rules that update records) and
// adds "comparacao" to the object; --erros writes the simulation's error workbook to ARQ.xlsx;
// --salvar-template saves the configuration it ran with as a template of this computer. Signed
// in, a destination the platform does not have is refused before the file is read.
// A usage error exits with 2; a reading, store, configuration or file failure goes to standard
// error with exit code 1.
#include <cstdio>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "credenciais_cli.h"
#include "entrada_importacao.h"
#include "host/arquivos.h"
#include "nucleo/banco/banco.h"
#include "nucleo/comum/texto.h"
#include "nucleo/execucao/conferencia.h"
#include "nucleo/shell/execucao_assistente.h"
#include "nucleo/shell/templates_assistente.h"
#include "nucleo/shell/vinculos.h"
#include "nucleo/validacao/relatorio_erros.h"
#include "nucleo/validacao/simulacao.h"
#include "verbos.h"

namespace quarvo::cli {

namespace {

using Json = nlohmann::ordered_json;

constexpr const char* kSemComparacao =
    "A comparação com os registros existentes vale para importações que atualizam registros (regras com "
    "modo \"upsert\" ou \"atualizar\", ou aoDuplicar \"atualizar\") de destinos que consultam registros "
    "existentes e seus valores.";

Json conferenciaParaJson(const execucao::ResultadoConferencia& c) {
  Json j = Json::object();
  j["existentes"] = c.existentes;
  j["comparados"] = c.comparados;
  j["mudariam"] = c.mudariam();
  j["iguais"] = c.iguais();
  Json resumo = Json::array();
  for (const auto& r : c.resumo) resumo.push_back(validacao::resumoMudancaParaJson(r));
  j["resumo"] = std::move(resumo);
  Json registros = Json::array();
  for (const auto& r : c.comparacao) registros.push_back(validacao::comparacaoParaJson(r));
  j["registros"] = std::move(registros);
  return j;
}

}  // namespace

std::string usoSimular() {
  return std::string("Uso: importador simular ") + kUsoImportacao + ' ' + kUsoOpcoesLeitura +
         " [--limite N] [--comparar] [--erros ARQ.xlsx] [--salvar-template NOME]\n";
}

int verboSimular(const std::vector<std::string>& argumentos) {
  PedidoImportacao pedido;
  validacao::OpcoesSimulacao opcoes;
  bool comparar = false;
  std::optional<std::string> arquivoErros;
  std::optional<std::string> salvarComo;
  try {
    pedido = lerPedidoImportacao(argumentos, [&](const std::vector<std::string>& args, std::size_t& i) {
      const std::string nome = nomeDaOpcao(args[i]);
      if (nome == "--limite") {
        opcoes.limite = inteiroOpcao("--limite", lerArgumento(args, i, true).valor, 1);
      } else if (nome == "--comparar") {
        lerArgumento(args, i, false);
        comparar = true;
      } else if (nome == "--salvar-template") {
        salvarComo = lerArgumento(args, i, true).valor;
        if (comum::aparar(*salvarComo).empty()) throw ErroUso("Informe o nome de --salvar-template");
      } else if (nome == "--erros") {
        arquivoErros = lerArgumento(args, i, true).valor;
        if (arquivoErros->empty()) throw ErroUso("Informe o arquivo de --erros");
      } else {
        return false;
      }
      return true;
    });
  } catch (const ErroUso& e) {
    std::cerr << e.what() << '\n' << usoSimular();
    return 2;
  }
  try {
    // Credentials before the whole simulation: a missing sign-in should not cost a file pass.
    api::ClienteApi* cliente = comparar ? &clienteAutenticado() : nullptr;
    // Signed in, a destination the platform does not have is refused as the window refuses it.
    pedido.plataforma = cliente ? cliente : clienteSeHouverSessao();
    EntradaImportacao entrada = prepararEntrada(pedido);
    const shell::Regras& regras = entrada.estado->regras();
    if (comparar && !execucao::comparacaoDisponivel(entrada.destino(), regras.modo, regras.aoDuplicar))
      throw ErroUso(kSemComparacao);
    // Signed in, values are linked to the platform's records as in the window; without a
    // session the simulation runs offline and lists them as unlinked.
    if (pedido.plataforma) shell::vincularPelaPlataforma(*entrada.estado, *pedido.plataforma);
    const validacao::ResultadoSimulacao r =
        shell::simularRetrato(*shell::retratoImportacao(*entrada.estado), opcoes);
    Json saida = Json::object();
    saida["mapeamentos"] = mapeamento::mapeamentosParaJson(entrada.estado->mapeamentos());
    saida["resultado"] = validacao::resultadoSimulacaoParaJson(r);
    if (cliente) {
      const auto c = execucao::conferirExistentes(
          *cliente, entrada.destino(), r, {regras.camposAtualizaveis, regras.naoSobrescreverComVazio});
      std::cerr << "Já existem no sistema: " << c.existentes << "; registros comparados: " << c.comparados
                << "; mudariam: " << c.mudariam() << "; já iguais: " << c.iguais() << "\n";
      saida["comparacao"] = conferenciaParaJson(c);
    }
    if (arquivoErros) {
      host::arquivoSalvarBytes(*arquivoErros, validacao::relatorioErros(r));
      std::cerr << "Relatório salvo: " << *arquivoErros << "\n";
    }
    if (salvarComo) {
      shell::ImportacaoProvider& estado = *entrada.estado;
      // Another name saves a new template instead of renaming the one applied.
      if (estado.templateNome() != comum::aparar(*salvarComo))
        estado.definirTemplate(std::nullopt, std::nullopt);
      const auto id =
          shell::salvarTemplateAssistente(estado, banco::Banco::local(), *salvarComo, "", std::nullopt);
      std::cerr << "Template salvo: " << *estado.templateNome() << " (#" << id << ")\n";
    }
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
