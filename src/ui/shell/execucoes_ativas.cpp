#include "ui/shell/execucoes_ativas.h"

namespace quarvo::ui {

ExecucoesAtivas& ExecucoesAtivas::instancia() {
  static ExecucoesAtivas* e = new ExecucoesAtivas;  // lives until the process ends
  return *e;
}

int ExecucoesAtivas::registrar(std::function<void()> pausar) {
  const int id = m_proximo++;
  m_execucoes.emplace(id, std::move(pausar));
  return id;
}

void ExecucoesAtivas::encerrar(int id) {
  if (m_execucoes.erase(id) && m_execucoes.empty()) emit nenhumaEmAndamento();
}

void ExecucoesAtivas::pausarTodas() {
  // A copy: pausing may end a run at once.
  const auto execucoes = m_execucoes;
  for (const auto& [id, pausar] : execucoes)
    if (pausar) pausar();
}

}  // namespace quarvo::ui
