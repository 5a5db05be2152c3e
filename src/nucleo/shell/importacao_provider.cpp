#include "nucleo/shell/importacao_provider.h"

#include <algorithm>
#include <array>
#include <utility>

namespace quarvo::shell {

using Json = nlohmann::ordered_json;

namespace {

constexpr std::array<Passo, 7> kPassos{{
    {"destino", "Destino"},
    {"arquivo", "Arquivo"},
    {"mapeamento", "Mapeamento"},
    {"tratativas", "Tratativas"},
    {"regras", "Regras"},
    {"simulacao", "Simulação"},
    {"execucao", "Execução"},
}};

bool exigeTurma(const catalogo::Destino& d) {
  return d.escopo && d.escopo->turma == "obrigatorio";
}

}  // namespace

std::span<const Passo> passosAssistente() {
  return kPassos;
}

int posicaoPasso(std::string_view chave) {
  for (std::size_t i = 0; i < kPassos.size(); ++i)
    if (kPassos[i].chave == chave) return static_cast<int>(i);
  return -1;
}

int limitarParalelismo(long long valor) {
  return static_cast<int>(std::clamp(valor, 1LL, 8LL));
}
int limitarTamanhoLote(long long valor) {
  return static_cast<int>(std::clamp(valor, 10LL, 500LL));
}

Json regrasParaJson(const Regras& r) {
  Json j = Json::object();
  j["modo"] = r.modo;
  j["aoDuplicar"] = r.aoDuplicar;
  j["politicaErro"] = r.politicaErro;
  j["limiteErros"] = r.limiteErros;
  j["paralelismo"] = r.paralelismo;
  j["tamanhoLote"] = r.tamanhoLote;
  j["usarLote"] = r.usarLote;
  j["verificarExistentes"] = r.verificarExistentes;
  j["aplicarCorrecoes"] = r.aplicarCorrecoes;
  j["camposAtualizaveis"] = r.camposAtualizaveis ? Json(*r.camposAtualizaveis) : Json(nullptr);
  j["naoSobrescreverComVazio"] = r.naoSobrescreverComVazio;
  return j;
}

Regras mesclarRegras(Regras r, const Json& j) {
  if (!j.is_object()) return r;
  auto texto = [&](const char* k, std::string& alvo) {
    if (auto it = j.find(k); it != j.end() && it->is_string()) alvo = it->get<std::string>();
  };
  auto booleano = [&](const char* k, bool& alvo) {
    if (auto it = j.find(k); it != j.end() && it->is_boolean()) alvo = it->get<bool>();
  };
  auto inteiro = [&](const char* k, auto& alvo) {
    auto it = j.find(k);
    if (it == j.end() || !it->is_number()) return;
    // Out-of-range numbers from a hand-edited template must not overflow the member.
    double v = it->get<double>();
    if (v >= -9.0e15 && v <= 9.0e15) alvo = static_cast<std::remove_reference_t<decltype(alvo)>>(v);
  };
  texto("modo", r.modo);
  texto("aoDuplicar", r.aoDuplicar);
  texto("politicaErro", r.politicaErro);
  inteiro("limiteErros", r.limiteErros);
  long long paralelismo = r.paralelismo, lote = r.tamanhoLote;
  inteiro("paralelismo", paralelismo);
  inteiro("tamanhoLote", lote);
  r.paralelismo = limitarParalelismo(paralelismo);
  r.tamanhoLote = limitarTamanhoLote(lote);
  booleano("usarLote", r.usarLote);
  booleano("verificarExistentes", r.verificarExistentes);
  booleano("aplicarCorrecoes", r.aplicarCorrecoes);
  if (auto it = j.find("camposAtualizaveis"); it != j.end()) {
    if (it->is_null()) {
      r.camposAtualizaveis.reset();
    } else if (it->is_array()) {
      std::vector<std::string> campos;
      for (const auto& c : *it)
        if (c.is_string()) campos.push_back(c.get<std::string>());
      r.camposAtualizaveis = std::move(campos);
    }
  }
  booleano("naoSobrescreverComVazio", r.naoSobrescreverComVazio);
  return r;
}

ImportacaoProvider::ImportacaoProvider(const catalogo::Catalogo& catalogo) : m_catalogo(&catalogo) {
  valoresIniciais();
}

void ImportacaoProvider::valoresIniciais() {
  m_passo = "destino";
  m_passoMaximo = "destino";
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

Json ImportacaoProvider::configJob() const {
  Json j = config();
  j["regras"] = regrasParaJson(m_regras);
  return j;
}

void ImportacaoProvider::setMapeamentosPendentes(std::optional<nlohmann::ordered_json> lista) {
  m_mapeamentosPendentes = std::move(lista);
  mudou();
}

void ImportacaoProvider::irPara(std::string_view chave) {
  int pos = posicaoPasso(chave);
  if (pos < 0) return;
  m_passo = std::string(chave);
  if (pos > posicaoPasso(m_passoMaximo)) m_passoMaximo = m_passo;
  mudou();
}

void ImportacaoProvider::avancar() {
  int pos = posicaoPasso(m_passo);
  if (pos < 0 || pos + 1 >= static_cast<int>(kPassos.size())) return;
  irPara(kPassos[pos + 1].chave);
}

void ImportacaoProvider::voltar() {
  int pos = posicaoPasso(m_passo);
  if (pos <= 0) return;
  m_passo = std::string(kPassos[pos - 1].chave);
  mudou();
}

bool ImportacaoProvider::passoHabilitado(std::string_view chave) const {
  int pos = posicaoPasso(chave);
  return pos >= 0 && pos <= posicaoPasso(m_passoMaximo);
}

std::optional<std::string> ImportacaoProvider::motivoBloqueio(std::string_view chave) const {
  if (chave == "destino") {
    if (!m_destino) return "Escolha o destino da importação";
    if (exigeTurma(*m_destino) && !m_turmaId) return "Este destino exige que você selecione a turma";
  } else if (chave == "arquivo") {
    if (!m_origem) return "Escolha um arquivo válido";
    if (m_origem->info().totalLinhas == 0) return "O arquivo não tem linhas de dados";
  } else if (chave == "mapeamento") {
    if (!m_destino) return std::nullopt;
    std::string faltam;
    for (const auto& c : m_destino->campos) {
      if (!c.obrigatorio || c.padrao) continue;
      auto it = std::find_if(m_mapeamentos.begin(), m_mapeamentos.end(),
                             [&](const auto& m) { return m.campo == c.campo; });
      bool mapeado = it != m_mapeamentos.end() && it->ativo && it->origem.tipo != "vazio";
      if (mapeado) continue;
      if (!faltam.empty()) faltam += ", ";
      faltam += c.rotulo;
    }
    if (!faltam.empty()) return "Falta mapear: " + faltam;
  } else if (chave == "simulacao") {
    if (!m_simulacao) return "Rode a simulação antes de executar";
    if (m_simulacao->validas == 0) return "Nenhuma linha válida para importar";
  }
  return std::nullopt;
}

void ImportacaoProvider::selecionarDestino(const catalogo::Destino& destino) {
  m_destino = destino;
  m_mapeamentos.clear();
  m_lookups.clear();
  m_simulacao.reset();
  m_jobId.reset();
  mudou();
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
  if (parcial.is_object())
    for (const auto& [k, v] : parcial.items()) base[k] = v;
  auto novo = mapeamento::mapeamentoDeJson(base);
  if (it != m_mapeamentos.end())
    *it = std::move(novo);
  else
    m_mapeamentos.push_back(std::move(novo));
  m_simulacao.reset();
  mudou();
}

void ImportacaoProvider::removerMapeamento(const std::string& campo) {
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
  if (m_origem) m_origem->fechar();
  valoresIniciais();
  mudou();
}

void ImportacaoProvider::emLote(const std::function<void()>& bloco) {
  ++m_profundidadeLote;
  try {
    bloco();
  } catch (...) {
    --m_profundidadeLote;
    if (m_profundidadeLote == 0 && m_pendente) mudou();
    throw;
  }
  --m_profundidadeLote;
  if (m_profundidadeLote == 0 && m_pendente) mudou();
}

int ImportacaoProvider::assinar(Assinante assinante) {
  int token = m_proximoToken++;
  m_assinantes.emplace_back(token, std::move(assinante));
  return token;
}

void ImportacaoProvider::cancelarAssinatura(int token) {
  std::erase_if(m_assinantes, [&](const auto& a) { return a.first == token; });
}

void ImportacaoProvider::mudou() {
  if (m_profundidadeLote > 0) {
    m_pendente = true;
    return;
  }
  m_pendente = false;
  // A copy: a subscriber may subscribe or cancel while being notified.
  auto assinantes = m_assinantes;
  for (const auto& [token, fn] : assinantes)
    if (fn) fn();
}

}  // namespace quarvo::shell
