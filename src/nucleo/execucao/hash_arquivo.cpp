/*
 * Mixes text into a fixed-width fingerprint; the file variant joins its three values into one text
 * first.
 */
#include "nucleo/execucao/hash_arquivo.h"

#include <cstdio>

#include "nucleo/comum/texto.h"

namespace quarvo::execucao {

std::string hashTexto(std::string_view texto) {
  std::uint32_t a = 2166136261u;
  std::uint32_t b = 16777619u;
  for (const char16_t unidade : comum::paraUtf16(texto)) {
    a = (a ^ unidade) * 16777619u;
    b = (b ^ unidade) * 2246822507u;
  }
  char buf[17];
  std::snprintf(buf, sizeof buf, "%08x%08x", a, b);
  return buf;
}

std::string hashArquivo(std::string_view nome, std::uint64_t tamanho, std::uint64_t linhas) {
  std::string t(nome);
  // Without a separator, size 1 with 23 rows and size 12 with 3 would both read "123".
  t += '|';
  t += std::to_string(tamanho);
  t += '|';
  t += std::to_string(linhas);
  return hashTexto(t);
}

}  // namespace quarvo::execucao
