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

inline std::vector<std::string> cabecalhosFormandos() {
  return {"Nome",     "CPF",      "Email",  "Nascimento", "Celular", "Estado", "CEP",  "Valor",    "Curso",
          "Situacao", "Endereco", "Cidade", "Matricula",  "Mae",     "RG",     "Sexo", "Instagram"};
}

inline validacao::ContextoMontagem contextoFormandos(
    const catalogo::Destino& d, std::vector<std::string> cabecalhos = cabecalhosFormandos()) {
  validacao::ContextoMontagem c;
  c.destino = &d;
  c.cabecalhos = std::move(cabecalhos);
  auto col = [&](std::string campo, int i) {
    mapeamento::Mapeamento m;
    m.campo = campo;
    m.origem = mapeamento::OrigemMapeamento::coluna(i);
    m.transformacoes = mapeamento::tratativasPadrao(d.campo(campo)->tipo);
    return m;
  };
  auto& ms = c.config.mapeamentos;
  ms.push_back(col("nome_completo", 0));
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
  mapeamento::Mapeamento f;
  f.campo = "curso";
  f.origem.tipo = "expressao";
  f.origem.expressao = "MAIUSC({Curso})";
  ms.push_back(f);
  c.config.filtros = {mapeamento::FiltroLinha{9, "igual", "cancelado", "descartar"}};
  c.escopo = nlohmann::ordered_json{{"codigo_turma_id", 42}};
  c.aplicarCorrecoes = true;
  return c;
}

}  // namespace quarvo::bench
