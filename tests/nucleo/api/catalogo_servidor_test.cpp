#include "nucleo/api/catalogo_servidor.h"

#include <gtest/gtest.h>

#include "apoio_api.h"

using namespace quarvo;
using api::Json;

namespace {

class CatalogoServidorTeste : public ::testing::Test {
 protected:
  void SetUp() override {
    p.limparFalhas();
    p.limparLog();
    p.configurar(Json{{"formatoTurmas", "data"}});
    cliente.definirCredenciais(teste::credenciaisDe(p, "ana@exemplo.com.br", "senha-ana"));
  }

  void responder(const std::string& caminho, int status, const Json& corpo) {
    p.falhas(Json{
        {"roteiro", {{{"tipo", "resposta"}, {"caminho", caminho}, {"status", status}, {"corpo", corpo}}}}});
  }

  teste::PlataformaTeste& p = teste::plataformaCompartilhada();
  api::ClienteApi cliente{p.url(), p.politica()};
};

TEST_F(CatalogoServidorTeste, DisponibilidadeDosDestinos) {
  const auto resposta = api::consultarCatalogoServidor(cliente);
  ASSERT_TRUE(resposta);
  EXPECT_EQ((*resposta)["destinos"].size(), 94u);
  EXPECT_EQ(api::destinosIndisponiveis(resposta), (std::set<std::string, std::less<>>{"kids_criancas"}));

  // Listed without `disponivel` (or not true): unavailable; omitted: available.
  responder("/importador/catalogo", 200,
            {{"destinos",
              {{{"chave", "a"}},
               {{"chave", "b"}, {"disponivel", true}},
               {{"chave", "c"}, {"disponivel", "sim"}}}}});
  EXPECT_EQ(api::destinosIndisponiveis(api::consultarCatalogoServidor(cliente)),
            (std::set<std::string, std::less<>>{"a", "c"}));

  responder("/importador/catalogo", 500, Json::object());
  const auto falha = api::consultarCatalogoServidor(cliente);
  EXPECT_FALSE(falha);
  EXPECT_TRUE(api::destinosIndisponiveis(falha).empty());
}

TEST_F(CatalogoServidorTeste, LookupsComESemTurma) {
  auto itens = api::carregarRegistrosLookup("formandos", Json(42), cliente);
  ASSERT_EQ(itens.size(), 1u);
  EXPECT_EQ(itens[0].id, 7);
  EXPECT_EQ(itens[0].rotulo, "Ana Souza");
  EXPECT_EQ(p.log().back()["caminho"], "/api/admin/importador/lookups/formandos?turma_id=42");

  for (const std::optional<Json>& semTurma :
       {std::optional<Json>(), std::optional<Json>(Json(0)), std::optional<Json>(Json(nullptr))}) {
    itens = api::carregarRegistrosLookup("formandos", semTurma, cliente);
    EXPECT_EQ(itens.size(), 2u);
    EXPECT_EQ(p.log().back()["caminho"], "/api/admin/importador/lookups/formandos");
  }
  EXPECT_TRUE(api::carregarRegistrosLookup("nao existe", std::nullopt, cliente).empty());
  EXPECT_EQ(p.log().back()["caminho"], "/api/admin/importador/lookups/nao%20existe");

  responder("/lookups/cursos", 503, Json::object());
  EXPECT_TRUE(api::carregarRegistrosLookup("cursos", std::nullopt, cliente).empty());
  responder("/lookups/cursos", 200, {{"outra", 1}});
  EXPECT_TRUE(api::carregarRegistrosLookup("cursos", std::nullopt, cliente).empty());
}

TEST_F(CatalogoServidorTeste, TurmasEmTodasAsFormas) {
  for (const char* formato : {"lista", "turmas", "data", "dados"}) {
    p.configurar(Json{{"formatoTurmas", formato}});
    const auto turmas = api::listarTurmas(cliente);
    ASSERT_EQ(turmas.size(), 2u) << formato;  // only tenant 1's
    EXPECT_EQ(turmas[0].id, 42);
    EXPECT_EQ(turmas[0].nome, "Medicina 2026");
    EXPECT_EQ(turmas[0].ano, 2026);
    EXPECT_EQ(turmas[0].instituicao, "UFX");
    EXPECT_FALSE(turmas[1].instituicao);
  }

  responder(
      "/api/admin/turmas", 200,
      {{"data",
        {{{"codigo_turma_id", 5}, {"descricao", "Turma antiga"}, {"ano", 2020}, {"instituicao_nome", "UFY"}},
         {{"id", 6}},
         {{"id", 7}, {"nome_turma", ""}, {"nome", "Só nome"}}}}});
  const auto turmas = api::listarTurmas(cliente);
  ASSERT_EQ(turmas.size(), 3u);
  EXPECT_EQ(turmas[0].id, 5);
  EXPECT_EQ(turmas[0].nome, "Turma antiga");
  EXPECT_EQ(turmas[0].ano, 2020);
  EXPECT_EQ(turmas[0].instituicao, "UFY");
  EXPECT_EQ(turmas[1].nome, "Turma 6");
  EXPECT_TRUE(turmas[1].ano.is_null());
  EXPECT_EQ(turmas[2].nome, "Só nome");

  responder("/api/admin/turmas", 200, {{"outra", Json::array({{{"id", 1}}})}});
  EXPECT_TRUE(api::listarTurmas(cliente).empty());
  responder("/api/admin/turmas", 500, Json::object());
  EXPECT_TRUE(api::listarTurmas(cliente).empty());
  cliente.definirCredenciais(std::nullopt);
  EXPECT_TRUE(api::listarTurmas(cliente).empty());  // 401
}

TEST_F(CatalogoServidorTeste, Diagnostico) {
  const auto d = api::consultarDiagnostico(cliente);
  ASSERT_TRUE(d);
  EXPECT_EQ((*d)["total"], 94);
  EXPECT_EQ((*d)["emOrdem"].get<int>() + (*d)["comProblema"].get<int>(), 94);
  bool achouKids = false;
  for (const auto& e : (*d)["destinos"]) {
    if (e["chave"] != "kids_criancas") continue;
    achouKids = true;
    EXPECT_EQ(e["situacao"], "tabela ausente");
    EXPECT_EQ(e["tabelaExiste"], false);
  }
  EXPECT_TRUE(achouKids);
  responder("/importador/diagnostico", 500, Json::object());
  EXPECT_FALSE(api::consultarDiagnostico(cliente));
}

TEST(LimparNomeTurma, TracosEEspacos) {
  EXPECT_EQ(api::limparNomeTurma("Direito — Noturno"), "Direito Noturno");
  EXPECT_EQ(api::limparNomeTurma("  Medicina – 2026  "), "Medicina 2026");
  EXPECT_EQ(api::limparNomeTurma("A\u00a0\u00a0B\tC"), "A B\tC");
  EXPECT_EQ(api::limparNomeTurma("Eng-Civil"), "Eng-Civil");
  EXPECT_EQ(api::limparNomeTurma(std::nullopt), "");
  EXPECT_EQ(api::limparNomeTurma("——"), "");
}

}  // namespace

namespace {

// The class selector's text: cleaned name, two blanks and the year, then the institution.
TEST(RotuloTurma, NomeLimpoAnoEInstituicao) {
  struct Caso {
    const char* nome;
    Json ano;
    std::optional<std::string> instituicao;
    const char* rotulo;
  };
  const Caso casos[] = {
      {"Direito — Noturno", 2025, std::nullopt, "Direito Noturno  2025"},
      {"Medicina", "2026", "UFX", "Medicina  2026 (UFX)"},
      {"Turma 51", nullptr, std::nullopt, "Turma 51"},
      {"Engenharia  –  Civil", "", "Poli", "Engenharia Civil (Poli)"},
  };
  for (const auto& c : casos) {
    api::Turma t;
    t.nome = c.nome;
    t.ano = c.ano;
    t.instituicao = c.instituicao;
    EXPECT_EQ(api::rotuloTurma(t), c.rotulo) << c.nome;
  }
}

}  // namespace
