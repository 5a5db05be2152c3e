/*
 * Builds a spreadsheet template for a Destino, with one sheet to fill in and one that explains its
 * columns. modeloPlanilha takes the field list from colunasDoModelo, asks the per-field functions
 * for example, type label, format and notes, and passes both sheets to gerarPlanilha. Both sheets
 * walk the same list, so their columns and explanations keep the same order. Type codes are
 * matched as plain text in three separate places, so a new type has to be considered in each.
 */
#include "nucleo/leitura/modelo_planilha.h"

#include <algorithm>

#include "nucleo/comum/numero.h"
#include "nucleo/comum/texto.h"
#include "nucleo/leitura/gerar_planilha.h"

namespace quarvo::leitura {

namespace {

using catalogo::Campo;
using catalogo::Destino;

// A default as a text, the way a JSON value reads as text (a text as itself).
std::string textoDoPadrao(const nlohmann::ordered_json& v) {
  // Texts are taken out directly because dump would wrap them in quotes and escape them.
  if (v.is_string()) return v.get<std::string>();
  if (v.is_boolean()) return v.get<bool>() ? "true" : "false";
  if (v.is_number()) return comum::textoDeNumero(v.get<double>());
  if (v.is_null()) return "null";
  return v.dump();
}

// Empty parts still get a separator, so callers add only the parts they want shown.
std::string juntar(const std::vector<std::string>& partes, std::string_view separador) {
  std::string r;
  for (std::size_t i = 0; i < partes.size(); ++i) {
    if (i) r += separador;
    r += partes[i];
  }
  return r;
}

}  // namespace

// Built on the first call and kept for the whole run. The views point at literals, so they stay
// valid however long a caller holds them.
const std::vector<std::pair<std::string_view, std::string_view>>& rotulosDeTipo() {
  static const std::vector<std::pair<std::string_view, std::string_view>> tabela{
      {"texto", "Texto"},
      {"texto_longo", "Texto longo"},
      {"inteiro", "Número inteiro"},
      {"decimal", "Número decimal"},
      {"moeda", "Valor (R$)"},
      {"percentual", "Percentual"},
      {"data", "Data"},
      {"hora", "Hora"},
      {"datahora", "Data e hora"},
      {"booleano", "Sim/Não"},
      {"cpf", "CPF"},
      {"cnpj", "CNPJ"},
      {"cpf_cnpj", "CPF ou CNPJ"},
      {"cep", "CEP"},
      {"email", "E-mail"},
      {"telefone", "Telefone"},
      {"uf", "UF"},
      {"enum", "Lista de valores"},
      {"lookup", "Vínculo com registro"},
      {"url", "URL"},
      {"json", "JSON"},
      {"lista", "Lista separada por vírgula"},
  };
  return tabela;
}

std::string_view rotuloDeTipo(std::string_view tipo) {
  for (const auto& [t, r] : rotulosDeTipo())
    if (t == tipo) return r;
  // An unknown type gives an empty label, which leaves its cell in the instructions blank instead
  // of failing.
  return {};
}

// The first source that applies wins: the field's default, its first listed value, the example for
// its type, then a text made from its label. A "texto" field labelled "Nome" without default or
// values gives "Exemplo de nome".
std::string exemploDoCampo(const Campo& campo) {
  if (campo.padrao) return textoDoPadrao(*campo.padrao);
  if (!campo.enumValores.empty()) return campo.enumValores.front();
  static const std::pair<std::string_view, std::string_view> exemplos[] = {
      {"cpf", "123.456.789-09"},
      {"cnpj", "12.345.678/0001-95"},
      {"cpf_cnpj", "123.456.789-09"},
      {"cep", "01310-100"},
      {"email", "maria.silva@exemplo.com.br"},
      {"telefone", "(11) 98888-7777"},
      {"uf", "SP"},
      {"data", "31/12/2026"},
      {"hora", "14:30"},
      {"datahora", "31/12/2026 14:30"},
      {"moeda", "1.234,56"},
      {"decimal", "10,5"},
      {"percentual", "12,5"},
      {"inteiro", "10"},
      {"booleano", "Sim"},
      {"url", "https://www.exemplo.com.br"},
      {"json", "{\"chave\":\"valor\"}"},
      {"lista", "valor 1, valor 2"},
      {"lookup", "nome do registro existente"},
      {"texto_longo", "Texto livre"},
  };
  for (const auto& [t, e] : exemplos)
    if (t == campo.tipo) return std::string(e);
  return "Exemplo de " + comum::minusculas(campo.rotulo);
}

// Types with no special rule, such as "texto", "inteiro" or "email", fall through to an empty
// text.
std::string formatoAceito(const Campo& campo) {
  const std::string& t = campo.tipo;
  if (t == "data") return "dd/mm/aaaa (também aceita aaaa-mm-dd)";
  if (t == "hora") return "hh:mm";
  if (t == "datahora") return "dd/mm/aaaa hh:mm";
  if (t == "moeda" || t == "decimal" || t == "percentual") return "vírgula como separador decimal (1.234,56)";
  if (t == "booleano") return "Sim/Não, S/N, 1/0, true/false";
  if (t == "cpf" || t == "cnpj" || t == "cpf_cnpj" || t == "cep" || t == "telefone")
    return "com ou sem pontuação";
  if (t == "uf") return "sigla de 2 letras";
  if (t == "lista") return "valores separados por vírgula";
  if (t == "enum") return juntar(campo.enumValores, " · ");
  if (t == "lookup") return "o nome do registro; o app resolve o vínculo";
  return {};
}

std::string observacoesDoCampo(const Campo& campo) {
  std::vector<std::string> partes;
  if (campo.ajuda && !campo.ajuda->empty()) partes.push_back(*campo.ajuda);
  // A maximum of 0 counts as no limit.
  if (campo.tamanhoMax && *campo.tamanhoMax != 0)
    partes.push_back("Máximo de " + std::to_string(*campo.tamanhoMax) + " caracteres");
  // One bound is enough for the range to appear; the side without a bound stays blank.
  if (campo.min || campo.max) {
    partes.push_back("Faixa: " + (campo.min ? comum::textoDeNumero(*campo.min) : std::string()) + " a " +
                     (campo.max ? comum::textoDeNumero(*campo.max) : std::string()));
  }
  if (campo.padrao) partes.push_back("Se ficar vazio, entra \"" + textoDoPadrao(*campo.padrao) + "\"");
  if (!campo.aliases.empty()) partes.push_back("Também reconhece a coluna: " + juntar(campo.aliases, ", "));
  return juntar(partes, ". ");
}

// Required fields come first, then the optional ones, each group in catalogue order. `auxiliar`
// leaves out only optional fields. The pointers lead into destino.campos, so destino must outlive
// the result and its fields must not be moved meanwhile.
std::vector<const Campo*> colunasDoModelo(const Destino& destino) {
  std::vector<const Campo*> r;
  for (const auto& c : destino.campos)
    if (c.obrigatorio) r.push_back(&c);
  for (const auto& c : destino.campos)
    if (!c.obrigatorio && !c.auxiliar) r.push_back(&c);
  return r;
}

std::string modeloPlanilha(const Destino& destino) {
  const auto campos = colunasDoModelo(destino);
  // Starts with two empty rows, headers and example, which the loop fills side by side so that
  // each column lines up.
  FolhaPlanilha dados{"Dados", {{}, {}}, {}};
  for (const Campo* c : campos) {
    dados.linhas[0].emplace_back(c->rotulo + (c->obrigatorio ? " *" : ""));
    dados.linhas[1].emplace_back(exemploDoCampo(*c));
    // Counted in UTF-16 units so that an accented letter is not counted as two bytes. The width is
    // the label plus 6, held between 14 and 40: 5 characters give 14, 20 give 26, 50 give 40.
    const auto comprimento = static_cast<double>(comum::comprimentoUtf16(c->rotulo));
    dados.larguras.push_back(std::min(40.0, std::max(14.0, comprimento + 6)));
  }

  // The five widths belong to the five columns of the table further down; adding a column there
  // needs a width here.
  FolhaPlanilha instrucoes{"Instruções", {}, {30, 13, 22, 42, 70}};
  auto linha = [&](std::string texto) { instrucoes.linhas.push_back({std::move(texto)}); };
  linha("Modelo de importação  " + destino.nome);
  linha(destino.descricao);
  if (destino.escopo) {
    const std::string modo = destino.escopo->turma == "obrigatorio" ? "é obrigatória e" : "pode ser";
    linha("A turma " + modo + " escolhida no app, não vai na planilha.");
  } else {
    // An empty row stands in for the missing text, as for a missing aviso below, so the table
    // starts on the same row for every destino.
    linha("");
  }
  linha(destino.aviso.value_or(""));
  linha("Preencha a aba Dados. A linha de exemplo pode ser apagada ou substituída.");
  linha("Colunas com * são obrigatórias. Colunas que você não usa podem ser removidas.");
  linha("");
  instrucoes.linhas.push_back({std::string("Coluna"), std::string("Obrigatório"), std::string("Tipo"),
                               std::string("Formato aceito"), std::string("Observações")});
  for (const Campo* c : campos) {
    // The cells must follow the order of the header row above.
    instrucoes.linhas.push_back({c->rotulo, std::string(c->obrigatorio ? "Sim" : "Não"),
                                 std::string(rotuloDeTipo(c->tipo)), formatoAceito(*c),
                                 observacoesDoCampo(*c)});
  }
  return gerarPlanilha({dados, instrucoes});
}

// Each run of bytes outside letters, digits, "_" and "-" becomes a single "-". In UTF-8 an
// accented letter is several such bytes, so "situação" gives "modelo-situa-o.xlsx".
std::string nomeDoModelo(const Destino& destino) {
  std::string r = "modelo-";
  bool emTrecho = false;
  for (const char ch : destino.chave) {
    const auto c = static_cast<unsigned char>(ch);
    const bool aceito =
        (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
    if (aceito) {
      r.push_back(ch);
      // Ends the run, so the next unaccepted byte writes a "-" again: "a.b.c" becomes "a-b-c".
      emTrecho = false;
    } else if (!emTrecho) {
      r.push_back('-');
      emTrecho = true;
    }
  }
  return r + ".xlsx";
}

}  // namespace quarvo::leitura
