#include "nucleo/leitura/deteccao.h"

#include <algorithm>
#include <cmath>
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
const char* const kCandidatos[] = {";", ",", "\t", "|"};

std::vector<std::string> naoBrancas(const std::vector<std::string>& linhas, std::size_t maximo) {
  std::vector<std::string> r;
  for (const auto& l : linhas) {
    if (r.size() >= maximo) break;
    if (!comum::ehEmBranco(l)) r.push_back(l);
  }
  return r;
}

// Occurrences of c outside double quotes; inside quotes two quotes in a row are one escaped
// quote. Detection always uses the double quote, whatever the settings say.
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
  const auto usadas = naoBrancas(linhas, 30);
  if (usadas.empty()) return ";";
  std::string melhor = ";";
  double melhorNota = -1;
  for (const char* candidato : kCandidatos) {
    std::vector<int> contagens;
    double soma = 0;
    for (const auto& l : usadas) {
      contagens.push_back(contarForaDeAspas(l, candidato[0]));
      soma += contagens.back();
    }
    const double media = soma / static_cast<double>(contagens.size());
    if (media < 0.5) continue;
    double variancia = 0;
    for (int c : contagens) variancia += (c - media) * (c - media);
    variancia /= static_cast<double>(contagens.size());
    const double nota = media / (1 + 8 * variancia);
    if (nota > melhorNota) {
      melhorNota = nota;
      melhor = candidato;
    }
  }
  return melhor;
}

long long detectarCabecalho(const std::vector<std::string>& linhas, const std::string& delimitador) {
  // Score the non-blank lines, remembering where each stands in the file.
  std::vector<std::size_t> posicoes;
  for (std::size_t i = 0; i < linhas.size() && posicoes.size() < 15; ++i)
    if (!comum::ehEmBranco(linhas[i])) posicoes.push_back(i);
  long long melhor = -1;
  long long melhorNota = 0;
  for (std::size_t i = 0; i < posicoes.size(); ++i) {
    std::vector<std::string> celulas;
    for (auto& c : dividirCampos(linhas[posicoes[i]], delimitador))
      if (!c.empty()) celulas.push_back(std::move(c));  // cells come trimmed
    if (celulas.size() < 2) continue;
    std::set<std::string> distintas;
    long long numericas = 0;
    for (const auto& c : celulas) {
      distintas.insert(comum::minusculas(c));
      if (numerica(c)) ++numericas;
    }
    const long long nota = 2 * static_cast<long long>(celulas.size()) +
                           2 * static_cast<long long>(distintas.size()) - 4 * numericas -
                           static_cast<long long>(i);
    if (melhor < 0 || nota > melhorNota) {
      melhor = static_cast<long long>(posicoes[i]);
      melhorNota = nota;
    }
  }
  return melhor < 0 ? 1 : melhor + 1;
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
