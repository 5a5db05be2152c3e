#include "host/http.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

#include "host/limites_http.h"

using namespace quarvo::host;

namespace {

// A bare TCP listener on loopback: counts connections and answers with a fixed text (or
// never, to hold a request open).
class Escuta {
 public:
  explicit Escuta(std::string resposta, bool responder = true)
      : m_resposta(std::move(resposta)), m_responder(responder) {
    m_fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(m_fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    listen(m_fd, 8);
    socklen_t n = sizeof a;
    getsockname(m_fd, reinterpret_cast<sockaddr*>(&a), &n);
    m_porta = ntohs(a.sin_port);
    m_thread = std::thread([this] { laco(); });
  }
  ~Escuta() {
    m_parar = true;
    m_thread.join();
    close(m_fd);
  }
  std::string url() const { return "http://127.0.0.1:" + std::to_string(m_porta); }
  int conexoes() const { return m_conexoes; }

 private:
  void laco() {
    while (!m_parar) {
      pollfd p{m_fd, POLLIN, 0};
      if (poll(&p, 1, 20) <= 0) continue;
      const int c = accept(m_fd, nullptr, nullptr);
      if (c < 0) continue;
      ++m_conexoes;
      char buf[4096];
      std::string pedido;
      while (pedido.find("\r\n\r\n") == std::string::npos) {
        pollfd q{c, POLLIN, 0};
        if (poll(&q, 1, 1000) <= 0) break;
        const ssize_t n = read(c, buf, sizeof buf);
        if (n <= 0) break;
        pedido.append(buf, static_cast<std::size_t>(n));
      }
      if (m_responder) {
        (void)!write(c, m_resposta.data(), m_resposta.size());
      } else {
        while (!m_parar) std::this_thread::sleep_for(std::chrono::milliseconds(10));
      }
      close(c);
    }
  }

  std::string m_resposta;
  bool m_responder;
  int m_fd = -1;
  int m_porta = 0;
  std::atomic<int> m_conexoes{0};
  std::atomic<bool> m_parar{false};
  std::thread m_thread;
};

// A loopback server that takes connections one after another and hands every request (headers
// and Content-Length body) to `atender`, which writes what it wants to the socket and answers
// whether the connection stays open for another request.
class Servidor {
 public:
  using Atender = std::function<bool(int conexao, int pedido, const std::string& texto, int fd)>;
  explicit Servidor(Atender atender) : m_atender(std::move(atender)) {
    m_fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(m_fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    listen(m_fd, 8);
    socklen_t n = sizeof a;
    getsockname(m_fd, reinterpret_cast<sockaddr*>(&a), &n);
    m_porta = ntohs(a.sin_port);
    m_thread = std::thread([this] { laco(); });
  }
  ~Servidor() {
    m_parar = true;
    m_thread.join();
    close(m_fd);
  }
  std::string url() const { return "http://127.0.0.1:" + std::to_string(m_porta); }
  int pedidos() const { return m_pedidos; }

 private:
  // One request from `c` (keeping what came after it in `resto`); false when the peer left.
  bool lerPedido(int c, std::string& resto, std::string& pedido) {
    char buf[4096];
    for (;;) {
      const auto fim = resto.find("\r\n\r\n");
      if (fim != std::string::npos) {
        std::size_t tamanho = 0;
        const auto cl = resto.find("Content-Length: ");
        if (cl != std::string::npos && cl < fim) tamanho = std::stoul(resto.substr(cl + 16));
        if (resto.size() >= fim + 4 + tamanho) {
          pedido = resto.substr(0, fim + 4 + tamanho);
          resto.erase(0, fim + 4 + tamanho);
          return true;
        }
      }
      pollfd q{c, POLLIN, 0};
      if (m_parar || poll(&q, 1, 2000) <= 0) return false;
      const ssize_t n = read(c, buf, sizeof buf);
      if (n <= 0) return false;
      resto.append(buf, static_cast<std::size_t>(n));
    }
  }
  void laco() {
    int conexao = 0;
    while (!m_parar) {
      pollfd p{m_fd, POLLIN, 0};
      if (poll(&p, 1, 20) <= 0) continue;
      const int c = accept(m_fd, nullptr, nullptr);
      if (c < 0) continue;
      ++conexao;
      std::string resto, pedido;
      for (int n = 1; lerPedido(c, resto, pedido); ++n) {
        ++m_pedidos;
        if (!m_atender(conexao, n, pedido, c)) break;
      }
      close(c);
    }
  }

  Atender m_atender;
  int m_fd = -1;
  int m_porta = 0;
  std::atomic<int> m_pedidos{0};
  std::atomic<bool> m_parar{false};
  std::thread m_thread;
};

void escrever(int fd, const std::string& texto) {
  (void)!write(fd, texto.data(), texto.size());
}

const std::string kOk = "HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok";

TEST(PoliticaPorOrigens, EsquemaHostEPortaPrecisamCoincidir) {
  const auto p = politicaPorOrigens({"http://127.0.0.1:6206", "https://api.exemplo.com.br"});
  struct Caso {
    const char* url;
    bool permitido;
  };
  for (const Caso& c :
       {Caso{"http://127.0.0.1:6206/api/x?y=1", true}, Caso{"http://127.0.0.1:6206", true},
        Caso{"https://api.exemplo.com.br/a", true}, Caso{"https://API.exemplo.com.br:443/a", true},
        Caso{"http://127.0.0.1:6207/", false}, Caso{"https://127.0.0.1:6206/", false},
        Caso{"http://localhost:6206/", false}, Caso{"http://127.0.0.1:6206@evil.example/", false},
        Caso{"https://api.exemplo.com.br.evil.example/", false},
        Caso{"https://api.exemplo.com.br:8443/", false}, Caso{"ftp://api.exemplo.com.br/", false},
        Caso{"não é url", false}})
    EXPECT_EQ(p(c.url), c.permitido) << c.url;
}

TEST(EnviarHttp, ForaDaListaNadaSaiDoProcesso) {
  Escuta escuta("HTTP/1.1 204 No Content\r\nContent-Length: 0\r\n\r\n");
  RequisicaoHttp r;
  r.url = escuta.url() + "/segredo";
  r.metodo = "POST";
  r.corpo = "token";
  try {
    enviarHttp(r, politicaPorOrigens({"http://127.0.0.1:1"}));
    FAIL();
  } catch (const ErroHttp& e) {
    EXPECT_EQ(e.motivo(), MotivoFalhaHttp::EnderecoNaoPermitido);
  }
  // A scheme other than http/https is refused even by a policy that admits everything.
  RequisicaoHttp arquivo;
  arquivo.url = "file:///etc/passwd";
  try {
    enviarHttp(arquivo, [](std::string_view) { return true; });
    FAIL();
  } catch (const ErroHttp& e) {
    EXPECT_EQ(e.motivo(), MotivoFalhaHttp::EnderecoNaoPermitido);
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  EXPECT_EQ(escuta.conexoes(), 0);

  // The same request with the origin admitted does reach it.
  const auto resposta = enviarHttp(r, politicaPorOrigens({escuta.url()}));
  EXPECT_EQ(resposta.status, 204);
  EXPECT_EQ(escuta.conexoes(), 1);
}

TEST(EnviarHttp, StatusCabecalhosECorpo) {
  Escuta escuta(
      "HTTP/1.1 429 Too Many Requests\r\nRetry-After: 30\r\nContent-Type: application/json\r\n"
      "Content-Length: 15\r\nConnection: close\r\n\r\n{\"message\":\"x\"}");
  RequisicaoHttp r;
  r.url = escuta.url() + "/a";
  const auto resposta = enviarHttp(r, politicaPorOrigens({escuta.url()}));
  EXPECT_EQ(resposta.status, 429);
  EXPECT_EQ(resposta.cabecalho("retry-after"), "30");
  EXPECT_EQ(resposta.cabecalho("X-Nada"), std::nullopt);
  EXPECT_EQ(resposta.corpo, "{\"message\":\"x\"}");
}

TEST(EnviarHttp, CanceladaEnquantoEsperaAResposta) {
  Escuta escuta("", false);
  std::atomic<bool> cancelar{false};
  RequisicaoHttp r;
  r.url = escuta.url() + "/lento";
  r.cancelar = &cancelar;
  std::thread t([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    cancelar = true;
  });
  const auto inicio = std::chrono::steady_clock::now();
  try {
    enviarHttp(r, politicaPorOrigens({escuta.url()}));
    FAIL();
  } catch (const ErroHttp& e) {
    EXPECT_EQ(e.motivo(), MotivoFalhaHttp::Cancelado);
  }
  t.join();
  EXPECT_LT(std::chrono::steady_clock::now() - inicio, std::chrono::milliseconds(1500));
}

TEST(EnviarHttp, RespostaCortadaEFalhaDeConexao) {
  Escuta escuta("HTTP/1.1 201 Created\r\nContent-Length: 100\r\n\r\n{\"id\"");
  RequisicaoHttp r;
  r.url = escuta.url() + "/a";
  try {
    enviarHttp(r, politicaPorOrigens({escuta.url()}));
    FAIL();
  } catch (const ErroHttp& e) {
    EXPECT_EQ(e.motivo(), MotivoFalhaHttp::Conexao);
  }
}

TEST(EnviarHttp, SilencioDaRespostaAlemDoLimiteEsgotaOTempo) {
  // An answer that never comes ends after the limit; one that keeps trickling in does not,
  // however long it takes in all.
  Servidor servidor([](int, int, const std::string& pedido, int fd) {
    // No answer; the connection stays open until the client gives up and closes it.
    if (pedido.starts_with("GET /mudo")) return true;
    escrever(fd, "HTTP/1.1 200 OK\r\nContent-Length: 8\r\n\r\n");
    for (int i = 0; i < 8; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
      escrever(fd, "x");
    }
    return true;
  });
  const LimitesHttp antes = limitesHttp();
  definirLimitesHttp({antes.conexao, std::chrono::milliseconds(300)});
  RequisicaoHttp r;
  r.url = servidor.url() + "/mudo";
  const auto inicio = std::chrono::steady_clock::now();
  try {
    enviarHttp(r, politicaPorOrigens({servidor.url()}));
    FAIL();
  } catch (const ErroHttp& e) {
    EXPECT_EQ(e.motivo(), MotivoFalhaHttp::Conexao);
  }
  const auto duracao = std::chrono::steady_clock::now() - inicio;
  EXPECT_GE(duracao, std::chrono::milliseconds(300));
  EXPECT_LT(duracao, std::chrono::milliseconds(1400));

  r.url = servidor.url() + "/gotejando";
  const auto resposta = enviarHttp(r, politicaPorOrigens({servidor.url()}));
  EXPECT_EQ(resposta.status, 200);
  EXPECT_EQ(resposta.corpo, "xxxxxxxx");
  definirLimitesHttp(antes);
}

TEST(EnviarHttp, ConexaoReaproveitadaQueCaiNaoReenviaUmPedidoComCorpo) {
  // The server reads the second request on a kept connection and closes it without a byte of
  // answer. A request with a body must come back as a failure (the caller decides on a resend),
  // never reach the server a second time on its own; one without a body may be resent.
  for (const bool comCorpo : {true, false}) {
    SCOPED_TRACE(comCorpo ? "POST" : "GET");
    Servidor servidor([](int conexao, int pedido, const std::string&, int fd) {
      if (conexao == 1 && pedido == 2) return false;
      escrever(fd, kOk);
      return true;
    });
    RequisicaoHttp r;
    r.url = servidor.url() + "/a";
    if (comCorpo) {
      r.metodo = "POST";
      r.corpo = R"({"nome": "x"})";
    }
    EXPECT_EQ(enviarHttp(r, politicaPorOrigens({servidor.url()})).status, 200);
    if (comCorpo) {
      try {
        enviarHttp(r, politicaPorOrigens({servidor.url()}));
        FAIL();
      } catch (const ErroHttp& e) {
        EXPECT_EQ(e.motivo(), MotivoFalhaHttp::Conexao);
      }
      EXPECT_EQ(servidor.pedidos(), 2);
      // The next request goes out normally, on a new connection.
      EXPECT_EQ(enviarHttp(r, politicaPorOrigens({servidor.url()})).status, 200);
      EXPECT_EQ(servidor.pedidos(), 3);
    } else {
      EXPECT_EQ(enviarHttp(r, politicaPorOrigens({servidor.url()})).status, 200);
      EXPECT_EQ(servidor.pedidos(), 3);
    }
  }
}

}  // namespace
