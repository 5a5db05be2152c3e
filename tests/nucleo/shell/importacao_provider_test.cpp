/*
 * Drives ImportacaoProvider, the state behind a seven-step wizard, and checks what each call
 * keeps, clears or announces. Small helpers build a catalogue of two destinations and sources held
 * in memory, so no file is read. Three things run through the tests: the furthest step reached,
 * the reason why a step is blocked, and the simulation result, which is dropped when a single
 * mapping is edited. The last test subscribes to the state and counts its notifications.
 */
#include "nucleo/shell/importacao_provider.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quarvo::shell {
namespace {

using Json = nlohmann::ordered_json;

// Fills in only the count of valid rows, which is what decides whether the simulation step is
// blocked.
ResultadoSimulacao simulacaoCom(long long validas) {
  ResultadoSimulacao r;
  r.validas = validas;
  return r;
}

// A field with no padrao has no default; that matters for required fields, which count as missing
// only when they have neither a mapping nor a default.
catalogo::Campo campo(std::string chave, std::string rotulo, bool obrigatorio,
                      std::optional<Json> padrao = std::nullopt) {
  catalogo::Campo c;
  c.campo = std::move(chave);
  c.rotulo = std::move(rotulo);
  c.tipo = "texto";
  c.obrigatorio = obrigatorio;
  c.padrao = std::move(padrao);
  return c;
}

catalogo::Catalogo catalogoTeste() {
  catalogo::Catalogo cat;
  cat.versao = "teste";
  catalogo::Destino formandos;
  formandos.chave = "formandos";
  formandos.nome = "Formandos";
  // Catalog order differs from alphabetical order on purpose.
  formandos.campos = {campo("nome", "Nome", true), campo("ativo", "Ativo", true, Json(true)),
                      campo("cpf", "CPF", true), campo("email", "E-mail", false)};
  catalogo::Destino turmas;
  turmas.chave = "pagamentos";
  turmas.nome = "Pagamentos";
  // This scope makes the destination demand a class before the first step is released; formandos
  // has none.
  turmas.escopo = catalogo::EscopoTurma{"obrigatorio", "turma_id"};
  turmas.campos = {campo("valor", "Valor", true), campo("data", "Data", true)};
  cat.destinos = {formandos, turmas};
  return cat;
}

// Builds a source of total identical rows, as wide as the header, and keeps the declared count
// equal to the real one. A total of zero gives a file with a header and no data.
std::shared_ptr<leitura::Origem> origemCom(std::vector<std::string> cabecalhos, std::uint64_t total) {
  leitura::InfoOrigem info;
  info.nome = "alunos.csv";
  info.totalLinhas = total;
  std::vector<leitura::Linha> linhas(total, leitura::Linha(cabecalhos.size(), "x"));
  return std::make_shared<leitura::OrigemEmMemoria>(info, std::move(cabecalhos), std::move(linhas));
}

class Estado : public ::testing::Test {
 protected:
  // Declared before the provider, which is built from it and goes on referring to this same
  // object, so it must be constructed first and destroyed last.
  catalogo::Catalogo m_cat = catalogoTeste();
  ImportacaoProvider m_estado{m_cat};
  const catalogo::Destino& formandos() { return m_cat.destinos[0]; }
  const catalogo::Destino& pagamentos() { return m_cat.destinos[1]; }
};

TEST_F(Estado, ValoresIniciais) {
  EXPECT_EQ(m_estado.passo(), ChavePasso::Destino);
  EXPECT_EQ(m_estado.passoMaximo(), ChavePasso::Destino);
  EXPECT_FALSE(m_estado.destino());
  EXPECT_EQ(m_estado.regras(), Regras{});
  // The dumped text fixes the default rules together with the names and the order of their keys.
  EXPECT_EQ(regrasParaJson(m_estado.regras()).dump(),
            R"({"modo":"criar","aoDuplicar":"ignorar","politicaErro":"continuar","limiteErros":50,)"
            R"("paralelismo":3,"tamanhoLote":100,"usarLote":true,"verificarExistentes":true,)"
            R"("aplicarCorrecoes":false,"camposAtualizaveis":null,"naoSobrescreverComVazio":true})");
  EXPECT_EQ(m_estado.config().dump(), R"({"mapeamentos":[],"filtros":[]})");
  // Asked without a step, the answer concerns the destination, the step on which the wizard opens.
  EXPECT_EQ(m_estado.motivoBloqueio(), "Escolha o destino da importação");
}

TEST_F(Estado, VoltarMantemPassosSeguintesHabilitados) {
  m_estado.selecionarDestino(formandos());
  // Four moves lead from Destino to Regras although no source or mapping exists: avancar does not
  // consult motivoBloqueio, so whoever calls it has to check first.
  for (int i = 0; i < 4; ++i) m_estado.avancar();
  ASSERT_EQ(m_estado.passo(), ChavePasso::Regras);
  m_estado.voltar();
  m_estado.voltar();
  m_estado.voltar();
  EXPECT_EQ(m_estado.passo(), ChavePasso::Arquivo);
  EXPECT_EQ(m_estado.passoMaximo(), ChavePasso::Regras);
  // A step is enabled up to the furthest one reached, wherever the current step is. With the
  // furthest at Regras, only Simulacao and Execucao are closed.
  struct Caso {
    ChavePasso passo;
    bool habilitado;
  } casos[] = {{ChavePasso::Destino, true},    {ChavePasso::Arquivo, true}, {ChavePasso::Mapeamento, true},
               {ChavePasso::Tratativas, true}, {ChavePasso::Regras, true},  {ChavePasso::Simulacao, false},
               {ChavePasso::Execucao, false}};
  for (const auto& c : casos)
    EXPECT_EQ(m_estado.passoHabilitado(c.passo), c.habilitado) << textoPasso(c.passo);
  // Jumping back to an earlier step by its button never lowers the furthest step.
  m_estado.irPara(ChavePasso::Destino);
  EXPECT_EQ(m_estado.passoMaximo(), ChavePasso::Regras);
  m_estado.voltar();  // nothing on the first step
  EXPECT_EQ(m_estado.passo(), ChavePasso::Destino);
  // irPara accepts a step that is not enabled yet and raises the furthest step to it.
  m_estado.irPara(ChavePasso::Execucao);
  m_estado.avancar();  // nothing on the last step
  EXPECT_EQ(m_estado.passo(), ChavePasso::Execucao);
  EXPECT_EQ(m_estado.passoMaximo(), ChavePasso::Execucao);
}

TEST_F(Estado, OutroDestinoEsvaziaMapeamentosEBloqueiaNaOrdemDoCatalogo) {
  m_estado.selecionarDestino(formandos());
  // CPF is mapped before Nome, so the list does not follow the catalogue's order.
  m_estado.atualizarMapeamento("cpf", {{"origem", {{"tipo", "coluna"}, {"indice", 1}}}});
  m_estado.atualizarMapeamento("nome", {{"origem", {{"tipo", "coluna"}, {"indice", 0}}}});
  // The remaining slots are filled so that the change of destination shows which ones it clears
  // and which it keeps.
  m_estado.setLookups({{"curso", {{"direito", "7"}}}});
  m_estado.setSimulacao(simulacaoCom(3));
  m_estado.setJobId(9);
  m_estado.definirTurma(4, "Turma A");
  m_estado.setFiltros({{0, "vazio", "", "descartar"}});
  EXPECT_EQ(m_estado.motivoBloqueio(ChavePasso::Mapeamento), std::nullopt);

  m_estado.selecionarDestino(pagamentos());
  EXPECT_TRUE(m_estado.mapeamentos().empty());
  EXPECT_TRUE(m_estado.lookups().empty());
  EXPECT_FALSE(m_estado.simulacao());
  EXPECT_FALSE(m_estado.jobId());
  EXPECT_EQ(m_estado.turmaId(), 4);  // class, filters and rules stay
  EXPECT_EQ(m_estado.filtros().size(), 1u);
  // The names follow the catalogue; in alphabetical order Data would come first.
  EXPECT_EQ(m_estado.motivoBloqueio(ChavePasso::Mapeamento), "Falta mapear: Valor, Data");
}

TEST_F(Estado, BloqueioDoMapeamento) {
  m_estado.selecionarDestino(formandos());
  struct Caso {
    const char* nome;
    Json nomeParcial;  // null: no mapping for "nome"
    const char* motivo;
  } casos[] = {
      {"sem mapeamento", nullptr, "Falta mapear: Nome, CPF"},
      {"vazio", Json::object(), "Falta mapear: Nome, CPF"},
      {"inativo",
       {{"origem", {{"tipo", "coluna"}, {"indice", 0}}}, {"ativo", false}},
       "Falta mapear: Nome, CPF"},
      {"mapeado",
       {{"origem", {{"tipo", "constante"}, {"valor", "x"}}}, {"ativo", true}},
       "Falta mapear: CPF"},
  };
  // The list is emptied on each pass because atualizarMapeamento merges into an existing entry,
  // and one case would otherwise leak into the next. An entry counts as mapped only if it is
  // active and has an origin: the empty object creates one without an origin, so Nome is still
  // missing.
  for (const auto& c : casos) {
    m_estado.setMapeamentos({});
    if (!c.nomeParcial.is_null()) m_estado.atualizarMapeamento("nome", c.nomeParcial);
    EXPECT_EQ(m_estado.motivoBloqueio(ChavePasso::Mapeamento), c.motivo) << c.nome;
  }
  // "Ativo" is required but has a default: never listed, mapped or not, even when its
  // mapping is empty.
  m_estado.atualizarMapeamento("ativo", Json::object());
  m_estado.atualizarMapeamento("cpf", {{"origem", {{"tipo", "coluna"}, {"indice", 2}}}});
  EXPECT_EQ(m_estado.motivoBloqueio(ChavePasso::Mapeamento), std::nullopt);
}

TEST_F(Estado, BloqueiosDosOutrosPassos) {
  EXPECT_EQ(m_estado.motivoBloqueio(ChavePasso::Arquivo), "Escolha um arquivo válido");
  // A source with no rows blocks the step with a reason of its own, separate from having no
  // source.
  m_estado.setOrigem(origemCom({"a"}, 0));
  EXPECT_EQ(m_estado.motivoBloqueio(ChavePasso::Arquivo), "O arquivo não tem linhas de dados");
  m_estado.setOrigem(origemCom({"a"}, 2));
  EXPECT_EQ(m_estado.motivoBloqueio(ChavePasso::Arquivo), std::nullopt);

  m_estado.selecionarDestino(pagamentos());
  EXPECT_EQ(m_estado.motivoBloqueio(ChavePasso::Destino), "Este destino exige que você selecione a turma");
  m_estado.definirTurma(1, "T");
  EXPECT_EQ(m_estado.motivoBloqueio(ChavePasso::Destino), std::nullopt);

  EXPECT_EQ(m_estado.motivoBloqueio(ChavePasso::Simulacao), "Rode a simulação antes de executar");
  // A simulation that ran but found nothing valid still blocks, with a different message from one
  // that never ran.
  m_estado.setSimulacao(simulacaoCom(0));
  EXPECT_EQ(m_estado.motivoBloqueio(ChavePasso::Simulacao), "Nenhuma linha válida para importar");
  m_estado.setSimulacao(simulacaoCom(5));
  EXPECT_EQ(m_estado.motivoBloqueio(ChavePasso::Simulacao), std::nullopt);
  // These steps give no reason to stop, even in this state, where no field has been mapped.
  for (ChavePasso p : {ChavePasso::Tratativas, ChavePasso::Regras, ChavePasso::Execucao})
    EXPECT_EQ(m_estado.motivoBloqueio(p), std::nullopt);
}

TEST_F(Estado, AtualizarMapeamento) {
  m_estado.setSimulacao(simulacaoCom(1));
  // Updating a field that has no mapping creates one: the origin starts as "vazio", the entry is
  // active, and only the confidence given here differs from the defaults.
  m_estado.atualizarMapeamento("email", {{"confianca", 0.5}});
  ASSERT_EQ(m_estado.mapeamentos().size(), 1u);
  const auto& m = m_estado.mapeamentos()[0];
  EXPECT_EQ(m.campo, "email");
  EXPECT_EQ(m.origem.tipo, "vazio");
  EXPECT_TRUE(m.transformacoes.empty());
  EXPECT_TRUE(m.ativo);
  EXPECT_EQ(m.confianca, 0.5);
  EXPECT_FALSE(m_estado.simulacao());

  // Existing: only the partial keys change.
  m_estado.setSimulacao(simulacaoCom(1));
  // The partial object is merged, so the 0.5 set earlier survives a change that names only the
  // origin.
  m_estado.atualizarMapeamento("email", {{"origem", {{"tipo", "coluna"}, {"indice", 3}}}});
  ASSERT_EQ(m_estado.mapeamentos().size(), 1u);
  EXPECT_EQ(m_estado.mapeamentos()[0].origem, mapeamento::OrigemMapeamento::coluna(3));
  EXPECT_EQ(m_estado.mapeamentos()[0].confianca, 0.5);
  EXPECT_FALSE(m_estado.simulacao());

  // The simulation is set again before each edit, to show that creating, changing and removing a
  // mapping each discard it.
  m_estado.setSimulacao(simulacaoCom(1));
  m_estado.removerMapeamento("email");
  EXPECT_TRUE(m_estado.mapeamentos().empty());
  EXPECT_FALSE(m_estado.simulacao());

  // The plain setters keep the simulation.
  m_estado.setSimulacao(simulacaoCom(1));
  m_estado.setMapeamentos({});
  m_estado.setFiltros({});
  m_estado.setRegras({});
  m_estado.setLookups({});
  EXPECT_TRUE(m_estado.simulacao());
}

TEST_F(Estado, ReiniciarFechaAOrigemEVoltaAoInicio) {
  // The test keeps its own pointer, so the source can still be examined after the provider has let
  // go of it. An empty sample from a source of three rows proves that it was closed and not merely
  // dropped.
  auto origem = origemCom({"a", "b"}, 3);
  m_estado.selecionarDestino(formandos());
  m_estado.setOrigem(origem);
  // The mode differs from the default; otherwise the check after the reset would pass without the
  // rules having been touched.
  Regras upsert;
  upsert.modo = execucao::ModoEscrita::Upsert;
  m_estado.setRegras(upsert);
  m_estado.definirConciliacao(2, "Área");
  m_estado.definirTemplate(5, "T");
  m_estado.setMapeamentosPendentes(nlohmann::ordered_json::array());
  m_estado.irPara(ChavePasso::Regras);
  m_estado.reiniciar();
  EXPECT_TRUE(origem->amostra(3).empty());  // closed
  EXPECT_FALSE(m_estado.origem());
  EXPECT_FALSE(m_estado.destino());
  EXPECT_EQ(m_estado.passo(), ChavePasso::Destino);
  EXPECT_EQ(m_estado.passoMaximo(), ChavePasso::Destino);
  EXPECT_EQ(m_estado.regras(), Regras{});
  EXPECT_FALSE(m_estado.conciliacaoId());
  EXPECT_FALSE(m_estado.templateId());
  // Compares addresses: the provider must still refer to the fixture's catalogue and not to a
  // copy.
  EXPECT_EQ(&m_estado.catalogo(), &m_cat);
  EXPECT_TRUE(m_estado.mapeamentosPendentes());  // the slot outlives a reset
}

TEST_F(Estado, CadaMudancaNotificaUmaVezDepoisDeCompleta) {
  int vezes = 0;
  bool simulacaoJaLimpa = false;
  // Set before subscribing, so this change is not counted.
  m_estado.setSimulacao(simulacaoCom(1));
  int token = m_estado.assinar([&] {
    ++vezes;
    // Reads the state from inside the callback. It is true only if the new mapping is present and
    // the old simulation is already gone, so a notice sent halfway through the change would fail
    // the test.
    simulacaoJaLimpa = !m_estado.simulacao() && !m_estado.mapeamentos().empty();
  });
  m_estado.atualizarMapeamento("nome", Json::object());
  EXPECT_EQ(vezes, 1);
  EXPECT_TRUE(simulacaoJaLimpa);
  // Three changes inside one batch add a single notice, which takes the count from 1 to 2.
  m_estado.emLote([&] {
    m_estado.reiniciar();
    m_estado.selecionarDestino(formandos());
    m_estado.irPara(ChavePasso::Arquivo);
  });
  EXPECT_EQ(vezes, 2);
  // The callback refers to locals of this test while the provider belongs to the fixture and
  // outlives them, so the subscription has to end here. The step change that follows must leave
  // the count at 2.
  m_estado.cancelarAssinatura(token);
  m_estado.avancar();
  EXPECT_EQ(vezes, 2);
}

}  // namespace
}  // namespace quarvo::shell
