// importador entrar --email E: signs in with e-mail and password as the sign-in screen does and
// saves the session the same way (sealed in the per-user store), so later verbs and the
// program's window find it. The password is never an argument: it is asked on the terminal
// without echo, or read as one line from standard input when that is not a terminal (scripts,
// tests). Prints the signed-in user and tenant as JSON (never the token). Exit 0 when signed in
// and saved, 1 on a failure, 2 on a usage error.
#include <termios.h>
#include <unistd.h>

#include <csignal>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "credenciais_cli.h"
#include "host/armazenamento_local.h"
#include "host/protecao_dados.h"
#include "nucleo/api/sessao.h"
#include "nucleo/comum/texto.h"
#include "verbos.h"

namespace quarvo::cli {

namespace {

using Json = nlohmann::ordered_json;

termios g_terminalOriginal{};

// Ctrl+C while the echo is off must not leave the terminal silent.
extern "C" void restaurarTerminal(int sinal) {
  tcsetattr(STDIN_FILENO, TCSAFLUSH, &g_terminalOriginal);
  std::signal(sinal, SIG_DFL);
  std::raise(sinal);
}

std::optional<std::string> lerSenha() {
  std::string senha;
  if (isatty(STDIN_FILENO) && tcgetattr(STDIN_FILENO, &g_terminalOriginal) == 0) {
    std::cerr << "Senha: " << std::flush;
    termios semEco = g_terminalOriginal;
    semEco.c_lflag &= ~static_cast<tcflag_t>(ECHO);
    std::signal(SIGINT, restaurarTerminal);
    std::signal(SIGTERM, restaurarTerminal);
    tcsetattr(STDIN_FILENO, TCSAFLUSH, &semEco);
    const bool lido = static_cast<bool>(std::getline(std::cin, senha));
    tcsetattr(STDIN_FILENO, TCSAFLUSH, &g_terminalOriginal);
    std::signal(SIGINT, SIG_DFL);
    std::signal(SIGTERM, SIG_DFL);
    std::cerr << "\n";
    if (!lido) return std::nullopt;
  } else if (!std::getline(std::cin, senha)) {
    return std::nullopt;
  }
  if (!senha.empty() && senha.back() == '\r') senha.pop_back();
  return senha;
}

void apagar(std::string& s) {
  volatile char* p = s.data();
  for (std::size_t i = 0; i < s.size(); ++i) p[i] = 0;
  s.clear();
}

// Whether the session is on disk, read back through a fresh store as the next run would.
bool sessaoGuardada(const host::ArmazenamentoLocal& armazenamento) {
  if (!armazenamento.arquivo()) return false;
  host::ArmazenamentoLocal releitura(*armazenamento.arquivo(), host::protetorDoSistema());
  const auto texto = releitura.ler(host::kChaveSessao);
  if (!texto) return false;
  const Json j = Json::parse(*texto, nullptr, false);
  return !j.is_discarded() && api::sessaoDeJson(j).has_value();
}

}  // namespace

std::string usoEntrar() {
  return "Uso: importador entrar --email E (a senha é pedida no terminal ou lida da entrada padrão)\n";
}

int verboEntrar(const std::vector<std::string>& argumentos) {
  std::string email;
  if (argumentos.size() == 2 && argumentos[0] == "--email") email = comum::aparar(argumentos[1]);
  if (email.empty()) {
    std::cerr << usoEntrar();
    return 2;
  }
  auto senha = lerSenha();
  if (!senha || senha->empty()) {
    std::cerr << "Informe a senha.\n";
    return 1;
  }
  try {
    auto& armazenamento = host::ArmazenamentoLocal::doUsuario();
    api::ServicoSessao servico(api::clientePadrao(), armazenamento);
    const auto erro = api::entrarComSenha(servico, email, *senha, true);
    apagar(*senha);
    if (erro) {
      std::cerr << *erro << "\n";
      return 1;
    }
    if (!sessaoGuardada(armazenamento)) {
      // Without a keyring the session could only rest on disk in the clear: it is not kept.
      servico.signOut();
      std::cerr << "Entrada aceita, mas a sessão não pôde ser guardada: este computador não oferece um "
                   "cofre de credenciais (Secret Service). Defina as variáveis de ambiente QUARVO_TOKEN e "
                   "QUARVO_TENANT para usar a linha de comando.\n";
      return 1;
    }
    const auto credenciais = lerCredenciais(armazenamento);
    const api::Sessao s = *servico.session();
    Json saida = Json::object();
    saida["usuario"] =
        credenciais && credenciais->usuarioNome ? Json(*credenciais->usuarioNome) : Json(nullptr);
    saida["email"] = s.user.contains("email") ? s.user["email"] : Json(email);
    saida["tenant"] = {{"id", s.tenant.contains("id") ? s.tenant["id"] : Json(nullptr)},
                       {"name", s.tenant.contains("name") ? s.tenant["name"] : Json(nullptr)}};
    std::cout << saida.dump() << "\n";
    return 0;
  } catch (const std::exception& e) {
    std::cerr << e.what() << "\n";
    return 1;
  }
}

}  // namespace quarvo::cli
