/*
 * Opens delimited text in two ways under the same rules: a path is streamed from disk, while given
 * content is decoded, split and kept in memory. When streaming, the delimiter is settled first,
 * then the data area and header line are located, the trailer is cut off, and only then is the
 * source built and given its headers. The streamed source supplies just the steps that turn lines
 * into records; its base class drives the reading.
 */
#include "nucleo/leitura/leitor_delimitado.h"

#include <algorithm>

#include "host/arquivos.h"
#include "nucleo/leitura/conteudo.h"
#include "nucleo/leitura/deteccao.h"
#include "nucleo/leitura/origem_fluxo.h"
#include "nucleo/leitura/registros.h"

namespace quarvo::leitura {

namespace {

// The configuration with defaults filled in and counts already clamped to zero or more.
struct Regras {
  std::string delimitador;
  std::string aspas;
  bool aspasDobradas;
  bool ignorarVazias;
  std::uint64_t cabecalho;  // linhaCabecalho, 0 = none
  std::uint64_t pularApos;
  std::uint64_t pularFim;
};

// The clamp comes before the cast: -3 gives 0, where a direct cast would give a huge unsigned
// count.
std::uint64_t naoNegativo(const std::optional<std::int64_t>& v, std::int64_t padrao) {
  return static_cast<std::uint64_t>(std::max<std::int64_t>(0, v.value_or(padrao)));
}

bool delimitadorAutomatico(const ConfigOrigem& c) {
  return !c.delimitador || c.delimitador->empty() || *c.delimitador == "auto";
}

Regras regrasDe(const ConfigOrigem& c) {
  Regras r;
  // The ";" only holds the place in automatic mode: both opening functions overwrite it with the
  // detected delimiter.
  r.delimitador = delimitadorAutomatico(c) ? ";" : *c.delimitador;
  r.aspas = c.aspas.value_or("\"");
  r.aspasDobradas = c.aspasDobradas.value_or(true);
  r.ignorarVazias = c.ignorarVazias.value_or(true);
  r.cabecalho = naoNegativo(c.linhaCabecalho, 1);
  r.pularApos = naoNegativo(c.pularApos, 0);
  r.pularFim = naoNegativo(c.pularFim, 0);
  return r;
}

class OrigemDelimitada : public OrigemEmFluxo {
 public:
  OrigemDelimitada(InfoOrigem info, AreaDeDados area, const Regras& regras,
                   std::optional<std::uint64_t> linhasArquivo)
      : OrigemEmFluxo(std::move(info), std::move(area), regras.cabecalho + regras.pularApos, regras.pularFim,
                      linhasArquivo),
        m_montador(regras.delimitador, regras.aspas, regras.aspasDobradas),
        m_ignorarVazias(regras.ignorarVazias) {}

  // Set after construction because, without a header line, the names depend on a row sampled from
  // this very source.
  void definirCabecalhos(std::vector<std::string> c) { m_cabecalhos = std::move(c); }

 protected:
  // Takes one line. Aberto means the record goes on in the next line; only a finished record is
  // tested for being empty.
  Passo alimentar(std::string_view texto, Linha& linha) override {
    if (!m_montador.alimentar(texto, linha, true)) return Passo::Aberto;
    return m_ignorarVazias && linhaVazia(linha) ? Passo::Ignorada : Passo::Linha;
  }
  // Finishes the record still held by the assembler, under the same rule for empty rows.
  Passo encerrar(Linha& linha) override {
    m_montador.encerrar(linha);
    return m_ignorarVazias && linhaVazia(linha) ? Passo::Ignorada : Passo::Linha;
  }
  bool aberto() const override { return m_montador.aberto(); }
  void reiniciar() override { m_montador.reiniciar(); }

 private:
  MontadorRegistros m_montador;
  bool m_ignorarVazias;
};

// Requires config.caminho, which abrirOrigemDelimitada checks before calling.
std::unique_ptr<Origem> abrirEmFluxo(const ConfigOrigem& config) {
  const std::string& caminho = *config.caminho;
  std::optional<std::string> rotulo;
  // An empty encoding counts as absent, so `rotulo` stays unset.
  if (config.encoding && !config.encoding->empty()) rotulo = config.encoding;
  const auto arq = host::arquivoInfo(caminho, rotulo, false);

  Regras regras = regrasDe(config);
  if (delimitadorAutomatico(config)) {
    host::LeitorLinhas leitor(caminho, arq.encoding, 0);
    DecodificadorLinhas decodificador(leitor.encodingEfetivo());
    std::vector<std::string> primeiras;
    std::string bruta, texto;
    // Detection looks at no more than the first 30 lines of the file, before any header or skip
    // setting applies.
    while (primeiras.size() < 30 && leitor.proximaBruta(bruta)) {
      decodificador.decodificar(bruta, texto);
      primeiras.push_back(texto);
    }
    regras.delimitador = detectarDelimitador(primeiras);
  }

  const std::uint64_t inicio = regras.cabecalho + regras.pularApos;
  std::optional<std::string> linhaCabecalho;
  // This one call also fetches the header line: the 1-based cabecalho 1 is asked for as index 0,
  // and cabecalho 0 asks for none.
  AreaDeDados area =
      localizarArea(caminho, arq.encoding, inicio,
                    regras.cabecalho > 0 ? std::optional<std::uint64_t>(regras.cabecalho - 1) : std::nullopt,
                    linhaCabecalho);
  // Lines the file count says are the trailer. Without a trailer the data run to the end of
  // the file, whatever the count (a last line after a final NUL byte is not counted), and
  // the count waits until info() asks for it.
  std::optional<std::uint64_t> totalArquivo;
  if (regras.pularFim > 0) {
    totalArquivo = host::arquivoContarLinhas(caminho, area.encoding);
    // With 100 lines, inicio 1 and pularFim 3, fimLinha is 97. A trailer as long as the file or
    // longer would give 0, which is raised to inicio so that the area is empty rather than ending
    // before it starts.
    area.fimLinha = std::max(inicio, *totalArquivo > regras.pularFim ? *totalArquivo - regras.pularFim : 0);
  }

  InfoOrigem info;
  info.nome = arq.nome;
  info.tamanho = arq.tamanho;
  info.encoding = arq.encoding;
  info.formato = config.formato;
  info.delimitador = regras.delimitador;

  auto origem = std::make_unique<OrigemDelimitada>(std::move(info), std::move(area), regras, totalArquivo);
  if (linhaCabecalho) {
    origem->definirCabecalhos(
        dividirCampos(*linhaCabecalho, regras.delimitador, regras.aspas, regras.aspasDobradas));
  } else {
    // No header line was obtained, so generic names are made for as many cells as the first row
    // has, or for none when there is no row.
    const auto primeira = origem->amostra(1);
    origem->definirCabecalhos(nomesGenericos(primeira.empty() ? 0 : primeira.front().size()));
  }
  return origem;
}

// Lines are joined into records before anything is skipped, so here the header position, pularApos
// and pularFim count records, not lines.
std::unique_ptr<Origem> abrirConteudo(const ConfigOrigem& config) {
  std::string encoding;
  const std::string texto = decodificarConteudo(config, true, encoding);
  const auto vistas = dividirLinhas(texto);
  std::vector<std::string> linhas(vistas.begin(), vistas.end());

  Regras regras = regrasDe(config);
  if (delimitadorAutomatico(config))
    regras.delimitador = detectarDelimitador(
        std::vector<std::string>(linhas.begin(), linhas.begin() + std::min<std::size_t>(30, linhas.size())));

  auto registros = juntarRegistros(linhas, regras.aspas, regras.aspasDobradas);
  // The swap releases the memory at once, which clear() would not do; `linhas` is not needed
  // again.
  std::vector<std::string>().swap(linhas);
  std::vector<std::string> cabecalhos;
  std::size_t primeiro = 0;
  if (regras.cabecalho > 0) {
    const std::uint64_t h = regras.cabecalho - 1;
    // A header position past the last record gives a single empty name and no data rows.
    cabecalhos = h < registros.size()
                     ? dividirCampos(registros[h], regras.delimitador, regras.aspas, regras.aspasDobradas)
                     : std::vector<std::string>{""};
    primeiro = static_cast<std::size_t>(std::min<std::uint64_t>(registros.size(), h + 1));
  }
  // Each count is limited to what the one before leaves, so no unsigned subtraction wraps. With 10
  // records, cabecalho 1, pularApos 4 and pularFim 20, 9 are available, 4 are skipped and pularFim
  // drops to 5: the loop runs from 5 to 5 and yields nothing.
  const std::size_t disponiveis = registros.size() - primeiro;
  const std::size_t pularApos =
      static_cast<std::size_t>(std::min<std::uint64_t>(regras.pularApos, disponiveis));
  const std::size_t pularFim =
      static_cast<std::size_t>(std::min<std::uint64_t>(regras.pularFim, disponiveis - pularApos));

  std::vector<Linha> linhasDados;
  for (std::size_t i = primeiro + pularApos; i < registros.size() - pularFim; ++i) {
    Linha linha = dividirCampos(registros[i], regras.delimitador, regras.aspas, regras.aspasDobradas);
    // Empty rows are dropped only after the skips, so they still count towards pularApos and
    // pularFim.
    if (regras.ignorarVazias && linhaVazia(linha)) continue;
    linhasDados.push_back(std::move(linha));
  }
  // Has to follow the loop: the number of names comes from the first row that was kept.
  if (regras.cabecalho == 0)
    cabecalhos = nomesGenericos(linhasDados.empty() ? 0 : linhasDados.front().size());
  completarLinhas(linhasDados, cabecalhos.size());

  InfoOrigem info;
  info.nome = config.nome.value_or(config.arquivo->nome);
  info.tamanho = config.tamanho.value_or(config.arquivo->tamanho);
  info.encoding = encoding;
  info.formato = config.formato;
  info.delimitador = regras.delimitador;
  return std::make_unique<OrigemEmMemoria>(std::move(info), std::move(cabecalhos), std::move(linhasDados));
}

}  // namespace

std::unique_ptr<Origem> abrirOrigemDelimitada(const ConfigOrigem& config) {
  // A path wins when content is given as well.
  if (config.caminho) return abrirEmFluxo(config);
  return abrirConteudo(config);
}

}  // namespace quarvo::leitura
