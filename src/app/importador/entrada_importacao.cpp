#include "entrada_importacao.h"

#include <charconv>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>

#include "host/arquivos.h"
#include "nucleo/banco/banco.h"
#include "nucleo/leitura/config_origem_json.h"
#include "nucleo/leitura/deteccao.h"
#include "nucleo/leitura/formatos.h"
#include "nucleo/leitura/leitor_posicional.h"
#include "nucleo/shell/templates_assistente.h"
#include "nucleo/validacao/mapeamento_automatico.h"

namespace quarvo::cli {

using leitura::ConfigOrigem;
using Json = nlohmann::ordered_json;

namespace {

// The rows the source step keeps for previews and the mapping suggestions read.
constexpr std::size_t kLinhasAmostra = 200;

std::string delimitador(const std::string& v) {
  if (v == "\\t" || v == "tab" || v == "Tab") return "\t";
  return v;
}

struct OpcaoLeitura {
  const char* nome;
  void (*aplicar)(OpcoesLeitura&, const std::string&);
};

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
    if (parcial.colunasPosicionais) config.colunasPosicionais = parcial.colunasPosicionais;
    if (parcial.filtroRegistro) config.filtroRegistro = parcial.filtroRegistro;
  }
}

}  // namespace

std::int64_t inteiroOpcao(const std::string& opcao, const std::string& v, std::int64_t minimo) {
  std::int64_t n = 0;
  const auto r = std::from_chars(v.data(), v.data() + v.size(), n);
  if (r.ec != std::errc() || r.ptr != v.data() + v.size() || n < minimo)
    throw ErroUso("Valor inválido para " + opcao + ": " + v);
  return n;
}

std::string nomeDaOpcao(const std::string& arg) {
  if (arg.rfind("--", 0) == 0)
    if (const auto igual = arg.find('='); igual != std::string::npos) return arg.substr(0, igual);
  return arg;
}

ArgumentoLido lerArgumento(const std::vector<std::string>& args, std::size_t& i, bool temValor) {
  ArgumentoLido a;
  a.nome = nomeDaOpcao(args[i]);
  const bool comIgual = a.nome.size() < args[i].size();
  if (comIgual) a.valor = args[i].substr(a.nome.size() + 1);
  if (temValor && !comIgual) {
    if (i + 1 >= args.size()) throw ErroUso("Falta o valor de " + a.nome);
    a.valor = args[++i];
  }
  return a;
}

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
  // The size as the file information gives it, without its line count (a whole pass over the
  // file that opening the source makes anyway); the host call still words a missing file.
  std::error_code erro;
  const auto tamanho = std::filesystem::file_size(p.arquivo, erro);
  if (erro) host::arquivoInfo(p.arquivo, std::nullopt);
  ConfigOrigem base;
  base.nome = leitura::nomeDoCaminho(p.arquivo);
  base.formato = !p.opcoes.formato.empty()            ? p.opcoes.formato
                 : modelo && !modelo->formato.empty() ? modelo->formato
                                                      : leitura::formatoPorExtensao(*base.nome);
  base.caminho = p.arquivo;
  base.tamanho = erro ? 0 : static_cast<std::uint64_t>(tamanho);
  base.linhaCabecalho = 1;
  base.ignorarVazias = true;
  ConfigOrigem config = leitura::mesclarConfigOrigem(base, leitura::detectarConfigOrigem(base));
  if (modelo) {
    // Only the reading options travel with a template: the file stays the one given.
    ConfigOrigem leituraModelo = *modelo;
    leituraModelo.caminho.reset();
    leituraModelo.arquivo.reset();
    leituraModelo.nome.reset();
    leituraModelo.tamanho.reset();
    config = leitura::mesclarConfigOrigem(config, leituraModelo);
  }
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

PedidoImportacao lerPedidoImportacao(const std::vector<std::string>& args, const OpcaoExtra& extra) {
  PedidoImportacao p;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string nome = nomeDaOpcao(args[i]);
    if (nome == "--destino") {
      p.destino = lerArgumento(args, i, true).valor;
    } else if (nome == "--config") {
      p.config = lerArgumento(args, i, true).valor;
    } else if (nome == "--turma") {
      p.turma = inteiroOpcao("--turma", lerArgumento(args, i, true).valor, 1);
    } else if (!lerOpcaoLeitura(args, i, p.leitura) && !(extra && extra(args, i))) {
      throw ErroUso("Opção desconhecida: " + args[i]);
    }
  }
  if (p.leitura.arquivo.empty()) throw ErroUso("Informe --arquivo CAMINHO");
  return p;
}

validacao::TabelaLookups tabelaLookups(const shell::Lookups& lookups) {
  validacao::TabelaLookups r;
  for (const auto& [campo, valores] : lookups) {
    auto& t = r[campo];
    for (const auto& [texto, id] : valores) t.emplace(texto, std::to_string(id));
  }
  return r;
}

EntradaImportacao prepararEntrada(const PedidoImportacao& pedido) {
  EntradaImportacao e;
  e.estado = std::make_unique<shell::ImportacaoProvider>();
  shell::ImportacaoProvider& estado = *e.estado;

  Json config = nullptr;
  if (pedido.config) {
    config = Json::parse(lerArquivoTexto(*pedido.config, "a configuração"), nullptr, false);
    if (!config.is_object())
      throw ErroUso("Configuração inválida (esperado um objeto JSON): " + *pedido.config);
  }
  auto membro = [&](const char* chave) -> const Json* {
    if (!config.is_object()) return nullptr;
    const auto it = config.find(chave);
    return it == config.end() || it->is_null() ? nullptr : &*it;
  };

  std::string chave;
  if (pedido.destino) chave = *pedido.destino;
  if (const Json* d = membro("destino"); d && d->is_string()) {
    if (chave.empty())
      chave = d->get<std::string>();
    else if (chave != d->get<std::string>())
      throw ErroUso("O destino da configuração (" + d->get<std::string>() + ") difere de --destino " + chave);
  }
  if (chave.empty()) throw ErroUso("Informe --destino CHAVE");
  const catalogo::Destino* destino = catalogo::destinoPorChave(estado.catalogo(), chave);
  if (!destino) throw ErroUso("Destino desconhecido: " + chave);

  estado.selecionarDestino(*destino);
  if (pedido.turma) estado.definirTurma(*pedido.turma, std::nullopt);
  if (auto motivo = estado.motivoBloqueio("destino")) throw ErroUso(*motivo);

  std::optional<ConfigOrigem> leituraModelo;
  if (const Json* o = membro("origem"); o && o->is_object()) leituraModelo = leitura::configOrigemDeJson(*o);
  const ConfigOrigem configOrigem = configEfetiva(pedido.leitura, leituraModelo ? &*leituraModelo : nullptr);
  std::shared_ptr<leitura::Origem> origem = leitura::lerOrigem(configOrigem);
  estado.setConfigOrigem(configOrigem);
  estado.setOrigem(origem);
  estado.setAmostra(origem->amostra(kLinhasAmostra));

  if (const Json* r = membro("regras"); r && r->is_object())
    estado.setRegras(shell::mesclarRegras(estado.regras(), *r));
  if (const Json* f = membro("filtros"); f && f->is_array()) estado.setFiltros(mapeamento::filtrosDeJson(*f));
  if (const Json* m = membro("mapeamentos"); m && m->is_array()) {
    // A saved template names its columns: match them to this file's headers, as applying a
    // template in the wizard does.
    auto casados = shell::casarMapeamentos(*m, origem->cabecalhos());
    if (casados.semColuna > 0)
      std::cerr << "Template aplicado: " << casados.mapeamentos.size() << " campo(s) recuperado(s), "
                << casados.semColuna << " sem coluna correspondente neste arquivo.\n";
    estado.setMapeamentos(std::move(casados.mapeamentos));
  } else {
    validacao::OpcoesSugestao opcoes;
    opcoes.aprendidos = validacao::carregarAprendidos(banco::Banco::local(), chave);
    opcoes.amostra = estado.amostra();
    estado.setMapeamentos(validacao::mapeamentoAutomatico(origem->cabecalhos(), *estado.destino(), opcoes));
  }

  validacao::ContextoMontagem& c = e.contexto;
  c.destino = &*estado.destino();
  c.cabecalhos = origem->cabecalhos();
  c.config.mapeamentos = estado.mapeamentos();
  c.config.filtros = estado.filtros();
  c.lookups = tabelaLookups(estado.lookups());
  if (estado.turmaId() && c.destino->escopo && !c.destino->escopo->campoTurma.empty())
    c.escopo[c.destino->escopo->campoTurma] = *estado.turmaId();
  c.aplicarCorrecoes = estado.regras().aplicarCorrecoes;
  e.configImportacao = std::move(config);
  return e;
}

}  // namespace quarvo::cli
