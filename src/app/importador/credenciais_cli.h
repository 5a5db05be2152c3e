#pragma once
// Credentials of the command-line verbs that talk to the platform: the session saved by
// `importador entrar` (or by the program's window: both use the same protected per-user store),
// else the environment variables QUARVO_TOKEN and QUARVO_TENANT. Never a command-line argument:
// a token there would show in the process list and in the shell's history.
//
// Threads: call from the verb's main thread before any worker starts; the client it configures
// may then be shared by any number of threads.
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "host/armazenamento_local.h"
#include "nucleo/api/cliente_api.h"

namespace quarvo::cli {

inline constexpr std::string_view kVariavelToken = "QUARVO_TOKEN";
inline constexpr std::string_view kVariavelTenant = "QUARVO_TENANT";

// No credentials could be found (or the environment holds only half of them); what() is the
// Portuguese text for standard error.
class ErroCredenciais : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct CredenciaisCli {
  api::Credenciais credenciais;
  std::string origem;                      // "sessao" or "ambiente"
  std::int64_t tenantId = 0;               // the tenant id as a number (0 when it is a text id)
  std::optional<std::string> tenantNome;   // from the session's tenant `name`
  std::optional<std::string> usuarioNome;  // the session user's display name
};

// Reads, without touching any client: the saved session of `armazenamento` when it unseals to
// a valid session, else the environment variables. nullopt when there is neither; throws
// ErroCredenciais when only one of the two variables is set or the tenant is empty.
std::optional<CredenciaisCli> lerCredenciais(host::ArmazenamentoLocal& armazenamento);

// The credentials of this user (the per-user store, then the environment), given to `cliente`.
// Throws ErroCredenciais with the text telling how to sign in when there are none.
CredenciaisCli configurarCliente(api::ClienteApi& cliente);

// The program's client (the build's platform address and allow-list) with the credentials
// set; throws ErroCredenciais as above. The client lives until the process ends.
api::ClienteApi& clienteAutenticado(CredenciaisCli* credenciais = nullptr);
// The same when this user has credentials; nullptr (nothing asked of anyone) otherwise.
api::ClienteApi* clienteSeHouverSessao();

}  // namespace quarvo::cli
