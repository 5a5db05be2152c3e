// The command line and the window's wizard flow are one flow: `importador importar` with a
// template's configuration and the core operations the step screens call, on the same file,
// prepare the same job (same rows, same payload texts, same configuration).
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "apoio_cli.h"
#include "nucleo/banco/banco.h"
#include "nucleo/banco/conciliacoes.h"
#include "nucleo/banco/jobs.h"
#include "nucleo/banco/linhas_job.h"
#include "nucleo/banco/templates.h"
#include "nucleo/execucao/preparar_job.h"
#include "nucleo/shell/fluxo_importacao.h"
#include "nucleo/shell/templates_assistente.h"

namespace quarvo::teste {
namespace {

using Json = nlohmann::ordered_json;

TEST(FluxoImportacao, LinhaDeComandoEAssistentePreparamOMesmoJob) {
  CasaTemporaria casa;
  const fs::path csv = casa.raiz() / "alunos.csv";
  std::ofstream(csv, std::ios::binary) << "CPF;Nome;E-mail;Fone do aluno\n"
                                          "123.456.789-09;Ana Lima;ana@x.com;(11) 98765-4321\n"
                                          "123.456.789-09;Bia Souza;bia@x.com;\n"
                                          "123.456.789-00;Caio Reis;caio@x.con;\n"
                                          "529.982.247-25;Dani Alves;dani@x.com;11 3333-4444\n";
  // A template saved from a file with the columns in another order, with rules and a filter.
  const Json config{
      {"destino", "formandos"},
      {"mapeamentos",
       {{{"campo", "nome_completo"}, {"origem", {{"tipo", "coluna"}, {"indice", 0}}}, {"nomeColuna", "nome"}},
        {{"campo", "cpf"}, {"origem", {{"tipo", "coluna"}, {"indice", 1}}}, {"nomeColuna", "CPF"}},
        {{"campo", "email_pessoal"},
         {"origem", {{"tipo", "coluna"}, {"indice", 2}}},
         {"nomeColuna", "E-mail"}},
        {{"campo", "telefone_celular"},
         {"origem", {{"tipo", "coluna"}, {"indice", 9}}},
         {"nomeColuna", "Sumiu"}}}},
      {"filtros", {{{"indice", 1}, {"operador", "comeca_com"}, {"valor", "Bia"}, {"acao", "descartar"}}}},
      {"regras", {{"modo", "upsert"}, {"aplicarCorrecoes", true}, {"paralelismo", 2}}}};
  const fs::path arquivoConfig = casa.raiz() / "template.json";
  std::ofstream(arquivoConfig) << config.dump();

  std::int64_t area = 0;
  {
    auto banco = banco::Banco::abrir(casa.pastaDados() / "importador.db");
    banco::NovaConciliacao nova;
    nova.nome = "Área";
    nova.tenantId = 1;
    area = banco::criarConciliacao(*banco, nova);
  }
  // The area takes the prepared job as a load instead of sending it: no platform needed.
  casa.extras["QUARVO_TOKEN"] = "token";
  casa.extras["QUARVO_TENANT"] = "1";
  const SaidaCli cli = casa.rodar({"importar", "--config", arquivoConfig.string(), "--arquivo", csv.string(),
                                   "--turma", "7", "--conciliacao", std::to_string(area)});
  ASSERT_EQ(cli.codigo, 0) << cli.erro;
  const std::int64_t jobCli = Json::parse(cli.saida)["job_id"].get<std::int64_t>();

  // The wizard: the template applied from the store, the class, the file chosen and opened,
  // the mapping step entered, then the job prepared.
  auto banco = banco::Banco::abrir(casa.pastaDados() / "importador.db");
  banco::DadosTemplate t;
  t.nome = "Alunos";
  t.destino = "formandos";
  t.config = config;
  const std::int64_t idTemplate = banco::salvarTemplate(*banco, t);
  shell::ImportacaoProvider estado;
  for (const auto& modelo : banco::listarTemplates(*banco)) {
    if (modelo.id == idTemplate) {
      ASSERT_TRUE(shell::aplicarTemplate(estado, modelo, *banco));
    }
  }
  EXPECT_EQ(estado.passo(), shell::ChavePasso::Destino);  // formandos requires a class
  estado.definirTurma(7, "Turma 7");
  const shell::ArquivoEscolhido arquivo = shell::escolherArquivo(csv.string());
  shell::definirOrigem(estado, arquivo.config, shell::abrirOrigem(arquivo.config));
  const shell::MapeamentoInicial inicial = shell::mapearAoAbrir(estado, *banco);
  EXPECT_EQ(inicial.mensagem,
            "Template aplicado: 3 campo(s) recuperado(s), 1 sem coluna correspondente neste arquivo.");
  EXPECT_NE(cli.erro.find(*inicial.mensagem), std::string::npos) << cli.erro;
  const auto r =
      execucao::prepararJob(*banco, *estado.origem(), shell::contextoMontagem(estado).contexto,
                            shell::dadosJob(estado, shell::AutorJob{1, std::nullopt, std::nullopt}));

  const auto jobA = banco::buscarJob(*banco, jobCli), jobB = banco::buscarJob(*banco, r.jobId);
  ASSERT_TRUE(jobA && jobB);
  EXPECT_EQ(jobA->configJson, jobB->configJson);
  EXPECT_EQ(jobA->modo, "upsert");
  EXPECT_EQ(jobB->modo, jobA->modo);
  EXPECT_EQ(jobA->turmaId, jobB->turmaId);
  EXPECT_EQ(jobA->totalLinhas, jobB->totalLinhas);
  EXPECT_EQ(jobA->arquivoHash, jobB->arquivoHash);
  EXPECT_EQ(jobA->arquivoCaminho, jobB->arquivoCaminho);
  const auto linhasA = banco::paginaLinhas(*banco, jobCli, 100),
             linhasB = banco::paginaLinhas(*banco, r.jobId, 100);
  ASSERT_EQ(linhasA.size(), 4u);
  ASSERT_EQ(linhasA.size(), linhasB.size());
  for (std::size_t i = 0; i < linhasA.size(); ++i) {
    SCOPED_TRACE(linhasA[i].linha);
    EXPECT_EQ(linhasA[i].linha, linhasB[i].linha);
    EXPECT_EQ(linhasA[i].status, linhasB[i].status);
    EXPECT_EQ(linhasA[i].payloadJson, linhasB[i].payloadJson);
    EXPECT_EQ(linhasA[i].chaveDedupe, linhasB[i].chaveDedupe);
    EXPECT_EQ(linhasA[i].erro, linhasB[i].erro);
    EXPECT_EQ(linhasA[i].estagio, linhasB[i].estagio);
  }
  // The template's rules and filter reached the rows: Bia discarded, the class in the payload.
  auto linha = [&](std::int64_t n) {
    for (const auto& l : linhasA)
      if (l.linha == n) return l;
    ADD_FAILURE() << "sem a linha " << n;
    return banco::JobLinha{};
  };
  EXPECT_EQ(linha(3).status, banco::StatusLinha::Ignorado);
  EXPECT_NE(linha(2).payloadJson.value_or("").find("\"codigo_turma_id\":7"), std::string::npos)
      << linha(2).payloadJson.value_or("");
}

}  // namespace
}  // namespace quarvo::teste
