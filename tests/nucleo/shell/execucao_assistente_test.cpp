// The wizard's last two steps as the core runs them: a snapshot of the state simulated off
// its thread, the job data it records, the start refused when the file changed after the
// simulation (nothing written) or when the platform does not answer (the job kept "pronto").
#include "nucleo/shell/execucao_assistente.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <thread>

#include "../../apoio/pasta_temporaria.h"
#include "nucleo/banco/jobs.h"
#include "nucleo/banco/linhas_job.h"
#include "nucleo/execucao/hash_arquivo.h"

namespace quarvo::shell {
namespace {

using Json = nlohmann::ordered_json;
namespace fs = std::filesystem;

// Gives each test its own folder, CSV file and database, with the wizard state filled in up to the
// point where a simulation can run.
class Fluxo : public ::testing::Test {
 protected:
  void SetUp() override {
    m_csv = m_pasta / "cargos.csv";
    // The temporary stream closes at the end of this statement, so the size read below is that of
    // the complete file. The repeated Analista is what later counts as one duplicate among three
    // rows.
    std::ofstream(m_csv, std::ios::binary) << "Nome;Nível\nAnalista;Pleno\nGerente;Sênior\nAnalista;Júnior\n";
    m_banco = banco::Banco::abrir(m_pasta / "importador.db");
    const catalogo::Destino* cargos = catalogo::destinoPorChave(m_estado.catalogo(), "cargos");
    ASSERT_NE(cargos, nullptr);
    leitura::ConfigOrigem c;
    c.formato = "csv";
    c.caminho = m_csv.string();
    c.nome = "cargos.csv";
    c.tamanho = fs::file_size(m_csv);
    c.delimitador = ";";
    c.linhaCabecalho = 1;
    m_estado.emLote([&] {
      // The destination has to come first, since choosing another one empties the mappings.
      m_estado.selecionarDestino(*cargos);
      m_estado.setConfigOrigem(c);
      m_estado.setOrigem(leitura::lerOrigem(c));
      m_estado.setMapeamentos(mapeamento::mapeamentosDeJson(Json::parse(
          R"([{"campo": "nome", "origem": {"tipo": "coluna", "indice": 0}},
              {"campo": "nivel", "origem": {"tipo": "coluna", "indice": 1}}])")));
    });
  }

  // Declared first and so destroyed last, after the database and the state that use files in the
  // folder.
  teste::PastaTemporaria m_pasta;
  fs::path m_csv;
  std::unique_ptr<banco::Banco> m_banco;
  ImportacaoProvider m_estado;
};

TEST_F(Fluxo, RetratoSimulaComOEstadoDaquelaHoraEGuardaAMarcaDoArquivo) {
  const auto retrato = retratoImportacao(m_estado);
  ASSERT_NE(retrato, nullptr);
  // The state may change (mappings, another destination) while the copy runs.
  m_estado.removerMapeamento("nivel");
  m_estado.selecionarDestino(*catalogo::destinoPorChave(m_estado.catalogo(), "departamentos"));
  validacao::ResultadoSimulacao r;
  // The thread works on the snapshot alone and writes r by reference, so r may be read only after
  // the join.
  std::thread t([&] { r = simularRetrato(*retrato, {}); });
  t.join();
  EXPECT_EQ(r.total, 3);
  // The repeated row still counts as valid; duplicates are tallied apart, so the two numbers
  // overlap.
  EXPECT_EQ(r.validas, 3);
  EXPECT_EQ(r.duplicadasNoArquivo, 1);
  ASSERT_TRUE(r.arquivo);
  // The file's size travels with the result, for comparison with the file on disk when the run
  // starts.
  EXPECT_EQ(r.arquivo->tamanho, fs::file_size(m_csv));

  // Nothing to run without a destination or a source.
  m_estado.reiniciar();
  EXPECT_EQ(retratoImportacao(m_estado), nullptr);
}

TEST_F(Fluxo, DadosDoJobVemDoEstadoEDaSessao) {
  m_estado.definirTemplate(5, "Cargos  cargos.csv");
  auto regras = m_estado.regras();
  regras.modo = execucao::ModoEscrita::Upsert;
  m_estado.setRegras(regras);
  const auto retrato = retratoImportacao(m_estado);
  // The tenant id arrives as the string "1" and has to come out as a number.
  const AutorJob u = autorDaSessao(Json::parse(R"({"id": "1", "name": "Demo"})"),
                                   Json::parse(R"({"name": "", "username": "ana"})"));
  EXPECT_EQ(u.tenantId, 1);
  EXPECT_EQ(u.usuarioNome, "ana");  // no name: the username
  const execucao::DadosJob d = dadosJob(*retrato, u);
  EXPECT_EQ(d.destino, "cargos");
  EXPECT_EQ(d.destinoNome, "Cargos");
  EXPECT_EQ(d.tenantNome, "Demo");
  EXPECT_EQ(d.modo, "upsert");
  EXPECT_EQ(d.templateId, 5);
  EXPECT_EQ(d.arquivoNome, "cargos.csv");
  // The hash is built from the name, the size and the row count, here 3; the contents are not
  // passed in.
  EXPECT_EQ(d.hashArquivo, execucao::hashArquivo("cargos.csv", fs::file_size(m_csv), 3));
  EXPECT_EQ(d.config["regras"]["modo"], "upsert");
  EXPECT_EQ(d.config["mapeamentos"].size(), 2u);
}

TEST_F(Fluxo, ArquivoAlteradoOuRemovidoDepoisDaSimulacaoNaoComecaNada) {
  const auto retrato = retratoImportacao(m_estado);
  const auto simulado = simularRetrato(*retrato, {}).arquivo;
  struct Caso {
    const char* nome;
    std::function<void()> mexer;
  };
  // The cases run in order on the same file and against the same simulated mark: first it grows by
  // a row, then it is gone. Both must end in the same message.
  const Caso casos[] = {
      {"acrescentado", [&] { std::ofstream(m_csv, std::ios::app) << "Diretor;Sênior\n"; }},
      {"removido", [&] { fs::remove(m_csv); }},
  };
  for (const auto& c : casos) {
    c.mexer();
    try {
      prepararExecucao(*m_banco, *retrato, simulado, {}, {});
      // Reached only when nothing was thrown, which would mean that the changed file was accepted.
      ADD_FAILURE() << c.nome;
    } catch (const std::runtime_error& e) {
      EXPECT_EQ(std::string(e.what()), mensagemArquivoAlterado("cargos.csv")) << c.nome;
    }
    // The check must come before the job is recorded, or a refused start would leave a job behind.
    EXPECT_TRUE(banco::listarJobs(*m_banco, 10).empty()) << c.nome;
  }
}

TEST_F(Fluxo, PlataformaForaDoArNoInicioGuardaOJobPronto) {
  const auto retrato = retratoImportacao(m_estado);
  const auto simulado = simularRetrato(*retrato, {}).arquivo;
  const auto prep = prepararExecucao(*m_banco, *retrato, simulado, {1, "Demo", "ana"}, {});
  // Three valid rows less the one duplicate leave two to send.
  EXPECT_EQ(prep.prontas, 2);
  // Nobody listens on this port.
  api::ClienteApi cliente("http://127.0.0.1:9", host::politicaPorOrigens({"http://127.0.0.1:9"}));
  try {
    // The job is already stored by now, so the failure happens between recording it and sending
    // its first row.
    prepararEnvio(*m_banco, cliente, m_estado.catalogo(), prep.jobId, {});
    ADD_FAILURE();
  } catch (const std::runtime_error& e) {
    EXPECT_EQ(std::string(e.what()), std::string(api::kMensagemFalhaConexao));
  }
  // The failed connection must change neither the job's status nor its rows: both prepared rows
  // are still pending.
  EXPECT_EQ(banco::buscarJob(*m_banco, prep.jobId)->status, banco::StatusJob::Pronto);
  EXPECT_EQ(banco::contarLinhas(*m_banco, prep.jobId).pendente, 2);
}

}  // namespace
}  // namespace quarvo::shell
