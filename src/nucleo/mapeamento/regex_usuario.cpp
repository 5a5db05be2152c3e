/*
 * Runs ECMAScript regular expressions on PCRE2. Tradutor rewrites the pattern, compilarPcre
 * compiles the result into an Impl, and doCache shares the finished objects between callers. A
 * compiled expression is not changed by matching: the working memory belongs to the thread, in
 * RecursosDaThread. The offsets casar hands out therefore hold only until the next match on the
 * same thread, and the search and replace methods use them up before searching again. A refused
 * pattern gives a null pointer, while an error during matching throws.
 */
#include "nucleo/mapeamento/regex_usuario.h"

// Must come before the include: it selects the 8-bit library behind the generic pcre2_ names.
#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include <mutex>
#include <stdexcept>
#include <unordered_map>

#include "nucleo/comum/texto.h"

namespace quarvo::mapeamento {

namespace {

// JavaScript's \s: WhiteSpace and LineTerminator (U+0085 is not among them).
constexpr std::string_view kEspacosJs =
    "\\x{9}-\\x{d}\\x{20}\\x{a0}\\x{1680}\\x{2000}-\\x{200a}\\x{2028}\\x{2029}\\x{202f}\\x{205f}\\x{3000}"
    "\\x{feff}";
// JavaScript's "." without the s flag: anything but a line terminator.
constexpr std::string_view kPontoJs = "[^\\x{a}\\x{d}\\x{2028}\\x{2029}]";

bool ehHex(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}
int valorHex(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  // Setting bit 0x20 folds upper case to lower, so 'F' gives 15. Valid only for characters ehHex
  // accepts.
  return (c | 0x20) - 'a' + 10;
}
bool ehLetraAscii(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
bool ehDigito(char c) {
  return c >= '0' && c <= '9';
}

std::string hexEscapado(char32_t c) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string r = "\\x{";
  std::string h;
  // Runs at least once, so that zero gives "\x{0}". The braces end the number, so a digit that
  // follows in the pattern cannot join it.
  do {
    h.insert(h.begin(), kHex[c & 0xF]);
    c >>= 4;
  } while (c);
  return r + h + "}";
}

// Counts capture groups and tells whether any is named (both decide how escapes read).
struct ContagemGrupos {
  std::size_t total = 0;
  bool nomeados = false;
};

// Runs before the translation because a back reference may stand before its group, as in
// "\2(a)(b)", and its reading depends on the total. Escaped characters and class contents are
// skipped: "[(]\((x)" has one group.
ContagemGrupos contarGrupos(std::string_view p) {
  ContagemGrupos g;
  bool classe = false;
  for (std::size_t i = 0; i < p.size(); ++i) {
    const char c = p[i];
    if (c == '\\') {
      ++i;
    } else if (classe) {
      if (c == ']') classe = false;
    } else if (c == '[') {
      classe = true;
    } else if (c == '(') {
      if (i + 1 < p.size() && p[i + 1] == '?') {
        // "(?<" opens a named group unless "=" or "!" follows, which makes it a lookbehind. The
        // other "(?" forms capture nothing.
        if (i + 2 < p.size() && p[i + 2] == '<' && i + 3 < p.size() && p[i + 3] != '=' && p[i + 3] != '!') {
          ++g.total;
          g.nomeados = true;
        }
      } else {
        ++g.total;
      }
    }
  }
  return g;
}

// The translator: walks the ECMAScript pattern once and writes the PCRE2 pattern. Anything
// JavaScript (without flags, with its web-compatibility grammar) refuses makes it fail.
class Tradutor {
 public:
  explicit Tradutor(std::string_view p) : m_p(p), m_grupos(contarGrupos(p)) {}

  // Can be called once per object, since the result is moved out. A group still open at the end
  // makes the pattern invalid.
  std::optional<std::string> traduzir() {
    while (m_i < m_p.size()) {
      if (!passo()) return std::nullopt;
    }
    if (!m_pilha.empty()) return std::nullopt;
    return std::move(m_r);
  }

 private:
  // What the last item allows next: a quantifier needs Quantificavel before it, and only a
  // Quantificador may take one more "?". Hence "a*?" passes, while "a**" and "a*+" are refused;
  // PCRE2 would read the latter as possessive.
  enum class Atomo { Nenhum, Quantificavel, Quantificador, QuantificadorPreguicoso };
  // Kept for each open group because the closing parenthesis decides whether a quantifier may
  // follow.
  enum class Grupo { Normal, Lookahead, Lookbehind };

  char32_t caractere() { return comum::proximoCaractere(m_p, m_i); }

  // Handles one item at m_i, which must be inside the pattern. Each branch either advances m_i or
  // fails, so the loop in traduzir ends.
  bool passo() {
    const char c = m_p[m_i];
    switch (c) {
      case '\\':
        return escapeFora();
      case '^':
      case '$':
        ++m_i;
        m_r.push_back(c);
        // A position, not a character, so "^*" is refused.
        m_ultimo = Atomo::Nenhum;
        return true;
      case '.':
        ++m_i;
        m_r += kPontoJs;
        m_ultimo = Atomo::Quantificavel;
        return true;
      case '(':
        return abrirGrupo();
      case ')': {
        ++m_i;
        if (m_pilha.empty()) return false;
        const Grupo g = m_pilha.back();
        m_pilha.pop_back();
        m_r.push_back(')');
        // The web-compatibility grammar lets a lookahead be repeated but not a lookbehind.
        m_ultimo = g == Grupo::Lookbehind ? Atomo::Nenhum : Atomo::Quantificavel;
        return true;
      }
      case '|':
        ++m_i;
        m_r.push_back('|');
        m_ultimo = Atomo::Nenhum;
        return true;
      case '*':
      case '+':
      case '?':
        return quantificador(std::string(1, c), 1);
      case '{': {
        const std::size_t n = chaves();
        if (n > 0) return quantificador(std::string(m_p.substr(m_i, n)), n);
        // Not a quantifier, so the brace is an ordinary character, as in "a{" or "x{,5}". Escaping
        // it keeps PCRE2 from deciding otherwise.
        ++m_i;
        m_r += "\\{";
        m_ultimo = Atomo::Quantificavel;
        return true;
      }
      case '}':
      case ']':
        ++m_i;
        // Outside a class these are ordinary characters in the web-compatibility grammar.
        m_r.push_back('\\');
        m_r.push_back(c);
        m_ultimo = Atomo::Quantificavel;
        return true;
      case '[':
        return classe();
      default: {
        const char32_t ch = caractere();
        comum::anexarUtf8(m_r, ch);
        m_ultimo = Atomo::Quantificavel;
        return true;
      }
    }
  }

  // Length of a valid braced quantifier at m_i ("{2}", "{2,}", "{2,5}"), 0 when it is none.
  std::size_t chaves() const {
    // Only measures; quantificador moves m_i by the length returned.
    std::size_t j = m_i + 1;
    const std::size_t a = j;
    while (j < m_p.size() && ehDigito(m_p[j])) ++j;
    if (j == a) return 0;
    const std::string_view min = m_p.substr(a, j - a);
    std::string_view max;
    bool aberto = false;
    if (j < m_p.size() && m_p[j] == ',') {
      ++j;
      const std::size_t b = j;
      while (j < m_p.size() && ehDigito(m_p[j])) ++j;
      max = m_p.substr(b, j - b);
      aberto = max.empty();
    }
    if (j >= m_p.size() || m_p[j] != '}') return 0;
    (void)aberto;
    if (!max.empty()) {
      // Out of order is an error, not a literal: flag it with a length that fails later.
      auto valor = [](std::string_view d) {
        std::string_view t = d;
        while (t.size() > 1 && t.front() == '0') t.remove_prefix(1);
        return t;
      };
      // Compared as digit strings, so no size overflows. Without leading zeros the longer one is
      // larger, and at equal length text order is numeric order: in "{10,9}" the minimum has two
      // digits against one, so it is refused.
      const auto x = valor(min);
      const auto y = valor(max);
      if (x.size() > y.size() || (x.size() == y.size() && x > y)) return std::string_view::npos;
    }
    return j + 1 - m_i;
  }

  bool quantificador(const std::string& texto, std::size_t n) {
    // The mark chaves returns for a range out of order.
    if (n == std::string_view::npos) return false;
    // A "?" directly after a quantifier makes it lazy and is not a quantifier of its own.
    if (texto == "?" && m_ultimo == Atomo::Quantificador) {
      ++m_i;
      m_r.push_back('?');
      m_ultimo = Atomo::QuantificadorPreguicoso;
      return true;
    }
    if (m_ultimo != Atomo::Quantificavel) return false;  // nothing to repeat
    m_i += n;
    m_r += texto;
    m_ultimo = Atomo::Quantificador;
    return true;
  }

  bool abrirGrupo() {
    ++m_i;
    if (m_i < m_p.size() && m_p[m_i] == '?') {
      // m_i stands on the "?", so resto begins after it and the steps below count the "?" as well.
      const std::string_view resto = m_p.substr(m_i + 1);
      if (resto.starts_with(":")) {
        m_r += "(?:";
        m_i += 2;
        m_pilha.push_back(Grupo::Normal);
      } else if (resto.starts_with("=") || resto.starts_with("!")) {
        m_r += "(?";
        m_r.push_back(resto[0]);
        m_i += 2;
        m_pilha.push_back(Grupo::Lookahead);
      } else if (resto.starts_with("<=") || resto.starts_with("<!")) {
        m_r += "(?<";
        m_r.push_back(resto[1]);
        m_i += 3;
        m_pilha.push_back(Grupo::Lookbehind);
      } else if (resto.starts_with("<")) {
        // For "(?<ano>" resto starts "<ano>", so fim is 4. substr(1, 4) is "ano>", and m_i moves 6
        // characters, past "?<ano>". With fim at 1 the name would be empty.
        const auto fim = resto.find('>');
        if (fim == std::string_view::npos || fim == 1) return false;
        m_r += "(?<";
        m_r += resto.substr(1, fim);  // name and '>' (PCRE2 refuses names it cannot hold)
        m_i += 1 + fim + 1;
        m_pilha.push_back(Grupo::Normal);
      } else {
        return false;  // (?i), (?>...), (?#...) and the like are not ECMAScript
      }
    } else {
      m_r.push_back('(');
      m_pilha.push_back(Grupo::Normal);
    }
    // Nothing to repeat at the start of a group. This also keeps "(*", which introduces special
    // verbs in PCRE2, from getting through.
    m_ultimo = Atomo::Nenhum;
    return true;
  }

  // Legacy octal escape (web-compatibility grammar): up to three octal digits below 0400.
  char32_t octal() {
    char32_t v = 0;
    // A first digit above 3 allows only two digits, which keeps the value at 0377 or less: "\101"
    // is 65, while "\477" is octal 47 followed by a plain "7".
    const std::size_t max = m_p[m_i] <= '3' ? 3 : 2;
    std::size_t n = 0;
    while (n < max && m_i < m_p.size() && m_p[m_i] >= '0' && m_p[m_i] <= '7') {
      v = v * 8 + static_cast<char32_t>(m_p[m_i] - '0');
      ++m_i;
      ++n;
    }
    return v;
  }

  // \xhh, \uhhhh (a surrogate pair written as two escapes is one character). nullopt when the
  // escape is not complete (then it is the letter itself); 0xD800 for a lone surrogate.
  std::optional<char32_t> hexadecimal(char tipo) {
    const std::size_t n = tipo == 'x' ? 2 : 4;
    // Reads n hex digits at p without moving m_i, so after a failure the caller still stands on
    // the letter.
    auto ler = [&](std::size_t p) -> std::optional<char32_t> {
      if (p + n > m_p.size()) return std::nullopt;
      char32_t v = 0;
      for (std::size_t k = 0; k < n; ++k) {
        if (!ehHex(m_p[p + k])) return std::nullopt;
        v = v * 16 + static_cast<char32_t>(valorHex(m_p[p + k]));
      }
      return v;
    };
    const auto v = ler(m_i + 1);
    if (!v) return std::nullopt;
    m_i += 1 + n;
    if (tipo == 'u' && *v >= 0xD800 && *v <= 0xDBFF && m_p.substr(m_i).starts_with("\\u")) {
      const auto baixo = ler(m_i + 2);
      if (baixo && *baixo >= 0xDC00 && *baixo <= 0xDFFF) {
        m_i += 6;
        return 0x10000 + ((*v - 0xD800) << 10) + (*baixo - 0xDC00);
      }
    }
    // One value stands for any lone surrogate; literal and itemClasse test for exactly this one.
    if (*v >= 0xD800 && *v <= 0xDFFF) return 0xD800;
    return *v;
  }

  void literal(char32_t c) {
    if (c == 0xD800) {
      m_r += "(?!)";  // a lone surrogate never occurs in UTF-8 text
    } else {
      // Written as a code, the character cannot act as a metacharacter, whatever it is.
      m_r += hexEscapado(c);
    }
    m_ultimo = Atomo::Quantificavel;
  }

  // A backslash at the very end is refused. m_ultimo is set up front for the many escapes that
  // stand for a character; \b and \B reset it.
  bool escapeFora() {
    ++m_i;
    if (m_i >= m_p.size()) return false;
    const char c = m_p[m_i];
    m_ultimo = Atomo::Quantificavel;
    switch (c) {
      // Passed on unchanged because both engines take \d and \w as ASCII only. That holds as long
      // as kOpcoesBase does not include PCRE2_UCP.
      case 'd':
      case 'D':
      case 'w':
      case 'W':
      case 'f':
      case 'n':
      case 'r':
      case 't':
        m_r.push_back('\\');
        m_r.push_back(c);
        ++m_i;
        return true;
      case 'b':
      case 'B':
        m_r.push_back('\\');
        m_r.push_back(c);
        ++m_i;
        m_ultimo = Atomo::Nenhum;
        return true;
      case 's':
        ++m_i;
        // Spelled out, since without PCRE2_UCP the engine's own \s misses the Unicode spaces
        // JavaScript counts.
        m_r += "[";
        m_r += kEspacosJs;
        m_r += "]";
        return true;
      case 'S':
        ++m_i;
        m_r += "[^";
        m_r += kEspacosJs;
        m_r += "]";
        return true;
      // In PCRE2 \v is a whole set of vertical spaces; in JavaScript it is the single character
      // U+000B.
      case 'v':
        ++m_i;
        literal(0x0B);
        return true;
      case 'c':
        if (m_i + 1 < m_p.size() && ehLetraAscii(m_p[m_i + 1])) {
          // The remainder is the control code for either case: 'J' is 74 and 'j' is 106, and both
          // give 10, the line feed.
          literal(static_cast<char32_t>(m_p[m_i + 1]) % 32);
          m_i += 2;
        } else {
          m_r += "\\\\";  // a lone "\c" is a backslash; the "c" follows as itself
        }
        return true;
      case 'x':
      case 'u':
        if (const auto v = hexadecimal(c)) {
          literal(*v);
        } else {
          ++m_i;
          m_r.push_back(c);
        }
        return true;
      case 'k':
        // \k is a reference only when the pattern has a named group somewhere; otherwise it is the
        // letter.
        if (m_grupos.nomeados) {
          if (m_i + 1 >= m_p.size() || m_p[m_i + 1] != '<') return false;
          const auto fim = m_p.find('>', m_i + 2);
          if (fim == std::string_view::npos || fim == m_i + 2) return false;
          m_r += "\\k<";
          // The length takes in the closing ">". A name no group has is left for PCRE2 to refuse.
          m_r += m_p.substr(m_i + 2, fim - m_i - 1);
          m_i = fim + 1;
        } else {
          ++m_i;
          m_r.push_back('k');
        }
        return true;
      default:
        break;
    }
    // \0 is the NUL character unless another digit follows, in which case it reads as octal below.
    if (c == '0' && !(m_i + 1 < m_p.size() && ehDigito(m_p[m_i + 1]))) {
      ++m_i;
      literal(0);
      return true;
    }
    if (ehDigito(c)) {
      // A group number when such a group exists; otherwise 8 and 9 are themselves and the
      // rest reads as a legacy octal escape.
      std::size_t j = m_i;
      unsigned long long n = 0;
      while (j < m_p.size() && ehDigito(m_p[j])) {
        // Growth stops once the number is beyond a million, which avoids overflow, but the digits
        // are still consumed.
        if (n < 1000000) n = n * 10 + static_cast<unsigned>(m_p[j] - '0');
        ++j;
      }
      // With one group, "\10" exceeds the total and becomes octal 10, U+0008; with ten groups it
      // refers to the tenth. "\g{10}" is used because PCRE2 may read a plain "\10" as octal.
      if (c != '0' && n <= m_grupos.total) {
        m_r += "\\g{" + std::to_string(n) + "}";
        m_i = j;
        return true;
      }
      if (c == '8' || c == '9') {
        ++m_i;
        m_r.push_back(c);
        return true;
      }
      literal(octal());
      return true;
    }
    if (ehLetraAscii(c) || static_cast<unsigned char>(c) >= 0x80) {
      // Identity escape: the character itself (PCRE2's own letters such as \A, \Q, \K, \p
      // mean nothing special in ECMAScript).
      comum::anexarUtf8(m_r, caractere());
      return true;
    }
    // What remains is ASCII punctuation and the like, for which a backslash means the character
    // itself in PCRE2 too.
    ++m_i;
    m_r.push_back('\\');
    m_r.push_back(c);
    return true;
  }

  // One item of a character class.
  struct ItemClasse {
    enum class Tipo { Caractere, Classe, Espaco, NaoEspaco } tipo = Tipo::Caractere;
    char32_t c = 0;
    char letra = 0;  // d D w W for Tipo::Classe
  };

  // Reads one item and moves past it; nullopt means the class is refused. The caller has already
  // checked for the closing bracket, so an unescaped "[" is an ordinary character here.
  std::optional<ItemClasse> itemClasse() {
    ItemClasse it;
    const char c = m_p[m_i];
    if (c != '\\') {
      it.c = caractere();
      return it;
    }
    ++m_i;
    if (m_i >= m_p.size()) return std::nullopt;
    const char e = m_p[m_i];
    switch (e) {
      case 'd':
      case 'D':
      case 'w':
      case 'W':
        ++m_i;
        it.tipo = ItemClasse::Tipo::Classe;
        it.letra = e;
        return it;
      case 's':
        ++m_i;
        it.tipo = ItemClasse::Tipo::Espaco;
        return it;
      case 'S':
        ++m_i;
        it.tipo = ItemClasse::Tipo::NaoEspaco;
        return it;
      // Inside a class \b is the backspace, not a word boundary.
      case 'b':
        ++m_i;
        it.c = 0x08;
        return it;
      case 'f':
        ++m_i;
        it.c = 0x0C;
        return it;
      case 'n':
        ++m_i;
        it.c = 0x0A;
        return it;
      case 'r':
        ++m_i;
        it.c = 0x0D;
        return it;
      case 't':
        ++m_i;
        it.c = 0x09;
        return it;
      case 'v':
        ++m_i;
        it.c = 0x0B;
        return it;
      case 'c':
        // Classes also admit digits and "_" after \c: '_' is 95 and gives 31.
        if (m_i + 1 < m_p.size() &&
            (ehLetraAscii(m_p[m_i + 1]) || ehDigito(m_p[m_i + 1]) || m_p[m_i + 1] == '_')) {
          it.c = static_cast<char32_t>(m_p[m_i + 1]) % 32;
          m_i += 2;
        } else {
          it.c = '\\';  // the "c" is read as the next item
        }
        return it;
      case 'x':
      case 'u':
        if (const auto v = hexadecimal(e)) {
          if (*v == 0xD800) return std::nullopt;  // lone surrogate inside a class: refuse
          it.c = *v;
        } else {
          ++m_i;
          it.c = static_cast<char32_t>(e);
        }
        return it;
      default:
        break;
    }
    // Back references do not exist inside a class, so digits are octal, or themselves for 8 and 9.
    if (ehDigito(e)) {
      if (e == '8' || e == '9') {
        ++m_i;
        it.c = static_cast<char32_t>(e);
      } else {
        it.c = octal();
      }
      return it;
    }
    // An escaped "]" or "-" arrives here as a plain character, so "[a\-z]" holds three characters
    // and no range.
    it.c = caractere();  // identity escape
    return it;
  }

  std::string fragmento(const ItemClasse& it) const {
    switch (it.tipo) {
      case ItemClasse::Tipo::Caractere:
        // The code form keeps "^", "-", "]" and "[:" from taking on a special meaning in the class
        // PCRE2 sees.
        return hexEscapado(it.c);
      case ItemClasse::Tipo::Classe:
        return std::string("\\") + it.letra;
      case ItemClasse::Tipo::Espaco:
        return std::string(kEspacosJs);
      case ItemClasse::Tipo::NaoEspaco:
        // Adds no text: classe records \S in naoEspaco and builds a different construct for it.
        return {};
    }
    return {};
  }

  bool classe() {
    ++m_i;
    bool negada = false;
    if (m_i < m_p.size() && m_p[m_i] == '^') {
      negada = true;
      ++m_i;
    }
    // Collects the items as they would stand in a positive class. Negation and \S are applied only
    // at the end, when the whole content is known.
    std::string corpo;
    bool naoEspaco = false;
    bool fechou = false;
    while (m_i < m_p.size()) {
      if (m_p[m_i] == ']') {
        ++m_i;
        fechou = true;
        break;
      }
      const auto a = itemClasse();
      if (!a) return false;
      // "a-b" is a range unless the "-" is last; with a class escape on either side the
      // hyphen is a plain character (web-compatibility grammar).
      if (m_i + 1 < m_p.size() && m_p[m_i] == '-' && m_p[m_i + 1] != ']') {
        ++m_i;
        const auto b = itemClasse();
        if (!b) return false;
        if (a->tipo == ItemClasse::Tipo::Caractere && b->tipo == ItemClasse::Tipo::Caractere) {
          // A range written backwards, such as "[z-a]", is an error in JavaScript.
          if (a->c > b->c) return false;
          corpo += hexEscapado(a->c) + "-" + hexEscapado(b->c);
        } else {
          for (const auto* x : {&*a, &*b}) {
            naoEspaco = naoEspaco || x->tipo == ItemClasse::Tipo::NaoEspaco;
            corpo += fragmento(*x);
          }
          corpo += "\\x{2d}";
        }
        continue;
      }
      naoEspaco = naoEspaco || a->tipo == ItemClasse::Tipo::NaoEspaco;
      corpo += fragmento(*a);
    }
    if (!fechou) return false;
    const std::string espacos(kEspacosJs);
    if (naoEspaco) {
      // PCRE2 cannot subtract inside a class: [..\S] becomes an alternation.
      if (!negada) {
        // "[\S\d]" becomes an alternation of "[\d]" and the negated space list.
        m_r += corpo.empty() ? "[^" + espacos + "]" : "(?:[" + corpo + "]|[^" + espacos + "])";
      } else {
        // Neither in corpo nor a non-space means a space that is not in corpo: "[^\S\d]" first
        // looks ahead to exclude \d and then takes one character of the space list.
        m_r += corpo.empty() ? "[" + espacos + "]" : "(?:(?![" + corpo + "])[" + espacos + "])";
      }
    } else if (corpo.empty()) {
      m_r += negada ? "[\\s\\S]" : "(?!)";  // [^] is any character, [] none
    } else {
      m_r += negada ? "[^" : "[";
      m_r += corpo;
      m_r += "]";
    }
    m_ultimo = Atomo::Quantificavel;
    return true;
  }

  // A view: the pattern text must outlive the translator.
  std::string_view m_p;
  ContagemGrupos m_grupos;
  std::size_t m_i = 0;
  std::string m_r;
  // One entry for each group still open, the innermost last.
  std::vector<Grupo> m_pilha;
  // Starting at Nenhum refuses a pattern that begins with a quantifier.
  Atomo m_ultimo = Atomo::Nenhum;
};

// Bounds the backtracking a pattern may cause. Past it pcre2_match returns an error, which casar
// turns into an exception.
constexpr uint32_t kLimiteCasamento = 5'000'000;

// Per-thread matching resources: a match context with a JIT stack and a match limit, and
// match data large enough for the patterns seen so far.
struct RecursosDaThread {
  pcre2_match_context* contexto = nullptr;
  pcre2_jit_stack* pilhaJit = nullptr;
  pcre2_match_data* dados = nullptr;
  uint32_t capacidade = 0;

  RecursosDaThread() {
    // Neither allocation is required: with a null context pcre2_match uses its defaults, without
    // this limit, and without the stack the JIT code uses its own small one.
    contexto = pcre2_match_context_create(nullptr);
    pilhaJit = pcre2_jit_stack_create(32 * 1024, 1024 * 1024, nullptr);
    if (contexto) {
      pcre2_set_match_limit(contexto, kLimiteCasamento);
      if (pilhaJit) pcre2_jit_stack_assign(contexto, nullptr, pilhaJit);
    }
  }
  ~RecursosDaThread() {
    if (dados) pcre2_match_data_free(dados);
    if (pilhaJit) pcre2_jit_stack_free(pilhaJit);
    if (contexto) pcre2_match_context_free(contexto);
  }
  // Grows when needed and never shrinks. Growing frees the old block, which invalidates offsets
  // obtained earlier on this thread.
  pcre2_match_data* dadosPara(uint32_t pares) {
    if (!dados || capacidade < pares) {
      if (dados) pcre2_match_data_free(dados);
      capacidade = std::max<uint32_t>(pares, 16);
      dados = pcre2_match_data_create(capacidade, nullptr);
      if (!dados) throw std::bad_alloc();
    }
    return dados;
  }
};

// One instance per thread, freed when the thread ends. Keep it by reference: a copy would free the
// same handles twice.
RecursosDaThread& recursos() {
  thread_local RecursosDaThread r;
  return r;
}

}  // namespace

struct RegexUsuario::Impl {
  pcre2_code* codigo = nullptr;
  std::vector<std::pair<std::string, uint32_t>> nomes;  // named groups
  // codigo stays null when compilation fails, and the object is then simply dropped.
  ~Impl() {
    if (codigo) pcre2_code_free(codigo);
  }

  // One match at or after `inicio`; false when there is none. Throws on matcher errors.
  bool casar(std::string_view s, std::size_t inicio, const PCRE2_SIZE*& ov) const {
    auto& r = recursos();
    // One pair of offsets for the whole match plus one per group.
    pcre2_match_data* md = r.dadosPara(static_cast<uint32_t>(grupos() + 1));
    const int rc =
        pcre2_match(codigo, reinterpret_cast<PCRE2_SPTR>(s.data()), s.size(), inicio, 0, md, r.contexto);
    // Tested first because "no match" is itself a negative code. ov is left untouched in that
    // case.
    if (rc == PCRE2_ERROR_NOMATCH) return false;
    if (rc < 0) throw std::runtime_error("expressão regular abandonada");
    ov = pcre2_get_ovector_pointer(md);
    return true;
  }
  std::size_t grupos() const {
    uint32_t n = 0;
    pcre2_pattern_info(codigo, PCRE2_INFO_CAPTURECOUNT, &n);
    return n;
  }
};

namespace {

// Reports failure only through a null codigo, which the callers check.
void compilarPcre(const std::string& padrao, uint32_t opcoes, std::unique_ptr<RegexUsuario::Impl>& impl) {
  int erro = 0;
  PCRE2_SIZE posicao = 0;
  impl->codigo = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(padrao.data()), padrao.size(), opcoes, &erro,
                               &posicao, nullptr);
  if (!impl->codigo) return;
  pcre2_jit_compile(impl->codigo, PCRE2_JIT_COMPLETE);  // without JIT the interpreter runs
  uint32_t quantos = 0;
  uint32_t tamanho = 0;
  PCRE2_SPTR tabela = nullptr;
  pcre2_pattern_info(impl->codigo, PCRE2_INFO_NAMECOUNT, &quantos);
  pcre2_pattern_info(impl->codigo, PCRE2_INFO_NAMEENTRYSIZE, &tamanho);
  pcre2_pattern_info(impl->codigo, PCRE2_INFO_NAMETABLE, &tabela);
  for (uint32_t k = 0; k < quantos; ++k) {
    const auto* e = tabela + k * tamanho;
    // Each table entry begins with the group number in two bytes, high byte first, so 0 and 3 give
    // 3; the zero-terminated name follows.
    const uint32_t numero = (static_cast<uint32_t>(e[0]) << 8) | e[1];
    impl->nomes.emplace_back(reinterpret_cast<const char*>(e + 2), numero);
  }
}

// These bring PCRE2 in line with JavaScript: "$" matches only at the very end, not before a final
// line break, and a reference to a group that took no part matches the empty text. Text with
// malformed UTF-8 can be searched instead of raising an error.
constexpr uint32_t kOpcoesBase =
    PCRE2_UTF | PCRE2_MATCH_INVALID_UTF | PCRE2_DOLLAR_ENDONLY | PCRE2_MATCH_UNSET_BACKREF;

}  // namespace

std::optional<std::string> traduzirPadraoEcmascript(std::string_view padrao) {
  return Tradutor(padrao).traduzir();
}

RegexUsuario::RegexUsuario(std::unique_ptr<Impl> impl) : m_impl(std::move(impl)) {
  // Read through m_impl, because the parameter is empty after the move.
  m_grupos = m_impl->grupos();
}
// Defined here because destroying Impl requires its complete type.
RegexUsuario::~RegexUsuario() = default;

std::shared_ptr<const RegexUsuario> RegexUsuario::compilar(std::string_view padraoEcmascript) {
  const auto traduzido = traduzirPadraoEcmascript(padraoEcmascript);
  if (!traduzido) return nullptr;
  auto impl = std::make_unique<Impl>();
  compilarPcre(*traduzido, kOpcoesBase, impl);
  if (!impl->codigo) return nullptr;
  return std::shared_ptr<const RegexUsuario>(new RegexUsuario(std::move(impl)));
}

namespace {

using Fabrica = std::shared_ptr<const RegexUsuario> (*)(std::string_view);

std::shared_ptr<const RegexUsuario> doCache(char modo, std::string_view texto, Fabrica fazer) {
  static std::mutex trava;
  static std::unordered_map<std::string, std::shared_ptr<const RegexUsuario>> cache;
  std::string chave;
  chave.reserve(texto.size() + 1);
  // The mode is part of the key, so "a.b" as an expression and as a literal are separate entries.
  chave.push_back(modo);
  chave.append(texto);
  {
    std::lock_guard<std::mutex> g(trava);
    if (auto it = cache.find(chave); it != cache.end()) return it->second;
  }
  // A null result is stored as well, so a refused pattern is not translated again at each request.
  auto r = fazer(texto);  // compiled outside the lock; a race only compiles twice
  std::lock_guard<std::mutex> g(trava);
  // Clearing does not disturb expressions in use, as their holders share ownership.
  if (cache.size() >= 512) cache.clear();  // patterns are few; the bound keeps memory flat
  // When another thread stored the same key first, its entry stays and this caller still gets its
  // own equivalent object.
  cache.emplace(std::move(chave), r);
  return r;
}

}  // namespace

std::shared_ptr<const RegexUsuario> RegexUsuario::obter(std::string_view padraoEcmascript) {
  return doCache('e', padraoEcmascript, &RegexUsuario::compilar);
}

std::shared_ptr<const RegexUsuario> RegexUsuario::literalSemCaso(std::string_view texto) {
  return doCache('l', texto, [](std::string_view t) -> std::shared_ptr<const RegexUsuario> {
    auto impl = std::make_unique<Impl>();
    // Bypasses the translator: with PCRE2_LITERAL metacharacters are ordinary, so "a.b" finds
    // "A.B" but not "axb".
    compilarPcre(std::string(t), PCRE2_UTF | PCRE2_MATCH_INVALID_UTF | PCRE2_LITERAL | PCRE2_CASELESS, impl);
    if (!impl->codigo) return nullptr;
    return std::shared_ptr<const RegexUsuario>(new RegexUsuario(std::move(impl)));
  });
}

std::optional<RegexUsuario::Grupos> RegexUsuario::primeira(std::string_view texto) const {
  const PCRE2_SIZE* ov = nullptr;
  if (!m_impl->casar(texto, 0, ov)) return std::nullopt;
  // Entry 0 is the whole match. Groups that took no part keep their initial value, and the copied
  // texts no longer depend on the thread's match data.
  Grupos g(m_grupos + 1);
  for (std::size_t k = 0; k <= m_grupos; ++k)
    if (ov[2 * k] != PCRE2_UNSET) g[k] = std::string(texto.substr(ov[2 * k], ov[2 * k + 1] - ov[2 * k]));
  return g;
}

bool RegexUsuario::contem(std::string_view texto) const {
  const PCRE2_SIZE* ov = nullptr;
  return m_impl->casar(texto, 0, ov);
}

namespace {

// Byte length of the UTF-8 character at s[i] (1 for a stray byte).
std::size_t larguraEm(std::string_view s, std::size_t i) {
  std::size_t j = i;
  comum::proximoCaractere(s, j);
  return j - i;
}

// Appends the replacement template for one match, as ECMAScript's GetSubstitution does.
void expandirModelo(std::string& r, std::string_view modelo, std::string_view s, const PCRE2_SIZE* ov,
                    std::size_t grupos, const std::vector<std::pair<std::string, uint32_t>>& nomes) {
  // A group that took no part in the match expands to nothing.
  auto grupo = [&](std::size_t k) {
    if (ov[2 * k] != PCRE2_UNSET) r.append(s.substr(ov[2 * k], ov[2 * k + 1] - ov[2 * k]));
  };
  for (std::size_t i = 0; i < modelo.size();) {
    const char c = modelo[i];
    // A "$" at the very end has nothing to introduce and is copied.
    if (c != '$' || i + 1 >= modelo.size()) {
      r.push_back(c);
      ++i;
      continue;
    }
    const char d = modelo[i + 1];
    if (d == '$') {
      r.push_back('$');
      i += 2;
    } else if (d == '&') {
      grupo(0);
      i += 2;
    } else if (d == '`') {
      r.append(s.substr(0, ov[0]));
      i += 2;
    } else if (d == '\'') {
      r.append(s.substr(ov[1]));
      i += 2;
    } else if (ehDigito(d)) {
      if (i + 2 < modelo.size() && ehDigito(modelo[i + 2])) {
        const std::size_t nn = static_cast<std::size_t>((d - '0') * 10 + (modelo[i + 2] - '0'));
        // Two digits are tried first: with 3 groups, "$12" finds no group 12 and falls through to
        // "$1" followed by a plain "2". "$01" means group 1.
        if (nn >= 1 && nn <= grupos) {
          grupo(nn);
          i += 3;
          continue;
        }
      }
      const std::size_t n = static_cast<std::size_t>(d - '0');
      if (n >= 1 && n <= grupos) {
        grupo(n);
        i += 2;
      } else {
        // Only the "$" is written; the digit is copied on the next turn, so "$0" stays as it is.
        r.push_back('$');
        ++i;
      }
    } else if (d == '<' && !nomes.empty()) {
      const auto fim = modelo.find('>', i + 2);
      if (fim == std::string_view::npos) {
        r.push_back('$');
        ++i;
        continue;
      }
      const std::string_view nome = modelo.substr(i + 2, fim - i - 2);
      // A name no group has adds nothing, but the reference is still consumed up to its ">".
      for (const auto& [k, numero] : nomes)
        if (k == nome) grupo(numero);
      i = fim + 1;
    } else {
      r.push_back('$');
      ++i;
    }
  }
}

}  // namespace

std::string RegexUsuario::substituirTodos(std::string_view texto, std::string_view modelo) const {
  std::string r;
  // copiado marks how much of the text is already in r and pos where the next search starts. They
  // differ only after an empty match: "x*" on "ab" with "-" matches at 0, 1 and 2 and gives
  // "-a-b-".
  std::size_t copiado = 0;
  std::size_t pos = 0;
  const PCRE2_SIZE* ov = nullptr;
  // The whole text is passed along with a start offset, so lookbehinds and "^" still see what
  // comes before pos.
  while (pos <= texto.size() && m_impl->casar(texto, pos, ov)) {
    const std::size_t inicio = ov[0];
    const std::size_t fim = ov[1];
    r.append(texto.substr(copiado, inicio - copiado));
    // Must run before the next casar, which overwrites the offsets.
    expandirModelo(r, modelo, texto, ov, m_grupos, m_impl->nomes);
    copiado = fim;
    // After an empty match the search moves on by one character, as JavaScript does.
    pos = fim > inicio ? fim : (fim < texto.size() ? fim + larguraEm(texto, fim) : texto.size() + 1);
  }
  // Adds what follows the last match, or the whole text when nothing matched.
  r.append(texto.substr(std::min(copiado, texto.size())));
  return r;
}

// The same walk as substituirTodos, but "$" has no special meaning in substituto.
std::string RegexUsuario::substituirTodosLiteral(std::string_view texto, std::string_view substituto) const {
  std::string r;
  std::size_t copiado = 0;
  std::size_t pos = 0;
  const PCRE2_SIZE* ov = nullptr;
  while (pos <= texto.size() && m_impl->casar(texto, pos, ov)) {
    const std::size_t inicio = ov[0];
    const std::size_t fim = ov[1];
    r.append(texto.substr(copiado, inicio - copiado));
    r.append(substituto);
    copiado = fim;
    pos = fim > inicio ? fim : (fim < texto.size() ? fim + larguraEm(texto, fim) : texto.size() + 1);
  }
  r.append(texto.substr(std::min(copiado, texto.size())));
  return r;
}

}  // namespace quarvo::mapeamento
