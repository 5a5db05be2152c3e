#pragma once
// "Conferir agora": before an import that updates records, the simulation's rows that already
// exist on the platform are compared field by field with what the platform holds. Nothing is
// written anywhere.
//
// Threads: blocking (one request per block of keys or ids); any thread. The abort flag of the
// options may be set from another thread. Failed blocks are simply missing from the answers,
// so fewer records are found or compared.
#include <string>
#include <vector>

#include "nucleo/api/cliente_api.h"
#include "nucleo/catalogo/catalogo.h"
#include "nucleo/execucao/busca_existentes.h"
#include "nucleo/execucao/regras.h"
#include "nucleo/validacao/comparacao.h"
#include "nucleo/validacao/simulacao.h"

namespace quarvo::execucao {

struct ResultadoConferencia {
  long long existentes = 0;  // "Já existem no sistema": dedupe keys found on the platform
  long long comparados = 0;  // "Registros comparados": sample rows whose key was found
  std::vector<validacao::ComparacaoRegistro> comparacao;  // one per compared row
  std::vector<validacao::ResumoMudanca> resumo;           // the table of changing fields

  long long mudariam() const;  // "Registros que mudariam": compared records with changes
  long long iguais() const;    // "Já iguais (nada a fazer)"
};

// Whether the comparison is offered: the Destino can look records up and read their values,
// and the rules update records (mode other than "criar", or duplicates updated).
bool comparacaoDisponivel(const catalogo::Destino& destino, ModoEscrita modo, AoDuplicar aoDuplicar);

// Looks the simulation's dedupe keys up, reads the current values of the sample rows that
// exist (every non-auxiliary field of the Destino) and computes what each update would change
// under `regras` (camposAtualizaveis, naoSobrescreverComVazio).
ResultadoConferencia conferirExistentes(const api::ClienteApi& cliente, const catalogo::Destino& destino,
                                        const validacao::ResultadoSimulacao& simulacao,
                                        const validacao::OpcoesAtualizacao& regras,
                                        const OpcoesBusca& opcoes = {});

}  // namespace quarvo::execucao
