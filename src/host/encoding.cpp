/*
 * Turns bytes in the encodings of the WHATWG standard into UTF-8 and picks the encoding when the
 * caller has no usable label. The choice tries a label, a byte-order mark, strict UTF-8 and then
 * uchardet, and yields a canonical name. Decoding dispatches on that exact name to the UTF-8
 * repairer, to a prebuilt table for a single-byte set, or to an ICU converter, with windows-1252
 * as the last resort. The lookup tables are built on first use and then just read, while ICU
 * converters carry state and so are cached per thread.
 */
#include "host/encoding.h"

#include <uchardet/uchardet.h>
#include <unicode/ucnv.h>
#include <unicode/ucnv_cb.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdint>
#include <memory>
#include <unordered_map>

#include "nucleo/comum/texto.h"

namespace quarvo::host {

namespace {

// Every label of the WHATWG Encoding Standard, with the encoding it names.
struct Rotulo {
  // Held in lower case, because encodingPorRotulo folds its key to lower case before the lookup;
  // an entry with a capital would not be found.
  const char* rotulo;
  // Spelled in the exact case that decodificarSemBom and nomeIcu compare against. A name that
  // neither knows would decode as windows-1252 with no error.
  const char* nome;
};

// Several labels deliberately name a different, wider encoding: "iso-8859-1" and "ascii" give
// windows-1252, and "gb2312" gives GBK. A caller therefore gets back the canonical name, which may
// not resemble the label it passed.
constexpr Rotulo kRotulos[] = {
    // The Encoding
    {"unicode-1-1-utf-8", "UTF-8"},
    {"unicode11utf8", "UTF-8"},
    {"unicode20utf8", "UTF-8"},
    {"utf-8", "UTF-8"},
    {"utf8", "UTF-8"},
    {"x-unicode20utf8", "UTF-8"},
    // Legacy single-byte encodings
    {"866", "IBM866"},
    {"cp866", "IBM866"},
    {"csibm866", "IBM866"},
    {"ibm866", "IBM866"},
    {"csisolatin2", "ISO-8859-2"},
    {"iso-8859-2", "ISO-8859-2"},
    {"iso-ir-101", "ISO-8859-2"},
    {"iso8859-2", "ISO-8859-2"},
    {"iso88592", "ISO-8859-2"},
    {"iso_8859-2", "ISO-8859-2"},
    {"iso_8859-2:1987", "ISO-8859-2"},
    {"l2", "ISO-8859-2"},
    {"latin2", "ISO-8859-2"},
    {"csisolatin3", "ISO-8859-3"},
    {"iso-8859-3", "ISO-8859-3"},
    {"iso-ir-109", "ISO-8859-3"},
    {"iso8859-3", "ISO-8859-3"},
    {"iso88593", "ISO-8859-3"},
    {"iso_8859-3", "ISO-8859-3"},
    {"iso_8859-3:1988", "ISO-8859-3"},
    {"l3", "ISO-8859-3"},
    {"latin3", "ISO-8859-3"},
    {"csisolatin4", "ISO-8859-4"},
    {"iso-8859-4", "ISO-8859-4"},
    {"iso-ir-110", "ISO-8859-4"},
    {"iso8859-4", "ISO-8859-4"},
    {"iso88594", "ISO-8859-4"},
    {"iso_8859-4", "ISO-8859-4"},
    {"iso_8859-4:1988", "ISO-8859-4"},
    {"l4", "ISO-8859-4"},
    {"latin4", "ISO-8859-4"},
    {"csisolatincyrillic", "ISO-8859-5"},
    {"cyrillic", "ISO-8859-5"},
    {"iso-8859-5", "ISO-8859-5"},
    {"iso-ir-144", "ISO-8859-5"},
    {"iso8859-5", "ISO-8859-5"},
    {"iso88595", "ISO-8859-5"},
    {"iso_8859-5", "ISO-8859-5"},
    {"iso_8859-5:1988", "ISO-8859-5"},
    {"arabic", "ISO-8859-6"},
    {"asmo-708", "ISO-8859-6"},
    {"csiso88596e", "ISO-8859-6"},
    {"csiso88596i", "ISO-8859-6"},
    {"csisolatinarabic", "ISO-8859-6"},
    {"ecma-114", "ISO-8859-6"},
    {"iso-8859-6", "ISO-8859-6"},
    {"iso-8859-6-e", "ISO-8859-6"},
    {"iso-8859-6-i", "ISO-8859-6"},
    {"iso-ir-127", "ISO-8859-6"},
    {"iso8859-6", "ISO-8859-6"},
    {"iso88596", "ISO-8859-6"},
    {"iso_8859-6", "ISO-8859-6"},
    {"iso_8859-6:1987", "ISO-8859-6"},
    {"csisolatingreek", "ISO-8859-7"},
    {"ecma-118", "ISO-8859-7"},
    {"elot_928", "ISO-8859-7"},
    {"greek", "ISO-8859-7"},
    {"greek8", "ISO-8859-7"},
    {"iso-8859-7", "ISO-8859-7"},
    {"iso-ir-126", "ISO-8859-7"},
    {"iso8859-7", "ISO-8859-7"},
    {"iso88597", "ISO-8859-7"},
    {"iso_8859-7", "ISO-8859-7"},
    {"iso_8859-7:1987", "ISO-8859-7"},
    {"sun_eu_greek", "ISO-8859-7"},
    {"csiso88598e", "ISO-8859-8"},
    {"csisolatinhebrew", "ISO-8859-8"},
    {"hebrew", "ISO-8859-8"},
    {"iso-8859-8", "ISO-8859-8"},
    {"iso-8859-8-e", "ISO-8859-8"},
    {"iso-ir-138", "ISO-8859-8"},
    {"iso8859-8", "ISO-8859-8"},
    {"iso88598", "ISO-8859-8"},
    {"iso_8859-8", "ISO-8859-8"},
    {"iso_8859-8:1988", "ISO-8859-8"},
    {"visual", "ISO-8859-8"},
    {"csiso88598i", "ISO-8859-8-I"},
    {"iso-8859-8-i", "ISO-8859-8-I"},
    {"logical", "ISO-8859-8-I"},
    {"csisolatin6", "ISO-8859-10"},
    {"iso-8859-10", "ISO-8859-10"},
    {"iso-ir-157", "ISO-8859-10"},
    {"iso8859-10", "ISO-8859-10"},
    {"iso885910", "ISO-8859-10"},
    {"l6", "ISO-8859-10"},
    {"latin6", "ISO-8859-10"},
    {"iso-8859-13", "ISO-8859-13"},
    {"iso8859-13", "ISO-8859-13"},
    {"iso885913", "ISO-8859-13"},
    {"iso-8859-14", "ISO-8859-14"},
    {"iso8859-14", "ISO-8859-14"},
    {"iso885914", "ISO-8859-14"},
    {"csisolatin9", "ISO-8859-15"},
    {"iso-8859-15", "ISO-8859-15"},
    {"iso8859-15", "ISO-8859-15"},
    {"iso885915", "ISO-8859-15"},
    {"iso_8859-15", "ISO-8859-15"},
    {"l9", "ISO-8859-15"},
    {"iso-8859-16", "ISO-8859-16"},
    {"cskoi8r", "KOI8-R"},
    {"koi", "KOI8-R"},
    {"koi8", "KOI8-R"},
    {"koi8-r", "KOI8-R"},
    {"koi8_r", "KOI8-R"},
    {"koi8-ru", "KOI8-U"},
    {"koi8-u", "KOI8-U"},
    {"csmacintosh", "macintosh"},
    {"mac", "macintosh"},
    {"macintosh", "macintosh"},
    {"x-mac-roman", "macintosh"},
    {"dos-874", "windows-874"},
    {"iso-8859-11", "windows-874"},
    {"iso8859-11", "windows-874"},
    {"iso885911", "windows-874"},
    {"tis-620", "windows-874"},
    {"windows-874", "windows-874"},
    {"cp1250", "windows-1250"},
    {"windows-1250", "windows-1250"},
    {"x-cp1250", "windows-1250"},
    {"cp1251", "windows-1251"},
    {"windows-1251", "windows-1251"},
    {"x-cp1251", "windows-1251"},
    {"ansi_x3.4-1968", "windows-1252"},
    {"ascii", "windows-1252"},
    {"cp1252", "windows-1252"},
    {"cp819", "windows-1252"},
    {"csisolatin1", "windows-1252"},
    {"ibm819", "windows-1252"},
    {"iso-8859-1", "windows-1252"},
    {"iso-ir-100", "windows-1252"},
    {"iso8859-1", "windows-1252"},
    {"iso88591", "windows-1252"},
    {"iso_8859-1", "windows-1252"},
    {"iso_8859-1:1987", "windows-1252"},
    {"l1", "windows-1252"},
    {"latin1", "windows-1252"},
    {"us-ascii", "windows-1252"},
    {"windows-1252", "windows-1252"},
    {"x-cp1252", "windows-1252"},
    {"cp1253", "windows-1253"},
    {"windows-1253", "windows-1253"},
    {"x-cp1253", "windows-1253"},
    {"cp1254", "windows-1254"},
    {"csisolatin5", "windows-1254"},
    {"iso-8859-9", "windows-1254"},
    {"iso-ir-148", "windows-1254"},
    {"iso8859-9", "windows-1254"},
    {"iso88599", "windows-1254"},
    {"iso_8859-9", "windows-1254"},
    {"iso_8859-9:1989", "windows-1254"},
    {"l5", "windows-1254"},
    {"latin5", "windows-1254"},
    {"windows-1254", "windows-1254"},
    {"x-cp1254", "windows-1254"},
    {"cp1255", "windows-1255"},
    {"windows-1255", "windows-1255"},
    {"x-cp1255", "windows-1255"},
    {"cp1256", "windows-1256"},
    {"windows-1256", "windows-1256"},
    {"x-cp1256", "windows-1256"},
    {"cp1257", "windows-1257"},
    {"windows-1257", "windows-1257"},
    {"x-cp1257", "windows-1257"},
    {"cp1258", "windows-1258"},
    {"windows-1258", "windows-1258"},
    {"x-cp1258", "windows-1258"},
    {"x-mac-cyrillic", "x-mac-cyrillic"},
    {"x-mac-ukrainian", "x-mac-cyrillic"},
    // Legacy multi-byte Chinese (simplified) encodings
    {"chinese", "GBK"},
    {"csgb2312", "GBK"},
    {"csiso58gb231280", "GBK"},
    {"gb2312", "GBK"},
    {"gb_2312", "GBK"},
    {"gb_2312-80", "GBK"},
    {"gbk", "GBK"},
    {"iso-ir-58", "GBK"},
    {"x-gbk", "GBK"},
    {"gb18030", "gb18030"},
    // Legacy multi-byte Chinese (traditional) encodings
    {"big5", "Big5"},
    {"big5-hkscs", "Big5"},
    {"cn-big5", "Big5"},
    {"csbig5", "Big5"},
    {"x-x-big5", "Big5"},
    // Legacy multi-byte Japanese encodings
    {"cseucpkdfmtjapanese", "EUC-JP"},
    {"euc-jp", "EUC-JP"},
    {"x-euc-jp", "EUC-JP"},
    {"csiso2022jp", "ISO-2022-JP"},
    {"iso-2022-jp", "ISO-2022-JP"},
    {"csshiftjis", "Shift_JIS"},
    {"ms932", "Shift_JIS"},
    {"ms_kanji", "Shift_JIS"},
    {"shift-jis", "Shift_JIS"},
    {"shift_jis", "Shift_JIS"},
    {"sjis", "Shift_JIS"},
    {"windows-31j", "Shift_JIS"},
    {"x-sjis", "Shift_JIS"},
    // Legacy multi-byte Korean encodings
    {"cseuckr", "EUC-KR"},
    {"csksc56011987", "EUC-KR"},
    {"euc-kr", "EUC-KR"},
    {"iso-ir-149", "EUC-KR"},
    {"korean", "EUC-KR"},
    {"ks_c_5601-1987", "EUC-KR"},
    {"ks_c_5601-1989", "EUC-KR"},
    {"ksc5601", "EUC-KR"},
    {"ksc_5601", "EUC-KR"},
    {"windows-949", "EUC-KR"},
    // Legacy miscellaneous encodings
    {"csiso2022kr", "replacement"},
    {"hz-gb-2312", "replacement"},
    {"iso-2022-cn", "replacement"},
    {"iso-2022-cn-ext", "replacement"},
    {"iso-2022-kr", "replacement"},
    {"replacement", "replacement"},
    {"unicodefffe", "UTF-16BE"},
    {"utf-16be", "UTF-16BE"},
    {"csunicode", "UTF-16LE"},
    {"iso-10646-ucs-2", "UTF-16LE"},
    {"ucs-2", "UTF-16LE"},
    {"unicode", "UTF-16LE"},
    {"unicodefeff", "UTF-16LE"},
    {"utf-16", "UTF-16LE"},
    {"utf-16le", "UTF-16LE"},
    {"x-user-defined", "x-user-defined"},
};

// The map's keys and values are views into the string literals of kRotulos, which live as long as
// the program, so nothing is copied. Initialization of the local static is thread-safe, and the
// map is not changed after it.
const std::unordered_map<std::string_view, std::string_view>& tabelaRotulos() {
  static const auto tabela = [] {
    std::unordered_map<std::string_view, std::string_view> t;
    t.reserve(std::size(kRotulos));
    // emplace keeps the first entry if a label is listed twice; a later one would be ignored
    // silently.
    for (const auto& r : kRotulos) t.emplace(r.rotulo, r.nome);
    return t;
  }();
  return tabela;
}

// Five fixed characters instead of std::isspace, which depends on the locale and also accepts the
// vertical tab.
bool ehBrancoAscii(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f';
}

// ---- UTF-8 ------------------------------------------------------------------------------

using comum::anexarUtf8;
using comum::primeiroErroUtf8;

// U+FFFD as its three UTF-8 bytes, ready to append.
constexpr std::string_view kSubstituto = "\xEF\xBF\xBD";

// WHATWG UTF-8 decoding: each maximal ill-formed subpart becomes one U+FFFD.
std::string decodificarUtf8(std::string_view s) {
  // The result is the offset of the first ill-formed byte, or the size when there is none, so
  // valid and empty input leaves here after one scan and one copy.
  std::size_t erro = primeiroErroUtf8(s);
  if (erro == s.size()) return std::string(s);
  std::string out;
  // A replacement takes three bytes and stands for at least one, so each adds at most two; 16
  // spare bytes cover eight errors before the string has to grow.
  out.reserve(s.size() + 16);
  const std::size_t n = s.size();
  std::size_t i = 0;
  // Each pass copies a valid run, then replaces one bad piece. For the bytes 61 FF 62 the first
  // pass appends "a", finds the error at 1, appends U+FFFD and moves to 2; the second finds no
  // error up to 3, appends "b" and stops. Progress relies on the bad piece being at least one byte
  // long.
  while (i < n) {
    const std::size_t inicio = i;
    // The scan sees a substring, so its answer is relative to i and has to be shifted back to an
    // offset in s.
    erro = i + primeiroErroUtf8(s.substr(i));
    out.append(s.data() + inicio, erro - inicio);
    if (erro >= n) break;
    i = erro + comum::subparteMalFormadaUtf8(s.substr(erro));
    out.append(kSubstituto);
  }
  return out;
}

// ---- Single-byte tables written here (the rest goes through ICU) ------------------------

// windows-1252 as the Encoding Standard indexes it: 0x80-0x9F are the Windows characters,
// with the five unassigned bytes passing through as C1 controls; 0xA0-0xFF are Latin-1.
constexpr char16_t kWindows1252Alto[32] = {0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                           0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
                                           0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                           0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

// ISO-8859-16 from 0xA0 (0x80-0x9F are the C1 controls). ICU's data leaves it out.
constexpr char16_t kIso885916Alto[96] = {
    0x00A0, 0x0104, 0x0105, 0x0141, 0x20AC, 0x201E, 0x0160, 0x00A7, 0x0161, 0x00A9, 0x0218, 0x00AB,
    0x0179, 0x00AD, 0x017A, 0x017B, 0x00B0, 0x00B1, 0x010C, 0x0142, 0x017D, 0x201D, 0x00B6, 0x00B7,
    0x017E, 0x010D, 0x0219, 0x00BB, 0x0152, 0x0153, 0x0178, 0x017C, 0x00C0, 0x00C1, 0x00C2, 0x0102,
    0x00C4, 0x0106, 0x00C6, 0x00C7, 0x00C8, 0x00C9, 0x00CA, 0x00CB, 0x00CC, 0x00CD, 0x00CE, 0x00CF,
    0x0110, 0x0143, 0x00D2, 0x00D3, 0x00D4, 0x0150, 0x00D6, 0x015A, 0x0170, 0x00D9, 0x00DA, 0x00DB,
    0x00DC, 0x0118, 0x021A, 0x00DF, 0x00E0, 0x00E1, 0x00E2, 0x0103, 0x00E4, 0x0107, 0x00E6, 0x00E7,
    0x00E8, 0x00E9, 0x00EA, 0x00EB, 0x00EC, 0x00ED, 0x00EE, 0x00EF, 0x0111, 0x0144, 0x00F2, 0x00F3,
    0x00F4, 0x0151, 0x00F6, 0x015B, 0x0171, 0x00F9, 0x00FA, 0x00FB, 0x00FC, 0x0119, 0x021B, 0x00FF};

// The UTF-8 form of every byte 0x80-0xFF of a single-byte encoding, built once.
struct TabelaByteUnico {
  // Indexed by the byte minus 0x80. Four bytes hold the longest UTF-8 character; the entries have
  // no terminator, so they must be read together with tamanho. In windows-1252, byte 0x80 is entry
  // 0: U+20AC, stored as E2 82 AC with length 3.
  std::array<std::array<char, 4>, 128> utf8{};
  std::array<std::uint8_t, 128> tamanho{};
  // The callable receives the byte value itself, 0x80 to 0xFF, not the table index, and returns
  // the code point for it.
  template <typename F>
  explicit TabelaByteUnico(F caractere) {
    for (int b = 0; b < 128; ++b) {
      std::string t;
      anexarUtf8(t, caractere(0x80 + b));
      tamanho[b] = static_cast<std::uint8_t>(t.size());
      std::copy(t.begin(), t.end(), utf8[b].begin());
    }
  }
};

// From 0xA0 up the byte is its own code point, so 0xE9 gives U+00E9; below that the 32-entry table
// decides, as with 0x93, entry 19, which gives U+201C.
const TabelaByteUnico& tabelaWindows1252() {
  static const TabelaByteUnico t([](int b) -> char32_t { return b < 0xA0 ? kWindows1252Alto[b - 0x80] : b; });
  return t;
}
// The reverse split of windows-1252: bytes below 0xA0 stand for themselves and the table covers
// the rest. Byte 0xA4 is entry 4, U+20AC.
const TabelaByteUnico& tabelaIso885916() {
  static const TabelaByteUnico t([](int b) -> char32_t { return b < 0xA0 ? b : kIso885916Alto[b - 0xA0]; });
  return t;
}
// Maps 0x80-0xFF onto the private-use range U+F780-U+F7FF, so each high byte keeps a distinct
// character and can be recovered from the text.
const TabelaByteUnico& tabelaUsuario() {
  static const TabelaByteUnico t([](int b) -> char32_t { return 0xF780 + (b - 0x80); });
  return t;
}

// Copies ASCII runs whole and looks up the high bytes one by one. Each byte has an entry in the
// table, so there is no failure path.
std::string decodificarByteUnico(std::string_view s, const TabelaByteUnico& t) {
  std::string out;
  // A guess for mostly ASCII text, not a limit: a high byte grows to two or three bytes, and the
  // string reallocates if there are many.
  out.reserve(s.size() + s.size() / 4);
  const auto* p = reinterpret_cast<const unsigned char*>(s.data());
  const std::size_t n = s.size();
  std::size_t i = 0;
  while (i < n) {
    const std::size_t j = comum::fimAscii(s, i);
    out.append(s.data() + i, j - i);
    if (j >= n) break;
    // fimAscii stopped here, so the byte is at least 0x80 and k lies in 0-127. The unsigned
    // pointer matters: through a signed char the subtraction would go negative and become a huge
    // index.
    const std::size_t k = p[j] - 0x80;
    out.append(t.utf8[k].data(), t.tamanho[k]);
    i = j + 1;
  }
  return out;
}

// ---- ICU ----------------------------------------------------------------------------------

// ICU's name for each canonical name it decodes.
const char* nomeIcu(std::string_view nome) {
  // Keys are canonical names, matched by exact case. UTF-8, windows-1252, ISO-8859-16,
  // x-user-defined and replacement are absent because decodificarSemBom handles them before asking
  // here. ISO-8859-8-I shares the converter of ISO-8859-8, since the two differ in text direction
  // and not in what the bytes mean.
  static const std::unordered_map<std::string_view, const char*> mapa = {
      {"IBM866", "ibm-866"},
      {"ISO-8859-2", "ISO-8859-2"},
      {"ISO-8859-3", "ISO-8859-3"},
      {"ISO-8859-4", "ISO-8859-4"},
      {"ISO-8859-5", "ISO-8859-5"},
      {"ISO-8859-6", "ISO-8859-6"},
      {"ISO-8859-7", "ISO-8859-7"},
      {"ISO-8859-8", "ISO-8859-8"},
      {"ISO-8859-8-I", "ISO-8859-8"},
      {"ISO-8859-10", "ISO-8859-10"},
      {"ISO-8859-13", "ISO-8859-13"},
      {"ISO-8859-14", "ISO-8859-14"},
      {"ISO-8859-15", "ISO-8859-15"},
      {"KOI8-R", "KOI8-R"},
      {"KOI8-U", "ibm-1168_P100-2002"},
      {"macintosh", "macintosh"},
      {"windows-874", "windows-874"},
      {"windows-1250", "windows-1250"},
      {"windows-1251", "windows-1251"},
      {"windows-1253", "windows-1253"},
      {"windows-1254", "windows-1254"},
      {"windows-1255", "windows-1255"},
      {"windows-1256", "windows-1256"},
      {"windows-1257", "windows-1257"},
      {"windows-1258", "windows-1258"},
      {"x-mac-cyrillic", "x-mac-cyrillic"},
      // The standard's GBK decoder is its gb18030 decoder.
      {"GBK", "gb18030"},
      {"gb18030", "gb18030"},
      // The standard's Big5 is Big5-HKSCS; EUC-KR is windows-949; Shift_JIS is windows-31j.
      {"Big5", "ibm-1375_P100-2008"},
      {"EUC-JP", "EUC-JP"},
      {"ISO-2022-JP", "ISO_2022,locale=ja,version=0"},
      {"Shift_JIS", "windows-31j"},
      {"EUC-KR", "windows-949"},
      {"UTF-16LE", "UTF-16LE"},
      {"UTF-16BE", "UTF-16BE"},
  };
  const auto it = mapa.find(nome);
  return it == mapa.end() ? nullptr : it->second;
}

// Every ill-formed or unmappable sequence becomes U+FFFD (ICU would give U+001A for some
// single-byte code pages).
void substituirPorFffd(const void*, UConverterToUnicodeArgs* args, const char*, int32_t,
                       UConverterCallbackReason motivo, UErrorCode* erro) {
  // Reasons above this one are notices that the converter is being reset, closed or cloned; there
  // is no bad input then, and writing a character would be wrong.
  if (motivo > UCNV_IRREGULAR) return;
  *erro = U_ZERO_ERROR;
  // The error had to be cleared first: ICU calls return at once when handed a failure code, so the
  // write below would do nothing and the conversion would stop at this sequence.
  static const UChar kFffd = 0xFFFD;
  ucnv_cbToUWriteUChars(args, &kFffd, 1, 0, erro);
}

// Lets the cache own its converters, so they are closed when an entry or the whole thread's map is
// destroyed.
struct FecharConversor {
  void operator()(UConverter* c) const { ucnv_close(c); }
};

// One converter per encoding per thread, reused: lines are decoded one at a time.
UConverter* conversor(const char* nome) {
  // A converter holds the state of the conversion in progress, so threads must not share one. The
  // cache keeps ownership: callers must not close the pointer, and a second request for the same
  // name on this thread returns the same converter, reset.
  thread_local std::unordered_map<std::string, std::unique_ptr<UConverter, FecharConversor>> cache;
  auto it = cache.find(nome);
  if (it != cache.end()) {
    // Drops what an earlier conversion may have left, such as the ISO-2022-JP escape mode or half
    // a character, which would otherwise leak into this text.
    ucnv_reset(it->second.get());
    return it->second.get();
  }
  UErrorCode e = U_ZERO_ERROR;
  UConverter* c = ucnv_open(nome, &e);
  // A failed open is not cached, so a later call tries again; decodificarIcu answers the null with
  // windows-1252.
  if (U_FAILURE(e) || !c) return nullptr;
  ucnv_setToUCallBack(c, substituirPorFffd, nullptr, nullptr, nullptr, &e);
  // The map owns the converter from here on. The raw pointer stays valid when the map grows,
  // because only the owning handle is stored in it.
  cache.emplace(nome, std::unique_ptr<UConverter, FecharConversor>(c));
  return c;
}

// Appends UTF-16 code units as UTF-8; a high surrogate at the end waits in `pendente` for the
// next block. Lone surrogates become U+FFFD.
void anexarUtf16(std::string& out, const UChar* u, std::size_t n, char16_t& pendente) {
  // pendente is 0 when nothing waits, which cannot be confused with a high surrogate. For D83D
  // DE00 the first unit is stored, and the second gives 0x10000 + (0x3D << 10) + 0x200 = U+1F600.
  for (std::size_t i = 0; i < n; ++i) {
    const char16_t c = u[i];
    if (pendente) {
      if (c >= 0xDC00 && c <= 0xDFFF) {
        anexarUtf8(out, 0x10000 + ((static_cast<char32_t>(pendente) - 0xD800) << 10) + (c - 0xDC00));
        pendente = 0;
        continue;
      }
      // The waiting high surrogate had no partner. It is replaced, but the current unit is not
      // consumed and goes on to the tests below, so D83D 0041 gives U+FFFD and then "A".
      out.append(kSubstituto);
      pendente = 0;
    }
    if (c >= 0xD800 && c <= 0xDBFF) {
      pendente = c;
    } else if (c >= 0xDC00 && c <= 0xDFFF) {
      out.append(kSubstituto);
    } else {
      anexarUtf8(out, c);
    }
  }
}

// Converts through UTF-16 in blocks of 16384 units, so the input size does not affect the stack.
// ICU advances origem itself, and each further pass resumes where the last one stopped.
std::string decodificarIcu(std::string_view s, const char* nome) {
  UConverter* c = conversor(nome);
  if (!c) return decodificarByteUnico(s, tabelaWindows1252());
  std::string out;
  out.reserve(s.size() + s.size() / 2);
  constexpr std::size_t kBloco = 16384;
  UChar buf[kBloco];
  const char* origem = s.data();
  const char* fim = s.data() + s.size();
  char16_t pendente = 0;
  UErrorCode e;
  do {
    // Must be cleared on each pass: the overflow code from the previous block counts as a failure,
    // and ICU would return without converting anything.
    e = U_ZERO_ERROR;
    UChar* alvo = buf;
    // The flush flag is true because the whole input is present. A character cut off at the end is
    // then reported to substituirPorFffd instead of being held back for more bytes.
    ucnv_toUnicode(c, &alvo, buf + kBloco, &origem, fim, nullptr, true, &e);
    anexarUtf16(out, buf, static_cast<std::size_t>(alvo - buf), pendente);
  } while (e == U_BUFFER_OVERFLOW_ERROR);
  // A high surrogate still waiting after the last block can no longer be completed.
  if (pendente) out.append(kSubstituto);
  return out;
}

// Expects a canonical name, not a label: "utf-8" in lower case matches nothing here or in nomeIcu
// and would be read as windows-1252. Labels must go through encodingPorRotulo first.
std::string decodificarSemBom(std::string_view s, std::string_view enc) {
  if (enc == "UTF-8") return decodificarUtf8(s);
  if (enc == "windows-1252") return decodificarByteUnico(s, tabelaWindows1252());
  if (enc == "ISO-8859-16") return decodificarByteUnico(s, tabelaIso885916());
  if (enc == "x-user-defined") return decodificarByteUnico(s, tabelaUsuario());
  // The replacement encoding turns any non-empty input into a single U+FFFD.
  if (enc == "replacement") return s.empty() ? std::string() : std::string(kSubstituto);
  if (const char* nome = nomeIcu(enc)) return decodificarIcu(s, nome);
  return decodificarByteUnico(s, tabelaWindows1252());
}

// uchardet's names go through the label table; the few it spells its own way are mapped
// here. Anything the standard does not know, or that would decode to nothing (the
// replacement encoding), reads as windows-1252.
std::string encodingDoPalpite(const char* palpite) {
  // A null guess becomes an empty key, which encodingPorRotulo rejects, so it ends as
  // windows-1252.
  std::string p = palpite ? palpite : "";
  std::transform(p.begin(), p.end(), p.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  if (p == "uhc") return "EUC-KR";
  if (p == "mac-cyrillic") return "x-mac-cyrillic";
  const auto nome = encodingPorRotulo(p);
  // A guess of UTF-8 is refused because escolherEncoding asks for a guess only after the sample
  // has failed the UTF-8 check.
  if (!nome || *nome == "UTF-8" || *nome == "replacement") return "windows-1252";
  return *nome;
}

std::string palpiteEstatistico(std::string_view amostra) {
  uchardet_t u = uchardet_new();
  if (!u) return "windows-1252";
  std::string nome;
  if (uchardet_handle_data(u, amostra.data(), amostra.size()) == 0) {
    // Tells the detector that the input is complete, which must come before its charset is read.
    uchardet_data_end(u);
    // The charset string belongs to the detector, so it is turned into a std::string of our own
    // before uchardet_delete.
    nome = encodingDoPalpite(uchardet_get_charset(u));
  } else {
    nome = "windows-1252";
  }
  uchardet_delete(u);
  return nome;
}

}  // namespace

std::optional<std::string> encodingPorRotulo(std::string_view rotulo) {
  while (!rotulo.empty() && ehBrancoAscii(rotulo.front())) rotulo.remove_prefix(1);
  while (!rotulo.empty() && ehBrancoAscii(rotulo.back())) rotulo.remove_suffix(1);
  // The length is checked after trimming. No label in the table comes near 64 characters, so
  // longer input is turned away before it is copied.
  if (rotulo.empty() || rotulo.size() > 64) return std::nullopt;
  // A copy, because the caller's view cannot be modified. For " Latin1\n" the key becomes
  // "latin1", which yields "windows-1252".
  std::string chave(rotulo);
  for (char& c : chave)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  const auto& t = tabelaRotulos();
  const auto it = t.find(chave);
  if (it == t.end()) return std::nullopt;
  return std::string(it->second);
}

// The size tests come first so that short input is not read past its end. Without a mark *tamanho
// is left untouched, so a caller must give it a starting value, as decodificar does with 0.
std::optional<std::string> encodingDoBom(std::string_view b, std::size_t* tamanho) {
  if (b.size() >= 3 && b[0] == '\xEF' && b[1] == '\xBB' && b[2] == '\xBF') {
    if (tamanho) *tamanho = 3;
    return "UTF-8";
  }
  if (b.size() >= 2 && b[0] == '\xFF' && b[1] == '\xFE') {
    if (tamanho) *tamanho = 2;
    return "UTF-16LE";
  }
  if (b.size() >= 2 && b[0] == '\xFE' && b[1] == '\xFF') {
    if (tamanho) *tamanho = 2;
    return "UTF-16BE";
  }
  return std::nullopt;
}

bool temBom(std::string_view bytes) {
  return encodingDoBom(bytes).has_value();
}

std::string escolherEncoding(std::string_view amostra, std::optional<std::string_view> rotulo,
                             bool amostraParcial) {
  // An unknown label is not an error: the choice falls through to the bytes. A known one wins here
  // even over a mark, yet decodificar still obeys the mark when it meets one at the start of its
  // input.
  if (rotulo) {
    if (auto nome = encodingPorRotulo(*rotulo)) return *nome;
  }
  if (auto nome = encodingDoBom(amostra)) return *nome;
  bool corte = false;
  const std::size_t erro = primeiroErroUtf8(amostra, &corte);
  // An empty sample has its "error" at 0, equal to its size, and counts as UTF-8. If a partial
  // sample ends in C3, the first half of "é" (C3 A9), the error is at the last byte but corte is
  // set, so the answer is still UTF-8.
  if (erro == amostra.size() || (amostraParcial && corte)) return "UTF-8";
  return palpiteEstatistico(amostra);
}

std::string decodificar(std::string_view bytes, std::string_view encoding) {
  std::size_t tamBom = 0;
  std::string texto;
  if (auto doBom = encodingDoBom(bytes, &tamBom)) {
    texto = decodificarSemBom(bytes.substr(tamBom), *doBom);
  } else {
    texto = decodificarSemBom(bytes, encoding);
  }
  // Removes any further U+FEFF left after the mark: EF BB BF EF BB BF 41 loses three bytes through
  // tamBom and three here, leaving "A". i moves only past a full match, so it cannot exceed the
  // text size, where compare would throw.
  std::size_t i = 0;
  while (texto.compare(i, 3, "\xEF\xBB\xBF") == 0) i += 3;
  if (i) texto.erase(0, i);
  return texto;
}

void decodificarNoLugar(std::string& texto, std::string_view encoding) {
  // The two shortcuts are limited to encodings whose bytes are already the answer. ASCII bytes
  // alone prove nothing in general: in UTF-16 two of them form one character, and in ISO-2022-JP
  // they may belong to an escape sequence.
  const bool jaTexto =
      !encodingDoBom(texto) && ((encoding == "UTF-8" && primeiroErroUtf8(texto) == texto.size()) ||
                                (encoding == "windows-1252" && comum::fimAscii(texto, 0) == texto.size()));
  if (jaTexto) return;  // no mark, so no U+FEFF at the start either
  // The result is built as a separate string before the assignment, so the view of texto passed in
  // stays valid while it is being read.
  texto = decodificar(texto, encoding);
}

// Unlike decodificar, this keeps a leading EF BB BF as U+FEFF, so valid input comes back byte for
// byte.
std::string utf8Tolerante(std::string_view bytes) {
  return decodificarUtf8(bytes);
}

std::string_view quebraDeLinha(std::string_view encoding) {
  // The explicit length is needed because a view built from the literal alone stops at the NUL:
  // one byte here, none for UTF-16BE. In UTF-16 the pair is a line feed only at an even offset: 01
  // 00 0A 41 in UTF-16BE contains 00 0A at offset 1, yet is U+0100 U+0A41.
  if (encoding == "UTF-16LE") return std::string_view("\n\0", 2);
  if (encoding == "UTF-16BE") return std::string_view("\0\n", 2);
  return "\n";
}

}  // namespace quarvo::host
