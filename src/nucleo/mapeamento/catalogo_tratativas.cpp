/*
 * Describes, as fixed data, the transformation steps a user can choose, and hands that data out;
 * no step is run here. montar fills one vector through the small builder functions above it, and
 * catalogoTratativas keeps that vector for the whole run. tratativasDoGrupo and buscarTratativa
 * return pointers into it, so it must not change once built. novaTratativa looks up an entry and
 * copies its defaults into a fresh step. The texts are views of string literals, so an entry does
 * not own them.
 */
#include "nucleo/mapeamento/catalogo_tratativas.h"

#include <unordered_map>

namespace quarvo::mapeamento {

namespace {

using P = ParametroTratativa;
using T = TipoParametro;

// A parameter built without padrao is left out of a new step, because novaTratativa copies only
// defaults that are present. "No default" and "default is an empty text" are therefore different
// cases. The views are stored as given, so pass literals or text that outlives the catalog.
P texto(std::string_view nome, std::string_view rotulo, std::optional<Valor> padrao = std::nullopt,
        std::string_view ajuda = {}) {
  return P{nome, rotulo, T::Texto, std::move(padrao), ajuda, {}};
}
// The default is a plain double, so a number parameter cannot lack one and a new step starts with
// it filled in. Integer arguments such as 255 become double before Valor is built.
P numero(std::string_view nome, std::string_view rotulo, double padrao, std::string_view ajuda = {}) {
  return P{nome, rotulo, T::Numero, Valor(padrao), ajuda, {}};
}
// As with numero, the default is mandatory, so a new step holds an explicit true or false.
P booleano(std::string_view nome, std::string_view rotulo, bool padrao) {
  return P{nome, rotulo, T::Booleano, Valor(padrao), {}, {}};
}
// padrao is the valor key of an option, not its rotulo: "iso", not "aaaa-mm-dd". Nothing checks
// that the key is among opcoes, so keep the two in step when options are renamed or removed.
P select(std::string_view nome, std::string_view rotulo, std::string_view padrao,
         std::vector<OpcaoParametro> opcoes, std::string_view ajuda = {}) {
  return P{nome, rotulo, T::Select, Valor(padrao), ajuda, std::move(opcoes)};
}

// tipo is the key that novaTratativa writes into a step and buscarTratativa looks up. Changing it
// leaves steps that hold the old key without an entry, whereas nome and descricao can be reworded
// freely.
EntradaCatalogo e(std::string_view tipo, std::string_view nome, std::string_view grupo,
                  std::string_view descricao, std::string_view antes, std::string_view depois,
                  std::vector<P> params = {}) {
  return EntradaCatalogo{tipo, nome, grupo, descricao, {antes, depois}, std::move(params)};
}

// Groups are matched by their text, accents included, so entries use these constants rather than
// spelling the name again. A new group must also be added to gruposTratativas, or it will be
// missing from that list.
constexpr std::string_view kTexto = "Texto";
constexpr std::string_view kNumero = "Número";
constexpr std::string_view kData = "Data";
constexpr std::string_view kDocumento = "Documento";
constexpr std::string_view kSemantico = "Semântico";
constexpr std::string_view kEstrutura = "Estrutura";

// The order of the push_back calls is the catalog order that callers see, both in the full list
// and within a group. Each tipo must be unique, since the index in buscarTratativa keeps one entry
// per key.
std::vector<EntradaCatalogo> montar() {
  std::vector<EntradaCatalogo> c;
  // Matches the 58 entries below, so the vector is allocated once. A different number would only
  // cost a reallocation, as no pointer to an element is taken before the vector is complete.
  c.reserve(58);
  // Texto (the first nineteen)
  c.push_back(e("trim", "Remover espaços das bordas", kTexto, "Tira espaços no começo e no fim.", "  Maria  ",
                "Maria"));
  c.push_back(e("colapsar_espacos", "Colapsar espaços internos", kTexto,
                "Reduz sequências de espaços a um só e remove espaços invisíveis.", "Ana   Paula",
                "Ana Paula"));
  c.push_back(
      e("maiusculas", "MAIÚSCULAS", kTexto, "Converte tudo para maiúsculas.", "são paulo", "SÃO PAULO"));
  c.push_back(e("minusculas", "minúsculas", kTexto, "Converte tudo para minúsculas.", "MARIA.SILVA@EMAIL.COM",
                "maria.silva@email.com"));
  c.push_back(e("capitalizar", "Primeira Letra Maiúscula", kTexto,
                "Deixa a inicial de cada palavra em maiúscula.", "rua das flores", "Rua Das Flores"));
  // The description says "Como o anterior", so this entry has to stay directly after capitalizar
  // within its group.
  c.push_back(e("capitalizar_nome", "Capitalizar nome próprio", kTexto,
                "Como o anterior, mas mantém de/da/dos/e em minúscula e siglas em maiúscula.",
                "JOSE DA SILVA JUNIOR", "José da Silva Junior"));
  c.push_back(e("remover_acentos", "Remover acentos", kTexto,
                "Converte caracteres acentuados para os equivalentes sem acento.", "Conceição", "Conceicao"));
  c.push_back(e("remover_pontuacao", "Remover pontuação", kTexto,
                "Tira pontos, vírgulas, hífens e demais sinais.", "S.A. - Matriz", "SA Matriz"));
  c.push_back(e("somente_digitos", "Somente números", kTexto, "Mantém apenas os dígitos.", "(11) 98765-4321",
                "11987654321"));
  c.push_back(e("somente_letras", "Somente letras", kTexto, "Mantém apenas letras e espaços.", "Turma 2026-A",
                "Turma A"));
  // Only ignorarCaso has a default, so a new step starts with that one parameter. The example
  // corresponds to de = "Rua" and para = "R.".
  c.push_back(e("substituir", "Substituir texto", kTexto, "Troca todas as ocorrências de um texto por outro.",
                "Rua X", "R. X",
                {texto("de", "Procurar por"), texto("para", "Substituir por"),
                 booleano("ignorarCaso", "Ignorar maiúsculas/minúsculas", true)}));
  // The doubled backslash is C++ escaping; the help line reads \d{4}. A replacement keeps the text
  // outside the match, so the example needs a pattern covering the whole cell, such as .*(\d{4}).*
  // with $1 as the replacement.
  c.push_back(e("substituir_regex", "Substituir por expressão regular", kTexto,
                "Troca usando padrão. Use $1, $2 para os grupos capturados.", "Turma 2026/1", "2026",
                {texto("padrao", "Padrão", std::nullopt, "Ex.: \\d{4}"), texto("para", "Substituir por")}));
  // Group 0 is by convention the whole match, so the default works for a pattern without
  // parentheses. With \d+ the first match in the example is 4471, and 2026 is ignored.
  c.push_back(e("extrair_regex", "Extrair por expressão regular", kTexto,
                "Fica só com o primeiro trecho que casar com o padrão.", "Contrato nº 4471/2026", "4471",
                {texto("padrao", "Padrão", std::nullopt, "Ex.: \\d+"), numero("grupo", "Grupo", 0)}));
  c.push_back(e("prefixo", "Adicionar prefixo", kTexto, "Coloca um texto na frente.", "4471", "MAT-4471",
                {texto("texto", "Prefixo")}));
  c.push_back(e("sufixo", "Adicionar sufixo", kTexto, "Coloca um texto no fim.", "maria",
                "maria@escola.com.br", {texto("texto", "Sufixo")}));
  // The example shows a size of 12: ten letters, a space and the "m". With the default of 255 the
  // same text would come out whole.
  c.push_back(e("cortar", "Cortar em N caracteres", kTexto, "Trunca o texto no tamanho informado.",
                "Observação muito longa...", "Observação m", {numero("tamanho", "Tamanho", 255)}));
  // The fill character is a text Valor, in line with T::Texto, even though it is a digit. With
  // both defaults, "7" gets two zeros and reaches size 3.
  c.push_back(e("preencher_esquerda", "Preencher à esquerda", kTexto,
                "Completa até o tamanho com o caractere informado.", "7", "007",
                {numero("tamanho", "Tamanho final", 3), texto("caractere", "Caractere", Valor("0"))}));
  // The default fill is one space, which counts as a present default and is stored in a new step.
  // "AB" gains three of them to reach size 5.
  c.push_back(e("preencher_direita", "Preencher à direita", kTexto,
                "Completa até o tamanho pelo lado direito.", "AB", "AB   ",
                {numero("tamanho", "Tamanho final", 5), texto("caractere", "Caractere", Valor(" "))}));
  // The "before" half is empty on purpose; the editor shows kExemploVazio in its place.
  c.push_back(e("padrao_se_vazio", "Valor padrão quando vazio", kTexto,
                "Usa um valor fixo quando a célula está em branco.", "", "Não informado",
                {texto("valor", "Valor padrão")}));
  // Número (the first nine)
  c.push_back(e("numero_br", "Número no padrão brasileiro", kNumero,
                "Interpreta ponto como milhar e vírgula como decimal.", "1.234,56", "1234.56"));
  // Both number readers give 1234.56 for their own notation, but the choice matters for a text
  // like 1.234: it is 1234 in the Brazilian reading and 1.234 in the American one.
  c.push_back(e("numero_us", "Número no padrão americano", kNumero,
                "Interpreta vírgula como milhar e ponto como decimal.", "1,234.56", "1234.56"));
  // The result keeps its separators, "1.500,00", so it is still text in Brazilian notation and not
  // yet a plain number like the one numero_br gives.
  c.push_back(e("remover_moeda", "Remover símbolo de moeda e unidades", kNumero,
                "Tira R$, %, kg, cm e espaços.", "R$ 1.500,00", "1.500,00"));
  // The default factor 1 leaves the value as it is until the user sets another. The example uses
  // 0.01: 15000 * 0.01 = 150.
  c.push_back(e("multiplicar", "Multiplicar", kNumero, "Multiplica por um fator fixo.", "15000", "150",
                {numero("fator", "Fator", 1, "Use 0,01 para converter centavos em reais")}));
  // A default of 1 is neutral and avoids starting with a zero divisor. The example uses 12: 1200 /
  // 12 = 100.
  c.push_back(e("dividir", "Dividir", kNumero, "Divide por um valor fixo.", "1200", "100",
                {numero("divisor", "Divisor", 1)}));
  c.push_back(e("arredondar", "Arredondar", kNumero, "Arredonda para o número de casas indicado.",
                "1234.5678", "1234.57", {numero("casas", "Casas decimais", 2)}));
  c.push_back(e("absoluto", "Valor absoluto", kNumero, "Remove o sinal negativo.", "-150", "150"));
  // Only the sign notation changes; the decimal comma stays, so "-150,00" still needs a number
  // reader.
  c.push_back(e("parenteses_negativo", "Parênteses viram negativo", kNumero,
                "Converte (150,00) em -150,00, como nos relatórios contábeis.", "(150,00)", "-150,00"));
  // The input has a decimal comma and the output a decimal point: 7.5 / 100 = 0.075.
  c.push_back(e("percentual_para_decimal", "Percentual para decimal", kNumero, "Converte 7,5% em 0,075.",
                "7,5%", "0.075"));
  // Data (the first five)
  c.push_back(e(
      "data_formato", "Converter data", kData,
      "Reconhece o formato de origem e converte para o formato escolhido.", "15/08/2026", "2026-08-15",
      {select("saida", "Formato de saída", "iso",
              {{"iso", "aaaa-mm-dd"}, {"iso_completo", "aaaa-mm-dd hh:mm:ss"}, {"br", "dd/mm/aaaa"}}),
       select("ordem", "Ordem na origem", "auto",
              {{"auto", "Detectar"}, {"dmy", "Dia/Mês/Ano"}, {"mdy", "Mês/Dia/Ano"}, {"ymd", "Ano/Mês/Dia"}},
              "Planilhas em inglês costumam vir como Mês/Dia/Ano")}));
  c.push_back(e("data_somar_dias", "Somar dias", kData, "Soma (ou subtrai, com valor negativo) dias na data.",
                "2026-08-15", "2026-08-45", {numero("dias", "Dias", 0)}));
  c.push_back(e("data_primeiro_dia_mes", "Primeiro dia do mês", kData,
                "Move a data para o dia 1 do mesmo mês.", "2026-08-15", "2026-08-01"));
  // The example uses February because month lengths differ: 2026 is not a leap year, so the day is
  // 28.
  c.push_back(e("data_ultimo_dia_mes", "Último dia do mês", kData,
                "Move a data para o último dia do mesmo mês.", "2026-02-10", "2026-02-28"));
  c.push_back(e("data_serial_excel", "Serial do Excel para data", kData,
                "Converte o número que o Excel usa internamente (ex.: 46249).", "46249", "2026-08-15"));
  // Documento (the first ten)
  c.push_back(e("cpf_limpar", "CPF: só dígitos", kDocumento, "Remove pontos e traço.", "123.456.789-09",
                "12345678909"));
  c.push_back(e("cpf_formatar", "CPF: formatar", kDocumento, "Aplica a máscara 000.000.000-00.",
                "12345678909", "123.456.789-09"));
  c.push_back(e("cnpj_limpar", "CNPJ: só dígitos", kDocumento, "Remove pontuação.", "12.345.678/0001-95",
                "12345678000195"));
  c.push_back(e("cnpj_formatar", "CNPJ: formatar", kDocumento, "Aplica a máscara 00.000.000/0000-00.",
                "12345678000195", "12.345.678/0001-95"));
  // The zero fill restores a leading zero that a numeric cell has dropped: 1310-100 has seven
  // digits and becomes 01310100.
  c.push_back(e("cep_limpar", "CEP: só dígitos", kDocumento, "Remove o traço e completa 8 dígitos.",
                "1310-100", "01310100"));
  c.push_back(e("telefone_limpar", "Telefone: só dígitos", kDocumento, "Remove parênteses, espaços e traços.",
                "(11) 98765-4321", "11987654321"));
  // The country code is stored as text and without the plus sign; the example joins "+", "55" and
  // the eleven digits.
  c.push_back(e("telefone_e164", "Telefone: formato internacional", kDocumento,
                "Converte para +55DDNNNNNNNNN.", "(11) 98765-4321", "+5511987654321",
                {texto("pais", "Código do país", Valor("55"))}));
  // The example has ten digits, two of area code and eight of number; the 9 goes between them,
  // after the 11.
  c.push_back(e("telefone_nono_digito", "Telefone: acrescentar o 9", kDocumento,
                "Completa o nono dígito em celulares antigos de 8 dígitos.", "1187654321", "11987654321"));
  c.push_back(e("email_normalizar", "E-mail: normalizar", kDocumento, "Minúsculas e sem espaços.",
                "  Maria.Silva@Email.COM ", "maria.silva@email.com"));
  c.push_back(e("email_corrigir_dominio", "E-mail: corrigir domínio digitado errado", kDocumento,
                "Corrige erros comuns de digitação, como gmail.con, hotmal.com e gmial.com.", "ana@gmail.con",
                "ana@gmail.com"));
  // Semântico
  c.push_back(e("booleano", "Sim/Não", kSemantico,
                "Interpreta Sim/Não, S/N, 1/0, X, Ativo/Inativo, true/false.", "S", "true",
                {select("saida", "Formato de saída", "booleano",
                        {{"booleano", "true / false"}, {"numero", "1 / 0"}, {"texto", "Sim / Não"}})}));
  c.push_back(e("uf_normalizar", "UF: normalizar", kSemantico,
                "Converte o nome do estado para a sigla de duas letras.", "São Paulo", "SP"));
  // Has no parameters because the table belongs to the field's own configuration; novaTratativa
  // therefore gives this step an empty params list.
  c.push_back(e("de_para", "Tabela De → Para", kSemantico,
                "Troca valores conforme a tabela configurada no campo.", "ATIVO", "aprovado"));
  // Estrutura
  c.push_back(e("condicional", "Aplicar se", kEstrutura, "Substitui o valor quando ele bate com a condição.",
                "N/A", "",
                {select("quando", "Quando o valor", "igual",
                        {{"igual", "for igual a"}, {"contem", "contiver"}, {"vazio", "estiver vazio"}}),
                 texto("valor", "Comparar com"), texto("entao", "Trocar por")}));
  // Appended later
  c.push_back(e("nome_parte", "Parte do nome", kTexto,
                "Extrai primeiro nome, sobrenome, último nome ou iniciais.", "Ana Maria da Silva", "Ana",
                {select("parte", "Qual parte", "primeiro",
                        {{"primeiro", "Primeiro nome"},
                         {"sobrenome", "Sobrenome (tudo após o primeiro)"},
                         {"ultimo", "Último nome"},
                         {"iniciais", "Iniciais"}})}));
  // The example is fixed text and is not recomputed, so the age shown does not follow the current
  // date.
  c.push_back(e("calcular_idade", "Idade a partir da data", kData,
                "Converte a data de nascimento na idade em anos completos.", "1998-03-15", "28"));
  c.push_back(e("competencia", "Competência (aaaa-mm)", kData,
                "Normaliza mês de referência vindo em qualquer formato.", "08/2026", "2026-08"));
  c.push_back(e("extrair_email", "Extrair e-mail do texto", kDocumento,
                "Pega o primeiro e-mail que aparecer no conteúdo da célula.",
                "Contato: ana.lima@escola.com.br (secretaria)", "ana.lima@escola.com.br"));
  c.push_back(e("extrair_telefone", "Extrair telefone do texto", kDocumento,
                "Pega o primeiro telefone com DDD que aparecer.", "Ligar (11) 98765-4321 à tarde",
                "11987654321"));
  c.push_back(e("placa_normalizar", "Placa de veículo", kDocumento, "Remove pontuação e deixa em maiúsculas.",
                "abc-1d23", "ABC1D23"));
  // With the default of 4, the eleven characters of the example give 11 - 4 = 7 mask characters
  // followed by 8909.
  c.push_back(e("mascarar", "Mascarar valor", kTexto, "Esconde o começo e mantém os últimos caracteres.",
                "12345678909", "*******8909",
                {numero("manter", "Caracteres visíveis no fim", 4),
                 texto("caractere", "Caractere da máscara", Valor("*"))}));
  // Each key reads source_target, and every pair is listed in both directions. The units in the
  // example are only for display: 1500 / 1000 = 1.5.
  c.push_back(e("converter_unidade", "Converter unidade", kNumero,
                "Converte entre unidades de peso, comprimento e volume.", "1500 (g)", "1.5 (kg)",
                {select("conversao", "Conversão", "g_kg",
                        {{"g_kg", "Gramas → Quilos"},
                         {"kg_g", "Quilos → Gramas"},
                         {"t_kg", "Toneladas → Quilos"},
                         {"kg_t", "Quilos → Toneladas"},
                         {"mm_cm", "Milímetros → Centímetros"},
                         {"cm_mm", "Centímetros → Milímetros"},
                         {"cm_m", "Centímetros → Metros"},
                         {"m_cm", "Metros → Centímetros"},
                         {"ml_l", "Mililitros → Litros"},
                         {"l_ml", "Litros → Mililitros"}})}));
  // The raw string avoids escaping the quotes of the JSON. The path end.cidade goes into "end"
  // first and then reads "cidade".
  c.push_back(e("json_valor", "Extrair valor de JSON", kEstrutura,
                "Lê uma chave de dentro de um JSON guardado na célula.", R"({"end":{"cidade":"SP"}})", "SP",
                {texto("caminho", "Caminho", std::nullopt, "Ex.: end.cidade")}));
  // In the example the space before the emojis disappears too, so no trailing blank is left.
  c.push_back(e("remover_emoji", "Remover emojis", kTexto,
                "Tira emojis e símbolos que o banco costuma recusar.", "Turma 2026 🎓🎉", "Turma 2026"));
  c.push_back(e("slug", "Gerar slug", kTexto,
                "Converte em texto para URL: minúsculo, sem acento, com hífens.", "Formatura Medicina 2026",
                "formatura-medicina-2026"));
  return c;
}

}  // namespace

const std::vector<std::string_view>& gruposTratativas() {
  // A function-local static is built on the first call, and the language makes that safe when
  // several threads arrive together.
  static const std::vector<std::string_view> kGrupos = {kTexto,     kNumero,    kData,
                                                        kDocumento, kSemantico, kEstrutura};
  return kGrupos;
}

const std::vector<EntradaCatalogo>& catalogoTratativas() {
  // montar runs once, on the first use. The vector is const from then on, which is what keeps the
  // element pointers given to callers valid.
  static const std::vector<EntradaCatalogo> kCatalogo = montar();
  return kCatalogo;
}

std::vector<const EntradaCatalogo*> tratativasDoGrupo(std::string_view grupo) {
  std::vector<const EntradaCatalogo*> r;
  // Scans the whole catalog, because the entries of a group are not contiguous: several Texto
  // entries come after the Estrutura one. An unknown group gives an empty result.
  for (const auto& x : catalogoTratativas())
    if (x.grupo == grupo) r.push_back(&x);
  return r;
}

const EntradaCatalogo* buscarTratativa(std::string_view tipo) {
  // Built on the first lookup. The map's keys are views of the tipo literals and its values point
  // into the catalog, so building it copies no entry.
  static const std::unordered_map<std::string_view, const EntradaCatalogo*> kIndice = [] {
    std::unordered_map<std::string_view, const EntradaCatalogo*> m;
    // emplace keeps the first entry if a tipo occurs twice; a later one would be listed but not
    // found here.
    for (const auto& x : catalogoTratativas()) m.emplace(x.tipo, &x);
    return m;
  }();
  const auto it = kIndice.find(tipo);
  return it == kIndice.end() ? nullptr : it->second;
}

// An unknown tipo is not an error: the step keeps the name and has no parameters. For
// "preencher_esquerda" the result holds tamanho = 3 and caractere = "0", in catalog order.
Tratativa novaTratativa(std::string_view tipo) {
  Tratativa t;
  t.tipo = std::string(tipo);
  if (const auto* x = buscarTratativa(tipo))
    for (const auto& p : x->params)
      if (p.padrao) t.params.emplace_back(std::string(p.nome), *p.padrao);
  return t;
}

}  // namespace quarvo::mapeamento
