/*
 * Builds the select list of a table and turns the selected rows into typed records. Both sides
 * rest on one order, that of colunasDaTabela(): listaColunas writes the names in it and each
 * reader takes the values in it, by position and with no check of names. A column inserted in the
 * middle of an array in esquema.cpp therefore shifts the fields after it unless the reader changes
 * too. Rows of job_linhas are read by fixed index and emptied of their texts; the other readers
 * walk a cursor and leave the row intact.
 */
#include "nucleo/banco/conversao.h"

#include "nucleo/banco/esquema.h"

namespace quarvo::banco::detalhe {

namespace {

// Reads consecutive columns of a row.
class Leitor {
 public:
  // Keeps a reference to the row's values, so the row has to outlive the cursor.
  Leitor(const LinhaSql& l, std::size_t base) : m_v(l.valores()), m_i(base) {}
  // at() checks the range: a select with fewer columns than the reader expects throws
  // std::out_of_range. Each call advances the cursor, so every field is read in its own statement,
  // in column order.
  const Valor& proximo() { return m_v.at(m_i++); }
  std::int64_t inteiro() { return proximo().comoInteiro(); }
  std::optional<std::int64_t> inteiroOuNulo() { return proximo().inteiroOuNulo(); }
  std::string texto() { return proximo().comoTexto(); }
  std::optional<std::string> textoOuNulo() { return proximo().textoOuNulo(); }

 private:
  const std::vector<Valor>& m_v;
  std::size_t m_i;
};

}  // namespace

// An unknown table has no columns and gives an empty string, which would leave a SELECT without a
// list.
std::string listaColunas(std::string_view tabela, std::string_view prefixo) {
  std::string s;
  for (auto c : colunasDaTabela(tabela)) {
    if (!s.empty()) s += ", ";
    s += prefixo;
    s += c;
  }
  return s;
}

Template templateDe(const LinhaSql& l) {
  Leitor r(l, 0);
  Template t;
  t.id = r.inteiro();
  t.nome = r.texto();
  t.destino = r.texto();
  t.tenantId = r.inteiroOuNulo();
  t.descricao = r.textoOuNulo();
  t.versaoCatalogo = r.textoOuNulo();
  t.configJson = r.texto();
  t.favorito = r.inteiro() != 0;
  t.usos = r.inteiro();
  t.usadoEm = r.textoOuNulo();
  t.criadoEm = r.texto();
  t.atualizadoEm = r.texto();
  return t;
}

// base is the position of the job's first column, for selects that put other columns ahead of it.
// With base 2, status is value 18: 2 plus its index 16 in kJobs.
Job jobDe(const LinhaSql& l, std::size_t base) {
  Leitor r(l, base);
  Job j;
  j.id = r.inteiro();
  j.templateId = r.inteiroOuNulo();
  j.templateNome = r.textoOuNulo();
  j.destino = r.texto();
  j.destinoNome = r.textoOuNulo();
  j.tenantId = r.inteiro();
  j.tenantNome = r.textoOuNulo();
  j.turmaId = r.inteiroOuNulo();
  j.turmaNome = r.textoOuNulo();
  j.ambiente = r.texto();
  j.arquivoNome = r.textoOuNulo();
  j.arquivoCaminho = r.textoOuNulo();
  j.arquivoHash = r.textoOuNulo();
  j.arquivoTamanho = r.inteiroOuNulo();
  j.totalLinhas = r.inteiro();
  j.modo = r.texto();
  j.status = statusJobDeTexto(r.texto());
  j.configJson = r.textoOuNulo();
  j.resumoJson = r.textoOuNulo();
  j.usuarioNome = r.textoOuNulo();
  j.criadoEm = r.texto();
  j.iniciadoEm = r.textoOuNulo();
  j.finalizadoEm = r.textoOuNulo();
  return j;
}

// Windows of job rows are read by the hundreds while sending: their texts (the payload above
// all) are moved out of the result row rather than copied.
JobLinha jobLinhaDe(LinhaSql&& l) {
  auto& v = l.valores();
  const auto inteiro = [&](std::size_t i) { return v.at(i).comoInteiro(); };
  // Takes the text out of the row, so each of these positions is read only once.
  const auto texto = [&](std::size_t i) { return v.at(i).tirarTextoOuNulo(); };
  JobLinha j;
  j.jobId = inteiro(0);
  j.linha = inteiro(1);
  j.chaveDedupe = texto(2);
  j.payloadJson = texto(3);
  j.status = statusLinhaDeTexto(v.at(4).comoTexto());
  j.registroId = texto(5);
  j.tentativas = inteiro(6);
  j.estagio = texto(7);
  j.erro = texto(8);
  j.atualizadoEm = texto(9);
  // Index 10 is the last name in kJobLinhas; the column is added to the table after its creation.
  j.operacao = texto(10);
  return j;
}

EntradaLog entradaLogDe(const LinhaSql& l) {
  Leitor r(l, 0);
  EntradaLog e;
  e.id = r.inteiro();
  e.jobId = r.inteiro();
  e.nivel = r.texto();
  e.mensagem = r.texto();
  e.detalheJson = r.textoOuNulo();
  e.criadoEm = r.texto();
  return e;
}

Conciliacao conciliacaoDe(const LinhaSql& l) {
  Leitor r(l, 0);
  Conciliacao c;
  c.id = r.inteiro();
  c.nome = r.texto();
  c.descricao = r.textoOuNulo();
  c.tenantId = r.inteiro();
  c.tenantNome = r.textoOuNulo();
  c.ambiente = r.texto();
  c.status = statusConciliacaoDeTexto(r.texto());
  c.criadoEm = r.texto();
  c.atualizadoEm = r.texto();
  c.finalizadoEm = r.textoOuNulo();
  return c;
}

Vinculo vinculoDe(const LinhaSql& l) {
  Leitor r(l, 0);
  Vinculo v;
  v.id = r.inteiro();
  v.conciliacaoId = r.inteiro();
  v.nome = r.texto();
  v.jobDependenteId = r.inteiro();
  v.campoOrigem = r.texto();
  v.jobReferenciaId = r.inteiro();
  v.campoReferencia = r.texto();
  v.campoDestino = r.texto();
  v.obrigatorio = r.inteiro() != 0;
  v.criadoEm = r.texto();
  return v;
}

}  // namespace quarvo::banco::detalhe
