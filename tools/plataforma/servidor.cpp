/*
 * Puts HTTP routes in front of the sign-in, importer, fault and log objects that one Servidor
 * holds. An admin request passes the session check, then a fault decision, then its handler, and
 * ends in `escrever`, which logs and answers; sign-in routes skip the session, and test routes
 * skip the faults as well. `ligar` must bind the port before `atender` serves it, and `atender`
 * blocks until `parar` is called from another thread or the socket fails. Handlers run on pool
 * threads, and a thread-local flag tells them whether the connection was used before.
 */
#include "servidor.h"

#include <httplib.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <chrono>
#include <filesystem>
#include <stdexcept>
#include <thread>

#include "nucleo/comum/relogio.h"

namespace quarvo::plataforma {

namespace {

// Applies only to bodies that are not JSON; a body that parses is logged as a value, whatever its
// size.
constexpr std::size_t kCorpoMaximoRegistrado = 64 * 1024;

// Keeps a missing header (nullopt) apart from one that was sent empty ("").
std::optional<std::string> cabecalho(const httplib::Request& req, const char* nome) {
  if (!req.has_header(nome)) return std::nullopt;
  return req.get_header_value(nome);
}

// Empty becomes null, JSON becomes its value, and the rest stays text cut to the limit. The
// `false` argument makes the parser return a discarded value instead of throwing on malformed
// input.
Json parseOuTexto(const std::string& corpo) {
  if (corpo.empty()) return nullptr;
  auto j = Json::parse(corpo, nullptr, false);
  if (!j.is_discarded()) return j;
  return corpo.size() > kCorpoMaximoRegistrado ? corpo.substr(0, kCorpoMaximoRegistrado) : corpo;
}

// A body fit for the request log: the password never goes in.
Json corpoRegistrado(const httplib::Request& req) {
  Json c = parseOuTexto(req.body);
  if (c.is_object() && c.contains("password")) c["password"] = "***";
  return c;
}

// An empty body counts as an empty object, so a request may leave it out. Malformed text throws:
// the sign-in routes turn that into 400, the test routes that call this into 422.
Json lerCorpoJson(const std::string& corpo) {
  if (corpo.empty()) return Json::object();
  auto j = Json::parse(corpo, nullptr, false);
  if (j.is_discarded()) throw std::invalid_argument("O corpo da requisição não é um JSON válido.");
  return j;
}

// Whether the request being routed on this thread came on a kept connection after another one.
// A pool thread serves one connection's requests one after another, so a request from the same
// client port as the thread's previous one came on the same connection.
thread_local int t_portaAnterior = -1;
// Written by the pre-routing handler and read later in the same request on the same thread, so it
// needs no lock.
thread_local bool t_conexaoReusada = false;

// Ports are stored in network byte order, hence ntohs. Other address families give -1, which is no
// valid port number.
int portaDe(const sockaddr_storage& a) {
  if (a.ss_family == AF_INET) return ntohs(reinterpret_cast<const sockaddr_in&>(a).sin_port);
  if (a.ss_family == AF_INET6) return ntohs(reinterpret_cast<const sockaddr_in6&>(a).sin6_port);
  return -1;
}

// Resets the connection a request came on, before any byte of its answer: the socket (found by
// its two ports among the process's descriptors) is set to reset on close and shut down, so the
// client reads the end of the connection at once and the server's own write of the answer
// fails; the server then closes it as it closes any broken connection.
void reiniciarConexao(const httplib::Request& req) {
  // With the error code passed in, failing to open the folder gives an empty walk instead of an
  // exception.
  std::error_code erro;
  for (const auto& e : std::filesystem::directory_iterator("/proc/self/fd", erro)) {
    int fd = -1;
    try {
      fd = std::stoi(e.path().filename().string());
    } catch (...) {
      continue;
    }
    sockaddr_storage local{}, par{};
    socklen_t nl = sizeof local, np = sizeof par;
    // Drops descriptors that are not connections: a file fails the first call, and the listening
    // socket fails the second because it has no peer.
    if (getsockname(fd, reinterpret_cast<sockaddr*>(&local), &nl) != 0 ||
        getpeername(fd, reinterpret_cast<sockaddr*>(&par), &np) != 0)
      continue;
    // Accepted connections share the server's port, so the client's port is what tells them apart.
    if (portaDe(local) != req.local_port || portaDe(par) != req.remote_port) continue;
    // Linger switched on with zero seconds: closing then throws away unsent data and sends a reset
    // instead of an orderly end.
    const linger imediato{1, 0};
    setsockopt(fd, SOL_SOCKET, SO_LINGER, &imediato, sizeof imediato);
    // Shut down but not closed, because the HTTP library owns the descriptor. If it were closed
    // here, its number could go to a new connection while the library still used it.
    shutdown(fd, SHUT_RDWR);
    return;
  }
}

// Sleeps the injected delay; answers the injected status, if any.
std::optional<Resposta> respostaDaFalha(const DecisaoFalha& falha) {
  // Comes before the status test, so a fault that is only a delay sleeps here and then returns
  // nullopt, and the route carries on as usual.
  if (falha.atrasoMs > 0) std::this_thread::sleep_for(std::chrono::milliseconds(falha.atrasoMs));
  if (!falha.status) return std::nullopt;
  Resposta r;
  r.status = *falha.status;
  for (const auto& c : falha.cabecalhos) r.cabecalhos.push_back(c);
  // A body given by the fault wins, and type "resposta" without one sends no content. Otherwise
  // the status chooses: 500 gets an HTML page, 429 gets JSON with Retry-After if one was set, and
  // other statuses get the "unavailable" message.
  if (falha.corpo) {
    r.bruto = *falha.corpo;
    r.tipoBruto = falha.tipoConteudo;
  } else if (falha.tipo == "resposta") {
    r.corpo = nullptr;
  } else if (*falha.status == 500) {
    r.bruto =
        "<!DOCTYPE html><html><head><title>500 Internal Server Error</title></head>"
        "<body><h1>Internal Server Error</h1></body></html>";
  } else if (*falha.status == 429) {
    r.corpo = Json{{"message", "Muitas requisições. Tente novamente em instantes."}};
    if (falha.retryAfter) r.cabecalhos.emplace_back("Retry-After", *falha.retryAfter);
  } else {
    r.corpo = Json{{"message", "Serviço temporariamente indisponível."}};
  }
  return r;
}

}  // namespace

// Members are initialised in the order the class declares them, not in the order of this list. The
// importer keeps references to the seed and the store, so both must be declared ahead of it and
// must outlive it.
Servidor::Servidor(const Opcoes& opcoes, Semente semente)
    : m_opcoes(opcoes),
      m_semente(std::move(semente)),
      m_armazem(opcoes.dados),
      m_autenticacao(m_semente, m_armazem, m_relogio, opcoes.validadeQrSegundos,
                     opcoes.validadeCodigoSegundos),
      m_importador(m_semente, m_armazem),
      m_http(std::make_unique<httplib::Server>()) {
  // Command-line faults take the same path as those posted to the test route. An exception from
  // here reaches main, which prints it and exits with 1.
  m_falhas.configurar(opcoes.falhas);
  const int threads = opcoes.threads;
  // The library calls this when it starts listening and deletes the pool itself. A pool thread
  // stays with its connection while that is kept alive, so with 32 threads a 33rd connection waits
  // until another ends.
  m_http->new_task_queue = [threads] { return new httplib::ThreadPool(static_cast<size_t>(threads)); };
  // Headers and body go out in separate writes: without this, Nagle and delayed ACKs add 40 ms.
  m_http->set_tcp_nodelay(true);
  m_http->set_keep_alive_max_count(1000000);
  // An idle connection is closed after 5 seconds, which gives its pool thread back.
  m_http->set_keep_alive_timeout(5);
  m_http->set_payload_max_length(64ull * 1024 * 1024);
  // Runs when a handler throws. Rethrowing is the way to get at the message of an exception_ptr;
  // something not derived from std::exception keeps the general text. The answer goes through
  // `escrever`, so the failure is logged as well.
  m_http->set_exception_handler(
      [this](const httplib::Request& req, httplib::Response& res, std::exception_ptr ep) {
        std::string texto = "erro interno";
        try {
          if (ep) std::rethrow_exception(ep);
        } catch (const std::exception& e) {
          texto = e.what();
        } catch (...) {
        }
        escrever(req, res, respostaErro(500, "Erro interno do servidor: " + texto), "", false);
      });
  // Runs before the route is chosen, and Unhandled lets routing go on. The comparison must come
  // before the store: with two requests in a row from port 50000 on one thread, the second finds
  // 50000 already there and counts as reused.
  m_http->set_pre_routing_handler([](const httplib::Request& req, httplib::Response&) {
    t_conexaoReusada = req.remote_port == t_portaAnterior;
    t_portaAnterior = req.remote_port;
    return httplib::Server::HandlerResponse::Unhandled;
  });
  // The library calls this for any status of 400 or more, including those a route chose itself, so
  // it must tell a finished answer from one that still lacks a body.
  m_http->set_error_handler([this](const httplib::Request& req, httplib::Response& res) {
    // Answers written by a route carry their content type already.
    if (!res.body.empty() || res.has_header("Content-Type")) return;
    escrever(req, res,
             respostaErro(res.status, res.status == 404 ? "Rota não encontrada." : "Requisição inválida."),
             "", false);
  });
  rotasLogin();
  rotasAdmin();
  // Without the option these paths are never registered and get the 404 answer.
  if (m_opcoes.testes) rotasTeste();
}

// Defined here, where httplib::Server is a complete type, as the unique_ptr needs in order to
// delete it.
Servidor::~Servidor() = default;

// Kept apart from serving so that main can print the real port first; with port 0 the number is
// known only after binding. Both ways of binding report failure as an exception.
int Servidor::ligar() {
  if (m_opcoes.porta == 0) {
    const int porta = m_http->bind_to_any_port(m_opcoes.endereco);
    if (porta <= 0) throw std::runtime_error("Não foi possível escutar em " + m_opcoes.endereco);
    return porta;
  }
  if (!m_http->bind_to_port(m_opcoes.endereco, m_opcoes.porta))
    throw std::runtime_error("Não foi possível escutar em " + m_opcoes.endereco + ":" +
                             std::to_string(m_opcoes.porta) + " (porta em uso?)");
  return m_opcoes.porta;
}

void Servidor::atender() {
  m_http->listen_after_bind();
}

// Makes `atender` return. It has to come from another thread, since the serving one is blocked;
// main calls it from its signal thread.
void Servidor::parar() {
  m_http->stop();
}

// Test routes are left out by their prefix, so reading or clearing the log adds nothing to it.
void Servidor::anotar(const httplib::Request& req, int status, const std::string& falha, bool repeticao) {
  if (req.path.starts_with("/__teste/")) return;
  Json e = Json::object();
  e["instante"] = comum::agoraIso();
  e["metodo"] = req.method;
  // `target` still has the query string, which `path` has lost.
  e["caminho"] = req.target;
  e["chave"] = req.has_header("X-Import-Key") ? Json(req.get_header_value("X-Import-Key")) : Json(nullptr);
  e["status"] = status;
  Json cab = Json::object();
  for (const char* nome : {"Authorization", "X-Tenant-Id", "X-Client-App", "Content-Type", "Accept"}) {
    if (!req.has_header(nome)) continue;
    std::string v = req.get_header_value(nome);
    // The token itself is a secret: only its scheme is kept.
    if (std::string_view(nome) == "Authorization") v = v.substr(0, v.find(' ')) + " ***";
    cab[nome] = v;
  }
  e["cabecalhos"] = std::move(cab);
  // The library puts multipart content into `files` rather than `body`, so it is logged part by
  // part, each cut to 1024 bytes. Parts that share a name each get an entry.
  if (req.is_multipart_form_data()) {
    Json partes = Json::array();
    for (const auto& [nome, parte] : req.files) {
      Json p = Json::object();
      p["nome"] = nome;
      p["arquivo"] = parte.filename;
      p["tipo"] = parte.content_type;
      p["conteudo"] = parte.content.substr(0, 1024);
      partes.push_back(std::move(p));
    }
    e["formulario"] = std::move(partes);
    e["corpo"] = nullptr;
  } else {
    e["corpo"] = corpoRegistrado(req);
  }
  e["falha"] = falha.empty() ? Json(nullptr) : Json(falha);
  e["repeticao"] = repeticao;
  m_registro.anotar(std::move(e));
}

// The common way out for route, error and exception answers. A raw body wins over JSON; a null
// JSON value or status 204 leaves the body empty.
void Servidor::escrever(const httplib::Request& req, httplib::Response& res, const Resposta& r,
                        const std::string& falha, bool queda) {
  res.status = r.status;
  bool repeticao = false;
  for (const auto& [n, v] : r.cabecalhos) {
    res.set_header(n.c_str(), v);
    // The log learns of a replay from the header that the importer sets, so the flag needs no
    // parameter of its own.
    if (n == "X-Idempotent-Replay") repeticao = true;
  }
  std::string corpo;
  std::string tipo = "application/json; charset=utf-8";
  if (r.bruto) {
    corpo = *r.bruto;
    tipo = r.tipoBruto;
  } else if (!r.corpo.is_null() && r.status != 204) {
    corpo = r.corpo.dump();
  }
  // Logged before the answer is handed to the library, so a client that has read its answer will
  // find the entry already in the log.
  anotar(req, r.status, falha, repeticao);
  if (queda) {
    // The request was carried out; the client must never see the answer: the headers go
    // out, then the connection is closed before the promised body.
    const std::size_t tamanho = std::max<std::size_t>(corpo.size(), 1);
    // A provider that returns false makes the library give up the connection after the headers.
    // The promised length is at least 1, so even an empty answer is visibly cut short: a 120-byte
    // body announces 120 and delivers none.
    res.set_content_provider(tamanho, tipo.c_str(), [](size_t, size_t, httplib::DataSink&) { return false; });
    return;
  }
  // An empty body with another status still gets a content type. The error handler relies on that:
  // without it, an injected 503 with no body would be overwritten with the general message.
  if (!corpo.empty() || r.status != 204) res.set_content(corpo, tipo.c_str());
}

// `rota` turns a member function of Autenticacao into a handler. The fault decision comes before
// the body is parsed, so an injected answer goes out even for malformed JSON. The `false` given to
// `decidir` differs from the `true` that the destination routes pass.
void Servidor::rotasLogin() {
  auto rota = [this](Resposta (Autenticacao::*f)(const Json&)) {
    return [this, f](const httplib::Request& req, httplib::Response& res) {
      const DecisaoFalha falha = m_falhas.decidir(req.method, req.path, false);
      if (auto r = respostaDaFalha(falha)) return escrever(req, res, *r, falha.tipo, false);
      Json corpo;
      try {
        corpo = lerCorpoJson(req.body);
      } catch (const std::invalid_argument& e) {
        return escrever(req, res, respostaErro(400, e.what()), "", false);
      }
      escrever(req, res, (m_autenticacao.*f)(corpo), "", false);
    };
  };
  m_http->Post("/api/membership/auth/login", rota(&Autenticacao::login));
  m_http->Post("/api/membership/auth/request-code", rota(&Autenticacao::pedirCodigo));
  m_http->Post("/api/membership/auth/verify-code", rota(&Autenticacao::verificarCodigo));
  m_http->Post("/api/membership/qr-login/generate",
               [this](const httplib::Request& req, httplib::Response& res) {
                 const DecisaoFalha falha = m_falhas.decidir(req.method, req.path, false);
                 if (auto r = respostaDaFalha(falha)) return escrever(req, res, *r, falha.tipo, false);
                 // The request body is not read on this route, so nothing in it can cause a 400.
                 escrever(req, res, m_autenticacao.gerarQr(), "", false);
               });
  m_http->Get(R"(/api/membership/qr-login/status/([^/]+))",
              [this](const httplib::Request& req, httplib::Response& res) {
                const DecisaoFalha falha = m_falhas.decidir(req.method, req.path, false);
                if (auto r = respostaDaFalha(falha)) return escrever(req, res, *r, falha.tipo, false);
                escrever(req, res, m_autenticacao.statusQr(req.matches[1]), "", false);
              });
}

void Servidor::rotasAdmin() {
  // Every admin route: the session first, then the route.
  using Corpo = std::function<Resposta(const Contexto&, const httplib::Request&)>;
  // Wraps `f` so that it runs only with a valid session. `f` is moved into the returned handler,
  // which keeps it for as long as the route exists.
  auto admin = [this](Corpo f) {
    return [this, f = std::move(f)](const httplib::Request& req, httplib::Response& res) {
      auto sessao = m_autenticacao.autenticar(cabecalho(req, "Authorization"), cabecalho(req, "X-Tenant-Id"));
      // The result holds either a refusal or a Contexto. Refusing first means that a request
      // without a session takes no fault decision.
      if (auto* recusa = std::get_if<Resposta>(&sessao)) return escrever(req, res, *recusa, "", false);
      const DecisaoFalha falha = m_falhas.decidir(req.method, req.path, false);
      if (auto r = respostaDaFalha(falha)) return escrever(req, res, *r, falha.tipo, false);
      escrever(req, res, f(std::get<Contexto>(sessao), req), "", false);
    };
  };
  m_http->Get("/api/admin/importador/catalogo",
              admin([this](const Contexto& c, const httplib::Request&) { return m_importador.catalogo(c); }));
  m_http->Get(R"(/api/admin/importador/lookups/([^/]+))",
              admin([this](const Contexto& c, const httplib::Request& req) {
                std::optional<std::string> turma;
                // Set only if the parameter was sent, so the importer can tell no filter from
                // "turma_id=", which arrives as an empty string.
                if (req.has_param("turma_id")) turma = req.get_param_value("turma_id");
                return m_importador.lookups(c, req.matches[1], turma);
              }));
  m_http->Get("/api/admin/importador/diagnostico", admin([this](const Contexto& c, const httplib::Request&) {
                return m_importador.diagnostico(c);
              }));
  m_http->Get("/api/admin/turmas",
              admin([this](const Contexto& c, const httplib::Request&) { return m_importador.turmas(c); }));
  m_http->Post("/api/admin/importador/jobs", admin([this](const Contexto& c, const httplib::Request& req) {
                 return m_importador.criarJob(c, req.body);
               }));
  m_http->Patch(R"(/api/admin/importador/jobs/([^/]+))",
                admin([this](const Contexto& c, const httplib::Request& req) {
                  return m_importador.atualizarJob(c, req.matches[1], req.body);
                }));
  m_http->Get(R"(/api/admin/importador/jobs/([^/]+))",
              admin([this](const Contexto& c, const httplib::Request& req) {
                return m_importador.lerJob(c, req.matches[1]);
              }));

  // Per destination, with fault injection.
  auto destino = [this](const httplib::Request& req, httplib::Response& res) {
    auto sessao = m_autenticacao.autenticar(cabecalho(req, "Authorization"), cabecalho(req, "X-Tenant-Id"));
    if (auto* recusa = std::get_if<Resposta>(&sessao)) return escrever(req, res, *recusa, "", false);
    // The reuse flag was set on this same thread by the pre-routing handler.
    const DecisaoFalha falha = m_falhas.decidir(req.method, req.path, true, t_conexaoReusada);
    if (auto r = respostaDaFalha(falha)) return escrever(req, res, *r, falha.tipo, false);
    RequisicaoDestino d;
    d.metodo = req.method;
    d.caminho = req.path;
    d.chave = req.matches[1];
    // The match count includes the whole path, so plain creation has 2 and an empty action. PUT on
    // .../contratos/7 has 3: `chave` is "contratos" and `acao` is "7".
    d.acao = req.matches.size() > 2 ? std::string(req.matches[2]) : std::string();
    d.corpo = req.body;
    d.chaveImportacao = cabecalho(req, "X-Import-Key");
    // From here on the request has been carried out. The faults below touch only the answer, so
    // the client may see a failure although the record was stored.
    Resposta resposta = m_importador.destino(std::get<Contexto>(sessao), d);
    if (falha.atrasoDepoisMs > 0)
      std::this_thread::sleep_for(std::chrono::milliseconds(falha.atrasoDepoisMs));
    // Done before `escrever`, which still runs: its answer can no longer reach the client, but the
    // request gets logged.
    if (falha.reinicio) reiniciarConexao(req);
    // Only successful creations, single or batch, are reshaped; answers to `existentes` and
    // `valores` keep their form.
    if (!falha.forma.empty() && d.metodo == "POST" && (d.acao.empty() || d.acao == "lote") &&
        resposta.status >= 200 && resposta.status < 300)
      m_falhas.reformar(falha.forma, resposta);
    escrever(req, res, resposta, falha.tipo, falha.queda);
  };
  // Routes are tried in the order they were registered, and this pattern also matches "jobs". The
  // jobs route must therefore stay above it, or creating a job would be taken for a destination.
  m_http->Post(R"(/api/admin/importador/([a-z0-9_]+))", destino);
  m_http->Post(R"(/api/admin/importador/([a-z0-9_]+)/(lote|existentes|valores))", destino);
  // The last segment may be any text without a slash; it goes on as `acao`, and the importer deals
  // with it as the record id.
  m_http->Put(R"(/api/admin/importador/([a-z0-9_]+)/([^/]+))", destino);
  m_http->Delete(R"(/api/admin/importador/([a-z0-9_]+)/([^/]+))", destino);
}

// These routes ask for no session and take no fault decision, so a test can still read or clear
// the faults while every other route is failing.
void Servidor::rotasTeste() {
  auto json = [this](const httplib::Request& req, httplib::Response& res, const Resposta& r) {
    escrever(req, res, r, "", false);
  };
  m_http->Get("/__teste/saude", [json](const httplib::Request& req, httplib::Response& res) {
    json(req, res, respostaJson(200, Json{{"ok", true}}));
  });
  m_http->Get("/__teste/codigo", [this, json](const httplib::Request& req, httplib::Response& res) {
    auto c = m_autenticacao.codigoEnviado(req.get_param_value("email"));
    json(req, res, c ? respostaJson(200, *c) : respostaErro(404, "Nenhum código enviado para este e-mail."));
  });
  m_http->Post(R"(/__teste/qr/([^/]+)/(ler|aprovar|negar))",
               [this, json](const httplib::Request& req, httplib::Response& res) {
                 // An empty body is read as "{}", so a test can mark a QR without sending
                 // anything.
                 Json corpo = Json::parse(req.body.empty() ? "{}" : req.body, nullptr, false);
                 json(req, res, m_autenticacao.marcarQr(req.matches[1], req.matches[2], corpo));
               });
  m_http->Get("/__teste/log", [this, json](const httplib::Request& req, httplib::Response& res) {
    // Numbering starts at 1, so the default of 0 returns all the entries still kept.
    std::uint64_t desde = 0;
    if (req.has_param("desde")) desde = std::stoull(req.get_param_value("desde"));
    json(req, res, respostaJson(200, Json{{"entradas", m_registro.desde(desde)}}));
  });
  m_http->Delete("/__teste/log", [this, json](const httplib::Request& req, httplib::Response& res) {
    m_registro.limpar();
    json(req, res, respostaJson(200, Json{{"ok", true}}));
  });
  m_http->Get("/__teste/falhas", [this, json](const httplib::Request& req, httplib::Response& res) {
    json(req, res, respostaJson(200, m_falhas.estado()));
  });
  m_http->Post("/__teste/falhas", [this, json](const httplib::Request& req, httplib::Response& res) {
    try {
      m_falhas.configurar(lerCorpoJson(req.body));
      // Answers with the resulting state, so the test sees what is now in force.
      json(req, res, respostaJson(200, m_falhas.estado()));
    } catch (const std::exception& e) {
      json(req, res, respostaErro(422, e.what()));
    }
  });
  m_http->Delete("/__teste/falhas", [this, json](const httplib::Request& req, httplib::Response& res) {
    m_falhas.limpar();
    json(req, res, respostaJson(200, m_falhas.estado()));
  });
  m_http->Post("/__teste/config", [this, json](const httplib::Request& req, httplib::Response& res) {
    try {
      const Json c = lerCorpoJson(req.body);
      if (c.contains("formatoTurmas"))
        m_importador.definirFormatoTurmas(c["formatoTurmas"].get<std::string>());
      // Each setting changes only if its member is present, so a test can send one without
      // touching the other.
      if (c.contains("validadeQr")) m_autenticacao.definirValidadeQr(c["validadeQr"].get<int>());
      json(req, res, respostaJson(200, Json{{"ok", true}}));
    } catch (const std::exception& e) {
      json(req, res, respostaErro(422, e.what()));
    }
  });
  m_http->Post("/__teste/relogio", [this, json](const httplib::Request& req, httplib::Response& res) {
    try {
      const Json c = lerCorpoJson(req.body);
      // The type of the default decides the type read, so 0LL keeps large values from being cut to
      // int. This is the clock given to the sign-in object in the constructor, so moving it lets a
      // test reach an expiry without waiting.
      m_relogio.avancar(c.value("avancarSegundos", 0LL));
      json(req, res, respostaJson(200, Json{{"ok", true}}));
    } catch (const std::exception& e) {
      json(req, res, respostaErro(422, e.what()));
    }
  });
  m_http->Get(R"(/__teste/registros/([a-z0-9_]+))", [this, json](const httplib::Request& req,
                                                                 httplib::Response& res) {
    // Stays 0 when the parameter is absent, so the answer then spans the tenants.
    long long tenant = 0;
    if (req.has_param("tenant")) tenant = std::stoll(req.get_param_value("tenant"));
    json(req, res, respostaJson(200, Json{{"registros", m_importador.registros(tenant, req.matches[1])}}));
  });
}

}  // namespace quarvo::plataforma
