/*
 * Drives sign-in with a one-time code by turning each user action into a platform call and a
 * change of m_etapa. solicitar checks the typed e-mail, asks for a code and goes either to the
 * channel choice or straight to the digits; escolherCanal asks again with a channel; entrar trades
 * m_emailGuardado and m_codigo for a session that it hands to ServicoSessao. Each of these three
 * clears m_erro first, and on a caught failure sets it, answers false and leaves the stage as it
 * was.
 */
#include "nucleo/api/fluxo_codigo.h"

#include "nucleo/comum/texto.h"

namespace quarvo::api {

namespace {

bool parteEmailValida(std::string_view s) {
  if (s.empty()) return false;
  std::size_t i = 0;
  while (i < s.size()) {
    const char32_t c = comum::proximoCaractere(s, i);
    if (c == U'@' || comum::ehEspaco(c)) return false;
  }
  return true;
}

// Missing, of another type and empty all come back as nullopt, so callers can chain value_or and
// an empty text from the platform never replaces a usable fallback.
std::optional<std::string> textoDe(const Json& j, const char* membro) {
  if (!j.is_object()) return std::nullopt;
  const auto it = j.find(membro);
  if (it == j.end() || !it->is_string() || it->get<std::string>().empty()) return std::nullopt;
  return it->get<std::string>();
}

// Only the text of an ApiError reaches the screen; for other exceptions, or an empty what(),
// padrao is shown. Callers must catch ApiError before std::exception, or the base clause would
// take both.
std::string mensagemDe(const std::exception& e, bool ehApi, std::string_view padrao) {
  if (ehApi && *e.what()) return e.what();
  return std::string(padrao);
}

}  // namespace

std::string rotuloCanal(std::string_view tipo) {
  if (tipo == "email") return "E-mail";
  if (tipo == "sms") return "SMS";
  if (tipo == "whatsapp") return "WhatsApp";
  return std::string(tipo);
}

bool emailValido(std::string_view email) {
  const auto arroba = email.find('@');
  if (arroba == std::string_view::npos) return false;
  const auto local = email.substr(0, arroba);
  const auto dominio = email.substr(arroba + 1);
  if (!parteEmailValida(local) || !parteEmailValida(dominio)) return false;
  // A dot with something before and after it.
  for (std::size_t i = 1; i + 1 < dominio.size(); ++i)
    if (dominio[i] == '.') return true;
  return false;
}

std::string digitosCodigo(std::string_view texto) {
  std::string r;
  for (char c : texto)
    if (c >= '0' && c <= '9' && r.size() < 9) r += c;
  return r;
}

// The blank goes in before indexes 3 and 6, not after a full group, so nothing trails while the
// user types: "123" stays "123" and "1234567" gives "123 456 7".
std::string formatarCodigo(std::string_view digitos) {
  std::string r;
  for (std::size_t i = 0; i < digitos.size(); ++i) {
    if (i > 0 && i % 3 == 0) r += ' ';
    r += digitos[i];
  }
  return r;
}

FluxoCodigo::FluxoCodigo(ClienteApi& cliente, ServicoSessao& sessao)
    : m_cliente(cliente), m_sessao(sessao), m_emailDigitado(sessao.emailLembrado()) {}

void FluxoCodigo::reiniciar() {
  m_etapa = EtapaCodigo::Pedido;
  m_erro.reset();
  m_opcoes.clear();
  m_codigo.clear();
}

Json FluxoCodigo::pedirCodigo(const std::optional<std::string>& canal) const {
  OpcoesRequisicao o;
  o.method = "POST";
  o.auth = false;
  Json corpo = Json::object();
  corpo["identifier"] = comum::aparar(m_emailDigitado);
  // Left out of the body, not sent as null, when no channel has been chosen, as in the request
  // made by solicitar.
  if (canal) corpo["channel"] = *canal;
  o.body = std::move(corpo);
  return m_cliente.chamarApi("/api/membership/auth/request-code", o);
}

bool FluxoCodigo::solicitar() {
  m_erro.reset();
  const std::string email = comum::aparar(m_emailDigitado);
  if (!emailValido(email)) {
    m_erro = "Informe um e-mail válido.";
    return false;
  }
  Json r;
  try {
    r = pedirCodigo(std::nullopt);
  } catch (const ApiError& e) {
    m_erro = mensagemDe(e, true, "Falha ao solicitar código.");
    return false;
  } catch (const std::exception& e) {
    m_erro = mensagemDe(e, false, "Falha ao solicitar código.");
    return false;
  }
  // The address in the answer wins over the typed one. entrar sends this value with the code,
  // while pedirCodigo keeps sending the typed text.
  m_emailGuardado = textoDe(r, "email").value_or(email);
  m_opcoes.clear();
  const bool escolher = r.is_object() && r.value("needsChannelSelection", false) == true;
  if (escolher && r.contains("options") && r["options"].is_array()) {
    for (const auto& op : r["options"]) {
      OpcaoCanal c;
      if (auto t = textoDe(op, "type")) c.type = *t;
      c.masked = textoDe(op, "masked");
      m_opcoes.push_back(std::move(c));
    }
  }
  // A request for a choice that brings no options falls through to Verificacao, since the Canal
  // stage would have nothing to pick.
  if (escolher && !m_opcoes.empty()) {
    m_etapa = EtapaCodigo::Canal;
    return true;
  }
  m_canal = textoDe(r, "channel").value_or("email");
  // Assigned even when absent, so that dicaEnvio cannot show the mask of an earlier request.
  m_mascarado = textoDe(r, "maskedTarget");
  m_codigo.clear();
  m_etapa = EtapaCodigo::Verificacao;
  return true;
}

bool FluxoCodigo::escolherCanal(std::string_view tipo) {
  m_erro.reset();
  Json r;
  try {
    r = pedirCodigo(std::string(tipo));
  } catch (const ApiError& e) {
    m_erro = mensagemDe(e, true, "Falha ao enviar código.");
    return false;
  } catch (const std::exception& e) {
    m_erro = mensagemDe(e, false, "Falha ao enviar código.");
    return false;
  }
  m_emailGuardado = textoDe(r, "email").value_or(m_emailGuardado);
  m_canal = std::string(tipo);
  m_mascarado = textoDe(r, "maskedTarget");
  m_codigo.clear();
  m_etapa = EtapaCodigo::Verificacao;
  return true;
}

void FluxoCodigo::voltar() {
  m_erro.reset();
  m_etapa = EtapaCodigo::Pedido;
}

std::string FluxoCodigo::dicaEnvio() const {
  std::string canal = rotuloCanal(m_canal);
  if (m_mascarado) canal += " (" + *m_mascarado + ")";
  return "Enviado por " + canal + ". Válido por 10 minutos.";
}

bool FluxoCodigo::entrar() {
  m_erro.reset();
  // definirCodigo keeps at most 9 digits, so exactly 9 get past this check; a shorter code costs
  // no network call.
  if (m_codigo.size() < 9) {
    m_erro = "Digite o código de 9 dígitos.";
    return false;
  }
  try {
    OpcoesRequisicao o;
    o.method = "POST";
    o.auth = false;
    Json corpo = Json::object();
    corpo["email"] = m_emailGuardado;
    corpo["code"] = m_codigo;
    corpo["remember_me"] = true;
    o.body = std::move(corpo);
    const Json r = m_cliente.chamarApi("/api/membership/auth/verify-code", o);
    // Caught below as a plain exception, so the user reads "Código inválido." and not this text.
    // The same happens when applySession refuses the data.
    if (!r.is_object() || !r.contains("data")) throw std::runtime_error("Resposta de login inválida.");
    const std::string digitado = comum::aparar(m_emailDigitado);
    m_sessao.lembrarEmail(digitado.empty() ? m_emailGuardado : digitado);
    m_sessao.applySession(r["data"]);
  } catch (const ApiError& e) {
    m_erro = mensagemDe(e, true, "Código inválido.");
    return false;
  } catch (const std::exception& e) {
    m_erro = mensagemDe(e, false, "Código inválido.");
    return false;
  }
  return true;
}

void FluxoCodigo::trocarEmail() {
  m_erro.reset();
  m_codigo.clear();
  m_etapa = EtapaCodigo::Pedido;
}

bool FluxoCodigo::reenviar() {
  m_erro.reset();
  m_codigo.clear();
  try {
    const Json r = pedirCodigo(m_canal);
    // Unlike in solicitar, an answer without a mask keeps the previous one: the channel is the
    // same, so the hint still holds.
    if (auto m = textoDe(r, "maskedTarget")) m_mascarado = m;
  } catch (const ApiError& e) {
    m_erro = mensagemDe(e, true, "Falha ao reenviar.");
    return false;
  } catch (const std::exception& e) {
    m_erro = mensagemDe(e, false, "Falha ao reenviar.");
    return false;
  }
  return true;
}

}  // namespace quarvo::api
