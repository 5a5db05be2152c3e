#pragma once
// A fresh folder under the system's temporary folder for one test, removed with everything in
// it at the end (even when the test took away its permissions). Shared by every test program.
#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>

namespace quarvo::teste {

class PastaTemporaria {
 public:
  explicit PastaTemporaria(const std::string& prefixo = "quarvo-teste") {
    std::string modelo = (std::filesystem::temp_directory_path() / (prefixo + "-XXXXXX")).string();
    if (!::mkdtemp(modelo.data())) throw std::runtime_error("mkdtemp falhou em " + modelo);
    m_caminho = modelo;
  }
  ~PastaTemporaria() {
    std::error_code ec;
    std::filesystem::permissions(m_caminho, std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, ec);
    std::filesystem::remove_all(m_caminho, ec);
  }
  PastaTemporaria(const PastaTemporaria&) = delete;
  PastaTemporaria& operator=(const PastaTemporaria&) = delete;

  const std::filesystem::path& caminho() const { return m_caminho; }
  std::filesystem::path operator/(const std::string& nome) const { return m_caminho / nome; }

  // Writes the bytes to `nome` (folders created) and answers the full path.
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

}  // namespace quarvo::teste
