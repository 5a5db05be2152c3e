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

#include "host/arquivos.h"
#include "nucleo/leitura/config_origem_json.h"
#include "nucleo/leitura/deteccao.h"
#include "nucleo/leitura/formatos.h"
#include "nucleo/leitura/leitor_posicional.h"
#include "nucleo/leitura/origem.h"
#include "verbos.h"

namespace quarvo::cli {

namespace {

using leitura::ConfigOrigem;
using Json = nlohmann::ordered_json;

struct PedidoLer {
  std::string arquivo;
  ConfigOrigem opcoes;                // only what was given; laid over the detected settings
  std::optional<std::string> layout;  // path of a layout JSON file
  std::size_t inicio = 0;
  std::optional<std::size_t> quantidade;
  std::size_t bloco = 1000;
  bool contar = false;
};

struct ErroUso : std::runtime_error {
  using std::runtime_error::runtime_error;
};

std::int64_t inteiro(const std::string& opcao, const std::string& v, std::int64_t minimo) {
  std::int64_t n = 0;
  const auto r = std::from_chars(v.data(), v.data() + v.size(), n);
  if (r.ec != std::errc() || r.ptr != v.data() + v.size() || n < minimo)
    throw ErroUso("Valor inválido para " + opcao + ": " + v);
  return n;
}

std::string delimitador(const std::string& v) {
  if (v == "\\t" || v == "tab" || v == "Tab") return "\t";
  return v;
}

// One entry per option: its name, whether it takes a value, and what it sets.
struct Opcao {
  const char* nome;
  bool temValor;
  std::function<void(PedidoLer&, const std::string&)> aplicar;
};

const std::vector<Opcao>& opcoes() {
  static const std::vector<Opcao> lista = {
      {"--arquivo", true, [](PedidoLer& p, const std::string& v) { p.arquivo = v; }},
      {"--formato", true, [](PedidoLer& p, const std::string& v) { p.opcoes.formato = v; }},
      {"--encoding", true, [](PedidoLer& p, const std::string& v) { p.opcoes.encoding = v; }},
      {"--delimitador", true,
       [](PedidoLer& p, const std::string& v) { p.opcoes.delimitador = delimitador(v); }},
      {"--linha-cabecalho", true,
       [](PedidoLer& p, const std::string& v) {
         p.opcoes.linhaCabecalho = inteiro("--linha-cabecalho", v, 0);
       }},
      {"--pular-apos", true,
       [](PedidoLer& p, const std::string& v) { p.opcoes.pularApos = inteiro("--pular-apos", v, 0); }},
      {"--pular-fim", true,
       [](PedidoLer& p, const std::string& v) { p.opcoes.pularFim = inteiro("--pular-fim", v, 0); }},
      {"--caminho-array", true, [](PedidoLer& p, const std::string& v) { p.opcoes.caminhoArray = v; }},
      {"--aba", true, [](PedidoLer& p, const std::string& v) { p.opcoes.aba = v; }},
      {"--intervalo", true, [](PedidoLer& p, const std::string& v) { p.opcoes.intervalo = v; }},
      {"--layout", true, [](PedidoLer& p, const std::string& v) { p.layout = v; }},
      {"--inicio", true,
       [](PedidoLer& p, const std::string& v) {
         p.inicio = static_cast<std::size_t>(inteiro("--inicio", v, 0));
       }},
      {"--quantidade", true,
       [](PedidoLer& p, const std::string& v) {
         p.quantidade = static_cast<std::size_t>(inteiro("--quantidade", v, 0));
       }},
      {"--bloco", true,
       [](PedidoLer& p, const std::string& v) {
         p.bloco = static_cast<std::size_t>(inteiro("--bloco", v, 1));
       }},
      {"--contar", false, [](PedidoLer& p, const std::string&) { p.contar = true; }},
  };
  return lista;
}

PedidoLer lerArgumentos(const std::vector<std::string>& args) {
  PedidoLer p;
  for (std::size_t i = 0; i < args.size(); ++i) {
    std::string nome = args[i];
    std::optional<std::string> valor;
    if (const auto igual = nome.find('='); nome.rfind("--", 0) == 0 && igual != std::string::npos) {
      valor = nome.substr(igual + 1);
      nome.resize(igual);
    }
    const Opcao* opcao = nullptr;
    for (const auto& o : opcoes())
      if (nome == o.nome) opcao = &o;
    if (!opcao) throw ErroUso("Opção desconhecida: " + args[i]);
    if (opcao->temValor && !valor) {
      if (i + 1 >= args.size()) throw ErroUso("Falta o valor de " + nome);
      valor = args[++i];
    }
    opcao->aplicar(p, valor.value_or(""));
  }
  if (p.arquivo.empty()) throw ErroUso("Informe --arquivo CAMINHO");
  return p;
}

// A layout file: an array of fields, or an object with colunasPosicionais (and optionally
// filtroRegistro).
void aplicarLayout(const std::string& caminho, ConfigOrigem& config) {
  std::ifstream f(caminho, std::ios::binary);
  if (!f) throw leitura::ErroLeitura("Não foi possível abrir o layout: " + caminho);
  std::stringstream ss;
  ss << f.rdbuf();
  Json j;
  try {
    j = Json::parse(ss.str());
  } catch (const std::exception& e) {
    throw leitura::ErroLeitura(std::string("Layout inválido: ") + e.what());
  }
  if (j.is_array()) {
    config.colunasPosicionais = leitura::layoutDeJson(j);
  } else {
    const auto parcial = leitura::configOrigemDeJson(j);
    if (parcial.colunasPosicionais) config.colunasPosicionais = parcial.colunasPosicionais;
    if (parcial.filtroRegistro) config.filtroRegistro = parcial.filtroRegistro;
  }
}

// The settings a file choice makes: format from the name, detection merged over them, then
// the options given on top.
ConfigOrigem configEfetiva(const PedidoLer& p) {
  // The size as the file information gives it, without its line count (a whole pass over the
  // file that opening the source makes anyway); the host call still words a missing file.
  std::error_code erro;
  const auto tamanho = std::filesystem::file_size(p.arquivo, erro);
  if (erro) host::arquivoInfo(p.arquivo, std::nullopt);
  ConfigOrigem base;
  base.nome = leitura::nomeDoCaminho(p.arquivo);
  base.formato = p.opcoes.formato.empty() ? leitura::formatoPorExtensao(*base.nome) : p.opcoes.formato;
  base.caminho = p.arquivo;
  base.tamanho = erro ? 0 : static_cast<std::uint64_t>(tamanho);
  base.linhaCabecalho = 1;
  base.ignorarVazias = true;
  ConfigOrigem config = leitura::mesclarConfigOrigem(base, leitura::detectarConfigOrigem(base));
  config = leitura::mesclarConfigOrigem(config, p.opcoes);
  if (p.layout) aplicarLayout(*p.layout, config);
  // A fixed-width source without a layout gets the suggested one, as the source step does.
  if (config.formato == "txt_posicional" &&
      (!config.colunasPosicionais || config.colunasPosicionais->empty())) {
    const auto amostra = leitura::amostraDeLinhas(config);
    if (!amostra.empty()) config.colunasPosicionais = leitura::sugerirLayout(amostra);
  }
  return config;
}

std::string json(const Json& j) {
  return j.dump(-1, ' ', false, Json::error_handler_t::replace);
}

}  // namespace

int verboLer(const std::vector<std::string>& argumentos) {
  PedidoLer pedido;
  try {
    pedido = lerArgumentos(argumentos);
  } catch (const ErroUso& e) {
    std::cerr
        << e.what()
        << "\nUso: importador ler --arquivo CAMINHO [--formato F] [--encoding E] "
           "[--delimitador D] [--linha-cabecalho N] [--pular-apos N] [--pular-fim N] [--caminho-array P] "
           "[--layout LAYOUT.json] [--inicio N] [--quantidade N] [--bloco N] [--contar]\n";
    return 2;
  }
  try {
    const ConfigOrigem config = configEfetiva(pedido);
    auto origem = leitura::lerOrigem(config);
    std::string saida = "{\"config\":" + json(leitura::configOrigemParaJson(config)) +
                        ",\"info\":" + json(leitura::infoOrigemParaJson(origem->info()));
    if (!pedido.contar) saida += ",\"cabecalhos\":" + json(origem->cabecalhos()) + ",\"linhas\":[";
    std::fwrite(saida.data(), 1, saida.size(), stdout);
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
    saida = pedido.contar ? ",\"contagem\":" + std::to_string(contagem) + "}\n" : std::string("]}\n");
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
