// Lookups and the platform's job record, against the stand-in.
#include "nucleo/execucao/busca_existentes.h"

#include <gtest/gtest.h>

#include "apoio_motor.h"
#include "nucleo/execucao/job_servidor.h"

namespace quarvo::execucao::teste {
namespace {

using Busca = AmbienteMotor;

// Creates records named nome(0..n-1); answers their ids as text.
std::vector<std::string> criarRegistros(int n, const std::function<std::string(int)>& nome) {
  // The platform object is shared, so the log read by later checks may already hold the calls made
  // while creating records.
  auto& p = AmbienteMotor::plataforma();
  const auto cab = quarvo::teste::PlataformaTeste::cabecalhosDe(p.entrar("ana@exemplo.com.br", "senha-ana"));
  std::vector<std::string> ids;
  for (int i = 0; i < n; ++i)
    ids.push_back(
        std::to_string(p.json("POST", "/api/admin/importador/departamentos",
                              Json{{"nome", nome(i)}, {"codigo", "C" + std::to_string(i)}}, cab)["id"]
                           .get<long long>()));
  return ids;
}

// Six keys in blocks of two make three requests, and the one key without a record is left out of
// the result, giving five entries.
TEST_F(Busca, ExistentesEmBlocosPulandoOBlocoQueFalha) {
  const auto ids = criarRegistros(5, [](int i) { return nome(i); });
  std::vector<std::string> chaves;
  for (int i = 0; i < 6; ++i) chaves.push_back(chave(i));  // the sixth does not exist
  OpcoesBusca o;
  o.bloco = 2;
  auto r = buscarExistentes(cliente(), departamentos(), chaves, o);
  EXPECT_EQ(r.size(), 5u);
  EXPECT_EQ(r[chave(3)], ids[3]);
  EXPECT_EQ(requisicoes("/existentes").size(), 3u);
  EXPECT_EQ(requisicoes("/existentes")[0]["corpo"], (Json{{"chaves", {chave(0), chave(1)}}}));

  // The script lets the first block through and fails the second. Keys 2 and 3 are lost, while the
  // third block still brings key 4, so three entries remain: 0, 1 and 4.
  plataforma().falhas(Json{{"roteiro", Json::parse(R"([{"tipo": "ok"}, {"tipo": "500"}])")}});
  r = buscarExistentes(cliente(), departamentos(), chaves, o);
  EXPECT_EQ(r.size(), 3u);
  EXPECT_FALSE(r.contains(chave(2)));

  std::atomic<bool> parar{true};
  // The flag is already set when the search starts, so the result is empty although five of the
  // keys exist.
  o.sinal = &parar;
  EXPECT_TRUE(buscarExistentes(cliente(), departamentos(), chaves, o).empty());
  auto semBusca = departamentos();
  semBusca.endpoints.buscar.reset();
  // Clearing the log here lets the last check prove that neither a destination without a search
  // endpoint nor an empty key list sends a request.
  plataforma().limparLog();
  EXPECT_TRUE(buscarExistentes(cliente(), semBusca, chaves).empty());
  EXPECT_TRUE(buscarExistentes(cliente(), departamentos(), {}).empty());
  EXPECT_TRUE(requisicoes("/existentes").empty());
}

// Three ids in blocks of two need two requests. The second carries just the last id, and the field
// list is repeated in it.
TEST_F(Busca, ValoresDosCamposPedidos) {
  const auto ids = criarRegistros(3, [](int i) { return nome(i); });
  OpcoesBusca o;
  o.bloco = 2;
  const auto r = buscarValores(cliente(), departamentos(), ids, {"codigo"}, o);
  ASSERT_EQ(r.size(), 3u);
  EXPECT_EQ(r.at(ids[2]), (Json{{"codigo", "C2"}}));
  EXPECT_EQ(requisicoes("/valores").size(), 2u);
  EXPECT_EQ(requisicoes("/valores")[1]["corpo"], (Json{{"ids", {ids[2]}}, {"campos", {"codigo"}}}));
  EXPECT_TRUE(buscarValores(cliente(), departamentos(), {}, {"codigo"}).empty());
}

TEST_F(Busca, JobNoServidorRegistradoEFinalizado) {
  banco::Job job;
  job.id = 41;
  job.destino = "departamentos";
  job.modo = "upsert";
  job.arquivoNome = "deps.csv";
  job.totalLinhas = 10;
  job.iniciadoEm = "2026-12-15T10:00:00.000Z";
  const auto id = registrarJobServidor(cliente(), job);
  ASSERT_TRUE(id);
  // The counts are positional: the values 7, 2 and 1 come back below as importados, duplicados and
  // erros.
  finalizarJobServidor(cliente(), *id, banco::ContagemLinhas{10, 0, 7, 2, 1, 0});
  const auto lido = plataforma().json(
      "GET", "/api/admin/importador/jobs/" + *id, std::nullopt,
      quarvo::teste::PlataformaTeste::cabecalhosDe(plataforma().entrar("ana@exemplo.com.br", "senha-ana")));
  // The local id 41 is a number here but travels as text.
  EXPECT_EQ(lido["jobLocalId"], "41");
  EXPECT_EQ(lido["destino"], "departamentos");
  EXPECT_EQ(lido["modo"], "upsert");
  EXPECT_EQ(lido["totalLinhas"], 10);
  EXPECT_EQ(lido["iniciadoEm"], "2026-12-15T10:00:00.000Z");
  EXPECT_EQ(lido["importados"], 7);
  EXPECT_EQ(lido["duplicados"], 2);
  EXPECT_EQ(lido["erros"], 1);
  EXPECT_TRUE(lido["finalizadoEm"].is_string());

  // A refused call is no failure: only no id.
  plataforma().falhas(Json{{"roteiro", Json::parse(R"([{"tipo": "500", "caminho": "/importador/jobs"}])")}});
  EXPECT_FALSE(registrarJobServidor(cliente(), job));
}

}  // namespace
}  // namespace quarvo::execucao::teste
