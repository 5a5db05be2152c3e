#pragma once
// The simulation's error report: a workbook with the sheets "Erros" (each failed row with its
// messages) and "Resumo" (one line per problem group), as xlsx bytes for the save dialog.
// Pure apart from building the bytes; any thread. Throws leitura::ErroPlanilha when the
// workbook cannot be written.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "nucleo/leitura/gerar_planilha.h"
#include "nucleo/validacao/simulacao.h"

namespace quarvo::validacao {

// The two sheets, ready for gerarPlanilha.
std::vector<leitura::FolhaPlanilha> folhasRelatorioErros(const ResultadoSimulacao& resultado);

// gerarPlanilha of folhasRelatorioErros.
std::string relatorioErros(const ResultadoSimulacao& resultado);

// The name the save dialog proposes: "erros-{chave}.xlsx", "erros-importacao.xlsx" without a
// destination.
std::string nomeRelatorioErros(std::optional<std::string_view> chaveDestino);

}  // namespace quarvo::validacao
