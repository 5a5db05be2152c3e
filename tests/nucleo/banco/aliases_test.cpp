/*
 * Checks that learned column aliases are kept per destination under a trimmed, lower-cased header,
 * and that learning a header again replaces its field and raises its counter. A blank header or an
 * empty field stores nothing.
 */
#include <gtest/gtest.h>

#include "apoio_banco.h"
#include "nucleo/banco/aliases.h"

namespace quarvo::banco::teste {
namespace {

using Aliases = BancoTeste;

TEST_F(Aliases, AprendeCabecalhoAparadoEmMinusculasEContaOcorrencias) {
  fixarMs(0);
  aprenderAlias(banco(), "formandos", "\xC2\xA0 Nome Completo\t ", "nome");
  fixarMs(5000);
  aprenderAlias(banco(), "formandos", "NOME COMPLETO", "nome_social");
  aprenderAlias(banco(), "formandos", "  ", "nome");  // nothing to learn
  aprenderAlias(banco(), "formandos", "CPF", "");
  aprenderAlias(banco(), "turmas", "Ação", "acao");

  EXPECT_EQ(carregarAliases(banco(), "formandos"),
            (std::map<std::string, std::string>{{"nome completo", "nome_social"}}));
  EXPECT_EQ(carregarAliases(banco(), "turmas"), (std::map<std::string, std::string>{{"ação", "acao"}}));
  EXPECT_TRUE(carregarAliases(banco(), "outro").empty());
  const auto l = banco().consultarUm(
      "SELECT ocorrencias, atualizado_em FROM aliases_aprendidos WHERE destino = 'formandos'");
  EXPECT_EQ((*l)["ocorrencias"].comoInteiro(), 2);
  // The second call ran with the clock five seconds past the fixed base of 07:06:40, so the stored
  // time is that of the latest learning.
  EXPECT_EQ((*l)["atualizado_em"].comoTexto(), "2026-08-06T07:06:45.000Z");
  EXPECT_EQ(contarSql("SELECT COUNT(*) FROM aliases_aprendidos"), 2);
}

}  // namespace
}  // namespace quarvo::banco::teste
