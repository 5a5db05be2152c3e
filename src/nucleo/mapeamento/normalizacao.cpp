/*
 * Brings a field's text to the form its type wants and then to a JSON value. normalizarPorTipo
 * trims and hands the text to the reader for the type, and tratativaJaNormaliza tells when a chain
 * has made that step superfluous. converterParaPayload comes last: it reads numbers without the
 * separator rules of lerNumero, so it depends on the text having been normalised before.
 * tratativasPadrao stands apart and only proposes a chain.
 */
#include "nucleo/mapeamento/normalizacao.h"

#include <algorithm>
#include <cmath>

#include "nucleo/comum/numero.h"
#include "nucleo/comum/texto.h"
#include "nucleo/mapeamento/json_js.h"
#include "nucleo/mapeamento/leitores_numero.h"
#include "nucleo/mapeamento/leitores_texto.h"
#include "nucleo/mapeamento/transformacoes.h"

namespace quarvo::mapeamento {

std::string normalizarHora(std::string_view valor) {
  const std::string_view s = valor;
  std::size_t i = 0;
  // Counts up to max digits at i without moving; the caller advances i after using them.
  auto digitos = [&](std::size_t max) {
    std::size_t n = 0;
    while (n < max && i + n < s.size() && ehDigitoAscii(s[i + n])) ++n;
    return n;
  };
  const std::size_t nh = digitos(2);
  if (nh == 0) return std::string(valor);
  int hora = 0;
  for (std::size_t k = 0; k < nh; ++k) hora = hora * 10 + (s[i + k] - '0');
  i += nh;
  // At most one separator is skipped, and it may be missing: "1430" takes 14, skips nothing and
  // takes 30. In "8 h 30" the space stops the reading, giving "08:00:00".
  if (i < s.size() && (s[i] == ':' || s[i] == 'h' || s[i] == '.')) ++i;
  std::string minuto = "00";
  // Minutes and seconds count only with two digits, so "8:5" gives "08:00:00".
  if (digitos(2) == 2) {
    minuto = std::string(s.substr(i, 2));
    i += 2;
  }
  std::string segundo = "00";
  if (i < s.size() && s[i] == ':') {
    ++i;
    if (digitos(2) == 2) segundo = std::string(s.substr(i, 2));
  }
  // Only the hour is capped. The two characters below rely on it having at most two digits.
  hora = std::min(hora, 23);
  std::string r;
  r.push_back(static_cast<char>('0' + hora / 10));
  r.push_back(static_cast<char>('0' + hora % 10));
  return r + ":" + minuto + ":" + segundo;
}

namespace {

// The value without its surrounding white space, as a view (no copy).
std::string_view semBordas(std::string_view valor) {
  // The result points into valor and lives no longer than its buffer.
  const auto [a, b] = comum::limitesSemEspaco(valor);
  return valor.substr(a, b - a);
}

// Plain text that colapsarEspacos would leave as it is: only ASCII, no white space but single
// inner ' ' characters, nothing around it. Any other byte sends the value the long way.
bool textoJaColapsado(std::string_view s) {
  // The empty text is refused too and takes the long way, which returns it empty.
  if (s.empty() || s.front() == ' ' || s.back() == ' ') return false;
  bool espaco = false;
  for (const char ch : s) {
    const auto c = static_cast<unsigned char>(ch);
    if (c >= 0x80 || (c >= 0x09 && c <= 0x0D)) return false;
    if (c == ' ') {
      if (espaco) return false;
      espaco = true;
    } else {
      espaco = false;
    }
  }
  return true;
}

}  // namespace

std::string normalizarPorTipo(std::string_view valor, TipoCampo tipo) {
  const std::string_view v = semBordas(valor);
  if (v.empty()) return {};
  switch (tipo) {
    case TipoCampo::Cpf:
      return cpfLimpar(v);
    case TipoCampo::Cnpj:
      return cnpjLimpar(v);
    case TipoCampo::CpfCnpj:
      // A CPF has 11 digits, so a longer number can only be meant as a CNPJ, even when it is
      // incomplete.
      return somenteDigitos(v).size() > 11 ? cnpjLimpar(v) : cpfLimpar(v);
    case TipoCampo::Cep:
      return cepLimpar(v);
    case TipoCampo::Email:
      return emailNormalizar(v);
    case TipoCampo::Telefone:
      return somenteDigitos(v);
    case TipoCampo::Uf:
      return ufNormalizar(v);
    case TipoCampo::Booleano:
      return booleano(v, "booleano");
    case TipoCampo::Data:
      return dataFormato(v, OrdemData::Auto, SaidaData::Iso);
    case TipoCampo::DataHora:
      return dataFormato(v, OrdemData::Auto, SaidaData::IsoCompleto);
    case TipoCampo::Hora:
      return normalizarHora(v);
    case TipoCampo::Inteiro: {
      // "1.234,5" is read as 1234.5 and rounds up to 1235. Text without a number stays, for the
      // validation to report.
      const auto n = lerNumeroValor(v);
      return n ? comum::textoDeNumero(arredondarMeioParaCima(*n)) : std::string(v);
    }
    case TipoCampo::Decimal:
    case TipoCampo::Moeda:
      // Parentheses must be resolved first, because lerNumero understands them only in its
      // Brazilian reading: "(1.500)" alone would be no number.
      return lerNumero(parentesesNegativo(v));
    case TipoCampo::Percentual:
      return percentualParaDecimal(v);
    case TipoCampo::Texto:
    case TipoCampo::TextoLongo:
      return colapsarEspacos(v);
    default:
      // Types without a rule of their own are only trimmed; inner spacing stays.
      return std::string(v);
  }
}

// The shortcut returns the buffer untrimmed, so textoJaColapsado must refuse whatever the other
// overload would change.
std::string normalizarPorTipo(std::string&& valor, TipoCampo tipo) {
  // Plain text already in its final form (most names, addresses, codes) keeps its buffer.
  if ((tipo == TipoCampo::Texto || tipo == TipoCampo::TextoLongo) && textoJaColapsado(valor))
    return std::move(valor);
  return normalizarPorTipo(std::string_view(valor), tipo);
}

bool tratativaJaNormaliza(std::string_view tratativa, TipoCampo tipo) {
  // Each of these outputs only characters its type's cleaning keeps, and cleaning them again
  // gives the same text.
  switch (tipo) {
    case TipoCampo::Cpf:
      return tratativa == "cpf_limpar";
    case TipoCampo::Cnpj:
      return tratativa == "cnpj_limpar";
    case TipoCampo::Cep:
      return tratativa == "cep_limpar";
    case TipoCampo::Telefone:
      return tratativa == "telefone_limpar";
    case TipoCampo::Email:
      return tratativa == "email_normalizar" || tratativa == "email_corrigir_dominio";
    // False is the cautious answer: it costs a repeated normalisation, whereas a wrong true would
    // let unnormalised text through.
    default:
      return false;
  }
}

std::vector<Tratativa> tratativasPadrao(TipoCampo tipo) {
  auto passo = [](std::string tipo) {
    Tratativa t;
    t.tipo = std::move(tipo);
    return t;
  };
  switch (tipo) {
    case TipoCampo::Cpf:
      return {passo("cpf_limpar")};
    case TipoCampo::Cnpj:
      return {passo("cnpj_limpar")};
    case TipoCampo::Cep:
      return {passo("cep_limpar")};
    case TipoCampo::Email:
      // The order matters: the domain step receives an address that is already normalised.
      return {passo("email_normalizar"), passo("email_corrigir_dominio")};
    case TipoCampo::Telefone:
      return {passo("telefone_limpar")};
    case TipoCampo::Uf:
      return {passo("uf_normalizar")};
    case TipoCampo::Data:
      return {passo("data_formato").com("saida", Valor("iso")).com("ordem", Valor("auto"))};
    case TipoCampo::Moeda:
    case TipoCampo::Decimal:
      return {passo("remover_moeda"), passo("numero_br")};
    case TipoCampo::Booleano:
      return {passo("booleano").com("saida", Valor("booleano"))};
    default:
      // Types not listed, such as Inteiro, Hora or Percentual, get only the trim and leave the
      // rest to normalizarPorTipo.
      return {passo("trim")};
  }
}

namespace {

// A double as JSON: an integer when it is one (as JSON.stringify writes 1500, not 1500.0),
// null when it is not finite (as JSON.stringify does).
nlohmann::ordered_json numeroParaJson(double v) {
  if (!std::isfinite(v)) return nullptr;
  // Below 2^53 a double holds each integer exactly, and the cast cannot overflow. Larger whole
  // values stay doubles.
  if (v == std::trunc(v) && std::fabs(v) < 9007199254740992.0) return static_cast<std::int64_t>(v);
  return v;
}

}  // namespace

std::optional<nlohmann::ordered_json> converterParaPayload(std::string_view texto, TipoCampo tipo,
                                                           std::optional<long long> tamanhoMax) {
  const std::string_view t = semBordas(texto);
  if (t.empty()) return std::nullopt;
  switch (tipo) {
    case TipoCampo::Inteiro: {
      std::size_t i = 0;
      bool negativo = false;
      if (t[0] == '+' || t[0] == '-') {
        negativo = t[0] == '-';
        ++i;
      }
      // The digits start after the sign, so a sign alone gives nullopt. Reading stops at the first
      // other character: "-12.7" gives -12.
      const std::size_t inicio = i;
      while (i < t.size() && ehDigitoAscii(t[i])) ++i;
      if (i == inicio) return std::nullopt;
      const auto v = comum::lerNumeroInicial(t.substr(inicio, i - inicio));
      return numeroParaJson(negativo ? -*v : *v);
    }
    case TipoCampo::Decimal:
    case TipoCampo::Moeda:
    case TipoCampo::Percentual: {
      const auto v = comum::lerNumeroInicial(t);
      if (!v) return std::nullopt;
      return numeroParaJson(*v);
    }
    case TipoCampo::Booleano:
      // Any other non-empty text is sent as false, not left out.
      return t == "true" || t == "1" || comum::minusculas(t) == "sim";
    case TipoCampo::Lista: {
      std::string r;
      std::size_t i = 0;
      // The bound includes t.size() so that the piece after the last separator is handled; then
      // fim + 1 ends the loop. Blank pieces vanish: "a; b,,c" gives "a,b,c".
      while (i <= t.size()) {
        const auto p = t.find_first_of(",;", i);
        const auto fim = p == std::string::npos ? t.size() : p;
        const std::string_view peca = semBordas(t.substr(i, fim - i));
        if (!peca.empty()) {
          if (!r.empty()) r.push_back(',');
          r += peca;
        }
        i = fim + 1;
      }
      return r;
    }
    case TipoCampo::Json: {
      // Parsing without exceptions marks bad input as discarded, and the raw text is then sent.
      // Valid JSON is sent as compact text, not as a nested value.
      const auto j = nlohmann::ordered_json::parse(t, nullptr, false);
      return j.is_discarded() ? std::string(t) : jsonCompacto(j);
    }
    // A tamanhoMax that is absent, zero or negative means no limit.
    default:
      // Bytes never outnumber UTF-16 units, so a short text needs no counting.
      if (tamanhoMax && *tamanhoMax > 0 && t.size() > static_cast<std::size_t>(*tamanhoMax) &&
          comum::comprimentoUtf16(t) > static_cast<std::size_t>(*tamanhoMax))
        return comum::fatiaUtf16(t, 0, *tamanhoMax);
      return std::string(t);
  }
}

}  // namespace quarvo::mapeamento
