/*
 * Fixes the exact texts and the percentage shown for a run, mostly through tables of input and
 * expected output; the functions under test need no state or database.
 */
#include "nucleo/shell/textos_execucao.h"

#include <gtest/gtest.h>

namespace quarvo::shell {
namespace {

TEST(TextosExecucao, TempoRestante) {
  // Times are rounded to whole seconds before being split, so 59 600 ms becomes 60 s and reads
  // "1min 0s", not "60s". From one hour on the seconds are left out: 3 720 s gives "1h 2min".
  const std::pair<std::int64_t, std::string> casos[] = {
      {0, "0s"},           {59'000, "59s"},          {59'600, "1min 0s"},
      {61'000, "1min 1s"}, {3'599'000, "59min 59s"}, {3'720'000, "1h 2min"},
  };
  for (const auto& [ms, texto] : casos) EXPECT_EQ(textoTempoRestante(ms), texto) << ms;
}

TEST(TextosExecucao, LinhaResumoDasRegras) {
  Regras upsert;
  upsert.modo = execucao::ModoEscrita::Upsert;
  Regras somenteAlguns = upsert;
  somenteAlguns.camposAtualizaveis = std::vector<std::string>{"nome", "nivel"};
  somenteAlguns.naoSobrescreverComVazio = false;
  somenteAlguns.usarLote = false;
  Regras criar;
  criar.aoDuplicar = execucao::AoDuplicar::CriarAssimMesmo;
  criar.paralelismo = 5;
  criar.tamanhoLote = 250;
  // The overwrite and empty-value parts appear only in the upsert cases, and the batch part
  // disappears when batches are off.
  const std::pair<Regras, std::string> casos[] = {
      {upsert,
       "Modo: criar e atualizar · Duplicados: ignorar · 3 requisição(ões) simultânea(s) · lotes de 100 · "
       "todos os "
       "campos preenchidos sobrescrevem · vazio preserva"},
      {somenteAlguns,
       "Modo: criar e atualizar · Duplicados: ignorar · 3 requisição(ões) simultânea(s) · 2 campo(s) "
       "autorizados a "
       "sobrescrever · vazio apaga"},
      {criar,
       "Modo: criar registros novos · Duplicados: criar mesmo assim · 5 requisição(ões) simultânea(s) · "
       "lotes de "
       "250"},
  };
  for (const auto& [regras, texto] : casos) EXPECT_EQ(linhaResumoRegras(regras), texto);
  EXPECT_EQ(rotuloModo(execucao::ModoEscrita::Atualizar), "só atualizar");
}

TEST(TextosExecucao, PercentualDasLinhasQueNaoEstaoMaisPendentes) {
  banco::ContagemLinhas c;
  // With no rows the result is 0, which avoids dividing by a zero total.
  EXPECT_EQ(percentualConcluido(c), 0);
  c.total = 3;
  c.ok = 1;
  c.erro = 1;
  c.pendente = 1;
  // Failed rows count as finished: (1 + 1) / 3 is 66.7 percent, rounded to 67.
  EXPECT_EQ(percentualConcluido(c), 67);
}

}  // namespace
}  // namespace quarvo::shell
