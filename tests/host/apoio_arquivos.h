#pragma once
// Temporary folders and files for the host tests.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace quarvo::host::teste {

// A fresh folder under the system's temporary folder, removed with everything in it.
class PastaTemporaria {
 public:
  PastaTemporaria() {
    std::string modelo = (std::filesystem::temp_directory_path() / "quarvo_host_XXXXXX").string();
    m_caminho = ::mkdtemp(modelo.data());
  }
  ~PastaTemporaria() {
    std::error_code ec;
    std::filesystem::permissions(m_caminho, std::filesystem::perms::owner_all, ec);
    std::filesystem::remove_all(m_caminho, ec);
  }
  PastaTemporaria(const PastaTemporaria&) = delete;
  PastaTemporaria& operator=(const PastaTemporaria&) = delete;

  const std::filesystem::path& caminho() const { return m_caminho; }

  // Writes the bytes to name (folders created) and answers the full path.
  std::string escrever(const std::string& nome, const std::string& bytes) const {
    const auto p = m_caminho / nome;
    std::filesystem::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary | std::ios::trunc)
        .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return p.string();
  }

  // A sparse file of the given size (no data written).
  std::string esparso(const std::string& nome, std::uint64_t tamanho) const {
    const auto p = (m_caminho / nome).string();
    const int fd = ::open(p.c_str(), O_CREAT | O_WRONLY | O_TRUNC, 0644);
    if (fd >= 0) {
      if (::ftruncate(fd, static_cast<off_t>(tamanho)) != 0) {
      }
      ::close(fd);
    }
    return p;
  }

 private:
  std::filesystem::path m_caminho;
};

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
