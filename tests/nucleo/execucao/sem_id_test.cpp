// Records the platform stored but whose answer named no id: the engine marks them "ok" and says
// so in the job's log; undo finds their ids by natural key and deletes them, and what it cannot
// name for sure it counts and leaves alone. Every case checks what the stand-in holds at the end.
#include <gtest/gtest.h>

#include <algorithm>

#include "apoio_motor.h"
#include "nucleo/execucao/operacoes_job.h"

namespace quarvo::execucao::teste {
namespace {

using SemId = AmbienteMotor;

// A record of this test stored on the stand-in directly; answers its id as text.
std::string gravarNaPlataforma(const std::string& nome) {
  const Json d = AmbienteMotor::plataforma().entrar("ana@exemplo.com.br", "senha-ana");
  return AmbienteMotor::plataforma()
      .json("POST", "/api/admin/importador/departamentos", Json{{"nome", nome}},
            quarvo::teste::PlataformaTeste::cabecalhosDe(d))["id"]
      .dump();
}

// Requests the stand-in received whose method is `metodo` and path contains `caminho`.
std::size_t contar(const std::string& metodo, const std::string& caminho) {
  const auto reqs = AmbienteMotor::requisicoes(caminho);
  return static_cast<std::size_t>(
      std::count_if(reqs.begin(), reqs.end(), [&](const Json& e) { return e["metodo"] == metodo; }));
}

TEST_F(SemId, GravadosSemIdSaoAchadosPelaChaveEDesfeitos) {
  struct Caso {
    std::string forma;
    bool lote;
  };
  int inicio = 0;
  for (const Caso& caso : {Caso{"semIdTexto", false}, Caso{"semIdLista", false}, Caso{"semIdStatus", false},
                           Caso{"semIdTexto", true}, Caso{"semIdLista", true}, Caso{"semIdStatus", true}}) {
    SCOPED_TRACE(caso.forma + (caso.lote ? " em lote" : " um a um"));
    inicio += 100;
    plataforma().limparLog();
    // The first name existed before the import; the lookup before the run found it.
    const std::string existente = gravarNaPlataforma(nome(inicio));
    const auto job = criarJob(6, "criar", inicio);
    auto c = config(job);
    c.hashArquivo = "h" + prefixo() + std::to_string(inicio);
    c.existentes = {{chave(inicio), existente}};
    if (!caso.lote) c.destino.endpoints.lote.reset();
    plataforma().falhas(Json{{"formaResposta", caso.forma}});
    const auto r = motor(c)->executar();
    plataforma().limparFalhas();

    // Single sends never send the existing one; a batch sends it and the platform keeps the old
    // record, but an answer without ids cannot say so: that row is "ok" of unknown kind.
    const int gravadas = caso.lote ? 6 : 5;
    EXPECT_EQ(r.ok, gravadas);
    EXPECT_EQ(linha(job, 2).status, caso.lote ? banco::StatusLinha::Ok : banco::StatusLinha::Duplicado);
    EXPECT_EQ(linha(job, 2).operacao, std::nullopt);
    for (int i = 1; i < 6; ++i) {
      const auto l = linha(job, i + 2);
      EXPECT_EQ(l.status, banco::StatusLinha::Ok) << i;
      EXPECT_EQ(l.registroId, std::nullopt) << i;
      EXPECT_EQ(l.operacao, "criado") << i;
    }
    const auto log = mensagens(job);
    EXPECT_EQ(std::count(log.begin(), log.end(), "aviso: " + mensagemSemIdGravado(gravadas)), 1);
    auto ids = idsDoTeste();
    for (int i = 0; i < 6; ++i) EXPECT_TRUE(ids.contains(nome(inicio + i))) << i;
    for (const auto& [n, vezes] : registrosDoTeste()) EXPECT_EQ(vezes, 1) << n;

    const auto desde = plataforma().log().size();
    const ResultadoRollback desfeito = desfazerImportacao(db(), cliente(), job, departamentos());
    EXPECT_EQ(desfeito.removidos, 5);
    EXPECT_TRUE(desfeito.falhas.empty());
    EXPECT_EQ(desfeito.semId, caso.lote ? 1 : 0);
    EXPECT_EQ(contar("POST", "/departamentos/existentes"), 1u);
    EXPECT_EQ(plataforma().log().size() - desde, 1u + 5u);  // one lookup, five deletions
    for (int i = 1; i < 6; ++i) {
      EXPECT_EQ(linha(job, i + 2).status, banco::StatusLinha::Ignorado) << i;
      EXPECT_EQ(linha(job, i + 2).erro, "Removido pelo rollback") << i;
    }
    const auto depois = mensagens(job);
    EXPECT_EQ(std::count(depois.begin(), depois.end(), "aviso: " + mensagemSemId(1)), caso.lote ? 1 : 0);

    // The platform holds exactly what was there before the import.
    ids = idsDoTeste();
    for (int i = 1; i < 6; ++i) EXPECT_FALSE(ids.contains(nome(inicio + i))) << i;
    ASSERT_TRUE(ids.contains(nome(inicio)));
    EXPECT_EQ(ids.at(nome(inicio)), existente);
  }
}

// A job of "departamentos" whose rows 2.. are "ok", created, without an id, with the keys of
// the names given. `config` is stored as the job's configuration.
std::int64_t jobSemIds(AmbienteMotor& t, const std::vector<std::string>& nomes,
                       const std::optional<std::string>& config = std::nullopt) {
  banco::NovoJob j;
  j.destino = "departamentos";
  j.tenantId = 1;
  j.status = banco::StatusJob::Concluido;
  j.configJson = config;
  const auto job = banco::inserirJob(t.db(), j);
  std::vector<banco::NovaLinha> linhas;
  for (std::size_t i = 0; i < nomes.size(); ++i) {
    banco::NovaLinha l;
    l.linha = static_cast<std::int64_t>(i) + 2;
    l.chaveDedupe = "nome:" + comum::minusculas(nomes[i]);
    l.payload = Json{{"nome", nomes[i]}};
    linhas.push_back(std::move(l));
  }
  banco::inserirLinhas(t.db(), job, linhas);
  for (std::size_t i = 0; i < nomes.size(); ++i)
    banco::atualizarLinha(t.db(), job, static_cast<std::int64_t>(i) + 2,
                          banco::ResultadoLinha{banco::StatusLinha::Ok, std::nullopt, std::nullopt,
                                                "gravacao", true, "criado"});
  return job;
}

TEST_F(SemId, IdQueNaoNomeiaSoEstaLinhaNaoEApagado) {
  // Each case: two rows without ids whose records are on the platform; something makes the id
  // the lookup gives uncertain, so nothing may be deleted and both rows are counted.
  struct Caso {
    std::string nome;
    std::function<std::int64_t(const std::vector<std::string>& nomes, const std::vector<std::string>& ids)>
        preparar;
    std::size_t buscas;  // lookups expected
  };
  const std::vector<Caso> casos = {
      {"criar assim mesmo: a chave pode nomear um registro anterior",
       [this](const auto& nomes, const auto&) {
         return jobSemIds(*this, nomes, R"({"regras": {"aoDuplicar": "criar_assim_mesmo"}})");
       },
       0},
      {"regras ilegiveis",
       [this](const auto& nomes, const auto&) { return jobSemIds(*this, nomes, "{regras"); }, 0},
      {"ids de outra importacao do mesmo destino",
       [this](const auto& nomes, const auto& ids) {
         const auto outro = jobSemIds(*this, nomes);
         for (std::size_t i = 0; i < ids.size(); ++i)
           banco::atualizarLinha(db(), outro, static_cast<std::int64_t>(i) + 2,
                                 banco::ResultadoLinha{banco::StatusLinha::Duplicado, ids[i], std::nullopt,
                                                       "gravacao", true, std::nullopt});
         return jobSemIds(*this, nomes);
       },
       1},
      {"ids de outras linhas desta importacao",
       [this](const auto& nomes, const auto& ids) {
         // Lines 4 and 5 hold the two records' ids (records the run found existing): the
         // platform names them for the keys of lines 2 and 3, which must not take them.
         auto todos = nomes;
         todos.push_back(nomes[0] + " outra");
         todos.push_back(nomes[1] + " outra");
         const auto job = jobSemIds(*this, todos);
         for (int i = 0; i < 2; ++i)
           banco::atualizarLinha(
               db(), job, 4 + i,
               banco::ResultadoLinha{banco::StatusLinha::Duplicado, ids[static_cast<std::size_t>(i)],
                                     std::nullopt, "gravacao", true, std::nullopt});
         return job;
       },
       1},
      {"um id para duas chaves",
       [this](const auto& nomes, const auto& ids) {
         plataforma().falhas(Json{
             {"roteiro", Json::array({Json{
                             {"tipo", "resposta"},
                             {"caminho", "/existentes"},
                             {"status", 200},
                             {"corpo", Json{{"existentes",
                                             Json{{"nome:" + comum::minusculas(nomes[0]), ids[1]},
                                                  {"nome:" + comum::minusculas(nomes[1]), ids[1]}}}}}}})}});
         return jobSemIds(*this, nomes);
       },
       1},
      {"busca que falha",
       [this](const auto& nomes, const auto&) {
         plataforma().falhas(
             Json{{"roteiro", Json::array({Json{{"tipo", "500"}, {"caminho", "/existentes"}}})}});
         return jobSemIds(*this, nomes);
       },
       1},
  };
  int n = 0;
  for (const auto& caso : casos) {
    SCOPED_TRACE(caso.nome);
    plataforma().limparLog();
    plataforma().limparFalhas();
    const std::vector<std::string> nomes = {nome(++n * 10), nome(n * 10 + 1)};
    const std::vector<std::string> ids = {gravarNaPlataforma(nomes[0]), gravarNaPlataforma(nomes[1])};
    const auto job = caso.preparar(nomes, ids);

    const ResultadoRollback r = desfazerImportacao(db(), cliente(), job, departamentos());
    plataforma().limparFalhas();
    EXPECT_EQ(r.removidos, 0);
    EXPECT_EQ(r.semId, 2);
    EXPECT_EQ(contar("POST", "/departamentos/existentes"), caso.buscas);
    EXPECT_EQ(contar("DELETE", "/departamentos/"), 0u);
    for (int l = 2; l <= 3; ++l) {
      EXPECT_EQ(linha(job, l).status, banco::StatusLinha::Ok);
      EXPECT_EQ(linha(job, l).registroId, std::nullopt);
    }
    const auto log = mensagens(job);
    EXPECT_EQ(std::count(log.begin(), log.end(),
                         "aviso: 2 registro(s) sem id da plataforma não puderam ser removidos"),
              1);
    const auto naPlataforma = idsDoTeste();
    EXPECT_EQ(naPlataforma.at(nomes[0]), ids[0]);
    EXPECT_EQ(naPlataforma.at(nomes[1]), ids[1]);
  }
}

TEST_F(SemId, DestinoSemBuscaContaSemPerguntar) {
  const std::vector<std::string> nomes = {nome(1), nome(2), nome(3)};
  for (const auto& n : nomes) gravarNaPlataforma(n);
  const auto job = jobSemIds(*this, nomes);
  plataforma().limparLog();
  catalogo::Destino semBusca = departamentos();
  semBusca.endpoints.buscar.reset();
  const ResultadoRollback r = desfazerImportacao(db(), cliente(), job, semBusca);
  EXPECT_EQ(r.removidos, 0);
  EXPECT_EQ(r.semId, 3);
  EXPECT_TRUE(plataforma().log().empty());
  EXPECT_EQ(registrosDoTeste().size(), 3u);
  EXPECT_EQ(mensagens(job),
            (std::vector<std::string>{"aviso: Rollback iniciado: 0 registro(s)", "aviso: " + mensagemSemId(3),
                                      "info: Rollback concluído: 0 removido(s), 0 falha(s)"}));
}

}  // namespace
}  // namespace quarvo::execucao::teste
