/*
 * Turns the argument list into an Opcoes in one pass from left to right, throwing at the first
 * option it cannot accept. An option that takes a value pulls the next argument through a small
 * lambda that also moves the loop index. Numbers go through two strict parsers that check the
 * whole text and the range. Fault settings are not separate fields: they gather in the `falhas`
 * JSON object, which the server hands on to its fault configuration. After the loop, a data folder
 * is derived from the environment if none was given.
 */
#include "opcoes.h"

#include <cstdlib>
#include <stdexcept>

namespace quarvo::plataforma {

namespace {

// stol stops at the first character it cannot use, so `fim` is compared with the full length:
// "80x" gives 2 against 3 and is refused. The range is checked while the value is still a long, so
// the cast to int loses nothing.
int lerInteiro(const std::string& opcao, const std::string& valor, int minimo, int maximo) {
  std::size_t fim = 0;
  long v = 0;
  try {
    v = std::stol(valor, &fim);
  } catch (...) {
    // stol throws on text without a number and on overflow. With `fim` at 0 the length check then
    // fails for non-empty text, and valor.empty() covers the case where 0 equals the size.
    fim = 0;
  }
  if (fim != valor.size() || valor.empty() || v < minimo || v > maximo)
    throw std::runtime_error("Valor inválido para " + opcao + ": " + valor);
  return static_cast<int>(v);
}

double lerTaxa(const std::string& opcao, const std::string& valor) {
  std::size_t fim = 0;
  double v = -1;
  try {
    v = std::stod(valor, &fim);
  } catch (...) {
    fim = 0;
  }
  // Written as a negated range so that NaN, which stod reads from "nan", is refused too: its
  // comparisons are false. Empty text passes the length check (0 and 0) but leaves `v` at -1,
  // which fails here.
  if (fim != valor.size() || !(v >= 0 && v <= 1))
    throw std::runtime_error("Valor inválido para " + opcao + " (use uma taxa entre 0 e 1): " + valor);
  return v;
}

}  // namespace

Opcoes lerOpcoes(const std::vector<std::string>& args) {
  Opcoes o;
  bool temDados = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    // Moves `i` onto the value, so the loop's own increment then steps past it. `a` was bound
    // before the move and still names the option in error messages.
    auto valor = [&]() -> const std::string& {
      if (i + 1 >= args.size()) throw std::runtime_error("Falta o valor de " + a);
      return args[++i];
    };
    if (a == "--ajuda" || a == "-h" || a == "--help") {
      // The loop goes on after this, so a bad option later in the list still throws even when help
      // was asked for.
      o.ajuda = true;
    } else if (a == "--porta") {
      o.porta = lerInteiro(a, valor(), 0, 65535);
    } else if (a == "--endereco") {
      o.endereco = valor();
    } else if (a == "--dados") {
      o.dados = valor();
      temDados = true;
    } else if (a == "--semente") {
      o.semente = valor();
    } else if (a == "--testes") {
      o.testes = true;
    } else if (a == "--senha-demo") {
      o.senhaDemo = valor();
      if (o.senhaDemo.empty()) throw std::runtime_error("--senha-demo não pode ser vazia");
    } else if (a == "--validade-qr") {
      o.validadeQrSegundos = lerInteiro(a, valor(), 0, 86400);
    } else if (a == "--validade-codigo") {
      o.validadeCodigoSegundos = lerInteiro(a, valor(), 1, 86400);
    } else if (a == "--threads") {
      o.threads = lerInteiro(a, valor(), 1, 1024);
    } else if (a == "--taxa-429") {
      o.falhas["taxa429"] = lerTaxa(a, valor());
    } else if (a == "--taxa-500") {
      o.falhas["taxa500"] = lerTaxa(a, valor());
    } else if (a == "--taxa-503") {
      o.falhas["taxa503"] = lerTaxa(a, valor());
    } else if (a == "--taxa-queda") {
      o.falhas["taxaQueda"] = lerTaxa(a, valor());
    } else if (a == "--retry-after") {
      // Stored as text without a check in this function, as is `formaResposta`; the numeric fault
      // options are checked before they are stored.
      o.falhas["retryAfter"] = valor();
    } else if (a == "--atraso-ms") {
      o.falhas["atrasoMs"] = lerInteiro(a, valor(), 0, 600000);
    } else if (a == "--taxa-atraso") {
      o.falhas["taxaAtraso"] = lerTaxa(a, valor());
    } else if (a == "--forma-resposta") {
      o.falhas["formaResposta"] = valor();
    } else if (a == "--semente-falhas") {
      o.falhas["semente"] = lerInteiro(a, valor(), 0, 2147483647);
    } else {
      throw std::runtime_error("Opção desconhecida: " + a);
    }
  }
  // Waits until the loop ends because --dados may stand anywhere in the list. A variable that is
  // set but empty counts as unset: an empty XDG_STATE_HOME falls through to HOME. With help asked
  // for, having no folder is accepted, since main prints the text and leaves.
  if (!temDados) {
    // The same folder scripts/run uses.
    const char* estado = std::getenv("XDG_STATE_HOME");
    const char* casa = std::getenv("HOME");
    if (estado && *estado)
      o.dados = std::filesystem::path(estado) / "quarvo-plataforma";
    else if (casa && *casa)
      o.dados = std::filesystem::path(casa) / ".local" / "state" / "quarvo-plataforma";
    else if (!o.ajuda)
      throw std::runtime_error("Informe a pasta dos dados com --dados PASTA");
  }
  return o;
}

std::string textoAjuda() {
  return R"(plataforma: servidor substituto da API da plataforma (testes, benchmarks e demonstração)

  --dados PASTA          pasta do banco SQLite (padrão ~/.local/state/quarvo-plataforma)
  --porta N              porta (padrão 6206; 0 escolhe uma livre e imprime "porta N")
  --endereco IP          endereço de escuta (padrão 127.0.0.1)
  --semente ARQUIVO      tenants, usuários, turmas e lookups em JSON (sem ela: dados de demonstração)
  --senha-demo SENHA     senha do usuário de demonstração (padrão quarvo-demo)
  --testes               liga as rotas de teste em /__teste/
  --validade-qr S        validade do QR em segundos (padrão 120; 0 omite expires_in)
  --validade-codigo S    validade do código de acesso em segundos (padrão 600)
  --threads N            threads de atendimento (padrão 32)
Falhas injetadas (só nas rotas de cada destino):
  --taxa-429 T  --taxa-500 T  --taxa-503 T   taxas entre 0 e 1
  --retry-after MODO     segundos:N | data:N | zero | ausente (padrão segundos:1)
  --atraso-ms N  --taxa-atraso T             atraso das respostas
  --taxa-queda T         conexão derrubada depois de gravar
  --forma-resposta F     resultados de lote em outra ordem ou com índice errado:
                         inversa | embaralhada | indiceRepetido | indiceForaDoLote;
                         ou sucesso sem id: semIdTexto | semIdLista | semIdStatus
  --semente-falhas N     semente do sorteio (padrão 1)
)";
}

}  // namespace quarvo::plataforma
