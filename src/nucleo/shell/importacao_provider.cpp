/*
 * Holds the state of the import wizard and tells subscribers when it changes. The setters store a
 * value and end in mudou, which calls the subscribers at once or, inside emLote, leaves a pending
 * mark that the outermost group turns into a single notification. Navigation works on positions in
 * the kPassos table: m_passo is the current step and m_passoMaximo the furthest one reached, which
 * decides what passoHabilitado allows. motivoBloqueio reads the gathered data to explain why a
 * step is incomplete, but the navigation methods don't consult it, so callers ask first.
 */
#include "nucleo/shell/importacao_provider.h"

#include <algorithm>
#include <array>
#include <utility>

namespace quarvo::shell {

using Json = nlohmann::ordered_json;

namespace {

// In the enum's order: a key's position is its value.
constexpr std::array<Passo, 7> kPassos{{
    {ChavePasso::Destino, "destino", "Destino"},
    {ChavePasso::Arquivo, "arquivo", "Arquivo"},
    {ChavePasso::Mapeamento, "mapeamento", "Mapeamento"},
    {ChavePasso::Tratativas, "tratativas", "Tratativas"},
    {ChavePasso::Regras, "regras", "Regras"},
    {ChavePasso::Simulacao, "simulacao", "Simulação"},
    {ChavePasso::Execucao, "execucao", "Execução"},
}};

}  // namespace

// A destination without a scope, or with any other value in turma, needs no class.
bool exigeTurma(const catalogo::Destino& d) {
  return d.escopo && d.escopo->turma == "obrigatorio";
}

ChavePasso passoAposDestino(const catalogo::Destino& d) {
  return exigeTurma(d) ? ChavePasso::Destino : ChavePasso::Arquivo;
}

std::span<const Passo> passosAssistente() {
  return kPassos;
}

// The enum value is used directly as an index into kPassos, so enum and table must be reordered
// together.
int posicaoPasso(ChavePasso chave) {
  return static_cast<int>(chave);
}

// Indexes without a bounds check, so chave must be one of the seven declared keys.
std::string_view textoPasso(ChavePasso chave) {
  return kPassos[static_cast<std::size_t>(posicaoPasso(chave))].texto;
}

// The comparison is exact, so "Destino" with a capital finds nothing while "destino" does.
std::optional<ChavePasso> passoDeTexto(std::string_view texto) {
  for (const auto& p : kPassos)
    if (p.texto == texto) return p.chave;
  return std::nullopt;
}

ImportacaoProvider::ImportacaoProvider(const catalogo::Catalogo& catalogo) : m_catalogo(&catalogo) {
  valoresIniciais();
}

// Shared by the constructor and reiniciar. It neither notifies nor closes the source, it only
// drops this object's share of it; reiniciar does both around the call. Subscribers, batch depth
// and m_mapeamentosPendentes are left alone, so a template's mappings survive until the new file
// is mapped.
void ImportacaoProvider::valoresIniciais() {
  m_passo = ChavePasso::Destino;
  m_passoMaximo = ChavePasso::Destino;
  m_destino.reset();
  m_turmaId.reset();
  m_turmaNome.reset();
  m_configOrigem.reset();
  m_origem.reset();
  m_amostra.clear();
  m_mapeamentos.clear();
  m_filtros.clear();
  m_regras = Regras{};
  m_lookups.clear();
  m_simulacao.reset();
  m_jobId.reset();
  m_templateId.reset();
  m_templateNome.reset();
  m_conciliacaoId.reset();
  m_conciliacaoNome.reset();
}

Json ImportacaoProvider::config() const {
  Json j = Json::object();
  j["mapeamentos"] = mapeamento::mapeamentosParaJson(m_mapeamentos);
  j["filtros"] = mapeamento::filtrosParaJson(m_filtros);
  return j;
}

// Builds on config, so a key added there also reaches the job.
Json ImportacaoProvider::configJob() const {
  Json j = config();
  j["regras"] = execucao::regrasParaJson(m_regras);
  return j;
}

void ImportacaoProvider::setMapeamentosPendentes(std::optional<nlohmann::ordered_json> lista) {
  m_mapeamentosPendentes = std::move(lista);
  mudou();
}

// Jumps without checking passoHabilitado or motivoBloqueio. Going back leaves the maximum as it
// was: from step 4 with maximum 4, irPara to position 1 keeps positions 0 to 4 enabled.
void ImportacaoProvider::irPara(ChavePasso chave) {
  m_passo = chave;
  if (posicaoPasso(chave) > posicaoPasso(m_passoMaximo)) m_passoMaximo = chave;
  mudou();
}

void ImportacaoProvider::avancar() {
  const int pos = posicaoPasso(m_passo);
  // On Execucao pos is 6 and 6 + 1 reaches the table size of 7, so nothing changes and nobody is
  // notified.
  if (pos + 1 >= static_cast<int>(kPassos.size())) return;
  irPara(kPassos[pos + 1].chave);
}

void ImportacaoProvider::voltar() {
  const int pos = posicaoPasso(m_passo);
  if (pos <= 0) return;
  m_passo = kPassos[pos - 1].chave;
  mudou();
}

bool ImportacaoProvider::passoHabilitado(ChavePasso chave) const {
  return posicaoPasso(chave) <= posicaoPasso(m_passoMaximo);
}

// Tratativas, Regras and Execucao have no condition here and give nullopt.
std::optional<std::string> ImportacaoProvider::motivoBloqueio(ChavePasso chave) const {
  if (chave == ChavePasso::Destino) {
    if (!m_destino) return "Escolha o destino da importação";
    if (exigeTurma(*m_destino) && !m_turmaId) return "Este destino exige que você selecione a turma";
  } else if (chave == ChavePasso::Arquivo) {
    if (!m_origem) return "Escolha um arquivo válido";
    if (m_origem->info().totalLinhas == 0) return "O arquivo não tem linhas de dados";
  } else if (chave == ChavePasso::Mapeamento) {
    // A missing destination is reported by the Destino step, so it isn't repeated here.
    if (!m_destino) return std::nullopt;
    std::string faltam;
    for (const auto& c : m_destino->campos) {
      // A required field with a default can be filled without a mapping, so it doesn't block.
      if (!c.obrigatorio || c.padrao) continue;
      // Only the first mapping of the field counts, the same one atualizarMapeamento edits.
      auto it = std::find_if(m_mapeamentos.begin(), m_mapeamentos.end(),
                             [&](const auto& m) { return m.campo == c.campo; });
      bool mapeado = it != m_mapeamentos.end() && it->ativo && it->origem.tipo != "vazio";
      if (mapeado) continue;
      // The labels are joined in catalog order: with Nome and Turma unmapped the reason reads
      // "Falta mapear: Nome, Turma".
      if (!faltam.empty()) faltam += ", ";
      faltam += c.rotulo;
    }
    if (!faltam.empty()) return "Falta mapear: " + faltam;
  } else if (chave == ChavePasso::Simulacao) {
    if (!m_simulacao) return "Rode a simulação antes de executar";
    if (m_simulacao->validas == 0) return "Nenhuma linha válida para importar";
  }
  return std::nullopt;
}

// Mappings and lookups are tied to the previous destination's fields, and the simulation and job
// to its rows, so they can't be carried over. The class, source, filters, rules and current step
// stay; escolherDestino is the one that starts from scratch.
void ImportacaoProvider::selecionarDestino(const catalogo::Destino& destino) {
  m_destino = destino;
  m_mapeamentos.clear();
  m_lookups.clear();
  m_simulacao.reset();
  m_jobId.reset();
  mudou();
}

void ImportacaoProvider::escolherDestino(const catalogo::Destino& destino) {
  // A copy: `destino` may be the state's own member, which reiniciar clears.
  const catalogo::Destino escolhido = destino;
  // Three operations each call mudou, but inside the group they only set the pending mark, so
  // subscribers never see the half-reset state. reiniciar must come first, since it would wipe the
  // destination and step set by the others.
  emLote([&] {
    reiniciar();
    selecionarDestino(escolhido);
    irPara(passoAposDestino(escolhido));
  });
}

void ImportacaoProvider::definirTurma(std::optional<std::int64_t> id, std::optional<std::string> nome) {
  m_turmaId = id;
  m_turmaNome = std::move(nome);
  mudou();
}

void ImportacaoProvider::setConfigOrigem(std::optional<leitura::ConfigOrigem> config) {
  m_configOrigem = std::move(config);
  mudou();
}

void ImportacaoProvider::setOrigem(std::shared_ptr<leitura::Origem> origem) {
  m_origem = std::move(origem);
  mudou();
}

void ImportacaoProvider::setAmostra(std::vector<leitura::Linha> amostra) {
  m_amostra = std::move(amostra);
  mudou();
}

void ImportacaoProvider::setMapeamentos(std::vector<mapeamento::Mapeamento> lista) {
  m_mapeamentos = std::move(lista);
  mudou();
}

// Edits through JSON so that a caller can pass just the keys it wants to change. The merge is
// shallow: a given "origem" replaces the whole source object, while absent keys such as
// "transformacoes" keep their value.
void ImportacaoProvider::atualizarMapeamento(const std::string& campo, const Json& parcial) {
  auto it = std::find_if(m_mapeamentos.begin(), m_mapeamentos.end(),
                         [&](const auto& m) { return m.campo == campo; });
  Json base;
  if (it != m_mapeamentos.end()) {
    base = mapeamento::mapeamentoParaJson(*it);
  } else {
    base = Json::object();
    base["campo"] = campo;
    base["origem"] = Json{{"tipo", "vazio"}};
    base["transformacoes"] = Json::array();
    base["ativo"] = true;
  }
  // Anything but an object contributes no keys, yet a field without a mapping still gets its
  // "vazio" one.
  if (parcial.is_object())
    for (const auto& [k, v] : parcial.items()) base[k] = v;
  // Converted before the list is touched, so a conversion that throws leaves the mappings and the
  // simulation as they were.
  auto novo = mapeamento::mapeamentoDeJson(base);
  if (it != m_mapeamentos.end())
    *it = std::move(novo);
  else
    m_mapeamentos.push_back(std::move(novo));
  // The last simulation was run with the old mapping, so motivoBloqueio must ask for a new one.
  m_simulacao.reset();
  mudou();
}

void ImportacaoProvider::removerMapeamento(const std::string& campo) {
  // Removes every mapping of the field, not just the first; subscribers are notified even when
  // there was none.
  std::erase_if(m_mapeamentos, [&](const auto& m) { return m.campo == campo; });
  m_simulacao.reset();
  mudou();
}

void ImportacaoProvider::setFiltros(std::vector<mapeamento::FiltroLinha> filtros) {
  m_filtros = std::move(filtros);
  mudou();
}

void ImportacaoProvider::setRegras(Regras regras) {
  m_regras = std::move(regras);
  mudou();
}

void ImportacaoProvider::setLookups(Lookups lookups) {
  m_lookups = std::move(lookups);
  mudou();
}

void ImportacaoProvider::setSimulacao(std::optional<ResultadoSimulacao> simulacao) {
  m_simulacao = std::move(simulacao);
  mudou();
}

void ImportacaoProvider::setJobId(std::optional<std::int64_t> id) {
  m_jobId = id;
  mudou();
}

void ImportacaoProvider::definirTemplate(std::optional<std::int64_t> id, std::optional<std::string> nome) {
  m_templateId = id;
  m_templateNome = std::move(nome);
  mudou();
}

void ImportacaoProvider::definirConciliacao(std::optional<std::int64_t> id, std::optional<std::string> nome) {
  m_conciliacaoId = id;
  m_conciliacaoNome = std::move(nome);
  mudou();
}

void ImportacaoProvider::reiniciar() {
  // Must precede valoresIniciais, which drops the pointer. The source is shared, so other holders
  // see it closed too.
  if (m_origem) m_origem->fechar();
  valoresIniciais();
  mudou();
}

// The depth counter lets groups nest: with depth 2 the inner end brings it to 1 and stays silent,
// and the outer end brings it to 0 and notifies if m_pendente is set.
void ImportacaoProvider::emLote(const std::function<void()>& bloco) {
  ++m_profundidadeLote;
  try {
    bloco();
  } catch (...) {
    // The depth is restored even on failure, otherwise later changes would stay pending forever.
    // Changes made before the exception are kept and still announced, then the exception goes on
    // to the caller.
    --m_profundidadeLote;
    if (m_profundidadeLote == 0 && m_pendente) mudou();
    throw;
  }
  --m_profundidadeLote;
  if (m_profundidadeLote == 0 && m_pendente) mudou();
}

// Tokens count up from 1 and aren't reused after a cancellation, so an old token can't remove a
// newer subscriber.
int ImportacaoProvider::assinar(Assinante assinante) {
  int token = m_proximoToken++;
  m_assinantes.emplace_back(token, std::move(assinante));
  return token;
}

// An unknown or already cancelled token removes nothing.
void ImportacaoProvider::cancelarAssinatura(int token) {
  std::erase_if(m_assinantes, [&](const auto& a) { return a.first == token; });
}

void ImportacaoProvider::mudou() {
  if (m_profundidadeLote > 0) {
    m_pendente = true;
    return;
  }
  // Cleared before the calls, so a group opened by a subscriber starts without a leftover mark.
  m_pendente = false;
  // A copy: a subscriber may subscribe or cancel while being notified.
  auto assinantes = m_assinantes;
  // Because the loop runs over the copy, a subscriber cancelled during the round is still called
  // in it, and one added waits for the next change.
  for (const auto& [token, fn] : assinantes)
    if (fn) fn();
}

}  // namespace quarvo::shell
