#include "nucleo/leitura/leitor_delimitado.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <thread>

#include "apoio_leitura.h"
#include "host/arquivos.h"

using namespace quarvo::leitura;
using namespace std::string_literals;
using namespace quarvo::leitura::teste;
using V = std::vector<std::string>;
using Linhas = std::vector<Linha>;

namespace {

// Opens the same bytes streamed (from a file) and in content mode.
struct Ambos {
  ArquivoTemp arquivo;
  std::unique_ptr<Origem> fluxo;
  std::unique_ptr<Origem> memoria;
  Ambos(const std::string& bytes, const ConfigOrigem& base) : arquivo(bytes) {
    ConfigOrigem f = base;
    f.caminho = arquivo.caminho();
    fluxo = lerOrigem(f);
    ConfigOrigem m = base;
    m.arquivo = ArquivoEmMemoria{std::make_shared<const std::string>(bytes), "dados.csv", bytes.size()};
    memoria = lerOrigem(m);
  }
};

ConfigOrigem csv() {
  ConfigOrigem c;
  c.formato = "csv";
  return c;
}

}  // namespace

TEST(LeitorDelimitado, CasosNosDoisModos) {
  struct Caso {
    const char* nome;
    std::string bytes;
    ConfigOrigem config;
    V cabecalhos;
    Linhas linhas;
  };
  auto com = [](auto f) {
    ConfigOrigem c = csv();
    f(c);
    return c;
  };
  const Caso casos[] = {
      {"simples", "a;b\n1;2\n3;4\n", csv(), {"a", "b"}, {{"1", "2"}, {"3", "4"}}},
      {"quebra de linha entre aspas", "a;b\n\"x\ny\";2\n3;4", csv(), {"a", "b"}, {{"x\ny", "2"}, {"3", "4"}}},
      {"sem cabeçalho",
       "1;2;3\n4;5\n",
       com([](auto& c) { c.linhaCabecalho = 0; }),
       {"Coluna 1", "Coluna 2", "Coluna 3"},
       {{"1", "2", "3"}, {"4", "5", ""}}},
      {"linhas curtas e longas",
       "a;b;c\n1\n1;2;3;4\n",
       csv(),
       {"a", "b", "c"},
       {{"1", "", ""}, {"1", "2", "3", "4"}}},
      {"cabeçalho vazio fica vazio", "a;;c\n1;2;3\n", csv(), {"a", "", "c"}, {{"1", "2", "3"}}},
      {"linhas vazias somem", "a;b\n;;;\n\n1;2\n", csv(), {"a", "b"}, {{"1", "2"}}},
      {"ignorarVazias falso",
       "a;b\n;;;\n1;2\n",
       com([](auto& c) { c.ignorarVazias = false; }),
       {"a", "b"},
       {{"", "", "", ""}, {"1", "2"}}},
      {"pularApos e pularFim",
       "a;b\nlixo\n1;2\n3;4\nTotal;9\n",
       com([](auto& c) {
         c.pularApos = 1;
         c.pularFim = 1;
       }),
       {"a", "b"},
       {{"1", "2"}, {"3", "4"}}},
      {"cabeçalho na linha 3",
       "Relatório\n\nnome;id\nAna;1\n",
       com([](auto& c) { c.linhaCabecalho = 3; }),
       {"nome", "id"},
       {{"Ana", "1"}}},
      {"delimitador detectado",
       "a,b\n1,2\n",
       com([](auto& c) { c.delimitador = "auto"; }),
       {"a", "b"},
       {{"1", "2"}}},
      {"CRLF e LF misturados", "a;b\r\n1;2\n3;4\r\n", csv(), {"a", "b"}, {{"1", "2"}, {"3", "4"}}},
      {"aspas sem fim levam o resto",
       "a;b\n1;\"abre\n2;3\n4;5\n",
       csv(),
       {"a", "b"},
       {{"1", "abre\n2;3\n4;5"}}},
      {"cabeçalho maior que as linhas", "a;b;c;d\n1;2\n", csv(), {"a", "b", "c", "d"}, {{"1", "2", "", ""}}},
      {"zero linhas de dados", "a;b\n", csv(), {"a", "b"}, {}},
      {"arquivo vazio", "", com([](auto& c) { c.linhaCabecalho = 0; }), {}, {}},
      {"pularApos além do fim", "a;b\n1;2\n", com([](auto& c) { c.pularApos = 10; }), {"a", "b"}, {}},
      {"pularFim além do fim", "a;b\n1;2\n", com([](auto& c) { c.pularFim = 10; }), {"a", "b"}, {}},
      {"bytes NUL",
       std::string("a;b\n1\0x;2\n3;4\0", 14),
       csv(),
       {"a", "b"},
       {{std::string("1\0x", 3), "2"}, {"3", std::string("4\0", 2)}}},
      {"UTF-8 inválido vira U+FFFD",
       "a;b\n\xC3(;\xFF\n",
       com([](auto& c) { c.encoding = "utf-8"; }),
       {"a", "b"},
       {{"\xEF\xBF\xBD(", "\xEF\xBF\xBD"}}},
      {"windows-1252",
       "nome;cidade\nJo\xE3o;S\xE3o Paulo\n",
       com([](auto& c) { c.encoding = "windows-1252"; }),
       {"nome", "cidade"},
       {{"João", "São Paulo"}}},
      {"marca UTF-8", "\xEF\xBB\xBFnome;id\nAna;1\n", csv(), {"nome", "id"}, {{"Ana", "1"}}},
      {"UTF-16LE com marca",
       std::string("\xFF\xFE"
                   "a\0;\0b\0\n\0\xE7\0;\0"
                   "2\0\n\0",
                   18),
       csv(),
       {"a", "b"},
       {{"ç", "2"}}},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nome);
    Ambos o(c.bytes, c.config);
    for (Origem* origem : {o.fluxo.get(), o.memoria.get()}) {
      SCOPED_TRACE(origem == o.fluxo.get() ? "em fluxo" : "em memória");
      EXPECT_EQ(origem->cabecalhos(), c.cabecalhos);
      EXPECT_EQ(lerTudo(*origem, 1), c.linhas);
      EXPECT_EQ(lerTudo(*origem, 1000), c.linhas);
    }
  }
}

TEST(LeitorDelimitado, InfoDoFluxoEDaMemoria) {
  Ambos o("a;b\n1;2\n3;4\n\n", csv());
  const auto& f = o.fluxo->info();
  EXPECT_EQ(f.nome, "dados.csv");
  EXPECT_EQ(f.tamanho, 13u);
  EXPECT_EQ(f.encoding, "UTF-8");
  EXPECT_EQ(f.formato, "csv");
  EXPECT_EQ(f.delimitador, ";");
  EXPECT_EQ(f.totalLinhas, 3u);  // lines, not rows: the blank one counts
  EXPECT_TRUE(f.estimado);
  const auto& m = o.memoria->info();
  EXPECT_EQ(m.totalLinhas, 2u);
  EXPECT_FALSE(m.estimado);
  EXPECT_EQ(m.encoding, "utf-8");
  EXPECT_EQ(m.tamanho, 13u);
}

// totalLinhas of a streamed source is the file layer's line count less the lines before the
// data and the trailer, whether info() is asked first, after a walk that reached the end of
// the file (which counts the lines on the way), or after a walk that stopped early.
TEST(LeitorDelimitado, TotalDoFluxoIgualAContagemDoArquivo) {
  std::string grande;  // past the reader's buffer, ending in a NUL byte without a line feed
  for (int i = 0; i < 40000; ++i) grande += std::to_string(i) + ";x\n";
  grande += "fim;\0"s;
  const std::string arquivos[] = {
      "a;b\n1;2\n",
      "a;b\n1;2",
      "a;b\n1;2\0"s,
      "a;b\n1;2\n\0"s,
      "a;b\n\0;2\n"s,
      "a;b\r\n1;2\r\n\r\n",
      "\xEF\xBB\xBF"
      "a;b\n1;2\n",
      "\xFF\xFE"
      "a\0;\0b\0\n\0"
      "1\0;\0"
      "2\0"s,
      "",
      "\n",
      "a;b\n\"x\ny\";2\n3;\"4\n",
      "caf\xE9;b\n1;2\n",
      "a;b",
      grande,
  };
  struct Regras {
    int cabecalho, apos, fim;
  };
  const Regras regras[] = {{1, 0, 0}, {0, 0, 0}, {3, 1, 0}, {1, 0, 1}, {2, 1, 2}};
  enum class Ordem { InfoPrimeiro, DepoisDeLerTudo, DepoisDeUmBloco };
  for (const auto& bytes : arquivos) {
    ArquivoTemp a(bytes);
    const std::uint64_t linhas = *quarvo::host::arquivoInfo(a.caminho(), std::nullopt).linhas;
    for (const auto& r : regras) {
      for (const Ordem ordem : {Ordem::InfoPrimeiro, Ordem::DepoisDeLerTudo, Ordem::DepoisDeUmBloco}) {
        ConfigOrigem c = configArquivo(a.caminho());
        c.linhaCabecalho = r.cabecalho;
        c.pularApos = r.apos;
        c.pularFim = r.fim;
        auto origem = lerOrigem(c);
        if (ordem == Ordem::DepoisDeLerTudo) lerTudo(*origem, 7);
        if (ordem == Ordem::DepoisDeUmBloco) origem->lerBloco(0, 1);
        const std::uint64_t fora = static_cast<std::uint64_t>(r.cabecalho + r.apos + r.fim);
        EXPECT_EQ(origem->info().totalLinhas, linhas > fora ? linhas - fora : 0)
            << ::testing::PrintToString(bytes.substr(0, 40)) << " cabecalho " << r.cabecalho << " apos "
            << r.apos << " fim " << r.fim << " ordem " << static_cast<int>(ordem);
        EXPECT_TRUE(origem->info().estimado);
      }
    }
  }
}

TEST(LeitorDelimitado, FalhasComAMensagemCerta) {
  try {
    lerOrigem(csv());
    FAIL();
  } catch (const ErroLeitura& e) {
    EXPECT_STREQ(e.what(), "Nenhum arquivo informado.");
  }
  try {
    lerOrigem(configConteudo(std::string(41943041, 'a')));
    FAIL();
  } catch (const ErroLeitura& e) {
    EXPECT_STREQ(e.what(),
                 "No modo navegador o limite é 40 MB. Use o aplicativo instalado para arquivos maiores.");
  }
  EXPECT_NO_THROW(lerOrigem(configConteudo(std::string(41943040, 'a'))));
  EXPECT_THROW(lerOrigem(configArquivo("/nao/existe/dados.csv")), ErroLeitura);
}

// Blocks read back to back, asked again, or out of order give the rows of the whole reading,
// also when a quoted line break or blank lines fall on a block boundary.
TEST(LeitorDelimitado, BlocosNaoRepetemNemPulamLinhas) {
  std::string texto = "id;obs\n";
  Linhas esperado;
  for (int i = 0; i < 3000; ++i) {
    const std::string id = std::to_string(i);
    if (i % 7 == 0) {
      texto += id + ";\"linha\n\nquebrada " + id + "\"\n";
      esperado.push_back({id, "linha\n\nquebrada " + id});
    } else {
      texto += id + ";x\n";
      esperado.push_back({id, "x"});
    }
    if (i % 5 == 0) texto += "\n;\n";  // blank lines and an empty row
  }
  ArquivoTemp a(texto);
  auto origem = lerOrigem(configArquivo(a.caminho()));
  for (std::size_t bloco : {1u, 2u, 3u, 7u, 1000u, 1024u, 5000u})
    EXPECT_EQ(lerTudo(*origem, bloco), esperado) << bloco;
  std::mt19937 gerador(3);
  for (int i = 0; i < 200; ++i) {
    const std::size_t inicio = gerador() % 3100;
    const std::size_t quantidade = 1 + gerador() % 1500;
    const auto bloco = origem->lerBloco(inicio, quantidade);
    const std::size_t n = inicio >= esperado.size() ? 0 : std::min(quantidade, esperado.size() - inicio);
    ASSERT_EQ(bloco.size(), n) << inicio << " " << quantidade;
    for (std::size_t k = 0; k < n; ++k) ASSERT_EQ(bloco[k], esperado[inicio + k]) << inicio + k;
  }
  EXPECT_TRUE(origem->lerBloco(esperado.size(), 10).empty());
}

// Random files: streamed rows equal content-mode rows whatever the block size. The lines
// before the data and the trailer are plain one-line records, as the two modes count them
// differently otherwise (lines when streamed, records in content mode).
TEST(LeitorDelimitado, FluxoIgualAMemoriaComBlocosAleatorios) {
  std::mt19937 gerador(11);
  const char* pedacos[] = {"a", "bb", ";",    ";",    "\"",   "\"\"", " ",
                           "é", "\n", "\r\n", "\n\n", "x\"y", "\t",   "€"};
  for (int rodada = 0; rodada < 80; ++rodada) {
    std::string corpo;
    const int n = static_cast<int>(gerador() % 400);
    for (int i = 0; i < n; ++i) corpo += pedacos[gerador() % std::size(pedacos)];
    ConfigOrigem c = csv();
    const int cabecalho = static_cast<int>(gerador() % 3);
    const int apos = static_cast<int>(gerador() % 3);
    // A trailer only after a body that ends outside quotes (an even number of quotes).
    const bool fechado = std::count(corpo.begin(), corpo.end(), '"') % 2 == 0;
    const int fim = fechado ? static_cast<int>(gerador() % 3) : 0;
    std::string texto;
    for (int i = 0; i < cabecalho; ++i) texto += "t;u\n";
    for (int i = 0; i < apos; ++i) texto += "p;q\n";
    texto += corpo;
    if (fim > 0) texto += "\n";
    for (int i = 0; i < fim; ++i) texto += "f;9\n";
    c.linhaCabecalho = cabecalho;
    c.pularApos = apos;
    c.pularFim = fim;
    c.ignorarVazias = gerador() % 4 != 0;
    Ambos o(texto, c);
    ASSERT_EQ(o.fluxo->cabecalhos(), o.memoria->cabecalhos()) << ::testing::PrintToString(texto);
    const Linhas memoria = lerTudo(*o.memoria, 100000);
    for (int k = 0; k < 4; ++k) {
      const std::size_t bloco = 1 + gerador() % 9;
      ASSERT_EQ(lerTudo(*o.fluxo, bloco), memoria) << "bloco " << bloco << "\n"
                                                   << ::testing::PrintToString(texto);
    }
  }
}

// Files bigger than the reader's buffers (the plain reads' and, past them, those read ahead on
// another thread), so that records, quoted line breaks and bad bytes fall on buffer ends and
// the lines are checked a stretch at a time: streamed rows still equal content-mode rows, in
// UTF-8 (a bad byte spoils only its own line) and in windows-1252.
TEST(LeitorDelimitado, FluxoIgualAMemoriaAlemDoBuffer) {
  std::mt19937 gerador(29);
  const char* pedacos[] = {"abc",   "nome completo",
                           ";",     ";",
                           "\"",    "\"\"",
                           "  ",    "é",
                           "ç\xC3", "\xFF",
                           "\n",    "\r\n",
                           "\n",    "\n",
                           "x\"y",  "\t",
                           "€",     "0123456789abcdef0123"};
  for (const char* encoding : {"utf-8", "windows-1252"}) {
    SCOPED_TRACE(encoding);
    std::string texto = "a;b;c\n";
    while (texto.size() < 3500000) texto += pedacos[gerador() % std::size(pedacos)];
    if (std::count(texto.begin(), texto.end(), '"') % 2 != 0) texto += "\"";  // no record left open
    ConfigOrigem c = csv();
    c.encoding = encoding;
    c.delimitador = ";";
    Ambos o(texto, c);
    const Linhas memoria = lerTudo(*o.memoria, 100000);
    ASSERT_GT(memoria.size(), 1000u);
    for (std::size_t bloco : {1000u, 777u}) ASSERT_EQ(lerTudo(*o.fluxo, bloco), memoria) << bloco;
  }
}

TEST(LeitorDelimitado, LinhaUnicaDe50MiB) {
  std::string texto = "a;b\n";
  texto.append(50u << 20, 'x');
  texto += ";fim";
  ArquivoTemp a(texto);
  auto origem = lerOrigem(configArquivo(a.caminho()));
  const auto linhas = origem->lerBloco(0, 10);
  ASSERT_EQ(linhas.size(), 1u);
  EXPECT_EQ(linhas[0][0].size(), 50u << 20);
  EXPECT_EQ(linhas[0][1], "fim");
}

TEST(LeitorDelimitado, FecharEUsoEmVariasThreads) {
  std::string texto = "n\n";
  for (int i = 0; i < 5000; ++i) texto += std::to_string(i) + "\n";
  Ambos o(texto, csv());
  for (Origem* origem : {o.fluxo.get(), o.memoria.get()}) {
    std::vector<std::thread> threads;
    std::atomic<int> erros{0};
    for (int t = 0; t < 4; ++t)
      threads.emplace_back([&, t] {
        for (int i = 0; i < 50; ++i) {
          const std::size_t inicio = static_cast<std::size_t>((i * 97 + t * 31) % 5000);
          const auto b = origem->lerBloco(inicio, 10);
          if (b.empty() || b[0][0] != std::to_string(inicio)) ++erros;
        }
      });
    for (auto& t : threads) t.join();
    EXPECT_EQ(erros, 0);
    origem->fechar();
    EXPECT_TRUE(origem->lerBloco(0, 10).empty());
    EXPECT_TRUE(origem->amostra(10).empty());
    EXPECT_EQ(origem->cabecalhos(), V{"n"});
  }
}

// Reused row storage: a caller's rows from an earlier, wider block do not leak into the next.
TEST(LeitorDelimitado, BlocoNoDestinoReaproveitado) {
  ArquivoTemp a("a;b;c\n1;2;3;4;5\n6\n");
  auto origem = lerOrigem(configArquivo(a.caminho()));
  std::vector<Linha> destino;
  origem->lerBloco(0, 1, destino);
  ASSERT_EQ(destino, (Linhas{{"1", "2", "3", "4", "5"}}));
  origem->lerBloco(1, 5, destino);
  EXPECT_EQ(destino, (Linhas{{"6", "", ""}}));
}
