/*
 * Turns bytes held in memory into decoded text and cuts text into lines. decodificarConteudo uses
 * the configured encoding if its label is recognised and otherwise asks detectarEncoding, which
 * looks for a byte-order mark before testing a sample as UTF-8.
 */
#include "nucleo/leitura/conteudo.h"

#include <simdjson.h>

#include "host/encoding.h"

namespace quarvo::leitura {

std::string detectarEncoding(std::string_view bytes) {
  auto comeca = [&](std::string_view m) { return bytes.substr(0, m.size()) == m; };
  if (comeca("\xEF\xBB\xBF")) return "utf-8";
  if (comeca("\xFF\xFE")) return "utf-16le";
  if (comeca("\xFE\xFF")) return "utf-16be";
  constexpr std::size_t kAmostra = 65536;
  std::size_t n = std::min(bytes.size(), kAmostra);
  // Reading bytes[n] is valid only because the content is longer than the sample. If a three-byte
  // character starts at 65535, k steps back once from 65536 and the sample ends just before it.
  if (bytes.size() > kAmostra) {
    // A character that straddles the end of the sample is judged with the rest of the text,
    // not as a fault: back up to the first byte of that character.
    std::size_t k = n;
    while (k > 0 && n - k < 3 && (static_cast<unsigned char>(bytes[k]) & 0xC0) == 0x80) --k;
    n = k;
  }
  return simdjson::validate_utf8(bytes.data(), n) ? "utf-8" : "windows-1252";
}

std::string decodificarConteudo(const ConfigOrigem& config, bool comLimite, std::string& encodingUsado) {
  if (!config.arquivo || !config.arquivo->bytes) throw ErroLeitura(kNenhumArquivoInformado);
  const std::string& bytes = *config.arquivo->bytes;
  if (comLimite && bytes.size() > kLimiteConteudo)
    throw ErroLeitura(
        "No modo navegador o limite é 40 MB. Use o aplicativo instalado para arquivos maiores.");
  std::optional<std::string> canonico;
  if (config.encoding && !config.encoding->empty()) canonico = host::encodingPorRotulo(*config.encoding);
  if (canonico) {
    encodingUsado = *config.encoding;
  } else {
    encodingUsado = detectarEncoding(bytes);
    // Each name detectarEncoding returns must be a label this lookup knows, as the result is
    // dereferenced below.
    canonico = host::encodingPorRotulo(encodingUsado);
  }
  return host::decodificar(bytes, *canonico);
}

std::vector<std::string_view> dividirLinhas(std::string_view texto) {
  std::vector<std::string_view> linhas;
  std::size_t inicio = 0;
  while (inicio < texto.size()) {
    std::size_t fim = texto.find('\n', inicio);
    const bool temQuebra = fim != std::string_view::npos;
    if (!temQuebra) fim = texto.size();
    std::size_t corte = fim;
    // The corte > inicio test keeps an empty line from looking at the byte before it. "a\r\n\nb"
    // gives "a", "" and "b"; a CR at the end without LF stays in the line.
    if (temQuebra && corte > inicio && texto[corte - 1] == '\r') --corte;
    linhas.push_back(texto.substr(inicio, corte - inicio));
    inicio = fim + 1;
  }
  return linhas;
}

}  // namespace quarvo::leitura
