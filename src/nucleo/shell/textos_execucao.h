#pragma once
// The texts of the execution step that come from rules rather than layout: the one-line
// summary of the rules, the labels of the write mode and of the duplicate rule, the share of
// rows no longer pending and the remaining time. Pure; any thread.
#include <cstdint>
#include <string>
#include <string_view>

#include "nucleo/banco/registros.h"
#include "nucleo/shell/importacao_provider.h"

namespace quarvo::shell {

// "criar registros novos", "criar e atualizar", "só atualizar".
std::string rotuloModo(execucao::ModoEscrita modo);
// "ignorar", "atualizar", "criar mesmo assim".
std::string rotuloAoDuplicar(execucao::AoDuplicar aoDuplicar);

// "Modo: … · Duplicados: … · {n} requisição(ões) simultânea(s)[ · lotes de {n}][ · {campos} ·
// vazio preserva|apaga]".
std::string linhaResumoRegras(const Regras& regras);

// Rows no longer pending over all rows, in percent, rounded (0 without rows).
int percentualConcluido(const banco::ContagemLinhas& contagem);

// "{s}s" under a minute, "{m}min {s}s" under an hour, else "{h}h {m}min"; seconds rounded
// from the milliseconds.
std::string textoTempoRestante(std::int64_t ms);

}  // namespace quarvo::shell
