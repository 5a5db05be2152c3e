/*
 * Compiles a spreadsheet-like formula once and evaluates it against many rows. tokenizar splits
 * the text, Compilador turns the tokens into postfix instructions with columns already resolved to
 * positions, and avaliarValor runs them on a value stack. A syntax error is kept in the Formula
 * and thrown as ErroFormula on evaluation, while validarFormula returns it without a row. The
 * conversion functions at the end decide how cells, numbers and booleans turn into each other, and
 * both operators and functions rely on them.
 */
#include "nucleo/mapeamento/formula.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <variant>

#include "nucleo/comum/numero.h"
#include "nucleo/comum/texto.h"
#include "nucleo/mapeamento/leitores_numero.h"
#include "nucleo/mapeamento/leitores_texto.h"

namespace quarvo::mapeamento {

namespace {

constexpr std::string_view kSemFechaChave = "Referência de coluna sem '}' de fechamento.";
constexpr std::string_view kSemFechaAspas = "Texto sem aspas de fechamento.";
constexpr std::string_view kIncompleta = "Expressão incompleta.";
std::string esperado(std::string_view simbolo) {
  return "Esperado '" + std::string(simbolo) + "' na expressão.";
}
std::string desconhecida(std::string_view nome) {
  return "Função desconhecida: " + std::string(nome);
}

// A text built by a formula may not grow beyond this (only nested SUBSTITUIR can grow
// without bound); past it the evaluation stops with an error instead of exhausting memory.
constexpr std::size_t kTextoMaximo = 16u * 1024 * 1024;

// ----------------------------------------------------------------------------- Lexer

enum class TipoToken { Coluna, Texto, Numero, Ident, Op, Fim };

// For a column, texto is the trimmed text between the braces; for a quoted text, the content
// without quotes; for an operator, its characters. The default tipo is Fim, so an empty Token
// marks the end.
struct Token {
  TipoToken tipo = TipoToken::Fim;
  std::string texto;
  double numero = 0;
  // Checks the type as well, so a quoted "(" is not taken for a parenthesis.
  bool op(std::string_view s) const { return tipo == TipoToken::Op && texto == s; }
};

// The range 0xC0 to 0xFA takes in accented letters such as ã and ç, so an accented name is read
// whole and reported as an unknown function.
bool inicioIdent(char32_t c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= 0xC0 && c <= 0xFA) || c == '_';
}

// The whole formula as tokens, or the lexer's error message.
std::variant<std::vector<Token>, std::string> tokenizar(std::string_view s) {
  std::vector<Token> r;
  // A byte offset that stands at the start of a character at the top of each round.
  std::size_t i = 0;
  while (true) {
    while (i < s.size()) {
      // proximoCaractere moves the offset it is given, so a copy is used and i advances only past
      // white space.
      std::size_t j = i;
      if (!comum::ehEspaco(comum::proximoCaractere(s, j))) break;
      i = j;
    }
    if (i >= s.size()) break;
    const char c = s[i];
    Token t;
    if (c == '{') {
      // The first '}' closes the reference; there is no escape for a brace inside a column name.
      const auto fim = s.find('}', i + 1);
      if (fim == std::string_view::npos) return std::string(kSemFechaChave);
      t.tipo = TipoToken::Coluna;
      t.texto = comum::aparar(s.substr(i + 1, fim - i - 1));
      i = fim + 1;
    } else if (c == '"' || c == '\'') {
      // The text ends at the same kind of quote that opened it, so "d'água" is valid inside double
      // quotes. Spaces are kept, unlike in a column reference.
      const auto fim = s.find(c, i + 1);
      if (fim == std::string_view::npos) return std::string(kSemFechaAspas);
      t.tipo = TipoToken::Texto;
      t.texto = std::string(s.substr(i + 1, fim - i - 1));
      i = fim + 1;
    } else if (ehDigitoAscii(c)) {
      t.tipo = TipoToken::Numero;
      // A point or comma joins the number only when a digit follows, and both are stored as '.':
      // 1,5 becomes 1.5. Function arguments are separated by ';', so the comma is free to be a
      // decimal mark.
      while (i < s.size()) {
        if (ehDigitoAscii(s[i])) {
          t.texto.push_back(s[i++]);
        } else if ((s[i] == '.' || s[i] == ',') && i + 1 < s.size() && ehDigitoAscii(s[i + 1])) {
          t.texto.push_back('.');
          ++i;
        } else {
          break;
        }
      }
      t.numero = comum::lerNumeroInicial(t.texto).value_or(0);
    } else {
      std::size_t j = i;
      const char32_t cp = comum::proximoCaractere(s, j);
      if (inicioIdent(cp)) {
        t.tipo = TipoToken::Ident;
        while (true) {
          // k looks one character ahead and j takes its value only if that character belongs to
          // the name.
          std::size_t k = j;
          if (k >= s.size()) break;
          const char32_t x = comum::proximoCaractere(s, k);
          if (!inicioIdent(x) && !(x >= '0' && x <= '9')) break;
          j = k;
        }
        t.texto = std::string(s.substr(i, j - i));
        i = j;
      } else {
        t.tipo = TipoToken::Op;
        // Two-character operators are tried first; otherwise "<=" would be split into "<" and "=".
        // Any other character becomes a one-character operator, and the compiler rejects it if it
        // has no place in the grammar.
        const std::string_view dois = s.substr(i, 2);
        if (dois == "<=" || dois == ">=" || dois == "==" || dois == "!=") {
          t.texto = std::string(dois);
          i += 2;
        } else {
          t.texto = std::string(s.substr(i, j - i));
          i = j;
        }
      }
    }
    r.push_back(std::move(t));
  }
  // The end mark lets the compiler look at the token after a name without a bounds check.
  r.push_back(Token{});
  return r;
}

// ----------------------------------------------------------------------------- Functions

enum class Funcao {
  Se,
  Maiusc,
  Minusc,
  Arrumar,
  Esquerda,
  Direita,
  Ext,
  Tamanho,
  Concat,
  Substituir,
  Num,
  Arred,
  Abs,
  Min,
  Max,
  Vazio,
  Padrao,
  SomenteNum
};

struct EntradaFuncao {
  std::string_view nome;
  Funcao f;
};

// Names are in upper case because buscarFuncao converts the name to upper case before comparing.
// The order is also that of the help line.
constexpr EntradaFuncao kFuncoes[] = {
    {"SE", Funcao::Se},
    {"MAIUSC", Funcao::Maiusc},
    {"MINUSC", Funcao::Minusc},
    {"ARRUMAR", Funcao::Arrumar},
    {"ESQUERDA", Funcao::Esquerda},
    {"DIREITA", Funcao::Direita},
    {"EXT", Funcao::Ext},
    {"TAMANHO", Funcao::Tamanho},
    {"CONCAT", Funcao::Concat},
    {"SUBSTITUIR", Funcao::Substituir},
    {"NUM", Funcao::Num},
    {"ARRED", Funcao::Arred},
    {"ABS", Funcao::Abs},
    {"MIN", Funcao::Min},
    {"MAX", Funcao::Max},
    {"VAZIO", Funcao::Vazio},
    {"PADRAO", Funcao::Padrao},
    {"SOMENTENUM", Funcao::SomenteNum},
};

std::optional<Funcao> buscarFuncao(std::string_view nome) {
  const std::string chave = comum::maiusculas(nome);
  for (const auto& e : kFuncoes)
    if (e.nome == chave) return e.f;
  return std::nullopt;
}

// ----------------------------------------------------------------------------- Program

enum class Binario {
  Igual,
  Diferente,
  Menor,
  Maior,
  MenorIgual,
  MaiorIgual,
  Mais,
  Menos,
  Vezes,
  Divide,
  Resto
};

// A higher precedencia binds tighter. Negation has no row here; the compiler gives it 4, above
// every binary operator.
struct InfoBinario {
  std::string_view texto;
  Binario op;
  int precedencia;
};

constexpr InfoBinario kBinarios[] = {
    {"==", Binario::Igual, 1}, {"!=", Binario::Diferente, 1},  {"<", Binario::Menor, 1},
    {">", Binario::Maior, 1},  {"<=", Binario::MenorIgual, 1}, {">=", Binario::MaiorIgual, 1},
    {"+", Binario::Mais, 2},   {"-", Binario::Menos, 2},       {"*", Binario::Vezes, 3},
    {"/", Binario::Divide, 3}, {"%", Binario::Resto, 3},
};

// nullptr also covers ")", ";" and the end mark, which is how the compiler learns that the current
// expression is over.
const InfoBinario* binario(const Token& t) {
  if (t.tipo != TipoToken::Op) return nullptr;
  for (const auto& b : kBinarios)
    if (b.texto == t.texto) return &b;
  return nullptr;
}

enum class TipoInstr { Constante, Celula, Negar, Binario, Chamar };

// The meaning of a depends on tipo, and n is used only by Chamar. The operands are not stored
// here: they are on the stack when the instruction runs.
struct Instr {
  TipoInstr tipo;
  std::uint32_t a = 0;  // constant index, cell position, Binario or Funcao
  std::uint32_t n = 0;  // argument count
};

// Cannot clash with a real position, since numbered references are limited to nine digits.
constexpr std::uint32_t kSemCelula = std::numeric_limits<std::uint32_t>::max();

}  // namespace

// Instructions are in postfix order, so 2+3*4 is stored as 2, 3, 4, *, +. Constants are held apart
// and addressed by index.
struct Formula::Programa {
  std::vector<Instr> codigo;
  std::vector<Valor> constantes;
};

namespace {

// Where a {coluna} reads from: a position, or kSemCelula (always the empty text).
std::uint32_t resolverColuna(const std::string& conteudo, std::span<const std::string> cabecalhos) {
  // A reference made only of digits is a position counted from 1, so {3} reads index 2. This comes
  // before the header search: {2026} means column 2026 even if a header has that text.
  if (!conteudo.empty() && std::all_of(conteudo.begin(), conteudo.end(), ehDigitoAscii)) {
    // Nine digits keep the value within 32 bits, so neither stoul nor the cast below can overflow.
    if (conteudo.size() > 9) return kSemCelula;
    const auto n = std::stoul(conteudo);
    return n == 0 ? kSemCelula : static_cast<std::uint32_t>(n - 1);
  }
  const std::string chave = comum::minusculas(conteudo);
  for (std::size_t p = 0; p < cabecalhos.size(); ++p) {
    if (comum::minusculas(cabecalhos[p]) != chave) continue;
    // The header's cell: a later column with the same header text replaces an earlier one.
    std::size_t q = p;
    // The first match ignores case, but this search wants the exact spelling. With headers Valor,
    // valor, Valor, the reference {valor} first finds index 0, skips index 1 and ends at index 2.
    for (std::size_t k = p + 1; k < cabecalhos.size(); ++k)
      if (cabecalhos[k] == cabecalhos[p]) q = k;
    return static_cast<std::uint32_t>(q);
  }
  return kSemCelula;
}

// The one-pass grammar read with explicit stacks (a shunting-yard over the precedence
// levels), so nesting depth never touches the machine stack. Errors are those a recursive
// reading would meet first.
struct Compilador {
  // Tokens, headers and program are borrowed, so they must outlive the compiler object.
  const std::vector<Token>& tokens;
  std::span<const std::string> cabecalhos;
  Formula::Programa& prog;
  std::size_t i = 0;

  // An opened item still waiting for its end: an operator waiting for its right operand, or a
  // parenthesis or call waiting for ")". argumentos is used only for calls.
  struct Marca {
    enum class Tipo { Negar, Binario, Parentese, Funcao } tipo;
    std::uint32_t valor = 0;  // Binario or Funcao
    int precedencia = 0;
    std::uint32_t argumentos = 0;
  };
  std::vector<Marca> pilha;

  // Call only with a Negar or Binario mark; any other kind would be emitted as a binary operator.
  void emitirOperador(const Marca& m) {
    if (m.tipo == Marca::Tipo::Negar)
      prog.codigo.push_back({TipoInstr::Negar});
    else
      prog.codigo.push_back({TipoInstr::Binario, m.valor});
  }
  void constante(Valor v) {
    prog.constantes.push_back(std::move(v));
    prog.codigo.push_back({TipoInstr::Constante, static_cast<std::uint32_t>(prog.constantes.size() - 1)});
  }

  std::optional<std::string> compilar() {
    // Tells the two uses of "-" apart: negation where an operand is due, subtraction after one. It
    // also rejects two operands or two binary operators in a row.
    bool esperaOperando = true;
    while (true) {
      const Token& t = tokens[i];
      if (esperaOperando) {
        if (t.op("-")) {
          // With precedence 4 the negation is emitted before any binary operator that follows, so
          // -2*3 is (-2)*3. In 2*-3 it lies above the "*" on the stack and is emitted first.
          pilha.push_back({Marca::Tipo::Negar, 0, 4});
          ++i;
        } else if (t.op("(")) {
          pilha.push_back({Marca::Tipo::Parentese});
          ++i;
        } else if (t.tipo == TipoToken::Numero) {
          constante(Valor(t.numero));
          ++i;
          esperaOperando = false;
        } else if (t.tipo == TipoToken::Texto) {
          constante(Valor(t.texto));
          ++i;
          esperaOperando = false;
        } else if (t.tipo == TipoToken::Coluna) {
          // A column that does not exist is not an error: it compiles to the empty text, and
          // evaluation needs no special case for it.
          const auto pos = resolverColuna(t.texto, cabecalhos);
          if (pos == kSemCelula)
            constante(Valor(std::string()));
          else
            prog.codigo.push_back({TipoInstr::Celula, pos});
          ++i;
          esperaOperando = false;
        } else if (t.tipo == TipoToken::Ident) {
          const auto f = buscarFuncao(t.texto);
          if (!f) return desconhecida(t.texto);
          if (!tokens[i + 1].op("(")) return esperado("(");
          // Skips the name and its "(" together.
          i += 2;
          if (tokens[i].op(")")) {
            ++i;
            prog.codigo.push_back({TipoInstr::Chamar, static_cast<std::uint32_t>(*f), 0});
            esperaOperando = false;
          } else {
            // The count starts at 1 because a call that is not closed at once has a first
            // argument; each ";" adds one. SE(a;b;c) ends with 1 + 2 = 3.
            pilha.push_back({Marca::Tipo::Funcao, static_cast<std::uint32_t>(*f), 0, 1});
          }
        } else {
          // Reached when an operand is missing, as in "1+" at the end of the text or an empty
          // argument such as SE(;1).
          return std::string(kIncompleta);
        }
        continue;
      }
      // After an operand: a binary operator continues the expression.
      if (const InfoBinario* b = binario(t)) {
        // The ">=" makes equal levels group to the left: in 8-3-2 the second "-" emits the first,
        // giving (8-3)-2 = 3. In 2+3*4 the "+" has level 2, below 3, and stays waiting. An open
        // parenthesis or call stops the loop.
        while (!pilha.empty() &&
               (pilha.back().tipo == Marca::Tipo::Negar || pilha.back().tipo == Marca::Tipo::Binario) &&
               pilha.back().precedencia >= b->precedencia) {
          emitirOperador(pilha.back());
          pilha.pop_back();
        }
        pilha.push_back({Marca::Tipo::Binario, static_cast<std::uint32_t>(b->op), b->precedencia});
        ++i;
        esperaOperando = true;
        continue;
      }
      // Anything else ends the current comparison.
      while (!pilha.empty() &&
             (pilha.back().tipo == Marca::Tipo::Negar || pilha.back().tipo == Marca::Tipo::Binario)) {
        emitirOperador(pilha.back());
        pilha.pop_back();
      }
      if (pilha.empty()) {
        // Text left after a complete expression would be silently ignored: report it.
        if (t.tipo != TipoToken::Fim) return std::string(kIncompleta);
        return std::nullopt;
      }
      // After the loop above, the top can only be an open parenthesis or an open call.
      Marca& m = pilha.back();
      if (m.tipo == Marca::Tipo::Parentese) {
        // A ";" in plain parentheses ends up here as well, since only calls accept several
        // expressions.
        if (!t.op(")")) return esperado(")");
        ++i;
        pilha.pop_back();
      } else {
        if (t.op(";")) {
          ++m.argumentos;
          ++i;
          esperaOperando = true;
        } else if (t.op(")")) {
          ++i;
          // The call is emitted before the pop because m refers to the mark on the stack.
          prog.codigo.push_back({TipoInstr::Chamar, m.valor, m.argumentos});
          pilha.pop_back();
        } else {
          return esperado(")");
        }
      }
    }
  }
};

// ----------------------------------------------------------------------------- Evaluation

// Order of two texts by UTF-16 code units (as JavaScript compares strings).
int compararUtf16(std::string_view a, std::string_view b) {
  std::size_t i = 0;
  std::size_t j = 0;
  while (i < a.size() && j < b.size()) {
    const auto x0 = static_cast<unsigned char>(a[i]);
    const auto y0 = static_cast<unsigned char>(b[j]);
    // Below 0x80 one byte is one character and one code unit, so plain text is compared without
    // decoding.
    if (x0 < 0x80 && y0 < 0x80) {
      if (x0 != y0) return x0 < y0 ? -1 : 1;
      ++i;
      ++j;
      continue;
    }
    const char32_t x = comum::proximoCaractere(a, i);
    const char32_t y = comum::proximoCaractere(b, j);
    if (x == y) continue;
    // Characters above 0xFFFF are two units in UTF-16, and the first one decides. U+1F393 starts
    // with 0xD83C, so it sorts before U+FF21 although its code point is higher.
    auto primeira = [](char32_t c) -> char32_t { return c < 0x10000 ? c : 0xD800 + ((c - 0x10000) >> 10); };
    auto segunda = [](char32_t c) -> char32_t { return 0xDC00 + ((c - 0x10000) & 0x3FF); };
    const char32_t px = primeira(x);
    const char32_t py = primeira(y);
    if (px != py) return px < py ? -1 : 1;
    // Different characters with an equal first unit are both two units long, so the second unit
    // settles the order.
    return segunda(x) < segunda(y) ? -1 : 1;
  }
  // One text is the beginning of the other; the longer one comes after.
  if (i < a.size()) return 1;
  if (j < b.size()) return -1;
  return 0;
}

// Positions count UTF-16 units, negative ones from the end, and fim is exclusive. In plain ASCII
// units and bytes coincide, so the text can be cut directly: for "ABCDE", -2 with no end gives
// positions 3 to 5, "DE".
std::string fatia(const std::string& s, long long inicio, std::optional<long long> fim) {
  bool simples = true;
  for (const char c : s) simples = simples && static_cast<unsigned char>(c) < 0x80;
  if (!simples) return comum::fatiaUtf16(s, inicio, fim);
  const auto len = static_cast<long long>(s.size());
  auto ajustar = [len](long long p) { return p < 0 ? std::max(0LL, len + p) : std::min(p, len); };
  const long long a = ajustar(inicio);
  const long long b = fim ? ajustar(*fim) : len;
  // The test comes before the subtraction because a negative length would turn into a huge size_t.
  return b <= a ? std::string() : s.substr(static_cast<std::size_t>(a), static_cast<std::size_t>(b - a));
}

// n truncated toward zero and kept within a range that cannot overflow.
long long inteiro(double n) {
  if (std::isnan(n)) return 0;
  const double t = std::trunc(n);
  // Converting an out-of-range double to an integer is undefined, hence the clamp. The limit also
  // leaves ample room for adding text lengths.
  return static_cast<long long>(std::clamp(t, -4e15, 4e15));
}

// args points into the evaluation stack and its values may be moved out, so the caller must
// discard them afterwards. n can be any count the user wrote; a missing argument read through arg
// counts as empty text or 0.
Valor chamar(Funcao f, Valor* args, std::uint32_t n) {
  auto arg = [&](std::uint32_t k) -> const Valor& {
    static const Valor kNada;
    return k < n ? args[k] : kNada;
  };
  auto txt = [&](std::uint32_t k) { return textoFormula(arg(k)); };
  auto num = [&](std::uint32_t k) { return lerNumeroFormula(arg(k)); };
  switch (f) {
    case Funcao::Se:
      // Both branches were evaluated before the call; this only picks one. An error thrown while
      // computing the unused branch therefore still stops the formula.
      if (verdadeFormula(arg(0))) return n > 1 ? std::move(args[1]) : Valor(std::string());
      return n > 2 ? std::move(args[2]) : Valor(std::string());
    case Funcao::Maiusc:
      return Valor(comum::maiusculas(txt(0)));
    case Funcao::Minusc:
      return Valor(comum::minusculas(txt(0)));
    case Funcao::Arrumar:
      return Valor(comum::aparar(txt(0)));
    case Funcao::Esquerda: {
      const long long k = inteiro(num(1));
      // A negative count cuts from the end: ESQUERDA("ABCDE";-1) gives "ABCD".
      return Valor(k == 0 ? std::string() : fatia(txt(0), 0, k));
    }
    case Funcao::Direita: {
      const long long k = inteiro(num(1));
      // Zero needs its own case, because -0 is position 0 and the slice would return the whole
      // text.
      return Valor(k == 0 ? std::string() : fatia(txt(0), -k, std::nullopt));
    }
    case Funcao::Ext: {
      const long long quantos = inteiro(num(2));
      if (quantos <= 0) return Valor(std::string());
      const std::string s = txt(0);
      const long long inicio = inteiro(num(1));
      const auto len = static_cast<long long>(comum::comprimentoUtf16(s));
      // The start counts from 1, so EXT("ABCDE";2;3) has p = 1 and takes positions 1 to 4, "BCD".
      // Below 1 it counts back from the last character: 0 gives p = 5 - 1 = 4, the "E".
      const long long p = inicio >= 1 ? inicio - 1 : std::max(0LL, len - 1 + inicio);
      // Start and count are both limited to the length, so their sum stays small whatever the user
      // typed.
      return Valor(fatia(s, std::min(p, len), std::min(p, len) + std::min(quantos, len)));
    }
    case Funcao::Tamanho:
      // Counts UTF-16 units, so an emoji above U+FFFF counts as 2.
      return Valor(static_cast<double>(comum::comprimentoUtf16(txt(0))));
    case Funcao::Concat: {
      std::string r;
      for (std::uint32_t k = 0; k < n; ++k) r += textoFormula(args[k]);
      return Valor(std::move(r));
    }
    case Funcao::Substituir: {
      std::string s = txt(0);
      const std::string de = txt(1);
      // An empty search text matches without advancing, and the loops below would not end.
      if (de.empty()) return Valor(std::move(s));
      const std::string para = txt(2);
      std::size_t ocorrencias = 0;
      // Counts the matches exactly as the replacing loop walks them, left to right and without
      // overlap, so the final size is known before anything is built.
      for (auto p = s.find(de); p != std::string::npos; p = s.find(de, p + de.size())) ++ocorrencias;
      // The sizes are unsigned, so the difference is taken only when para is longer. Replacing "a"
      // by "bb" in "aaa" gives 3 + 1 * 3 = 6.
      if (para.size() > de.size() && s.size() + (para.size() - de.size()) * ocorrencias > kTextoMaximo)
        throw ErroFormula(std::string(kIncompleta));
      std::string r;
      r.reserve(s.size() + (para.size() > de.size() ? (para.size() - de.size()) * ocorrencias : 0));
      std::size_t i = 0;
      while (true) {
        const auto p = s.find(de, i);
        if (p == std::string::npos) break;
        r.append(s, i, p - i);
        r += para;
        // Continues after the match in the source text, so inserted text is not searched again.
        i = p + de.size();
      }
      r.append(s, i, std::string::npos);
      return Valor(std::move(r));
    }
    case Funcao::Num:
      return Valor(num(0));
    case Funcao::Arred: {
      // Without a second argument the factor is 1 and the result is a whole number. Negative
      // places round to the left of the point: ARRED(1234;-2) scales to 12.34, rounds to 12 and
      // returns 1200.
      const double fator = n >= 2 ? std::pow(10.0, num(1)) : 1.0;
      return Valor(arredondarMeioParaCima(num(0) * fator) / fator);
    }
    case Funcao::Abs:
      return Valor(std::fabs(num(0)));
    case Funcao::Min:
    case Funcao::Max: {
      // As Math.min / Math.max: no arguments give ±Infinity, any NaN gives NaN.
      const bool min = f == Funcao::Min;
      double r = min ? HUGE_VAL : -HUGE_VAL;
      for (std::uint32_t k = 0; k < n; ++k) {
        const double x = lerNumeroFormula(args[k]);
        if (std::isnan(x)) return Valor(x);
        // "<" and ">" treat -0 and +0 as equal, so the sign is examined: MIN prefers -0 and MAX
        // prefers +0.
        if (min ? (x < r || (x == 0 && r == 0 && std::signbit(x)))
                : (x > r || (x == 0 && r == 0 && !std::signbit(x))))
          r = x;
      }
      return Valor(r);
    }
    case Funcao::Vazio:
      return Valor(comum::ehEmBranco(txt(0)));
    case Funcao::Padrao:
      if (comum::ehEmBranco(txt(0))) return n > 1 ? std::move(args[1]) : Valor(std::string());
      // Returns the value itself and not its text, so a number stays a number for the operators
      // around the call.
      return std::move(args[0]);
    case Funcao::SomenteNum:
      // The result is text, which keeps leading zeros.
      return Valor(somenteDigitos(txt(0)));
  }
  return Valor();
}

Valor aplicarBinario(Binario op, const Valor& a, const Valor& b) {
  switch (op) {
    case Binario::Igual:
    case Binario::Diferente:
    case Binario::Menor:
    case Binario::Maior:
    case Binario::MenorIgual:
    case Binario::MaiorIgual: {
      int c;  // -1, 0, 1; 2 when unordered (NaN)
      // A number on either side makes the comparison numeric, so {valor} > 100 reads the cell
      // "1.500,00" as 1500. Two cells are both text, and there "10" comes before "9"; NUM around
      // one of them forces a numeric comparison.
      if (a.ehNumero() || b.ehNumero()) {
        const double x = lerNumeroFormula(a);
        const double y = lerNumeroFormula(b);
        c = x < y ? -1 : (x > y ? 1 : (x == y ? 0 : 2));
      } else {
        c = compararUtf16(comum::minusculas(textoFormula(a)), comum::minusculas(textoFormula(b)));
      }
      switch (op) {
        case Binario::Igual:
          return Valor(c == 0);
        case Binario::Diferente:
          // The unordered result 2 makes only this operator true.
          return Valor(c != 0);
        case Binario::Menor:
          return Valor(c == -1);
        case Binario::Maior:
          return Valor(c == 1);
        case Binario::MenorIgual:
          return Valor(c == -1 || c == 0);
        default:
          return Valor(c == 1 || c == 0);
      }
    }
    case Binario::Mais:
      // Adds only when both sides look like numbers, otherwise joins them: cells "10" and "5" give
      // 15, while "A" and 1 give "A1". An empty text does not look like a number, so empty + 5
      // gives the text "5".
      if (pareceNumeroFormula(a) && pareceNumeroFormula(b))
        return Valor(lerNumeroFormula(a) + lerNumeroFormula(b));
      {
        std::string r = textoFormula(a);
        r += textoFormula(b);
        if (r.size() > kTextoMaximo) throw ErroFormula(std::string(kIncompleta));
        return Valor(std::move(r));
      }
    case Binario::Menos:
      return Valor(lerNumeroFormula(a) - lerNumeroFormula(b));
    case Binario::Vezes:
      return Valor(lerNumeroFormula(a) * lerNumeroFormula(b));
    case Binario::Divide: {
      const double y = lerNumeroFormula(b);
      // Division by zero gives 0 instead of infinity, and the remainder below follows the same
      // rule.
      return Valor(y == 0 ? 0.0 : lerNumeroFormula(a) / y);
    }
    case Binario::Resto: {
      const double y = lerNumeroFormula(b);
      // fmod keeps the sign of the left side: -7 % 3 is -1.
      return Valor(y == 0 ? 0.0 : std::fmod(lerNumeroFormula(a), y));
    }
  }
  return Valor();
}

}  // namespace

Formula Formula::compilar(std::string_view texto, std::span<const std::string> cabecalhos) {
  Formula f;
  auto prog = std::make_shared<Programa>();
  // A blank formula is valid: its program has no instructions and evaluates to the empty text.
  if (!comum::ehEmBranco(texto)) {
    auto lexico = tokenizar(texto);
    if (auto* erro = std::get_if<std::string>(&lexico)) {
      f.m_erro = std::move(*erro);
      return f;
    }
    // The compiler refers to the token vector inside lexico, which lives until the end of this
    // block.
    Compilador c{std::get<std::vector<Token>>(lexico), cabecalhos, *prog, 0, {}};
    if (auto erro = c.compilar()) {
      f.m_erro = std::move(erro);
      return f;
    }
  }
  // Assigned only after success, so a Formula with an error does not carry a half-built program.
  f.m_programa = std::move(prog);
  return f;
}

Valor Formula::avaliarValor(std::span<const std::string> celulas) const {
  if (m_erro) throw ErroFormula(*m_erro);
  if (!m_programa || m_programa->codigo.empty()) return Valor(std::string());
  // Kept per thread so that its memory is reused from row to row, without two threads sharing a
  // stack.
  thread_local std::vector<Valor> pilha;
  // An ErroFormula thrown during an earlier evaluation leaves its values behind, so the stack is
  // emptied at the start too.
  pilha.clear();
  const Programa& p = *m_programa;
  for (const Instr& in : p.codigo) {
    switch (in.tipo) {
      case TipoInstr::Constante:
        // Copied, not moved, because the same program serves the following rows.
        pilha.push_back(p.constantes[in.a]);
        break;
      case TipoInstr::Celula:
        // A row may have fewer cells than the header; the missing ones read as empty text. Cells
        // enter trimmed.
        pilha.emplace_back(in.a < celulas.size() ? comum::aparar(celulas[in.a]) : std::string());
        break;
      case TipoInstr::Negar:
        pilha.back() = Valor(-lerNumeroFormula(pilha.back()));
        break;
      case TipoInstr::Binario: {
        // The right operand was pushed last, so it comes off first; the result then replaces the
        // left one.
        Valor b = std::move(pilha.back());
        pilha.pop_back();
        pilha.back() = aplicarBinario(static_cast<Binario>(in.a), pilha.back(), b);
        break;
      }
      case TipoInstr::Chamar: {
        // The last n values are the arguments in the order they were written, so the call reads
        // them in place.
        const std::size_t base = pilha.size() - in.n;
        Valor r = chamar(static_cast<Funcao>(in.a), pilha.data() + base, in.n);
        // The arguments are removed only after the call, since it works directly on the stack's
        // memory.
        pilha.resize(base);
        pilha.push_back(std::move(r));
        break;
      }
    }
  }
  // Compiled code leaves exactly one value, the result.
  Valor r = std::move(pilha.back());
  pilha.clear();
  return r;
}

std::string Formula::avaliar(std::span<const std::string> celulas) const {
  return textoFormula(avaliarValor(celulas));
}

std::string avaliarFormula(std::string_view formula, std::span<const std::string> cabecalhos,
                           std::span<const std::string> celulas) {
  // Compiles on every call. For many rows, keep one Formula and call avaliar on it.
  return Formula::compilar(formula, cabecalhos).avaliar(celulas);
}

std::optional<std::string> validarFormula(std::string_view formula, std::span<const std::string> cabecalhos) {
  // Every error is a syntax error, found while compiling: no row needs to be evaluated.
  return Formula::compilar(formula, cabecalhos).erro();
}

const std::vector<std::string_view>& nomesFuncoesFormula() {
  static const std::vector<std::string_view> kNomes = [] {
    std::vector<std::string_view> r;
    for (const auto& e : kFuncoes) r.push_back(e.nome);
    return r;
  }();
  return kNomes;
}

std::string linhaAjudaFuncoes() {
  std::string r;
  for (const auto n : nomesFuncoesFormula()) {
    if (!r.empty()) r += ", ";
    r += n;
  }
  return r;
}

// Drops everything but digits, separators and "-", then takes the kind of separator that appears
// last as the decimal mark. "R$ 1.234,56" ends with a comma, so the point is removed and the
// result is 1234.56; "1,234.56" gives the same number. A lone point is decimal: "1.234" is 1.234,
// not 1234.
double lerNumeroFormula(std::string_view texto) {
  std::string s;
  s.reserve(texto.size());
  std::size_t ultimaVirgula = std::string::npos;
  std::size_t ultimoPonto = std::string::npos;
  for (const char c : texto) {
    if (ehDigitoAscii(c) || c == ',' || c == '.' || c == '-') {
      if (c == ',') ultimaVirgula = s.size();
      if (c == '.') ultimoPonto = s.size();
      s.push_back(c);
    }
  }
  // A text with no digit, separator or minus counts as 0, so words and empty cells can take part
  // in arithmetic.
  if (s.empty()) return 0;
  std::string limpo;
  limpo.reserve(s.size());
  if (ultimaVirgula != std::string::npos &&
      (ultimoPonto == std::string::npos || ultimaVirgula > ultimoPonto)) {
    bool primeira = true;
    for (const char c : s) {
      if (c == '.') continue;
      if (c == ',' && primeira) {
        limpo.push_back('.');
        primeira = false;
      } else {
        limpo.push_back(c);
      }
    }
  } else {
    for (const char c : s)
      if (c != ',') limpo.push_back(c);
  }
  return comum::lerNumeroInicial(limpo).value_or(0);
}

double lerNumeroFormula(const Valor& v) {
  if (v.ehNumero()) return v.numero();
  if (v.ehBooleano()) return v.booleano() ? 1 : 0;
  if (v.ehTexto()) return lerNumeroFormula(std::string_view(v.texto()));
  // A Valor holding nothing counts as 0, in line with the empty text that textoFormula gives for
  // it.
  return 0;
}

std::string textoFormula(const Valor& v) {
  switch (v.tipo()) {
    case Valor::Tipo::Texto:
      return v.texto();
    case Valor::Tipo::Numero:
      return comum::textoDeNumero(v.numero());
    case Valor::Tipo::Booleano:
      // verdadeFormula reads "Não" back as false, so a boolean keeps its meaning after becoming
      // text.
      return v.booleano() ? "Sim" : "Não";
    case Valor::Tipo::Nada:
      break;
  }
  return {};
}

bool verdadeFormula(const Valor& v) {
  if (v.ehBooleano()) return v.booleano();
  if (v.ehNumero()) return v.numero() != 0;
  const std::string t = comum::minusculas(comum::aparar(textoFormula(v)));
  // Any text outside this list is true. The match is on the whole text, so "0" is false but "0,00"
  // is true, whereas the number 0 is false.
  return !(t.empty() || t == "não" || t == "nao" || t == "false" || t == "0" || t == "n");
}

// Stricter than lerNumeroFormula, because "+" uses it to choose between adding and joining. The
// entire text must be a number: "-1.234,56" passes, while "12 kg" and booleans do not.
bool pareceNumeroFormula(const Valor& v) {
  if (v.ehNumero()) return true;
  if (!v.ehTexto()) return false;
  const std::string t = comum::aparar(v.texto());
  const std::string_view s = t;
  std::size_t i = 0;
  if (i < s.size() && s[i] == '-') ++i;
  while (i < s.size()) {
    std::size_t j = i;
    if (!comum::ehEspaco(comum::proximoCaractere(s, j))) break;
    i = j;
  }
  const std::size_t inicio = i;
  while (i < s.size() && (ehDigitoAscii(s[i]) || s[i] == '.')) ++i;
  // At least one digit or point must come before the comma, so ",5" and a lone "-" are not
  // numbers.
  if (i == inicio) return false;
  if (i < s.size() && s[i] == ',') ++i;
  while (i < s.size() && ehDigitoAscii(s[i])) ++i;
  // Anything left over, such as a unit or a second comma, makes it plain text.
  return i == s.size();
}

}  // namespace quarvo::mapeamento
