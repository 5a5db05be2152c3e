/*
 * Turns the wizard state into a JSON configuration and a stored configuration back into wizard
 * state. Saving checks the state, serialises it, writes the row and then records the id the store
 * answers. Applying finds a row by id or name, resolves its destination in the state's catalog,
 * reads its JSON and counts its use, and changes the state only after all that. Serialised
 * mappings also carry the header names of their columns, which casarMapeamentos uses to find the
 * same columns in a file with another layout. State and store come from the caller and nothing is
 * kept between calls.
 */
#include "nucleo/shell/templates_assistente.h"

#include <charconv>

#include <stdexcept>
#include <unordered_map>

#include "nucleo/banco/templates.h"
#include "nucleo/comum/texto.h"
#include "nucleo/leitura/config_origem_json.h"
#include "nucleo/shell/fluxo_importacao.h"

namespace quarvo::shell {

using Json = nlohmann::ordered_json;

namespace {

// Only the reading options travel with a template: never the path, name or size of the file.
Json origemDaConfig(const leitura::ConfigOrigem& c) {
  Json j = Json::object();
  // Writes a key only when the option is set. The test is on presence, not on the value, so a
  // pularFim set to 0 is still written and stays distinct from one never chosen.
  auto por = [&](const char* chave, const auto& valor) {
    if (valor) j[chave] = *valor;
  };
  if (!c.formato.empty()) j["formato"] = c.formato;
  por("delimitador", c.delimitador);
  por("encoding", c.encoding);
  por("linhaCabecalho", c.linhaCabecalho);
  por("pularApos", c.pularApos);
  por("pularFim", c.pularFim);
  por("aba", c.aba);
  por("intervalo", c.intervalo);
  // The positional layout needs its own conversion, so it cannot go through `por`, which assigns
  // the value as it is.
  if (c.colunasPosicionais) j["colunasPosicionais"] = leitura::layoutParaJson(*c.colunasPosicionais);
  por("caminhoArray", c.caminhoArray);
  return j;
}

}  // namespace

Json serializarConfig(const ImportacaoProvider& estado) {
  const std::vector<std::string>* cabecalhos = estado.origem() ? &estado.origem()->cabecalhos() : nullptr;
  // The header at a position, or nullopt when no source is open or the position is out of range:
  // with three headers, 0 to 2 give a name, -1 and 3 give none.
  auto cabecalho = [&](int indice) -> std::optional<std::string> {
    if (!cabecalhos || indice < 0 || static_cast<std::size_t>(indice) >= cabecalhos->size())
      return std::nullopt;
    return (*cabecalhos)[static_cast<std::size_t>(indice)];
  };

  Json j = Json::object();
  if (estado.destino()) j["destino"] = estado.destino()->chave;
  j["origem"] = estado.configOrigem() ? origemDaConfig(*estado.configOrigem()) : Json(nullptr);
  Json lista = Json::array();
  for (const auto& m : estado.mapeamentos()) {
    Json mj = mapeamento::mapeamentoParaJson(m);
    // Both name keys are written for each mapping, null when they do not apply. casarMapeamentos
    // relies on the key being there: a "coluna" mapping saved while no source was open has a null
    // name and is dropped when matched, instead of keeping a position that may mean another
    // column.
    Json nome = nullptr;
    if (m.origem.tipo == "coluna") {
      if (auto c = cabecalho(m.origem.indice)) nome = *c;
    }
    Json nomes = nullptr;
    if (m.origem.tipo == "concat") {
      nomes = Json::array();
      // A position without a header still gets an entry, so the names stay in step with the
      // indices: indices {0, 9} over two headers give two entries.
      for (int i : m.origem.indices) nomes.push_back(cabecalho(i).value_or(""));
    }
    mj["nomeColuna"] = std::move(nome);
    mj["nomesColunas"] = std::move(nomes);
    lista.push_back(std::move(mj));
  }
  j["mapeamentos"] = std::move(lista);
  j["filtros"] = mapeamento::filtrosParaJson(estado.filtros());
  j["regras"] = execucao::regrasParaJson(estado.regras());
  return j;
}

bool aplicarTemplate(ImportacaoProvider& estado, const banco::Template& modelo, banco::Banco& banco) {
  const catalogo::Destino* destino = catalogo::destinoPorChave(estado.catalogo(), modelo.destino);
  if (!destino) return false;
  // Read before anything changes: rules that cannot be read leave the wizard as it was. A text
  // that does not parse is an empty configuration.
  const ConfigImportacaoLida config =
      lerConfigImportacao(Json::parse(modelo.configJson, nullptr, /*allow_exceptions=*/false));
  // Counted first: a store failure then leaves the wizard as it was.
  banco::registrarUsoTemplate(banco, modelo.id);
  // The state changes only from here on; a destination missing from the catalog, unreadable rules
  // and a store failure have all left the function by now.
  aplicarConfiguracao(estado, *destino, config, modelo.id, modelo.nome);
  return true;
}

std::optional<banco::Template> buscarTemplate(banco::Banco& banco, const std::string& idOuNome) {
  const auto todos = banco::listarTemplates(banco);
  std::int64_t id = 0;
  const auto [fim, erro] = std::from_chars(idOuNome.data(), idOuNome.data() + idOuNome.size(), id);
  // The number must take up the whole text: "12" is tried as an id, while "12 turmas" stops at the
  // blank and is only a name. Digits too large for the type, or an id that no template has, also
  // fall through to the name search, so a template called "2024" can still be found.
  if (erro == std::errc() && fim == idOuNome.data() + idOuNome.size())
    for (const auto& t : todos)
      if (t.id == id) return t;
  const banco::Template* achado = nullptr;
  // The comparison is strict, so equal use counts keep the earlier one in list order: counts of 3,
  // 7 and 7 choose the second.
  for (const auto& t : todos)
    if (t.nome == idOuNome && (!achado || t.usos > achado->usos)) achado = &t;
  if (!achado) return std::nullopt;
  // Answers a copy, because `achado` points into the local list.
  return *achado;
}

std::optional<std::string> aplicarTemplateSalvo(ImportacaoProvider& estado, banco::Banco& banco,
                                                const std::string& idOuNome) {
  const auto modelo = buscarTemplate(banco, idOuNome);
  if (!modelo) return "Este template não existe mais.";
  // A false answer has one cause, a destination that the state's catalog lacks, which is why the
  // message can be chosen without asking further.
  if (aplicarTemplate(estado, *modelo, banco)) return std::nullopt;
  return mensagemTemplateForaDoCatalogo(*modelo);
}

std::string mensagemTemplateForaDoCatalogo(const banco::Template& modelo) {
  return "O template \"" + modelo.nome + "\" não foi aplicado: o destino \"" + modelo.destino +
         "\" não está mais no catálogo.";
}

MapeamentosCasados casarMapeamentos(const Json& lista, const std::vector<std::string>& cabecalhos) {
  MapeamentosCasados r;
  if (!lista.is_array()) return r;
  std::unordered_map<std::string, int> posicao;
  auto chave = [](std::string_view s) { return comum::minusculas(comum::aparar(s)); };
  // Assignment overwrites, which is what makes the later of two equal headers win: "Nome" and "
  // nome " share the key "nome" and leave position 1.
  for (std::size_t i = 0; i < cabecalhos.size(); ++i) posicao[chave(cabecalhos[i])] = static_cast<int>(i);
  // The saved name goes through the same `chave` as the headers, or differences in case and outer
  // blanks would prevent a match. A null name is not a string and matches nothing.
  auto achar = [&](const Json& nome) -> std::optional<int> {
    if (!nome.is_string()) return std::nullopt;
    const auto it = posicao.find(chave(nome.get<std::string>()));
    return it == posicao.end() ? std::nullopt : std::optional<int>(it->second);
  };
  for (const auto& j : lista) {
    mapeamento::Mapeamento m = mapeamento::mapeamentoDeJson(j);
    // A mapping without the name key at all comes from a hand-written configuration, not
    // from a saved template (which always writes it, null when unknown): its position stands.
    if (m.origem.tipo == "coluna" && j.is_object() && j.contains("nomeColuna")) {
      const auto p = achar(j["nomeColuna"]);
      if (!p) {
        ++r.semColuna;
        continue;
      }
      m.origem.indice = *p;
    } else if (m.origem.tipo == "concat" && j.is_object() && j.contains("nomesColunas") &&
               j["nomesColunas"].is_array()) {
      // Refilled in the order of the saved names, so the parts are still joined in that order:
      // "Nome", "Sobrenome" over the headers "Sobrenome", "Nome" gives {1, 0}. Names without a
      // match are left out, and semColuna counts the mapping only when none is left.
      m.origem.indices.clear();
      for (const auto& nome : j["nomesColunas"])
        if (const auto p = achar(nome)) m.origem.indices.push_back(*p);
      if (m.origem.indices.empty()) {
        ++r.semColuna;
        continue;
      }
    }
    r.mapeamentos.push_back(std::move(m));
  }
  return r;
}

banco::DadosTemplate dadosTemplateAssistente(const ImportacaoProvider& estado, const std::string& nome,
                                             const std::string& descricao,
                                             std::optional<std::int64_t> tenantId) {
  // Both checks come before anything is built or written, so a caller can show the message and let
  // the user try again.
  if (!estado.destino()) throw std::invalid_argument("Escolha o destino da importação");
  std::string nomeLimpo = comum::aparar(nome);
  if (nomeLimpo.empty()) throw std::invalid_argument("Informe o nome do template");
  std::string descricaoLimpa = comum::aparar(descricao);

  banco::DadosTemplate dados;
  dados.id = estado.templateId();
  dados.nome = std::move(nomeLimpo);
  dados.destino = estado.destino()->chave;
  dados.tenantId = tenantId;
  if (!descricaoLimpa.empty()) dados.descricao = std::move(descricaoLimpa);
  // The version is the embedded catalog's, while the destination key comes from the one chosen in
  // the state.
  dados.versaoCatalogo = catalogo::catalogoEmbutido().versao;
  dados.config = serializarConfig(estado);
  return dados;
}

std::int64_t salvarTemplateAssistente(ImportacaoProvider& estado, banco::Banco& banco,
                                      const std::string& nome, const std::string& descricao,
                                      std::optional<std::int64_t> tenantId) {
  const banco::DadosTemplate dados = dadosTemplateAssistente(estado, nome, descricao, tenantId);
  std::int64_t id = banco::salvarTemplate(banco, dados);
  // Runs only once the store has answered, so a throw above leaves the state's template as it was.
  // The name recorded is the trimmed one, equal to what was sent to the store.
  estado.definirTemplate(id, dados.nome);
  return id;
}

std::string nomeTemplatePadrao(const ImportacaoProvider& estado) {
  if (estado.templateNome()) return *estado.templateNome();
  std::string nome = estado.destino() ? estado.destino()->nome : std::string("Importação");
  // The separator is added even when no file name follows; the final trim removes it. "Alunos"
  // alone stays "Alunos", and with "lista.csv" it becomes "Alunos  lista.csv".
  nome += "  ";
  if (estado.configOrigem() && estado.configOrigem()->nome) nome += *estado.configOrigem()->nome;
  return comum::aparar(nome);
}

}  // namespace quarvo::shell
