// The whole reconciliation flow through the command line, headless, into the stand-in of the
// test program: two files prepared as loads of one area (suppliers, and bills naming their
// supplier by name), a link, the analysis, and the final import in dependency order; every
// bill on the platform carries the id the platform gave its supplier.
#include <gtest/gtest.h>

#include <fstream>
#include <map>

#include "apoio_cli.h"

namespace quarvo::teste {
namespace {

using Json = nlohmann::ordered_json;

class ConciliacaoCliTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const Json demo = plataformaDoBuild()->entrar("demo@exemplo.com.br", PlataformaDoBuild::kSenhaDemo);
    m_casa.extras["QUARVO_TOKEN"] = demo["access_token"].get<std::string>();
    m_casa.extras["QUARVO_TENANT"] = demo["tenant"]["id"].dump();
    m_tenant = demo["tenant"]["id"].get<long long>();
  }

  fs::path arquivo(const std::string& nome, const std::string& conteudo) {
    const fs::path p = m_casa.raiz() / nome;
    std::ofstream(p, std::ios::binary) << conteudo;
    return p;
  }

  // Runs the verb; on success answers its standard output as JSON.
  Json rodar(const std::vector<std::string>& args) {
    // A non-zero exit records a failure with the full command line but does not stop the test. It
    // answers JSON null, which is why callers assert is_object() before reading fields. Runs that
    // are expected to fail go through m_casa.rodar instead.
    const SaidaCli s = m_casa.rodar(args);
    if (s.codigo != 0) {
      std::string linha;
      for (const auto& a : args) linha += a + ' ';
      ADD_FAILURE() << "importador " << linha << "-> " << s.codigo << ": " << s.erro;
      return nullptr;
    }
    return Json::parse(s.saida);
  }

  CasaTemporaria m_casa;
  long long m_tenant = 0;
};

TEST_F(ConciliacaoCliTest, DuasCargasDependentesImportadasNaOrdemComOsIds) {
  const fs::path fornecedores = arquivo("fornecedores.csv",
                                        "nome;servico;cidade\n"
                                        "Gráfica São Paulo CLI;impressão;São Paulo\n"
                                        "Buffet Bom Gosto CLI;alimentação;Campinas\n");
  // The supplier names differ on purpose from the other file: "grafica sao paulo cli" lacks
  // accents and capitals, and "BUFFET  BOM GOSTO CLI" has a doubled space. Only a comparison that
  // ignores these differences links all three bills.
  const fs::path contas = arquivo("contas.csv",
                                  "numero_documento;descricao;valor;data_vencimento;fornecedor\n"
                                  "NF-CLI-1;Convites;1500.00;2026-03-10;grafica sao paulo cli\n"
                                  "NF-CLI-2;Jantar;8000;2026-04-01;BUFFET  BOM GOSTO CLI\n"
                                  "NF-CLI-3;Convites extras;300;2026-03-15;Gráfica São Paulo CLI\n");

  const Json area = rodar({"conciliacao", "criar", "--nome", "Migração CLI"});
  ASSERT_TRUE(area.is_object());
  const std::string id = area["id"].dump();
  // The dependent load first: the links, not the order of arrival, decide the import order.
  const Json dep =
      rodar({"importar", "--destino", "contas_pagar", "--arquivo", contas.string(), "--conciliacao", id});
  const Json ref = rodar(
      {"importar", "--destino", "fornecedores", "--arquivo", fornecedores.string(), "--conciliacao", id});
  ASSERT_TRUE(dep.is_object() && ref.is_object());
  EXPECT_EQ(dep["prontas"], 3);
  EXPECT_EQ(ref["prontas"], 2);
  // Shows that `importar` with --conciliacao only prepares the rows.
  EXPECT_TRUE(plataformaDoBuild()->registros("fornecedores", m_tenant).empty())
      << "nothing is sent before the import";

  // The bills' `fornecedor` column is looked up in the suppliers' `nome`, and the id of the
  // supplier found goes into the bills' `fornecedor_id`.
  const Json vinculo =
      rodar({"conciliacao", "vincular", id, "--nome", "Fornecedor da conta", "--dependente",
             dep["job_id"].dump(), "--campo-origem", "fornecedor", "--referencia", ref["job_id"].dump(),
             "--campo-referencia", "nome", "--campo-destino", "fornecedor_id"});
  ASSERT_TRUE(vinculo.is_object());

  const Json analise = rodar({"conciliacao", "conferir", id});
  ASSERT_TRUE(analise.is_object());
  EXPECT_EQ(analise["cargas"], 2);
  // 3 bills plus 2 suppliers. The link's count below is 3 because it counts dependent rows, not
  // the distinct suppliers they match.
  EXPECT_EQ(analise["prontos"], 5);
  EXPECT_EQ(analise["vinculos"][0]["conciliados"], 3) << analise.dump(2);
  // Fatal, because an area with pending items refuses the import and the later checks would only
  // repeat that failure.
  ASSERT_EQ(analise["pronta"], true) << analise.dump(2);
  EXPECT_EQ(rodar({"conciliacao", "mostrar", id})["status"], "pronta");

  const Json fim = rodar({"conciliacao", "importar", id});
  ASSERT_TRUE(fim.is_object());
  EXPECT_EQ(fim["status"], "concluida");

  std::map<std::string, Json> idFornecedor;
  for (const auto& r : plataformaDoBuild()->registros("fornecedores", m_tenant))
    idFornecedor[r["dados"]["nome"].get<std::string>()] = r["id"];
  // Records without a document number are skipped. A bill that arrived without `fornecedor_id` is
  // stored as null, so it shows up as a mismatch below.
  std::map<std::string, Json> fornecedorDaConta;
  for (const auto& r : plataformaDoBuild()->registros("contas_pagar", m_tenant))
    if (r["dados"].contains("numero_documento"))
      fornecedorDaConta[r["dados"]["numero_documento"].get<std::string>()] =
          r["dados"].value("fornecedor_id", Json());
  // Needed before the comparisons: operator[] on a map inserts null for an absent key, so a
  // missing supplier and a bill without its id would compare equal.
  ASSERT_TRUE(idFornecedor.count("Gráfica São Paulo CLI") && idFornecedor.count("Buffet Bom Gosto CLI"));
  EXPECT_EQ(fornecedorDaConta["NF-CLI-1"], idFornecedor["Gráfica São Paulo CLI"]);
  EXPECT_EQ(fornecedorDaConta["NF-CLI-2"], idFornecedor["Buffet Bom Gosto CLI"]);
  EXPECT_EQ(fornecedorDaConta["NF-CLI-3"], idFornecedor["Gráfica São Paulo CLI"]);

  // A concluded area is closed.
  const SaidaCli fechada = m_casa.rodar({"conciliacao", "retirar", id, "--job", dep["job_id"].dump()});
  EXPECT_EQ(fechada.codigo, 1);
  EXPECT_NE(fechada.erro.find("já foi concluída"), std::string::npos) << fechada.erro;
}

// Exit 2 marks a malformed command, such as no subcommand or an id that is not a number. Exit 1
// marks a well-formed request that is refused, here an unknown area and one with no loads, which
// counts as pending rather than as an import of nothing.
TEST_F(ConciliacaoCliTest, UsoERecusas) {
  EXPECT_EQ(m_casa.rodar({"conciliacao"}).codigo, 2);
  EXPECT_EQ(m_casa.rodar({"conciliacao", "conferir", "abc"}).codigo, 2);
  const SaidaCli ausente = m_casa.rodar({"conciliacao", "conferir", "999"});
  EXPECT_EQ(ausente.codigo, 1);
  EXPECT_EQ(ausente.erro, "Conciliação 999 não encontrada.\n");
  const std::string id = rodar({"conciliacao", "criar", "--nome", "Vazia"})["id"].dump();
  const SaidaCli vazia = m_casa.rodar({"conciliacao", "importar", id});
  EXPECT_EQ(vazia.codigo, 1);
  EXPECT_EQ(vazia.erro,
            "A conciliação ainda possui pendências. Confira as linhas e os vínculos antes de importar.\n");
}

}  // namespace
}  // namespace quarvo::teste
