#pragma once
// What the frame and the home screen read from the local store: resumable jobs and recent
// templates. An interface, so the screens do not depend on how the store is reached; the
// program fills it from the local store, tests from memory. Every call blocks (disk) and is
// made off the UI thread; failures throw and the screens show an empty list.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace quarvo::ui {

struct JobRetomavel {
  std::string id;
  std::string destinoChave;
  std::string destinoNome;  // may be empty
  std::string arquivo;
  std::int64_t totalLinhas = 0;
  std::string iniciadoEm;  // ISO, may be empty
  std::string criadoEm;
};

struct TemplateResumo {
  std::string id;
  std::string nome;
  std::string descricao;  // may be empty
  std::string destinoChave;
  bool favorito = false;
  std::int64_t usos = 0;
};

class DadosInicio {
 public:
  virtual ~DadosInicio() = default;
  // Jobs that can be continued, in the store's order.
  virtual std::vector<JobRetomavel> jobsRetomaveis() = 0;
  // Templates in the store's order (favourites first, then most recently used, then name).
  virtual std::vector<TemplateResumo> templates() = 0;
};

// The wizard's operations the frame calls for navigation requests (new import, a template, a
// destination chosen in the palette). Filled by the wizard state.
class AcoesAssistente {
 public:
  virtual ~AcoesAssistente() = default;
  virtual void reiniciar() = 0;
  // True when the template was applied; otherwise `motivo` says why in the user's words.
  virtual bool aplicarTemplate(const std::string& id, std::string& motivo) = 0;
  // Resets, selects the destination and goes to the step "destino" when it requires a class,
  // to "arquivo" otherwise.
  virtual void escolherDestino(const std::string& chave) = 0;
  // Links the next load to a reconciliation area.
  virtual void definirConciliacao(const std::string& id, const std::string& nome) = 0;
};

}  // namespace quarvo::ui

namespace quarvo::banco {
class Banco;
}

namespace quarvo::ui {

// The program's DadosInicio over the local store. `banco` is called on first use (the store
// opens lazily; a failed open throws and reads as empty lists).
std::unique_ptr<DadosInicio> dadosInicioDoBanco(std::function<banco::Banco&()> banco);

}  // namespace quarvo::ui
