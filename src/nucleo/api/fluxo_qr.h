#pragma once
// Sign-in by QR code approved from the platform's mobile app, as a state machine the sign-in
// screen drives: gerar() asks for a code and draws it; a timer calls consultar() every
// kIntervaloConsulta without waiting for the previous call; the flow ends approved (the
// session is applied once, even when two answers report the approval), expired, denied,
// invalid or failed. The clock is injected so tests need not wait.
//
// Threads: gerar, consultar, parar and every reader may be called from any thread, and
// consultar calls may overlap; the state is guarded. gerar and consultar block for a network
// round trip. Answers that arrive after parar() or after a newer gerar() are ignored.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "nucleo/api/cliente_api.h"
#include "nucleo/api/sessao.h"

namespace quarvo::api {

// A drawn QR code: RGBA pixels, row by row, 4 bytes a pixel.
struct ImagemQr {
  int largura = 0;
  int altura = 0;
  std::vector<std::uint8_t> rgba;
};

// QR code (error correction M) of `texto`, `largura` pixels wide and high with a quiet zone of
// one module, dark modules #0f172a on #ffffff; the modules are scaled to fill the width
// exactly (some modules one pixel wider than others). Empty image when the text cannot be
// encoded. Pure; any thread.
ImagemQr desenharQr(std::string_view texto, int largura = 164);

enum class EstadoQr { Parado, Gerando, Aguardando, Lido, Aprovado, Expirado, Negado, Invalido, Falhou };

inline constexpr std::string_view kPrefixoQr = "QFQR1:";
inline constexpr std::string_view kDicaQr =
    "Abra o app, vá em Minha Conta › Segurança › Logar via QR Code e aponte a câmera.";

class FluxoQr {
 public:
  using Relogio = std::function<std::chrono::steady_clock::time_point()>;
  static constexpr std::chrono::milliseconds kIntervaloConsulta{2000};
  static constexpr int kValidadePadraoSegundos = 120;

  // Both objects must outlive the flow. Without a clock the steady clock is used.
  FluxoQr(ClienteApi& cliente, ServicoSessao& sessao, Relogio relogio = {});

  // Stops any earlier polling, asks for a new code and draws it. Blocks.
  void gerar();
  // One timer tick: when the deadline has passed, ends expired without asking; otherwise asks
  // the status and applies it. Does nothing once the flow has ended. Blocks.
  void consultar();
  // Leaving the tab or the screen: polling stops and late answers are ignored.
  void parar();

  // True while the timer should keep calling consultar().
  bool consultando() const;
  EstadoQr estado() const;
  // The status line under the image ("Gerando QR Code…", "Aguardando leitura no celular…", …).
  std::string texto() const;
  // Whether "Gerar novo QR Code" is shown.
  bool mostrarBotaoNovo() const;
  std::optional<std::string> codigo() const;
  ImagemQr imagem() const;

 private:
  std::chrono::steady_clock::time_point agora() const;
  void encerrar(EstadoQr estado, std::string texto);  // with m_mutex held

  ClienteApi& m_cliente;
  ServicoSessao& m_sessao;
  Relogio m_relogio;

  mutable std::mutex m_mutex;
  std::uint64_t m_geracao = 0;
  bool m_consultando = false;
  bool m_aprovacaoAplicada = false;
  EstadoQr m_estado = EstadoQr::Parado;
  std::string m_texto;
  std::optional<std::string> m_codigo;
  std::chrono::steady_clock::time_point m_prazo{};
  ImagemQr m_imagem;
};

}  // namespace quarvo::api
