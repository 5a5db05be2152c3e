// The command line's session and job verbs end to end: the built `importador` in a private
// home against the stand-in platform on the build's address.
#include <gtest/gtest.h>

#include <fstream>

#include "apoio_cli.h"
#include "nucleo/banco/jobs.h"
#include "nucleo/banco/linhas_job.h"
#include "nucleo/leitura/planilha.h"

// Records are filled with designated initializers naming only what a case needs.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

namespace quarvo::teste {
namespace {

// Covers listing, undoing, reporting, signing in and out, and a full import followed by its undo.
// Tests place a finished job in the local database, with records that really exist on the platform
// behind its rows, then run the program and check its output, the rows' new states and the
// platform's record count. Credentials are left out of the setup on purpose: a test chooses
// between none, environment variables and a stored session. Faults set on the platform are shared
// state and have to be cleared straight after the run they are meant for.
constexpr const char* kEmailDemo = "demo@exemplo.com.br";
// Compared whole, line break included, so any change to the program's wording has to be made here
// too.
constexpr const char* kSemSessao =
    "Nenhuma sessão encontrada. Entre com \"importador entrar --email SEU_EMAIL\" ou defina as variáveis de "
    "ambiente QUARVO_TOKEN e QUARVO_TENANT.\n";

class VerbosJobTeste : public ::testing::Test {
 protected:
  // Signs in to the platform for the tests' own requests. The program does not receive these
  // credentials until `credenciaisNoAmbiente` is called.
  void SetUp() override {
    m_banco = banco::Banco::abrir(m_casa.pastaDados() / "importador.db");
    m_demo = plataformaDoBuild()->entrar(kEmailDemo, PlataformaDoBuild::kSenhaDemo);
  }

  // Creates a real record and returns its id as text, the form in which job rows store it. The
  // static counter gives each call a new name, across tests as well.
  std::string criarCargo() {
    static int n = 0;
    return plataformaDoBuild()
        ->json("POST", "/api/admin/importador/cargos", Json{{"nome", "Cargo CLI " + std::to_string(++n)}},
               PlataformaTeste::cabecalhosDe(m_demo))["id"]
        .dump();
  }

  // Other tests leave records behind, so callers compare this count before and after a run and do
  // not expect a fixed number.
  std::size_t cargosNoServidor() { return plataformaDoBuild()->registros("cargos", 1).size(); }

  // A finished job of "cargos": lines 2 and 3 created records, line 4 a duplicate of a record
  // that existed, line 5 failed.
  std::int64_t jobConcluido() {
    banco::NovoJob j{.destino = "cargos",
                     .destinoNome = "Cargos",
                     .tenantId = 1,
                     .arquivoNome = "cargos.csv",
                     .totalLinhas = 4,
                     .status = banco::StatusJob::Concluido};
    const std::int64_t job = banco::inserirJob(*m_banco, j);
    banco::inserirLinhas(*m_banco, job,
                         {{.linha = 2, .payload = Json{{"nome", "A"}}},
                          {.linha = 3, .payload = Json{{"nome", "B"}}},
                          {.linha = 4, .chaveDedupe = "nome:C", .payload = Json{{"nome", "C"}}},
                          {.linha = 5, .payload = Json{{"nome", "D"}, {"tags", Json::array({1, 2})}}}});
    // These two rows carry both a real id and the "criado" operation, which makes them the ones an
    // undo should remove.
    for (std::int64_t l : {2, 3})
      banco::atualizarLinha(
          *m_banco, job, l,
          {.status = banco::StatusLinha::Ok, .registroId = criarCargo(), .operacao = "criado"});
    // This row also points at a real record but has no "criado" operation. An undo that looked at
    // ids alone would wrongly delete it.
    banco::atualizarLinha(*m_banco, job, 4,
                          {.status = banco::StatusLinha::Duplicado, .registroId = criarCargo()});
    banco::atualizarLinha(
        *m_banco, job, 5,
        {.status = banco::StatusLinha::Erro, .erro = "Nome inválido", .estagio = "gravacao"});
    return job;
  }

  // Kept apart from the setup so that tests can first check how a verb behaves without a session.
  void credenciaisNoAmbiente() {
    m_casa.extras["QUARVO_TOKEN"] = m_demo["access_token"].get<std::string>();
    m_casa.extras["QUARVO_TENANT"] = m_demo["tenant"]["id"].dump();
  }

  // Declared before the database so that it is destroyed after it: the connection closes while the
  // home still exists.
  CasaTemporaria m_casa;
  std::unique_ptr<banco::Banco> m_banco;
  Json m_demo;
};

TEST_F(VerbosJobTeste, JobsImprimeOHistoricoComoJson) {
  // An empty history prints an empty array and exits 0, so a caller can parse the output without a
  // special case.
  SaidaCli vazio = m_casa.rodar({"jobs"});
  EXPECT_EQ(vazio.codigo, 0) << vazio.erro;
  EXPECT_EQ(Json::parse(vazio.saida), Json::array());

  const std::int64_t primeiro = jobConcluido();
  // Stored as text, but the listing must print it as a nested JSON object. The second job gets no
  // summary and must show null.
  banco::atualizarJob(*m_banco, primeiro, {{"resumo_json", R"({"total":4,"ok":2})"}});
  const std::int64_t segundo = jobConcluido();
  const SaidaCli s = m_casa.rodar({"jobs"});
  ASSERT_EQ(s.codigo, 0) << s.erro;
  const Json lista = Json::parse(s.saida);
  ASSERT_EQ(lista.size(), 2u);
  EXPECT_EQ(lista[0]["id"], segundo);  // newest first
  EXPECT_EQ(lista[1]["id"], primeiro);
  EXPECT_EQ(lista[1]["destino_nome"], "Cargos");
  EXPECT_EQ(lista[1]["status"], "concluido");
  EXPECT_EQ(lista[1]["total_linhas"], 4);
  EXPECT_EQ(lista[1]["resumo"], Json::parse(R"({"total":4,"ok":2})"));
  EXPECT_EQ(lista[0]["resumo"], nullptr);

  const SaidaCli um = m_casa.rodar({"jobs", "--limite", "1"});
  EXPECT_EQ(Json::parse(um.saida).size(), 1u);
  EXPECT_EQ(m_casa.rodar({"jobs", "--limite", "zero"}).codigo, 2);
}

TEST_F(VerbosJobTeste, DesfazerComCredenciaisDoAmbienteRemoveSoOsCriados) {
  const std::int64_t job = jobConcluido();
  // Taken after the job is seeded, so its three records are already in the count and the undo
  // should lower it by exactly two.
  const std::size_t antes = cargosNoServidor();

  // Without a session or variables nothing is sent.
  const SaidaCli semNada = m_casa.rodar({"desfazer", std::to_string(job)});
  EXPECT_EQ(semNada.codigo, 1);
  EXPECT_EQ(semNada.erro, kSemSessao);
  // A token without a tenant is half a session: the command stops, names the missing variable and
  // sends nothing.
  m_casa.extras["QUARVO_TOKEN"] = "qualquer";
  const SaidaCli metade = m_casa.rodar({"desfazer", std::to_string(job)});
  EXPECT_EQ(metade.codigo, 1);
  EXPECT_NE(metade.erro.find("QUARVO_TENANT"), std::string::npos) << metade.erro;
  EXPECT_EQ(cargosNoServidor(), antes);

  credenciaisNoAmbiente();
  const SaidaCli s = m_casa.rodar({"desfazer", std::to_string(job)});
  ASSERT_EQ(s.codigo, 0) << s.erro;
  EXPECT_EQ(Json::parse(s.saida), Json::parse(R"({"removidos": 2, "falhas": [], "semId": 0})"));
  EXPECT_EQ(cargosNoServidor(), antes - 2);
  const banco::ContagemLinhas c = banco::contarLinhas(*m_banco, job);
  EXPECT_EQ(c.ok, 0);
  EXPECT_EQ(c.ignorado, 2);
  EXPECT_EQ(c.duplicado, 1);

  const SaidaCli inexistente = m_casa.rodar({"desfazer", "987654"});
  EXPECT_EQ(inexistente.codigo, 1);
  EXPECT_EQ(inexistente.erro, "Importação #987654 não encontrada.\n");
  EXPECT_EQ(m_casa.rodar({"desfazer", "abc"}).codigo, 2);
}

TEST_F(VerbosJobTeste, DesfazerComFalhaDaPlataformaSaiComErro) {
  const std::int64_t job = jobConcluido();
  credenciaisNoAmbiente();
  plataformaDoBuild()->falhas(Json{{"roteiro", Json::array({Json{{"tipo", "500"}, {"metodo", "DELETE"}}})}});
  const SaidaCli s = m_casa.rodar({"desfazer", std::to_string(job)});
  // Cleared before the checks, since the platform outlives this test and a leftover fault would
  // hit a later one.
  plataformaDoBuild()->limparFalhas();
  EXPECT_EQ(s.codigo, 1);
  // A partial undo still prints its full result, with the failing line and its error; the exit
  // code of 1 is what tells a script that something remains.
  EXPECT_EQ(Json::parse(s.saida),
            Json::parse(R"({"removidos": 1, "falhas": [{"linha": 3, "erro": "Erro 500"}], "semId": 0})"));
  EXPECT_NE(s.erro.find("1 registro(s) removido(s), 1 falha(s)"), std::string::npos) << s.erro;
}

TEST_F(VerbosJobTeste, RelatorioGravaAsDuasAbas) {
  const std::int64_t job = jobConcluido();
  const fs::path arquivo = m_casa.raiz() / "relatorio.xlsx";
  const SaidaCli s = m_casa.rodar({"relatorio", std::to_string(job), arquivo.string()});
  ASSERT_EQ(s.codigo, 0) << s.erro;
  const std::string bytes = lerArquivoTexto(arquivo);
  EXPECT_EQ(leitura::listarAbas(bytes), (std::vector<std::string>{"Erros", "Duplicados"}));
  // The payload's fields become columns after the three fixed ones, and a value that is not plain
  // text is written as JSON, so the list 1, 2 reads "[1,2]". Successful rows do not appear.
  EXPECT_EQ(leitura::matrizDaPlanilha(bytes, "Erros", "").linhas,
            (std::vector<std::vector<std::string>>{{"Linha", "Etapa", "Erro", "nome", "tags"},
                                                   {"5", "gravacao", "Nome inválido", "D", "[1,2]"}}));
  EXPECT_EQ(leitura::matrizDaPlanilha(bytes, "Duplicados", "").linhas,
            (std::vector<std::vector<std::string>>{{"Linha", "Chave"}, {"4", "nome:C"}}));

  const SaidaCli semJob = m_casa.rodar({"relatorio", "987654", (m_casa.raiz() / "x.xlsx").string()});
  EXPECT_EQ(semJob.codigo, 1);
  EXPECT_EQ(semJob.erro, "Importação #987654 não encontrada.\n");
  // The job is looked up before anything is written, so a wrong number leaves no file behind.
  EXPECT_FALSE(fs::exists(m_casa.raiz() / "x.xlsx"));
  EXPECT_EQ(m_casa.rodar({"relatorio", std::to_string(job)}).codigo, 2);
}

TEST_F(VerbosJobTeste, EntrarLeASenhaDaEntradaENaoAGuardaEmClaro) {
  // A wrong password: the platform's refusal, nothing saved.
  const SaidaCli errada = m_casa.rodar({"entrar", "--email", kEmailDemo}, "outra-senha\n");
  EXPECT_EQ(errada.codigo, 1);
  EXPECT_FALSE(errada.erro.empty());
  EXPECT_EQ(m_casa.rodar({"entrar", "--email", kEmailDemo}, "").codigo, 1);  // no password given
  EXPECT_EQ(m_casa.rodar({"entrar", "--senha", "x"}).codigo, 2);             // never as an argument

  // The right password on a machine without a keyring: signed in, but the session cannot be
  // kept safely, so it is not kept at all and the user is told how to go on.
  const SaidaCli certa =
      m_casa.rodar({"entrar", "--email", kEmailDemo}, std::string(PlataformaDoBuild::kSenhaDemo) + "\n");
  EXPECT_EQ(certa.codigo, 1);
  EXPECT_NE(certa.erro.find("QUARVO_TOKEN"), std::string::npos) << certa.erro;
  // The storage file exists even though the sign-in could not be kept, so the test can look inside
  // it for traces of the session or the token.
  const std::string guardado = lerArquivoTexto(m_casa.pastaDados() / "armazenamento.json");
  EXPECT_EQ(guardado.find("quarvo_importador_session"), std::string::npos) << guardado;
  EXPECT_EQ(guardado.find("token"), std::string::npos);
  // The next command behaves as if nobody had signed in, which proves the session was not kept in
  // some other place either.
  EXPECT_EQ(m_casa.rodar({"desfazer", std::to_string(jobConcluido())}).erro, kSemSessao);

  // Signing out with nothing stored is not an error: exit 0 and a message that says so.
  const SaidaCli sair = m_casa.rodar({"sair"});
  EXPECT_EQ(sair.codigo, 0);
  EXPECT_EQ(sair.erro, "Nenhuma sessão salva.\n");
}

TEST_F(VerbosJobTeste, EntrarGuardaASessaoSeladaQueOsVerbosUsamESairARemove) {
  // The sealed session needs a keyring, so on a machine without one the test is skipped, not
  // failed.
  if (!CofreTeste::disponivel())
    GTEST_SKIP() << "gnome-keyring ausente (scripts/instalar-dependencias o instala)";
  // Must stay alive until the end of the test, because the later runs need the same keyring to
  // open the session sealed by the first.
  CofreTeste cofre(m_casa);
  const std::int64_t job = jobConcluido();
  const std::size_t antes = cargosNoServidor();

  const SaidaCli entrar =
      m_casa.rodar({"entrar", "--email", kEmailDemo}, std::string(PlataformaDoBuild::kSenhaDemo) + "\n");
  ASSERT_EQ(entrar.codigo, 0) << entrar.erro;
  const Json quem = Json::parse(entrar.saida);
  EXPECT_EQ(quem["email"], kEmailDemo);
  // The identity printed for the user must match the one the fixture got by signing in directly,
  // while the token stays out of the output.
  EXPECT_EQ(quem["tenant"]["id"], m_demo["tenant"]["id"]);
  EXPECT_FALSE(quem.contains("token"));
  // Saved sealed: the file never holds the session in the clear.
  const Json guardado = Json::parse(lerArquivoTexto(m_casa.pastaDados() / "armazenamento.json"));
  ASSERT_TRUE(guardado.contains("quarvo_importador_session"));
  EXPECT_EQ(guardado["quarvo_importador_session"].get<std::string>().find("token"), std::string::npos);

  // A later run finds the session: no variables needed.
  const SaidaCli desfazer = m_casa.rodar({"desfazer", std::to_string(job)});
  ASSERT_EQ(desfazer.codigo, 0) << desfazer.erro;
  EXPECT_EQ(cargosNoServidor(), antes - 2);

  const SaidaCli sair = m_casa.rodar({"sair"});
  EXPECT_EQ(sair.codigo, 0);
  EXPECT_EQ(sair.erro, "Sessão encerrada.\n");
  const Json depois = Json::parse(lerArquivoTexto(m_casa.pastaDados() / "armazenamento.json"));
  EXPECT_FALSE(depois.contains("quarvo_importador_session"));
  EXPECT_EQ(depois["importador.login.email"], kEmailDemo);  // the remembered e-mail stays
  // After signing out the same command is refused for lack of a session, before the state of the
  // already undone job matters.
  EXPECT_EQ(m_casa.rodar({"desfazer", std::to_string(job)}).erro, kSemSessao);
}

TEST_F(VerbosJobTeste, ImportarEDesfazerRemoveExatamenteOQueCriou) {
  credenciaisNoAmbiente();
  struct Caso {
    std::string forma;  // how the stand-in words its create answers ("" as they are)
    int ok, duplicado, semId;
  };
  // Answers without ids: the created records are found by key and removed; the row of the
  // record that existed cannot be told apart from a created one without an id, so it is counted
  // and left alone.
  for (const Caso& caso : {Caso{"", 3, 1, 0}, Caso{"semIdStatus", 4, 0, 1}}) {
    SCOPED_TRACE(caso.forma);
    // One name exists on the platform before the import: its record must survive the undo.
    const std::string prefixo = "Importado " + std::to_string(::getpid()) + caso.forma + " ";
    // The form is part of the name prefix, so the second pass does not collide with the record
    // that the first pass leaves on the platform.
    const Json existente = plataformaDoBuild()->json("POST", "/api/admin/importador/cargos",
                                                     Json{{"nome", prefixo + "existente"}},
                                                     PlataformaTeste::cabecalhosDe(m_demo));
    const fs::path csv = m_casa.raiz() / "cargos.csv";
    // Opening the file truncates it, so the second pass replaces the first one's rows.
    std::ofstream(csv) << "nome\n"
                       << prefixo << "A\n"
                       << prefixo << "B\n"
                       << prefixo << "existente\n"
                       << prefixo << "C\n";
    // Counted after the existing record is created and before the import, so the import adds 3 and
    // the undo must bring back exactly this number.
    const std::size_t antes = cargosNoServidor();

    if (!caso.forma.empty()) plataformaDoBuild()->falhas(Json{{"formaResposta", caso.forma}});
    const SaidaCli importar = m_casa.rodar({"importar", "--destino", "cargos", "--arquivo", csv.string()});
    // The altered answers apply to the import alone; the undo that follows talks to the platform
    // in its normal form.
    plataformaDoBuild()->limparFalhas();
    ASSERT_EQ(importar.codigo, 0) << importar.erro;
    const Json contagem = Json::parse(importar.saida);
    // Four rows, three of them new. With normal answers that is 3 ok and 1 duplicate. In the other
    // form the duplicate cannot be recognised, so it counts as ok: 4 and 0. The platform gains
    // three records either way.
    EXPECT_EQ(contagem["ok"], caso.ok) << importar.saida;
    EXPECT_EQ(contagem["duplicado"], caso.duplicado) << importar.saida;
    EXPECT_EQ(cargosNoServidor(), antes + 3);

    // The history lists the newest job first, so a limit of 1 yields the import that just ran.
    const std::int64_t job =
        Json::parse(m_casa.rodar({"jobs", "--limite", "1"}).saida)[0]["id"].get<std::int64_t>();
    const SaidaCli desfazer = m_casa.rodar({"desfazer", std::to_string(job)});
    // A row left without an id makes the undo incomplete, so it exits 1 even though the three
    // created records were removed.
    EXPECT_EQ(desfazer.codigo, caso.semId == 0 ? 0 : 1) << desfazer.erro;
    const Json r = Json::parse(desfazer.saida);
    EXPECT_EQ(r["removidos"], 3);
    EXPECT_EQ(r["semId"], caso.semId);
    EXPECT_EQ(
        desfazer.erro.find("registro(s) sem id da plataforma não puderam ser removidos") != std::string::npos,
        caso.semId > 0)
        << desfazer.erro;
    EXPECT_EQ(cargosNoServidor(), antes);
    // The count alone could hide the wrong record being deleted, so the one that existed before is
    // looked up by its id.
    bool sobreviveu = false;
    for (const auto& reg : plataformaDoBuild()->registros("cargos", 1))
      sobreviveu |= reg["id"] == existente["id"];
    EXPECT_TRUE(sobreviveu);
  }
}

}  // namespace
}  // namespace quarvo::teste
