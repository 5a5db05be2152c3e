// importador ler --arquivo CAMINHO [...]: opens a source as the source step does (format from
// the name, detection, options given override what it detects), reads it through lerBloco and
// prints one JSON object: config, info, cabecalhos and linhas (or contagem with --contar).
// A reader's error goes to standard error with exit code 1; a usage error exits with 2.
#include <charconv>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <limits>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "entrada_importacao.h"
#include "nucleo/leitura/config_origem_json.h"
#include "nucleo/leitura/origem.h"
#include "verbos.h"

namespace quarvo::cli {

namespace {

using leitura::ConfigOrigem;
using Json = nlohmann::ordered_json;

struct PedidoLer {
  OpcoesLeitura leitura;  // the file and only the reading options given
  std::size_t inicio = 0;
  std::optional<std::size_t> quantidade;
  std::size_t bloco = 1000;
  bool contar = false;
};

// This verb's own options, beside the shared reading options: name, whether it takes a value,
// and what it sets.
struct Opcao {
  const char* nome;
  bool temValor;
  std::function<void(PedidoLer&, const std::string&)> aplicar;
};

const std::vector<Opcao>& opcoes() {
  static const std::vector<Opcao> lista = {
      {"--inicio", true,
       [](PedidoLer& p, const std::string& v) {
         p.inicio = static_cast<std::size_t>(inteiroOpcao("--inicio", v, 0));
       }},
      {"--quantidade", true,
       [](PedidoLer& p, const std::string& v) {
         p.quantidade = static_cast<std::size_t>(inteiroOpcao("--quantidade", v, 0));
       }},
      {"--bloco", true,
       [](PedidoLer& p, const std::string& v) {
         p.bloco = static_cast<std::size_t>(inteiroOpcao("--bloco", v, 1));
       }},
      {"--contar", false, [](PedidoLer& p, const std::string&) { p.contar = true; }},
  };
  return lista;
}

PedidoLer lerArgumentos(const std::vector<std::string>& args) {
  PedidoLer p;
  for (std::size_t i = 0; i < args.size(); ++i) {
    if (lerOpcaoLeitura(args, i, p.leitura)) continue;
    const std::string nome = nomeDaOpcao(args[i]);
    const Opcao* opcao = nullptr;
    for (const auto& o : opcoes())
      if (nome == o.nome) opcao = &o;
    if (!opcao) throw ErroUso("Opção desconhecida: " + args[i]);
    opcao->aplicar(p, lerArgumento(args, i, opcao->temValor).valor);
  }
  if (p.leitura.arquivo.empty()) throw ErroUso("Informe --arquivo CAMINHO");
  return p;
}

std::string json(const Json& j) {
  return j.dump(-1, ' ', false, Json::error_handler_t::replace);
}

}  // namespace

std::string usoLer() {
  return std::string("Uso: importador ler --arquivo CAMINHO ") + kUsoOpcoesLeitura +
         " [--inicio N] [--quantidade N] [--bloco N] [--contar]\n";
}

int verboLer(const std::vector<std::string>& argumentos) {
  PedidoLer pedido;
  try {
    pedido = lerArgumentos(argumentos);
  } catch (const ErroUso& e) {
    std::cerr << e.what() << '\n' << usoLer();
    return 2;
  }
  try {
    const ConfigOrigem config = configEfetiva(pedido.leitura);
    auto origem = leitura::lerOrigem(config);
    const auto inicioSaida = [&] {
      return "{\"config\":" + json(leitura::configOrigemParaJson(config)) +
             ",\"info\":" + json(leitura::infoOrigemParaJson(origem->info()));
    };
    // Counting prints nothing until the rows are read: a streamed source then takes its line
    // count from that same walk instead of a pass of its own.
    std::string saida;
    if (!pedido.contar) {
      saida = inicioSaida() + ",\"cabecalhos\":" + json(origem->cabecalhos()) + ",\"linhas\":[";
      std::fwrite(saida.data(), 1, saida.size(), stdout);
    }
    std::size_t posicao = pedido.inicio;
    std::size_t restantes = pedido.quantidade.value_or(std::numeric_limits<std::size_t>::max());
    std::size_t contagem = 0;
    std::vector<leitura::Linha> bloco;
    while (restantes > 0) {
      origem->lerBloco(posicao, std::min(pedido.bloco, restantes), bloco);
      if (bloco.empty()) break;
      if (!pedido.contar) {
        saida.clear();
        for (const auto& linha : bloco) {
          if (contagem > 0 || &linha != &bloco.front()) saida += ',';
          saida += json(linha);
        }
        std::fwrite(saida.data(), 1, saida.size(), stdout);
      }
      contagem += bloco.size();
      posicao += bloco.size();
      restantes -= bloco.size();
    }
    saida = pedido.contar ? inicioSaida() + ",\"contagem\":" + std::to_string(contagem) + "}\n"
                          : std::string("]}\n");
    std::fwrite(saida.data(), 1, saida.size(), stdout);
    std::fflush(stdout);
    return 0;
  } catch (const std::exception& e) {
    std::fflush(stdout);
    std::cerr << e.what() << '\n';
    return 1;
  }
}

}  // namespace quarvo::cli
