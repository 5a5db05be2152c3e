/*
 * Lays a finished simulation out as two sheets, failed rows and problem groups, and passes them to
 * gerarPlanilha for the bytes.
 */
#include "nucleo/validacao/relatorio_erros.h"

namespace quarvo::validacao {

std::vector<leitura::FolhaPlanilha> folhasRelatorioErros(const ResultadoSimulacao& r) {
  leitura::FolhaPlanilha erros{"Erros", {{std::string("Linha"), std::string("Erros")}}, {10, 120}};
  // linhasComErro is capped while the rows are added up, so this sheet can list fewer rows than
  // comErro counts.
  for (const auto& e : r.linhasComErro) {
    std::string mensagens;
    for (std::size_t i = 0; i < e.erros.size(); ++i) {
      if (i) mensagens += " | ";
      mensagens += e.erros[i];
    }
    erros.linhas.push_back({static_cast<double>(e.linha), std::move(mensagens)});
  }
  leitura::FolhaPlanilha resumo{
      "Resumo",
      {{std::string("Tipo"), std::string("Campo"), std::string("Ocorrências"), std::string("Mensagem")}},
      {12, 30, 14, 80}};
  for (const auto& g : r.grupos)
    resumo.linhas.push_back({g.severidade, g.rotulo, static_cast<double>(g.ocorrencias), g.mensagem});
  return {std::move(erros), std::move(resumo)};
}

std::string relatorioErros(const ResultadoSimulacao& resultado) {
  return leitura::gerarPlanilha(folhasRelatorioErros(resultado));
}

std::string nomeRelatorioErros(std::optional<std::string_view> chaveDestino) {
  // An empty key counts as no key, so the name cannot become "erros-.xlsx".
  const std::string_view chave = chaveDestino && !chaveDestino->empty() ? *chaveDestino : "importacao";
  return "erros-" + std::string(chave) + ".xlsx";
}

}  // namespace quarvo::validacao
