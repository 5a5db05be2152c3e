/*
 * Exercises the rows of a job from insertion to final outcome, plus the job's log. A row is
 * addressed by job and line number: inserting it again starts it over, atualizarLinha records an
 * outcome, and reabrirErros or atualizarPayload can send it back to pending. The reading tests
 * check filters, windows and order by line, often with a second job present to catch a missing job
 * filter. The last test has several threads write and read through the same store at once.
 */
#include <gtest/gtest.h>

#include <thread>

#include "apoio_banco.h"
#include "nucleo/banco/linhas_job.h"
#include "nucleo/banco/log_job.h"

namespace quarvo::banco::teste {
namespace {

using LinhasJob = BancoTeste;
using json = nlohmann::ordered_json;

// Reduces rows to their line numbers in the order returned, so one comparison checks which rows
// came back and in what order.
std::vector<std::int64_t> numeros(const std::vector<JobLinha>& linhas) {
  std::vector<std::int64_t> r;
  for (const auto& l : linhas) r.push_back(l.linha);
  return r;
}

// The same line number written twice is one row: the second insertion replaces every field,
// including those it leaves out.
TEST_F(LinhasJob, InserirGravaTudoEReinserirZeraTentativasERegistro) {
  const auto job = novoJob();
  fixarMs(0);
  inserirLinhas(banco(), job,
                {{.linha = 2, .chaveDedupe = "cpf:1", .payload = json{{"nome", "Ana"}, {"idade", 30}}},
                 {.linha = 3,
                  .status = StatusLinha::Ignorado,
                  .erro = "Linha descartada pelo filtro configurado",
                  .estagio = "filtro"}});
  auto l = linhasPorStatus(banco(), job, StatusLinha::Pendente).at(0);
  EXPECT_EQ(l.jobId, job);
  EXPECT_EQ(l.chaveDedupe, "cpf:1");
  EXPECT_EQ(l.payloadJson, R"({"nome":"Ana","idade":30})");  // key order kept
  EXPECT_EQ(l.tentativas, 0);
  EXPECT_EQ(l.atualizadoEm, "2026-08-06T07:06:40.000Z");
  // A row inserted without payload or key stores nulls there, not an empty string or the JSON text
  // null.
  l = linhasPorStatus(banco(), job, StatusLinha::Ignorado).at(0);
  EXPECT_FALSE(l.payloadJson);
  EXPECT_FALSE(l.chaveDedupe);
  EXPECT_EQ(l.estagio, "filtro");

  atualizarLinha(banco(), job, 2,
                 {.status = StatusLinha::Ok, .registroId = "55", .incrementaTentativa = true});
  inserirLinhas(banco(), job, {{.linha = 2, .payload = json{{"nome", "Bia"}}}});
  l = linhasPorStatus(banco(), job, StatusLinha::Pendente).at(0);
  EXPECT_EQ(l.tentativas, 0);
  EXPECT_FALSE(l.registroId);
  EXPECT_FALSE(l.chaveDedupe);
  EXPECT_EQ(l.payloadJson, R"({"nome":"Bia"})");
  EXPECT_EQ(contarLinhas(banco(), job).total, 2);

  // Text already written is stored as given, ahead of the JSON value.
  inserirLinhas(banco(), job,
                {{.linha = 2, .payload = json{{"nome", "Bia"}}, .payloadTexto = R"({"nome":"Caio"})"}});
  EXPECT_EQ(linhasPorStatus(banco(), job, StatusLinha::Pendente).at(0).payloadJson, R"({"nome":"Caio"})");

  Rastro rastro;
  rastro.ligar(banco());
  inserirLinhas(banco(), job, {});
  EXPECT_TRUE(rastro.comandos.empty());  // an empty list opens no transaction
}

// An outcome is written whole: record id, error and stage become null when the call omits them, so
// nothing from an earlier failure clings to a later success. Only the attempt count carries over.
TEST_F(LinhasJob, AtualizarLinhaLimpaOQueNaoVeioEContaTentativas) {
  const auto job = novoJob();
  inserirLinhas(banco(), job, {{.linha = 2, .payload = json::object()}});
  fixarMs(100);
  atualizarLinha(banco(), job, 2,
                 {.status = StatusLinha::Erro,
                  .registroId = "9",
                  .erro = "falhou",
                  .estagio = "gravacao",
                  .incrementaTentativa = true});
  atualizarLinha(banco(), job, 2, {.status = StatusLinha::Ok, .incrementaTentativa = true});
  auto l = linhasPorStatus(banco(), job, StatusLinha::Ok).at(0);
  EXPECT_FALSE(l.registroId);
  EXPECT_FALSE(l.erro);
  EXPECT_FALSE(l.estagio);
  EXPECT_EQ(l.tentativas, 2);
  EXPECT_EQ(l.atualizadoEm, "2026-08-06T07:06:40.100Z");
  // Without incrementaTentativa the count stays at the 2 reached by the two calls above.
  atualizarLinha(banco(), job, 2, {.status = StatusLinha::Duplicado, .registroId = "77"});
  l = linhasPorStatus(banco(), job, StatusLinha::Duplicado).at(0);
  EXPECT_EQ(l.registroId, "77");
  EXPECT_EQ(l.tentativas, 2);
}

TEST_F(LinhasJob, OperacaoDaLinhaOkEhGravadaELimpaPeloProximoResultadoOuReinsercao) {
  const auto job = novoJob();
  inserirLinhas(banco(), job,
                {{.linha = 2, .payload = json::object()}, {.linha = 3, .payload = json::object()}});
  atualizarLinha(banco(), job, 2, {.status = StatusLinha::Ok, .registroId = "5", .operacao = "criado"});
  atualizarLinha(banco(), job, 3, {.status = StatusLinha::Ok, .registroId = "6", .operacao = "atualizado"});
  auto comRegistro = linhasComRegistro(banco(), job);
  ASSERT_EQ(comRegistro.size(), 2u);
  EXPECT_EQ(comRegistro[0].operacao, "criado");
  EXPECT_EQ(comRegistro[1].operacao, "atualizado");
  atualizarLinha(banco(), job, 2,
                 {.status = StatusLinha::Ignorado, .erro = "Removido pelo rollback", .estagio = "rollback"});
  EXPECT_FALSE(linhasPorStatus(banco(), job, StatusLinha::Ignorado).at(0).operacao);
  inserirLinhas(banco(), job, {{.linha = 3, .payload = json::object()}});
  EXPECT_FALSE(linhasPorStatus(banco(), job, StatusLinha::Pendente).at(0).operacao);
}

TEST_F(LinhasJob, ContagemPorStatus) {
  const auto job = novoJob();
  // A job with no rows yields a default-built count instead of failing.
  EXPECT_EQ(contarLinhas(banco(), job), ContagemLinhas{});
  inserirLinhas(banco(), job,
                {{.linha = 2},
                 {.linha = 3},
                 {.linha = 4, .status = StatusLinha::Ok},
                 {.linha = 5, .status = StatusLinha::Erro},
                 {.linha = 6, .status = StatusLinha::Duplicado},
                 {.linha = 7, .status = StatusLinha::Ignorado},
                 {.linha = 8, .status = StatusLinha::Ok}});
  const auto c = contarLinhas(banco(), job);
  EXPECT_EQ(c,
            (ContagemLinhas{.total = 7, .pendente = 2, .ok = 2, .duplicado = 1, .erro = 1, .ignorado = 1}));
  // The comparison is on text, so the key order and the absence of spaces are part of what is
  // checked.
  EXPECT_EQ(contagemParaJson(c), R"({"total":7,"pendente":2,"ok":2,"duplicado":1,"erro":1,"ignorado":1})");
  // A new job counts nothing although the other one has seven rows: the count is kept per job.
  EXPECT_EQ(contarLinhas(banco(), novoJob()), ContagemLinhas{});
}

TEST_F(LinhasJob, PendentesEmOrdemDeLinha) {
  const auto job = novoJob();
  const auto outro = novoJob();
  // Written out of order, and one row replaced later: the order is by line, not by writing.
  inserirLinhas(banco(), job,
                {{.linha = 9}, {.linha = 4}, {.linha = 7, .status = StatusLinha::Ok}, {.linha = 2}});
  inserirLinhas(banco(), job, {{.linha = 3}, {.linha = 5, .status = StatusLinha::Erro}, {.linha = 8}});
  inserirLinhas(banco(), job, {{.linha = 4}});
  inserirLinhas(banco(), outro, {{.linha = 1}});
  EXPECT_EQ(numeros(proximasPendentes(banco(), job, 3)), (std::vector<std::int64_t>{2, 3, 4}));
  EXPECT_EQ(numeros(proximasPendentes(banco(), job, 100)), (std::vector<std::int64_t>{2, 3, 4, 8, 9}));
  EXPECT_EQ(numeros(proximasPendentes(banco(), job, 2, 5)), (std::vector<std::int64_t>{8, 9}));
  // The starting line is included: 4 is pending and is returned.
  EXPECT_EQ(numeros(proximasPendentes(banco(), job, 10, 4)), (std::vector<std::int64_t>{4, 8, 9}));
  EXPECT_TRUE(proximasPendentes(banco(), job, 0).empty());

  EXPECT_EQ(numeros(linhasPorStatus(banco(), job, StatusLinha::Pendente, 2, 1)),
            (std::vector<std::int64_t>{3, 4}));
  EXPECT_EQ(numeros(linhasPorStatus(banco(), job, StatusLinha::Erro)), (std::vector<std::int64_t>{5}));
}

// Repeats the order, limit and offset checks with 2999 rows inserted from the highest line down,
// so that insertion order cannot pass for line order.
TEST_F(LinhasJob, MuitasLinhasDoMesmoStatusTambemSaemEmOrdemDeLinha) {
  // Past a few thousand rows of one status the rows are found another way; the answer is the same.
  const auto job = novoJob();
  std::vector<NovaLinha> linhas;
  for (int i = 3000; i >= 2; --i)
    linhas.push_back({.linha = i, .status = i % 7 == 0 ? StatusLinha::Erro : StatusLinha::Pendente});
  inserirLinhas(banco(), job, linhas);
  inserirLinhas(banco(), job, {{.linha = 2, .status = StatusLinha::Ok}});  // rewritten after the others
  EXPECT_EQ(numeros(proximasPendentes(banco(), job, 4)), (std::vector<std::int64_t>{3, 4, 5, 6}));
  EXPECT_EQ(numeros(linhasPorStatus(banco(), job, StatusLinha::Pendente, 3, 5)),
            (std::vector<std::int64_t>{9, 10, 11}));
  EXPECT_EQ(numeros(linhasPorStatus(banco(), job, StatusLinha::Erro, 3, 1)),
            (std::vector<std::int64_t>{14, 21, 28}));
  EXPECT_EQ(linhasPorStatus(banco(), job, StatusLinha::Pendente, 5000).size(), 2570u);
}

TEST_F(LinhasJob, JanelaDepoisDeUmaLinhaLidaPelosDoisCaminhos) {
  // A few rows of one status (read through its index) and many of another (read along the
  // job): the window after a line is the same as the one at the matching offset.
  const auto job = novoJob();
  std::vector<NovaLinha> linhas;
  for (int i = 3000; i >= 2; --i)
    linhas.push_back({.linha = i, .status = i % 7 == 0 ? StatusLinha::Erro : StatusLinha::Ok});
  inserirLinhas(banco(), job, linhas);
  inserirLinhas(banco(), novoJob(), {{.linha = 15, .status = StatusLinha::Erro}});
  // apos is exclusive: after 14 the next error is 21, never 14 itself. 2996 is the last multiple
  // of 7 in the range, so nothing follows it, and a status with no rows gives an empty window.
  struct Caso {
    StatusLinha status;
    std::int64_t apos, limite;
    std::vector<std::int64_t> esperado;
  } casos[] = {
      {StatusLinha::Erro, 0, 3, {7, 14, 21}},   {StatusLinha::Erro, 14, 2, {21, 28}},
      {StatusLinha::Erro, 15, 2, {21, 28}},  // after a line that is not of the status
      {StatusLinha::Erro, 2996, 5, {}},         {StatusLinha::Ok, 7, 3, {8, 9, 10}},
      {StatusLinha::Ok, 2998, 5, {2999, 3000}}, {StatusLinha::Pendente, 0, 5, {}},
  };
  for (const auto& c : casos) {
    EXPECT_EQ(numeros(linhasPorStatusApos(banco(), job, c.status, c.apos, c.limite)), c.esperado)
        << c.status << " depois de " << c.apos;
  }
  // Window after window reaches every row once.
  std::vector<std::int64_t> todas;
  // Each window starts after the last line of the one before. The 2571 ok rows take six full
  // windows of 400 and one of 171; the next call returns nothing and ends the loop.
  for (std::int64_t apos = 0;;) {
    const auto j = linhasPorStatusApos(banco(), job, StatusLinha::Ok, apos, 400);
    if (j.empty()) break;
    for (const auto& l : j) todas.push_back(l.linha);
    apos = j.back().linha;
  }
  // The limit of 5000 exceeds the 2571 ok rows, so this single read is the full list to compare
  // with.
  EXPECT_EQ(todas, numeros(linhasPorStatus(banco(), job, StatusLinha::Ok, 5000)));
}

TEST_F(LinhasJob, ChavesPendentesELinhasComRegistro) {
  const auto job = novoJob();
  inserirLinhas(banco(), job,
                {{.linha = 2, .chaveDedupe = "a"},
                 {.linha = 3, .chaveDedupe = "a"},
                 {.linha = 4},
                 {.linha = 5, .chaveDedupe = "b"},
                 {.linha = 6, .chaveDedupe = "c", .status = StatusLinha::Erro}});
  auto chaves = listarChavesPendentes(banco(), job);
  // Sorted here so that the check does not depend on the order in which the keys are returned.
  std::sort(chaves.begin(), chaves.end());
  EXPECT_EQ(chaves, (std::vector<std::string>{"a", "b"}));

  atualizarLinha(banco(), job, 5, {.status = StatusLinha::Ok, .registroId = "10"});
  atualizarLinha(banco(), job, 3, {.status = StatusLinha::Duplicado, .registroId = "11"});
  atualizarLinha(banco(), job, 4, {.status = StatusLinha::Erro});
  EXPECT_EQ(numeros(linhasComRegistro(banco(), job)), (std::vector<std::int64_t>{3, 5}));
}

TEST_F(LinhasJob, ReabrirErrosVoltaParaPendenteSemTocarTentativasNemData) {
  const auto job = novoJob();
  fixarMs(0);
  inserirLinhas(banco(), job, {{.linha = 2}, {.linha = 3}, {.linha = 4}});
  fixarMs(500);
  atualizarLinha(
      banco(), job, 2,
      {.status = StatusLinha::Erro, .erro = "x", .estagio = "gravacao", .incrementaTentativa = true});
  atualizarLinha(banco(), job, 3, {.status = StatusLinha::Erro, .erro = "y", .estagio = "validacao"});
  atualizarLinha(banco(), job, 4, {.status = StatusLinha::Ok});
  fixarMs(900);
  EXPECT_EQ(reabrirErros(banco(), job), 2);
  EXPECT_EQ(reabrirErros(banco(), job), 0);
  const auto l = linhasPorStatus(banco(), job, StatusLinha::Pendente);
  ASSERT_EQ(l.size(), 2u);
  EXPECT_FALSE(l[0].erro || l[0].estagio);
  EXPECT_EQ(l[0].tentativas, 1);
  // The time is still that of the failure at 500 ms, not of the reopening at 900 ms.
  EXPECT_EQ(l[0].atualizadoEm, "2026-08-06T07:06:40.500Z");
}

TEST_F(LinhasJob, AtualizarPayloadComESemChaveEReabertura) {
  const auto job = novoJob();
  inserirLinhas(banco(), job,
                {{.linha = 2,
                  .chaveDedupe = "k",
                  .payload = json{{"a", 1}},
                  .status = StatusLinha::Erro,
                  .erro = "ruim",
                  .estagio = "validacao"}});
  // Reads the row afresh on each call. paginaLinhas does not filter by status, so the row is still
  // found once it turns from error to pending.
  auto linha = [&] { return paginaLinhas(banco(), job).at(0); };

  // With the key argument left out, the stored key stays. The next call passes a string, which
  // replaces it, and the last passes an empty optional, which clears it.
  atualizarPayload(banco(), job, 2, json{{"a", 2}}, /*reabrir=*/false);
  EXPECT_EQ(linha().payloadJson, R"({"a":2})");
  EXPECT_EQ(linha().chaveDedupe, "k");
  EXPECT_EQ(linha().status, StatusLinha::Erro);
  EXPECT_EQ(linha().erro, "ruim");

  atualizarPayload(banco(), job, 2, json{{"a", 3}}, false, std::optional<std::string>("k2"));
  EXPECT_EQ(linha().chaveDedupe, "k2");

  atualizarPayload(banco(), job, 2, json{{"a", 4}}, true,
                   std::optional<std::string>());  // a null key is given
  EXPECT_FALSE(linha().chaveDedupe);
  // Reopening is what moves the row to pending and drops its error and stage; the two calls with
  // false left it in error.
  EXPECT_EQ(linha().status, StatusLinha::Pendente);
  EXPECT_FALSE(linha().erro || linha().estagio);
}

TEST_F(LinhasJob, PaginaComErrosPrimeiroDepoisPendentesDepoisOResto) {
  const auto job = novoJob();
  inserirLinhas(banco(), job,
                {{.linha = 2, .status = StatusLinha::Ok},
                 {.linha = 3},
                 {.linha = 4, .status = StatusLinha::Erro},
                 {.linha = 5, .status = StatusLinha::Ignorado},
                 {.linha = 6, .status = StatusLinha::Erro},
                 {.linha = 7},
                 {.linha = 8, .status = StatusLinha::Duplicado}});
  // Three groups: errors 4 and 6, pending 3 and 7, then 2, 5 and 8. Within the last group the
  // order is by line, whatever the status.
  EXPECT_EQ(numeros(paginaLinhas(banco(), job)), (std::vector<std::int64_t>{4, 6, 3, 7, 2, 5, 8}));
  // The offset applies to the grouped order: skipping both errors leaves 3, 7 and then 2 from the
  // rest.
  EXPECT_EQ(numeros(paginaLinhas(banco(), job, 3, 2)), (std::vector<std::int64_t>{3, 7, 2}));
}

// Collects the distinct key names of the job's payload objects. Rows with no payload, an array,
// broken JSON or loose text add nothing and must not make the call fail.
TEST_F(LinhasJob, CamposDosPayloadsPulaOQueNaoEhJsonEOrdenaEmPortugues) {
  const auto job = novoJob();
  inserirLinhas(banco(), job,
                {{.linha = 2, .payload = json{{"nome", 1}, {"Érico", 2}}},
                 {.linha = 3, .payload = json{{"cpf", 1}, {"nome", 2}}},
                 {.linha = 4},
                 {.linha = 5, .payload = json::array({1, 2})},
                 {.linha = 6, .payload = json{{"ação", 1}}}});
  // Rows written by hand or by another version may hold anything.
  banco().executarSql("INSERT INTO job_linhas (job_id, linha, payload_json) VALUES (?, 7, '{\"quebrado\": ')",
                      {job});
  banco().executarSql("INSERT INTO job_linhas (job_id, linha, payload_json) VALUES (?, 8, 'texto solto')",
                      {job});
  // "nome" occurs in two rows but is listed once. Plain byte order would put "Érico" after "nome",
  // because its first letter is encoded above the ASCII range; the expected order files it under
  // e.
  EXPECT_EQ(camposDosPayloads(banco(), job), (std::vector<std::string>{"ação", "cpf", "Érico", "nome"}));
  EXPECT_TRUE(camposDosPayloads(banco(), novoJob()).empty());

  // Only the first 200 rows with a payload are read.
  const auto grande = novoJob();
  std::vector<NovaLinha> linhas;
  // The first 200 rows carry "a" and only the 201st carries "z", so a "z" in the result would mean
  // that the limit was passed.
  for (int i = 0; i < 201; ++i) linhas.push_back({.linha = i + 2, .payload = json{{i < 200 ? "a" : "z", 1}}});
  inserirLinhas(banco(), grande, linhas);
  EXPECT_EQ(camposDosPayloads(banco(), grande), (std::vector<std::string>{"a"}));
}

TEST_F(LinhasJob, LogDoMaisNovoParaOMaisAntigo) {
  const auto job = novoJob();
  // The clock stands still, so all the entries share one timestamp, and newest first cannot be
  // settled by time alone.
  fixarMs(0);
  for (int i = 0; i < 5; ++i) registrarLog(banco(), job, i == 4 ? "erro" : "info", "m" + std::to_string(i));
  // Written last, so it would head the list if entries of other jobs were let in.
  registrarLog(banco(), novoJob(), "info", "de outro job");
  const auto log = listarLog(banco(), job, 3);
  ASSERT_EQ(log.size(), 3u);
  EXPECT_EQ(log[0].mensagem, "m4");
  EXPECT_EQ(log[0].nivel, "erro");
  EXPECT_EQ(log[2].mensagem, "m2");
  EXPECT_FALSE(log[0].detalheJson);
  EXPECT_EQ(log[0].criadoEm, "2026-08-06T07:06:40.000Z");
  EXPECT_EQ(listarLog(banco(), job).size(), 5u);
}

// Four writers and one reader use the same Banco object at once. The checks at the end show that
// no update was lost and that no row received another row's result.
TEST_F(LinhasJob, TrabalhadoresGravamAoMesmoTempoEnquantoAlguemLe) {
  const auto job = novoJob();
  std::vector<NovaLinha> linhas;
  for (int i = 0; i < 400; ++i) linhas.push_back({.linha = i + 2, .payload = json{{"i", i}}});
  inserirLinhas(banco(), job, linhas);
  std::atomic<bool> fim{false};
  // Updates change status but never add or remove rows, so each count taken meanwhile must total
  // 400, even between two writes.
  std::thread leitor([&] {
    while (!fim) {
      const auto c = contarLinhas(banco(), job);
      EXPECT_EQ(c.total, 400);
      proximasPendentes(banco(), job, 50);
    }
  });
  std::vector<std::thread> trabalhadores;
  // t is captured by value because the loop changes it while the threads are already running.
  for (int t = 0; t < 4; ++t)
    trabalhadores.emplace_back([&, t] {
      // Steps of 4 from a different start give each worker 100 rows of its own; worker 1, for
      // example, takes i = 1, 5, 9 and so on.
      for (int i = t; i < 400; i += 4) {
        atualizarLinha(banco(), job, i + 2, {.status = StatusLinha::Erro, .incrementaTentativa = true});
        atualizarLinha(
            banco(), job, i + 2,
            {.status = StatusLinha::Ok, .registroId = std::to_string(i), .incrementaTentativa = true});
      }
    });
  // The workers are joined before fim is set, so the reader stays active for as long as they
  // write. fim must be set before joining the reader, whose loop would otherwise not end.
  for (auto& t : trabalhadores) t.join();
  fim = true;
  leitor.join();
  EXPECT_EQ(contarLinhas(banco(), job).ok, 400);
  // Two counted attempts on each of 400 rows make 800. A lower sum would mean that one increment
  // had overwritten another.
  EXPECT_EQ(contarSql("SELECT SUM(tentativas) FROM job_linhas WHERE job_id = ?", {job}), 800);
  // Row i was inserted at line i + 2 and given i as its record id, so linha - 2 must match on all
  // 400 rows.
  EXPECT_EQ(contarSql("SELECT COUNT(*) FROM job_linhas WHERE registro_id = CAST(linha - 2 AS TEXT)"), 400);
}

}  // namespace
}  // namespace quarvo::banco::teste
