#pragma once
// Decoding of raw lines as the file layer does it (host::decodificar), with fast paths for the
// common cases: valid UTF-8 is taken as it is, and single-byte encodings go through a table
// built from host::decodificar itself, so the text is byte for byte the same. One instance per
// reader; not thread-safe.
#include <array>
#include <string>
#include <string_view>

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
  std::array<std::string, 256> m_tabela;
};

}  // namespace quarvo::leitura
