/*
 * Runs sign-in by QR code: gerar obtains a code, draws it and opens a polling period, and
 * consultar turns the platform's status into the next state until encerrar closes the period.
 * m_mutex guards the state but is released during network calls, so the state may change while an
 * answer is on its way. m_geracao settles that: gerar and parar increment it, and an answer is
 * applied only if the number noted before the call is still current. An approval hands its data to
 * ServicoSessao.
 */
#include "nucleo/api/fluxo_qr.h"

#include <qrencode.h>

#include <cmath>
#include <memory>

namespace quarvo::api {

ImagemQr desenharQr(std::string_view texto, int largura) {
  ImagemQr img;
  if (largura <= 0) return img;
  const std::string t(texto);
  // Version 0 lets the library pick the smallest symbol that fits, and the final 1 keeps upper and
  // lower case apart. The result is null when encoding fails; otherwise it must be released with
  // QRcode_free, hence the deleter.
  std::unique_ptr<QRcode, decltype(&QRcode_free)> qr(
      QRcode_encodeString(t.c_str(), 0, QR_ECLEVEL_M, QR_MODE_8, 1), &QRcode_free);
  if (!qr) return img;
  const int modulos = qr->width;
  const int margem = 1;
  // Pixels per module, kept fractional so the symbol fills the width. With 21 modules and 164
  // pixels it is 164 / 23, about 7.13: pixels 0 to 7 are margin, and pixel 8 is the first of
  // module 0.
  const double escala = static_cast<double>(largura) / (modulos + 2 * margem);
  const double margemPx = margem * escala;
  img.largura = img.altura = largura;
  img.rgba.resize(static_cast<std::size_t>(largura) * largura * 4);
  for (int i = 0; i < largura; ++i) {
    for (int j = 0; j < largura; ++j) {
      bool escuro = false;
      if (i >= margemPx && j >= margemPx && i < largura - margemPx && j < largura - margemPx) {
        // Maps the pixel back to its module; min keeps a rounding error at the far edge from
        // reaching one module past the end.
        const int li = std::min(modulos - 1, static_cast<int>(std::floor((i - margemPx) / escala)));
        const int cj = std::min(modulos - 1, static_cast<int>(std::floor((j - margemPx) / escala)));
        // The lowest bit of a module byte holds its colour, 1 for dark; the other bits describe
        // its role in the symbol and must be masked off.
        escuro = qr->data[li * modulos + cj] & 1;
      }
      std::uint8_t* p = &img.rgba[(static_cast<std::size_t>(i) * largura + j) * 4];
      if (escuro) {
        p[0] = 0x0f, p[1] = 0x17, p[2] = 0x2a;
      } else {
        p[0] = p[1] = p[2] = 0xff;
      }
      p[3] = 0xff;
    }
  }
  return img;
}

FluxoQr::FluxoQr(ClienteApi& cliente, ServicoSessao& sessao, Relogio relogio)
    : m_cliente(cliente), m_sessao(sessao), m_relogio(std::move(relogio)) {}

// Called with m_mutex held, so an injected clock must not call back into this object: the mutex is
// not recursive and the call would deadlock.
std::chrono::steady_clock::time_point FluxoQr::agora() const {
  return m_relogio ? m_relogio() : std::chrono::steady_clock::now();
}

void FluxoQr::encerrar(EstadoQr estado, std::string texto) {
  m_consultando = false;
  m_estado = estado;
  m_texto = std::move(texto);
}

void FluxoQr::gerar() {
  std::uint64_t geracao;
  {
    std::lock_guard trava(m_mutex);
    // Taking a new number makes answers still under way for the previous code stale, before the
    // slow request starts.
    geracao = ++m_geracao;
    m_consultando = false;
    m_aprovacaoAplicada = false;
    m_estado = EstadoQr::Gerando;
    m_texto = "Gerando QR Code…";
    m_codigo.reset();
    m_imagem = ImagemQr{};
  }
  Json r;
  bool falhou = false;
  try {
    OpcoesRequisicao o;
    o.method = "POST";
    o.auth = false;
    o.body = Json::object();
    r = m_cliente.chamarApi("/api/membership/qr-login/generate", o);
  } catch (const std::exception&) {
    falhou = true;
  }
  std::optional<std::string> codigo;
  double validade = 0;
  if (!falhou && r.is_object() && r.contains("data") && r["data"].is_object()) {
    const Json& d = r["data"];
    if (d.contains("code") && d["code"].is_string() && !d["code"].get<std::string>().empty())
      codigo = d["code"].get<std::string>();
    if (d.contains("expires_in") && d["expires_in"].is_number()) validade = d["expires_in"].get<double>();
  }
  // A missing, non-numeric or zero expires_in arrives here as 0 and becomes 120 seconds.
  if (validade == 0 || !std::isfinite(validade)) validade = kValidadePadraoSegundos;
  ImagemQr imagem;
  // Drawn before the lock is taken, so readers don't wait for the pixel loop.
  if (codigo) imagem = desenharQr(std::string(kPrefixoQr) + *codigo);

  std::lock_guard trava(m_mutex);
  // Comes before the failure checks, so that a late failure of an old request cannot overwrite the
  // state of a newer one.
  if (geracao != m_geracao) return;
  if (falhou) return encerrar(EstadoQr::Falhou, "Falha ao gerar o QR Code. Tente novamente.");
  if (!codigo) return encerrar(EstadoQr::Falhou, "Não foi possível gerar o QR Code.");
  m_codigo = codigo;
  m_prazo = agora() + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                          std::chrono::duration<double>(validade));
  m_imagem = std::move(imagem);
  m_estado = EstadoQr::Aguardando;
  m_texto = "Aguardando leitura no celular…";
  m_consultando = true;
}

void FluxoQr::consultar() {
  std::uint64_t geracao;
  std::string codigo;
  {
    std::lock_guard trava(m_mutex);
    if (!m_consultando || !m_codigo) return;
    if (agora() >= m_prazo) return encerrar(EstadoQr::Expirado, "QR Code expirado.");
    geracao = m_geracao;
    codigo = *m_codigo;
  }
  Json r;
  // -1 means the call succeeded, 0 a failure without an HTTP status, and other values come from
  // the ApiError.
  int statusFalha = -1;
  try {
    OpcoesRequisicao o;
    o.auth = false;
    r = m_cliente.chamarApi("/api/membership/qr-login/status/" + codificarUrl(codigo), o);
  } catch (const ApiError& e) {
    statusFalha = e.status();
  } catch (const std::exception&) {
    statusFalha = 0;
  }

  Json dadosAprovados;
  {
    std::lock_guard trava(m_mutex);
    // The number alone is not enough: an overlapping consultar may have ended the same generation
    // while this one waited.
    if (geracao != m_geracao || !m_consultando) return;
    if (statusFalha == 404) return encerrar(EstadoQr::Invalido, "Sessão de QR inválida.");
    if (statusFalha >= 0) return;  // any other failure: keep waiting
    const std::string status = r.is_object() && r.contains("status") && r["status"].is_string()
                                   ? r["status"].get<std::string>()
                                   : std::string();
    // Polling stays on here, because the scan still has to be confirmed or denied on the phone.
    if (status == "scanned") {
      m_estado = EstadoQr::Lido;
      m_texto = "Lido! Confirme no celular para entrar.";
      return;
    }
    if (status == "expired") return encerrar(EstadoQr::Expirado, "QR Code expirado.");
    if (status == "denied") return encerrar(EstadoQr::Negado, "Login negado no celular.");
    // An unknown status, or an approval without data, changes nothing; the next tick asks again
    // until the deadline.
    if (status != "approved" || !r.contains("data") || r["data"].is_null()) return;
    if (m_aprovacaoAplicada) return;
    m_aprovacaoAplicada = true;
    encerrar(EstadoQr::Aprovado, "Login autorizado! Entrando…");
    dadosAprovados = r["data"];
  }
  try {
    // Runs without the lock because applySession calls the session's change callback on this
    // thread, and a callback that reads this flow would otherwise deadlock.
    m_sessao.applySession(dadosAprovados);
  } catch (const std::exception&) {
    // An approval without a usable session: say so and offer a new code instead of hanging.
    std::lock_guard trava(m_mutex);
    if (geracao == m_geracao) encerrar(EstadoQr::Falhou, std::string(kErroEntrarGenerico));
  }
}

// The state, text and image stay as they were; only polling and pending answers are cut off.
void FluxoQr::parar() {
  std::lock_guard trava(m_mutex);
  ++m_geracao;
  m_consultando = false;
}

bool FluxoQr::consultando() const {
  std::lock_guard trava(m_mutex);
  return m_consultando;
}

EstadoQr FluxoQr::estado() const {
  std::lock_guard trava(m_mutex);
  return m_estado;
}

std::string FluxoQr::texto() const {
  std::lock_guard trava(m_mutex);
  return m_texto;
}

bool FluxoQr::mostrarBotaoNovo() const {
  std::lock_guard trava(m_mutex);
  return m_estado == EstadoQr::Expirado || m_estado == EstadoQr::Negado || m_estado == EstadoQr::Invalido ||
         m_estado == EstadoQr::Falhou;
}

std::optional<std::string> FluxoQr::codigo() const {
  std::lock_guard trava(m_mutex);
  return m_codigo;
}

// Returns a copy made under the lock, so a later gerar cannot alter it; at 164 pixels wide that is
// 107,584 bytes per call.
ImagemQr FluxoQr::imagem() const {
  std::lock_guard trava(m_mutex);
  return m_imagem;
}

}  // namespace quarvo::api
