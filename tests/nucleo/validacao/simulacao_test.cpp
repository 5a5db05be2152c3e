/*
 * Runs the import simulation over rows held in memory and pins down what it reports: counts,
 * grouped problems, capped lists, progress, early stops and the JSON layout. The fixtures build a
 * destination and a context that points to it; a test adjusts the context or the options, wraps
 * its rows in OrigemTeste, hands both to simularImportacao and compares the result. Row numbers in
 * the expectations are sheet rows, so the row at index i is numbered i + 2, the header being row
 * 1. The last two tests call the alert and JSON functions directly on hand-built input.
 */
#include "nucleo/validacao/simulacao.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <utility>
#include <vector>

namespace quarvo::validacao {
namespace {

using mapeamento::FiltroLinha;
using mapeamento::Mapeamento;
using mapeamento::OrigemMapeamento;
using Json = nlohmann::ordered_json;
using Linhas = std::vector<leitura::Linha>;

// A source in memory whose row count can be stated (a streamed source only estimates it) and
// that counts its reads.
class OrigemTeste : public leitura::Origem {
 public:
  OrigemTeste(std::vector<std::string> cabecalhos, Linhas linhas,
              std::optional<std::uint64_t> total = std::nullopt)
      : m_cabecalhos(std::move(cabecalhos)), m_linhas(std::move(linhas)) {
    // Reads the member, not the parameter, which has already been moved from at this point. A
    // stated total wins over the real size, so 25 rows can be announced as 40.
    m_info.totalLinhas = total.value_or(m_linhas.size());
  }
  const leitura::InfoOrigem& info() const override { return m_info; }
  const std::vector<std::string>& cabecalhos() const override { return m_cabecalhos; }
  // Holds (start, amount asked for) per read, not the amount returned, so a read that comes back
  // empty is recorded too.
  std::vector<std::pair<std::size_t, std::size_t>> leituras;

 protected:
  // Slots of destino are overwritten from index 0 and the vector grows only when it is too short.
  // It does not shrink: after a full block of 10, a block of 5 leaves old rows in slots 5 to 9, so
  // the returned count, not destino.size(), says what is valid. A start past the end returns 0 and
  // touches nothing.
  std::size_t ler(std::size_t inicio, std::size_t quantidade, Linhas& destino) override {
    leituras.emplace_back(inicio, quantidade);
    std::size_t n = 0;
    for (std::size_t i = inicio; i < m_linhas.size() && n < quantidade; ++i, ++n) {
      if (destino.size() <= n) destino.emplace_back();
      destino[n] = m_linhas[i];
    }
    return n;
  }

 private:
  leitura::InfoOrigem m_info;
  std::vector<std::string> m_cabecalhos;
  Linhas m_linhas;
};

catalogo::Campo campo(std::string chave, std::string rotulo, std::string tipo, bool obrigatorio = false) {
  catalogo::Campo f;
  f.campo = std::move(chave);
  f.rotulo = std::move(rotulo);
  f.tipo = std::move(tipo);
  f.obrigatorio = obrigatorio;
  return f;
}

// The index is zero-based and refers to a position in the header list, so coluna("nome", 3) reads
// the fourth column.
Mapeamento coluna(std::string c, int i) {
  Mapeamento m;
  m.campo = std::move(c);
  m.origem = OrigemMapeamento::coluna(i);
  return m;
}

// cpf (the natural key), e-mail, an optional linked course and a required name; the fifth
// column drives a filter and the sixth is not mapped.
struct Simulacao : ::testing::Test {
  catalogo::Destino destino;
  ContextoMontagem ctx;
  const std::vector<std::string> cabecalhos = {"CPF", "Email", "Curso", "Nome", "Situacao", "Obs"};

  void SetUp() override {
    destino.chave = "alunos";
    destino.campos = {campo("cpf", "CPF", "cpf", true), campo("email", "E-mail", "email"),
                      campo("curso", "Curso", "texto"), campo("nome", "Nome", "texto", true)};
    // Index 2 is curso, by the order of the list just above; inserting a field before it would
    // silently move the lookup to another field. The confidence set below relies on the mappings
    // keeping the same order.
    destino.campos[2].lookup = catalogo::LookupCampo{"cursos", std::nullopt};
    destino.chavesNaturais = {{"cpf"}};
    // The context keeps a bare pointer, so destino has to outlive it. Both are members of the
    // fixture, which GoogleTest builds anew for each test, so changes made by one test do not
    // reach the next.
    ctx.destino = &destino;
    ctx.cabecalhos = cabecalhos;
    ctx.config.mapeamentos = {coluna("cpf", 0), coluna("email", 1), coluna("curso", 2), coluna("nome", 3)};
    // Low enough to raise the low-confidence alert, which the first test expects to name curso.
    ctx.config.mapeamentos[2].confianca = 0.8;
    // Column 4 is Situacao. The filter drops the cancelled row, yet reading a column for a filter
    // does not count as importing it: the alerts still list Situacao among the columns left out.
    ctx.config.filtros = {FiltroLinha{4, "igual", "cancelado", "descartar"}};
  }

  static Linhas linhas() {
    return {
        {"12345678909", "ana@x.com", "Direito", "Ana", "ativo", ""},   // 2: ready
        {"12345678909", "bia@x.con", "Medicina", "Bia", "ativo", ""},  // 3: repeats 2, warning
        {"12345678900", "x", "Direito", "Caio", "ativo", ""},          // 4: two errors
        {"52998224725", "", "", "Dani", "cancelado", ""},              // 5: discarded
        {"11144477735", "", "Arte", "", "ativo"},                      // 6: short row, name missing
        {"11144477735", "eva@x.com", "", "Eva", "", ""},               // 7: repeats 6 (which failed)
    };
  }

  // The source lives just for this call. Tests that look at the recorded reads build their own
  // OrigemTeste instead.
  ResultadoSimulacao simular(Linhas l, OpcoesSimulacao op = {}) {
    OrigemTeste o(cabecalhos, std::move(l));
    return simularImportacao(o, ctx, op);
  }
};

// Keeps the order of the groups, so comparing the returned list checks the sorting as well as
// which groups exist.
std::vector<std::string> chavesGrupos(const ResultadoSimulacao& r) {
  std::vector<std::string> k;
  for (const auto& g : r.grupos) k.push_back(g.codigo + "|" + g.campo);
  return k;
}

TEST_F(Simulacao, ContagensGruposEListas) {
  const auto r = simular(linhas());
  // The outcomes do not overlap and add up to the total: row 5 discarded, rows 4 and 6 with
  // errors, rows 2, 3 and 7 valid, so 1 + 2 + 3 = 6.
  EXPECT_EQ(r.total, 6);
  EXPECT_EQ(r.ignoradas, 1);
  EXPECT_EQ(r.comErro, 2);
  EXPECT_EQ(r.validas, 3);   // both repeats included
  EXPECT_EQ(r.comAviso, 1);  // the in-file repeat warning is not a row's own problem
  EXPECT_EQ(r.duplicadasNoArquivo, 2);

  // Errors come before warnings, whatever their counts: the repeat warning has two occurrences and
  // still follows errors seen once. Inside a severity the larger count goes first, so the repeats
  // (2) precede the e-mail domain (1).
  EXPECT_EQ(chavesGrupos(r),
            (std::vector<std::string>{"cpf_invalido|cpf", "email_invalido|email", "obrigatorio|nome",
                                      "duplicado_arquivo|__dedupe", "email_dominio|email"}));
  const GrupoProblemas& dup = r.grupos[3];
  EXPECT_EQ(dup.rotulo, "Registro duplicado");
  EXPECT_EQ(dup.severidade, "aviso");
  // A group shows the message of its first occurrence. Row 7 repeats row 6, but the text speaks of
  // row 2 because row 3 was the first repeat found.
  EXPECT_EQ(dup.mensagem, "Registro repetido na planilha (primeira ocorrência na linha 2)");
  EXPECT_EQ(dup.ocorrencias, 2);
  EXPECT_EQ(dup.linhas, (std::vector<long long>{3, 7}));
  // The examples carry the bare key value, while chavesDedupe below prefixes it with the field
  // name.
  EXPECT_EQ(dup.exemplos, (std::vector<std::string>{"12345678909", "11144477735"}));
  EXPECT_EQ(r.grupos[4].corrigiveis, 1);  // corrections off: offered, not applied
  EXPECT_EQ(r.grupos[1].mensagem, "E-mail inválido: x");

  EXPECT_EQ(r.linhasComErro,
            (std::vector<LinhaComErro>{{4, {"CPF com dígito verificador inválido", "E-mail inválido: x"}},
                                       {6, {"Nome é obrigatório e está vazio"}}}));
  // One key per valid row (2, 3 and 7), with repeats kept, so the first value appears twice. Rows
  // 4 and 6 failed and contribute none.
  EXPECT_EQ(r.chavesDedupe,
            (std::vector<std::string>{"cpf:12345678909", "cpf:12345678909", "cpf:11144477735"}));
  ASSERT_EQ(r.amostraComparacao.size(), 3u);
  EXPECT_EQ(r.amostraComparacao[2].numeroLinha, 7);
  EXPECT_EQ(r.amostraComparacao[2].chaveDedupe, "cpf:11144477735");
  // The empty curso of row 7 is left out of the payload instead of being sent as an empty string.
  EXPECT_EQ(r.amostraComparacao[2].payload,
            (Json{{"cpf", "11144477735"}, {"email", "eva@x.com"}, {"nome", "Eva"}}));
  std::vector<long long> amostra;
  for (const auto& l : r.amostra) amostra.push_back(l.numeroLinha);
  // Row 5 is absent because the filter discarded it; rows with errors stay in the sample.
  EXPECT_EQ(amostra, (std::vector<long long>{2, 3, 4, 6, 7}));
  // Link values of every row, errors included, distinct and sorted.
  EXPECT_EQ(r.lookupsPendentes,
            (std::vector<LookupsPendentesCampo>{{"curso", {"Arte", "Direito", "Medicina"}}}));
  EXPECT_TRUE(r.correcoes.empty());
  EXPECT_EQ(r.totalCorrecoes, 0);

  EXPECT_EQ(r.alertas,
            (std::vector<AlertaSimulacao>{
                {"coluna_ignorada", "2 coluna(s) do arquivo não serão importadas", "Situacao, Obs"},
                {"confianca_baixa", "1 mapeamento(s) sugeridos automaticamente com baixa confiança", "curso"},
                {"duplicado_arquivo", "2 linha(s) repetida(s) dentro da própria planilha", std::nullopt}}));
}

// With corrections on, a fixed value stops being a warning and is reported as a correction
// instead. Three rows end in .con: 3, 8 and 9.
TEST_F(Simulacao, CorrecoesAplicadasSaemDosProblemas) {
  ctx.aplicarCorrecoes = true;
  Linhas l = linhas();
  l.push_back({"52998224725", "bia@x.con", "", "Bia", "", ""});
  // The first check digit of this CPF should be 4 (the weighted sum is 304, and 3040 mod 11 = 4)
  // but is 2, so the row fails. Its e-mail correction is counted all the same, which is why the
  // totals below are 3 and not 2.
  l.push_back({"53998224725", "caio@y.con", "", "Caio", "", ""});
  const auto r = simular(l);
  EXPECT_EQ(r.comAviso, 0);
  EXPECT_EQ(r.linhasCorrigidas, 3);
  EXPECT_EQ(r.totalCorrecoes, 3);
  ASSERT_EQ(r.correcoes.size(), 1u);
  EXPECT_EQ(r.correcoes[0].rotulo, "E-mail");
  EXPECT_EQ(r.correcoes[0].ocorrencias, 3);
  // Examples keep distinct `de` only.
  EXPECT_EQ(r.correcoes[0].exemplos,
            (std::vector<ExemploCorrecao>{{"bia@x.con", "bia@x.com"}, {"caio@y.con", "caio@y.com"}}));
  for (const auto& g : r.grupos) EXPECT_NE(g.codigo, "email_dominio");
}

// Both CPFs are too short. With no valid row, the key list and the comparison sample stay empty,
// although the run itself completes and counts the rows.
TEST_F(Simulacao, TodasAsLinhasComErro) {
  const auto r = simular({{"1", "", "", "A"}, {"2", "", "", "B"}});
  EXPECT_EQ(r.validas, 0);
  EXPECT_EQ(r.comErro, 2);
  EXPECT_TRUE(r.chavesDedupe.empty());
  EXPECT_TRUE(r.amostraComparacao.empty());
}

TEST_F(Simulacao, OrdemDosGruposEmpatesPelaPrimeiraAparicao) {
  // Warnings first seen, then an error once, then another error twice.
  const auto r = simular({
      {"12345678909", "a@x.con", "", "A"},
      {"12345678901", "", "", "B"},
      {"", "", "", "C"},
      {"", "b@x.con", "", "D"},
      {"123456789012", "", "", "E"},
  });
  // Traced by row: the domain warning occurs in 2 and 5, the empty CPF in 4 and 5, the wrong check
  // digit in 3 and the wrong length in 6. Errors go first, so the warning is last despite being
  // seen first and twice. Among the errors 2 beats 1, and the two single ones keep the order of
  // rows 3 and 6.
  EXPECT_EQ(chavesGrupos(r), (std::vector<std::string>{"obrigatorio|cpf", "cpf_invalido|cpf",
                                                       "cpf_tamanho|cpf", "email_dominio|email"}));
}

// Rows where each of (codigo, valor) can be chosen: a text key and an integer field.
struct Limites : ::testing::Test {
  catalogo::Destino destino;
  ContextoMontagem ctx;
  void SetUp() override {
    destino.chave = "itens";
    destino.campos = {campo("codigo", "Código", "texto", true), campo("qtd", "Quantidade", "inteiro")};
    destino.chavesNaturais = {{"codigo"}};
    ctx.destino = &destino;
    ctx.cabecalhos = {"Codigo", "Qtd"};
    // With no filter and no lookup, a row can fail just by its quantity, which makes the expected
    // counts easy to derive from the loops.
    ctx.config.mapeamentos = {coluna("codigo", 0), coluna("qtd", 1)};
  }
};

// Shows that the counts stay exact while the lists stop growing: 25 row numbers and 5 examples per
// group, 5000 rows with errors, 50 sample rows and 1000 comparison rows.
TEST_F(Limites, ListasLimitadasContagensExatas) {
  Linhas l;
  // Seven different bad values (x0 to x6) are more than the five examples kept, so the cap on
  // examples becomes visible.
  for (int i = 0; i < 5003; ++i) l.push_back({"E" + std::to_string(i), "x" + std::to_string(i % 7)});
  for (int i = 0; i < 1100; ++i) l.push_back({"V" + std::to_string(i), "1"});
  OrigemTeste o(ctx.cabecalhos, l);
  const auto r = simularImportacao(o, ctx);
  EXPECT_EQ(r.total, 6103);
  EXPECT_EQ(r.comErro, 5003);
  EXPECT_EQ(r.validas, 1100);
  ASSERT_EQ(r.grupos.size(), 1u);
  const auto& g = r.grupos[0];
  EXPECT_EQ(g.ocorrencias, 5003);
  ASSERT_EQ(g.linhas.size(), 25u);
  EXPECT_EQ(g.linhas.front(), 2);
  EXPECT_EQ(g.linhas.back(), 26);
  EXPECT_EQ(g.exemplos, (std::vector<std::string>{"x0", "x1", "x2", "x3", "x4"}));
  EXPECT_EQ(g.mensagem, "Valor não é um número inteiro: x0");
  EXPECT_EQ(r.linhasComErro.size(), 5000u);
  // The list starts at row 2, so its 5000th entry is row 5001; the errors in rows 5002 to 5004 are
  // counted but not listed.
  EXPECT_EQ(r.linhasComErro.back().linha, 5001);
  EXPECT_EQ(r.amostra.size(), 50u);
  ASSERT_EQ(r.amostraComparacao.size(), 1000u);
  // The first valid row sits at index 5003, after the bad ones, hence row 5005.
  EXPECT_EQ(r.amostraComparacao.front().numeroLinha, 5005);
  // The keys are not cut at 1000 like the comparison sample: all 1100 valid rows have theirs.
  EXPECT_EQ(r.chavesDedupe.size(), 1100u);
  // Three blocks of 2000 and the rest.
  EXPECT_EQ(o.leituras, (std::vector<std::pair<std::size_t, std::size_t>>{
                            {0, 2000}, {2000, 2000}, {4000, 2000}, {6000, 103}}));
}

TEST_F(Limites, ProgressoPorBlocoLimiteEFimAntecipado) {
  Linhas l;
  for (int i = 0; i < 25; ++i) l.push_back({"C" + std::to_string(i), "1"});
  std::vector<std::pair<long long, long long>> progresso;
  OpcoesSimulacao op;
  op.blocoLeitura = 10;
  // Captures the vector by reference, so the same options serve all the runs below; the vector
  // must be cleared between them.
  op.onProgresso = [&](long long feitas, long long total) { progresso.emplace_back(feitas, total); };
  {
    OrigemTeste o(ctx.cabecalhos, l);
    EXPECT_EQ(simularImportacao(o, ctx, op).total, 25);
    EXPECT_EQ(progresso, (std::vector<std::pair<long long, long long>>{{10, 25}, {20, 25}, {25, 25}}));
  }
  progresso.clear();
  // The limit also replaces the total given to the progress callback, so the second step reports
  // 12 of 12 rather than 12 of 25.
  op.limite = 12;
  {
    OrigemTeste o(ctx.cabecalhos, l);
    EXPECT_EQ(simularImportacao(o, ctx, op).total, 12);
    EXPECT_EQ(progresso, (std::vector<std::pair<long long, long long>>{{10, 12}, {12, 12}}));
  }
  // An estimated total larger than the rows: the first empty block ends the run.
  progresso.clear();
  op.limite.reset();
  // The number of reads is checked below, and a single thread keeps that number predictable.
  op.threads = 1;
  {
    OrigemTeste o(ctx.cabecalhos, l, 40);
    EXPECT_EQ(simularImportacao(o, ctx, op).total, 25);
    // The reads return 10, 10, 5 and 0 rows. A short block does not end the run, because 25 is
    // still below the stated 40; an empty one does.
    EXPECT_EQ(o.leituras.size(), 4u);  // the fourth comes back empty
  }
}

TEST_F(Limites, InterrompeEntreBlocos) {
  Linhas l;
  for (int i = 0; i < 35; ++i) l.push_back({"C" + std::to_string(i), "1"});
  for (unsigned threads : {1u, 3u}) {
    std::atomic<bool> parar{false};
    OpcoesSimulacao op;
    op.blocoLeitura = 10;
    op.threads = threads;
    // The run receives the address of the flag, which must therefore outlive it. It is atomic
    // because the callback may raise it while other threads are reading it.
    op.sinal = &parar;
    op.onProgresso = [&](long long feitas, long long) {
      // Raised after the second block has been reported. The stop takes effect between blocks, so
      // those 20 rows are complete, keys included, and the remaining 15 are not counted.
      if (feitas == 20) parar = true;
    };
    OrigemTeste o(ctx.cabecalhos, l);
    const auto r = simularImportacao(o, ctx, op);
    EXPECT_EQ(r.total, 20) << threads;
    EXPECT_EQ(r.chavesDedupe.size(), 20u) << threads;
    // With several threads just the counted rows are checked, not how many blocks had been read by
    // the time of the stop.
    if (threads == 1) {
      EXPECT_EQ(o.leituras.size(), 2u);
    }
  }
  std::atomic<bool> jaParado{true};
  OpcoesSimulacao op;
  op.sinal = &jaParado;
  OrigemTeste o(ctx.cabecalhos, l);
  // A flag raised beforehand is seen before the first read, so the source is not touched.
  EXPECT_EQ(simularImportacao(o, ctx, op).total, 0);
  EXPECT_TRUE(o.leituras.empty());
}

TEST_F(Limites, MesmoResultadoComVariasThreads) {
  Linhas l;
  // The keys repeat after 1700 rows, so rows at index 1700 to 2999 are repeats: 1300 of them. Rows
  // with a bad quantity (every 11th) are counted among those as well. With blocks of 700, a repeat
  // falls in a later block than its original, such as index 0 and index 1700, so the threads must
  // agree on which came first.
  for (int i = 0; i < 3000; ++i)
    l.push_back({"C" + std::to_string(i % 1700), i % 11 == 0 ? "x" + std::to_string(i) : std::to_string(i)});
  auto json = [&](unsigned threads) {
    OpcoesSimulacao op;
    op.threads = threads;
    op.blocoLeitura = 700;
    OrigemTeste o(ctx.cabecalhos, l);
    Json j = resultadoSimulacaoParaJson(simularImportacao(o, ctx, op));
    // The elapsed time differs between runs and would break the comparison of otherwise equal
    // results.
    j.erase("duracaoMs");
    return j;
  };
  const Json um = json(1);
  EXPECT_EQ(um["duplicadasNoArquivo"], 1300);
  EXPECT_EQ(json(4), um);
}

// Of the five required fields just B ends up without a source: a has a mapping, c a formula, d a
// default and turma a value in the scope.
TEST(AlertasSimulacao, CasosDeConfiguracao) {
  catalogo::Destino d;
  d.campos = {campo("a", "A", "texto", true), campo("b", "B", "texto", true), campo("c", "C", "texto", true),
              campo("d", "D", "texto", true)};
  d.campos[3].padrao = Json("x");  // a default fills it
  d.campos.push_back(campo("turma", "Turma", "inteiro", true));
  ContextoMontagem ctx;
  ctx.destino = &d;
  ctx.escopo = Json{{"turma", 42}};  // so does the chosen class
  Mapeamento vazio;                  // "Não importar" still counts as a mapping
  vazio.campo = "a";
  Mapeamento inativo = coluna("b", 0);
  // An inactive mapping fills nothing, so b counts as unmapped and column 0 as unused. Its low
  // confidence is still reported.
  inativo.ativo = false;
  inativo.confianca = 0.5;
  Mapeamento formula;
  formula.campo = "c";
  formula.origem.tipo = "expressao";
  // A column named inside an expression is not counted as used: H7 is missing from the set below
  // and appears among the columns left out.
  formula.origem.expressao = "{H7}";
  formula.confianca = 0.95;
  Mapeamento concat;
  concat.campo = "z";
  concat.origem.tipo = "concat";
  concat.origem.indices = {1, 2};
  Mapeamento fatia;
  fatia.campo = "y";
  fatia.origem.tipo = "fatia";
  fatia.origem.indice = 3;
  ctx.config.mapeamentos = {vazio, inativo, formula, concat, fatia, coluna("w", 4)};
  std::vector<std::string> cab;
  for (int i = 0; i < 16; ++i) cab.push_back("H" + std::to_string(i));
  OrigemTeste o(cab, {});
  const auto usadas = colunasUsadas(ctx);
  // Columns 1 and 2 come from the concatenation, 3 from the slice and 4 from the plain column.
  // That leaves 16 - 4 = 12 for the alert.
  EXPECT_EQ(usadas, (std::set<int>{1, 2, 3, 4}));
  const auto a = alertasSimulacao(ctx, o, usadas, 0);
  ASSERT_EQ(a.size(), 4u);
  EXPECT_EQ(a[0], (AlertaSimulacao{"obrigatorio_sem_coluna", "1 campo(s) obrigatório(s) sem coluna definida",
                                   "B"}));
  EXPECT_EQ(a[1].mensagem, "12 coluna(s) do arquivo não serão importadas");
  EXPECT_EQ(a[1].detalhe, "H0, H5, H6, H7, H8, H9, H10, H11, H12, H13, H14, H15");
  // The detail here is the field key, b, while the alert on required fields above shows the label,
  // B.
  EXPECT_EQ(a[2], (AlertaSimulacao{"confianca_baixa",
                                   "1 mapeamento(s) sugeridos automaticamente com baixa confiança", "b"}));
  EXPECT_EQ(a[3],
            (AlertaSimulacao{"sem_chave_dedupe",
                             "Este destino não tem chave de deduplicação: reimportar o mesmo arquivo cria "
                             "registros repetidos",
                             std::nullopt}));
}

TEST(ResultadoSimulacaoJson, ChavesNaOrdem) {
  // Nearly everything is left at its default, to show that empty lists and zero counts still get
  // their keys.
  ResultadoSimulacao r;
  LinhaProcessada l;
  l.numeroLinha = 2;
  l.textos = {{"a", "1"}};
  l.chaveDedupe = "a:1";
  r.amostra.push_back(l);
  r.alertas.push_back({"duplicado_arquivo", "m", std::nullopt});
  const Json j = resultadoSimulacaoParaJson(r);
  std::vector<std::string> chaves;
  for (const auto& [k, v] : j.items()) chaves.push_back(k);
  EXPECT_EQ(chaves,
            (std::vector<std::string>{"total", "validas", "comAviso", "comErro", "ignoradas",
                                      "duplicadasNoArquivo", "grupos", "alertas", "amostra",
                                      "lookupsPendentes", "linhasComErro", "correcoes", "totalCorrecoes",
                                      "linhasCorrigidas", "chavesDedupe", "amostraComparacao", "duracaoMs"}));
  // An optional without a value is left out of the object, not written as null.
  EXPECT_FALSE(j["alertas"][0].contains("detalhe"));
  EXPECT_EQ(j["amostra"][0]["textos"], (Json{{"a", "1"}}));
  EXPECT_EQ(j["amostra"][0]["chaveDedupe"], "a:1");
  EXPECT_FALSE(j["amostra"][0].contains("estagioErro"));
}

}  // namespace
}  // namespace quarvo::validacao
