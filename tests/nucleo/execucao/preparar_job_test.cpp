// Job preparation into a real store: classification of every row, blocks, job state and log.
#include "nucleo/execucao/preparar_job.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "nucleo/banco/jobs.h"
#include "nucleo/banco/linhas_job.h"
#include "nucleo/banco/log_job.h"
#include "nucleo/catalogo/catalogo.h"

namespace quarvo::execucao {
namespace {

using Json = nlohmann::ordered_json;

class Preparacao : public ::testing::Test {
 protected:
  void SetUp() override {
    m_pasta = std::filesystem::temp_directory_path() /
              ("quarvo-preparar-" + std::to_string(::getpid()) + "-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(m_pasta);
    std::filesystem::create_directories(m_pasta);
    m_banco = banco::Banco::abrir(m_pasta / "importador.db");
    m_contexto.destino = catalogo::destinoPorChave(catalogo::catalogoEmbutido(), "departamentos");
    m_contexto.cabecalhos = {"Nome", "Situacao"};
    mapeamento::Mapeamento m;
    m.campo = "nome";
    m.origem = mapeamento::OrigemMapeamento::coluna(0);
    m_contexto.config.mapeamentos.push_back(m);
    m_contexto.config.filtros.push_back(mapeamento::FiltroLinha{1, "igual", "descartar", "descartar"});
  }
  void TearDown() override {
    m_banco.reset();
    std::error_code e;
    std::filesystem::remove_all(m_pasta, e);
  }

  std::unique_ptr<leitura::Origem> origem(std::vector<leitura::Linha> linhas) {
    leitura::InfoOrigem info;
    info.nome = "deps.csv";
    info.totalLinhas = linhas.size();
    return std::make_unique<leitura::OrigemEmMemoria>(info, m_contexto.cabecalhos, std::move(linhas));
  }

  DadosJob dados() {
    DadosJob d;
    d.destino = "departamentos";
    d.tenantId = 1;
    d.arquivoNome = "deps.csv";
    d.hashArquivo = "abc123";
    d.config = Json{{"regras", {{"modo", "criar"}}}};
    return d;
  }

  std::filesystem::path m_pasta;
  std::unique_ptr<banco::Banco> m_banco;
  validacao::ContextoMontagem m_contexto;
};

TEST_F(Preparacao, ClassificaCadaLinhaNaOrdemDasRegras) {
  auto o =
      origem({{"Alfa", ""}, {"Beta", "descartar"}, {"Alfa", ""}, {"", ""}, {"Gama", "ok"}, {"Beta", ""}});
  const auto r = prepararJob(*m_banco, *o, m_contexto, dados());
  EXPECT_EQ(r.total, 6);
  EXPECT_EQ(r.prontas, 3);  // Alfa, Gama and the second Beta (the filtered one claimed no key)
  EXPECT_EQ(r.comErro, 1);
  EXPECT_EQ(r.ignoradas, 1);

  const auto linhas = banco::paginaLinhas(*m_banco, r.jobId, 100);
  std::map<std::int64_t, banco::JobLinha> porLinha;
  for (const auto& l : linhas) porLinha[l.linha] = l;
  ASSERT_EQ(porLinha.size(), 6u);
  EXPECT_EQ(porLinha[2].status, "pendente");
  EXPECT_EQ(porLinha[2].payloadJson, R"({"nome":"Alfa"})");
  ASSERT_TRUE(porLinha[2].chaveDedupe);

  EXPECT_EQ(porLinha[3].status, "ignorado");
  EXPECT_EQ(porLinha[3].estagio, "filtro");
  EXPECT_EQ(porLinha[3].erro, "Linha descartada pelo filtro configurado");
  EXPECT_FALSE(porLinha[3].payloadJson);
  EXPECT_FALSE(porLinha[3].chaveDedupe);

  EXPECT_EQ(porLinha[4].status, "duplicado");
  EXPECT_EQ(porLinha[4].estagio, "validacao");
  EXPECT_EQ(porLinha[4].erro, "Registro repetido na própria planilha");
  EXPECT_EQ(porLinha[4].chaveDedupe, porLinha[2].chaveDedupe);
  EXPECT_FALSE(porLinha[4].payloadJson);

  EXPECT_EQ(porLinha[5].status, "erro");
  EXPECT_EQ(porLinha[5].estagio, "validacao");
  ASSERT_TRUE(porLinha[5].erro);
  EXPECT_FALSE(porLinha[5].erro->empty());
  EXPECT_TRUE(porLinha[5].payloadJson);

  EXPECT_EQ(porLinha[6].status, "pendente");
  EXPECT_EQ(porLinha[7].status, "pendente");

  const auto job = banco::buscarJob(*m_banco, r.jobId);
  EXPECT_EQ(job->status, "pronto");
  EXPECT_EQ(job->totalLinhas, 6);
  EXPECT_EQ(job->arquivoHash, "abc123");
  EXPECT_EQ(job->configJson, R"({"regras":{"modo":"criar"}})");
  const auto log = banco::listarLog(*m_banco, r.jobId);
  ASSERT_EQ(log.size(), 1u);
  EXPECT_EQ(log[0].nivel, "info");
  EXPECT_EQ(log[0].mensagem, "Preparação concluída: 3 prontas, 1 com erro, 1 ignoradas");
}

TEST_F(Preparacao, BlocosDeMilLinhasNumeradasAPartirDeDois) {
  std::vector<leitura::Linha> linhas;
  for (int i = 0; i < 2500; ++i) linhas.push_back({"Dep " + std::to_string(i), ""});
  auto o = origem(std::move(linhas));
  std::vector<std::pair<std::int64_t, std::int64_t>> progresso;
  OpcoesPreparacao op;
  op.onProgresso = [&](std::int64_t feitas, std::int64_t total) { progresso.emplace_back(feitas, total); };
  const auto r = prepararJob(*m_banco, *o, m_contexto, dados(), op);
  EXPECT_EQ(progresso,
            (std::vector<std::pair<std::int64_t, std::int64_t>>{{1000, 2500}, {2000, 2500}, {2500, 2500}}));
  EXPECT_EQ(r.prontas, 2500);
  const auto pend = banco::proximasPendentes(*m_banco, r.jobId, 5000);
  ASSERT_EQ(pend.size(), 2500u);
  EXPECT_EQ(pend.front().linha, 2);
  EXPECT_EQ(pend.back().linha, 2501);
  EXPECT_EQ(pend.back().payloadJson, R"({"nome":"Dep 2499"})");
}

TEST_F(Preparacao, SinalParaEntreBlocosEOJobFicaValidando) {
  std::vector<leitura::Linha> linhas;
  for (int i = 0; i < 2500; ++i) linhas.push_back({"Dep " + std::to_string(i), ""});
  auto o = origem(std::move(linhas));
  std::atomic<bool> parar{false};
  OpcoesPreparacao op;
  op.sinal = &parar;
  op.onProgresso = [&](std::int64_t, std::int64_t) { parar = true; };
  const auto r = prepararJob(*m_banco, *o, m_contexto, dados(), op);
  EXPECT_EQ(r.total, 1000);
  EXPECT_EQ(banco::buscarJob(*m_banco, r.jobId)->status, "validando");
  EXPECT_EQ(banco::contarLinhas(*m_banco, r.jobId).total, 1000);
  EXPECT_TRUE(banco::listarLog(*m_banco, r.jobId).empty());
}

}  // namespace
}  // namespace quarvo::execucao
