#pragma once
// Shared by the API tests: one stand-in platform for the whole test program (started on first
// use, stopped at exit), and a temporary folder.
#include <filesystem>
#include <string>

#include "apoio/pasta_temporaria.h"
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

}  // namespace quarvo::teste
