// The rules record: one guarded reader (defaults, clamps, wrong types, unknown values) and the
// writer it reads back.
#include "nucleo/execucao/regras.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "nucleo/banco/registros.h"
#include "nucleo/catalogo/catalogo.h"
#include "nucleo/execucao/motor_importacao.h"

namespace quarvo::execucao {
namespace {

using Json = nlohmann::ordered_json;

// Import rules are read from JSON into a Regras record, written back, and combined with a job into
// the engine's configuration. Reading starts from the defaults and overlays what is usable: wrong
// types and nulls leave the default, numbers are clamped, but an unknown text for a closed choice
// throws ErroRegras. The tests compare whole records, so a field changed by accident fails as
// well.
TEST(Regras, LeitorAplicaPadroesELimites) {
  struct Caso {
    const char* nome;
    Json json;
    std::function<void(Regras&)> esperado;  // applied to the defaults
  };
  const Caso casos[] = {
      {"objeto vazio", Json::object(), [](Regras&) {}},
      {"não objeto", Json::array({1, 2}), [](Regras&) {}},
      {"nulo", nullptr, [](Regras&) {}},
      {"só o modo", {{"modo", "upsert"}}, [](Regras& r) { r.modo = ModoEscrita::Upsert; }},
      {"textos fechados",
       {{"modo", "atualizar"}, {"aoDuplicar", "criar_assim_mesmo"}, {"politicaErro", "parar_apos_n"}},
       [](Regras& r) {
         // None of these three is the default, so each text has to be recognised for the records
         // to match.
         r.modo = ModoEscrita::Atualizar;
         r.aoDuplicar = AoDuplicar::CriarAssimMesmo;
         r.politicaErro = PoliticaErro::PararAposN;
       }},
      {"tipos errados mantêm o padrão",
       {{"modo", 3},
        {"usarLote", "sim"},
        {"paralelismo", "4"},
        {"limiteErros", true},
        {"camposAtualizaveis", "nome"},
        {"aplicarCorrecoes", 1}},
       [](Regras&) {}},
      {"nulos mantêm o padrão", {{"modo", nullptr}, {"paralelismo", nullptr}}, [](Regras&) {}},
      {"paralelismo e lote limitados",
       {{"paralelismo", 0}, {"tamanhoLote", 5000}},
       [](Regras& r) {
         // Out-of-range numbers move to the nearest limit and do not fall back to the default: 0
         // becomes 1 and 5000 becomes 500.
         r.paralelismo = 1;
         r.tamanhoLote = 500;
       }},
      {"números enormes",
       {{"paralelismo", 1e300}, {"tamanhoLote", -1e300}, {"limiteErros", 1e300}},
       [](Regras& r) {
         // 1e300 fits no integer type, and converting it directly is undefined behaviour in C++,
         // so the limit must apply before the conversion. The cap on limiteErros equals 2^53.
         r.paralelismo = 8;
         r.tamanhoLote = 10;
         r.limiteErros = 9007199254740992;
       }},
      {"fração truncada, limite negativo",
       {{"paralelismo", 4.9}, {"limiteErros", -3}},
       [](Regras& r) {
         // 4.9 is cut to 4, not rounded to 5.
         r.paralelismo = 4;
         r.limiteErros = 0;
       }},
      {"campos atualizáveis só textos",
       {{"camposAtualizaveis", {"nome", 7, "cpf"}}},
       [](Regras& r) {
         // The number is skipped and the texts keep their order, whereas a value that is no list
         // at all, as in the wrong types case, leaves the default.
         r.camposAtualizaveis = std::vector<std::string>{"nome", "cpf"};
       }},
      {"booleanos",
       {{"usarLote", false},
        {"verificarExistentes", false},
        {"aplicarCorrecoes", true},
        {"naoSobrescreverComVazio", false}},
       [](Regras& r) {
         // Each flag is the opposite of its default, so one that went unread would show.
         r.usarLote = false;
         r.verificarExistentes = false;
         r.aplicarCorrecoes = true;
         r.naoSobrescreverComVazio = false;
       }},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nome);
    Regras esperado;
    c.esperado(esperado);
    EXPECT_EQ(lerRegras(c.json), esperado);
  }
}

TEST(Regras, ValorDesconhecidoEErroNaoPadrao) {
  // "Ignorar" differs from the accepted text only in its capital, and "parar" is just the start of
  // "parar_apos_n": matching is exact.
  for (const Json& j :
       {Json{{"modo", "apagar"}}, Json{{"aoDuplicar", "Ignorar"}}, Json{{"politicaErro", "parar"}}}) {
    SCOPED_TRACE(j.dump());
    EXPECT_THROW(lerRegras(j), ErroRegras);
  }
  EXPECT_THROW(regrasDaConfig(std::string("{regras")), ErroRegras);
  try {
    // The loop above already requires this value to throw, so only the message is checked here.
    lerRegras(Json{{"politicaErro", "parar"}});
  } catch (const ErroRegras& e) {
    EXPECT_STREQ(e.what(), "Regra de importação inválida: politicaErro “parar”.");
  }
}

TEST(Regras, EscritorELeitorIdaEVolta) {
  // The fields set here all differ from their defaults, so a lost one breaks the round trip. 8 and
  // 10 sit on the limits and pass the clamps unchanged.
  Regras r;
  r.modo = ModoEscrita::Upsert;
  r.aoDuplicar = AoDuplicar::Atualizar;
  r.politicaErro = PoliticaErro::PararPrimeiro;
  r.limiteErros = 7;
  r.paralelismo = 8;
  r.tamanhoLote = 10;
  r.camposAtualizaveis = std::vector<std::string>{"nome"};
  EXPECT_EQ(lerRegras(regrasParaJson(r)), r);
  // Compared as text, which fixes the key order too. An unset camposAtualizaveis is written as
  // null, which the reader takes as the default.
  EXPECT_EQ(regrasParaJson(Regras{}).dump(),
            R"({"modo":"criar","aoDuplicar":"ignorar","politicaErro":"continuar","limiteErros":50,)"
            R"("paralelismo":3,"tamanhoLote":100,"usarLote":true,"verificarExistentes":true,)"
            R"("aplicarCorrecoes":false,"camposAtualizaveis":null,"naoSobrescreverComVazio":true})");
  // A stored job's config: its `regras` over the defaults; none at all gives the defaults.
  EXPECT_EQ(regrasDaConfig(std::string(R"({"mapeamentos":[],"regras":{"modo":"upsert"}})")).modo,
            ModoEscrita::Upsert);
  EXPECT_EQ(regrasDaConfig(std::nullopt), Regras{});
  // Valid JSON that is not an object gives the defaults, while the unparsable text in the earlier
  // test throws.
  EXPECT_EQ(regrasDaConfig(std::string("[]")), Regras{});
}

TEST(Regras, LimitesDoPassoDeRegras) {
  struct Caso {
    long long valor;
    int paralelismo;
    int lote;
  } casos[] = {{-5, 1, 10}, {0, 1, 10}, {1, 1, 10}, {8, 8, 10}, {9, 8, 10}, {250, 8, 250}, {501, 8, 500}};
  // Each value goes through both limits: 9 becomes 8 for parallelism, 1 to 8, and 10 for the batch
  // size, 10 to 500.
  for (const auto& c : casos) {
    EXPECT_EQ(limitarParalelismo(c.valor), c.paralelismo) << c.valor;
    EXPECT_EQ(limitarTamanhoLote(c.valor), c.lote) << c.valor;
  }
}

TEST(Regras, ConfigDoMotorTomaOModoDoJob) {
  const catalogo::Destino& d = *catalogo::destinoPorChave(catalogo::catalogoEmbutido(), "departamentos");
  banco::Job job;
  job.id = 12;
  job.modo = "atualizar";
  Regras r;
  r.usarLote = false;
  const ConfigMotor c = configMotor(job, d, r);
  // The mode comes from the job's own text, although r still holds the default "criar".
  EXPECT_EQ(c.regras.modo, ModoEscrita::Atualizar);
  // With batches off the effective size is 1, whatever tamanhoLote says, here still 100.
  EXPECT_EQ(c.loteEfetivo(), 1);
  // A job without a file hash uses its id as text instead.
  EXPECT_EQ(c.hashArquivo, "12");
  job.arquivoHash = "abc";
  EXPECT_EQ(configMotor(job, d, r).hashArquivo, "abc");
  job.modo = "sobrescrever";
  // An unknown mode stored in the job is refused just like one in the JSON.
  EXPECT_THROW(configMotor(job, d, r), ErroRegras);
}

}  // namespace
}  // namespace quarvo::execucao
