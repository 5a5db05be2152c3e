#pragma once
// Temporary folders and files for the host tests.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "apoio/pasta_temporaria.h"

namespace quarvo::host::teste {

using quarvo::teste::PastaTemporaria;

inline std::string lerArquivo(const std::string& caminho) {
  std::ifstream f(caminho, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(f), {});
}

// Text to UTF-16 bytes (ASCII and BMP characters given as UTF-8).
inline std::string utf16(const std::u16string& s, bool le) {
  std::string r;
  for (char16_t c : s) {
    const char a = static_cast<char>(c & 0xFF), b = static_cast<char>(c >> 8);
    if (le) {
      r += a;
      r += b;
    } else {
      r += b;
      r += a;
    }
  }
  return r;
}

}  // namespace quarvo::host::teste
