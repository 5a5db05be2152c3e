#pragma once
// The seed of the catalog screens' tests: the default test seed with classes in every shape the
// class list reads (named, em dash, only codigo_turma_id and descricao, no name at all) and a
// diagnosis with each finding (kids_criancas is unavailable, so its table is missing).
#include "apoio/plataforma_teste.h"

namespace quarvo::teste {

inline Json sementeCatalogo() {
  Json s = sementePadraoTeste();
  s["turmas"] = Json::parse(R"([
    {"id": 42, "tenant_id": 1, "nome_turma": "Medicina 2026", "ano_formatura": 2026, "instituicao": "UFX"},
    {"id": 43, "tenant_id": 1, "nome_turma": "Direito — Noturno", "ano_formatura": 2025},
    {"codigo_turma_id": 50, "tenant_id": 1, "descricao": "Engenharia  –  Civil", "ano": "2027", "instituicao_nome": "Poli"},
    {"id": 51, "tenant_id": 1},
    {"id": 90, "tenant_id": 2, "nome_turma": "Odontologia 2026"}
  ])");
  s["diagnostico"] = Json::parse(R"({
    "formandos": {"colunasAusentes": ["c1","c2","c3","c4","c5","c6","c7","c8","c9"], "totalColunas": 130},
    "contratos": {"semIsolamentoDeTenant": true},
    "parcelas": {"chavesAusentes": ["numero", "vencimento"]},
    "parcelas_unificadas": {"handler": "parcelas_unificadas", "handlerImplementado": false},
    "cursos": {"tabela": "FORMANDOS_X", "situacao": "colunas renomeadas"}
  })");
  return s;
}

}  // namespace quarvo::teste
