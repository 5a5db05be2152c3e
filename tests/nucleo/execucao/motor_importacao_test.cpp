// The engine against the real stand-in platform and a real store: windows, batches, retries,
// the rate-limit brake, duplicates, update rules, error policies, pause and cancel.
#include "nucleo/execucao/motor_importacao.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <set>
#include <thread>

#include "apoio_motor.h"
#include "host/limites_http.h"

namespace quarvo::execucao::teste {
namespace {

using Motor = AmbienteMotor;

// One roteiro step answering `status` with `corpo` on paths containing `caminho`.
Json resposta(const std::string& caminho, int status, const Json& corpo) {
  // An empty `caminho` is contained in every path, so such a step fits whatever request comes
  // next.
  return Json{{"tipo", "resposta"}, {"caminho", caminho}, {"status", status}, {"corpo", corpo}};
}

// A pause takes effect between windows, not between batches. It is asked for once 100 rows are ok,
// yet the window's other two batches still go out, which gives 300 sent and 400 pending.
TEST_F(Motor, LotesDeCemEmJanelasDeTrezentosComOsPadroes) {
  const auto job = criarJob(700);
  std::atomic<bool> pausou{false};
  std::vector<ProgressoMotor> progressos;
  // Declared before it is assigned because the callback captures it by reference; the callback
  // uses it during `executar`, when it already holds the engine.
  std::unique_ptr<MotorImportacao> m;
  m = motor(config(job), CallbacksMotor{[&](const ProgressoMotor& p) {
                                          progressos.push_back(p);
                                          // `exchange` lets the pause be requested a single time.
                                          // The second run also reports counts above 100 and would
                                          // otherwise pause again.
                                          if (p.contagem.ok >= 100 && !pausou.exchange(true))
                                            m->solicitarPausa();
                                        },
                                        {}});
  // There is no state until the first run.
  EXPECT_EQ(m->getEstado(), std::nullopt);
  auto c = m->executar();
  // The pause came inside the first window: exactly that window of 300 rows went out.
  EXPECT_EQ(m->getEstado(), banco::StatusJob::Pausado);
  EXPECT_EQ(c.ok, 300);
  EXPECT_EQ(c.pendente, 400);
  const auto lotes = requisicoes("/departamentos/lote");
  ASSERT_EQ(lotes.size(), 3u);
  std::set<std::string> chaves;
  for (const auto& r : lotes) {
    chaves.insert(r["chave"].get<std::string>());
    EXPECT_EQ(r["corpo"]["registros"].size(), 100u);
  }
  const std::string base = "h" + prefixo() + ":" + std::to_string(job) + ":lote:";
  // A batch key ends in the line number of its first row. Lines start at 2, so batches of 100
  // start at 2, 102 and 202. A set is compared because parallel batches may arrive in any order.
  EXPECT_EQ(chaves, (std::set<std::string>{base + "2", base + "102", base + "202"}));
  EXPECT_EQ(banco::buscarJob(db(), job)->status, banco::StatusJob::Pausado);
  EXPECT_EQ(mensagens(job).back(), "info: Execução pausada com 400 linha(s) restante(s)");

  // Running again continues with the rest.
  c = m->executar();
  EXPECT_EQ(m->getEstado(), banco::StatusJob::Concluido);
  // Counts cover the whole job, not the last run: the 300 rows sent before the pause are among the
  // 700.
  EXPECT_EQ(c, (banco::ContagemLinhas{700, 0, 700, 0, 0, 0}));
  EXPECT_EQ(registrosDoTeste().size(), 700u);
  const auto l = linha(job, 2);
  EXPECT_EQ(l.status, banco::StatusLinha::Ok);
  EXPECT_EQ(l.estagio, "gravacao");
  EXPECT_EQ(l.operacao, "criado");
  EXPECT_EQ(l.tentativas, 1);
  ASSERT_TRUE(l.registroId);
  const auto j = banco::buscarJob(db(), job);
  EXPECT_EQ(j->status, banco::StatusJob::Concluido);
  EXPECT_TRUE(j->finalizadoEm);
  // The stored summary is the same count the run returned, written as JSON.
  EXPECT_EQ(j->resumoJson, banco::contagemParaJson(c));
  const auto log = mensagens(job);
  EXPECT_EQ(log.front(), "info: Execução iniciada (modo criar)");
  EXPECT_EQ(log.back(), "info: Execução concluída: 700 importados, 0 duplicados, 0 erros");
  // Progress: counts from the store, the last one at the end.
  ASSERT_FALSE(progressos.empty());
  // The last report must agree with the returned count and leave no time to go.
  EXPECT_EQ(progressos.back().contagem, c);
  EXPECT_GT(progressos.back().linhasPorSegundo, 0);
  EXPECT_EQ(progressos.back().estimativaMs, 0);
}

// The mode picks the endpoint, not the batch size alone: "upsert" sends row by row even with a
// size of 100, while "criar" with a size of 1 still uses the batch endpoint, one row per request.
// Both give four requests for four rows.
TEST_F(Motor, EnvioUmAUmOuEmLotesConformeOModo) {
  struct Caso {
    std::string modo;
    int tamanhoLote;
    std::string caminhoEsperado;
    std::size_t requisicoes;
  };
  for (const Caso& caso :
       {Caso{"upsert", 100, "/departamentos", 4}, Caso{"criar", 1, "/departamentos/lote", 4}}) {
    SCOPED_TRACE(caso.modo);
    plataforma().limparLog();
    // The second case takes names from 100 on, so it does not meet the records left by the first.
    const auto job = criarJob(4, caso.modo, caso.modo == "criar" ? 100 : 0);
    auto c = config(job, caso.modo);
    c.regras.tamanhoLote = caso.tamanhoLote;
    c.hashArquivo = "h" + caso.modo;
    const auto r = motor(c)->executar();
    EXPECT_EQ(r.ok, 4);
    const auto reqs = requisicoes("/departamentos");
    ASSERT_EQ(reqs.size(), caso.requisicoes);
    std::set<std::string> chaves;
    for (const auto& e : reqs) {
      EXPECT_EQ(e["caminho"], "/api/admin/importador" + caso.caminhoEsperado);
      chaves.insert(e["chave"].get<std::string>());
    }
    const std::string meio = caso.tamanhoLote == 1 ? ":lote:" : ":";
    EXPECT_TRUE(chaves.contains("h" + caso.modo + ":" + std::to_string(job) + meio + "2"));
    EXPECT_EQ(chaves.size(), 4u);
  }
}

// The batch answers are scripted, so the test covers how an accepted batch is read back into rows,
// whatever the platform would have stored.
TEST_F(Motor, RespostasDeLoteLidasPorPosicaoIndiceOuIds) {
  struct Caso {
    std::string nome;
    Json corpo;
    std::vector<std::string> status;
    std::vector<std::optional<std::string>> ids;
  };
  // A row the answer says nothing about is ok without an id: one entry for three rows gives "11"
  // to the first and none to the others. Entries naming rows 2 and 0 leave row 1 without an id. A
  // list in `ids` goes by position, and its numbers become text unchanged, even
  // 18446744073709551615, which does not fit a signed 64-bit integer. An explicit `ok` false is an
  // error, and `duplicado` true a duplicate that keeps its id.
  const std::vector<Caso> casos = {
      {"resultados curtos",
       Json{{"resultados", Json::array({Json{{"id", 11}}})}},
       {"ok", "ok", "ok"},
       {"11", std::nullopt, std::nullopt}},
      {"por indice",
       Json{{"resultados", Json::parse(R"([{"indice": 2, "id": "c"}, {"indice": 0, "id": "a"}])")}},
       {"ok", "ok", "ok"},
       {"a", std::nullopt, "c"}},
      {"ids", Json{{"ids", Json::array({7, "8"})}}, {"ok", "ok", "ok"}, {"7", "8", std::nullopt}},
      {"ids numericos",
       Json{{"ids", Json::parse("[-3, 18446744073709551615, 2.5]")}},
       {"ok", "ok", "ok"},
       {"-3", "18446744073709551615", "2.5"}},
      {"recusas e duplicados",
       Json{{"resultados",
             Json::parse(R"([{"ok": false, "erro": "nome inválido"}, {"duplicado": true, "id": 5},
                                           {"ok": false}])")}},
       {"erro", "duplicado", "erro"},
       {std::nullopt, "5", std::nullopt}},
  };
  for (const auto& caso : casos) {
    SCOPED_TRACE(caso.nome);
    const auto job = criarJob(3);
    plataforma().falhas(Json{{"roteiro", Json::array({resposta("/lote", 200, caso.corpo)})}});
    std::vector<std::pair<std::int64_t, std::string>> erros;
    auto c = config(job);
    c.hashArquivo = "h" + caso.nome;
    motor(c, CallbacksMotor{{}, [&](std::int64_t l, const std::string& e) { erros.emplace_back(l, e); }})
        ->executar();
    for (int i = 0; i < 3; ++i) {
      const auto l = linha(job, i + 2);
      EXPECT_EQ(banco::texto(l.status), caso.status[i]) << i;
      // Ids are compared for accepted and duplicate rows; for a refused row the status and the
      // text matter.
      if (l.status != banco::StatusLinha::Erro) {
        EXPECT_EQ(l.registroId, caso.ids[i]) << i;
      }
      // The batch was sent once, so refused and duplicate rows count one attempt as well.
      EXPECT_EQ(l.tentativas, 1);
      EXPECT_EQ(l.operacao,
                l.status == banco::StatusLinha::Ok ? std::optional<std::string>("criado") : std::nullopt);
    }
    if (caso.nome == "recusas e duplicados") {
      EXPECT_EQ(linha(job, 2).erro, "nome inválido");
      // A refusal that brings no text gets this general message.
      EXPECT_EQ(linha(job, 4).erro, "Erro no lote");
      // The error callback runs for the two refused rows and not for the duplicate.
      EXPECT_EQ(erros.size(), 2u);
    }
  }
}

// A batch of `n` rows in which every `recusada`-th row (from the first) lacks the required name:
// the platform refuses those and stores the others.
std::int64_t criarJobComRecusas(AmbienteMotor& t, int n, int recusada, int inicio) {
  banco::NovoJob j;
  j.destino = "departamentos";
  j.tenantId = 1;
  j.status = banco::StatusJob::Pronto;
  const auto job = banco::inserirJob(t.db(), j);
  std::vector<banco::NovaLinha> linhas;
  for (int i = 0; i < n; ++i) {
    banco::NovaLinha l;
    l.linha = i + 2;
    l.chaveDedupe = AmbienteMotor::chave(inicio + i);
    // The refusal depends on `i`, not on `inicio + i`, so the same positions are refused whatever
    // range of names is used. With 40 rows and `recusada` 7 these are the six multiples of 7 from
    // 0 to 35.
    l.payload = i % recusada == 0 ? Json{{"descricao", "sem nome " + std::to_string(i)}}
                                  : Json{{"nome", AmbienteMotor::nome(inicio + i)}};
    linhas.push_back(std::move(l));
  }
  banco::inserirLinhas(t.db(), job, linhas);
  return job;
}

TEST_F(Motor, ResultadosDeLoteForaDeOrdemValemPeloIndice) {
  // The platform answers each batch's entries in another order, each with its own `indice`:
  // every row must keep its own record's id, and the refused rows their refusal.
  for (const std::string forma : {"inversa", "embaralhada"}) {
    SCOPED_TRACE(forma);
    plataforma().limparLog();
    const int n = 40;
    // Separate name ranges make the second form create records of its own instead of finding those
    // of the first.
    const int inicio = forma == "inversa" ? 0 : 100;
    const auto job = criarJobComRecusas(*this, n, 7, inicio);
    plataforma().falhas(Json{{"formaResposta", forma}, {"semente", 5}});
    auto c = config(job);
    c.regras.tamanhoLote = 10;
    c.hashArquivo = "h" + prefixo() + forma;
    const auto r = motor(c)->executar();
    plataforma().limparFalhas();
    EXPECT_EQ(r.erro, 6);  // rows 0, 7, 14, 21, 28, 35
    EXPECT_EQ(r.ok, n - 6);
    // Ids are looked up by name on the platform's side, so an entry credited to the wrong row
    // shows up as a differing id.
    const auto ids = idsDoTeste();
    for (int i = 0; i < n; ++i) {
      const auto l = linha(job, i + 2);
      if (i % 7 == 0) {
        EXPECT_EQ(l.status, banco::StatusLinha::Erro) << i;
        EXPECT_EQ(l.erro, "nome: O campo Nome é obrigatório.") << i;
        EXPECT_FALSE(l.registroId) << i;
      } else {
        EXPECT_EQ(l.status, banco::StatusLinha::Ok) << i;
        ASSERT_TRUE(ids.contains(nome(inicio + i))) << i;
        EXPECT_EQ(l.registroId, ids.at(nome(inicio + i))) << i;
      }
    }
    for (const auto& [n, vezes] : registrosDoTeste()) EXPECT_EQ(vezes, 1) << n;
    // 40 rows in batches of 10. Refused rows inside an accepted batch cause no resend, which the
    // empty list of waits confirms.
    EXPECT_EQ(requisicoes("/departamentos/lote").size(), 4u);
    EXPECT_TRUE(esperas().empty());
  }
  // 34 accepted rows for each of the two forms, 68 in all.
  EXPECT_EQ(registrosDoTeste().size(), 2u * (40 - 6));
}

// An ambiguous answer counts as a failed attempt even though the platform stored the batch. The
// engine repeats the batch under the same key, and if the third answer is still ambiguous it keeps
// the rows that were clearly named and sends the others one by one. When only the first answer is
// garbled, the second settles every row.
TEST_F(Motor, IndiceRepetidoOuForaDoLoteRepeteOLoteECaiParaUmAUm) {
  struct Caso {
    std::string forma;
    bool sempre;                   // every answer so worded (replays too), or only the first
    std::set<int> indeterminadas;  // rows left to single sends
  };
  // Batch of 5: "indiceRepetido" names row 0 twice (rows 0 and 4 undetermined),
  // "indiceForaDoLote" names row 5 (row 4 undetermined).
  for (const Caso& caso : {Caso{"indiceRepetido", true, {0, 4}}, Caso{"indiceForaDoLote", true, {4}},
                           Caso{"indiceRepetido", false, {}}}) {
    SCOPED_TRACE(caso.forma + (caso.sempre ? " sempre" : " uma vez"));
    plataforma().limparLog();
    {
      // The list of waits is shared with the engine's side, hence the lock. It is emptied so that
      // each case counts its own waits.
      std::lock_guard t(m_mutexEsperas);
      m_esperas.clear();
    }
    // Starts at 0, 100 and 200 give each case names that no earlier case has stored.
    const int inicio = caso.forma == "indiceForaDoLote" ? 100 : caso.sempre ? 0 : 200;
    const auto job = criarJob(5, "criar", inicio);
    // `formaResposta` stays in force until the faults are cleared, while a `roteiro` step is used
    // up by one request.
    if (caso.sempre)
      plataforma().falhas(Json{{"formaResposta", caso.forma}});
    else
      plataforma().falhas(Json{{"roteiro", Json::array({Json{{"tipo", "forma"}, {"forma", caso.forma}}})}});
    auto c = config(job);
    c.hashArquivo = "h" + prefixo() + std::to_string(inicio);
    const auto r = motor(c)->executar();
    plataforma().limparFalhas();
    const auto ids = idsDoTeste();
    for (int i = 0; i < 5; ++i) {
      const auto l = linha(job, i + 2);
      // An undetermined row sent alone finds its record stored by the batch: a duplicate,
      // with that record's id.
      EXPECT_EQ(l.status,
                caso.indeterminadas.contains(i) ? banco::StatusLinha::Duplicado : banco::StatusLinha::Ok)
          << i;
      ASSERT_TRUE(ids.contains(nome(inicio + i))) << i;
      EXPECT_EQ(l.registroId, ids.at(nome(inicio + i))) << i;
    }
    EXPECT_EQ(r.ok + r.duplicado, 5);
    for (const auto& [n, vezes] : registrosDoTeste()) EXPECT_EQ(vezes, 1) << n;
    const auto lotes = requisicoes("/departamentos/lote");
    // The same batch under the same key: three attempts while the answer stays ambiguous.
    ASSERT_EQ(lotes.size(), caso.sempre ? 3u : 2u);
    for (const auto& e : lotes) EXPECT_EQ(e["chave"], lotes[0]["chave"]);
    // Three attempts have two waits between them; after the third the fallback starts without
    // another.
    EXPECT_EQ(esperas(), caso.sempre ? (std::vector<long long>{800, 1600}) : std::vector<long long>{800});
    const auto log = mensagens(job);
    // The message counts the rows left over, not the batch of 5: 2 for the repeated index and 1
    // for the one outside.
    const std::string recusa = "aviso: Lote de " + std::to_string(caso.indeterminadas.size()) +
                               " recusado (Resposta do lote com índice repetido ou fora do lote); "
                               "reprocessando individualmente";
    // The case that settles on the second attempt has no fallback and so logs no such warning.
    EXPECT_EQ(std::count(log.begin(), log.end(), recusa), caso.sempre ? 1 : 0);
  }
}

// A 400 refuses the batch as a whole and is not retried: one batch request, then single sends.
// Existing records are consulted on that second path, which is why a row can still turn out a
// duplicate here.
TEST_F(Motor, LoteRecusadoCaiParaEnviosUmAUmQueConsultamExistentes) {
  const auto job = criarJob(3);
  plataforma().falhas(
      Json{{"roteiro", Json::array({resposta("/lote", 400, Json{{"message", "Lote inválido"}})})}});
  auto c = config(job);
  c.existentes[chave(1)] = "999";  // aoDuplicar "ignorar"
  const auto r = motor(c)->executar();
  EXPECT_EQ(r.ok, 2);
  EXPECT_EQ(r.duplicado, 1);
  const auto d = linha(job, 3);
  EXPECT_EQ(d.status, banco::StatusLinha::Duplicado);
  EXPECT_EQ(d.registroId, "999");
  EXPECT_EQ(d.tentativas, 0);
  const auto log = mensagens(job);
  EXPECT_EQ(std::count(log.begin(), log.end(),
                       "aviso: Lote de 3 recusado (Lote inválido); reprocessando individualmente"),
            1);
  EXPECT_EQ(requisicoes("/departamentos/lote").size(), 1u);
  // The path filter also matches the batch endpoint, so the count is 1 + 2.
  EXPECT_EQ(requisicoes("/importador/departamentos").size(), 3u);  // the batch and two singles
}

// Two scripted 503 answers, then the normal one. The wait doubles from 800 to 1600 ms.
TEST_F(Motor, FalhasDoServidorSaoRepetidasComEsperasCrescentes) {
  const auto job = criarJob(1, "upsert");
  plataforma().falhas(Json{{"roteiro", Json::parse(R"([{"tipo": "503"}, {"tipo": "503"}])")}});
  const auto r = motor(config(job, "upsert"))->executar();
  EXPECT_EQ(r.ok, 1);
  const auto l = linha(job, 2);
  // `tentativas` counts the row's round of sending, not its requests: three requests are still one
  // attempt.
  EXPECT_EQ(l.tentativas, 1);
  EXPECT_EQ(esperas(), (std::vector<long long>{800, 1600}));
  const auto reqs = requisicoes("/departamentos");
  ASSERT_EQ(reqs.size(), 3u);
  // The key is file hash, job and line, all unchanged between resends, so the platform can
  // recognise the row.
  for (const auto& e : reqs) EXPECT_EQ(e["chave"], "h" + prefixo() + ":" + std::to_string(job) + ":2");
  EXPECT_EQ(registrosDoTeste().size(), 1u);
}

// Being rate limited is not the row's fault: after three 429 answers it stays pending with 0
// attempts instead of becoming an error. The stop policy still counts the failure and pauses the
// run.
TEST_F(Motor, TresLimitesDeRequisicaoDeixamALinhaPendenteEParamNoPrimeiroErro) {
  const auto job = criarJob(1, "upsert");
  plataforma().falhas(Json{{"roteiro", Json::parse(R"([{"tipo": "429", "retryAfter": "2"}, {"tipo": "429",
      "retryAfter": "2"}, {"tipo": "429", "retryAfter": "2"}])")}});
  auto c = config(job, "upsert");
  c.regras.politicaErro = PoliticaErro::PararPrimeiro;
  auto m = motor(c);
  const auto r = m->executar();
  EXPECT_EQ(r.pendente, 1);
  EXPECT_EQ(m->getEstado(), banco::StatusJob::Pausado);
  EXPECT_EQ(linha(job, 2).tentativas, 0);
  // Retry-After "2" becomes 2000 ms. The third answer also applies the brake, although this row is
  // not sent again in the run.
  EXPECT_EQ(esperas(), (std::vector<long long>{2000, 2000, 2000}));
  const auto log = mensagens(job);
  EXPECT_EQ(std::count(log.begin(), log.end(), "aviso: Limite de requisições atingido: aguardando 2s"), 3);
  EXPECT_TRUE(std::find(log.begin(), log.end(), "aviso: Execução interrompida no primeiro erro") !=
              log.end());
  EXPECT_EQ(log.back(), "info: Execução pausada com 1 linha(s) restante(s)");
}

// A Retry-After that gives no usable number of seconds falls back to 5 s, whether it is zero, a
// date or absent.
TEST_F(Motor, RetryAfterZeroDataOuAusenteFreiaCincoSegundos) {
  int inicio = 0;
  for (const std::string modo : {"zero", "data:30", "ausente"}) {
    SCOPED_TRACE(modo);
    // `inicio++` gives every pass a new name, so the row is created and ends ok instead of meeting
    // the record of the pass before.
    const auto job = criarJob(1, "upsert", inicio++);
    plataforma().falhas(Json{{"roteiro", Json::array({Json{{"tipo", "429"}, {"retryAfter", modo}}})}});
    {
      std::lock_guard t(m_mutexEsperas);
      m_esperas.clear();
    }
    auto c = config(job, "upsert");
    c.hashArquivo = "h" + modo;
    EXPECT_EQ(motor(c)->executar().ok, 1);
    EXPECT_EQ(esperas(), std::vector<long long>{5000});
    const auto log = mensagens(job);
    EXPECT_TRUE(std::find(log.begin(), log.end(), "aviso: Limite de requisições atingido: aguardando 5s") !=
                log.end());
    plataforma().json("DELETE", "/__teste/log");
  }
}

TEST_F(Motor, FreioValeParaTodosOsTrabalhadores) {
  // Real (unshortened) brake of 1 s from the first answer: no request starts before it ends.
  const auto job = criarJob(6, "upsert");
  plataforma().falhas(Json{{"roteiro", Json::array({Json{{"tipo", "429"}, {"retryAfter", "1"}}})}});
  // Built directly instead of through `motor()`, whose waits are shortened; here the elapsed time
  // is what is measured.
  MotorImportacao m(config(job, "upsert"), db(), cliente());
  const auto inicio = std::chrono::steady_clock::now();
  EXPECT_EQ(m.executar().ok, 6);
  // 950 ms leaves a little room for timer rounding below the full second.
  EXPECT_GE(std::chrono::steady_clock::now() - inicio, std::chrono::milliseconds(950));
}

// A duplicate is recognised by status 409 or by the wording of another refusal. Neither kind is
// reported as an error.
TEST_F(Motor, DuplicadoPor409OuPeloTextoDoErro) {
  const auto job = criarJob(3, "upsert");
  plataforma().falhas(
      Json{{"roteiro", Json::array({resposta("", 422, Json{{"message", "Este registro JÁ EXISTE"}}),
                                    resposta("", 409, Json{{"id", 77}}),
                                    resposta("", 422, Json{{"message", "Nome inválido"}})})}});
  auto c = config(job, "upsert");
  c.regras.paralelismo = 1;
  std::vector<std::string> erros;
  const auto r = motor(c, CallbacksMotor{{}, [&](std::int64_t, const std::string& e) { erros.push_back(e); }})
                     ->executar();
  // The 422 alone would be an error; its text "JÁ EXISTE" makes it a duplicate, in capitals and
  // with the accent too.
  EXPECT_EQ(linha(job, 2).status, banco::StatusLinha::Duplicado);
  EXPECT_EQ(linha(job, 3).status, banco::StatusLinha::Duplicado);
  EXPECT_EQ(linha(job, 3).registroId, "77");
  EXPECT_EQ(linha(job, 4).status, banco::StatusLinha::Erro);
  EXPECT_EQ(linha(job, 4).erro, "Nome inválido");
  EXPECT_EQ(erros, std::vector<std::string>{"Nome inválido"});
  EXPECT_EQ(r.duplicado, 2);
  // One error does not stop the run under the default policy, so the job still ends as concluded.
  EXPECT_EQ(mensagens(job).back(), "info: Execução concluída: 0 importados, 2 duplicados, 1 erros");
}

// The error limit is looked at once the window is finished. All five rows share one window, so the
// limit of 1 does not stop the three good rows from being sent.
TEST_F(Motor, PararAposNRegistraAsFalhasDaJanelaInteira) {
  banco::NovoJob j;
  j.destino = "departamentos";
  j.tenantId = 1;
  j.status = banco::StatusJob::Pronto;
  const auto job = banco::inserirJob(db(), j);
  std::vector<banco::NovaLinha> linhas;
  for (int i = 0; i < 5; ++i) {
    banco::NovaLinha l;
    l.linha = i + 2;
    // Rows 2 and 3 lack the required name: the platform refuses them.
    l.payload = i < 2 ? Json{{"descricao", "sem nome"}} : Json{{"nome", nome(i)}};
    linhas.push_back(l);
  }
  banco::inserirLinhas(db(), job, linhas);
  auto c = config(job, "upsert");
  c.regras.politicaErro = PoliticaErro::PararAposN;
  c.regras.limiteErros = 1;
  auto m = motor(c);
  const auto r = m->executar();
  EXPECT_EQ(r.erro, 2);
  EXPECT_EQ(r.ok, 3);
  // Paused although no row is pending: the policy decides the final state, not the rows left.
  EXPECT_EQ(m->getEstado(), banco::StatusJob::Pausado);
  EXPECT_EQ(linha(job, 2).erro, "nome: O campo Nome é obrigatório.");
  const auto log = mensagens(job);
  // The message gives the errors found, 2, and not the limit, 1.
  EXPECT_TRUE(std::find(log.begin(), log.end(), "aviso: Execução interrompida após 2 erros") != log.end());
  EXPECT_EQ(banco::buscarJob(db(), job)->status, banco::StatusJob::Pausado);
}

// Each case sends one row whose key is in `existentes` and one whose key is not, and checks the
// status, the id and the requests made for both.
TEST_F(Motor, RegistrosExistentesPorModoERegra) {
  // Rows 0-1 exist on the platform already; 2 does not.
  const auto criado = plataforma().json(
      "POST", "/api/admin/importador/departamentos", Json{{"nome", nome(0)}},
      quarvo::teste::PlataformaTeste::cabecalhosDe(plataforma().entrar("ana@exemplo.com.br", "senha-ana")));
  const std::string id0 = std::to_string(criado["id"].get<long long>());
  struct Caso {
    std::string modo, aoDuplicar;
    std::optional<std::vector<std::string>> campos;
    banco::StatusLinha status0, status2;
    std::optional<std::string> erro0, erro2;
  };
  // With "criar" and "ignorar" the known row becomes a duplicate and is not sent. With "upsert" it
  // is updated, unless the allowed fields hold nothing: `codigo` is blank in the payload, so the
  // row is ignored. With "atualizar" the unknown row is an error, because this mode does not
  // create.
  const std::vector<Caso> casos = {
      {"criar", "ignorar", std::nullopt, banco::StatusLinha::Duplicado, banco::StatusLinha::Ok, std::nullopt,
       std::nullopt},
      {"upsert", "ignorar", std::nullopt, banco::StatusLinha::Ok, banco::StatusLinha::Ok, std::nullopt,
       std::nullopt},
      {"upsert", "ignorar", std::vector<std::string>{"codigo"}, banco::StatusLinha::Ignorado,
       banco::StatusLinha::Ok, "Nada a atualizar: nenhum campo autorizado veio preenchido", std::nullopt},
      {"atualizar", "ignorar", std::nullopt, banco::StatusLinha::Ok, banco::StatusLinha::Erro, std::nullopt,
       "Nenhum registro existente corresponde a esta linha (modo somente atualizar)"},
  };
  for (const auto& caso : casos) {
    SCOPED_TRACE(caso.modo + "/" + caso.aoDuplicar);
    plataforma().limparLog();
    banco::NovoJob j;
    j.destino = "departamentos";
    j.tenantId = 1;
    j.modo = caso.modo;
    const auto job = banco::inserirJob(db(), j);
    std::vector<banco::NovaLinha> linhas(2);
    linhas[0].linha = 2;
    linhas[0].chaveDedupe = chave(0);
    linhas[0].payload = Json{{"nome", nome(0)}, {"descricao", "nova"}, {"codigo", ""}};
    linhas[1].linha = 3;
    // The mode and the "c" suffix make the name and key new in each case; otherwise the second
    // "upsert" would find the record stored by the first.
    linhas[1].chaveDedupe = "nome:" + comum::minusculas(nome(100)) + caso.modo + (caso.campos ? "c" : "");
    linhas[1].payload = Json{{"nome", nome(100) + caso.modo + (caso.campos ? "c" : "")}};
    banco::inserirLinhas(db(), job, linhas);
    auto c = config(job, caso.modo);
    c.destino.endpoints.lote.reset();  // batches do not consult existing records
    c.regras.aoDuplicar = aoDuplicarDeTexto(caso.aoDuplicar);
    c.regras.camposAtualizaveis = caso.campos;
    // The engine looks keys up in this map of key to record id. Filling it here, for the first row
    // alone, decides which of the two counts as existing.
    c.existentes[chave(0)] = id0;
    motor(c)->executar();
    const auto l0 = linha(job, 2), l2 = linha(job, 3);
    EXPECT_EQ(l0.status, caso.status0);
    // The id of the existing record is kept in every case, also when nothing is sent.
    EXPECT_EQ(l0.registroId, id0);
    EXPECT_EQ(l0.erro, caso.erro0);
    EXPECT_EQ(l2.status, caso.status2);
    EXPECT_EQ(l2.erro, caso.erro2);
    const auto puts = requisicoes("/departamentos/" + id0);
    if (caso.status0 == banco::StatusLinha::Ok) {
      EXPECT_EQ(l0.operacao, "atualizado");
      ASSERT_EQ(puts.size(), 1u);
      EXPECT_EQ(puts[0]["metodo"], "PUT");
      // Blank values do not overwrite.
      EXPECT_EQ(puts[0]["corpo"], (Json{{"nome", nome(0)}, {"descricao", "nova"}}));
    } else {
      EXPECT_TRUE(puts.empty());
      EXPECT_EQ(l0.tentativas, 0);
    }
    if (caso.status2 == banco::StatusLinha::Erro) {
      // The filter also matches the path of the PUT, so the one request allowed is the update of
      // the first row.
      EXPECT_EQ(requisicoes("/departamentos").size(),
                caso.status0 == banco::StatusLinha::Ok ? 1u : 0u);  // no create
    }
  }
}

TEST_F(Motor, CancelarAbortaAsRequisicoesEmCursoEDeixaAsLinhasPendentes) {
  const auto job = criarJob(12, "upsert");
  // Every answer takes 3 s: the cancel must not wait for them.
  plataforma().falhas(Json{{"atrasoMs", 3000}});
  auto m = motor(config(job, "upsert"));
  std::thread cancelador([&] {
    // Gives the first requests time to leave before the cancel, well inside their 3 s delay.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    m->solicitarCancelamento();
  });
  const auto inicio = std::chrono::steady_clock::now();
  const auto r = m->executar();
  const auto duracao = std::chrono::steady_clock::now() - inicio;
  cancelador.join();
  // Below the 3 s delay, so the run can only have ended by dropping the open requests.
  EXPECT_LT(duracao, std::chrono::milliseconds(2500));
  // Aborted rows go back to pending, since their outcome is unknown.
  EXPECT_EQ(r.pendente, 12);
  EXPECT_EQ(m->getEstado(), banco::StatusJob::Cancelado);
  const auto j = banco::buscarJob(db(), job);
  EXPECT_EQ(j->status, banco::StatusJob::Cancelado);
  EXPECT_TRUE(j->finalizadoEm);
  EXPECT_EQ(mensagens(job).back(), "aviso: Execução cancelada pelo usuário");
  EXPECT_LE(requisicoes("/departamentos").size(), 3u);  // only the three in flight

  // The aborted requests may have been carried out; sending again with the same keys creates
  // nothing twice.
  plataforma().limparFalhas();
  // Lets the delayed requests finish on the platform, so that the resent rows meet their outcome.
  std::this_thread::sleep_for(std::chrono::milliseconds(3000));
  // The same engine can run again after a cancel; the earlier request does not carry over.
  EXPECT_EQ(m->executar().ok, 12);
  for (const auto& [n, vezes] : registrosDoTeste()) EXPECT_EQ(vezes, 1) << n;
  EXPECT_EQ(registrosDoTeste().size(), 12u);
}

// The cancel must wake a worker from its wait, not just be noticed afterwards: the brake asks for
// 60 s and the waits are real.
TEST_F(Motor, CancelarDuranteUmaEsperaNaoEnviaMais) {
  const auto job = criarJob(1, "upsert");
  plataforma().falhas(Json{{"roteiro", Json::array({Json{{"tipo", "429"}, {"retryAfter", "60"}}})}});
  MotorImportacao m(config(job, "upsert"), db(), cliente());  // real waits
  std::thread cancelador([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    m.solicitarCancelamento();
  });
  const auto r = m.executar();
  cancelador.join();
  EXPECT_EQ(r.pendente, 1);
  // The interrupted wait does not lead to a resend; the single request is the one answered with
  // 429.
  EXPECT_EQ(requisicoes("/departamentos").size(), 1u);
}

// While alive, the transport gives up on an answer after 1 s without a byte (for the whole
// process: kept around the engine's run only, so the test's own calls to the stand-in keep the
// build's limit).
struct RespostasImpacientes {
  // Initialised before the constructor body runs, so it holds the limits in force before the
  // change.
  host::LimitesHttp antes = host::limitesHttp();
  RespostasImpacientes() { host::definirLimitesHttp({antes.conexao, std::chrono::milliseconds(1000)}); }
  // Puts the old limits back on every way out of the scope, an exception included.
  ~RespostasImpacientes() { host::definirLimitesHttp(antes); }
};

TEST_F(Motor, RespostaQueNaoChegaEsgotaOTempoERepeteComAMesmaChave) {
  // The platform stores the record, then takes 4 s to answer; the client gives up after 1 s
  // without a byte. That attempt is a connection failure: the same key goes again after the
  // usual wait and the platform answers it from its replay, so nothing is stored twice.
  for (const std::string modo : {"upsert", "criar"}) {
    SCOPED_TRACE(modo);
    plataforma().limparLog();
    {
      std::lock_guard t(m_mutexEsperas);
      m_esperas.clear();
    }
    // Names from 100 on keep the "criar" pass away from the records of the "upsert" pass.
    const int inicio = modo == "criar" ? 100 : 0;
    const auto job = criarJob(2, modo, inicio);
    plataforma().falhas(
        Json{{"roteiro", Json::array({Json{{"tipo", "atraso"}, {"atrasoMs", 4000}, {"depois", true}}})}});
    auto c = config(job, modo);
    c.hashArquivo = "h" + prefixo() + modo;
    // With one worker a single request meets the scripted delay, hence exactly one wait of 800 ms
    // below.
    c.regras.paralelismo = 1;
    auto m = motor(c);
    const auto antes = std::chrono::steady_clock::now();
    // The lambda ends the short limit together with the run while still returning its result, so
    // the queries that follow use the normal limits.
    const auto r = [&] {
      const RespostasImpacientes impaciente;
      return m->executar();
    }();
    // Less than the 4 s the answer takes: the engine gave up on it instead of waiting for it.
    EXPECT_LT(std::chrono::steady_clock::now() - antes, std::chrono::milliseconds(3500));
    EXPECT_EQ(r.ok, 2);
    EXPECT_EQ(esperas(), std::vector<long long>{800});
    const auto ids = idsDoTeste();
    for (int i = 0; i < 2; ++i) {
      const auto l = linha(job, i + 2);
      ASSERT_TRUE(ids.contains(nome(inicio + i))) << i;
      EXPECT_EQ(l.registroId, ids.at(nome(inicio + i))) << i;
      EXPECT_EQ(l.tentativas, 1);
    }
    const auto reqs = requisicoes("/departamentos");
    // The log marks a request answered from the replay with `repeticao`; one such entry shows that
    // the second send was recognised.
    EXPECT_TRUE(std::any_of(reqs.begin(), reqs.end(), [](const Json& e) { return e["repeticao"] == true; }));
  }
  for (const auto& [n, vezes] : registrosDoTeste()) EXPECT_EQ(vezes, 1) << n;
  // Two rows for each of the two modes.
  EXPECT_EQ(registrosDoTeste().size(), 4u);
}

// A pause also has to cut the wait before a retry. The wait is stretched to 30 s, so a run that
// ends within 5 s cannot have sat it out.
TEST_F(Motor, PausaCortaAEsperaQueSegueUmTempoEsgotado) {
  const auto job = criarJob(1, "upsert");
  plataforma().falhas(
      Json{{"roteiro", Json::array({Json{{"tipo", "atraso"}, {"atrasoMs", 3000}, {"depois", true}}})}});
  MotorImportacao m(config(job, "upsert"), db(), cliente());
  std::atomic<bool> esperando{false};
  // The hook is called when a wait is about to start. It tells the pausing thread so and replaces
  // the length of the wait.
  m.definirAjusteEspera([&](std::chrono::milliseconds) {
    esperando = true;
    return std::chrono::milliseconds(30000);
  });
  std::thread pausador([&] {
    while (!esperando.load()) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    // The signal comes just before the wait; this delay lets the engine enter it, so that the
    // pause interrupts a wait already begun.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    m.solicitarPausa();
  });
  const auto antes = std::chrono::steady_clock::now();
  const auto r = [&] {
    const RespostasImpacientes impaciente;
    return m.executar();
  }();
  pausador.join();
  EXPECT_LT(std::chrono::steady_clock::now() - antes, std::chrono::seconds(5));
  EXPECT_EQ(m.getEstado(), banco::StatusJob::Pausado);
  // The platform has stored the record, but the engine got no answer, so the row stays pending.
  EXPECT_EQ(r.pendente, 1);
  // Run again: the same key, answered from the platform's replay.
  m.definirAjusteEspera([](std::chrono::milliseconds) { return std::chrono::milliseconds(1); });
  EXPECT_EQ(m.executar().ok, 1);
  const auto ids = idsDoTeste();
  // One record after two sends: the second was answered with the id of the first.
  ASSERT_EQ(ids.size(), 1u);
  EXPECT_EQ(linha(job, 2).registroId, ids.at(nome(0)));
}

TEST_F(Motor, ConexaoReaproveitadaQueCaiSoEReenviadaPeloMotor) {
  // The platform carries out a request that came on a kept connection and resets that
  // connection before answering. The transport must not send it again by itself: the engine
  // does, as one more attempt after its wait, under the same key.
  const auto job = criarJob(3, "upsert");
  plataforma().falhas(Json{{"roteiro", Json::array({Json{{"tipo", "reinicio"}}})}});
  auto c = config(job, "upsert");
  // One worker sends the rows one after another, so that later requests can come on a connection
  // kept from an earlier one.
  c.regras.paralelismo = 1;
  const auto r = motor(c)->executar();
  EXPECT_EQ(r.ok, 3);
  // The wait shows that the resend was the engine's own; a resend inside the transport would leave
  // no trace here.
  EXPECT_EQ(esperas(), std::vector<long long>{800});
  // This test's requests only (a late answer of an earlier test may still reach the log).
  auto reqs = requisicoes("/departamentos");
  // The type is tested first because reading a null key as text would throw. The hash at the start
  // of the key ties a request to this test.
  std::erase_if(reqs, [](const Json& e) {
    return !e["chave"].is_string() || !e["chave"].get<std::string>().starts_with("h" + prefixo() + ":");
  });
  // Three rows and one resend: four requests under three keys.
  ASSERT_EQ(reqs.size(), 4u);
  std::map<std::string, int> porChave;
  for (const auto& e : reqs) ++porChave[e["chave"].get<std::string>()];
  EXPECT_EQ(porChave.size(), 3u);
  EXPECT_TRUE(std::any_of(reqs.begin(), reqs.end(), [](const Json& e) { return e["repeticao"] == true; }));
  const auto ids = idsDoTeste();
  for (int i = 0; i < 3; ++i) EXPECT_EQ(linha(job, i + 2).registroId, ids.at(nome(i))) << i;
  for (const auto& [n, vezes] : registrosDoTeste()) EXPECT_EQ(vezes, 1) << n;
}

// An empty job still passes through the normal end, with state and closing message, but sends
// nothing.
TEST_F(Motor, NadaPendenteConcluiNaHora) {
  const auto job = criarJob(0);
  auto m = motor(config(job));
  const auto r = m->executar();
  EXPECT_EQ(r, banco::ContagemLinhas{});
  EXPECT_EQ(m->getEstado(), banco::StatusJob::Concluido);
  EXPECT_EQ(mensagens(job).back(), "info: Execução concluída: 0 importados, 0 duplicados, 0 erros");
  EXPECT_TRUE(requisicoes("/departamentos").empty());
}

// A reopened row must look to the platform like the same request. The key depends on hash, job and
// line and not on the engine object, so a new engine with the same configuration repeats it.
TEST_F(Motor, ErrosReabertosVoltamComAsMesmasChaves) {
  const auto job = criarJob(2, "upsert");
  plataforma().falhas(Json{{"roteiro", Json::array({resposta("", 422, Json{{"message", "Recusado"}})})}});
  auto c = config(job, "upsert");
  c.regras.paralelismo = 1;
  EXPECT_EQ(motor(c)->executar().erro, 1);
  // Returns how many rows went back to pending: the refused one.
  EXPECT_EQ(banco::reabrirErros(db(), job), 1);
  EXPECT_EQ(motor(c)->executar().ok, 2);
  // This test's requests only (a late answer of an earlier test may still reach the log).
  auto reqs = requisicoes("/departamentos");
  std::erase_if(reqs, [](const Json& e) {
    return !e["chave"].is_string() || !e["chave"].get<std::string>().starts_with("h" + prefixo() + ":");
  });
  ASSERT_EQ(reqs.size(), 3u);
  EXPECT_EQ(reqs[0]["chave"], reqs[2]["chave"]);
  EXPECT_EQ(reqs[0]["corpo"], reqs[2]["corpo"]);
}

TEST_F(Motor, LoteLevaOsPayloadsGuardadosSemMudarSeuConteudo) {
  // Batch bodies are assembled from the stored texts: whatever the text, the platform must get
  // the same JSON values the parsed payload holds.
  const std::vector<std::string> textos = {
      R"({"nome":")" + nome(0) + R"(","descricao":"acentuação \"aspas\" \\ barra\u0001"})",
      R"({"nome":")" + nome(1) + R"(","descricao":"a\nb\tc","n":-12.5e3,"l":[1,2,{"a":null}],"b":false})",
      // Spaces, and an integer beyond 64 bits (the checker refuses it; the full parser reads it).
      R"( { "nome" : ")" + nome(2) + R"(" , "grande" : 123456789012345678901234567890 } )",
      R"({"nome":")" + nome(3) + R"(","descricao":"\ud83d\ude00 😀 ção"})",
  };
  // One row more than the texts, for the case of a missing payload.
  const auto job = criarJob(static_cast<int>(textos.size()) + 1);
  // Written by SQL so that the column holds exactly these characters; going through a parsed
  // payload would normalise spaces and escapes.
  for (std::size_t i = 0; i < textos.size(); ++i)
    db().executarSql("UPDATE job_linhas SET payload_json = ? WHERE job_id = ? AND linha = ?",
                     {textos[i], job, static_cast<std::int64_t>(i + 2)});
  db().executarSql("UPDATE job_linhas SET payload_json = NULL WHERE job_id = ? AND linha = ?",
                   {job, static_cast<std::int64_t>(textos.size() + 2)});
  motor(config(job))->executar();
  const auto lotes = requisicoes("/departamentos/lote");
  // Five rows fit in one batch of the default size, in line order, so entry `i` is line `i + 2`.
  ASSERT_EQ(lotes.size(), 1u);
  const Json& registros = lotes[0]["corpo"]["registros"];
  ASSERT_EQ(registros.size(), textos.size() + 1);
  // Values are compared, not characters: spacing and escapes may differ, the content may not.
  for (std::size_t i = 0; i < textos.size(); ++i) EXPECT_EQ(registros[i], Json::parse(textos[i])) << i;
  // A NULL payload goes out as an empty object and keeps its place in the batch.
  EXPECT_EQ(registros.back(), Json::object());
}

TEST_F(Motor, DadoIlegivelNaoSeguraAExecucaoQueContinuaAposErros) {
  // One task fails on every pass: the run must still end, with the other rows sent.
  for (const std::string modo : {"upsert", "criar"}) {
    SCOPED_TRACE(modo);
    plataforma().limparLog();
    const auto job = criarJob(3, modo, modo == "criar" ? 100 : 0);
    db().executarSql("UPDATE job_linhas SET payload_json = '{quebrado' WHERE job_id = ? AND linha = 3",
                     {job});
    auto c = config(job, modo);
    c.hashArquivo = "h" + prefixo() + modo;  // idempotency keys of its own on the shared stand-in
    c.regras.tamanhoLote = 2;
    auto m = motor(c);
    std::atomic<bool> fim{false};
    // A watchdog: after 600 steps of 50 ms, about 30 s, it cancels the run, so an endless loop
    // shows as a wrong final state instead of a hang. It is declared after `m` and `fim` and joins
    // when destroyed, so both outlive it.
    std::jthread vigia([&] {
      for (int i = 0; i < 600 && !fim.load(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(50));
      if (!fim.load()) m->solicitarCancelamento();
    });
    const auto r = m->executar();
    fim = true;
    // Concluded even with a row pending: under this policy a row that cannot be read does not hold
    // the job open.
    EXPECT_EQ(m->getEstado(), banco::StatusJob::Concluido);
    EXPECT_EQ(linha(job, 3).status, banco::StatusLinha::Pendente);
    // Batch mode: the failing batch held lines 2 and 3; line 4 went in the next one.
    EXPECT_EQ(r.ok, modo == "criar" ? 1 : 2);
    EXPECT_EQ(r.pendente, modo == "criar" ? 2 : 1);
    const auto log = mensagens(job);
    // The failure is logged once in the whole run, so the failing task is not tried over and over.
    EXPECT_EQ(
        std::count_if(log.begin(), log.end(), [](const std::string& s) { return s.starts_with("erro: "); }),
        1);
  }
}

// An unreadable payload is a failure of the task, not a refusal of the row. It triggers the stop
// policy, but the row stays pending and is not marked as an error.
TEST_F(Motor, DadoIlegivelContaComoErroDaTarefaSemMexerNaLinha) {
  const auto job = criarJob(2, "upsert");
  db().executarSql("UPDATE job_linhas SET payload_json = '{quebrado' WHERE job_id = ? AND linha = 2", {job});
  auto c = config(job, "upsert");
  c.regras.politicaErro = PoliticaErro::PararPrimeiro;
  auto m = motor(c);
  const auto r = m->executar();
  EXPECT_EQ(r.pendente, 1);
  EXPECT_EQ(r.ok, 1);
  EXPECT_EQ(m->getEstado(), banco::StatusJob::Pausado);
  const auto log = mensagens(job);
  EXPECT_TRUE(
      std::any_of(log.begin(), log.end(), [](const std::string& s) { return s.starts_with("erro: "); }));
}

// Covers building an engine from a stored job: rules from its JSON configuration, defaults for
// what that leaves out, and a lookup on the platform for the pending keys passed in.
TEST_F(Motor, MotorParaJobLeAsRegrasEConsultaExistentes) {
  const auto job = criarJob(3);
  // Without a stored configuration the default batch of 100 applies.
  EXPECT_EQ(motorParaJob(*banco::buscarJob(db(), job), catalogo::catalogoEmbutido(), db(), cliente())
                ->config()
                .loteEfetivo(),
            100);
  db().executarSql("UPDATE jobs SET config_json = ? WHERE id = ?",
                   {R"({"regras": {"usarLote": false, "paralelismo": 2, "politicaErro": "parar_primeiro",
                       "camposAtualizaveis": ["descricao"]}})",
                    job});
  // One of the keys exists on the platform.
  plataforma().json(
      "POST", "/api/admin/importador/departamentos", Json{{"nome", nome(1)}},
      quarvo::teste::PlataformaTeste::cabecalhosDe(plataforma().entrar("ana@exemplo.com.br", "senha-ana")));
  OpcoesMotorJob o;
  // The three pending keys are handed over for the lookup; only the one created above comes back
  // in `existentes`.
  o.chavesPendentes = banco::listarChavesPendentes(db(), job);
  const auto m = motorParaJob(*banco::buscarJob(db(), job), catalogo::catalogoEmbutido(), db(), cliente(), o);
  const auto& c = m->config();
  // With `usarLote` false the effective batch is a single row.
  EXPECT_EQ(c.loteEfetivo(), 1);
  EXPECT_EQ(c.regras.paralelismo, 2);
  EXPECT_EQ(c.regras.politicaErro, PoliticaErro::PararPrimeiro);
  // Absent from the stored configuration, so this is the default.
  EXPECT_EQ(c.regras.aoDuplicar, AoDuplicar::Ignorar);
  EXPECT_EQ(c.regras.camposAtualizaveis, std::vector<std::string>{"descricao"});
  EXPECT_EQ(c.hashArquivo, "h" + prefixo());
  ASSERT_EQ(c.existentes.size(), 1u);
  EXPECT_TRUE(c.existentes.contains(chave(1)));

  // A changed copy; the stored job keeps its destination. An unknown destination must fail while
  // the engine is being built, before any row is touched.
  auto semDestino = *banco::buscarJob(db(), job);
  semDestino.destino = "sumiu";
  try {
    motorParaJob(semDestino, catalogo::catalogoEmbutido(), db(), cliente());
    // Reached only when nothing was thrown.
    FAIL();
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "O destino \"sumiu\" não existe mais no catálogo desta versão do aplicativo.");
  }
}

}  // namespace
}  // namespace quarvo::execucao::teste
