#include <gtest/gtest.h>

#include <string>

#include "nucleo/banco/banco.h"
#include "nucleo/banco/status.h"

namespace quarvo::banco::teste {
namespace {

TEST(StatusTexto, CadaTextoGuardadoIdaEVoltaEOsOutrosRecusados) {
  const std::pair<StatusJob, std::string> jobs[] = {
      {StatusJob::Rascunho, "rascunho"},   {StatusJob::Validando, "validando"},
      {StatusJob::Pronto, "pronto"},       {StatusJob::Executando, "executando"},
      {StatusJob::Pausado, "pausado"},     {StatusJob::Cancelado, "cancelado"},
      {StatusJob::Concluido, "concluido"},
  };
  for (const auto& [status, texto_] : jobs) {
    EXPECT_EQ(texto(status), texto_);
    EXPECT_EQ(statusJobDeTexto(texto_), status) << texto_;
  }
  const std::pair<StatusLinha, std::string> linhas[] = {
      {StatusLinha::Pendente, "pendente"},   {StatusLinha::Ok, "ok"},
      {StatusLinha::Duplicado, "duplicado"}, {StatusLinha::Erro, "erro"},
      {StatusLinha::Ignorado, "ignorado"},
  };
  for (const auto& [status, texto_] : linhas) {
    EXPECT_EQ(texto(status), texto_);
    EXPECT_EQ(statusLinhaDeTexto(texto_), status) << texto_;
  }
  // Near misses too: another set's text, another case, spaces, nothing.
  for (const std::string desconhecido : {"", "concluida", "Concluido", " pronto", "ok", "arquivado"})
    EXPECT_THROW(statusJobDeTexto(desconhecido), ErroBanco) << desconhecido;
  for (const std::string desconhecido : {"", "pronto", "OK", "erro ", "pendentes"})
    EXPECT_THROW(statusLinhaDeTexto(desconhecido), ErroBanco) << desconhecido;
}

}  // namespace
}  // namespace quarvo::banco::teste
