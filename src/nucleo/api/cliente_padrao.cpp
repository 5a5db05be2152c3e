// The program's own client: the build's base address and the host's allow-list.
#include "host/config.h"
#include "nucleo/api/cliente_api.h"

namespace quarvo::api {

ClienteApi& clientePadrao() {
  static ClienteApi cliente(host::enderecoApiBase(),
                            [](std::string_view url) { return host::enderecoPermitido(url); });
  return cliente;
}

}  // namespace quarvo::api
