/*
 * Checks how one spreadsheet row becomes a payload. Filters decide first whether the row counts;
 * then each mapping yields a text by column or formula, replacement table and cleaning chain,
 * which is normalised for the field's type, looked up, corrected and validated. Scope values and
 * defaults fill fields that no column feeds. The Fixture tests go through montarLinha with a
 * context they change between calls, while the later ones build a MontagemCompilada once and run
 * it over several rows, where no state may pass from one row to the next.
 */
#include "nucleo/validacao/montagem.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "nucleo/mapeamento/cadeia_tratativas.h"
#include "nucleo/mapeamento/normalizacao.h"
#include "nucleo/mapeamento/tratativa.h"

namespace quarvo::validacao {
namespace {

using mapeamento::FiltroLinha;
using mapeamento::Mapeamento;
using mapeamento::OrigemMapeamento;
using Json = nlohmann::ordered_json;

catalogo::Campo campo(std::string chave, std::string tipo, bool obrigatorio = false) {
  catalogo::Campo f;
  // Copied rather than moved, because the label on the next line is built from the same string.
  f.campo = chave;
  f.rotulo = "Rótulo " + chave;
  f.tipo = std::move(tipo);
  f.obrigatorio = obrigatorio;
  return f;
}

Mapeamento coluna(std::string c, int i) {
  Mapeamento m;
  m.campo = std::move(c);
  m.origem = OrigemMapeamento::coluna(i);
  return m;
}

// A small destination: a class field filled by the scope, cpf, e-mail, a linked course, a
// status with a default and an auxiliary field.
catalogo::Destino destinoTeste() {
  // The order of the fields matters: the payload is expected in this order, whatever the order of
  // the mappings.
  catalogo::Destino d;
  d.chave = "teste";
  // Required but never given a column by the fixture; its value comes from the scope.
  d.campos.push_back(campo("turma_id", "inteiro", true));
  d.campos.push_back(campo("cpf", "cpf", true));
  d.campos.push_back(campo("email", "email"));
  auto curso = campo("curso_id", "inteiro", true);
  curso.lookup = catalogo::LookupCampo{"cursos", std::nullopt};
  d.campos.push_back(curso);
  auto setor = campo("setor_id", "inteiro");
  setor.lookup = catalogo::LookupCampo{"setores", std::nullopt};
  d.campos.push_back(setor);
  auto status = campo("status", "texto", true);
  status.padrao = Json("ativo");
  d.campos.push_back(status);
  auto aux = campo("codigo_externo", "texto");
  aux.auxiliar = true;
  d.campos.push_back(aux);
  auto nota = campo("nota", "decimal");
  d.campos.push_back(nota);
  // Alternatives in order of preference: the pair is used when both of its values are present,
  // otherwise the e-mail.
  d.chavesNaturais = {{"turma_id", "cpf"}, {"email"}};
  return d;
}

struct Fixture : ::testing::Test {
  catalogo::Destino destino = destinoTeste();
  ContextoMontagem ctx;
  void SetUp() override {
    // The context points to the member, so a field that a test adds to destino is seen through ctx
    // as well.
    ctx.destino = &destino;
    ctx.cabecalhos = {"CPF", "Email", "Curso", "Setor", "Codigo", "Nota"};
    // One mapping for each header, at the same index. Tests below replace or remove entries by
    // that position, so the order must stay.
    ctx.config.mapeamentos = {coluna("cpf", 0),      coluna("email", 1),          coluna("curso_id", 2),
                              coluna("setor_id", 3), coluna("codigo_externo", 4), coluna("nota", 5)};
    // Keys are lower case and ids are text. setor_id gets no table at all, so no value can be
    // found for it.
    ctx.lookups["curso_id"]["direito"] = "7";
    ctx.escopo = Json{{"turma_id", 42}};
  }
  // The context is handed over on every call, so a test may change it between two rows.
  LinhaProcessada montar(std::vector<std::string> celulas) { return montarLinha(celulas, 0, 2, ctx); }
  // Reduces the problems to "codigo:campo" in the order they were raised, which lets a test check
  // kind, field and order in one comparison.
  static std::vector<std::string> codigos(const LinhaProcessada& l) {
    std::vector<std::string> r;
    for (const auto& p : l.problemas) r.push_back(p.codigo + ":" + p.campo);
    return r;
  }
};

TEST_F(Fixture, LinhaCompletaComEscopoLookupEPadrao) {
  // "  DIREITO " is trimmed and lowered to find "direito", and its id "7" goes out as the number 7
  // because the field is an integer. The empty setor is neither pending nor sent.
  const auto l = montar({" 123.456.789-09 ", "Ana@Exemplo.com", "  DIREITO ", "", "X1", "1,5"});
  EXPECT_EQ(codigos(l), std::vector<std::string>{});
  EXPECT_FALSE(temErro(l));
  EXPECT_EQ(l.payload, (Json{{"turma_id", 42},
                             {"cpf", "12345678909"},
                             {"email", "ana@exemplo.com"},
                             {"curso_id", 7},
                             {"status", "ativo"},
                             {"nota", 1.5}}));
  ASSERT_NE(l.texto("codigo_externo"), nullptr);  // auxiliary: validated, kept as text, never sent
  EXPECT_EQ(*l.texto("codigo_externo"), "X1");
  // The scope supplies the 42, so the first alternative is complete although no column holds
  // turma_id.
  EXPECT_EQ(l.chaveDedupe, "turma_id+cpf:42|12345678909");
  EXPECT_EQ(l.numeroLinha, 2);
  EXPECT_FALSE(l.estagioErro);
}

TEST_F(Fixture, LinhaCurtaELookupObrigatorioNaoEncontrado) {
  // The row has three cells for six mappings; the missing ones read as empty instead of failing.
  const auto l = montar({"12345678909", "", "Medicina"});
  // A failed lookup leaves the field empty, so the required check reports it as well. The stage
  // below stays "lookup", that of the first error.
  EXPECT_EQ(codigos(l), (std::vector<std::string>{"lookup_nao_encontrado:curso_id", "obrigatorio:curso_id"}));
  EXPECT_EQ(l.problemas[0].mensagem, "Não foi encontrado registro para \"Medicina\" em Rótulo curso_id");
  EXPECT_EQ(l.problemas[0].valor, "Medicina");
  EXPECT_EQ(l.lookupsPendentes, (std::vector<LookupPendente>{{"curso_id", "Medicina"}}));
  EXPECT_EQ(l.estagioErro, "lookup");
  EXPECT_FALSE(l.payload.contains("curso_id"));
  EXPECT_TRUE(temErro(l));
}

TEST_F(Fixture, LookupOpcionalSoFicaPendente) {
  const auto l = montar({"12345678909", "", "direito", "Vendas"});
  EXPECT_EQ(codigos(l), std::vector<std::string>{});
  // An unknown value in an optional lookup is not a problem: the typed name is noted as pending
  // and the field's text is emptied, so the raw name cannot pass for an id.
  EXPECT_EQ(l.lookupsPendentes, (std::vector<LookupPendente>{{"setor_id", "Vendas"}}));
  EXPECT_EQ(*l.texto("setor_id"), "");
}

TEST_F(Fixture, PadraoSoSemMapeamentoAtivo) {
  // Index 6 lies past the six headers: a column mapping is read by index and needs no header.
  ctx.config.mapeamentos.push_back(coluna("status", 6));
  const auto l = montar({"12345678909", "", "direito", "", "", "", "   "});
  // The blank cell does not fall back to "ativo". A default applies when the field has no mapping,
  // not when its cell is empty.
  EXPECT_EQ(codigos(l), std::vector<std::string>{"obrigatorio:status"});
  EXPECT_EQ(l.estagioErro, "validacao");
}

TEST_F(Fixture, CorrecoesLigadasEDesligadas) {
  const std::vector<std::string> celulas = {"12345678909", "ana@exemplo.con", "direito"};
  // With corrections off, the finding is reported along with its proposed value, the payload keeps
  // what was typed, and the row still has no error.
  ctx.aplicarCorrecoes = false;
  auto l = montar(celulas);
  ASSERT_EQ(codigos(l), std::vector<std::string>{"email_dominio:email"});
  EXPECT_EQ(l.problemas[0].correcao, "ana@exemplo.com");
  EXPECT_EQ(l.payload["email"], "ana@exemplo.con");
  EXPECT_FALSE(temErro(l));

  ctx.aplicarCorrecoes = true;
  l = montar(celulas);
  // Once applied, the correction is no longer a problem. It moves to correcoes with the values
  // before and after, and both the text and the payload carry the new one.
  EXPECT_EQ(codigos(l), std::vector<std::string>{});
  EXPECT_EQ(l.correcoes,
            (std::vector<Correcao>{{"email", "email_dominio", "ana@exemplo.con", "ana@exemplo.com"}}));
  EXPECT_EQ(*l.texto("email"), "ana@exemplo.com");
  EXPECT_EQ(l.payload["email"], "ana@exemplo.com");
}

TEST_F(Fixture, ErroDeFormulaFicaNoSeuCampo) {
  Mapeamento m;
  m.campo = "email";
  m.origem.tipo = "expressao";
  // The missing closing parenthesis makes the formula fail when it is parsed.
  m.origem.expressao = "MAIUSC({Email}";
  ctx.config.mapeamentos[1] = m;
  Mapeamento fantasma;  // a field that left the destination: still evaluated, contributes nothing
  fantasma.campo = "campo_antigo";
  fantasma.origem.tipo = "expressao";
  fantasma.origem.expressao = "1 +";
  ctx.config.mapeamentos.push_back(fantasma);
  const auto l = montar({"12345678909", "a@b.com", "direito"});
  ASSERT_EQ(codigos(l), (std::vector<std::string>{"expressao:email", "expressao:campo_antigo"}));
  // A formula problem is labelled with the field's key, not with "Rótulo email" as a lookup
  // problem would be.
  EXPECT_EQ(l.problemas[0].rotulo, "email");
  EXPECT_FALSE(l.problemas[0].valor);
  EXPECT_FALSE(l.problemas[0].mensagem.empty());
  EXPECT_EQ(l.estagioErro, "mapeamento");
  // The failed field stays present with an empty text and the other fields are still assembled,
  // whereas a field unknown to the destination has no text at all.
  EXPECT_EQ(*l.texto("email"), "");
  EXPECT_EQ(l.payload["cpf"], "12345678909");
  EXPECT_EQ(l.texto("campo_antigo"), nullptr);
}

TEST_F(Fixture, ChaveDedupeUsaAlternativaSeguinteSemEscopo) {
  ctx.escopo = Json::object();
  // Drops the cpf mapping, which is the first one. With neither turma_id nor cpf available, the
  // key falls back to the e-mail, trimmed and in lower case.
  ctx.config.mapeamentos.erase(ctx.config.mapeamentos.begin());
  const auto l = montar({"", " Ana@Exemplo.com ", "direito"});
  EXPECT_EQ(l.chaveDedupe, "email:ana@exemplo.com");
  const std::vector<std::pair<std::string, std::string>> vazio;
  EXPECT_EQ(calcularChaveDedupe(vazio, destino, Json::object()), std::nullopt);
  // Called directly with raw text, the function does its own trimming and lowering: "T9 " and "
  // 123 " give t9|123.
  EXPECT_EQ(calcularChaveDedupe({{"cpf", " 123 "}}, destino, Json{{"turma_id", "T9 "}}),
            "turma_id+cpf:t9|123");
}

TEST_F(Fixture, FiltrosManterEDescartar) {
  // It is enough to match one of the "manter" filters: Medicina matches the second and stays,
  // Engenharia matches neither and is dropped.
  ctx.config.filtros = {FiltroLinha{2, "igual", "direito", "manter"},
                        FiltroLinha{2, "igual", "medicina", "manter"}};
  auto l = montar({"12345678909", "", "Engenharia"});
  EXPECT_TRUE(l.ignorada);
  // A dropped row is not validated, otherwise the unknown course would show up as a problem here.
  EXPECT_TRUE(l.problemas.empty());
  EXPECT_TRUE(l.payload.empty());
  EXPECT_FALSE(montar({"12345678909", "", "Medicina"}).ignorada);
  ctx.config.filtros.push_back(FiltroLinha{0, "vazio", "", "descartar"});
  // "Direito" satisfies a "manter" filter, but the empty CPF matches the "descartar" one, and
  // discarding wins.
  EXPECT_TRUE(montar({"", "", "Direito"}).ignorada);
  // The condition matches, but an action that is neither "manter" nor "descartar" has no effect.
  ctx.config.filtros = {FiltroLinha{0, "vazio", "", "outra"}};
  EXPECT_FALSE(montar({"", "", "Direito"}).ignorada);
}

TEST_F(Fixture, DeParaECadeia) {
  Mapeamento m = coluna("codigo_externo", 4);
  // The keys match without regard to case or outer spaces, and the first match wins, so the second
  // entry is never reached.
  m.dePara = std::vector<std::pair<std::string, std::string>>{{"Ativo", "A-1"}, {"ativo", "nunca"}};
  m.transformacoes = {mapeamento::Tratativa{"minusculas", {}, true}};
  ctx.config.mapeamentos[4] = m;
  // The table comes before the chain: " ATIVO " becomes "A-1" and is then lowered. Running the
  // chain first would leave "A-1" in capitals.
  EXPECT_EQ(*montar({"12345678909", "", "direito", "", " ATIVO "}).texto("codigo_externo"), "a-1");
  // A value the table does not list goes on to the chain unchanged.
  EXPECT_EQ(*montar({"12345678909", "", "direito", "", "Outro"}).texto("codigo_externo"), "outro");
  EXPECT_EQ(*montar({"12345678909", "", "direito", "", ""}).texto("codigo_externo"), "");
}

// Assembly takes shortcuts (a trailing trim dropped, no second cleaning after a step that
// already leaves the type's form, values moved instead of copied): every field must still get
// exactly its chain followed by its type's normalisation.
TEST(Montagem, TextoFinalEhCadeiaMaisNormalizacao) {
  using mapeamento::Tratativa;
  auto passo = [](const char* tipo) { return Tratativa{tipo, {}, true}; };
  struct Caso {
    const char* campo;
    const char* tipo;
    std::vector<Tratativa> cadeia;
  };
  // The chains cover the spots where a shortcut could differ from the full run: a trim at the end
  // or alone, an empty chain, a step no one knows (nao_existe) and a cleaning step followed by
  // another.
  const std::vector<Caso> casos = {
      {"nome", "texto", {passo("trim")}},
      {"nome_cap", "texto", {passo("capitalizar_nome"), passo("trim")}},
      {"apelido", "texto", {}},
      {"cpf", "cpf", {passo("cpf_limpar")}},
      {"cpf2", "cpf", {passo("cpf_limpar"), passo("trim")}},
      {"cpf3", "cpf", {passo("cpf_limpar"), Tratativa{"cpf_formatar", {}, false}}},
      {"doc", "cpf_cnpj", {passo("cpf_limpar")}},
      {"email", "email", mapeamento::tratativasPadrao("email")},
      {"cep", "cep", {passo("cep_limpar")}},
      {"fone", "telefone", {passo("telefone_limpar"), passo("nao_existe")}},
      {"uf", "uf", {passo("uf_normalizar")}},
      {"nascimento", "data", mapeamento::tratativasPadrao("data")},
  };
  // "\xC2\xA0" is a no-break space in UTF-8, which a trim limited to ASCII would leave in place.
  const std::vector<std::string> celulasBase = {" maria  da\tsilva ",
                                                "Ana",
                                                "  ",
                                                "123.456.789-09 ",
                                                "\xC2\xA0 12345678909",
                                                " 1234 ",
                                                "12.345.678/0001-95",
                                                " Ana @GMIAL.com ",
                                                "1310-100",
                                                "(11) 98765-4321",
                                                "são paulo",
                                                "R$ 1.234,56",
                                                "15/08/2001"};
  catalogo::Destino d;
  d.chave = "teste";
  ContextoMontagem ctx;
  // Only the address is stored, so the fields added in the loop below still reach the context.
  ctx.destino = &d;
  for (std::size_t i = 0; i < casos.size(); ++i) {
    d.campos.push_back(campo(casos[i].campo, casos[i].tipo));
    Mapeamento m = coluna(casos[i].campo, static_cast<int>(i));
    m.transformacoes = casos[i].cadeia;
    ctx.config.mapeamentos.push_back(m);
  }
  // A field given twice: the last mapping wins, the first still runs.
  Mapeamento primeiro = coluna("apelido", 0);
  primeiro.transformacoes = {passo("maiusculas")};
  // Placed in front so that the case's own mapping of apelido, with its empty chain, comes last.
  // If the first one won, apelido would hold cell 0 in capitals.
  ctx.config.mapeamentos.insert(ctx.config.mapeamentos.begin(), primeiro);
  // Built after the last change to the fields and mappings.
  const MontagemCompilada m(ctx);
  // Each turn shifts the cells by one, so after a full round every field has met every cell,
  // including those meant for other types: at rot 10, nome receives "são paulo".
  for (std::size_t rot = 0; rot < celulasBase.size(); ++rot) {
    std::vector<std::string> celulas;
    for (std::size_t i = 0; i < casos.size(); ++i)
      celulas.push_back(celulasBase[(i + rot) % celulasBase.size()]);
    const auto l = m.montar(celulas, 0, 2);
    for (std::size_t i = 0; i < casos.size(); ++i) {
      // The expected text is worked out the long way, with the whole chain and then the
      // normalisation. It reads celulas after the row was assembled, so assembly must leave the
      // caller's cells intact.
      const std::string esperado = mapeamento::normalizarPorTipo(
          mapeamento::CadeiaTratativas(casos[i].cadeia).aplicar(celulas[i]), casos[i].tipo);
      ASSERT_NE(l.texto(casos[i].campo), nullptr) << casos[i].campo;
      EXPECT_EQ(*l.texto(casos[i].campo), esperado) << casos[i].campo << " «" << celulas[i] << "»";
    }
  }
}

TEST(Montagem, NumeroLidoPelaCadeiaNaoEhRelido) {
  // The default chain of a decimal field reads Brazilian numbers; the type's automatic reading
  // must not then take the dot it wrote for a thousands mark (0,125 became 125).
  catalogo::Destino d;
  d.chave = "teste";
  d.campos.push_back(campo("valor", "moeda"));
  ContextoMontagem ctx;
  ctx.destino = &d;
  Mapeamento m = coluna("valor", 0);
  // The default chain is what reads "1.234,56" as 1234.56 and "1.500" as 1500 before the type's
  // own reading gets its turn.
  m.transformacoes = mapeamento::tratativasPadrao("moeda");
  ctx.config.mapeamentos = {m};
  const MontagemCompilada montagem(ctx);
  struct Caso {
    const char* celula;
    const char* texto;
    Json payload;
  };
  const Caso casos[] = {
      {"0,125", "0.125", 0.125},
      {"1,234", "1.234", 1.234},
      {"R$ 1.234,567", "1234.567", 1234.567},
      {"R$ 1.234,56", "1234.56", 1234.56},
      {"1.500", "1500", 1500},
      {"(150,00)", "-150", -150},  // not read by the chain: the type's reading still applies
      {"abc", "abc", nullptr},     // no number: left out of the payload
  };
  for (const auto& c : casos) {
    const auto l = montagem.montar(std::vector<std::string>{c.celula}, 0, 2);
    ASSERT_NE(l.texto("valor"), nullptr) << c.celula;
    EXPECT_EQ(*l.texto("valor"), c.texto) << c.celula;
    // A missing key reads as null, which is how the "abc" case checks that the field was left out.
    // JSON numbers compare by value, so 1500 matches whether it is stored as an integer or a
    // float.
    EXPECT_EQ(l.payload.value("valor", Json()), c.payload) << c.celula;
  }
}

TEST_F(Fixture, PayloadCompletadoDepoisEhOMesmo) {
  // The scope's own field mapped too, a text cut to its maximum, an auxiliary field and
  // a discarded row.
  destino.campos.push_back(campo("obs", "texto"));
  destino.campos.back().tamanhoMax = 3;
  // turma_id now has two sources, the scope's 42 and column 6, which is empty in the first row and
  // 77 in the second.
  ctx.config.mapeamentos.push_back(coluna("turma_id", 6));
  ctx.config.mapeamentos.push_back(coluna("obs", 7));
  ctx.config.filtros = {FiltroLinha{2, "igual", "descartar", "descartar"}};
  const MontagemCompilada m(ctx);
  // In order: a good row, one with bad values, one the filter discards, and one with no cells at
  // all.
  const std::vector<std::vector<std::string>> linhas = {
      {"123.456.789-09", "Ana@X.com", "Direito", "", "X1", "1,5", "", "abcdef"},
      {"123", "", "Outro", "s", "", "abc", "77", ""},
      {"", "", "descartar"},
      {},
  };
  for (std::size_t i = 0; i < linhas.size(); ++i) {
    const auto completa = m.montar(linhas[i], 0, 2);
    // The false flag skips the payload, and completarPayload later builds it from what the row has
    // kept, without the cells.
    auto semPayload = m.montar(linhas[i], 0, 2, false);
    EXPECT_EQ(semPayload.payload, Json::object()) << i;
    m.completarPayload(semPayload);
    // Compared as text, which also pins the key order and the number type: 1 and 1.0 are equal as
    // JSON values but print differently.
    EXPECT_EQ(semPayload.payload.dump(), completa.payload.dump()) << i;
    // Skipping the payload and adding it later must leave the rest of the row as it would have
    // been.
    EXPECT_EQ(semPayload.textos, completa.textos) << i;
    EXPECT_EQ(semPayload.problemas, completa.problemas) << i;
    EXPECT_EQ(semPayload.chaveDedupe, completa.chaveDedupe) << i;
  }
}

// Disabled until its expectation for "123" is checked against the correction rules (a safe
// correction may complete it).
TEST(Montagem, MesmaConfiguracaoCompiladaEmVariasLinhas) {
  // Only the CPF is required here, so the one bad row is the only row with an error: state
  // left over from it must not leak into the rows after it.
  catalogo::Destino d;
  d.chave = "teste";
  d.campos.push_back(campo("turma_id", "inteiro", true));
  d.campos.push_back(campo("cpf", "cpf", true));
  ContextoMontagem ctx;
  ctx.destino = &d;
  ctx.config.mapeamentos = {coluna("cpf", 0)};
  ctx.escopo = Json{{"turma_id", 1}};
  const MontagemCompilada m(ctx);
  for (int i = 0; i < 3; ++i) {
    // The bad value sits in the middle, so one good row runs before it and one after it.
    const std::vector<std::string> celulas = {i == 1 ? "123" : "12345678909"};
    const auto l = m.montar(celulas, i, i + 2);
    EXPECT_EQ(l.indice, i);
    EXPECT_EQ(temErro(l), i == 1);
  }
}

}  // namespace
}  // namespace quarvo::validacao
