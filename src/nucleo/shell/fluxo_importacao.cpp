/*
 * Carries an import from a chosen file to the data of its job. escolherArquivo settles the reading
 * options, abrirOrigem opens the source with them, and definirOrigem hands both to the
 * ImportacaoProvider, which holds what the later steps share. A configuration's mappings wait in
 * the pending slot until mapearAoAbrir can match them to real headers, with the automatic
 * suggestion as fallback. contextoMontagem and dadosJob then read the finished state, and both
 * dereference the destination and source without checking.
 */
#include "nucleo/shell/fluxo_importacao.h"

#include <filesystem>
#include <system_error>
#include <utility>

#include "host/arquivos.h"
#include "nucleo/execucao/hash_arquivo.h"
#include "nucleo/leitura/config_origem_json.h"
#include "nucleo/leitura/deteccao.h"
#include "nucleo/leitura/formatos.h"
#include "nucleo/leitura/leitor_posicional.h"
#include "nucleo/leitura/planilha.h"
#include "nucleo/shell/templates_assistente.h"
#include "nucleo/validacao/mapeamento_automatico.h"

namespace quarvo::shell {

using leitura::ConfigOrigem;
using Json = nlohmann::ordered_json;

namespace {

bool semLayout(const ConfigOrigem& c) {
  // A layout that is present but has no columns counts as missing, so it too gets replaced by a
  // suggestion.
  return c.formato == "txt_posicional" && (!c.colunasPosicionais || c.colunasPosicionais->empty());
}

}  // namespace

ArquivoEscolhido escolherArquivo(const std::string& caminho, const OpcoesEscolha& opcoes) {
  // The size as the file information gives it, without its line count (a whole pass over the
  // file that opening the source makes anyway); the host call still words a missing file.
  std::error_code erro;
  const auto tamanho = std::filesystem::file_size(caminho, erro);
  // Called for the exception it throws, its result being unused. Should it return normally after
  // the size lookup failed, the size is recorded as 0 below.
  if (erro) host::arquivoInfo(caminho, std::nullopt, /*contar=*/false);
  ConfigOrigem base;
  base.nome = leitura::nomeDoCaminho(caminho);
  base.formato = opcoes.formato.empty() ? leitura::formatoPorExtensao(*base.nome) : opcoes.formato;
  base.caminho = caminho;
  base.tamanho = erro ? 0 : static_cast<std::uint64_t>(tamanho);
  base.linhaCabecalho = 1;
  base.ignorarVazias = true;

  ArquivoEscolhido r;
  r.config = leitura::mesclarConfigOrigem(base, leitura::detectarConfigOrigem(base));
  // The merged format decides here, not the one in `base`. Sheets are listed for workbooks and raw
  // lines sampled for the line-based formats; the JSON formats get neither.
  if (r.config.formato == "planilha") {
    if (opcoes.listarAbas) r.abas = leitura::listarAbas(host::arquivoLerBytes(caminho, std::nullopt));
  } else if (r.config.formato != "json" && r.config.formato != "jsonl") {
    r.linhasBrutas = leitura::amostraDeLinhas(r.config);
  }
  // The change is an empty ConfigOrigem, so this call is here for the layout suggestion: it fills
  // in columns for a fixed-width file when detection gave none.
  r.config = mudarOpcoes(r.config, ConfigOrigem{}, r.linhasBrutas);
  return r;
}

ConfigOrigem mudarOpcoes(const ConfigOrigem& config, const ConfigOrigem& mudanca,
                         const std::vector<std::string>& linhasBrutas) {
  // Merging comes before the layout test, so a change that switches the format to "txt_posicional"
  // gets its columns in the same call. A layout already held, or brought by `mudanca`, is kept.
  ConfigOrigem r = leitura::mesclarConfigOrigem(config, mudanca);
  if (semLayout(r) && !linhasBrutas.empty()) r.colunasPosicionais = leitura::sugerirLayout(linhasBrutas);
  return r;
}

ConfigOrigem configSemPassoOrigem(const std::string& caminho, const ConfigOrigem& opcoes,
                                  const ConfigOrigem* base) {
  // The format given stands in for the one of the name, so detection reads the file as that
  // format.
  OpcoesEscolha escolha;
  escolha.formato = !opcoes.formato.empty() ? opcoes.formato : base ? base->formato : std::string();
  escolha.listarAbas = false;
  const ArquivoEscolhido arquivo = escolherArquivo(caminho, escolha);
  // The order sets the precedence: `opcoes` is merged last and wins over the template. Stripping
  // `base` through opcoesDeLeitura keeps a path or name saved with it from replacing those of the
  // file just chosen.
  const ConfigOrigem mudanca =
      leitura::mesclarConfigOrigem(base ? opcoesDeLeitura(*base) : ConfigOrigem{}, opcoes);
  return mudarOpcoes(arquivo.config, mudanca, arquivo.linhasBrutas);
}

ConfigOrigem opcoesDeLeitura(ConfigOrigem c) {
  // `c` is the caller's copy, so these resets do not reach the original settings.
  c.caminho.reset();
  c.arquivo.reset();
  c.nome.reset();
  c.tamanho.reset();
  return c;
}

OrigemAberta abrirOrigem(const ConfigOrigem& config, bool contarLinhas,
                         const std::function<bool()>& continuar) {
  // An empty std::function throws when called, so a missing `continuar` is tested first and counts
  // as yes.
  const auto segue = [&] { return !continuar || continuar(); };
  if (!segue()) return {};
  std::shared_ptr<leitura::Origem> origem = leitura::lerOrigem(config);
  // Usable only once the source is open, which is why the first check above returns directly. It
  // closes the source explicitly instead of leaving that to the last shared owner.
  const auto desiste = [&] {
    origem->fechar();
    return OrigemAberta{};
  };
  if (!segue()) return desiste();
  OrigemAberta r;
  r.amostra = origem->amostra(kLinhasAmostra);
  if (contarLinhas) {
    if (!segue()) return desiste();
    // Called for its effect alone: the source keeps the facts, and dadosJob asks for them later.
    origem->info();
  }
  r.origem = std::move(origem);
  return r;
}

void definirOrigem(ImportacaoProvider& estado, ConfigOrigem config, OrigemAberta aberta) {
  // The batch keeps listeners from seeing the new settings next to the old source or sample.
  estado.emLote([&] {
    estado.setConfigOrigem(std::move(config));
    estado.setOrigem(std::move(aberta.origem));
    estado.setAmostra(std::move(aberta.amostra));
    estado.setSimulacao(std::nullopt);
  });
}

void origemFalhou(ImportacaoProvider& estado, ConfigOrigem config) {
  estado.emLote([&] {
    estado.setConfigOrigem(std::move(config));
    // With no source held, dadosSugestao gives nullopt and mapearAoAbrir does nothing until a
    // later definirOrigem succeeds.
    estado.setOrigem(nullptr);
    estado.setAmostra({});
  });
}

ConfigImportacaoLida lerConfigImportacao(const Json& config) {
  ConfigImportacaoLida r;
  if (!config.is_object()) return r;
  // Gives a pointer into `config`, valid only while that lives. A member holding null is found but
  // fails the type test after it, so "regras": null reads as absent.
  auto membro = [&](const char* chave) -> const Json* {
    const auto it = config.find(chave);
    return it == config.end() ? nullptr : &*it;
  };
  if (const Json* d = membro("destino"); d && d->is_string()) r.destino = d->get<std::string>();
  if (const Json* o = membro("origem"); o && o->is_object())
    r.origem = opcoesDeLeitura(leitura::configOrigemDeJson(*o));
  if (const Json* g = membro("regras"); g && g->is_object()) r.regras = execucao::lerRegras(*g);
  if (const Json* f = membro("filtros"); f && f->is_array()) r.filtros = mapeamento::filtrosDeJson(*f);
  if (const Json* m = membro("mapeamentos"); m && m->is_array()) r.mapeamentos = *m;
  return r;
}

void aplicarConfiguracao(ImportacaoProvider& estado, const catalogo::Destino& destino,
                         const ConfigImportacaoLida& config, std::optional<std::int64_t> templateId,
                         std::optional<std::string> templateNome) {
  estado.emLote([&] {
    // Has to come first, since choosing a destination resets the state and would wipe rules,
    // filters or a template set before it.
    estado.escolherDestino(destino);
    estado.definirTemplate(templateId, std::move(templateNome));
    if (config.regras) estado.setRegras(*config.regras);
    if (config.filtros) estado.setFiltros(*config.filtros);
    estado.setMapeamentosPendentes(config.mapeamentos);
  });
}

std::string mensagemTemplateAplicado(int recuperados, int semColuna) {
  std::string m = "Template aplicado: " + std::to_string(recuperados) + " campo(s) recuperado(s)";
  // With 5 and 2 the text ends "5 campo(s) recuperado(s), 2 sem coluna correspondente neste
  // arquivo."; with 5 and 0 it stops after the first part.
  if (semColuna > 0) m += ", " + std::to_string(semColuna) + " sem coluna correspondente neste arquivo";
  return m + ".";
}

std::optional<DadosSugestao> dadosSugestao(const ImportacaoProvider& estado) {
  if (!estado.destino() || !estado.origem()) return std::nullopt;
  DadosSugestao d;
  // The destination, headers and sample are copied, so the computing thread needs nothing from the
  // state. The source is only shared, and sugerirAutomaticamente does not touch it.
  d.destino = std::make_shared<const catalogo::Destino>(*estado.destino());
  d.origem = estado.origem();
  d.cabecalhos = estado.origem()->cabecalhos();
  d.amostra = estado.amostra();
  return d;
}

std::vector<mapeamento::Mapeamento> sugerirAutomaticamente(const DadosSugestao& dados,
                                                           const validacao::AliasesAprendidos& aprendidos) {
  validacao::OpcoesSugestao opcoes;
  opcoes.aprendidos = aprendidos;
  opcoes.amostra = dados.amostra;
  return validacao::mapeamentoAutomatico(dados.cabecalhos, *dados.destino, opcoes);
}

bool sugestaoAtual(const ImportacaoProvider& estado, const DadosSugestao& dados) {
  // The destination is compared by key because `dados` holds a copy, whose address would never
  // match. The source is compared by address: reopening the same file makes another Origem, so the
  // older suggestion no longer counts. As `dados` keeps its source alive, that address cannot be
  // reused meanwhile.
  return estado.destino() && estado.destino()->chave == dados.destino->chave &&
         estado.origem() == dados.origem;
}

void remapearAutomaticamente(ImportacaoProvider& estado, std::vector<mapeamento::Mapeamento> sugestao) {
  if (!estado.destino() || !estado.origem()) return;
  estado.emLote([&] {
    estado.setMapeamentos(std::move(sugestao));
    // A new mapping makes the last simulation stale, as any mapping edit does.
    estado.setSimulacao(std::nullopt);
  });
}

void remapearAutomaticamente(ImportacaoProvider& estado, const validacao::AliasesAprendidos& aprendidos) {
  if (const auto dados = dadosSugestao(estado))
    remapearAutomaticamente(estado, sugerirAutomaticamente(*dados, aprendidos));
}

void remapearAutomaticamente(ImportacaoProvider& estado, banco::Banco& banco) {
  // Checked before the store is read, because the lookup needs the destination's key.
  if (!estado.destino() || !estado.origem()) return;
  remapearAutomaticamente(estado, validacao::carregarAprendidos(banco, estado.destino()->chave));
}

namespace {

bool mapeiaAoAbrir(const ImportacaoProvider& estado) {
  // Requiring empty mappings protects the user's edits: coming back to the step with even one
  // mapping held changes nothing.
  return estado.destino() && estado.origem() && !estado.origem()->cabecalhos().empty() &&
         estado.mapeamentos().empty();
}

// `sugestao` is asked only when the template's mappings give none.
MapeamentoInicial mapearAoAbrirCom(ImportacaoProvider& estado,
                                   const std::function<std::vector<mapeamento::Mapeamento>()>& sugestao) {
  MapeamentoInicial r;
  if (!mapeiaAoAbrir(estado)) return r;
  r.executado = true;
  estado.emLote([&] {
    if (const auto& pendentes = estado.mapeamentosPendentes()) {
      // Matching must come before the slot is emptied, as `pendentes` may refer to the slot
      // itself. The slot is emptied even when nothing matches, so a later entry does not try the
      // same template again.
      auto casados = casarMapeamentos(*pendentes, estado.origem()->cabecalhos());
      estado.setMapeamentosPendentes(std::nullopt);
      if (!casados.mapeamentos.empty()) {
        r.doTemplate = true;
        // The counts are read before the mappings are moved into the state, after which the
        // vector's size means nothing.
        r.recuperados = static_cast<int>(casados.mapeamentos.size());
        r.semColuna = casados.semColuna;
        r.mensagem = mensagemTemplateAplicado(r.recuperados, r.semColuna);
        estado.setMapeamentos(std::move(casados.mapeamentos));
        return;
      }
    }
    // Reached without a template or when none of its columns matched. The result then has
    // executado true, doTemplate false and no message.
    remapearAutomaticamente(estado, sugestao());
  });
  return r;
}

}  // namespace

MapeamentoInicial mapearAoAbrir(ImportacaoProvider& estado, const validacao::AliasesAprendidos& aprendidos) {
  // The optional is dereferenced unchecked: the lambda runs only after mapeiaAoAbrir has found a
  // destination and a source.
  return mapearAoAbrirCom(estado, [&] { return sugerirAutomaticamente(*dadosSugestao(estado), aprendidos); });
}

MapeamentoInicial mapearAoAbrir(ImportacaoProvider& estado, std::vector<mapeamento::Mapeamento> sugestao) {
  // Moving out of the captured vector relies on mapearAoAbrirCom calling this at most once.
  return mapearAoAbrirCom(estado, [&] { return std::move(sugestao); });
}

MapeamentoInicial mapearAoAbrir(ImportacaoProvider& estado, banco::Banco& banco) {
  if (!mapeiaAoAbrir(estado)) return {};
  // The store is read before anything changes: its failure leaves the state as it was.
  return mapearAoAbrir(estado, validacao::carregarAprendidos(banco, estado.destino()->chave));
}

MontagemDoEstado contextoMontagem(const ImportacaoProvider& estado) {
  MontagemDoEstado r;
  r.destino = std::make_shared<const catalogo::Destino>(*estado.destino());
  validacao::ContextoMontagem& c = r.contexto;
  c.destino = r.destino.get();
  c.cabecalhos = estado.origem()->cabecalhos();
  c.config.mapeamentos = estado.mapeamentos();
  c.config.filtros = estado.filtros();
  c.lookups = estado.lookups();
  // The class enters the scope only when one is chosen and the destination names a field for it;
  // otherwise `escopo` gets no entry here.
  if (estado.turmaId() && c.destino->escopo && !c.destino->escopo->campoTurma.empty())
    c.escopo[c.destino->escopo->campoTurma] = *estado.turmaId();
  c.aplicarCorrecoes = estado.regras().aplicarCorrecoes;
  return r;
}

execucao::DadosJob dadosJob(const ImportacaoProvider& estado, const AutorJob& autor) {
  const catalogo::Destino& destino = *estado.destino();
  // For a streamed source whose lines are still uncounted, this call makes the pass over the file;
  // opening it with `contarLinhas` moves that cost off the UI thread.
  const leitura::InfoOrigem& info = estado.origem()->info();
  execucao::DadosJob d;
  d.destino = destino.chave;
  d.destinoNome = destino.nome;
  d.tenantId = autor.tenantId;
  d.tenantNome = autor.tenantNome;
  d.turmaId = estado.turmaId();
  d.turmaNome = estado.turmaNome();
  d.modo = std::string(execucao::texto(estado.regras().modo));
  d.templateId = estado.templateId();
  d.templateNome = estado.templateNome();
  d.usuarioNome = autor.usuarioNome;
  d.arquivoNome = info.nome;
  if (estado.configOrigem() && estado.configOrigem()->caminho) {
    const std::string& caminho = *estado.configOrigem()->caminho;
    std::error_code erro;
    const auto absoluto = std::filesystem::absolute(caminho, erro);
    // An absolute path keeps the record independent of the working directory; if it cannot be
    // formed, the path is stored as given.
    d.arquivoCaminho = erro ? caminho : absoluto.string();
  }
  d.arquivoTamanho = static_cast<std::int64_t>(info.tamanho);
  // The hash is given the name, size and line count, not the path or the contents, so the same
  // file in another folder yields the same inputs.
  d.hashArquivo = execucao::hashArquivo(info.nome, info.tamanho, info.totalLinhas);
  d.config = estado.configJob();
  return d;
}

}  // namespace quarvo::shell
