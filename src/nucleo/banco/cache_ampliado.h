#pragma once
// The store's page cache raised for the length of a bulk write (a job's preparation) and put
// back after it. Same thread as the writes it covers; the store must outlive it.
#include <cstdint>

#include "nucleo/banco/banco.h"

namespace quarvo::banco {

class CacheAmpliado {
 public:
  // 64 MiB of pages: a bound, not a reservation. Throws ErroBanco when the setting cannot be
  // read or written.
  explicit CacheAmpliado(Banco& banco);
  // Puts the earlier size back; a failure there is swallowed (only memory use is at stake).
  ~CacheAmpliado();
  CacheAmpliado(const CacheAmpliado&) = delete;
  CacheAmpliado& operator=(const CacheAmpliado&) = delete;

 private:
  Banco& m_banco;
  std::int64_t m_anterior;
};

}  // namespace quarvo::banco
