// "Conferir agora" against the stand-in: which sample rows exist, what an update would change.
#include "nucleo/execucao/conferencia.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "apoio/plataforma_teste.h"
#include "nucleo/comum/texto.h"

namespace quarvo::execucao {
namespace {

using Json = nlohmann::ordered_json;

// Compares sample rows with records held by a test platform and checks which keys are found and
// what an update would change. Each fixture test logs in first, since the headers used to create
// records and the client's token and tenant both come from that login. The running test's name
// prefixes the records, and a sample row takes its name and key from the same number, so a row
// matches the record created with that number. The last test sends no request and only asks when a
// comparison is possible.
class Conferencia : public ::testing::Test {
 protected:
  // Built on first use and kept until the process ends, so records outlive the test that made
  // them; the name prefix keeps the tests apart.
  static quarvo::teste::PlataformaTeste& plataforma() {
    static quarvo::teste::PlataformaTeste p;
    return p;
  }
  void SetUp() override {
    const Json login = plataforma().entrar("ana@exemplo.com.br", "senha-ana");
    m_cabecalhos = quarvo::teste::PlataformaTeste::cabecalhosDe(login);
    m_cliente = std::make_unique<api::ClienteApi>(plataforma().url(), plataforma().politica());
    m_cliente->definirCredenciais(
        api::Credenciais{login["access_token"].get<std::string>(), login["tenant"]["id"]});
    m_prefixo = ::testing::UnitTest::GetInstance()->current_test_info()->name();
  }
  const catalogo::Destino& departamentos() const {
    return *catalogo::destinoPorChave(catalogo::catalogoEmbutido(), "departamentos");
  }
  // The platform returns a numeric id, while comparison results carry it as text.
  std::string criar(const Json& dados) const {
    return std::to_string(plataforma()
                              .json("POST", "/api/admin/importador/departamentos", dados, m_cabecalhos)["id"]
                              .get<long long>());
  }
  std::string nome(int i) const { return m_prefixo + " " + std::to_string(i); }
  std::string chave(int i) const { return "nome:" + comum::minusculas(nome(i)); }
  // `linha` and `i` are independent, so two rows can point at the same record, as rows 3 and 4 do
  // below.
  validacao::EntradaComparacao entrada(long long linha, int i, Json payload) const {
    payload["nome"] = nome(i);
    return {linha, chave(i), std::move(payload)};
  }

  host::Cabecalhos m_cabecalhos;
  std::unique_ptr<api::ClienteApi> m_cliente;
  std::string m_prefixo;
};

TEST_F(Conferencia, ComparaAmostraComOsRegistrosExistentes) {
  const std::string id0 = criar(Json{{"nome", nome(0)}, {"descricao", "Antiga"}, {"is_ativo", true}});
  const std::string id1 = criar(Json{{"nome", nome(1)}, {"descricao", "Igual"}, {"is_ativo", true}});
  validacao::ResultadoSimulacao s;
  s.chavesDedupe = {chave(0), chave(1), chave(1), chave(2)};  // the third row repeats the second
  s.amostraComparacao = {entrada(2, 0, Json{{"descricao", "Nova"}, {"is_ativo", "sim"}}),
                         entrada(3, 1, Json{{"descricao", " Igual "}}),
                         entrada(4, 1, Json{{"descricao", ""}}),
                         entrada(5, 2, Json{{"descricao", "Não existe"}})};

  const auto r = conferirExistentes(*m_cliente, departamentos(), s, {});
  // Keys count once: 0 and 1 exist, 2 was not created. Three sample rows hit those two keys, and
  // row 5 is left out.
  EXPECT_EQ(r.existentes, 2);
  EXPECT_EQ(r.comparados, 3);
  ASSERT_EQ(r.comparacao.size(), 3u);
  EXPECT_EQ(r.comparacao[0].id, id0);
  EXPECT_EQ(r.comparacao[0].mudancas,
            (std::vector<validacao::Mudanca>{
                {"descricao", departamentos().campo("descricao")->rotulo, "Antiga", "Nova"}}));
  // The text "sim" equals the stored true.
  EXPECT_EQ(r.comparacao[0].iguais, 2);  // nome and is_ativo
  EXPECT_EQ(r.comparacao[1].id, id1);
  // Blanks around " Igual " do not make a change.
  EXPECT_TRUE(r.comparacao[1].mudancas.empty());
  EXPECT_EQ(r.mudariam(), 1);
  // Rows 3 and 4: under the default rule the empty description of row 4 is no change.
  EXPECT_EQ(r.iguais(), 2);
  ASSERT_EQ(r.resumo.size(), 1u);
  EXPECT_EQ(r.resumo[0].linhas, 1);

  // An empty value overwrites only when the rule allows it; a field left out never changes.
  auto soDescricao =
      conferirExistentes(*m_cliente, departamentos(), s, {std::vector<std::string>{"descricao"}, false});
  EXPECT_EQ(soDescricao.comparacao[2].mudancas.size(), 1u);
  EXPECT_EQ(soDescricao.comparacao[2].mudancas[0].para, "");
  // Fields outside the list are not counted as equal either, so the 2 above becomes 0.
  EXPECT_EQ(soDescricao.comparacao[0].iguais, 0);
}

TEST_F(Conferencia, NenhumaChaveEncontrada) {
  validacao::ResultadoSimulacao s;
  s.chavesDedupe = {chave(0)};
  s.amostraComparacao = {entrada(2, 0, Json::object())};
  const auto r = conferirExistentes(*m_cliente, departamentos(), s, {});
  EXPECT_EQ(r.existentes, 0);
  EXPECT_EQ(r.comparados, 0);
  EXPECT_TRUE(r.comparacao.empty());
  EXPECT_TRUE(r.resumo.empty());
}

TEST(ComparacaoDisponivel, PorEndpointsEModo) {
  const catalogo::Destino& d = *catalogo::destinoPorChave(catalogo::catalogoEmbutido(), "departamentos");
  EXPECT_FALSE(comparacaoDisponivel(d, ModoEscrita::Criar, AoDuplicar::Ignorar));
  EXPECT_TRUE(comparacaoDisponivel(d, ModoEscrita::Criar, AoDuplicar::Atualizar));
  EXPECT_TRUE(comparacaoDisponivel(d, ModoEscrita::Upsert, AoDuplicar::Ignorar));
  // A copy, because the catalogue entry is const. Without the `valores` endpoint even the update
  // mode offers no comparison.
  catalogo::Destino semValores = d;
  semValores.endpoints.valores.reset();
  EXPECT_FALSE(comparacaoDisponivel(semValores, ModoEscrita::Atualizar, AoDuplicar::Ignorar));
}

}  // namespace
}  // namespace quarvo::execucao
