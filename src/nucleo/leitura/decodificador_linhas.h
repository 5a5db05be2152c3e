#pragma once
// Decoding of raw lines as the file layer does it (host::decodificar), with fast paths for the
// common cases: valid UTF-8 is taken as it is, and single-byte encodings go through a table
// built from host::decodificar itself, so the text is byte for byte the same. One instance per
// reader; not thread-safe.
#include <array>
#include <string>
#include <string_view>
#include <vector>

namespace quarvo::leitura {

class DecodificadorLinhas {
 public:
  // encoding: the canonical name the line is decoded with (LeitorLinhas::encodingEfetivo).
  explicit DecodificadorLinhas(std::string encoding);

  // Decodes `bruta` into `texto`. `bruta` may be taken over (its storage swapped into texto).
  void decodificar(std::string& bruta, std::string& texto);

  const std::string& encoding() const { return m_encoding; }

 private:
  enum class Modo { Utf8, Tabela, Geral };
  std::string m_encoding;
  Modo m_modo = Modo::Geral;
  struct Byte {
    char utf8[4];
    unsigned char tamanho;
  };
  std::array<Byte, 256> m_tabela{};
  std::vector<char> m_saida;
};

}  // namespace quarvo::leitura
