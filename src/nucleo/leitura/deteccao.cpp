#include "nucleo/leitura/deteccao.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <optional>
#include <set>

#include "host/arquivos.h"
#include "host/encoding.h"
#include "nucleo/comum/texto.h"
#include "nucleo/leitura/conteudo.h"
#include "nucleo/leitura/leitor_posicional.h"
#include "nucleo/leitura/registros.h"

namespace quarvo::leitura {

namespace {

constexpr std::size_t kBytesAmostra = 16384;
constexpr std::size_t kLinhasAmostra = 50;
constexpr std::size_t kNumCandidatos = 4;
const char* const kCandidatos[kNumCandidatos] = {";", ",", "\t", "|"};

std::vector<std::string> naoBrancas(const std::vector<std::string>& linhas, std::size_t maximo) {
  std::vector<std::string> r;
  for (const auto& l : linhas) {
    if (r.size() >= maximo) break;
    if (!comum::ehEmBranco(l)) r.push_back(l);
  }
  return r;
}

// The quoted state after `texto`, starting from `aspas`: a double quote flips it, except that
// inside quotes two in a row are one escaped quote. Detection always uses the double quote,
// whatever the settings say.
bool estadoAposAspas(std::string_view texto, bool aspas) {
  for (std::size_t i = 0; i < texto.size(); ++i) {
    if (texto[i] != '"') continue;
    if (aspas && i + 1 < texto.size() && texto[i + 1] == '"')
      ++i;
    else
      aspas = !aspas;
  }
  return aspas;
}

// Occurrences of c outside double quotes (the quote rule of estadoAposAspas).
int contarForaDeAspas(const std::string& linha, char c) {
  int n = 0;
  bool aspas = false;
  for (std::size_t i = 0; i < linha.size(); ++i) {
    const char ch = linha[i];
    if (ch == '"') {
      if (aspas && i + 1 < linha.size() && linha[i + 1] == '"')
        ++i;
      else
        aspas = !aspas;
    } else if (ch == c && !aspas) {
      ++n;
    }
  }
  return n;
}

// A record of the sample and the 0-based line where it starts.
struct RegistroAmostra {
  std::string texto;
  std::size_t linha = 0;
};

// The first `maximo` records of the sample: lines joined by the quote rule, as the readers
// join them, so a quoted value with line breaks is counted once and its continuation lines do
// not pass for short rows. Blank lines between records are skipped. A record still open where
// the sample ends (a stray quote, or a value cut by the sample's byte limit) is not trusted:
// its lines count one by one, as they would without the rule.
std::vector<RegistroAmostra> registrosDaAmostra(const std::vector<std::string>& linhas, std::size_t maximo) {
  std::vector<RegistroAmostra> r;
  std::size_t i = 0;
  while (i < linhas.size() && r.size() < maximo) {
    if (comum::ehEmBranco(linhas[i])) {
      ++i;
      continue;
    }
    RegistroAmostra reg{linhas[i], i};
    bool aspas = estadoAposAspas(linhas[i], false);
    std::size_t fim = i + 1;
    for (; aspas && fim < linhas.size(); ++fim) {
      reg.texto += '\n';
      reg.texto += linhas[fim];
      aspas = estadoAposAspas(linhas[fim], aspas);
    }
    if (aspas) {
      for (std::size_t k = i; k < linhas.size() && r.size() < maximo; ++k)
        if (!comum::ehEmBranco(linhas[k])) r.push_back({linhas[k], k});
      break;
    }
    r.push_back(std::move(reg));
    i = fim;
  }
  return r;
}

bool numerica(const std::string& celula) {
  std::size_t i = 0;
  if (!celula.empty() && celula[0] == '-') i = 1;
  if (i >= celula.size()) return false;
  for (; i < celula.size(); ++i) {
    const char c = celula[i];
    if (!(c >= '0' && c <= '9') && c != '.' && c != ',') return false;
  }
  return true;
}

// What a cell holds, as far as telling a header from data goes.
enum class Tipo { vazio, texto, inteiro, decimal, data, codigo, email };

bool digito(char c) {
  return c >= '0' && c <= '9';
}

// Digits from p on; answers how many and moves p past them.
std::size_t digitos(std::string_view s, std::size_t& p) {
  const std::size_t inicio = p;
  while (p < s.size() && digito(s[p])) ++p;
  return p - inicio;
}

// hh:mm or hh:mm:ss from p to the end.
bool ehHora(std::string_view s, std::size_t p) {
  const std::size_t h = digitos(s, p);
  if (h < 1 || h > 2 || p >= s.size() || s[p] != ':') return false;
  ++p;
  if (digitos(s, p) != 2) return false;
  if (p < s.size() && s[p] == ':') {
    ++p;
    if (digitos(s, p) != 2) return false;
  }
  return p == s.size();
}

// dd/mm/aaaa (or d/m/aa), aaaa-mm-dd, either with a time after a blank or a T; or a time alone.
bool ehData(std::string_view s) {
  if (ehHora(s, 0)) return true;
  std::size_t p = 0;
  const std::size_t a = digitos(s, p);
  if (p >= s.size()) return false;
  const char sep = s[p];
  bool ok = false;
  if (sep == '/' && a >= 1 && a <= 2) {
    ++p;
    const std::size_t b = digitos(s, p);
    if (b >= 1 && b <= 2 && p < s.size() && s[p] == '/') {
      ++p;
      const std::size_t c = digitos(s, p);
      ok = c == 2 || c == 4;
    }
  } else if (sep == '-' && a == 4) {
    ++p;
    if (digitos(s, p) == 2 && p < s.size() && s[p] == '-') {
      ++p;
      ok = digitos(s, p) == 2;
    }
  }
  if (!ok) return false;
  if (p == s.size()) return true;
  return (s[p] == ' ' || s[p] == 'T') && ehHora(s, p + 1);
}

// Integers and decimals as exports write them: an optional sign, an optional "R$", digits
// with or without thousands grouping, a decimal part after "," or ".", an optional "%".
Tipo tipoNumero(std::string_view s) {
  std::size_t p = 0;
  if (p < s.size() && (s[p] == '-' || s[p] == '+')) ++p;
  if (s.compare(p, 2, "R$") == 0) {
    p += 2;
    while (p < s.size() && s[p] == ' ') ++p;
  }
  if (s.size() > p && s.back() == '%') s.remove_suffix(1);
  const std::size_t primeiros = digitos(s, p);
  if (primeiros == 0) return Tipo::texto;
  if (p == s.size()) return primeiros >= 9 ? Tipo::codigo : Tipo::inteiro;  // long digit runs: documents
  // Grouping: after one to three digits, runs of three behind one separator kind.
  char grupo = 0;
  if (primeiros <= 3) {
    while (p < s.size() && (s[p] == '.' || s[p] == ',') && (grupo == 0 || s[p] == grupo)) {
      std::size_t q = p + 1;
      if (digitos(s, q) != 3) break;
      grupo = s[p];
      p = q;
    }
  }
  if (p == s.size()) return Tipo::inteiro;
  // The decimal part: the other separator, then digits to the end.
  if ((s[p] == '.' || s[p] == ',') && s[p] != grupo) {
    std::size_t q = p + 1;
    if (digitos(s, q) > 0 && q == s.size()) return Tipo::decimal;
  }
  return Tipo::texto;
}

Tipo tipoDaCelula(std::string_view s) {
  if (s.empty()) return Tipo::vazio;
  if (ehData(s)) return Tipo::data;
  const Tipo n = tipoNumero(s);
  if (n != Tipo::texto) return n;
  // Digits with the punctuation of documents and phone numbers: CPF, CNPJ, CEP, telephones.
  std::size_t nDigitos = 0;
  bool soDocumento = true;
  for (char c : s) {
    if (digito(c))
      ++nDigitos;
    else if (c != '.' && c != '-' && c != '/' && c != '(' && c != ')' && c != ' ' && c != '+')
      soDocumento = false;
  }
  if (soDocumento && nDigitos >= 8) return Tipo::codigo;
  const auto arroba = s.find('@');
  if (arroba != std::string_view::npos && arroba > 0 && s.find(' ') == std::string_view::npos &&
      s.find('.', arroba) != std::string_view::npos && s.find('@', arroba + 1) == std::string_view::npos)
    return Tipo::email;
  return Tipo::texto;
}

// The type that the non-empty cells of a column mostly share (integers and decimals together
// count as numbers, decimal when any has a decimal part); texto when no type holds at least
// 80 % of at least three cells.
Tipo tipoDaColuna(const std::vector<Tipo>& tipos) {
  std::size_t naoVazias = 0, numeros = 0, decimais = 0;
  std::size_t porTipo[7] = {};
  for (Tipo t : tipos) {
    if (t == Tipo::vazio) continue;
    ++naoVazias;
    ++porTipo[static_cast<int>(t)];
    if (t == Tipo::inteiro || t == Tipo::decimal) ++numeros;
    if (t == Tipo::decimal) ++decimais;
  }
  if (naoVazias < 3) return Tipo::texto;
  const auto basta = [&](std::size_t n) { return n * 5 >= naoVazias * 4; };
  if (basta(numeros)) return decimais > 0 ? Tipo::decimal : Tipo::inteiro;
  for (Tipo t : {Tipo::data, Tipo::codigo, Tipo::email})
    if (basta(porTipo[static_cast<int>(t)])) return t;
  return Tipo::texto;
}

// Whether record `i` reads as a row of data against the records after it: it has the cell
// count most of them have, and in every column whose cells below share a type (numbers,
// dates, documents, e-mails) its cell has that type too, or is empty, with at least one such
// cell. A label above a typed column ("CPF" over 123.456.789-09) makes it a header; a year
// over a column of amounts proves nothing either way. Text columns tell nothing.
bool pareceDados(const std::vector<std::vector<std::string>>& celulas, std::size_t i) {
  if (celulas.size() < i + 4) return false;  // three records below at least, to judge by
  std::map<std::size_t, std::size_t> larguras;
  for (std::size_t k = i + 1; k < celulas.size(); ++k) ++larguras[celulas[k].size()];
  std::size_t largura = 0, vezes = 0;
  for (const auto& [l, n] : larguras)
    if (n > vezes) largura = l, vezes = n;
  if (celulas[i].size() != largura) return false;
  std::size_t iguais = 0;
  for (std::size_t j = 0; j < largura; ++j) {
    std::vector<Tipo> abaixo;
    for (std::size_t k = i + 1; k < celulas.size(); ++k)
      if (celulas[k].size() == largura) abaixo.push_back(tipoDaCelula(celulas[k][j]));
    const Tipo coluna = tipoDaColuna(abaixo);
    if (coluna == Tipo::texto) continue;
    const Tipo t = tipoDaCelula(celulas[i][j]);
    if (t == Tipo::vazio) continue;
    if (coluna == Tipo::decimal && t == Tipo::inteiro) continue;
    const bool mesmo = t == coluna || (coluna == Tipo::inteiro && t == Tipo::decimal);
    if (!mesmo) return false;
    ++iguais;
  }
  return iguais > 0;
}

}  // namespace

std::vector<std::string> amostraDeLinhas(const ConfigOrigem& config) {
  std::string texto;
  if (config.caminho) {
    try {
      texto = host::arquivoAmostraBruta(*config.caminho, kBytesAmostra);
    } catch (const host::ErroArquivo& e) {
      throw ErroLeitura(e.what());
    }
  } else if (config.arquivo && config.arquivo->bytes) {
    const std::string& bytes = *config.arquivo->bytes;
    std::optional<std::string> enc;
    if (config.encoding && !config.encoding->empty()) enc = host::encodingPorRotulo(*config.encoding);
    if (!enc) enc = host::encodingPorRotulo(detectarEncoding(bytes));
    texto = host::decodificar(std::string_view(bytes).substr(0, kBytesAmostra), *enc);
  } else {
    return {};
  }
  std::vector<std::string> linhas;
  for (auto l : dividirLinhas(texto)) {
    if (linhas.size() >= kLinhasAmostra) break;
    linhas.emplace_back(l);
  }
  return linhas;
}

std::string detectarDelimitador(const std::vector<std::string>& linhas) {
  const auto registros = registrosDaAmostra(linhas, 30);
  if (registros.empty()) return ";";
  const double n = static_cast<double>(registros.size());
  std::vector<std::array<int, kNumCandidatos>> contagens;
  for (const auto& r : registros) {
    auto& c = contagens.emplace_back();
    for (std::size_t k = 0; k < kNumCandidatos; ++k) c[k] = contarForaDeAspas(r.texto, kCandidatos[k][0]);
  }
  // Records with no candidate at all (titles, totals written out) say nothing about any of them.
  std::size_t comAlgum = 0;
  for (const auto& c : contagens)
    if (std::any_of(c.begin(), c.end(), [](int x) { return x > 0; })) ++comAlgum;

  struct Nota {
    bool conta = false;  // mean of at least 0.5 per record
    double media = 0;    // the steadiness score: mean / (1 + 8 × variance)
    int moda = 0;        // the count most records with it share (the larger on a tie)
    double parcela = 0;  // share of the records with any candidate that have exactly `moda`
  };
  std::array<Nota, kNumCandidatos> notas;
  for (std::size_t k = 0; k < kNumCandidatos; ++k) {
    double soma = 0;
    std::map<int, std::size_t> vezes;
    for (const auto& c : contagens) {
      soma += c[k];
      if (c[k] > 0) ++vezes[c[k]];
    }
    const double media = soma / n;
    if (media < 0.5) continue;
    double variancia = 0;
    for (const auto& c : contagens) variancia += (c[k] - media) * (c[k] - media);
    variancia /= n;
    Nota& nota = notas[k];
    nota.conta = true;
    nota.media = media / (1 + 8 * variancia);
    std::size_t melhor = 0;
    for (const auto& [contagem, v] : vezes)
      if (v >= melhor) nota.moda = contagem, melhor = v;
    nota.parcela = comAlgum ? static_cast<double>(melhor) / static_cast<double>(comAlgum) : 0;
  }
  const auto escolher = [&](auto&& aceita) -> std::optional<std::size_t> {
    std::optional<std::size_t> r;
    for (std::size_t k = 0; k < kNumCandidatos; ++k)
      if (notas[k].conta && aceita(notas[k]) && (!r || notas[k].moda > notas[*r].moda)) r = k;
    return r;
  };
  // A candidate with the same count on every record that has any: the cell structure of the
  // whole sample. With several, the one that makes more cells.
  if (auto k = escolher([](const Nota& x) { return x.parcela == 1; })) return kCandidatos[*k];
  // Otherwise the structure most records share: titles with a stray comma, a total with
  // fewer cells, leave a delimiter with many cells per row just short of every record, while
  // a decimal comma, once per row, is short of about as many. Among the candidates close to
  // the best share, the one that makes more cells.
  double melhorParcela = 0;
  for (const auto& x : notas)
    if (x.conta) melhorParcela = std::max(melhorParcela, x.parcela);
  if (auto k = escolher([&](const Nota& x) { return x.parcela > 0.5 && x.parcela >= melhorParcela - 0.2; }))
    return kCandidatos[*k];
  // No structure shared by most records: the steadiest count.
  std::string melhor = ";";
  double melhorNota = -1;
  for (std::size_t k = 0; k < kNumCandidatos; ++k) {
    if (notas[k].conta && notas[k].media > melhorNota) {
      melhorNota = notas[k].media;
      melhor = kCandidatos[k];
    }
  }
  return melhor;
}

long long detectarCabecalho(const std::vector<std::string>& linhas, const std::string& delimitador) {
  // Records rather than lines: a quoted value with line breaks is one row, and its
  // continuation lines are not rows of their own.
  const auto registros = registrosDaAmostra(linhas, 30);
  std::vector<std::vector<std::string>> celulas;
  for (const auto& r : registros) celulas.push_back(dividirCampos(r.texto, delimitador));
  long long melhor = -1;
  long long melhorNota = 0;
  for (std::size_t i = 0; i < celulas.size() && i < 15; ++i) {
    std::vector<std::string> cheias;
    for (const auto& c : celulas[i])
      if (!c.empty()) cheias.push_back(c);  // cells come trimmed
    if (cheias.size() < 2) continue;
    std::set<std::string> distintas;
    long long numericas = 0;
    for (const auto& c : cheias) {
      distintas.insert(comum::minusculas(c));
      if (numerica(c)) ++numericas;
    }
    const long long nota = 2 * static_cast<long long>(cheias.size()) +
                           2 * static_cast<long long>(distintas.size()) - 4 * numericas -
                           static_cast<long long>(i);
    if (melhor < 0 || nota > melhorNota) {
      melhor = static_cast<long long>(i);
      melhorNota = nota;
    }
  }
  if (melhor < 0) return 1;
  // No header at all: the first record and the chosen one both read as data against the
  // records below them, so naming either the header would drop a row of data.
  if (pareceDados(celulas, 0) && pareceDados(celulas, static_cast<std::size_t>(melhor))) return 0;
  return static_cast<long long>(registros[static_cast<std::size_t>(melhor)].linha) + 1;
}

bool pareceLarguraFixa(const std::vector<std::string>& linhas) {
  const auto usadas = naoBrancas(linhas, 30);
  if (usadas.size() < 3) return false;
  for (const char* candidato : kCandidatos) {
    std::vector<double> contagens;
    double soma = 0;
    for (const auto& l : usadas) {
      contagens.push_back(static_cast<double>(std::count(l.begin(), l.end(), candidato[0])));
      soma += contagens.back();
    }
    const double media = soma / static_cast<double>(contagens.size());
    if (media >= 1 &&
        std::all_of(contagens.begin(), contagens.end(), [&](double c) { return std::fabs(c - media) <= 1; }))
      return false;
  }
  std::size_t maior = 0;
  std::size_t menor = SIZE_MAX;
  for (const auto& l : usadas) {
    const std::size_t n = comum::comprimentoUtf16(l);
    maior = std::max(maior, n);
    menor = std::min(menor, n);
  }
  return maior > 0 && static_cast<double>(maior - menor) / static_cast<double>(maior) < 0.05;
}

ConfigOrigem detectarConfigOrigem(const ConfigOrigem& config) {
  ConfigOrigem r;
  if (config.formato == "planilha") {
    r.linhaCabecalho = 1;
    return r;
  }
  if (config.formato == "json" || config.formato == "jsonl") {
    r.linhaCabecalho = 0;
    return r;
  }
  const auto amostra = amostraDeLinhas(config);
  const auto usadas = naoBrancas(amostra, amostra.size());
  if (usadas.empty()) return r;
  if (config.formato != "csv" && pareceLarguraFixa(usadas)) {
    r.formato = "txt_posicional";
    r.colunasPosicionais = sugerirLayout(usadas);
    r.linhaCabecalho = 0;
    return r;
  }
  const std::string delimitador = detectarDelimitador(usadas);
  r.delimitador = delimitador;
  r.linhaCabecalho = detectarCabecalho(amostra, delimitador);
  return r;
}

}  // namespace quarvo::leitura
