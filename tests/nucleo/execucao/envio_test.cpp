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

TEST(LerResultadosLote, IndiceDecideAntesDaPosicao) {
  // Each case: the answer's `resultados`, the batch size, and per row the `id` of the entry it
  // gets ("-" none, "?" undetermined).
  struct Caso {
    const char* resultados;
    std::size_t linhas;
    std::vector<std::string> esperado;
    bool ambigua;
  };
  const std::vector<Caso> casos = {
      {R"([{"indice": 2, "id": "c"}, {"indice": 1, "id": "b"}, {"indice": 0, "id": "a"}])",
       3,
       {"a", "b", "c"},
       false},
      {R"([{"id": "a"}, {"id": "b"}])", 3, {"a", "b", "-"}, false},
      {R"([{"indice": 1, "id": "b"}])", 3, {"-", "b", "-"}, false},
      {R"([{"indice": null, "id": "a"}, {"indice": 2.0, "id": "c"}])", 3, {"a", "-", "c"}, false},
      // Mixed: an entry without `indice` belongs to its position.
      {R"([{"indice": 2, "id": "c"}, {"id": "b"}])", 3, {"-", "b", "c"}, false},
      {R"([1, {"id": "b"}])", 2, {"x", "b"}, false},
      // The same row twice: that row and the rows nobody named are undetermined.
      {R"([{"indice": 0, "id": "a"}, {"indice": 0, "id": "a2"}, {"indice": 2, "id": "c"}])",
       3,
       {"?", "?", "c"},
       true},
      {R"([{"indice": 1, "id": "b"}, {"id": "b2"}])", 2, {"?", "?"}, true},
      // A row outside the batch, or an `indice` that names no row.
      {R"([{"indice": 0, "id": "a"}, {"indice": 3, "id": "z"}, {"indice": 2, "id": "c"}])",
       3,
       {"a", "?", "c"},
       true},
      {R"([{"indice": -1}, {"indice": 1, "id": "b"}])", 2, {"?", "b"}, true},
      {R"([{"indice": "0"}, {"indice": 1, "id": "b"}])", 2, {"?", "b"}, true},
      {R"([{"indice": 0.5}, {"indice": 1, "id": "b"}])", 2, {"?", "b"}, true},
      {R"([{"id": "a"}, {"id": "b"}, {"id": "c"}])", 2, {"a", "b"}, true},
  };
  for (const auto& caso : casos) {
    SCOPED_TRACE(caso.resultados);
    const Json resultados = Json::parse(caso.resultados);
    const LeituraLote l = lerResultadosLote(resultados, caso.linhas);
    EXPECT_EQ(l.ambigua, caso.ambigua);
    ASSERT_EQ(l.entradas.size(), caso.linhas);
    for (std::size_t p = 0; p < caso.linhas; ++p) {
      std::string obtido = l.indeterminadas[p] ? "?" : "-";
      if (l.entradas[p])
        obtido = l.entradas[p]->is_object() ? (*l.entradas[p])["id"].get<std::string>() : "x";
      EXPECT_EQ(obtido, caso.esperado[p]) << p;
    }
  }
}

TEST(TextoIndicaDuplicado, PalavrasEmQualquerCaixa) {
  for (const char* t : {"Registro DUPLICADO", "duplicada", "Este CPF já existe", "JA EXISTE", "Já Existe"})
    EXPECT_TRUE(textoIndicaDuplicado(t)) << t;
  for (const char* t : {"Erro 500", "existe outro", "Falha de conexão com o servidor"})
    EXPECT_FALSE(textoIndicaDuplicado(t)) << t;
}

}  // namespace
}  // namespace quarvo::execucao
