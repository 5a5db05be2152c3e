/*
 * Turns fixed-width text into rows by cutting each line at the positions a layout gives. With a
 * path, lines are streamed and the base class hands them to alimentar one at a time; without one,
 * the whole content is decoded, split and cut in memory. Both routes go through linhaDeDados, so
 * the record filter, the blank-line rule and the cutting agree. sugerirLayout stands apart and
 * guesses a layout from sample lines.
 */
#include "nucleo/leitura/leitor_posicional.h"

#include <algorithm>

#include "host/arquivos.h"
#include "nucleo/comum/texto.h"
#include "nucleo/leitura/conteudo.h"
#include "nucleo/leitura/origem_fluxo.h"

namespace quarvo::leitura {

namespace {

constexpr const char* kSemLayout = "Defina o layout de colunas do arquivo posicional.";

bool ascii(std::string_view s) {
  // In pure ASCII one byte is one UTF-16 unit, so byte offsets can serve as positions and the
  // conversion is skipped.
  for (unsigned char c : s)
    if (c >= 0x80) return false;
  return true;
}

// A line with its positions in UTF-16 code units; ASCII lines are cut as bytes.
class LinhaPosicional {
 public:
  // Keeps a view, not a copy: the text passed in must outlive this object.
  explicit LinhaPosicional(std::string_view linha) : m_linha(linha), m_ascii(ascii(linha)) {
    if (!m_ascii) m_u16 = comum::paraUtf16(linha);
  }
  // The cut [inicio-1, inicio-1+tamanho) into `destino`.
  void cortar(std::int64_t inicio, std::int64_t tamanho, std::string& destino) const {
    const std::size_t total = m_ascii ? m_linha.size() : m_u16.size();
    // Positions count from 1, and an inicio of 0 or less is read as 1. On an 8-character line,
    // inicio 5 and tamanho 10 give de = 4 and n = 4, the last four characters.
    const std::size_t de = static_cast<std::size_t>(std::max<std::int64_t>(0, inicio - 1));
    // Must come before the cast below, where a negative tamanho would turn into a huge length, and
    // before total - de, which would wrap.
    if (de >= total || tamanho <= 0) {
      destino.clear();
      return;
    }
    const std::size_t n = std::min<std::size_t>(static_cast<std::size_t>(tamanho), total - de);
    if (m_ascii)
      destino.assign(m_linha.data() + de, n);
    else
      destino = comum::paraUtf8(std::u16string_view(m_u16).substr(de, n));
  }

 private:
  std::string_view m_linha;
  bool m_ascii;
  std::u16string m_u16;
};

void aparar(std::string& s) {
  const auto [a, b] = comum::limitesSemEspaco(s);
  // The end is cut first, while b is still a valid index; erasing the front first would shift it.
  s.resize(b);
  s.erase(0, a);
}

// Puts a decimal comma d digits from the right. A value that is not plain digits after an optional
// minus, such as "12,5", "+5" or one with blanks left in, stays as it is.
void aplicarDecimais(std::string& valor, int d) {
  if (d <= 0) return;
  const bool negativo = !valor.empty() && valor[0] == '-';
  const std::string_view digitos = std::string_view(valor).substr(negativo ? 1 : 0);
  if (digitos.empty() ||
      !std::all_of(digitos.begin(), digitos.end(), [](char c) { return c >= '0' && c <= '9'; }))
    return;
  // A copy, because digitos points into valor, which is overwritten at the end.
  std::string todos(digitos);
  // Pads to at least d + 1 digits so that the integer part is never empty: "-5" with d = 2 becomes
  // "005", then "-0,05".
  if (todos.size() < static_cast<std::size_t>(d) + 1)
    todos.insert(0, static_cast<std::size_t>(d) + 1 - todos.size(), '0');
  std::string inteiro = todos.substr(0, todos.size() - static_cast<std::size_t>(d));
  const std::string fracao = todos.substr(todos.size() - static_cast<std::size_t>(d));
  // Drops leading zeros but leaves one when the integer part is all zeros.
  const std::size_t nz = inteiro.find_first_not_of('0');
  inteiro = nz == std::string::npos ? "0" : inteiro.substr(nz);
  valor = (negativo ? "-" : "") + inteiro + "," + fracao;
}

// The options of a ConfigOrigem with defaults filled in and negative counts turned into 0, so
// later code can use them without checks.
struct Regras {
  std::vector<ColunaPosicional> layout;
  std::optional<FiltroRegistro> filtro;
  bool ignorarVazias;
  std::uint64_t inicio;  // lines before the data
  std::uint64_t pularFim;
};

Regras regrasDe(const ConfigOrigem& c) {
  // Runs before a file is opened, so a missing layout is reported ahead of any problem with the
  // file.
  if (!c.colunasPosicionais || c.colunasPosicionais->empty()) throw ErroLeitura(kSemLayout);
  Regras r;
  r.layout = *c.colunasPosicionais;
  r.filtro = c.filtroRegistro;
  r.ignorarVazias = c.ignorarVazias.value_or(true);
  r.inicio = static_cast<std::uint64_t>(std::max<std::int64_t>(0, c.linhaCabecalho.value_or(0))) +
             static_cast<std::uint64_t>(std::max<std::int64_t>(0, c.pularApos.value_or(0)));
  r.pularFim = static_cast<std::uint64_t>(std::max<std::int64_t>(0, c.pularFim.value_or(0)));
  return r;
}

std::vector<std::string> nomesDo(const std::vector<ColunaPosicional>& layout) {
  std::vector<std::string> nomes;
  for (const auto& c : layout) nomes.push_back(c.nome);
  return nomes;
}

// Whether a line is a row, and its cells when it is.
bool linhaDeDados(std::string_view texto, const Regras& regras, Linha& linha) {
  // Cutting comes last: a rejected line leaves `linha` untouched, and its caller must ignore it.
  if (!passaFiltroRegistro(texto, regras.filtro)) return false;
  if (regras.ignorarVazias && comum::ehEmBranco(texto)) return false;
  cortarLinha(texto, regras.layout, linha);
  return true;
}

// Each line is a complete row or none, so nothing is carried from line to line: encerrar has no
// pending row to give, and reiniciar has no state to clear.
class OrigemPosicional : public OrigemEmFluxo {
 public:
  // The base is built before m_regras, so it reads inicio and pularFim before regras is moved
  // from. The body must then use m_regras.
  OrigemPosicional(InfoOrigem info, AreaDeDados area, Regras regras,
                   std::optional<std::uint64_t> linhasArquivo)
      : OrigemEmFluxo(std::move(info), std::move(area), regras.inicio, regras.pularFim, linhasArquivo),
        m_regras(std::move(regras)) {
    m_cabecalhos = nomesDo(m_regras.layout);
  }

 protected:
  Passo alimentar(std::string_view texto, Linha& linha) override {
    return linhaDeDados(texto, m_regras, linha) ? Passo::Linha : Passo::Ignorada;
  }
  Passo encerrar(Linha&) override { return Passo::Ignorada; }
  bool aberto() const override { return false; }
  void reiniciar() override {}

 private:
  Regras m_regras;
};

}  // namespace

void cortarLinha(std::string_view linha, const std::vector<ColunaPosicional>& layout, Linha& destino) {
  const LinhaPosicional lp(linha);
  destino.resize(layout.size());
  for (std::size_t i = 0; i < layout.size(); ++i) {
    const auto& col = layout[i];
    std::string& valor = destino[i];
    // Trimming goes before the decimals, since a padding blank would make aplicarDecimais leave
    // the value alone: " 12345" with d = 2 gives "123,45" only when trimmed.
    lp.cortar(col.inicio, col.tamanho, valor);
    if (col.trim) aparar(valor);
    if (col.decimaisImplicitas) aplicarDecimais(valor, *col.decimaisImplicitas);
  }
}

std::vector<std::string> cortarLinha(std::string_view linha, const std::vector<ColunaPosicional>& layout) {
  Linha r;
  cortarLinha(linha, layout, r);
  return r;
}

bool passaFiltroRegistro(std::string_view linha, const std::optional<FiltroRegistro>& filtro) {
  if (!filtro) return true;
  std::string trecho;
  // A line too short for the filter's position yields an empty text, which matches only a blank
  // valor. The comparison is exact, including case.
  LinhaPosicional(linha).cortar(filtro->inicio, filtro->tamanho, trecho);
  const auto [a, b] = comum::limitesSemEspaco(trecho);
  const auto [c, d] = comum::limitesSemEspaco(filtro->valor);
  return std::string_view(trecho).substr(a, b - a) == std::string_view(filtro->valor).substr(c, d - c);
}

std::vector<ColunaPosicional> sugerirLayout(const std::vector<std::string>& linhas, std::size_t maximo) {
  std::vector<std::u16string> usadas;
  for (const auto& l : linhas) {
    // The limit counts non-blank lines, so blank ones do not use up the sample.
    if (usadas.size() >= 200) break;
    if (!comum::ehEmBranco(l)) usadas.push_back(comum::paraUtf16(l));
  }
  std::vector<ColunaPosicional> layout;
  if (usadas.empty()) return layout;
  std::size_t largura = 0;
  for (const auto& l : usadas) largura = std::max(largura, l.size());
  // A position stays blank unless some line has another character there; places past a short
  // line's end count as blank. "AB  12" and "C   345" give fields at 1 (length 2) and 5 (length
  // 3).
  std::vector<bool> vazia(largura, true);
  for (const auto& l : usadas)
    for (std::size_t p = 0; p < l.size(); ++p)
      if (l[p] != u' ') vazia[p] = false;
  std::optional<std::size_t> aberto;
  // Needs `aberto` set; `fim` is the first position after the field.
  auto fechar = [&](std::size_t fim) {
    ColunaPosicional c;
    c.nome = "Campo " + std::to_string(layout.size() + 1);
    c.inicio = static_cast<std::int64_t>(*aberto) + 1;
    c.tamanho = static_cast<std::int64_t>(fim - *aberto);
    layout.push_back(std::move(c));
    aberto.reset();
  };
  for (std::size_t p = 0; p < largura && layout.size() < maximo; ++p) {
    if (!vazia[p] && !aberto)
      aberto = p;
    else if (vazia[p] && aberto)
      fechar(p);
  }
  // A field that reaches the end of the widest line has no blank position after it, so it is
  // closed here.
  if (aberto && layout.size() < maximo) fechar(largura);
  return layout;
}

std::unique_ptr<Origem> abrirOrigemPosicional(const ConfigOrigem& config) {
  Regras regras = regrasDe(config);
  if (config.caminho) {
    const std::string& caminho = *config.caminho;
    std::optional<std::string> rotulo;
    if (config.encoding && !config.encoding->empty()) rotulo = config.encoding;
    const auto arq = host::arquivoInfo(caminho, rotulo, false);
    std::optional<std::string> semCabecalho;
    AreaDeDados area = localizarArea(caminho, arq.encoding, regras.inicio, std::nullopt, semCabecalho);
    // Only a trailer needs the line count now; otherwise info() takes it when asked.
    std::optional<std::uint64_t> total;
    if (regras.pularFim > 0) {
      total = host::arquivoContarLinhas(caminho, area.encoding);
      // The comparison keeps the unsigned subtraction from wrapping, and the max keeps the end
      // from falling before the start. With inicio 2 and pularFim 3, 100 lines end at 97; 4 lines
      // end at 2, leaving no rows.
      area.fimLinha = std::max(regras.inicio, *total > regras.pularFim ? *total - regras.pularFim : 0);
    }
    InfoOrigem info;
    info.nome = arq.nome;
    info.tamanho = arq.tamanho;
    info.encoding = arq.encoding;
    info.formato = "txt_posicional";
    return std::make_unique<OrigemPosicional>(std::move(info), std::move(area), std::move(regras), total);
  }
  std::string encoding;
  const std::string texto = decodificarConteudo(config, true, encoding);
  const auto linhas = dividirLinhas(texto);
  const std::size_t de = static_cast<std::size_t>(std::min<std::uint64_t>(regras.inicio, linhas.size()));
  // Same clamping as for a streamed file: of 10 lines, inicio 2 and pularFim 3 keep indexes 2 to
  // 6, while inicio 8 and pularFim 5 keep none.
  const std::size_t ate = std::max(
      de, linhas.size() - static_cast<std::size_t>(std::min<std::uint64_t>(regras.pularFim, linhas.size())));
  std::vector<Linha> dados;
  Linha linha;
  std::string texto1;
  for (std::size_t i = de; i < ate; ++i) {
    texto1.assign(linhas[i]);
    // `linha` can be reused after the move because cortarLinha resizes it and overwrites every
    // cell.
    if (linhaDeDados(texto1, regras, linha)) dados.push_back(std::move(linha));
  }
  InfoOrigem info;
  // value_or evaluates its argument even when nome is set, so config.arquivo must be present here.
  info.nome = config.nome.value_or(config.arquivo->nome);
  info.tamanho = config.tamanho.value_or(config.arquivo->tamanho);
  info.encoding = encoding;
  info.formato = "txt_posicional";
  return std::make_unique<OrigemEmMemoria>(std::move(info), nomesDo(regras.layout), std::move(dados));
}

}  // namespace quarvo::leitura
