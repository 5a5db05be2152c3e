#pragma once
// Decoding of raw lines as the file layer does it (host::decodificar), with fast paths for the
// common cases: valid UTF-8 is taken as it is, and single-byte encodings go through a table
// built from host::decodificar itself, so the text is byte for byte the same. One instance per
// reader; not thread-safe.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "host/arquivos.h"

namespace quarvo::leitura {

class DecodificadorLinhas {
 public:
  // encoding: the canonical name the line is decoded with (LeitorLinhas::encodingEfetivo).
  explicit DecodificadorLinhas(std::string encoding);

  // Decodes `bruta` into `texto`. `bruta` may be taken over (its storage swapped into texto).
  void decodificar(std::string& bruta, std::string& texto);

  // Same, without copying where it can: the answer views `bruta` itself (valid UTF-8, or all
  // ASCII in a single-byte encoding) or this decoder's own buffer, until the next call. When
  // `bruta` has host::LeitorLinhas::kFolgaVista readable bytes after it, so does the answer.
  // `utf8Valido`: the caller already knows `bruta` is valid UTF-8.
  std::string_view decodificar(std::string_view bruta, bool utf8Valido = false);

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
  std::string m_geral;
};

// The decoded lines of a file from a byte offset, as host::LeitorLinhas and DecodificadorLinhas
// give them, with UTF-8 checked once per buffered stretch of lines instead of line by line.
// One instance per reader; not thread-safe. Throws host::ErroArquivo.
class LinhasDecodificadas {
 public:
  LinhasDecodificadas(const std::string& caminho, const std::string& encoding, std::uint64_t offset = 0);

  // The next line, decoded: a view valid until the next call, with kFolgaVista readable bytes
  // after it. `bytesBrutos`, when given, gets the line's undecoded length (line end excluded).
  bool proxima(std::string_view& texto, std::size_t* bytesBrutos = nullptr);
  std::uint64_t offset() const { return m_leitor.offset(); }
  const std::string& encodingEfetivo() const { return m_leitor.encodingEfetivo(); }

 private:
  host::LeitorLinhas m_leitor;
  DecodificadorLinhas m_decodificador;
  bool m_utf8;
  std::uint64_t m_verificadoAte = 0;  // file offset where the last checked stretch ends
  bool m_trechoValido = false;        // that stretch is valid UTF-8
};

}  // namespace quarvo::leitura
