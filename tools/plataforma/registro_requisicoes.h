#pragma once
// The log of every request the stand-in answered (test routes excepted), kept in memory so
// tests can assert what the client sent: method, path with query, X-Import-Key, the headers
// the platform cares about (the bearer token itself is never kept), the body (a password
// member is masked) and what was answered. The oldest entries go once kMaximo is reached.
// Threads: any thread; guarded.
#include <cstdint>
#include <deque>
#include <mutex>

#include <nlohmann/json.hpp>

namespace quarvo::plataforma {

class RegistroRequisicoes {
 public:
  static constexpr std::size_t kMaximo = 200000;

  // Adds `entrada` with the next sequence number (member "seq") and returns that number.
  std::uint64_t anotar(nlohmann::ordered_json entrada);
  // Entries with seq greater than `desde`, oldest first.
  nlohmann::ordered_json desde(std::uint64_t desde) const;
  void limpar();

 private:
  mutable std::mutex m_mutex;
  std::uint64_t m_seq = 0;
  std::deque<nlohmann::ordered_json> m_entradas;
};

}  // namespace quarvo::plataforma
