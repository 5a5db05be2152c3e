/*
 * Builds random lines from byte fragments and checks that DecodificadorLinhas turns each into the
 * same text as quarvo::host::decodificar, the reference. One decoder serves all 500 rounds of an
 * encoding, so state left by one line would show in the next.
 */
#include "nucleo/leitura/decodificador_linhas.h"

#include <gtest/gtest.h>

#include <random>

#include "host/encoding.h"

using namespace quarvo::leitura;

// The fast paths give exactly what the file layer's decoding gives, byte-order marks,
// invalid sequences and long ASCII runs included.
TEST(DecodificadorLinhas, IgualAoDecodificarDoHost) {
  std::mt19937 gerador(9);
  const char* pedacos[] = {"a",
                           "texto ascii bem comprido, mais de dezesseis bytes",
                           "\xE9",
                           "\xC3\xA9",
                           "\xEF\xBB\xBF",
                           "\xFF\xFE",
                           "\x80",
                           "\x9D",
                           "\xF0\x9F\x98\x80",
                           "\xE2\x82",
                           ";",
                           "\0"};
  for (const char* encoding : {"UTF-8", "windows-1252", "ISO-8859-2", "macintosh", "UTF-16LE", "KOI8-R"}) {
    DecodificadorLinhas decodificador(encoding);
    for (int rodada = 0; rodada < 500; ++rodada) {
      std::string linha;
      const int n = static_cast<int>(gerador() % 12);
      for (int i = 0; i < n; ++i) {
        const char* p = pedacos[gerador() % std::size(pedacos)];
        // The "\0" piece has length zero as a C string, so one byte is appended explicitly to put
        // a real NUL in the line.
        linha.append(p, *p ? std::char_traits<char>::length(p) : 1);
      }
      // texto starts filled because the decoder must replace its contents, not append.
      std::string bruta = linha, texto = "resto de outra linha";
      decodificador.decodificar(bruta, texto);
      ASSERT_EQ(texto, quarvo::host::decodificar(linha, encoding))
          << encoding << " " << ::testing::PrintToString(linha);
    }
  }
}
