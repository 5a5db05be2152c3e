// The fingerprint and the reading of answers: pure functions, tables of cases.
#include "nucleo/execucao/envio.h"

#include <gtest/gtest.h>

#include "nucleo/execucao/hash_arquivo.h"

namespace quarvo::execucao {
namespace {

using Json = nlohmann::ordered_json;

TEST(HashArquivo, DuasFaixasSobreUnidadesUtf16) {
  EXPECT_EQ(hashTexto("abc"), "1a47e90ba33a6c45");
  EXPECT_EQ(hashTexto(""), "811c9dc501000193");  // both lanes' starting values
  // Code units, not bytes nor code points: an emoji is two units.
  EXPECT_EQ(hashTexto("\xF0\x9F\x98\x80"), "cb31c4b8089304be");
  EXPECT_EQ(hashArquivo("\xC3\xA3", 1, 2), "d0643cef30904809");
  EXPECT_EQ(hashArquivo("alunos.csv", 1234, 10), hashTexto("alunos.csv|1234|10"));
  EXPECT_NE(hashArquivo("alunos.csv", 1234, 10), hashArquivo("alunos.csv", 1234, 11));
}

TEST(ExtrairId, PrimeiroMembroPresenteENaoNulo) {
  const std::vector<std::pair<const char*, std::optional<std::string>>> casos = {
      {R"({"id": 5})", "5"},
      {R"({"id": null, "Id": "A7"})", "A7"},
      {R"({"data": {"id": 9}, "insertId": 3})", "9"},
      {R"({"data": {"x": 1}, "dados": {"id": "d"}})", "d"},
      {R"({"insertId": 12})", "12"},
      {R"({"registro_id": 13})", "13"},
      {R"({"id": 1.5})", "1.5"},
      {R"({"nada": 1})", std::nullopt},
      {R"([{"id": 1}])", std::nullopt},
      {R"(null)", std::nullopt},
  };
  for (const auto& [corpo, esperado] : casos) EXPECT_EQ(extrairId(Json::parse(corpo)), esperado) << corpo;
}

TEST(TextoIndicaDuplicado, PalavrasEmQualquerCaixa) {
  for (const char* t : {"Registro DUPLICADO", "duplicada", "Este CPF já existe", "JA EXISTE", "Já Existe"})
    EXPECT_TRUE(textoIndicaDuplicado(t)) << t;
  for (const char* t : {"Erro 500", "existe outro", "Falha de conexão com o servidor"})
    EXPECT_FALSE(textoIndicaDuplicado(t)) << t;
}

}  // namespace
}  // namespace quarvo::execucao
