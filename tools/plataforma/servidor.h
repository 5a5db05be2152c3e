#pragma once
// The HTTP face of the stand-in (cpp-httplib): every route of the platform the program calls,
// the fault injection on the per-destination routes, the request log, and, with --testes, the
// test-only routes under /__teste/.
// Threads: routes run on the server's pool; ligar/atender/parar from the owning thread,
// parar also from a signal thread.
#include <memory>
#include <string>

#include "armazem.h"
#include "autenticacao.h"
#include "falhas.h"
#include "importador.h"
#include "opcoes.h"
#include "registro_requisicoes.h"
#include "semente.h"

namespace httplib {
class Server;
struct Request;
struct Response;
}  // namespace httplib

namespace quarvo::plataforma {

class Servidor {
 public:
  // Opens the storage in opcoes.dados. Throws on a bad option or storage failure.
  Servidor(const Opcoes& opcoes, Semente semente);
  ~Servidor();

  // Binds the listening socket; returns the port (the chosen one when opcoes.porta is 0).
  // Throws std::runtime_error when the port cannot be bound.
  int ligar();
  // Serves until parar(). Blocks.
  void atender();
  void parar();

 private:
  void rotasLogin();
  void rotasAdmin();
  void rotasTeste();
  void escrever(const httplib::Request& req, httplib::Response& res, const Resposta& r,
                const std::string& falha, bool queda);
  void anotar(const httplib::Request& req, int status, const std::string& falha, bool repeticao);

  Opcoes m_opcoes;
  Semente m_semente;
  Armazem m_armazem;
  RelogioServidor m_relogio;
  Autenticacao m_autenticacao;
  Importador m_importador;
  InjetorFalhas m_falhas;
  RegistroRequisicoes m_registro;
  std::unique_ptr<httplib::Server> m_http;
};

}  // namespace quarvo::plataforma
