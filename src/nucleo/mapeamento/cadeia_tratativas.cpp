/*
 * Runs a value through a configured list of text steps. The constructor looks each active step up
 * by name and reads its parameters into a PassoCompilado; executar then picks the function for
 * each step and value, with each result feeding the next step. Failures while a value is processed
 * are caught step by step, so the rest of the chain still runs. The compiled steps sit behind a
 * shared pointer to const, which lets copies share them and threads read them without locking. A
 * new operation needs an enumerator, a name in operacoes, a case in executar and, if it takes
 * parameters, one in compilarPasso.
 */
#include "nucleo/mapeamento/cadeia_tratativas.h"

#include <unordered_map>

#include "nucleo/comum/texto.h"
#include "nucleo/mapeamento/leitores_numero.h"
#include "nucleo/mapeamento/leitores_texto.h"
#include "nucleo/mapeamento/regex_usuario.h"
#include "nucleo/mapeamento/transformacoes.h"

namespace quarvo::mapeamento {

namespace {

// Configurations refer to operations by the names in operacoes, and nothing here depends on the
// numeric values, so enumerators can be reordered freely.
enum class Op {
  Trim,
  ColapsarEspacos,
  Maiusculas,
  Minusculas,
  Capitalizar,
  CapitalizarNome,
  RemoverAcentos,
  RemoverPontuacao,
  SomenteDigitos,
  SomenteLetras,
  Substituir,
  SubstituirRegex,
  ExtrairRegex,
  Prefixo,
  Sufixo,
  Cortar,
  PreencherEsquerda,
  PreencherDireita,
  PadraoSeVazio,
  NumeroBr,
  NumeroUs,
  RemoverMoeda,
  Multiplicar,
  Dividir,
  Arredondar,
  Absoluto,
  ParentesesNegativo,
  PercentualParaDecimal,
  DataFormato,
  DataSomarDias,
  DataPrimeiroDiaMes,
  DataUltimoDiaMes,
  DataSerialExcel,
  CpfLimpar,
  CpfFormatar,
  CnpjLimpar,
  CnpjFormatar,
  CepLimpar,
  TelefoneLimpar,
  TelefoneE164,
  TelefoneNonoDigito,
  EmailNormalizar,
  EmailCorrigirDominio,
  Booleano,
  UfNormalizar,
  DePara,
  Condicional,
  NomeParte,
  CalcularIdade,
  Competencia,
  ExtrairEmail,
  ExtrairTelefone,
  PlacaNormalizar,
  Mascarar,
  ConverterUnidade,
  JsonValor,
  RemoverEmoji,
  Slug,
};

const std::unordered_map<std::string_view, Op>& operacoes() {
  // Built on the first call, and the language makes that initialization thread-safe. The
  // string_view keys point at literals, which live as long as the program. Lookup is exact, so
  // "Trim" does not find "trim".
  static const std::unordered_map<std::string_view, Op> kOps = {
      {"trim", Op::Trim},
      {"colapsar_espacos", Op::ColapsarEspacos},
      {"maiusculas", Op::Maiusculas},
      {"minusculas", Op::Minusculas},
      {"capitalizar", Op::Capitalizar},
      {"capitalizar_nome", Op::CapitalizarNome},
      {"remover_acentos", Op::RemoverAcentos},
      {"remover_pontuacao", Op::RemoverPontuacao},
      {"somente_digitos", Op::SomenteDigitos},
      {"somente_letras", Op::SomenteLetras},
      {"substituir", Op::Substituir},
      {"substituir_regex", Op::SubstituirRegex},
      {"extrair_regex", Op::ExtrairRegex},
      {"prefixo", Op::Prefixo},
      {"sufixo", Op::Sufixo},
      {"cortar", Op::Cortar},
      {"preencher_esquerda", Op::PreencherEsquerda},
      {"preencher_direita", Op::PreencherDireita},
      {"padrao_se_vazio", Op::PadraoSeVazio},
      {"numero_br", Op::NumeroBr},
      {"numero_us", Op::NumeroUs},
      {"remover_moeda", Op::RemoverMoeda},
      {"multiplicar", Op::Multiplicar},
      {"dividir", Op::Dividir},
      {"arredondar", Op::Arredondar},
      {"absoluto", Op::Absoluto},
      {"parenteses_negativo", Op::ParentesesNegativo},
      {"percentual_para_decimal", Op::PercentualParaDecimal},
      {"data_formato", Op::DataFormato},
      {"data_somar_dias", Op::DataSomarDias},
      {"data_primeiro_dia_mes", Op::DataPrimeiroDiaMes},
      {"data_ultimo_dia_mes", Op::DataUltimoDiaMes},
      {"data_serial_excel", Op::DataSerialExcel},
      {"cpf_limpar", Op::CpfLimpar},
      {"cpf_formatar", Op::CpfFormatar},
      {"cnpj_limpar", Op::CnpjLimpar},
      {"cnpj_formatar", Op::CnpjFormatar},
      {"cep_limpar", Op::CepLimpar},
      {"telefone_limpar", Op::TelefoneLimpar},
      {"telefone_e164", Op::TelefoneE164},
      {"telefone_nono_digito", Op::TelefoneNonoDigito},
      {"email_normalizar", Op::EmailNormalizar},
      {"email_corrigir_dominio", Op::EmailCorrigirDominio},
      {"booleano", Op::Booleano},
      {"uf_normalizar", Op::UfNormalizar},
      {"de_para", Op::DePara},
      {"condicional", Op::Condicional},
      {"nome_parte", Op::NomeParte},
      {"calcular_idade", Op::CalcularIdade},
      {"competencia", Op::Competencia},
      {"extrair_email", Op::ExtrairEmail},
      {"extrair_telefone", Op::ExtrairTelefone},
      {"placa_normalizar", Op::PlacaNormalizar},
      {"mascarar", Op::Mascarar},
      {"converter_unidade", Op::ConverterUnidade},
      {"json_valor", Op::JsonValor},
      {"remover_emoji", Op::RemoverEmoji},
      {"slug", Op::Slug},
  };
  return kOps;
}

}  // namespace

// A step with its parameters read once: what each field means depends on the operation.
struct CadeiaTratativas::PassoCompilado {
  // Kept only to label the step in the trace of aplicarComPassos; execution goes by `op`.
  std::string tipo;
  Op op = Op::Trim;
  std::string a;  // first text parameter
  std::string b;  // second text parameter
  // Used by condicional alone, where a is the comparison, b the value compared with and c the
  // resulting text.
  std::string c;  // third text parameter
  // Holds a length, a regex group, a factor, a divisor, decimal places or days, and stays a double
  // until the step's function receives it.
  double n = 0;   // the number parameter
  // Set only for substituir, from `ignorarCaso`.
  bool sim = false;
  bool temOpcao = false;  // converter_unidade: whether `conversao` was given
  OrdemData ordem = OrdemData::Auto;
  SaidaData saida = SaidaData::Iso;
  // Null for operations without a pattern, for an empty pattern, and for a substituir that
  // respects case.
  std::shared_ptr<const RegexUsuario> re;
};

namespace {

using Passo_ = CadeiaTratativas::PassoCompilado;

// Reads parameters and prepares patterns once, so that work is not repeated for each value.
// Nothing is caught here: an exception leaves the chain's constructor, whereas one raised while
// processing a value is absorbed by executarSeguro. The defaults given here apply when a parameter
// is missing.
Passo_ compilarPasso(const Tratativa& t, Op op) {
  Passo_ p;
  p.tipo = t.tipo;
  p.op = op;
  switch (op) {
    case Op::Substituir:
      p.a = lerParamTexto(t, "de");
      p.b = lerParamTexto(t, "para");
      // Without the parameter, the replacement ignores case.
      p.sim = lerParamBooleano(t, "ignorarCaso", true);
      // Only the case-insensitive form needs a regex; the other one goes through substituirTexto
      // with the plain text.
      if (p.sim && !p.a.empty()) p.re = RegexUsuario::literalSemCaso(p.a);
      break;
    case Op::SubstituirRegex:
      p.a = lerParamTexto(t, "padrao");
      p.b = lerParamTexto(t, "para");
      if (!p.a.empty()) p.re = RegexUsuario::obter(p.a);
      break;
    case Op::ExtrairRegex:
      p.a = lerParamTexto(t, "padrao");
      p.n = lerParamNumero(t, "grupo", 0);
      if (!p.a.empty()) p.re = RegexUsuario::obter(p.a);
      break;
    case Op::Prefixo:
    case Op::Sufixo:
      p.a = lerParamTexto(t, "texto");
      break;
    case Op::Cortar:
      p.n = lerParamNumero(t, "tamanho", 255);
      break;
    case Op::PreencherEsquerda:
      p.n = lerParamNumero(t, "tamanho", 0);
      p.a = lerParamTexto(t, "caractere", "0");
      break;
    case Op::PreencherDireita:
      p.n = lerParamNumero(t, "tamanho", 0);
      p.a = lerParamTexto(t, "caractere", " ");
      break;
    case Op::PadraoSeVazio:
      p.a = lerParamTexto(t, "valor");
      break;
    case Op::Multiplicar:
      // A factor of 1 is neutral, as is the default divisor below, so a missing parameter does not
      // change the amount.
      p.n = lerParamNumero(t, "fator", 1);
      break;
    case Op::Dividir:
      p.n = lerParamNumero(t, "divisor", 1);
      break;
    case Op::Arredondar:
      p.n = lerParamNumero(t, "casas", 2);
      break;
    case Op::DataFormato:
      // Both options become enums here, so the texts are not compared again for each value.
      p.saida = saidaDataDe(lerParamTexto(t, "saida", "iso"));
      p.ordem = ordemDataDe(lerParamTexto(t, "ordem", "auto"));
      break;
    case Op::DataSomarDias:
      p.n = lerParamNumero(t, "dias", 0);
      break;
    case Op::TelefoneE164:
      p.a = lerParamTexto(t, "pais", "55");
      break;
    case Op::Booleano:
      p.a = lerParamTexto(t, "saida", "booleano");
      break;
    case Op::Condicional:
      p.a = lerParamTexto(t, "quando", "igual");
      p.b = lerParamTexto(t, "valor");
      p.c = lerParamTexto(t, "entao");
      break;
    case Op::NomeParte:
      p.a = lerParamTexto(t, "parte", "primeiro");
      break;
    case Op::Mascarar:
      p.n = lerParamNumero(t, "manter", 4);
      p.a = lerParamTexto(t, "caractere", "*");
      break;
    case Op::ConverterUnidade:
      // Records presence separately because `a` is a string either way and could not tell a
      // missing `conversao` from an empty one.
      p.temOpcao = t.param("conversao") != nullptr;
      p.a = lerParamTexto(t, "conversao");
      break;
    case Op::JsonValor:
      p.a = lerParamTexto(t, "caminho");
      break;
    default:
      break;
  }
  return p;
}

std::string executar(const Passo_& p, std::string_view v) {
  // There is no default case, so a compiler with switch warnings on can point out an enumerator
  // left without one.
  switch (p.op) {
    case Op::Trim:
      return comum::aparar(v);
    case Op::ColapsarEspacos:
      return colapsarEspacos(v);
    case Op::Maiusculas:
      return comum::maiusculas(v);
    case Op::Minusculas:
      return comum::minusculas(v);
    case Op::Capitalizar:
      return capitalizar(v);
    case Op::CapitalizarNome:
      return capitalizarNome(v);
    case Op::RemoverAcentos:
      return comum::removerAcentos(v);
    case Op::RemoverPontuacao:
      return removerPontuacao(v);
    case Op::SomenteDigitos:
      return somenteDigitos(v);
    case Op::SomenteLetras:
      return somenteLetras(v);
    case Op::Substituir:
      // An empty search text would match at every position, so the value is returned as it came.
      if (p.a.empty()) return std::string(v);
      if (p.sim) return p.re ? p.re->substituirTodosLiteral(v, p.b) : std::string(v);
      return substituirTexto(v, p.a, p.b, false);
    case Op::SubstituirRegex:
      // The pointer is null when the pattern is empty, so substituirRegex has to accept null; the
      // same goes for extrairRegex below.
      return substituirRegex(v, p.re.get(), p.b);
    case Op::ExtrairRegex:
      return extrairRegex(v, p.re.get(), p.n);
    case Op::Prefixo:
      return prefixo(v, p.a);
    case Op::Sufixo:
      return sufixo(v, p.a);
    case Op::Cortar:
      return cortar(v, p.n);
    case Op::PreencherEsquerda:
      return preencherEsquerda(v, p.n, p.a);
    case Op::PreencherDireita:
      return preencherDireita(v, p.n, p.a);
    case Op::PadraoSeVazio:
      return padraoSeVazio(v, p.a);
    case Op::NumeroBr:
      return lerNumeroBr(v);
    case Op::NumeroUs:
      return lerNumeroUs(v);
    case Op::RemoverMoeda:
      return limparNumero(v);
    case Op::Multiplicar:
      return multiplicar(v, p.n);
    case Op::Dividir:
      return dividir(v, p.n);
    case Op::Arredondar:
      return arredondar(v, p.n);
    case Op::Absoluto:
      return absoluto(v);
    case Op::ParentesesNegativo:
      return parentesesNegativo(v);
    case Op::PercentualParaDecimal:
      return percentualParaDecimal(v);
    case Op::DataFormato:
      return dataFormato(v, p.ordem, p.saida);
    case Op::DataSomarDias:
      return dataSomarDias(v, p.n);
    case Op::DataPrimeiroDiaMes:
      return dataPrimeiroDiaMes(v);
    case Op::DataUltimoDiaMes:
      return dataUltimoDiaMes(v);
    case Op::DataSerialExcel:
      return dataSerialExcel(v);
    case Op::CpfLimpar:
      return cpfLimpar(v);
    case Op::CpfFormatar:
      return cpfFormatar(v);
    case Op::CnpjLimpar:
      return cnpjLimpar(v);
    case Op::CnpjFormatar:
      return cnpjFormatar(v);
    case Op::CepLimpar:
      return cepLimpar(v);
    case Op::TelefoneLimpar:
      return somenteDigitos(v);
    case Op::TelefoneE164:
      return telefoneE164(v, p.a);
    case Op::TelefoneNonoDigito:
      return telefoneNonoDigito(v);
    case Op::EmailNormalizar:
      return emailNormalizar(v);
    case Op::EmailCorrigirDominio:
      return emailCorrigirDominio(v);
    case Op::Booleano:
      return booleano(v, p.a);
    case Op::UfNormalizar:
      return ufNormalizar(v);
    case Op::DePara:
      return std::string(v);  // the value table is applied with the source
    case Op::Condicional:
      return condicional(v, p.a, p.b, p.c);
    case Op::NomeParte:
      return nomeParte(v, p.a);
    case Op::CalcularIdade:
      return calcularIdade(v);
    case Op::Competencia:
      return competencia(v);
    case Op::ExtrairEmail:
      return extrairEmail(v);
    case Op::ExtrairTelefone:
      return extrairTelefone(v);
    case Op::PlacaNormalizar:
      return placaNormalizar(v);
    case Op::Mascarar:
      return mascarar(v, p.n, p.a);
    case Op::ConverterUnidade:
      // A missing `conversao` is passed as nullopt, leaving the choice to converterUnidade, while
      // an empty one is passed as an empty text.
      return converterUnidade(v, p.temOpcao ? std::optional<std::string_view>(p.a) : std::nullopt);
    case Op::JsonValor:
      return jsonValor(v, p.a);
    case Op::RemoverEmoji:
      return removerEmoji(v);
    case Op::Slug:
      return gerarSlug(v);
  }
  // Every enumerator returns above; this covers a value outside the enum and gives the function a
  // result on all paths.
  return std::string(v);
}

// A failing step (any exception: a regex that gives up, memory) leaves its input in place.
std::string executarSeguro(const Passo_& p, const std::string& v) {
  try {
    return executar(p, v);
  } catch (...) {
    // The input was only read, so it is still intact here. The failure is not reported: in a
    // trace, such a step shows equal texts before and after.
    return v;
  }
}

}  // namespace

// Points at an empty vector instead of null, because the other methods dereference m_passos
// unchecked. A chain that has been moved from does hold null and must be assigned again before
// use.
CadeiaTratativas::CadeiaTratativas() : m_passos(std::make_shared<const std::vector<PassoCompilado>>()) {}

CadeiaTratativas::CadeiaTratativas(const std::vector<Tratativa>& tratativas) {
  auto passos = std::make_shared<std::vector<PassoCompilado>>();
  // An upper bound, since inactive and unknown steps are left out: three steps with one inactive
  // compile to two.
  passos->reserve(tratativas.size());
  const auto& ops = operacoes();
  for (const auto& t : tratativas) {
    if (!t.ativo) continue;
    const auto it = ops.find(t.tipo);
    if (it == ops.end()) continue;  // not implemented: skipped, no trace
    passos->push_back(compilarPasso(t, it->second));
  }
  // The vector is filled while still mutable and then kept only as const, so no step changes once
  // the constructor ends.
  m_passos = std::move(passos);
}

// Can be true for a non-empty configuration, when all its steps are inactive or unknown.
bool CadeiaTratativas::vazia() const {
  return m_passos->empty();
}

std::string CadeiaTratativas::aplicar(std::string_view valor) const {
  std::string atual(valor);
  // List order decides the result, since each step sees the previous one's output. executarSeguro
  // returns a separate string, so assigning over its own input is sound.
  for (const auto& p : *m_passos) atual = executarSeguro(p, atual);
  return atual;
}

ResultadoTratativas CadeiaTratativas::aplicarComPassos(std::string_view valor) const {
  ResultadoTratativas r;
  r.valor = std::string(valor);
  r.passos.reserve(m_passos->size());
  for (const auto& p : *m_passos) {
    std::string depois = executarSeguro(p, r.valor);
    // Both texts are copied into the trace before the move below empties `depois`. Each step's
    // text before is therefore the text after of the one that ran ahead of it.
    r.passos.push_back(Passo{p.tipo, r.valor, depois});
    r.valor = std::move(depois);
  }
  return r;
}

ResultadoTratativas aplicarTratativas(std::string_view valor, const std::vector<Tratativa>& tratativas) {
  // Compiles the whole chain for this single value; for many values, build one CadeiaTratativas
  // and reuse it.
  return CadeiaTratativas(tratativas).aplicarComPassos(valor);
}

bool tratativaImplementada(std::string_view tipo) {
  // Means that the name is in the table, not that the step changes a value: "de_para" counts,
  // though executar returns its input as is.
  return operacoes().count(tipo) > 0;
}

}  // namespace quarvo::mapeamento
