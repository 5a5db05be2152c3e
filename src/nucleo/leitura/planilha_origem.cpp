// The spreadsheet reader behind lerOrigem: the whole workbook parsed in memory, the chosen
// sheet's rows cut by the header, skip and empty-row settings into an OrigemEmMemoria.
#include <filesystem>

#include "host/arquivos.h"
#include "nucleo/comum/texto.h"
#include "nucleo/leitura/origem.h"
#include "nucleo/leitura/planilha.h"

namespace quarvo::leitura {

namespace {

// A row with no cells counts as blank, while a cell holding only spaces counts as content.
bool vazia(const Linha& l) {
  for (const auto& c : l)
    if (!c.empty()) return false;
  return true;
}

}  // namespace

std::unique_ptr<Origem> abrirOrigemPlanilha(const ConfigOrigem& config) {
  std::string lidos;
  std::string_view bytes;
  std::string nome = config.nome.value_or("");
  // A path wins over bytes given in memory. `bytes` is only a view, into `lidos` or into the
  // config's own buffer.
  if (config.caminho && !config.caminho->empty()) {
    lidos = host::arquivoLerBytes(*config.caminho, std::nullopt);
    bytes = lidos;
    if (nome.empty()) nome = std::filesystem::path(*config.caminho).filename().string();
  } else if (config.arquivo && config.arquivo->bytes) {
    bytes = *config.arquivo->bytes;
    if (nome.empty()) nome = config.arquivo->nome;
  } else {
    throw ErroLeitura(kNenhumArquivoInformado);
  }

  const LimitesPlanilha limites;
  MatrizEsparsa m =
      matrizEsparsaDaPlanilha(bytes, config.aba.value_or(""), config.intervalo.value_or(""), limites);
  InfoOrigem info;
  info.nome = nome;
  info.tamanho = bytes.size();
  info.encoding = "n/a";
  info.formato = config.formato;
  info.abas = std::move(m.abas);
  // Frees the file's bytes before the rows are built. After a read from a path `bytes` dangles
  // here, so its size is taken above.
  lidos.clear();
  lidos.shrink_to_fit();

  const std::size_t w = m.largura;
  auto& linhas = m.linhas;
  // Counted from 1; zero or less means no header. With 3, linhas[2] gives the names, data starts
  // at index 3 and the two rows above are dropped.
  const std::int64_t h = config.linhaCabecalho.value_or(1);
  std::vector<std::string> cabecalhos;
  std::size_t inicio = 0;
  bool comCabecalho = false;
  if (h > 0) {
    comCabecalho = true;
    if (static_cast<std::uint64_t>(h) <= linhas.size()) {
      Linha cab = std::move(linhas[static_cast<std::size_t>(h - 1)]);
      // A sparse row can be shorter than the sheet, so it is padded first and the missing names
      // become "Coluna N".
      cab.resize(w);
      for (std::size_t i = 0; i < w; ++i) {
        cab[i] = comum::aparar(cab[i]);
        if (cab[i].empty()) cab[i] = "Coluna " + std::to_string(i + 1);
      }
      cabecalhos = std::move(cab);
      inicio = static_cast<std::size_t>(h);
    } else {
      // A header past the last row leaves no data and no names; the generic names are not used
      // then.
      inicio = linhas.size();
    }
  }
  // Data rows: after the header, less pularApos at the start and pularFim at the end (blank
  // rows count), then the blank ones unless they are kept.
  const std::size_t pularApos =
      static_cast<std::size_t>(std::max<std::int64_t>(0, config.pularApos.value_or(0)));
  const std::size_t pularFim =
      static_cast<std::size_t>(std::max<std::int64_t>(0, config.pularFim.value_or(0)));
  std::size_t fim = linhas.size();
  // Clamping before adding keeps inicio <= fim and avoids overflow. Ten rows, header 1, pularApos
  // 2 and pularFim 3 leave indexes 3 to 6.
  inicio = std::min(fim, inicio + std::min(pularApos, fim - inicio));
  fim -= std::min(pularFim, fim - inicio);
  const bool ignorarVazias = config.ignorarVazias.value_or(true);
  std::vector<Linha> dados;
  for (std::size_t i = inicio; i < fim; ++i) {
    if (ignorarVazias && vazia(linhas[i])) continue;
    dados.push_back(std::move(linhas[i]));
  }
  std::vector<Linha>().swap(linhas);
  // Checked before the padding below allocates full rows. At 16384 columns the default limit
  // admits 2048 rows and refuses 2049.
  if (static_cast<std::uint64_t>(dados.size()) * w > limites.celulas) falharGrandeDemais(dados.size() * w);
  for (auto& l : dados) l.resize(w);
  // Runs after the padding, so the first row's size is the full width; with no data rows there are
  // no names.
  if (!comCabecalho) cabecalhos = nomesGenericos(dados.empty() ? 0 : dados.front().size());
  return std::make_unique<OrigemEmMemoria>(std::move(info), std::move(cabecalhos), std::move(dados));
}

}  // namespace quarvo::leitura
