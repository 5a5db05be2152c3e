/*
 * Checks final field values against the rules of their catalogue field and turns each broken rule
 * into a Problema, at times with a suggested correction. A field is first prepared into a
 * RegraCampo; validarCampo then handles blanks, hands the value to validarTipo for the check of
 * its type, and goes on to range, length and regex, appending to the caller's vector in that
 * order. The type checks lean on the public check-digit, e-mail, UF and number functions further
 * down, which also work alone on any text. No state is kept between calls; the value itself is
 * never altered, so a correction is only a proposal carried in the problem.
 */
#include "nucleo/validacao/validadores.h"

#include <array>
#include <cmath>
#include <stdexcept>
#include <string>

#include "nucleo/comum/numero.h"
#include "nucleo/comum/texto.h"
#include "nucleo/mapeamento/leitores_texto.h"
#include "nucleo/mapeamento/regex_usuario.h"
#include "nucleo/mapeamento/transformacoes.h"

namespace quarvo::validacao {

namespace {

using mapeamento::ehDigitoAscii;
using mapeamento::TipoCampo;

constexpr std::array<std::string_view, 27> kUfs = {"AC", "AL", "AP", "AM", "BA", "CE", "DF", "ES", "GO",
                                                   "MA", "MT", "MS", "MG", "PA", "PB", "PR", "PE", "PI",
                                                   "RJ", "RN", "RS", "RO", "RR", "SC", "SP", "SE", "TO"};

// Digits of the text, at most `max` kept (the count is returned in full).
std::size_t digitos(std::string_view s, char* saida, std::size_t max) {
  // Counting goes on past `max` so that callers can tell a text that is too long from one that
  // fits: 20 digits into a 16-byte buffer store 16 and return 20. The buffer gets no terminator,
  // and only its first min(n, max) bytes are set.
  std::size_t n = 0;
  for (char c : s)
    if (ehDigitoAscii(c)) {
      if (n < max) saida[n] = c;
      ++n;
    }
  return n;
}

// Needed because repeated digits can satisfy the modulo 11 test: for 111.111.111-11 the first sum
// is 54 and 540 % 11 = 1, the second is 65 and 650 % 11 = 1, so both check digits agree. Answers
// true for n of 0 or 1.
bool todosIguais(const char* d, std::size_t n) {
  for (std::size_t i = 1; i < n; ++i)
    if (d[i] != d[0]) return false;
  return true;
}

std::string texto(long long n) {
  return std::to_string(n);
}

// Copies the views into strings, so the problem may outlive the value that was checked. The
// initialisation is positional: the order here must follow the order of the members of Problema.
Problema novo(const catalogo::Campo& f, std::string_view severidade, std::string_view codigo,
              std::string mensagem, std::string_view valor,
              std::optional<std::string> correcao = std::nullopt) {
  return Problema{f.campo,
                  f.rotulo,
                  std::string(severidade),
                  std::string(codigo),
                  std::move(mensagem),
                  std::string(valor),
                  std::move(correcao)};
}

// Folds only ASCII letters, and only those of `s`; `prefixo` must already be in lower case or it
// can never match.
bool comecaSemCaso(std::string_view s, std::string_view prefixo) {
  if (s.size() < prefixo.size()) return false;
  for (std::size_t i = 0; i < prefixo.size(); ++i) {
    char c = s[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != prefixo[i]) return false;
  }
  return true;
}

bool terminaCom(std::string_view s, std::string_view fim) {
  return s.size() >= fim.size() && s.substr(s.size() - fim.size()) == fim;
}

bool bissexto(int a) {
  return (a % 4 == 0 && a % 100 != 0) || a % 400 == 0;
}

// Characters that are neither white space nor "@", counted in UTF-16 code units; -1 when the
// text holds another character.
long long contarSemEspacoNemArroba(std::string_view s) {
  // Characters above 0xFFFF take a surrogate pair in UTF-16 and so count as 2. The -1 lets callers
  // test for a minimum length and for forbidden characters with one comparison.
  long long n = 0;
  std::size_t i = 0;
  while (i < s.size()) {
    const char32_t c = comum::proximoCaractere(s, i);
    if (c == U'@' || comum::ehEspaco(c)) return -1;
    n += c > 0xFFFF ? 2 : 1;
  }
  return n;
}

// Adds at most one problem per call, since each case stops at its first finding. Expects a value
// that is not blank, which validarCampo ensures, and a rule whose `campo` is set. Types without a
// case here pass unchecked.
void validarTipo(const RegraCampo& r, std::string_view v, std::vector<Problema>& saida) {
  const catalogo::Campo& f = *r.campo;
  char d[16];
  switch (r.tipo) {
    case TipoCampo::Cpf: {
      // The length is tested before the check digits, so a short number is reported as a wrong
      // length and not also as an invalid CPF. Punctuation is skipped by the count:
      // "111.444.777-35" has 11 digits.
      const std::size_t n = digitos(v, d, sizeof d);
      if (n != 11)
        saida.push_back(novo(f, kSeveridadeErro, "cpf_tamanho",
                             "CPF deve ter 11 dígitos (recebeu " + texto(static_cast<long long>(n)) + ")",
                             v));
      else if (!cpfValido(v))
        saida.push_back(novo(f, kSeveridadeErro, "cpf_invalido", "CPF com dígito verificador inválido", v));
      break;
    }
    case TipoCampo::Cnpj: {
      const std::size_t n = digitos(v, d, sizeof d);
      if (n != 14)
        saida.push_back(novo(f, kSeveridadeErro, "cnpj_tamanho",
                             "CNPJ deve ter 14 dígitos (recebeu " + texto(static_cast<long long>(n)) + ")",
                             v));
      else if (!cnpjValido(v))
        saida.push_back(novo(f, kSeveridadeErro, "cnpj_invalido", "CNPJ com dígito verificador inválido", v));
      break;
    }
    case TipoCampo::CpfCnpj: {
      // The digit count alone decides which document it is: 11 goes to the CPF test, 14 to the
      // CNPJ test, and anything else, such as 12, is a length error that names both sizes.
      const std::size_t n = digitos(v, d, sizeof d);
      if (n == 11) {
        if (!cpfValido(v))
          saida.push_back(novo(f, kSeveridadeErro, "cpf_invalido", "CPF com dígito verificador inválido", v));
      } else if (n == 14) {
        if (!cnpjValido(v))
          saida.push_back(
              novo(f, kSeveridadeErro, "cnpj_invalido", "CNPJ com dígito verificador inválido", v));
      } else {
        saida.push_back(novo(
            f, kSeveridadeErro, "documento_tamanho",
            "Documento deve ter 11 (CPF) ou 14 (CNPJ) dígitos, recebeu " + texto(static_cast<long long>(n)),
            v));
      }
      break;
    }
    case TipoCampo::Email: {
      if (!padraoEmail(v)) {
        saida.push_back(novo(f, kSeveridadeErro, "email_invalido", "E-mail inválido: " + std::string(v), v));
        break;
      }
      for (std::string_view fim : {".con", ".cmo", ".co"})
        if (terminaCom(v, fim)) {
          std::string c(v.substr(0, v.size() - fim.size()));
          c += ".com";
          saida.push_back(
              novo(f, kSeveridadeAviso, "email_dominio", "Domínio parece digitado errado", v, std::move(c)));
          break;
        }
      break;
    }
    case TipoCampo::Cep: {
      // The digits are kept as a string here because the correction is built from them. A short
      // code is padded on the left, which restores lost leading zeros: "1310-100" has 7 digits, so
      // one zero is added and "01310100" is offered.
      const std::string ds = mapeamento::somenteDigitos(v);
      if (ds.size() != 8) {
        std::string c = ds.size() < 8 ? std::string(8 - ds.size(), '0') + ds : ds;
        saida.push_back(
            novo(f, kSeveridadeErro, "cep_tamanho",
                 "CEP deve ter 8 dígitos (recebeu " + texto(static_cast<long long>(ds.size())) + ")", v,
                 std::move(c)));
      }
      break;
    }
    case TipoCampo::Telefone: {
      const std::size_t n = digitos(v, d, sizeof d);
      if (n < 10 || n > 13)
        saida.push_back(novo(
            f, kSeveridadeAviso, "telefone_tamanho",
            "Telefone com " + texto(static_cast<long long>(n)) + " dígitos fora do padrão (10 a 13)", v));
      break;
    }
    case TipoCampo::Uf: {
      // Case and surrounding space are forgiven without a problem, so " sp " passes as it stands.
      // Code that uses the value later cannot assume two upper-case letters.
      if (siglaUf(comum::maiusculas(comum::aparar(v)))) break;
      std::optional<std::string> c;
      // The lookup by state name gets lower-case text without accents and with white space
      // collapsed, so "São  Paulo" is searched as "sao paulo".
      const std::string nome = mapeamento::colapsarEspacos(comum::removerAcentos(comum::minusculas(v)));
      if (const auto uf = mapeamento::siglaDoEstado(nome)) {
        c = std::string(*uf);
      } else {
        // Second attempt when the name is unknown: keep only the letters A to Z, so "S.P." gives
        // "SP". The result is offered only if it is one of the known codes; otherwise the problem
        // goes out without a correction.
        std::string letras;
        for (char ch : comum::maiusculas(v))
          if (ch >= 'A' && ch <= 'Z') letras.push_back(ch);
        if (siglaUf(letras)) c = std::move(letras);
      }
      saida.push_back(
          novo(f, kSeveridadeErro, "uf_invalida", "UF inválida: " + std::string(v), v, std::move(c)));
      break;
    }
    case TipoCampo::Data:
    case TipoCampo::DataHora: {
      // The bounds test inside `dig` makes short texts fail instead of reading past the end. Only
      // the first 10 characters, as in 2024-02-29, are examined here; a time that follows is not
      // checked.
      auto dig = [&](std::size_t i) { return i < v.size() && ehDigitoAscii(v[i]); };
      const bool forma = dig(0) && dig(1) && dig(2) && dig(3) && v.size() > 4 && v[4] == '-' && dig(5) &&
                         dig(6) && v.size() > 7 && v[7] == '-' && dig(8) && dig(9);
      if (!forma) {
        saida.push_back(
            novo(f, kSeveridadeErro, "data_invalida", "Data não reconhecida: " + std::string(v), v));
        break;
      }
      // Reads digits without checking them, so it may run only after `forma` has confirmed the
      // positions.
      auto num = [&](std::size_t i, std::size_t n) {
        int r = 0;
        for (std::size_t k = 0; k < n; ++k) r = r * 10 + (v[i + k] - '0');
        return r;
      };
      const int ano = num(0, 4), mes = num(5, 2), dia = num(8, 2);
      static constexpr int kDias[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
      // The month is tested first and the index falls back to 0, so kDias is never read outside
      // its 12 entries. For 2023-02-29 the limit is 28 + 0 and the day is refused; for 2024-02-29
      // it is 28 + 1 and the day passes. The year range is looked at only for dates that exist.
      const bool real =
          mes >= 1 && mes <= 12 && dia >= 1 &&
          dia <= kDias[mes >= 1 && mes <= 12 ? mes - 1 : 0] + (mes == 2 && bissexto(ano) ? 1 : 0);
      if (!real)
        saida.push_back(novo(f, kSeveridadeErro, "data_inexistente",
                             "Data inexistente no calendário: " + std::string(v), v));
      else if (ano < 1900 || ano > 2100)
        saida.push_back(
            novo(f, kSeveridadeAviso, "data_suspeita", "Ano " + texto(ano) + " fora da faixa esperada", v));
      break;
    }
    case TipoCampo::Inteiro: {
      // Accepts a leading "-" but no "+", and needs at least one digit: for "-" alone `i` is 1,
      // equal to the size, and the value is refused. Nothing is converted, so long numbers cannot
      // overflow.
      std::size_t i = (!v.empty() && v[0] == '-') ? 1 : 0;
      bool ok = i < v.size();
      for (; i < v.size() && ok; ++i) ok = ehDigitoAscii(v[i]);
      if (!ok)
        saida.push_back(novo(f, kSeveridadeErro, "inteiro_invalido",
                             "Valor não é um número inteiro: " + std::string(v), v));
      break;
    }
    case TipoCampo::Decimal:
    case TipoCampo::Moeda:
    case TipoCampo::Percentual:
      // Expects a point as the decimal mark and no thousands separators: "1234.56" passes, while
      // "1.234,56" stops at the comma and is reported.
      if (!lerDecimalInteiro(v))
        saida.push_back(
            novo(f, kSeveridadeErro, "numero_invalido", "Valor numérico inválido: " + std::string(v), v));
      break;
    case TipoCampo::Enum: {
      // A field without listed values accepts anything.
      if (f.enumValores.empty()) break;
      // A match in any letter case ends the type check with no problem; the return leaves only
      // this function, and validarCampo still applies range, length and regex.
      const std::string vm = comum::minusculas(v);
      for (const auto& e : f.enumValores)
        if (comum::minusculas(e) == vm) return;
      // The suggestion is the first accepted value, in catalogue order, that begins with the first
      // three UTF-16 units of the text. With "Ativo" and "Inativo" accepted, "ativado" is cut to
      // "ati" and suggests "Ativo". Reordering the catalogue can therefore change the suggestion.
      const std::string inicio = comum::minusculas(comum::fatiaUtf16(v, 0, 3));
      std::optional<std::string> c;
      for (const auto& e : f.enumValores)
        if (comum::minusculas(e).starts_with(inicio)) {
          c = e;
          break;
        }
      std::string lista;
      for (const auto& e : f.enumValores) {
        if (!lista.empty()) lista += ", ";
        lista += e;
      }
      saida.push_back(novo(f, kSeveridadeErro, "enum_invalido",
                           "Valor \"" + std::string(v) + "\" não está entre os aceitos (" + lista + ")", v,
                           std::move(c)));
      break;
    }
    case TipoCampo::Url:
      if (!comecaSemCaso(v, "http://") && !comecaSemCaso(v, "https://"))
        saida.push_back(novo(f, kSeveridadeAviso, "url_sem_protocolo", "URL sem http:// ou https://", v,
                             "https://" + std::string(v)));
      break;
    default:
      break;
  }
}

}  // namespace

RegraCampo prepararRegraCampo(const catalogo::Campo& campo) {
  // Keeps the address of `campo`, not a copy, so a temporary must not be passed if the rule is to
  // outlive the statement.
  RegraCampo r;
  r.campo = &campo;
  r.tipo = mapeamento::tipoCampoDe(campo.tipo);
  if (campo.regex) r.regex = mapeamento::RegexUsuario::obter(*campo.regex);
  return r;
}

void validarCampo(const RegraCampo& r, std::optional<std::string_view> valor, std::vector<Problema>& saida) {
  const catalogo::Campo& f = *r.campo;
  // A blank value yields at most the "obrigatorio" problem and then returns, so optional empty
  // fields never reach the type, range or regex checks.
  if (!valor || comum::ehEmBranco(*valor)) {
    if (f.obrigatorio)
      saida.push_back(novo(f, kSeveridadeErro, "obrigatorio", f.rotulo + " é obrigatório e está vazio",
                           valor ? *valor : std::string_view()));
    return;
  }
  const std::string_view v = *valor;
  validarTipo(r, v, saida);

  // Applies to any type that has a limit. Text that does not read as a number is passed over here;
  // for numeric types validarTipo has already reported it. Both limits are inclusive.
  if (f.min || f.max) {
    if (const auto n = lerDecimalInteiro(v)) {
      if (f.min && *n < *f.min)
        saida.push_back(novo(f, kSeveridadeErro, "fora_faixa",
                             f.rotulo + " deve ser no mínimo " + comum::textoDeNumero(*f.min), v));
      if (f.max && *n > *f.max)
        saida.push_back(novo(f, kSeveridadeErro, "fora_faixa",
                             f.rotulo + " deve ser no máximo " + comum::textoDeNumero(*f.max), v));
    }
  }

  // A text no longer in bytes than the maximum cannot be longer in UTF-16 units: no counting.
  if (f.tamanhoMax && v.size() > static_cast<std::size_t>(std::max(0, *f.tamanhoMax))) {
    // The byte test above may be exceeded by accented text that still fits: ten "ã" take 20 bytes
    // but 10 units, so with a maximum of 15 the exact count finds no problem. A negative maximum
    // is compared as 0.
    const std::size_t n = comum::comprimentoUtf16(v);
    if (n > static_cast<std::size_t>(std::max(0, *f.tamanhoMax)))
      saida.push_back(novo(f, kSeveridadeAviso, "truncamento",
                           f.rotulo + " tem " + texto(static_cast<long long>(n)) +
                               " caracteres e será cortado em " + texto(*f.tamanhoMax),
                           v, comum::fatiaUtf16(v, 0, *f.tamanhoMax)));
  }

  if (r.regex) {
    bool casa = true;
    try {
      casa = r.regex->contem(v);
    } catch (const std::exception&) {
      // The matcher gave up on a pathological pattern: validation never fails, the test is skipped.
    }
    if (!casa)
      saida.push_back(
          novo(f, kSeveridadeErro, "formato_invalido", f.rotulo + " não está no formato esperado", v));
  }
}

std::vector<Problema> validarCampo(const catalogo::Campo& campo, std::optional<std::string_view> valor) {
  std::vector<Problema> r;
  // The field is prepared again on each call, including the regex lookup; loops over many rows
  // should prepare once and use the other overload.
  validarCampo(prepararRegraCampo(campo), valor, r);
  return r;
}

// The list matches the codes to which validarCampo attaches a correction. A new kind of correction
// also needs its code here, or it will not be counted as safe.
bool correcaoSegura(const Problema& p) {
  if (!p.correcao) return false;
  const std::string_view c = p.codigo;
  return c == "cep_tamanho" || c == "email_dominio" || c == "url_sem_protocolo" || c == "truncamento" ||
         c == "enum_invalido" || c == "uf_invalida";
}

bool cpfValido(std::string_view texto) {
  char d[12];
  if (digitos(texto, d, sizeof d) != 11 || todosIguais(d, 11)) return false;
  // Weights fall from n + 1 to 2, and a remainder of 10 becomes 0. For 111.444.777-35 the first
  // nine digits sum to 162 and 1620 % 11 = 3; with that digit included the second sum is 204 and
  // 2040 % 11 = 5, giving 35. The second pass covers the first check digit, so both must agree.
  auto verificador = [&](int n) {
    int soma = 0;
    for (int i = 0; i < n; ++i) soma += (d[i] - '0') * (n + 1 - i);
    const int r = (soma * 10) % 11;
    return r == 10 ? 0 : r;
  };
  return verificador(9) == d[9] - '0' && verificador(10) == d[10] - '0';
}

bool cnpjValido(std::string_view texto) {
  char d[15];
  if (digitos(texto, d, sizeof d) != 14 || todosIguais(d, 14)) return false;
  static constexpr int kPesos1[] = {5, 4, 3, 2, 9, 8, 7, 6, 5, 4, 3, 2};
  static constexpr int kPesos2[] = {6, 5, 4, 3, 2, 9, 8, 7, 6, 5, 4, 3, 2};
  // Remainders 0 and 1 give the digit 0, otherwise it is 11 minus the remainder. For
  // 11.222.333/0001-81 the first sum is 102, remainder 3, digit 8; the second, which includes that
  // 8, is 120, remainder 10, digit 1.
  auto verificador = [&](const int* pesos, int n) {
    int soma = 0;
    for (int i = 0; i < n; ++i) soma += (d[i] - '0') * pesos[i];
    const int r = soma % 11;
    return r < 2 ? 0 : 11 - r;
  };
  return verificador(kPesos1, 12) == d[12] - '0' && verificador(kPesos2, 13) == d[13] - '0';
}

bool padraoEmail(std::string_view s) {
  const std::size_t arroba = s.find('@');
  if (arroba == std::string_view::npos || arroba == 0) return false;
  // The split is at the first "@"; a second one falls into the domain, where the count returns -1
  // and the address is refused.
  const std::string_view local = s.substr(0, arroba), dominio = s.substr(arroba + 1);
  if (contarSemEspacoNemArroba(local) < 1) return false;
  if (contarSemEspacoNemArroba(dominio) < 4) return false;  // x.yy at least
  // Some dot with at least one character before it (after the "@") and two code units after it.
  for (std::size_t k = 1; k < dominio.size(); ++k)
    if (dominio[k] == '.' && comum::comprimentoUtf16(dominio.substr(k + 1)) >= 2) return true;
  return false;
}

bool padraoData(std::string_view s) {
  std::size_t i = 0;
  // Takes digits greedily up to `max`. No backtracking is needed, because a separator is never a
  // digit: a fifth digit in a row is left over and makes the next `separador` fail.
  auto bloco = [&](std::size_t min, std::size_t max) {
    std::size_t n = 0;
    while (i < s.size() && ehDigitoAscii(s[i]) && n < max) ++i, ++n;
    return n >= min;
  };
  auto separador = [&] {
    if (i < s.size() && (s[i] == '/' || s[i] == '-' || s[i] == '.')) return ++i, true;
    return false;
  };
  // Checks the shape only, so day-first and year-first texts both pass, the two separators may
  // differ, and 99/99/9999 is accepted. The final test refuses trailing text.
  return bloco(1, 4) && separador() && bloco(1, 2) && separador() && bloco(1, 4) && i == s.size();
}

bool padraoTelefone(std::string_view s) {
  // Backtracking over the optional parts: try every combination of the optional characters.
  std::string_view t = s;
  // Each parenthesis is optional on its own; the two area digits between them are required.
  if (!t.empty() && t[0] == '(') t.remove_prefix(1);
  if (t.size() < 2 || !ehDigitoAscii(t[0]) || !ehDigitoAscii(t[1])) return false;
  t.remove_prefix(2);
  if (!t.empty() && t[0] == ')') t.remove_prefix(1);
  // An optional white-space character: decode one at the front.
  std::vector<std::string_view> depoisEspaco{t};
  if (!t.empty()) {
    std::size_t i = 0;
    if (comum::ehEspaco(comum::proximoCaractere(t, i))) depoisEspaco.push_back(t.substr(i));
  }
  // Advances the view it is given only on success. The loops below pass it their own copies, so
  // one failed path does not disturb the others.
  auto quatro = [](std::string_view& u) {
    if (u.size() < 4) return false;
    for (int k = 0; k < 4; ++k)
      if (!ehDigitoAscii(u[k])) return false;
    u.remove_prefix(4);
    return true;
  };
  for (std::string_view a : depoisEspaco) {
    // A leading 9 may be the extra mobile digit or the first of eight digits, so both readings are
    // tried. After the area code, "98765-4321" fails when read as 9876 with "5-4321" left over,
    // but works once the 9 is dropped: 8765, "-", 4321. "91234567" works only with the 9 kept.
    std::vector<std::string_view> depoisNove{a};
    if (!a.empty() && a[0] == '9') depoisNove.push_back(a.substr(1));
    for (std::string_view b : depoisNove) {
      if (!quatro(b)) continue;
      std::vector<std::string_view> depoisSep{b};
      if (!b.empty()) {
        if (b[0] == '-') {
          depoisSep.push_back(b.substr(1));
        } else {
          std::size_t i = 0;
          if (comum::ehEspaco(comum::proximoCaractere(b, i))) depoisSep.push_back(b.substr(i));
        }
      }
      for (std::string_view c : depoisSep)
        if (quatro(c) && c.empty()) return true;
    }
  }
  return false;
}

bool padraoMoeda(std::string_view s) {
  // The tail is fixed: digits/dots, ",", two digits. What precedes the digits/dots is
  // optional "R", "$", white space and "-" in that order.
  const std::size_t virgula = s.rfind(',');
  // A size of 3 from the last comma means the comma plus exactly two characters, which must both
  // be digits.
  if (virgula == std::string_view::npos || s.size() - virgula != 3) return false;
  if (!ehDigitoAscii(s[virgula + 1]) || !ehDigitoAscii(s[virgula + 2])) return false;
  std::size_t ini = virgula;
  while (ini > 0 && (ehDigitoAscii(s[ini - 1]) || s[ini - 1] == '.')) --ini;
  if (ini == virgula) return false;
  // In "R$ 1.234,56" the backward scan stops at the "1", leaving "R$ " as the prefix. The minus is
  // taken from the end because it must touch the number; then "R" and "$" are taken from the
  // front, and whatever remains must be white space.
  std::string_view p = s.substr(0, ini);
  if (!p.empty() && p.back() == '-') p.remove_suffix(1);
  std::size_t i = 0;
  if (i < p.size() && p[i] == 'R') ++i;
  if (i < p.size() && p[i] == '$') ++i;
  while (i < p.size()) {
    std::size_t j = i;
    if (!comum::ehEspaco(comum::proximoCaractere(p, j))) return false;
    i = j;
  }
  return true;
}

bool siglaUf(std::string_view s) {
  if (s.size() != 2) return false;
  for (auto uf : kUfs)
    if (uf == s) return true;
  return false;
}

std::optional<double> lerDecimalInteiro(std::string_view s) {
  const auto [a, b] = comum::limitesSemEspaco(s);
  const std::string_view t = s.substr(a, b - a);
  std::size_t i = 0;
  if (i < t.size() && (t[i] == '+' || t[i] == '-')) ++i;
  // Counting both sides of the point lets ".5" and "5." pass while "." alone or a bare sign is
  // refused.
  std::size_t inteiros = 0, fracao = 0;
  while (i < t.size() && ehDigitoAscii(t[i])) ++i, ++inteiros;
  if (i < t.size() && t[i] == '.') {
    ++i;
    while (i < t.size() && ehDigitoAscii(t[i])) ++i, ++fracao;
  }
  if (inteiros + fracao == 0) return std::nullopt;
  if (i < t.size() && (t[i] == 'e' || t[i] == 'E')) {
    ++i;
    if (i < t.size() && (t[i] == '+' || t[i] == '-')) ++i;
    std::size_t exp = 0;
    while (i < t.size() && ehDigitoAscii(t[i])) ++i, ++exp;
    // An exponent mark must be followed by digits, so "1e" and "1e+" are refused.
    if (exp == 0) return std::nullopt;
  }
  // Leftover text such as the "abc" of "12abc" is refused before the conversion, which is what
  // makes a result stand for the whole text and not just its beginning.
  if (i != t.size()) return std::nullopt;
  return comum::lerNumeroInicial(t);
}

}  // namespace quarvo::validacao
