#pragma once
// The wizard state of an import under construction (ImportacaoProvider): destination, class,
// source, mappings, filters, rules, last simulation and job, with every operation the step
// screens use on it, the step table and each step's blocking reason.
//
// Threads and ownership: one instance lives as long as the signed-in window and is changed
// only from the user-interface thread. Long operations (reading, simulating, executing) run
// elsewhere and write their results back through these operations on that thread. Every
// change notifies each subscriber once, after the change is complete (a group of changes made
// inside emLote notifies once at its end). The catalog given at construction must outlive the
// state; the open source is shared with whoever else reads it.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "nucleo/catalogo/catalogo.h"
#include "nucleo/execucao/regras.h"
#include "nucleo/leitura/origem.h"
#include "nucleo/mapeamento/mapeamento_campo.h"
#include "nucleo/validacao/montagem.h"
#include "nucleo/validacao/simulacao.h"

namespace quarvo::shell {

// The wizard's seven steps, in order.
enum class ChavePasso { Destino, Arquivo, Mapeamento, Tratativas, Regras, Simulacao, Execucao };

struct Passo {
  ChavePasso chave;
  std::string_view texto;  // the key as text: "destino" … "execucao"
  std::string_view titulo;
};

// The seven steps in order; the position + 1 is the number shown.
std::span<const Passo> passosAssistente();
// Position of the step in the table (0 to 6). Pure.
int posicaoPasso(ChavePasso chave);
// The key's text ("destino" …), and the key of a text (nullopt for any other text). Pure.
std::string_view textoPasso(ChavePasso chave);
std::optional<ChavePasso> passoDeTexto(std::string_view texto);

// Whether the destination's scope requires a class ("escopo.turma" is "obrigatorio"). Pure.
bool exigeTurma(const catalogo::Destino& destino);
// The step a newly chosen destination lands on: Destino when it requires a class (chosen
// there), Arquivo otherwise. Pure.
ChavePasso passoAposDestino(const catalogo::Destino& destino);

// How rows are written: the one rules record of the core.
using Regras = execucao::Regras;

// Resolved lookup values: field -> normalised text -> id (as text), the table the row assembly
// reads.
using Lookups = validacao::TabelaLookups;

// The last simulation's result; the wizard reads only `validas`.
using ResultadoSimulacao = validacao::ResultadoSimulacao;

class ImportacaoProvider {
 public:
  using Assinante = std::function<void()>;

  explicit ImportacaoProvider(const catalogo::Catalogo& catalogo = catalogo::catalogoEmbutido());

  // ---- members (read) ----
  const catalogo::Catalogo& catalogo() const { return *m_catalogo; }
  ChavePasso passo() const { return m_passo; }
  ChavePasso passoMaximo() const { return m_passoMaximo; }
  const std::optional<catalogo::Destino>& destino() const { return m_destino; }
  const std::optional<std::int64_t>& turmaId() const { return m_turmaId; }
  const std::optional<std::string>& turmaNome() const { return m_turmaNome; }
  const std::optional<leitura::ConfigOrigem>& configOrigem() const { return m_configOrigem; }
  const std::shared_ptr<leitura::Origem>& origem() const { return m_origem; }
  const std::vector<leitura::Linha>& amostra() const { return m_amostra; }
  const std::vector<mapeamento::Mapeamento>& mapeamentos() const { return m_mapeamentos; }
  const std::vector<mapeamento::FiltroLinha>& filtros() const { return m_filtros; }
  const Regras& regras() const { return m_regras; }
  const Lookups& lookups() const { return m_lookups; }
  const std::optional<ResultadoSimulacao>& simulacao() const { return m_simulacao; }
  const std::optional<std::int64_t>& jobId() const { return m_jobId; }
  const std::optional<std::int64_t>& templateId() const { return m_templateId; }
  const std::optional<std::string>& templateNome() const { return m_templateNome; }
  const std::optional<std::int64_t>& conciliacaoId() const { return m_conciliacaoId; }
  const std::optional<std::string>& conciliacaoNome() const { return m_conciliacaoNome; }
  // Derived: {"mapeamentos": [...], "filtros": [...]} of the current state; the row assembly
  // reads it.
  nlohmann::ordered_json config() const;
  // The job's configuration: mapeamentos (as held, no header names), filtros and regras.
  nlohmann::ordered_json configJob() const;

  // The pending template mappings slot: filled by aplicarTemplate, emptied by the mapping
  // step when it consumes it (casarMapeamentos with the new file's headers). Not cleared by
  // reiniciar. Kept as the saved JSON list: its column names are what the matching needs.
  const std::optional<nlohmann::ordered_json>& mapeamentosPendentes() const { return m_mapeamentosPendentes; }
  void setMapeamentosPendentes(std::optional<nlohmann::ordered_json> lista);

  // ---- navigation ----
  // `passo` becomes the step; `passoMaximo` rises to it when it lies further.
  void irPara(ChavePasso chave);
  void avancar();  // irPara the next step; nothing on the last
  void voltar();   // previous step, passoMaximo unchanged; nothing on the first
  // A step button is enabled when its step lies at or before passoMaximo.
  bool passoHabilitado(ChavePasso chave) const;
  // The step's blocking reason in the user's words, or nullopt when it can be left forward.
  std::optional<std::string> motivoBloqueio(ChavePasso chave) const;
  std::optional<std::string> motivoBloqueio() const { return motivoBloqueio(m_passo); }

  // ---- operations ----
  // Sets the destination and empties mapeamentos, lookups, simulacao and jobId.
  void selecionarDestino(const catalogo::Destino& destino);
  // A new import into `destino`: reiniciar, selecionarDestino, then irPara the step the
  // destination lands on (passoAposDestino). One notification.
  void escolherDestino(const catalogo::Destino& destino);
  void definirTurma(std::optional<std::int64_t> id, std::optional<std::string> nome);
  void setConfigOrigem(std::optional<leitura::ConfigOrigem> config);
  void setOrigem(std::shared_ptr<leitura::Origem> origem);
  void setAmostra(std::vector<leitura::Linha> amostra);
  void setMapeamentos(std::vector<mapeamento::Mapeamento> lista);
  // Overwrites the keys of the field's mapping with those of `parcial` (a JSON object in the
  // mapping's form), or appends a new "vazio" mapping with them on top; clears simulacao.
  void atualizarMapeamento(const std::string& campo, const nlohmann::ordered_json& parcial);
  void removerMapeamento(const std::string& campo);  // clears simulacao
  void setFiltros(std::vector<mapeamento::FiltroLinha> filtros);
  void setRegras(Regras regras);
  void setLookups(Lookups lookups);
  void setSimulacao(std::optional<ResultadoSimulacao> simulacao);
  void setJobId(std::optional<std::int64_t> id);
  void definirTemplate(std::optional<std::int64_t> id, std::optional<std::string> nome);
  void definirConciliacao(std::optional<std::int64_t> id, std::optional<std::string> nome);
  // Closes the open source and returns every member but the catalog (and the pending
  // template mappings) to its initial value.
  void reiniciar();

  // Runs `bloco` (which calls operations above) and notifies once at its end, if anything
  // changed. Nested groups notify at the outermost end.
  void emLote(const std::function<void()>& bloco);

  // ---- subscribers ----
  // Answers a token for cancelarAssinatura. Subscribers run on the changing thread.
  int assinar(Assinante assinante);
  void cancelarAssinatura(int token);

 private:
  void mudou();
  void valoresIniciais();

  const catalogo::Catalogo* m_catalogo;
  ChavePasso m_passo = ChavePasso::Destino;
  ChavePasso m_passoMaximo = ChavePasso::Destino;
  std::optional<catalogo::Destino> m_destino;
  std::optional<std::int64_t> m_turmaId;
  std::optional<std::string> m_turmaNome;
  std::optional<leitura::ConfigOrigem> m_configOrigem;
  std::shared_ptr<leitura::Origem> m_origem;
  std::vector<leitura::Linha> m_amostra;
  std::vector<mapeamento::Mapeamento> m_mapeamentos;
  std::vector<mapeamento::FiltroLinha> m_filtros;
  Regras m_regras;
  Lookups m_lookups;
  std::optional<ResultadoSimulacao> m_simulacao;
  std::optional<std::int64_t> m_jobId;
  std::optional<std::int64_t> m_templateId;
  std::optional<std::string> m_templateNome;
  std::optional<std::int64_t> m_conciliacaoId;
  std::optional<std::string> m_conciliacaoNome;
  std::optional<nlohmann::ordered_json> m_mapeamentosPendentes;

  std::vector<std::pair<int, Assinante>> m_assinantes;
  int m_proximoToken = 1;
  int m_profundidadeLote = 0;
  bool m_pendente = false;
};

}  // namespace quarvo::shell
