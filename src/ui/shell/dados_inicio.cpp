/*
 * Copies the store's rows for resumable jobs and templates into the plain structures the screens
 * use, so no store type reaches them. Each listing asks the held function for the store again, and
 * the rows keep the order in which the store gives them.
 */
#include "ui/shell/dados_inicio.h"

#include "nucleo/banco/jobs.h"
#include "nucleo/banco/templates.h"

namespace quarvo::ui {

namespace {

class DadosInicioBanco : public DadosInicio {
 public:
  explicit DadosInicioBanco(std::function<banco::Banco&()> banco) : m_banco(std::move(banco)) {}

  std::vector<JobRetomavel> jobsRetomaveis() override {
    std::vector<JobRetomavel> r;
    for (const auto& j : banco::listarJobsRetomaveis(m_banco())) {
      JobRetomavel x;
      x.id = std::to_string(j.id);
      x.destinoChave = j.destino;
      // An absent optional becomes an empty string, so the screens cannot tell a missing value
      // from an empty one.
      x.destinoNome = j.destinoNome.value_or("");
      x.arquivo = j.arquivoNome.value_or("");
      x.totalLinhas = j.totalLinhas;
      x.iniciadoEm = j.iniciadoEm.value_or("");
      x.criadoEm = j.criadoEm;
      r.push_back(std::move(x));
    }
    return r;
  }

  std::vector<TemplateResumo> templates() override {
    std::vector<TemplateResumo> r;
    for (const auto& t : banco::listarTemplates(m_banco())) {
      TemplateResumo x;
      x.id = std::to_string(t.id);
      x.nome = t.nome;
      x.descricao = t.descricao.value_or("");
      x.destinoChave = t.destino;
      x.favorito = t.favorito;
      x.usos = t.usos;
      r.push_back(std::move(x));
    }
    return r;
  }

 private:
  // Runs on the thread that asks for a list; whatever it refers to must outlive this object.
  std::function<banco::Banco&()> m_banco;
};

}  // namespace

std::unique_ptr<DadosInicio> dadosInicioDoBanco(std::function<banco::Banco&()> banco) {
  return std::make_unique<DadosInicioBanco>(std::move(banco));
}

}  // namespace quarvo::ui
