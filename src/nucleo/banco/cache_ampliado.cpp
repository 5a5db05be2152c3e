#include "nucleo/banco/cache_ampliado.h"

#include <string>

namespace quarvo::banco {

CacheAmpliado::CacheAmpliado(Banco& banco)
    : m_banco(banco), m_anterior(banco.consultarUm("PRAGMA cache_size")->valores()[0].comoInteiro()) {
  m_banco.executarSql("PRAGMA cache_size = -65536");  // KiB
}

CacheAmpliado::~CacheAmpliado() {
  try {
    // A number read from the connection itself; PRAGMA takes no bound parameters.
    m_banco.executarSql("PRAGMA cache_size = " + std::to_string(m_anterior));
  } catch (...) {
    // The preparation's own outcome is what the caller sees.
  }
}

}  // namespace quarvo::banco
