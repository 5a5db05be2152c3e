/*
 * Turns the arguments of an import verb into a provider that is ready to run, with destination,
 * source and mapping set. Parsing first collects a request without touching any file; preparing
 * then merges it with a saved template or a configuration file, settles the destination, opens the
 * source and maps its columns. Argument readers share an index that they advance past each value
 * they take, so they must be called from one loop over the same vector. Misuse is reported by
 * throwing ErroUso.
 */
#include "entrada_importacao.h"

#include <charconv>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>

#include "nucleo/api/catalogo_servidor.h"
#include "nucleo/banco/banco.h"
#include "nucleo/leitura/config_origem_json.h"
#include "nucleo/shell/fluxo_importacao.h"
#include "nucleo/shell/templates_assistente.h"

namespace quarvo::cli {

using leitura::ConfigOrigem;
using Json = nlohmann::ordered_json;

namespace {

// A shell passes \t as two characters, a backslash and a t, so that spelling and the word tab
// become a real tab; other text is kept as typed.
std::string delimitador(const std::string& v) {
  if (v == "\\t" || v == "tab" || v == "Tab") return "\t";
  return v;
}

struct OpcaoLeitura {
  const char* nome;
  void (*aplicar)(OpcoesLeitura&, const std::string&);
};

// Each entry takes a value, since lerOpcaoLeitura asks for one whatever the option. Adding a
// reading option needs only a new entry here; the lambdas capture nothing, which lets them convert
// to plain function pointers.
constexpr OpcaoLeitura kOpcoesLeitura[] = {
    {"--arquivo", [](OpcoesLeitura& o, const std::string& v) { o.arquivo = v; }},
    {"--formato", [](OpcoesLeitura& o, const std::string& v) { o.opcoes.formato = v; }},
    {"--encoding", [](OpcoesLeitura& o, const std::string& v) { o.opcoes.encoding = v; }},
    {"--delimitador", [](OpcoesLeitura& o, const std::string& v) { o.opcoes.delimitador = delimitador(v); }},
    {"--linha-cabecalho",
     [](OpcoesLeitura& o, const std::string& v) {
       o.opcoes.linhaCabecalho = inteiroOpcao("--linha-cabecalho", v, 0);
     }},
    {"--pular-apos",
     [](OpcoesLeitura& o, const std::string& v) { o.opcoes.pularApos = inteiroOpcao("--pular-apos", v, 0); }},
    {"--pular-fim",
     [](OpcoesLeitura& o, const std::string& v) { o.opcoes.pularFim = inteiroOpcao("--pular-fim", v, 0); }},
    {"--caminho-array", [](OpcoesLeitura& o, const std::string& v) { o.opcoes.caminhoArray = v; }},
    {"--aba", [](OpcoesLeitura& o, const std::string& v) { o.opcoes.aba = v; }},
    {"--intervalo", [](OpcoesLeitura& o, const std::string& v) { o.opcoes.intervalo = v; }},
    {"--layout", [](OpcoesLeitura& o, const std::string& v) { o.layout = v; }},
};

std::string lerArquivoTexto(const std::string& caminho, const char* oque) {
  std::ifstream f(caminho, std::ios::binary);
  if (!f) throw ErroUso(std::string("Não foi possível abrir ") + oque + ": " + caminho);
  std::stringstream ss;
  ss << f.rdbuf();
  return ss.str();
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
    // Only what the layout object holds replaces the current settings; its other reading options
    // are ignored.
    if (parcial.colunasPosicionais) config.colunasPosicionais = parcial.colunasPosicionais;
    if (parcial.filtroRegistro) config.filtroRegistro = parcial.filtroRegistro;
  }
}

}  // namespace

// Rejects trailing characters, overflow and values below `minimo`: with a minimum of 0, "3" passes
// while "3x" and "-1" throw ErroUso naming the option.
std::int64_t inteiroOpcao(const std::string& opcao, const std::string& v, std::int64_t minimo) {
  std::int64_t n = 0;
  const auto r = std::from_chars(v.data(), v.data() + v.size(), n);
  if (r.ec != std::errc() || r.ptr != v.data() + v.size() || n < minimo)
    throw ErroUso("Valor inválido para " + opcao + ": " + v);
  return n;
}

// Cuts at the first equals sign, so "--delimitador==" names --delimitador and leaves "=" as its
// value. Text that doesn't start with two dashes is returned whole.
std::string nomeDaOpcao(const std::string& arg) {
  if (arg.rfind("--", 0) == 0)
    if (const auto igual = arg.find('='); igual != std::string::npos) return arg.substr(0, igual);
  return arg;
}

// On return `i` stands on the last argument consumed, and the caller's ++i moves to the next
// option. For {"--aba", "Dados"} at 0 the value is "Dados" and `i` becomes 1; for "--aba=Dados" it
// stays 0.
ArgumentoLido lerArgumento(const std::vector<std::string>& args, std::size_t& i, bool temValor) {
  ArgumentoLido a;
  a.nome = nomeDaOpcao(args[i]);
  // Comparing lengths rather than testing the value keeps "--aba=" as an explicit empty value,
  // instead of swallowing the next argument.
  const bool comIgual = a.nome.size() < args[i].size();
  if (comIgual) a.valor = args[i].substr(a.nome.size() + 1);
  if (temValor && !comIgual) {
    if (i + 1 >= args.size()) throw ErroUso("Falta o valor de " + a.nome);
    a.valor = args[++i];
  }
  return a;
}

// Returns false with `i` unmoved when the option isn't a reading one, so the caller can offer the
// same argument elsewhere.
bool lerOpcaoLeitura(const std::vector<std::string>& args, std::size_t& i, OpcoesLeitura& destino) {
  const std::string nome = nomeDaOpcao(args[i]);
  for (const auto& o : kOpcoesLeitura) {
    if (nome != o.nome) continue;
    o.aplicar(destino, lerArgumento(args, i, true).valor);
    return true;
  }
  return false;
}

ConfigOrigem configEfetiva(const OpcoesLeitura& p, const ConfigOrigem* modelo) {
  // Works on a copy, leaving the request as parsed. The layout file is applied to it before the
  // merge with `modelo`, so its columns count as options given on the command line.
  ConfigOrigem opcoes = p.opcoes;
  if (p.layout) aplicarLayout(*p.layout, opcoes);
  return shell::configSemPassoOrigem(p.arquivo, opcoes, modelo);
}

PedidoImportacao lerPedidoImportacao(const std::vector<std::string>& args, const OpcaoExtra& extra) {
  PedidoImportacao p;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string nome = nomeDaOpcao(args[i]);
    if (nome == "--destino") {
      p.destino = lerArgumento(args, i, true).valor;
    } else if (nome == "--config") {
      p.config = lerArgumento(args, i, true).valor;
    } else if (nome == "--template") {
      p.modelo = lerArgumento(args, i, true).valor;
    } else if (nome == "--turma") {
      // Class ids start at 1; 0 and negative numbers are refused.
      p.turma = inteiroOpcao("--turma", lerArgumento(args, i, true).valor, 1);
    } else if (!lerOpcaoLeitura(args, i, p.leitura) && !(extra && extra(args, i))) {
      throw ErroUso("Opção desconhecida: " + args[i]);
    }
  }
  // Checked after the loop so that options may come in any order.
  if (p.leitura.arquivo.empty()) throw ErroUso("Informe --arquivo CAMINHO");
  if (p.config && p.modelo) throw ErroUso("Use --config ou --template, não os dois");
  return p;
}

EntradaImportacao prepararEntrada(const PedidoImportacao& pedido) {
  EntradaImportacao e;
  e.estado = std::make_unique<shell::ImportacaoProvider>();
  shell::ImportacaoProvider& estado = *e.estado;

  shell::ConfigImportacaoLida config;
  std::optional<banco::Template> modelo;
  if (pedido.modelo) {
    modelo = shell::buscarTemplate(banco::Banco::local(), *pedido.modelo);
    if (!modelo) throw ErroUso("Template não encontrado: " + *pedido.modelo);
    // Its reading options are taken as --config's are: here no source step lets the user
    // correct them by eye.
    config = shell::lerConfigImportacao(Json::parse(modelo->configJson, nullptr, false));
    // The template's own destination replaces whatever its JSON named, and then goes through the
    // same conflict check as a configuration's.
    config.destino = modelo->destino;
  } else if (pedido.config) {
    const Json j = Json::parse(lerArquivoTexto(*pedido.config, "a configuração"), nullptr, false);
    // Text that isn't JSON parses to a discarded value, which is not an object either, so this one
    // test covers both cases.
    if (!j.is_object()) throw ErroUso("Configuração inválida (esperado um objeto JSON): " + *pedido.config);
    config = shell::lerConfigImportacao(j);
  }

  // --destino may be left out when the configuration names a destination. If both are given they
  // must agree: "formandos" against another key throws rather than letting one win silently.
  std::string chave = pedido.destino.value_or("");
  if (config.destino) {
    if (chave.empty())
      chave = *config.destino;
    else if (chave != *config.destino)
      throw ErroUso("O destino da configuração (" + *config.destino + ") difere de --destino " + chave);
  }
  if (chave.empty()) throw ErroUso("Informe --destino CHAVE");
  const catalogo::Destino* destino = catalogo::destinoPorChave(estado.catalogo(), chave);
  if (!destino && modelo) throw ErroUso(shell::mensagemTemplateForaDoCatalogo(*modelo));
  if (!destino) throw ErroUso("Destino desconhecido: " + chave);
  // The server's catalogue is consulted only when the request carries a client; without one, the
  // local catalogue alone decides. Asking here refuses an unavailable destination before the
  // source is opened.
  if (pedido.plataforma &&
      api::destinosIndisponiveis(api::consultarCatalogoServidor(*pedido.plataforma)).contains(chave))
    throw ErroUso(std::string(api::kDestinoIndisponivel));

  // The wizard's road: destination (with the configuration as a template), class, file, source,
  // the mapping made on entering the mapping step.
  if (modelo) {
    if (!shell::aplicarTemplate(estado, *modelo, banco::Banco::local()))
      throw ErroUso(shell::mensagemTemplateForaDoCatalogo(*modelo));
  } else {
    shell::aplicarConfiguracao(estado, *destino, config, std::nullopt, std::nullopt);
  }
  // The class must be set before the step is checked, because motivoBloqueio judges the state as
  // it stands at that moment.
  if (pedido.turma) estado.definirTurma(*pedido.turma, std::nullopt);
  if (auto motivo = estado.motivoBloqueio(shell::ChavePasso::Destino)) throw ErroUso(*motivo);

  // The pointer refers into the local `config`, which outlives the call; null means there are no
  // saved reading options to merge.
  ConfigOrigem configOrigem = configEfetiva(pedido.leitura, config.origem ? &*config.origem : nullptr);
  shell::OrigemAberta aberta = shell::abrirOrigem(configOrigem);
  // The source has to be opened before this line, since the settings it was opened with are moved
  // into the provider here.
  shell::definirOrigem(estado, std::move(configOrigem), std::move(aberta));
  const shell::MapeamentoInicial inicial = shell::mapearAoAbrir(estado, banco::Banco::local());
  // Template columns not found in this file only cause a warning; it goes to standard error, apart
  // from the verb's normal output, and the import carries on.
  if (inicial.doTemplate && inicial.semColuna > 0) std::cerr << *inicial.mensagem << "\n";
  return e;
}

}  // namespace quarvo::cli
