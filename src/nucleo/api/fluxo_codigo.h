#pragma once
// Sign-in with a one-time code sent by e-mail, SMS or WhatsApp, as a state machine the sign-in
// screen drives: Pedido (type the e-mail) → Canal (choose how to receive it, when the account
// has several) → Verificacao (type the 9 digits). Every text it produces is the one the screen
// shows.
//
// Threads: not thread-safe; one call at a time. The calls that talk to the platform
// (solicitar, escolherCanal, entrar, reenviar) block, so the screen runs each off the UI thread
// and reads the state when it returns.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "nucleo/api/cliente_api.h"
#include "nucleo/api/sessao.h"

namespace quarvo::api {

enum class EtapaCodigo { Pedido, Canal, Verificacao };

struct OpcaoCanal {
  std::string type;
  std::optional<std::string> masked;  // the masked destination
};

// "E-mail", "SMS", "WhatsApp"; any other type as its own text. Pure.
std::string rotuloCanal(std::string_view tipo);

// One or more non-blank characters other than "@", "@", such characters, a dot and such
// characters again. Pure.
bool emailValido(std::string_view email);

// The digits of a typed or pasted code, at most 9. Pure.
std::string digitosCodigo(std::string_view texto);
// Digits in groups of three separated by blanks ("123 456 789"). Pure.
std::string formatarCodigo(std::string_view digitos);

class FluxoCodigo {
 public:
  // Both objects must outlive the flow.
  FluxoCodigo(ClienteApi& cliente, ServicoSessao& sessao);

  EtapaCodigo etapa() const { return m_etapa; }
  const std::optional<std::string>& erro() const { return m_erro; }
  // Choosing the tab, or changing it: back to Pedido with no error (the typed e-mail stays).
  void reiniciar();
  void limparErro() { m_erro.reset(); }

  // Pedido. The field starts with the remembered e-mail.
  void definirEmail(std::string_view email) { m_emailDigitado = std::string(email); }
  const std::string& emailDigitado() const { return m_emailDigitado; }
  // "Continuar": answers true when it moved on (to Canal or Verificacao).
  bool solicitar();

  // Canal.
  const std::vector<OpcaoCanal>& opcoes() const { return m_opcoes; }
  bool escolherCanal(std::string_view tipo);
  void voltar();  // "Voltar": back to Pedido

  // Verificacao.
  void definirCodigo(std::string_view texto) { m_codigo = digitosCodigo(texto); }
  const std::string& codigo() const { return m_codigo; }
  std::string codigoExibido() const { return formatarCodigo(m_codigo); }
  // "Enviado por {canal}. Válido por 10 minutos."
  std::string dicaEnvio() const;
  // "Entrar": answers true when the session was applied.
  bool entrar();
  void trocarEmail();  // "Trocar e-mail": back to Pedido
  bool reenviar();     // "Reenviar código"

  const std::string& emailGuardado() const { return m_emailGuardado; }
  const std::string& canal() const { return m_canal; }
  const std::optional<std::string>& destinoMascarado() const { return m_mascarado; }

 private:
  Json pedirCodigo(const std::optional<std::string>& canal) const;

  ClienteApi& m_cliente;
  ServicoSessao& m_sessao;
  EtapaCodigo m_etapa = EtapaCodigo::Pedido;
  std::optional<std::string> m_erro;
  std::string m_emailDigitado;
  std::string m_emailGuardado;
  std::vector<OpcaoCanal> m_opcoes;
  std::string m_canal = "email";
  std::optional<std::string> m_mascarado;
  std::string m_codigo;
};

}  // namespace quarvo::api
