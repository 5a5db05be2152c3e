#pragma once
// Sign-in on the stand-in: password, one-time code (e-mail, SMS, WhatsApp), QR code approved
// from the phone, and the check every admin route makes (bearer token of a live session and
// X-Tenant-Id of that session's tenant). Tokens are random; only their hash is stored.
// Codes and QR sessions live in memory and expire by the server's clock, which tests can move
// forward.
// Threads: any thread; guarded.
#include <atomic>
#include <chrono>
#include <map>
#include <mutex>
#include <optional>
#include <shared_mutex>
#include <string>
#include <unordered_map>
#include <variant>

#include "armazem.h"
#include "resposta.h"
#include "semente.h"

namespace quarvo::plataforma {

// The clock of expiries: steady time plus an offset tests can move forward.
class RelogioServidor {
 public:
  std::chrono::steady_clock::time_point agora() const {
    return std::chrono::steady_clock::now() + std::chrono::seconds(m_avanco.load());
  }
  void avancar(long long segundos) { m_avanco += segundos; }

 private:
  std::atomic<long long> m_avanco{0};
};

struct Contexto {
  long long usuarioId = 0;
  long long tenantId = 0;
};

class Autenticacao {
 public:
  // `semente`, `armazem` and `relogio` must outlive this object. Loads the stored sessions.
  Autenticacao(const Semente& semente, Armazem& armazem, RelogioServidor& relogio, int validadeQrSegundos,
               int validadeCodigoSegundos);

  Resposta login(const Json& corpo);
  Resposta pedirCodigo(const Json& corpo);
  Resposta verificarCodigo(const Json& corpo);
  Resposta gerarQr();
  Resposta statusQr(const std::string& codigo);

  // The session of an admin request, or the 401/403 answer to give.
  std::variant<Contexto, Resposta> autenticar(const std::optional<std::string>& authorization,
                                              const std::optional<std::string>& tenant);

  // Test-only operations.
  std::optional<Json> codigoEnviado(const std::string& email);
  Resposta marcarQr(const std::string& codigo, const std::string& acao, const Json& corpo);
  void definirValidadeQr(int segundos) { m_validadeQr = segundos; }

 private:
  struct CodigoPendente {
    std::string codigo;
    std::string canal;
    std::chrono::steady_clock::time_point expira;
    int tentativas = 0;
  };
  struct SessaoQr {
    std::string estado = "pending";  // pending, scanned, approved, denied
    std::chrono::steady_clock::time_point expira;
    Json dados;  // the sign-in data once approved
  };

  Json entrar(const UsuarioSemente& u);  // issues a token; the answer's `data`
  std::string mascarar(const UsuarioSemente& u, const std::string& canal) const;

  const Semente& m_semente;
  Armazem& m_armazem;
  RelogioServidor& m_relogio;
  std::atomic<int> m_validadeQr;
  int m_validadeCodigo;

  std::shared_mutex m_mutexSessoes;
  std::unordered_map<std::string, SessaoGravada> m_sessoes;  // by token hash

  std::mutex m_mutex;                               // codes and QR sessions
  std::map<std::string, CodigoPendente> m_codigos;  // by lower-case e-mail
  std::map<std::string, SessaoQr> m_qr;
};

// Hex text of a BLAKE2b-256 hash (tokens, request bodies).
std::string hashHex(std::string_view dados);

}  // namespace quarvo::plataforma
