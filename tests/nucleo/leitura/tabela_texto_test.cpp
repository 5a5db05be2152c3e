#include "nucleo/leitura/tabela_texto.h"

#include <gtest/gtest.h>

#include <random>

using namespace quarvo::leitura;

// Rows come back as they went in (empty rows and cells, rows past a block's end, a row bigger
// than a block), completed with empty cells up to the minimum, into storage that held longer
// rows before; truncating keeps the first rows.
TEST(TabelaTexto, LinhasVoltamComoEntraram) {
  std::mt19937 gerador(31);
  std::vector<Linha> modelo;
  TabelaTexto tabela;
  for (int i = 0; i < 3000; ++i) {
    Linha linha(gerador() % 12);
    for (auto& c : linha) {
      const std::size_t tamanho = gerador() % 50 == 0 ? 20000 + gerador() % 200000 : gerador() % 40;
      c.assign(tamanho, static_cast<char>('a' + gerador() % 26));
      if (!c.empty()) c[gerador() % c.size()] = '\0';
    }
    if (i == 1500) linha = {std::string(5u << 20, 'x'), "depois"};  // larger than a block
    tabela.adicionarLinha(linha);
    modelo.push_back(std::move(linha));
  }
  ASSERT_EQ(tabela.linhas(), modelo.size());
  Linha destino(30, std::string(100, 'z'));  // spare storage from an earlier, longer row
  for (std::size_t i = 0; i < modelo.size(); ++i) {
    const std::size_t minimo = i % 3 == 0 ? 15 : 0;
    tabela.copiarLinha(i, destino, minimo);
    Linha esperado = modelo[i];
    if (esperado.size() < minimo) esperado.resize(minimo);
    ASSERT_EQ(destino, esperado) << i;
  }
  tabela.truncar(10);
  ASSERT_EQ(tabela.linhas(), 10u);
  tabela.copiarLinha(9, destino, 0);
  EXPECT_EQ(destino, modelo[9]);
  tabela.adicionarLinha({"nova"});
  tabela.copiarLinha(10, destino, 0);
  EXPECT_EQ(destino, Linha{"nova"});
  tabela.liberar();
  EXPECT_EQ(tabela.linhas(), 0u);
}
