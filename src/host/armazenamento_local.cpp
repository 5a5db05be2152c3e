/*
 * Keeps string pairs in memory and mirrors them to a JSON file, which is read once at construction
 * and rewritten whole after changes. Protected values are sealed before they enter m_valores and
 * opened again on each read, so salvar can write that map as it stands. Without a protector they
 * go to m_soEmMemoria, which salvar never touches.
 */
#include "host/armazenamento_local.h"

#include <nlohmann/json.hpp>

#include <fstream>
#include <sstream>

#ifndef _WIN32
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace quarvo::host {

namespace fs = std::filesystem;

ArmazenamentoLocal::ArmazenamentoLocal(std::optional<fs::path> arquivo,
                                       std::shared_ptr<ProtetorDados> protetor,
                                       std::set<std::string, std::less<>> chavesProtegidas)
    : m_arquivo(std::move(arquivo)),
      m_protetor(std::move(protetor)),
      m_chavesProtegidas(std::move(chavesProtegidas)) {
  if (!m_arquivo) return;
  std::ifstream in(*m_arquivo, std::ios::binary);
  if (!in) return;
  std::stringstream ss;
  ss << in.rdbuf();
  // With exceptions off, bad JSON yields a discarded value, which is not an object, so the store
  // starts empty.
  const auto j = nlohmann::json::parse(ss.str(), nullptr, false);
  if (!j.is_object()) return;
  // Entries that are not strings are skipped, and so disappear from the file at the next save.
  for (const auto& [k, v] : j.items())
    if (v.is_string()) m_valores[k] = v.get<std::string>();
}

std::optional<std::string> ArmazenamentoLocal::ler(std::string_view chave) const {
  std::lock_guard trava(m_mutex);
  // Without a protector, a sealed copy from the file is not returned; the key reads as absent
  // until gravar sets it.
  if (protegida(chave) && !m_protetor) {
    const auto it = m_soEmMemoria.find(chave);
    if (it == m_soEmMemoria.end()) return std::nullopt;
    return it->second;
  }
  const auto it = m_valores.find(chave);
  if (it == m_valores.end()) return std::nullopt;
  if (protegida(chave)) return m_protetor->desproteger(it->second);
  return it->second;
}

bool ArmazenamentoLocal::gravar(std::string_view chave, std::string_view valor) {
  std::lock_guard trava(m_mutex);
  if (protegida(chave)) {
    if (!m_protetor) {
      m_soEmMemoria[std::string(chave)] = std::string(valor);
      // A copy sealed in an earlier run would otherwise come back at the next start.
      if (m_valores.erase(std::string(chave)) > 0) salvar();
      return true;
    }
    auto selado = m_protetor->proteger(valor);
    // A failed sealing leaves the earlier value in place, in memory and on disk.
    if (!selado) return false;
    m_valores[std::string(chave)] = std::move(*selado);
  } else {
    m_valores[std::string(chave)] = std::string(valor);
  }
  return salvar();
}

bool ArmazenamentoLocal::remover(std::string_view chave) {
  std::lock_guard trava(m_mutex);
  m_soEmMemoria.erase(std::string(chave));
  // Removing an absent key succeeds without rewriting the file.
  if (m_valores.erase(std::string(chave)) == 0) return true;
  return salvar();
}

bool ArmazenamentoLocal::salvar() {
  if (!m_arquivo) return true;
  nlohmann::ordered_json j = nlohmann::ordered_json::object();
  for (const auto& [k, v] : m_valores) j[k] = v;
  const std::string texto = j.dump(2) + "\n";
  std::error_code erro;
  fs::create_directories(m_arquivo->parent_path(), erro);
  fs::path temporario = *m_arquivo;
#ifdef _WIN32
  temporario += ".tmp";
#else
  // The process id keeps two running instances from writing to the same temporary file.
  temporario += ".tmp-" + std::to_string(::getpid());
#endif
  {
    std::ofstream out(temporario, std::ios::binary | std::ios::trunc);
    if (!out) return false;
#ifndef _WIN32
    ::chmod(temporario.c_str(), 0600);
#endif
    out << texto;
    out.flush();
    // Checked after the flush, since buffered output may fail only then.
    if (!out) {
      out.close();
      fs::remove(temporario, erro);
      return false;
    }
  }
  // The temporary file sits beside the target, so the rename stays within one folder and replaces
  // the old contents in one step.
  fs::rename(temporario, *m_arquivo, erro);
  if (erro) {
    fs::remove(temporario, erro);
    return false;
  }
  return true;
}

}  // namespace quarvo::host
