/*
 * Gives benchmarks sample cells, formatted CPFs and a ready ContextoMontagem for rows of 17
 * columns. contextoFormandos ties fields to columns by position, while its formula refers to Curso
 * by name, so both the order and the names in cabecalhosFormandos matter, and a caller passing
 * other headers must keep to them. The context holds a pointer to the given Destino, which must
 * outlive it.
 */
#pragma once
// The 15-field formandos mapping the assembly, simulation and preparation benchmarks share:
// cpf, e-mail, name with capitalizar_nome, birth date, phone, state by name, CEP, an amount,
// a formula, a filter and the class scope, over the columns their generated files carry.
#include <string>
#include <utility>
#include <vector>

#include "nucleo/catalogo/catalogo.h"
#include "nucleo/mapeamento/normalizacao.h"
#include "nucleo/validacao/montagem.h"

namespace quarvo::bench {

// Sample cell values of the generated formandos rows, picked by row number.
inline constexpr const char* kNomes[] = {"maria da silva", "JOÃO PEREIRA DOS SANTOS", "ana  lima",
                                         "Pedro de Souza"};
inline constexpr const char* kDatas[] = {"15/08/2001", "01/02/1999", "31/12/2000", "7/3/2002"};
inline constexpr const char* kFones[] = {"(11) 98765-4321", "21 3456-7890", "11987654321",
                                         "+55 31 99876-5432"};
inline constexpr const char* kEstados[] = {"São Paulo", "rio de janeiro", "MG", "Bahia"};
inline constexpr const char* kCeps[] = {"01310-100", "20040020", "30130-010", "40020000"};
inline constexpr const char* kValores[] = {"1.234,56", "R$ 99,90", "10", "2.500,00"};
inline constexpr const char* kCursos[] = {"Direito", "medicina", "Engenharia Civil", "Administração"};
// Three of the four are "ativo", so the filter in contextoFormandos discards one row in four when
// the entries are taken in turn.
inline constexpr const char* kStatus[] = {"ativo", "ativo", "ativo", "cancelado"};

// A valid CPF, formatted, from a 9-digit base.
inline std::string cpfDe(long long base) {
  int d[11];
  // Fills d[8] down to d[0], so a short base gets leading zeros and digits beyond the lowest nine
  // are dropped.
  for (int k = 8; k >= 0; --k, base /= 10) d[k] = static_cast<int>(base % 10);
  for (int dv = 9; dv <= 10; ++dv) {
    // Weights fall from dv + 1 to 2, and the second pass includes the first check digit. For
    // 123456789 the first sum is 210, 2100 % 11 is 10 and the last % 10 turns it into 0; the
    // second sum is 255 and 2550 % 11 is 9, giving 123.456.789-09.
    int soma = 0;
    for (int k = 0; k < dv; ++k) soma += d[k] * (dv + 1 - k);
    d[dv] = (soma * 10 % 11) % 10;
  }
  std::string r;
  for (int k = 0; k < 11; ++k) {
    if (k == 3 || k == 6) r += '.';
    if (k == 9) r += '-';
    r += static_cast<char>('0' + d[k]);
  }
  return r;
}

inline std::vector<std::string> cabecalhosFormandos() {
  return {"Nome",     "CPF",      "Email",  "Nascimento", "Celular", "Estado", "CEP",  "Valor",    "Curso",
          "Situacao", "Endereco", "Cidade", "Matricula",  "Mae",     "RG",     "Sexo", "Instagram"};
}

inline validacao::ContextoMontagem contextoFormandos(
    const catalogo::Destino& d, std::vector<std::string> cabecalhos = cabecalhosFormandos()) {
  validacao::ContextoMontagem c;
  c.destino = &d;
  c.cabecalhos = std::move(cabecalhos);
  // The field's type picks its default treatments, so d must contain each field passed here: the
  // entry found is dereferenced to read its type.
  auto col = [&](std::string campo, int i) {
    mapeamento::Mapeamento m;
    m.campo = campo;
    m.origem = mapeamento::OrigemMapeamento::coluna(i);
    m.transformacoes = mapeamento::tratativasPadrao(d.campo(campo)->tipo);
    return m;
  };
  auto& ms = c.config.mapeamentos;
  ms.push_back(col("nome_completo", 0));
  // Replaces the defaults that col has just set, so the name gets capitalizar_nome alone.
  ms.back().transformacoes = {mapeamento::Tratativa{"capitalizar_nome", {}, true}};
  for (auto [campo, i] : std::vector<std::pair<std::string, int>>{{"cpf", 1},
                                                                  {"email_pessoal", 2},
                                                                  {"data_nascimento", 3},
                                                                  {"telefone_celular", 4},
                                                                  {"estado", 5},
                                                                  {"cep", 6},
                                                                  {"beca_manga_cm", 7},
                                                                  {"endereco", 10},
                                                                  {"cidade", 11},
                                                                  {"matricula", 12},
                                                                  {"nome_mae", 13},
                                                                  {"rg", 14},
                                                                  {"sexo", 15}})
    ms.push_back(col(campo, i));
  // Built without col because its value comes from a formula over column 8, which the list above
  // skips; it gets no default treatments.
  mapeamento::Mapeamento f;
  f.campo = "curso";
  f.origem.tipo = "expressao";
  f.origem.expressao = "MAIUSC({Curso})";
  ms.push_back(f);
  // Index 9 is the Situacao column, which feeds the filter and no field.
  c.config.filtros = {mapeamento::FiltroLinha{9, "igual", "cancelado", "descartar"}};
  c.escopo = nlohmann::ordered_json{{"codigo_turma_id", 42}};
  c.aplicarCorrecoes = true;
  return c;
}

}  // namespace quarvo::bench
