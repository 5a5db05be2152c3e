#pragma once
// The updater: reads the signed update manifest, downloads the package of this platform with
// progress, verifies its minisign signature against the configured public key (libsodium)
// before anything runs, and installs it through the platform's installer step.
//
// Manifest (JSON, our format):
//   {"version": "0.3.1", "notes": "…", "pub_date": "2026-01-31T12:00:00Z",
//    "platforms": {"linux-x86_64": {"url": "https://…", "signature": "<base64 of the .minisig>"},
//                  "windows-x86_64": {…}}}
// `signature` is the whole minisign signature file (four lines), base64-encoded.
//
// Threads: every function blocks for its network or disk work and may run on any thread; an
// Atualizador holds only its configuration (no shared state), so calls may overlap.
#include <array>
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "host/http.h"

namespace quarvo::host {

// An update on offer (what the check answers).
struct Atualizacao {
  std::string version;
  std::string currentVersion;
  std::optional<std::string> notes;  // absent when empty
  std::optional<std::string> date;   // absent when empty
  // The handle used to download and install: the package address and its signature.
  std::string url;
  std::string assinatura;  // minisign signature file text (decoded)
};

// A progress event of the download: "Started" (with the content length when known),
// "Progress" (with the length of one chunk) and "Finished".
struct EventoDownload {
  enum class Tipo { Started, Progress, Finished };
  Tipo tipo = Tipo::Started;
  std::optional<std::uint64_t> contentLength;  // Started only
  std::uint64_t chunkLength = 0;               // Progress only
};

class ErroAtualizador : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A minisign public key: algorithm "Ed", 8-byte key id, 32-byte Ed25519 key.
struct ChaveMinisign {
  std::array<unsigned char, 8> idChave{};
  std::array<unsigned char, 32> chave{};
};

// The configured key: base64 of the two-line minisign public key file (comment line, key
// line). The bare key line and the undecoded two-line text are accepted too. nullopt when it
// is none of these. Pure.
std::optional<ChaveMinisign> lerChaveMinisign(std::string_view texto);

// Verifies `dados` against a minisign signature file (untrusted comment, signature line,
// trusted comment, global signature): key id must match; "ED" signatures are over the
// BLAKE2b-512 hash of the data, legacy "Ed" ones over the data itself; the global signature
// over the signature and the trusted comment must hold too. Throws ErroAtualizador saying what
// failed. Pure; any thread.
void verificarAssinatura(const ChaveMinisign& chave, std::string_view dados, std::string_view assinatura);

// -1, 0 or 1 comparing dotted numeric versions ("0.10.0" > "0.9.2"; a leading "v" and any
// pre-release suffix after "-" are ignored for the numbers; a version with a suffix is lower
// than the same version without). Pure.
int compararVersoes(std::string_view a, std::string_view b);

// The manifest key of the platform this program was built for ("linux-x86_64",
// "windows-x86_64", …).
std::string plataformaAtual();

struct ConfigAtualizadorExec {
  std::string endpoint;      // the manifest's URL
  std::string chavePublica;  // as configured (see lerChaveMinisign)
  std::string versaoAtual;
  std::string plataforma = plataformaAtual();
  PoliticaEnderecos politica;  // allow-list for the manifest and the package
  // Installs a verified package (a file path); throws on failure. Empty: the platform's own
  // step (instalarPacote).
  std::function<void(const std::filesystem::path& pacote)> instalar;
  // Where packages are downloaded; empty: the system's temporary folder.
  std::filesystem::path pastaTemporaria;
};

class Atualizador {
 public:
  explicit Atualizador(ConfigAtualizadorExec config);

  // Fetches the manifest. An Atualizacao when it offers a newer version for this platform,
  // nullopt when not. Throws ErroAtualizador (or ErroHttp) when the manifest cannot be had or
  // read.
  std::optional<Atualizacao> verificar() const;

  // Downloads the package (reporting progress; `cancelar` stops it), verifies the signature
  // and installs. Nothing runs when the signature does not hold. Throws on any failure.
  void baixarEInstalar(const Atualizacao& atualizacao,
                       const std::function<void(const EventoDownload&)>& progresso,
                       const std::atomic<bool>* cancelar = nullptr) const;

 private:
  ConfigAtualizadorExec m_config;
};

// The platform's installer step. Windows: runs the downloaded installer in passive mode
// (progress shown, nothing asked). Linux: the package is the program's new executable (an
// AppImage or a single binary); it replaces the running one atomically (written beside it,
// then renamed over it), so "Reiniciar agora" starts the new version. `destino` overrides the
// file replaced (tests); by default the running executable. Throws ErroAtualizador.
void instalarPacote(const std::filesystem::path& pacote,
                    const std::optional<std::filesystem::path>& destino = {});

}  // namespace quarvo::host
