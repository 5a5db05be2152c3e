#pragma once
// The program's small per-user key-value store (what a web page's local storage is to a page):
// a JSON file in the per-user data folder holding the saved session, the remembered e-mail and
// the colour theme. Every write replaces the file atomically (a temporary file, then rename).
//
// Protected keys ("quarvo_importador_session") never rest on disk in the clear: they are sealed
// by the injected ProtetorDados; without one they are kept in this object's memory only and
// any stale copy is dropped from the file. Failures (no folder, a full disk, a damaged file)
// are swallowed: a read answers nullopt and a write answers false, and the program goes on.
//
// Threads: every member may be called from any thread; calls are serialised internally.
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>

#include "host/protecao_dados.h"

namespace quarvo::host {

inline constexpr std::string_view kChaveSessao = "quarvo_importador_session";
inline constexpr std::string_view kChaveEmailLembrado = "importador.login.email";
inline constexpr std::string_view kChaveTema = "quarvo_importador_theme";

class ArmazenamentoLocal {
 public:
  // `arquivo` nullopt keeps everything in memory. The file is read once here; a damaged file
  // reads as empty.
  ArmazenamentoLocal(std::optional<std::filesystem::path> arquivo, std::shared_ptr<ProtetorDados> protetor,
                     std::set<std::string, std::less<>> chavesProtegidas = {std::string(kChaveSessao)});

  // The program's store: "armazenamento.json" in pastaDadosUsuario(), sealed with
  // protetorDoSistema(). Created on first use; lives until the process ends.
  static ArmazenamentoLocal& doUsuario();

  std::optional<std::string> ler(std::string_view chave) const;
  bool gravar(std::string_view chave, std::string_view valor);
  bool remover(std::string_view chave);

  const std::optional<std::filesystem::path>& arquivo() const { return m_arquivo; }

 private:
  bool protegida(std::string_view chave) const { return m_chavesProtegidas.contains(chave); }
  bool salvar();  // with m_mutex held

  mutable std::mutex m_mutex;
  std::optional<std::filesystem::path> m_arquivo;
  std::shared_ptr<ProtetorDados> m_protetor;
  std::set<std::string, std::less<>> m_chavesProtegidas;
  std::map<std::string, std::string, std::less<>> m_valores;      // as on disk (sealed when protected)
  std::map<std::string, std::string, std::less<>> m_soEmMemoria;  // protected keys without a protector
};

}  // namespace quarvo::host
