/*
 * Keeps the request log in a queue under one mutex, giving each entry a growing number that a
 * reader can pass back to get only what came later.
 */
#include "registro_requisicoes.h"

namespace quarvo::plataforma {

std::uint64_t RegistroRequisicoes::anotar(nlohmann::ordered_json entrada) {
  std::lock_guard trava(m_mutex);
  const std::uint64_t seq = ++m_seq;
  nlohmann::ordered_json e = nlohmann::ordered_json::object();
  e["seq"] = seq;
  // Copied after `seq` because the ordered object keeps insertion order, so the number comes first
  // in each entry.
  for (auto& [k, v] : entrada.items()) e[k] = std::move(v);
  m_entradas.push_back(std::move(e));
  while (m_entradas.size() > kMaximo) m_entradas.pop_front();
  return seq;
}

nlohmann::ordered_json RegistroRequisicoes::desde(std::uint64_t desde) const {
  std::lock_guard trava(m_mutex);
  nlohmann::ordered_json r = nlohmann::ordered_json::array();
  for (const auto& e : m_entradas)
    if (e["seq"].get<std::uint64_t>() > desde) r.push_back(e);
  return r;
}

void RegistroRequisicoes::limpar() {
  std::lock_guard trava(m_mutex);
  // `m_seq` is left alone, so numbers go on growing and a position noted before the clearing still
  // works.
  m_entradas.clear();
}

}  // namespace quarvo::plataforma
