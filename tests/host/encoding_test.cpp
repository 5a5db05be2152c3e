#include "host/encoding.h"

#include <gtest/gtest.h>
#include <unicode/ucnv.h>

#include <string>

namespace quarvo::host {
namespace {

using namespace std::string_literals;

TEST(EncodingPorRotulo, AceitaRotulosDoPadraoComBrancosECaixa) {
  struct Caso {
    const char* rotulo;
    const char* esperado;  // nullptr: unknown label
  } casos[] = {
      {" ISO-8859-1 ", "windows-1252"},
      {"\t\r\n\fLatin1\f", "windows-1252"},
      {"us-ascii", "windows-1252"},
      {"ISO_8859-1:1987", "windows-1252"},
      {"utf-8", "UTF-8"},
      {"UTF8", "UTF-8"},
      {"unicode-1-1-utf-8", "UTF-8"},
      {"x-unicode20utf8", "UTF-8"},
      {"utf-16", "UTF-16LE"},
      {"utf-16le", "UTF-16LE"},
      {"UTF-16BE", "UTF-16BE"},
      {"unicodefffe", "UTF-16BE"},
      {"macintosh", "macintosh"},
      {"x-mac-ukrainian", "x-mac-cyrillic"},
      {"iso-8859-9", "windows-1254"},
      {"tis-620", "windows-874"},
      {"gb2312", "GBK"},
      {"GB18030", "gb18030"},
      {"big5-hkscs", "Big5"},
      {"windows-31j", "Shift_JIS"},
      {"windows-949", "EUC-KR"},
      {"iso-2022-kr", "replacement"},
      {"iso-8859-8-i", "ISO-8859-8-I"},
      {"x-user-defined", "x-user-defined"},
      {"", nullptr},
      {"   ", nullptr},
      {"utf-8 x", nullptr},
      {"utf-32", nullptr},
      {"latin-1", nullptr},
      {"\xC2\xA0utf-8", nullptr},  // only ASCII blanks are trimmed
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.rotulo);
    const auto r = encodingPorRotulo(c.rotulo);
    if (c.esperado) {
      ASSERT_TRUE(r.has_value());
      EXPECT_EQ(*r, c.esperado);
    } else {
      EXPECT_FALSE(r.has_value());
    }
  }
}

TEST(EscolherEncoding, RotuloBomUtf8EPalpite) {
  const std::string cp1252 =
      "nome;cidade;obs\nJos\xE9;Bras\xEDlia;\nMaria;S\xE3o Paulo;m\xE3"
      "e\nJo\xE3o;Concei\xE7\xE3o;\n";
  const std::string russo =
      "\xCF\xF0\xE8\xE2\xE5\xF2, \xEA\xE0\xEA \xE4\xE5\xEB\xE0? \xDD\xF2\xEE "
      "\xF2\xE5\xF1\xF2\xEE\xE2\xFB\xE9 "
      "\xF2\xE5\xEA\xF1\xF2 \xED\xE0 \xF0\xF3\xF1\xF1\xEA\xEE\xEC \xFF\xE7\xFB\xEA\xE5.\n";
  // "São" cut after the first byte of "ã".
  const std::string utf8Cortado = "S\xC3";
  struct Caso {
    const char* nome;
    std::string amostra;
    std::optional<std::string> rotulo;
    bool parcial;
    const char* esperado;
  } casos[] = {
      {"vazio", "", std::nullopt, false, "UTF-8"},
      {"ascii", "a;b\n1;2\n", std::nullopt, false, "UTF-8"},
      {"utf-8 acentuado", "S\xC3\xA3o Jos\xC3\xA9\n", std::nullopt, false, "UTF-8"},
      {"bom utf-8",
       "\xEF\xBB\xBF"
       "abc",
       std::nullopt, false, "UTF-8"},
      {"bom utf-16le",
       "\xFF\xFE"
       "a\0"s,
       std::nullopt, false, "UTF-16LE"},
      {"bom utf-16be", "\xFE\xFF\0a"s, std::nullopt, false, "UTF-16BE"},
      {"rotulo vence o bom",
       "\xEF\xBB\xBF"
       "abc",
       " windows-1252 ", false, "windows-1252"},
      {"rotulo desconhecido cai no bom",
       "\xFF\xFE"
       "a\0"s,
       "nada", false, "UTF-16LE"},
      {"rotulo vence o conteudo", "abc", "ISO-8859-1", false, "windows-1252"},
      {"portugues em windows-1252", cp1252, std::nullopt, false, "windows-1252"},
      {"russo em windows-1251", russo, std::nullopt, false, "windows-1251"},
      {"utf-8 cortado no fim da amostra", "abc " + utf8Cortado, std::nullopt, true, "UTF-8"},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nome);
    std::optional<std::string_view> rotulo;
    if (c.rotulo) rotulo = *c.rotulo;
    EXPECT_EQ(escolherEncoding(c.amostra, rotulo, c.parcial), c.esperado);
  }
  // The same cut bytes as a whole file are not valid UTF-8.
  EXPECT_NE(escolherEncoding("abc " + utf8Cortado, std::nullopt, false), "UTF-8");
}

TEST(Decodificar, CasosPorEncoding) {
  const std::string fffd = "\xEF\xBF\xBD";
  struct Caso {
    const char* nome;
    std::string bytes;
    const char* encoding;
    std::string esperado;
  } casos[] = {
      {"utf-8 valido", "S\xC3\xA3o \xF0\x9F\x98\x80", "UTF-8", "S\xC3\xA3o \xF0\x9F\x98\x80"},
      {"utf-8 byte solto", "a\xC3(b", "UTF-8", "a" + fffd + "(b"},
      {"utf-8 sequencia incompleta no fim", "a\xE2\x82", "UTF-8", "a" + fffd},
      {"utf-8 surrogate codificado", "\xED\xA0\x80", "UTF-8", fffd + fffd + fffd},
      {"utf-8 forma longa", "\xC0\xAF", "UTF-8", fffd + fffd},
      {"utf-8 acima de U+10FFFF", "\xF4\x90\x80\x80", "UTF-8", fffd + fffd + fffd + fffd},
      {"windows-1252 letras", "Jo\xE3o \x80 \x93x\x94", "windows-1252",
       "Jo\xC3\xA3o \xE2\x82\xAC \xE2\x80\x9Cx\xE2\x80\x9D"},
      {"windows-1252 bytes sem caractere", "\x81\x9D", "windows-1252", "\xC2\x81\xC2\x9D"},
      {"bom utf-8 vence o encoding",
       "\xEF\xBB\xBF"
       "S\xC3\xA3o",
       "windows-1252", "S\xC3\xA3o"},
      {"bom utf-16le vence o encoding",
       "\xFF\xFE"
       "a\0\xE3\0"s,
       "UTF-8", "a\xC3\xA3"},
      {"bom utf-16be", "\xFE\xFF\0a\0\xE3"s, "windows-1252", "a\xC3\xA3"},
      {"feff repetido depois do bom", "\xEF\xBB\xBF\xEF\xBB\xBFx", "UTF-8", "x"},
      {"feff no inicio sem bom em utf-16le", "\xFF\xFE\xFF\xFEx\0"s, "UTF-16LE", "x"},
      {"utf-16le par de surrogates", "=\xD8\0\xDE"s, "UTF-16LE", "\xF0\x9F\x98\x80"},
      {"utf-16le surrogate solto",
       "=\xD8"
       "a\0"s,
       "UTF-16LE", fffd + "a"},
      {"utf-16le byte impar no fim", "a\0b"s, "UTF-16LE", "a" + fffd},
      {"utf-16be", "\0S\0\xE3\0o"s, "UTF-16BE", "S\xC3\xA3o"},
      {"iso-8859-2", "\xB1\xE6", "ISO-8859-2", "\xC4\x85\xC4\x87"},
      {"iso-8859-15 euro", "\xA4", "ISO-8859-15", "\xE2\x82\xAC"},
      {"iso-8859-16", "\xA4\xAA", "ISO-8859-16", "\xE2\x82\xAC\xC8\x98"},
      {"windows-1251", "\xCF\xF0\xE8", "windows-1251", "\xD0\x9F\xD1\x80\xD0\xB8"},
      {"shift_jis", "\x82\xA0", "Shift_JIS", "\xE3\x81\x82"},
      {"gbk", "\xC4\xE3", "GBK", "\xE4\xBD\xA0"},
      {"x-user-defined", "a\x80", "x-user-defined", "a\xEF\x9E\x80"},
      {"replacement", "abc", "replacement", fffd},
      {"replacement vazio", "", "replacement", ""},
      {"encoding desconhecido le como windows-1252", "\xE9", "inexistente", "\xC3\xA9"},
      {"vazio", "", "UTF-16LE", ""},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nome);
    EXPECT_EQ(decodificar(c.bytes, c.encoding), c.esperado);
  }
}

// The hand-written windows-1252 path must agree with ICU's table wherever ICU maps a byte.
TEST(Decodificar, Windows1252ConcordaComIcu) {
  UErrorCode e = U_ZERO_ERROR;
  UConverter* icu = ucnv_open("windows-1252", &e);
  ASSERT_TRUE(U_SUCCESS(e));
  for (int b = 1; b < 256; ++b) {
    if (b == 0x81 || b == 0x8D || b == 0x8F || b == 0x90 || b == 0x9D) continue;
    const char byte = static_cast<char>(b);
    UChar u[4];
    e = U_ZERO_ERROR;
    const int32_t n = ucnv_toUChars(icu, u, 4, &byte, 1, &e);
    ASSERT_EQ(n, 1);
    std::string esperado;
    const char32_t c = u[0];
    if (c < 0x80) {
      esperado = std::string(1, static_cast<char>(c));
    } else if (c < 0x800) {
      esperado = {static_cast<char>(0xC0 | (c >> 6)), static_cast<char>(0x80 | (c & 0x3F))};
    } else {
      esperado = {static_cast<char>(0xE0 | (c >> 12)), static_cast<char>(0x80 | ((c >> 6) & 0x3F)),
                  static_cast<char>(0x80 | (c & 0x3F))};
    }
    EXPECT_EQ(decodificar(std::string(1, byte), "windows-1252"), esperado) << "byte " << b;
  }
  ucnv_close(icu);
}

TEST(Decodificar, SempreDaUtf8ValidoParaBytesQuaisquer) {
  std::string lixo;
  unsigned x = 12345;
  for (int i = 0; i < 20000; ++i) {
    x = x * 1103515245u + 12345u;
    lixo.push_back(static_cast<char>(x >> 16));
  }
  for (const char* enc : {"UTF-8", "UTF-16LE", "UTF-16BE", "windows-1252", "Shift_JIS", "EUC-KR", "Big5",
                          "gb18030", "ISO-2022-JP", "EUC-JP", "IBM866", "KOI8-U"}) {
    SCOPED_TRACE(enc);
    const std::string t = decodificar(lixo, enc);
    EXPECT_EQ(utf8Tolerante(t), t);
  }
}

TEST(QuebraDeLinha, UnidadeDoEncoding) {
  EXPECT_EQ(quebraDeLinha("UTF-8"), "\n");
  EXPECT_EQ(quebraDeLinha("windows-1252"), "\n");
  EXPECT_EQ(quebraDeLinha("UTF-16LE"), "\n\0"s);
  EXPECT_EQ(quebraDeLinha("UTF-16BE"), "\0\n"s);
}

TEST(TemBom, TresMarcas) {
  EXPECT_TRUE(temBom("\xEF\xBB\xBFx"));
  EXPECT_TRUE(temBom("\xFF\xFE"));
  EXPECT_TRUE(temBom("\xFE\xFF"));
  EXPECT_FALSE(temBom("\xEF\xBB"));
  EXPECT_FALSE(temBom(""));
}

}  // namespace
}  // namespace quarvo::host
