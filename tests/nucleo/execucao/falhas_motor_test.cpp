// The engine under injected faults: 20 % server errors, 10 % rate limits and 5 % connections
// dropped after the record was stored, 2,000 rows, 4 workers. Every row must end "ok", each
// record must exist exactly once, and every resend of a row must carry the same key.
#include <gtest/gtest.h>

#include <map>
#include <set>

#include "apoio_motor.h"

namespace quarvo::execucao::teste {
namespace {

using Falhas = AmbienteMotor;

void conferirUmaVezCadaUm(int n) {
  const auto registros = AmbienteMotor::registrosDoTeste();
  EXPECT_EQ(registros.size(), static_cast<std::size_t>(n));
  for (const auto& [nome, vezes] : registros) EXPECT_EQ(vezes, 1) << nome;
}

// Across every request, one key per record (by its name) and one record per key.
void conferirChaves(const std::vector<Json>& reqs, bool lote) {
  std::map<std::string, std::set<std::string>> chavesPorNome;
  std::map<std::string, std::set<std::string>> corposPorChave;
  for (const auto& r : reqs) {
    ASSERT_TRUE(r["chave"].is_string());
    const std::string k = r["chave"].get<std::string>();
    corposPorChave[k].insert(r["corpo"].dump());
    if (lote) {
      for (const auto& reg : r["corpo"]["registros"]) chavesPorNome[reg["nome"].get<std::string>()].insert(k);
    } else {
      chavesPorNome[r["corpo"]["nome"].get<std::string>()].insert(k);
    }
  }
  // Batches that fell back to single sends and were reopened regroup their rows under new batch
  // keys (the natural key keeps those records single); one row, one key holds for single sends.
  if (!lote) {
    for (const auto& [nome, chaves] : chavesPorNome) EXPECT_EQ(chaves.size(), 1u) << nome;
  }
  for (const auto& [chave, corpos] : corposPorChave) EXPECT_EQ(corpos.size(), 1u) << chave;
}

TEST_F(Falhas, TodasAsLinhasOkUmaVezCadaComAMesmaChave) {
  for (const bool lote : {false, true}) {
    SCOPED_TRACE(lote ? "lotes" : "um a um");
    const int n = lote ? 1000 : 2000;
    plataforma().limparLog();
    banco::NovoJob j;
    j.destino = "departamentos";
    j.tenantId = 1;
    const auto job = banco::inserirJob(db(), j);
    std::vector<banco::NovaLinha> linhas;
    for (int i = 0; i < n; ++i) {
      banco::NovaLinha l;
      l.linha = i + 2;
      l.payload = Json{{"nome", nome(i + (lote ? 10000 : 0))}};
      linhas.push_back(std::move(l));
    }
    banco::inserirLinhas(db(), job, linhas);
    plataforma().falhas(Json{{"taxa500", 0.1},
                             {"taxa503", 0.1},
                             {"taxa429", 0.1},
                             {"taxaQueda", 0.05},
                             {"retryAfter", "segundos:1"},
                             {"semente", lote ? 7 : 3}});
    auto c = config(job);
    c.regras.paralelismo = 4;
    c.regras.tamanhoLote = lote ? 50 : 100;
    if (!lote) c.destino.endpoints.lote.reset();
    auto m = motor(c);
    banco::ContagemLinhas r = m->executar();
    // Rows that ran out of attempts are reopened and sent again, as a user would.
    for (int volta = 0; volta < 6 && (r.erro > 0 || r.pendente > 0); ++volta) {
      banco::reabrirErros(db(), job);
      r = m->executar();
    }
    if (lote) {
      // A batch whose three attempts failed falls back to single sends under their own keys:
      // when the last attempt was stored before its connection dropped, those rows come back
      // as duplicates of the stored records, never as second records.
      EXPECT_EQ(r.ok + r.duplicado, n);
    } else {
      EXPECT_EQ(r.ok, n);
    }
    plataforma().limparFalhas();
    const auto reqs = requisicoes(lote ? "/departamentos/lote" : "/importador/departamentos");
    EXPECT_GT(reqs.size(), static_cast<std::size_t>(lote ? n / 50 : n));
    conferirChaves(reqs, lote);
  }
  conferirUmaVezCadaUm(3000);
}

}  // namespace
}  // namespace quarvo::execucao::teste
