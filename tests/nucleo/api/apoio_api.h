#pragma once
// Shared by the API tests: one stand-in platform for the whole test program (started on first
// use, stopped at exit), and a temporary folder.
#include <filesystem>
#include <string>

#include "apoio/plataforma_teste.h"
#include "nucleo/api/cliente_api.h"

namespace quarvo::teste {

inline PlataformaTeste& plataformaCompartilhada() {
  static PlataformaTeste plataforma;
  return plataforma;
}

// Credentials of a password sign-in on the stand-in.
inline api::Credenciais credenciaisDe(const PlataformaTeste& p, const std::string& email,
                                      const std::string& senha) {
  const Json d = p.entrar(email, senha);
  return api::Credenciais{d["access_token"].get<std::string>(), d["tenant"]["id"]};
}

class PastaTemporaria {
 public:
  PastaTemporaria() {
    std::string modelo = (std::filesystem::temp_directory_path() / "quarvo-api-XXXXXX").string();
    if (!mkdtemp(modelo.data())) throw std::runtime_error("mkdtemp falhou");
    m_caminho = modelo;
  }
  ~PastaTemporaria() {
    std::error_code e;
    std::filesystem::remove_all(m_caminho, e);
  }
  const std::filesystem::path& caminho() const { return m_caminho; }

 private:
  std::filesystem::path m_caminho;
};

}  // namespace quarvo::teste
