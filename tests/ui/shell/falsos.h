/*
 * Gives tests scripted home data and a recording wizard. DadosFalsos hands out copies of lists
 * that the test fills, or throws when a flag is set, while AssistenteFalso writes each call with
 * its arguments as one string, in call order. A test keeps its own pointer to both, changes them
 * between steps and reads the last recorded call.
 */
#pragma once
// In-memory stand-ins for the store reads and the wizard operations the frame calls.
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

#include "ui/shell/dados_inicio.h"

namespace quarvo::teste {

class DadosFalsos : public ui::DadosInicio {
 public:
  std::vector<ui::JobRetomavel> jobsRetomaveis() override {
    // Shares the mutex with definirJobs, so a read on another thread gets the old list or the new
    // one, not a mix.
    std::lock_guard t(m);
    if (falhar || falharJobs) throw std::runtime_error("banco indisponível");
    return jobs;
  }
  std::vector<ui::TemplateResumo> templates() override {
    std::lock_guard t(m);
    if (falhar) throw std::runtime_error("banco indisponível");
    return modelos;
  }
  void definirJobs(std::vector<ui::JobRetomavel> j) {
    std::lock_guard t(m);
    jobs = std::move(j);
  }
  std::mutex m;
  bool falhar = false;
  bool falharJobs = false;  // only the resumable jobs' list fails
  std::vector<ui::JobRetomavel> jobs;
  std::vector<ui::TemplateResumo> modelos;
};

class AssistenteFalso : public ui::AcoesAssistente {
 public:
  void reiniciar() override { chamadas.push_back("reiniciar"); }
  bool aplicarTemplate(const std::string& id, std::string& motivo) override {
    chamadas.push_back("aplicarTemplate:" + id);
    // motivo is written only on refusal; on success the caller's string stays as it was.
    if (!aceitarTemplate) motivo = "recusado";
    return aceitarTemplate;
  }
  void escolherDestino(const std::string& chave) override { chamadas.push_back("escolherDestino:" + chave); }
  void definirConciliacao(const std::string& id, const std::string& nome) override {
    chamadas.push_back("definirConciliacao:" + id + ":" + nome);
  }
  std::vector<std::string> chamadas;
  bool aceitarTemplate = true;
};

inline ui::JobRetomavel job(const std::string& id, const std::string& nome, const std::string& chave) {
  ui::JobRetomavel j;
  j.id = id;
  j.destinoNome = nome;
  j.destinoChave = chave;
  j.arquivo = "formandos-2026.csv";
  // The home screen test expects this count as "12.480" and the date below as "05 de mar. de
  // 2026", so change them together.
  j.totalLinhas = 12480;
  j.criadoEm = "2026-03-05T14:00:00.000Z";
  return j;
}

}  // namespace quarvo::teste
