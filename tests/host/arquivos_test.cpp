/*
 * Checks how files are measured, read, sampled, saved and listed, using files written into a
 * temporary folder that each test creates for itself. Many tests write exact bytes, call one
 * function and compare its result, with line ends, encodings, byte order marks and ranges as the
 * subject. The larger LeitorLinhas tests build a text next to the list of lines it must give, then
 * read it through copies, views, skips and reopened readers, so that those ways must agree with
 * one list. Failures become text through mensagemDe and are compared whole, so a change of
 * wording, or of the step that fails first, breaks a test. The system's part of those messages is
 * expected in Portuguese.
 */
#include "host/arquivos.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>

#include "apoio_arquivos.h"
#include "host/encoding.h"

namespace quarvo::host {
namespace {

using namespace std::string_literals;
using teste::PastaTemporaria;

// Turns a failure into its message so that it can be compared as text. A call that does not fail
// gives "(sem erro)", which matches no expected message; an exception of another type passes
// through and fails the test.
std::string mensagemDe(const std::function<void()>& f) {
  try {
    f();
  } catch (const ErroArquivo& e) {
    return e.what();
  }
  return "(sem erro)";
}

TEST(ArquivoInfo, ContagemEncodingEBom) {
  PastaTemporaria t;
  // The expected count is the number of line feeds, plus one when bytes follow the last of them:
  // "a\nb" has one feed and 2 lines, "a\nb\n" has two feeds and also 2 lines, and an empty file
  // has 0. Extra CRs before a feed add nothing, so "a\r\r\nb\r\n" gives 2.
  struct Caso {
    const char* nome;
    std::string bytes;
    const char* encoding;
    bool bom;
    std::uint64_t linhas;
  } casos[] = {
      {"vazio", "", "UTF-8", false, 0},
      {"a LF b", "a\nb", "UTF-8", false, 2},
      {"a LF b LF", "a\nb\n", "UTF-8", false, 2},
      {"so LF", "\n", "UTF-8", false, 1},
      {"sem LF", "abc", "UTF-8", false, 1},
      {"CR CR LF", "a\r\r\nb\r\n", "UTF-8", false, 2},
      {"bom utf-8", "\xEF\xBB\xBFnome\nJos\xC3\xA9\n", "UTF-8", true, 2},
      {"windows-1252", "nome;cidade\nJos\xE9;Bras\xEDlia\nMaria;S\xE3o Paulo\nJo\xE3o;Concei\xE7\xE3o\n",
       "windows-1252", false, 4},
      // U+0A0A and U+0D0A hold a 0x0A byte that is not a line feed.
      {"utf-16le", "\xFF\xFE"s + teste::utf16(u"a\n\u0A0A\u0D0A\nb", true), "UTF-16LE", true, 3},
      {"utf-16be", "\xFE\xFF"s + teste::utf16(u"a\n\u0A0A\u0A0D\nb\n", false), "UTF-16BE", true, 3},
      {"utf-16le terminado em LF", "\xFF\xFE"s + teste::utf16(u"x\ny\n", true), "UTF-16LE", true, 2},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nome);
    const std::string p = t.escrever("f.txt", c.bytes);
    const InfoArquivo i = arquivoInfo(p, std::nullopt);
    EXPECT_EQ(i.caminho, p);
    EXPECT_EQ(i.nome, "f.txt");
    EXPECT_EQ(i.extensao, "txt");
    // The size counts the mark as well: the "bom utf-8" case is 3 bytes of mark, 5 for the first
    // line and 6 for the second, 14 in all.
    EXPECT_EQ(i.tamanho, c.bytes.size());
    EXPECT_EQ(i.encoding, c.encoding);
    EXPECT_EQ(i.bom, c.bom);
    ASSERT_TRUE(i.linhas.has_value());
    EXPECT_EQ(*i.linhas, c.linhas);
    EXPECT_FALSE(i.binario);
  }
}

TEST(ArquivoInfo, PlanilhaNaoELida) {
  PastaTemporaria t;
  for (const char* nome : {"a.XLSX", "b.xls", "c.ods", "d.xlsm", "e.xlsb"}) {
    SCOPED_TRACE(nome);
    // The content holds two line feeds and a label is passed too, yet neither matters: the
    // extension alone, in either case, decides that the file is binary and has no line count.
    const InfoArquivo i = arquivoInfo(t.escrever(nome, "PK\x03\x04 lixo\n\n"), " utf-8 ");
    EXPECT_EQ(i.encoding, "binary");
    EXPECT_FALSE(i.bom);
    EXPECT_FALSE(i.linhas.has_value());
    EXPECT_TRUE(i.binario);
  }
  // A folder named like a spreadsheet is answered from its metadata alone, as the rule says.
  std::filesystem::create_directory(t.caminho() / "pasta.xlsx");
  EXPECT_TRUE(arquivoInfo((t.caminho() / "pasta.xlsx").string(), std::nullopt).binario);
}

TEST(ArquivoInfo, RotuloComBrancosECaixa) {
  PastaTemporaria t;
  const std::string p = t.escrever("x.csv", "abc\n");
  // Labels are trimmed and compared without case, and ISO-8859-1 is answered as windows-1252. An
  // unknown label is no error: this ASCII file is then reported as UTF-8.
  EXPECT_EQ(arquivoInfo(p, " ISO-8859-1 ").encoding, "windows-1252");
  EXPECT_EQ(arquivoInfo(p, "nao-existe").encoding, "UTF-8");
  const auto info = arquivoInfo(p, std::nullopt);
  EXPECT_EQ(info.nome, "x.csv");
  EXPECT_EQ(arquivoInfo(t.escrever("SEM_EXT", "a"), std::nullopt).extensao, "");
}

TEST(ArquivoLerLinhas, FaixasETemMais) {
  PastaTemporaria t;
  const std::string p = t.escrever("l.txt", "l0\r\nl1\r\r\nl2\nl3");
  struct Caso {
    std::uint64_t inicio, quantidade;
    std::vector<std::string> linhas;
    bool temMais;
  } casos[] = {
      {0, 10, {"l0", "l1", "l2", "l3"}, false},
      {0, 4, {"l0", "l1", "l2", "l3"}, false},
      {0, 3, {"l0", "l1", "l2"}, true},
      {1, 2, {"l1", "l2"}, true},
      {3, 1, {"l3"}, false},
      {4, 5, {}, false},
      {1000000, 5, {}, false},
      {2, 0, {}, true},
      {4, 0, {}, false},
      {0, 1000000000000000ULL, {"l0", "l1", "l2", "l3"}, false},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(testing::Message() << "inicio " << c.inicio << " quantidade " << c.quantidade);
    const LinhasLidas r = arquivoLerLinhas(p, c.inicio, c.quantidade, std::nullopt);
    EXPECT_EQ(r.linhas, c.linhas);
    EXPECT_EQ(r.temMais, c.temMais);
    EXPECT_EQ(r.encoding, "UTF-8");
  }
}

TEST(ArquivoLerLinhas, BomComRotuloWindows1252DecodificaComoUtf8) {
  PastaTemporaria t;
  const std::string p = t.escrever("b.csv", "\xEF\xBB\xBFnome;cidade\nJos\xC3\xA9;S\xC3\xA3o Paulo\n");
  // The label and the mark disagree here. The reported encoding repeats the label, while the text
  // is decoded by the mark; decoding it as windows-1252 would turn the two bytes of "é" into two
  // characters.
  const LinhasLidas r = arquivoLerLinhas(p, 0, 10, "windows-1252");
  EXPECT_EQ(r.encoding, "windows-1252");
  // The mark wins the decoding of every line, not only of the first.
  EXPECT_EQ(r.linhas, (std::vector<std::string>{"nome;cidade", "Jos\xC3\xA9;S\xC3\xA3o Paulo"}));
  const LinhasLidas semRotulo = arquivoLerLinhas(p, 0, 1, std::nullopt);
  EXPECT_EQ(semRotulo.encoding, "UTF-8");
  EXPECT_EQ(semRotulo.linhas.at(0), "nome;cidade");  // no U+FEFF
}

TEST(ArquivoLerLinhas, Windows1252Detectado) {
  PastaTemporaria t;
  const std::string p =
      t.escrever("w.csv", "nome;cidade\nJos\xE9;Bras\xEDlia\nMaria;S\xE3o Paulo\nJo\xE3o;Concei\xE7\xE3o\n");
  const LinhasLidas r = arquivoLerLinhas(p, 1, 2, std::nullopt);
  EXPECT_EQ(r.encoding, "windows-1252");
  EXPECT_EQ(r.linhas, (std::vector<std::string>{"Jos\xC3\xA9;Bras\xC3\xADlia", "Maria;S\xC3\xA3o Paulo"}));
}

// A UTF-16 file is split at its encoded line feed: bytes 0x0A inside other characters
// (U+0A0A, U+0D0A, U+0A41) neither split lines nor count as them.
TEST(ArquivoLerLinhas, Utf16DivideNaQuebraCodificada) {
  PastaTemporaria t;
  const std::u16string texto = u"nome;cidade\r\n\u0A0A\u0D0A;\u0A41x\r\nS\u00E3o\n";
  for (bool le : {true, false}) {
    SCOPED_TRACE(le ? "UTF-16LE" : "UTF-16BE");
    const std::string bom = le ? "\xFF\xFE" : "\xFE\xFF";
    for (bool comBom : {true, false}) {
      SCOPED_TRACE(comBom ? "com bom" : "com rotulo");
      const std::string p = t.escrever("u.txt", (comBom ? bom : "") + teste::utf16(texto, le));
      // Each run has one source for the encoding: either the mark with no label, or the label with
      // no mark. The expected results are the same for both.
      const std::optional<std::string> rotulo =
          comBom ? std::nullopt : std::optional<std::string>(le ? "utf-16le" : "utf-16be");
      const LinhasLidas r = arquivoLerLinhas(p, 0, 10, rotulo);
      EXPECT_EQ(r.encoding, le ? "UTF-16LE" : "UTF-16BE");
      EXPECT_EQ(r.linhas, (std::vector<std::string>{"nome;cidade", "\xE0\xA8\x8A\xE0\xB4\x8A;\xE0\xA9\x81x",
                                                    "S\xC3\xA3o"}));
      EXPECT_FALSE(r.temMais);
      EXPECT_EQ(arquivoInfo(p, rotulo).linhas, 3u);
      // Skipping must find line ends by the same rule as reading; counting bare 0x0A bytes would
      // stop inside the second line instead of at the third.
      EXPECT_EQ(arquivoLerLinhas(p, 2, 1, rotulo).linhas, std::vector<std::string>{"S\xC3\xA3o"});
    }
  }
}

TEST(ArquivoLerLinhas, Utf16GrandeAtravessaOBuffer) {
  PastaTemporaria t;
  // ~600 KB of UTF-16LE: lines of varied length crossing the 256 KiB buffer boundaries.
  std::u16string texto;
  std::vector<std::string> esperadas;
  for (int i = 0; i < 3000; ++i) {
    // Both bytes of U+0A0A are 0x0A, so a line may hold up to 344 such bytes and still have a
    // single real line end. Whatever the byte order or the place where a buffer ends, none of them
    // may split it.
    std::u16string l(static_cast<std::size_t>(i % 173), u'\u0A0A');
    l += u"#";
    std::string utf8;
    // Runs once for each unit except the closing "#". For i = 2 the line has 3 units, so the three
    // UTF-8 bytes of U+0A0A are added twice and the "#" follows after the loop.
    for (std::size_t k = 0; k + 1 < l.size(); ++k) utf8 += "\xE0\xA8\x8A";
    utf8 += "#";
    esperadas.push_back(utf8);
    texto += l + u"\n";
  }
  const std::string p = t.escrever("g.txt", "\xFF\xFE"s + teste::utf16(texto, true));
  EXPECT_EQ(arquivoInfo(p, std::nullopt).linhas, 3000u);
  // Asks for 20 lines where only 10 are left, 2990 to 2999; the answer is cut at the end of the
  // file.
  const LinhasLidas r = arquivoLerLinhas(p, 2990, 20, std::nullopt);
  EXPECT_EQ(r.linhas, std::vector<std::string>(esperadas.end() - 10, esperadas.end()));
  const LinhasLidas todas = arquivoLerLinhas(p, 0, 5000, std::nullopt);
  EXPECT_EQ(todas.linhas, esperadas);
}

TEST(ArquivoLerLinhas, BytesInvalidosEBinarioNaoQuebram) {
  PastaTemporaria t;
  std::string lixo;
  unsigned x = 7;
  for (int i = 0; i < 300000; ++i) {
    // A fixed seed gives the same bytes on every run, and the unsigned product wraps by
    // definition. The byte is taken from bit 16 up because the low bits of such a generator repeat
    // after short periods.
    x = x * 1103515245u + 12345u;
    lixo.push_back(static_cast<char>(x >> 16));
  }
  const std::string p = t.escrever("bin.dat", lixo);
  const InfoArquivo info = arquivoInfo(p, std::nullopt);
  ASSERT_TRUE(info.linhas.has_value());
  // About one random byte in 256 is a line feed, so 300000 bytes give some 1200 lines and a window
  // of 100000 reaches the end.
  const LinhasLidas r = arquivoLerLinhas(p, 0, 100000, std::nullopt);
  EXPECT_FALSE(r.temMais);
  for (const auto& l : r.linhas) ASSERT_EQ(utf8Tolerante(l), l);  // always valid UTF-8
  const std::string invalido = t.escrever("inv.txt", "ok\n\xC3(\xFF\n");
  // C3 announces a second byte, but "(" cannot be one: only the C3 is replaced by U+FFFD and the
  // "(" is kept. The FF, which never occurs in UTF-8, becomes a second U+FFFD.
  EXPECT_EQ(arquivoLerLinhas(invalido, 1, 1, "utf-8").linhas.at(0), "\xEF\xBF\xBD(\xEF\xBF\xBD");
}

// Lines of many lengths, one longer than the buffer, compared with a plain split; skipping,
// offsets as checkpoints and reopening must agree with it.
TEST(LeitorLinhas, ConcordaComDivisaoSimples) {
  PastaTemporaria t;
  std::vector<std::string> linhas;
  std::string conteudo;
  for (int i = 0; i < 20000; ++i) {
    std::string l = "linha " + std::to_string(i) + std::string(static_cast<std::size_t>((i * 37) % 101), 'x');
    // At 600000 bytes this line is longer than two buffers of 256 KiB, so it cannot be served from
    // one fill. The clearing below spares it because 7000 is not a multiple of 13 (it leaves 6);
    // moving it to a multiple would empty it and lose the case.
    if (i == 7000) l = std::string(600000, 'L');
    if (i % 13 == 0) l.clear();
    linhas.push_back(l);
    conteudo += l + (i % 5 == 0 ? "\r\n" : "\n");
  }
  // With this unterminated line the list has 20001 entries, the last at index 20000. The skip
  // values further down depend on that number.
  conteudo += "ultima sem quebra";
  linhas.push_back("ultima sem quebra");
  const std::string p = t.escrever("grande.txt", conteudo);

  EXPECT_EQ(arquivoInfo(p, std::nullopt).linhas, linhas.size());
  {
    LeitorLinhas leitor(p, "UTF-8");
    std::string l;
    std::size_t n = 0;
    while (leitor.proxima(l)) {
      ASSERT_LT(n, linhas.size());
      ASSERT_EQ(l, linhas[n]) << "linha " << n;
      ++n;
    }
    EXPECT_EQ(n, linhas.size());
    // The offset counts file bytes, line ends included, so after the last line it equals the file
    // size even though the returned lines carry neither CR nor LF.
    EXPECT_EQ(leitor.offset(), conteudo.size());
    EXPECT_FALSE(leitor.haMais());
  }
  {
    // Views in place agree with the copies, crossing buffer ends and the long line; the slack
    // after every view is readable (the sanitizers check it).
    LeitorLinhas leitor(p, "UTF-8");
    std::string_view v;
    std::size_t n = 0;
    // Adding the slack bytes up gives the reads a use, so the compiler has no reason to drop them.
    // Their values mean nothing; only being able to read them matters.
    unsigned soma = 0;
    while (leitor.proximaVista(v)) {
      ASSERT_LT(n, linhas.size());
      // A view does not own its bytes, so it is compared before the reader is asked for the next
      // line.
      ASSERT_EQ(v, linhas[n]) << "linha " << n;
      for (std::size_t k = 0; k < LeitorLinhas::kFolgaVista; ++k)
        soma += static_cast<unsigned char>(v.data()[v.size() + k]);
      ++n;
    }
    EXPECT_EQ(n, linhas.size());
    EXPECT_EQ(leitor.offset(), conteudo.size());
    EXPECT_GT(soma + 1, 0u);
  }
  for (std::uint64_t pular :
       {0ULL, 1ULL, 6999ULL, 7000ULL, 7001ULL, 15000ULL, 20000ULL, 20001ULL, 30000ULL}) {
    SCOPED_TRACE(pular);
    LeitorLinhas leitor(p, "UTF-8");
    const std::uint64_t pulados = leitor.pularLinhas(pular);
    // The answer is the number of lines really skipped, not the number asked for: 30000 gives
    // 20001, and proxima then finds nothing.
    EXPECT_EQ(pulados, std::min<std::uint64_t>(pular, linhas.size()));
    std::string l;
    if (pular < linhas.size()) {
      ASSERT_TRUE(leitor.proxima(l));
      EXPECT_EQ(l, linhas[pular]);
      // Reopening at the checkpoint gives the next line again.
      const std::uint64_t marca = leitor.offset();
      std::string seguinte;
      const bool tem = leitor.proxima(seguinte);
      LeitorLinhas outro(p, "UTF-8", marca);
      std::string denovo;
      EXPECT_EQ(outro.proxima(denovo), tem);
      EXPECT_EQ(denovo, seguinte);
      // Views after a skip deep into the file (where the reading ahead lists line feeds).
      LeitorLinhas vistas(p, "UTF-8");
      vistas.pularLinhas(pular);
      std::string_view v;
      // Up to three views are checked, fewer near the end: after skipping 20000 lines only the
      // last one is left.
      for (std::size_t k = pular; k < std::min<std::size_t>(pular + 3, linhas.size()); ++k) {
        ASSERT_TRUE(vistas.proximaVista(v));
        EXPECT_EQ(v, linhas[k]);
      }
    } else {
      EXPECT_FALSE(leitor.proxima(l));
    }
  }
  const LinhasLidas fim = arquivoLerLinhas(p, linhas.size() - 3, 1000, std::nullopt);
  EXPECT_EQ(fim.linhas, std::vector<std::string>(linhas.end() - 3, linhas.end()));
}

// A big file is read ahead on another thread, which checks whole lines as UTF-8 on the way:
// every line it vouches for must be valid, lines with faults (placed in many buffers, at
// line starts and ends) must never be vouched for, and the lines and offsets must be those of
// a plain split.
TEST(LeitorLinhas, LeituraAntecipadaVerificaUtf8) {
  PastaTemporaria t;
  std::vector<std::string> linhas;
  std::vector<std::uint64_t> inicios;
  std::string conteudo;
  for (int i = 0; i < 120000; ++i) {
    std::string l = "linha " + std::to_string(i) + " a\xC3\xA7\xC3\xA3o " +
                    std::string(static_cast<std::size_t>((i * 53) % 97), 'y');
    if (i == 9000 || i == 50001) l += "\xC3";      // cut sequence at the line end
    if (i == 9001 || i == 119999) l = "\xFF" + l;  // bad first byte
    if (i == 50000) l.insert(5, "\xE2\x82");       // cut sequence inside
    // Recorded before the line is appended, so it is the byte where that line starts; the reader's
    // offset is compared with it.
    inicios.push_back(conteudo.size());
    linhas.push_back(l);
    conteudo += l + "\n";
  }
  const std::string p = t.escrever("antecipada.txt", conteudo);
  ASSERT_GT(conteudo.size(), std::size_t{6} << 20);  // several buffers of the reading ahead
  LeitorLinhas leitor(p, "UTF-8");
  std::string_view v;
  std::size_t n = 0, vouchadas = 0;
  while (true) {
    std::uint64_t a = 0, b = 0;
    // The verified range and the offset are both read before proximaVista, while the reader still
    // stands at the start of the line. Asked for afterwards, the offset would already belong to
    // the next line.
    const bool temTrecho = leitor.utf8Verificado(a, b);
    const std::uint64_t inicio = leitor.offset();
    if (!leitor.proximaVista(v)) break;
    ASSERT_LT(n, linhas.size());
    ASSERT_EQ(inicio, inicios[n]);
    ASSERT_EQ(v, linhas[n]) << "linha " << n;
    if (temTrecho && a <= inicio && inicio + v.size() < b) {
      ++vouchadas;
      ASSERT_EQ(utf8Tolerante(v), v) << "linha " << n << " dada como válida";
    }
    ++n;
  }
  EXPECT_EQ(n, linhas.size());
  EXPECT_EQ(leitor.offset(), conteudo.size());
  // Most buffers hold no fault: their lines are vouched for.
  EXPECT_GT(vouchadas, linhas.size() / 4);
}

TEST(LeitorLinhas, BrutaSemBomEEncodingEfetivo) {
  PastaTemporaria t;
  // The literal is split after the mark because a hex escape takes as many hex digits as follow
  // it: the "a" would otherwise be read as part of "\xBF".
  const std::string p = t.escrever("b.txt",
                                   "\xEF\xBB\xBF"
                                   "a\xC3\xA9\r\nb\n");
  LeitorLinhas leitor(p, "windows-1252");
  // Unlike the encoding in LinhasLidas, which repeats the label, this one names what the bytes are
  // decoded as, so the mark prevails. The raw lines below are the file's own bytes, without mark
  // or line end.
  EXPECT_EQ(leitor.encodingEfetivo(), "UTF-8");
  std::string bruta;
  ASSERT_TRUE(leitor.proximaBruta(bruta));
  EXPECT_EQ(bruta, "a\xC3\xA9");
  ASSERT_TRUE(leitor.proximaBruta(bruta));
  EXPECT_EQ(bruta, "b");
  EXPECT_FALSE(leitor.proximaBruta(bruta));
  LeitorLinhas vista(p, "windows-1252");
  std::string_view v;
  ASSERT_TRUE(vista.proximaVista(v));
  EXPECT_EQ(v, "a\xC3\xA9");
  ASSERT_TRUE(vista.proximaVista(v));
  EXPECT_EQ(v, "b");
  EXPECT_FALSE(vista.proximaVista(v));
  // A file holding only the mark is one empty line, as its count says.
  const std::string soBom = t.escrever("s.txt", "\xEF\xBB\xBF");
  EXPECT_EQ(arquivoInfo(soBom, std::nullopt).linhas, 1u);
  EXPECT_EQ(arquivoLerLinhas(soBom, 0, 5, std::nullopt).linhas, std::vector<std::string>{""});
}

TEST(LinhaLonga, SemQuebraDeLinha) {
  PastaTemporaria t;
  // A few MiB stand for the 100 MiB case (the benchmark runs the large one).
  const std::string linha(5 * 1024 * 1024 + 7, 'z');
  const std::string p = t.escrever("longa.txt", linha);
  EXPECT_EQ(arquivoInfo(p, std::nullopt).linhas, 1u);
  const LinhasLidas r = arquivoLerLinhas(p, 0, 1, std::nullopt);
  ASSERT_EQ(r.linhas.size(), 1u);
  EXPECT_EQ(r.linhas[0].size(), linha.size());
  EXPECT_FALSE(r.temMais);
  EXPECT_TRUE(arquivoLerLinhas(p, 1, 1, std::nullopt).linhas.empty());
}

TEST(ArquivoLerTexto, LimitesEMensagens) {
  PastaTemporaria t;
  // 70000000 divided by 1048576 is 66.76, shown as 66.8. The size alone must cause the refusal.
  const std::string grande = t.esparso("70m.txt", 70000000);
  EXPECT_EQ(mensagemDe([&] { arquivoLerTexto(grande, std::nullopt, std::nullopt); }),
            "Arquivo com 66.8 MB excede o limite de 64 MB para leitura completa. Use a leitura por blocos.");
  // Exactly 64 times 1048576 bytes: the limit itself is still accepted, and only a larger file is
  // refused.
  const std::string exato = t.esparso("64m.txt", 67108864);
  EXPECT_EQ(arquivoLerTexto(exato, std::nullopt, std::nullopt).size(), 67108864u);
  std::filesystem::remove(exato);
  const std::string mega = t.esparso("1m.txt", 1048576);
  // The limit drops a zero decimal while the file size keeps it: 524288 shows as 0.5, 0 as 0 and
  // the default as 64, next to a file of 1.0 MB.
  EXPECT_EQ(mensagemDe([&] { arquivoLerTexto(mega, 524288, std::nullopt); }),
            "Arquivo com 1.0 MB excede o limite de 0.5 MB para leitura completa. Use a leitura por blocos.");
  EXPECT_EQ(mensagemDe([&] { arquivoLerTexto(mega, 0, std::nullopt); }),
            "Arquivo com 1.0 MB excede o limite de 0 MB para leitura completa. Use a leitura por blocos.");
  const std::string texto = t.escrever("t.txt", "\xEF\xBB\xBFS\xC3\xA3o\nJos\xC3\xA9");
  EXPECT_EQ(arquivoLerTexto(texto, std::nullopt, "windows-1252"), "S\xC3\xA3o\nJos\xC3\xA9");
  EXPECT_EQ(arquivoLerTexto(t.escrever("w.txt", "S\xE3o"), std::nullopt, "latin1"), "S\xC3\xA3o");
}

TEST(ArquivoLerBytes, LimiteELeitura) {
  PastaTemporaria t;
  // The s suffix keeps the length of the literal. As a plain C string it would end at its first
  // byte, which is zero, and the file would be empty.
  const std::string p = t.escrever("b.bin", "\x00\x01\xFF"s);
  EXPECT_EQ(arquivoLerBytes(p, std::nullopt), "\x00\x01\xFF"s);
  EXPECT_EQ(arquivoLerBytes(p, 3), "\x00\x01\xFF"s);
  const std::string mega = t.esparso("m.xlsx", 1572864);
  EXPECT_EQ(mensagemDe([&] { arquivoLerBytes(mega, 1048576); }),
            "Planilha com 1.5 MB excede o limite suportado.");
  // One byte above 256 MiB is refused even when no limit is given; the excess is too small to
  // show, so the message says 256.0.
  const std::string grande = t.esparso("g.xlsx", 268435457);
  EXPECT_EQ(mensagemDe([&] { arquivoLerBytes(grande, std::nullopt); }),
            "Planilha com 256.0 MB excede o limite suportado.");
}

TEST(ArquivoLerOffset, ForaDoFimENumerosAbsurdos) {
  PastaTemporaria t;
  const std::string p = t.escrever("o.bin", "0123456789");
  EXPECT_EQ(arquivoLerOffset(p, 2, 3), "234");
  EXPECT_EQ(arquivoLerOffset(p, 8, 100), "89");
  EXPECT_EQ(arquivoLerOffset(p, 10, 5), "");
  EXPECT_EQ(arquivoLerOffset(p, 1000, 5), "");
  EXPECT_EQ(arquivoLerOffset(p, 0, 0), "");
  // A size no file has: the buffer is bounded by what the file has left.
  EXPECT_EQ(arquivoLerOffset(p, 5, 1000000000000000ULL), "56789");
  // Starting past the end is no error and gives an empty result, as with 1000 above. This value is
  // different: it does not fit a signed file offset, so the positioning itself fails.
  EXPECT_EQ(mensagemDe([&] { arquivoLerOffset(p, ~0ULL, 5); }), "Falha ao posicionar: Argumento inválido");
}

TEST(ArquivoAmostraBruta, TamanhoECorte) {
  PastaTemporaria t;
  std::string conteudo(9000, 'a');
  const std::string p = t.escrever("a.txt", conteudo);
  EXPECT_EQ(arquivoAmostraBruta(p, std::nullopt).size(), 8192u);
  EXPECT_EQ(arquivoAmostraBruta(p, 100).size(), 100u);
  // The sample is bounded by the file, which has 9000 bytes, however large the requested size is.
  EXPECT_EQ(arquivoAmostraBruta(p, 1000000000000000ULL).size(), 9000u);
  // "São" cut inside "ã": ends in U+FFFD.
  const std::string cortado = t.escrever("c.txt", "S\xC3\xA3o");
  EXPECT_EQ(arquivoAmostraBruta(cortado, 2), "S\xEF\xBF\xBD");
  EXPECT_EQ(arquivoAmostraBruta(t.escrever("v.txt", ""), std::nullopt), "");
}

TEST(ArquivoSalvarBytes, CriaEsvaziaEFalha) {
  PastaTemporaria t;
  const std::string p = (t.caminho() / "s.bin").string();
  arquivoSalvarBytes(p, "\x00\x01\x02"s);
  EXPECT_EQ(teste::lerArquivo(p), "\x00\x01\x02"s);
  // One byte written over three must leave one: saving replaces the content and does not just
  // overwrite its start. The empty save below goes further and leaves a file of size zero.
  arquivoSalvarBytes(p, "z");
  EXPECT_EQ(teste::lerArquivo(p), "z");
  arquivoSalvarBytes(p, "");
  EXPECT_EQ(teste::lerArquivo(p), "");
  // A missing parent folder is an error and is not created on the way, as the check after it
  // confirms.
  EXPECT_EQ(mensagemDe([&] { arquivoSalvarBytes((t.caminho() / "nao" / "existe.bin").string(), "x"); }),
            "Falha ao salvar: Arquivo ou diretório inexistente");
  EXPECT_FALSE(std::filesystem::exists(t.caminho() / "nao"));
  EXPECT_EQ(mensagemDe([&] { arquivoSalvarBytes(t.caminho().string(), "x"); }),
            "Falha ao salvar: É um diretório");
}

TEST(ArquivosErros, ArquivoAusentePastaEPipe) {
  PastaTemporaria t;
  const std::string ausente = (t.caminho() / "nada.csv").string();
  const std::string pasta = t.caminho().string();
  // The opening words tell which step failed: "Arquivo inacessível" where the file is examined
  // first, "Não foi possível abrir" where opening it is the first step. Reordering those steps
  // changes the message.
  EXPECT_EQ(mensagemDe([&] { arquivoInfo(ausente, std::nullopt); }),
            "Arquivo inacessível: Arquivo ou diretório inexistente");
  EXPECT_EQ(mensagemDe([&] { arquivoLerLinhas(ausente, 0, 1, std::nullopt); }),
            "Não foi possível abrir o arquivo: Arquivo ou diretório inexistente");
  EXPECT_EQ(mensagemDe([&] { arquivoLerTexto(ausente, std::nullopt, std::nullopt); }),
            "Arquivo inacessível: Arquivo ou diretório inexistente");
  EXPECT_EQ(mensagemDe([&] { arquivoLerBytes(ausente, std::nullopt); }),
            "Arquivo inacessível: Arquivo ou diretório inexistente");
  EXPECT_EQ(mensagemDe([&] { arquivoAmostraBruta(ausente, std::nullopt); }),
            "Não foi possível abrir o arquivo: Arquivo ou diretório inexistente");
  EXPECT_EQ(mensagemDe([&] { arquivoLerOffset(ausente, 0, 1); }),
            "Não foi possível abrir: Arquivo ou diretório inexistente");
  EXPECT_EQ(mensagemDe([&] { LeitorLinhas l(ausente, "UTF-8"); }),
            "Não foi possível abrir: Arquivo ou diretório inexistente");

  // A folder given as a file.
  EXPECT_EQ(mensagemDe([&] { arquivoInfo(pasta, std::nullopt); }), "Falha ao ler: É um diretório");
  // On Linux a folder can be opened for reading and only the read fails, so these messages speak
  // of reading and not of opening.
  EXPECT_EQ(mensagemDe([&] { arquivoLerLinhas(pasta, 0, 1, std::nullopt); }), "Falha ao ler: É um diretório");
  EXPECT_EQ(mensagemDe([&] { arquivoLerTexto(pasta, std::nullopt, std::nullopt); }),
            "Falha ao ler: É um diretório");
  EXPECT_EQ(mensagemDe([&] { arquivoLerBytes(pasta, std::nullopt); }), "Falha ao ler: É um diretório");
  EXPECT_EQ(mensagemDe([&] { arquivoLerOffset(pasta, 0, 4); }), "Falha ao ler: É um diretório");

  // A pipe would block a reader forever: refused at once.
  const std::string fifo = (t.caminho() / "fila").string();
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  EXPECT_EQ(mensagemDe([&] { arquivoInfo(fifo, std::nullopt); }),
            "Não foi possível abrir o arquivo: Não é um arquivo comum");
  EXPECT_EQ(mensagemDe([&] { arquivoLerTexto(fifo, std::nullopt, std::nullopt); }),
            "Não foi possível abrir: Não é um arquivo comum");
  // Opening a pipe for writing without waiting, when nobody reads it, fails with this system
  // error. An ordinary open would hang here until a reader came.
  EXPECT_EQ(mensagemDe([&] { arquivoSalvarBytes(fifo, "x"); }),
            "Falha ao salvar: Dispositivo ou endereço inexistente");
}

// Runs f as an unprivileged user when the tests run as root (root reads everything), and
// answers the message it produced.
std::string comoUsuarioComum(const std::function<std::string()>& f) {
  if (::geteuid() != 0) return f();
  int canal[2];
  if (::pipe(canal) != 0) return "(pipe)";
  // The drop to another user happens in a child process because a root process that has given up
  // its identity this way cannot take it back, and the later tests still need it.
  const pid_t filho = ::fork();
  if (filho == 0) {
    ::close(canal[0]);
    std::string r = "(setuid)";
    // The group goes first: once the user has changed, the process may no longer change its group.
    // If either call fails, f does not run and "(setuid)" fails the comparison.
    if (::setgid(65534) == 0 && ::setuid(65534) == 0) r = f();
    if (::write(canal[1], r.data(), r.size()) < 0) {
    }
    ::_exit(0);
  }
  ::close(canal[1]);
  // The parent has closed its own write end, so read answers 0 once the child has ended. With that
  // end still open the loop would wait forever.
  std::string r;
  char buf[512];
  ssize_t n;
  while ((n = ::read(canal[0], buf, sizeof buf)) > 0) r.append(buf, static_cast<std::size_t>(n));
  ::close(canal[0]);
  ::waitpid(filho, nullptr, 0);
  return r;
}

TEST(ArquivosErros, SemPermissaoDeLeitura) {
  PastaTemporaria t;
  // The other user needs the execute permission to pass through the folder. Without it even
  // examining the file would be denied, and the test would meet a different failure from the open
  // it is about.
  std::filesystem::permissions(t.caminho(), std::filesystem::perms::owner_all |
                                                std::filesystem::perms::others_exec |
                                                std::filesystem::perms::group_exec);
  const std::string p = t.escrever("secreto.csv", "a;b\n");
  // Not even the owner may read, so the denial also holds when the tests run as an ordinary user
  // and comoUsuarioComum calls f directly.
  std::filesystem::permissions(p, std::filesystem::perms::none);
  EXPECT_EQ(comoUsuarioComum([&] { return mensagemDe([&] { arquivoInfo(p, std::nullopt); }); }),
            "Não foi possível abrir o arquivo: Permissão negada");
  EXPECT_EQ(
      comoUsuarioComum([&] { return mensagemDe([&] { arquivoLerTexto(p, std::nullopt, std::nullopt); }); }),
      "Não foi possível abrir: Permissão negada");
  EXPECT_EQ(comoUsuarioComum([&] { return mensagemDe([&] { arquivoSalvarBytes(p, "x"); }); }),
            "Falha ao salvar: Permissão negada");
  // Read permission has to return before the content can be compared, again for runs that are not
  // root.
  std::filesystem::permissions(p, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
  EXPECT_EQ(teste::lerArquivo(p), "a;b\n");  // nothing changed
}

TEST(ListarArquivosPasta, FiltroOrdemLimiteELinks) {
  PastaTemporaria t;
  t.escrever("b.jpg", "j");
  t.escrever("a.PDF", "p");
  t.escrever("c.jpeg", "x");
  t.escrever(".oculto.pdf", "x");
  t.escrever("vazio.pdf", "");
  t.escrever("B.pdf", "maiúscula antes");
  t.escrever("sub/d.pdf", "d");
  t.escrever("sub/mais/e.JPG", "e");
  t.escrever("sub/f.txt", "f");
  // A link from inside the tree back to its top: a recursive listing that followed it would meet
  // the same files again under ever longer paths.
  std::filesystem::create_directory_symlink(t.caminho(), t.caminho() / "sub" / "volta");
  const std::string pasta = t.caminho().string();

  const auto relativos = [](const std::vector<EntradaPasta>& v) {
    std::vector<std::string> r;
    for (const auto& e : v) r.push_back(e.relativo);
    return r;
  };
  // Filters ignore case and an optional leading dot, so "PDF" takes B.pdf and ".jpg" takes e.JPG.
  // The whole extension must match: c.jpeg stays out.
  const std::vector<std::string> filtro = {"PDF", ".jpg"};
  // Capitals sort before small letters, so B.pdf precedes a.PDF. The hidden file and the empty one
  // are missing although their extension matches.
  EXPECT_EQ(relativos(listarArquivosPasta(pasta, filtro, false, std::nullopt)),
            (std::vector<std::string>{"B.pdf", "a.PDF", "b.jpg"}));
  EXPECT_EQ(relativos(listarArquivosPasta(pasta, filtro, true, std::nullopt)),
            (std::vector<std::string>{"B.pdf", "a.PDF", "b.jpg", "sub/d.pdf", "sub/mais/e.JPG"}));
  EXPECT_EQ(relativos(listarArquivosPasta(pasta, std::nullopt, false, std::nullopt)),
            (std::vector<std::string>{"B.pdf", "a.PDF", "b.jpg", "c.jpeg"}));
  // An empty filter list matches nothing, whereas no filter at all lets every extension through.
  EXPECT_TRUE(listarArquivosPasta(pasta, std::vector<std::string>{}, true, std::nullopt).empty());
  EXPECT_EQ(listarArquivosPasta(pasta, filtro, true, 2).size(), 2u);
  EXPECT_TRUE(listarArquivosPasta(pasta, filtro, true, 0).empty());

  // The trailing slash must not leave a trace: the full path below has no doubled separator and
  // the relative one does not start with one.
  const auto todos = listarArquivosPasta(pasta + "/", std::nullopt, true, std::nullopt);
  EXPECT_EQ(todos.size(), 7u);  // the link back to the top is not walked again
  const auto& d =
      *std::find_if(todos.begin(), todos.end(), [](const EntradaPasta& e) { return e.nome == "e.JPG"; });
  EXPECT_EQ(d.caminho, (t.caminho() / "sub" / "mais" / "e.JPG").string());
  EXPECT_EQ(d.nomeBase, "e");
  // The extension is given in lower case without its dot, while the name and the relative path
  // keep the case found on disk.
  EXPECT_EQ(d.extensao, "jpg");
  EXPECT_EQ(d.tamanho, 1u);
  EXPECT_EQ(d.relativo, "sub/mais/e.JPG");

  // A plain file and, below, a missing path get the same message, so a caller cannot tell them
  // apart by it.
  EXPECT_EQ(
      mensagemDe([&] { listarArquivosPasta(t.escrever("arq.txt", "x"), std::nullopt, false, std::nullopt); }),
      "O caminho informado não é uma pasta");
  EXPECT_EQ(mensagemDe([&] { listarArquivosPasta(pasta + "/nada", std::nullopt, false, std::nullopt); }),
            "O caminho informado não é uma pasta");
}

}  // namespace
}  // namespace quarvo::host
