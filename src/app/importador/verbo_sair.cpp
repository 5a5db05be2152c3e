// importador sair: signs out as the program's "Sair" does: removes the saved session (the
// remembered e-mail stays). Exit 0 when no session is left saved, 1 otherwise.
#include <iostream>
#include <string>
#include <vector>

#include "host/armazenamento_local.h"
#include "nucleo/api/sessao.h"
#include "verbos.h"

namespace quarvo::cli {

std::string usoSair() {
  return "Uso: importador sair\n";
}

int verboSair(const std::vector<std::string>& argumentos) {
  if (!argumentos.empty()) {
    std::cerr << usoSair();
    return 2;
  }
  try {
    auto& armazenamento = host::ArmazenamentoLocal::doUsuario();
    const bool havia = armazenamento.ler(host::kChaveSessao).has_value();
    api::ServicoSessao servico(api::clientePadrao(), armazenamento);
    servico.signOut();
    // The store swallows write failures: check that the file no longer holds the session.
    if (armazenamento.arquivo()) {
      // No key is protected here: the sealed text itself is looked for.
      host::ArmazenamentoLocal releitura(*armazenamento.arquivo(), nullptr, {});
      if (releitura.ler(host::kChaveSessao)) {
        std::cerr << "Não foi possível remover a sessão salva em " << armazenamento.arquivo()->string()
                  << ".\n";
        return 1;
      }
    }
    std::cerr << (havia ? "Sessão encerrada.\n" : "Nenhuma sessão salva.\n");
    return 0;
  } catch (const std::exception& e) {
    std::cerr << e.what() << "\n";
    return 1;
  }
}

}  // namespace quarvo::cli
